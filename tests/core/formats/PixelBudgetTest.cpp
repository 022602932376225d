// The budget for decoded pictures: readers refuse pictures beyond it with a
// log line, and images give their pixels back to it when they go.

#include "core/formats/BmpReader.h"
#include "core/formats/PixelBudget.h"
#include "core/formats/SafeImageReader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Sets the budget for its lifetime, as so many bytes beyond what is in use. */
struct ScopedBudget
{
    // The member initializer stores the old budget before the body replaces it. The headroom is
    // added to the bytes in use now, so pictures charged before this point don't eat into it.
    explicit ScopedBudget (juce::int64 headroom) : previous (PixelBudget::GetBudget())
    {
        PixelBudget::SetBudget (PixelBudget::GetBytesInUse() + headroom);
    }

    // Runs also when a failed ASSERT leaves the test early, so a small budget does not leak into
    // later tests.
    ~ScopedBudget() { PixelBudget::SetBudget (previous); }

    juce::int64 previous;
};

juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock bmp24 (int width, int height)
{
    // Rounds the row up to a multiple of 4 bytes, as BMP requires: a width of 3 gives 9 bytes,
    // stored as 12.
    const auto rowBytes = (juce::uint32) ((width * 3 + 3) & ~3);
    const auto offset = (juce::uint32) 54, fileSize = offset + rowBytes * (juce::uint32) height;
    juce::MemoryOutputStream out;
    out.write ("BM", 2);

    for (auto v : { fileSize, 0u, offset, 40u, (juce::uint32) width, (juce::uint32) height })
        out.writeInt ((int) v);

    out.writeShort (1);
    out.writeShort (24);

    for (auto v : { 0u, rowBytes * (juce::uint32) height, 0u, 0u, 0u, 0u })
        out.writeInt ((int) v);

    // One byte value fills rows and padding alike, so the picture is a flat grey; these tests look
    // at its size, not its content.
    out.writeRepeatedByte (0x40, rowBytes * (size_t) height);
    return out.getMemoryBlock();
}

TEST (PixelBudget, DecodingBeyondTheBudgetIsRefusedUntilImagesGo)
{
    const int width = 300, height = 200;
    juce::Image picture (juce::Image::RGB, width, height, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    struct Source
    {
        const char* name;
        juce::MemoryBlock data;
    };

    const Source sources[] = {
        { "PNG", encode (png, picture) },
        { "JPEG", encode (jpeg, picture) },
        { "BMP", bmp24 (width, height) },
    };

    const auto pictureBytes = PixelBudget::BytesFor (juce::Image::RGB, width, height);
    // Read after the source picture exists, so whatever that picture counts for is already in the
    // baseline.
    const auto startBytes = PixelBudget::GetBytesInUse();

    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.name);

        // Room for three pictures (and a half).
        const ScopedBudget budget (pictureBytes * 7 / 2);
        std::vector<juce::Image> kept;

        for (int i = 0; i < 3; ++i)
        {
            kept.push_back (SafeImageReader::Decode (source.data.getData(), source.data.getSize()));
            ASSERT_TRUE (kept.back().isValid());
        }

        // An exact sum, so a decoder that still held a charge for working memory after returning
        // would fail here. Half a picture of room is left, too little for a fourth.
        EXPECT_EQ (PixelBudget::GetBytesInUse(), startBytes + 3 * pictureBytes);

        {
            halden::test::LogCapture log;
            EXPECT_FALSE (SafeImageReader::Decode (source.data.getData(), source.data.getSize()).isValid());
            EXPECT_TRUE (log.contains ("Image refused: ")) << log.snapshot().joinIntoString (" | ");
            EXPECT_TRUE (log.contains ("budget")) << log.snapshot().joinIntoString (" | ");
        }

        // A copy of an image shares its pixels; they go with the last one.
        auto copy = kept.back();
        kept.pop_back();
        EXPECT_FALSE (SafeImageReader::Decode (source.data.getData(), source.data.getSize()).isValid());
        // Releases the last reference to the third picture. Two pictures stay charged, which
        // leaves room for one and a half, so the next decode fits.
        copy = {};

        const auto again = SafeImageReader::Decode (source.data.getData(), source.data.getSize());
        EXPECT_TRUE (again.isValid());

        kept.clear();
        // The images in the vector are gone, but the one decoded last is still in scope and keeps
        // its charge until the loop body ends.
        EXPECT_EQ (PixelBudget::GetBytesInUse(), startBytes + pictureBytes);
    }

    EXPECT_EQ (PixelBudget::GetBytesInUse(), startBytes);
}

TEST (PixelBudget, BmpReaderSaysWhyItRefused)
{
    const auto data = bmp24 (64, 64);
    // One byte less than the pixels need, so the valid file can fail on the budget alone.
    const ScopedBudget budget (PixelBudget::BytesFor (juce::Image::RGB, 64, 64) - 1);
    juce::String reason;

    EXPECT_FALSE (BmpReader::Decode (data.getData(), data.getSize(), &reason).isValid());
    EXPECT_TRUE (reason.contains ("budget")) << reason;
}

} // namespace
