// The picture size read from a PNG or JPEG header without decoding: the
// size Decode gives, and nothing where only Decode can tell.

#include "core/formats/SafeImageReader.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock encode (juce::ImageFileFormat& format, juce::Image::PixelFormat pixels, int width, int height)
{
    juce::Image image (pixels, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.5f), 0.0f, 0.0f,
                                             juce::Colours::blue, (float) width, (float) height, false));
    g.fillAll();

    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}
} // namespace

TEST (SafeImageReaderSize, IsTheSizeDecodeGives)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    const Case cases[] = {
        { "RGB PNG", encode (png, juce::Image::RGB, 37, 5) },
        { "ARGB PNG", encode (png, juce::Image::ARGB, 300, 200) },
        { "one pixel PNG", encode (png, juce::Image::ARGB, 1, 1) },
        { "JPEG", encode (jpeg, juce::Image::RGB, 9, 7) },
        { "larger JPEG", encode (jpeg, juce::Image::RGB, 640, 480) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto decoded = SafeImageReader::Decode (c.data.getData(), c.data.getSize());
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (SafeImageReader::ReadSize (c.data.getData(), c.data.getSize()), decoded.getBounds());
    }

    // GIF and BMP are left to Decode, as is what is no picture.
    const std::string gifHeader ("GIF89a\x08\x00\x08\x00\x00\x00\x00", 13);
    const std::string bmpHeader ("BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14);
    const std::string junk = "\x89PNG but not really";
    EXPECT_TRUE (SafeImageReader::ReadSize (gifHeader.data(), gifHeader.size()).isEmpty());
    EXPECT_TRUE (SafeImageReader::ReadSize (bmpHeader.data(), bmpHeader.size()).isEmpty());
    EXPECT_TRUE (SafeImageReader::ReadSize (junk.data(), junk.size()).isEmpty());
    EXPECT_TRUE (SafeImageReader::ReadSize (nullptr, 10).isEmpty());
}

TEST (SafeImageReaderSize, ACutPngHasNoSize)
{
    juce::PNGImageFormat png;
    const auto data = encode (png, juce::Image::ARGB, 40, 30);
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    // Decode refuses every cut PNG; so does the size, whatever the cut keeps.
    for (size_t length = 1; length < data.getSize(); ++length)
        EXPECT_TRUE (SafeImageReader::ReadSize (bytes, length).isEmpty()) << length;

    EXPECT_EQ (SafeImageReader::ReadSize (bytes, data.getSize()), juce::Rectangle<int> (0, 0, 40, 30));
}
