/*
 * Builds BMP files in memory, decodes them and compares the pictures with colours computed from
 * the same description. makeBmp turns a BmpSpec into file bytes and expectedColour gives the
 * colour a pixel must come back as; both draw on pictureColour. The refusal tests begin with a
 * sound file, overwrite header, palette or mask fields at fixed byte offsets and expect an invalid
 * image. The last two tests cut files short at each length and overwrite random bytes.
 */
#include "core/formats/BmpReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Little-endian, as BMP stores its fields: 0x0118 becomes 0x18, 0x01. The vector is not grown, so
// at + 1 must already lie inside it.
void putU16 (Bytes& b, size_t at, juce::uint32 v)
{
    b[at] = (juce::uint8) v;
    b[at + 1] = (juce::uint8) (v >> 8);
}

void putU32 (Bytes& b, size_t at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (juce::uint8) (v >> (8 * i));
}

/** The test picture: distinct colours per pixel, alpha varying when asked. */
juce::Colour pictureColour (int x, int y, bool withAlpha)
{
    // The casts wrap above 255: x = 5 gives 290, stored as 34. Alpha falls by 40 per step of x +
    // y, reaching 55 at 5 and wrapping below zero at 7, so pictures with alpha have to stay small.
    return juce::Colour ((juce::uint8) (40 + x * 50), (juce::uint8) (30 + y * 60), (juce::uint8) (200 - x * 20),
                         (juce::uint8) (withAlpha ? 255 - (x + y) * 40 : 255));
}

// The tests fill this by position, as in { 5, 2, 8, false, false, false, 3 }, so reordering the
// fields changes what they build. The defaults give a 78-byte file: 54 bytes of headers and two
// rows of 12.
struct BmpSpec
{
    int width = 3;
    int height = 2;
    int bitsPerPixel = 24;
    bool topDown = false;
    bool bitfields = false;  // 32 bits: BI_BITFIELDS with masks in a 124-byte header
    bool alpha = false;      // 32 bits: a real alpha channel
    int paletteSize = 4;     // 8 bits
};

/** Writes a BMP file as the usual encoders do. */
Bytes makeBmp (const BmpSpec& spec)
{
    const int infoSize = spec.bitfields ? 124 : 40;
    const int paletteBytes = spec.bitsPerPixel == 8 ? spec.paletteSize * 4 : 0;
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes, of which 9 hold pixels.
    const int rowBytes = ((spec.width * spec.bitsPerPixel + 31) / 32) * 4;
    const int offset = 14 + infoSize + paletteBytes;
    const int fileSize = offset + rowBytes * spec.height;

    Bytes b ((size_t) fileSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32 (b, 2, (juce::uint32) fileSize);
    putU32 (b, 10, (juce::uint32) offset);
    putU32 (b, 14, (juce::uint32) infoSize);
    putU32 (b, 18, (juce::uint32) spec.width);
    // A negative height marks a top-down picture; cast to unsigned, -3 is stored as 0xfffffffd.
    putU32 (b, 22, (juce::uint32) (spec.topDown ? -spec.height : spec.height));
    putU16 (b, 26, 1);
    putU16 (b, 28, (juce::uint32) spec.bitsPerPixel);
    putU32 (b, 30, spec.bitfields ? 3u : 0u);
    putU32 (b, 34, (juce::uint32) (rowBytes * spec.height));
    putU32 (b, 46, spec.bitsPerPixel == 8 ? (juce::uint32) spec.paletteSize : 0u);

    // Offset 54 is 14 + 40, inside the longer info header. The masks describe the byte order blue,
    // green, red, alpha, so the pixel loop below serves files with and without them.
    if (spec.bitfields)
    {
        putU32 (b, 54, 0x00ff0000);
        putU32 (b, 58, 0x0000ff00);
        putU32 (b, 62, 0x000000ff);
        putU32 (b, 66, 0xff000000);
    }

    for (int i = 0; i < (spec.bitsPerPixel == 8 ? spec.paletteSize : 0); ++i)
    {
        const auto c = pictureColour (i, i, false);
        const size_t at = (size_t) (14 + infoSize + 4 * i);
        b[at] = c.getBlue();
        b[at + 1] = c.getGreen();
        b[at + 2] = c.getRed();
    }

    for (int y = 0; y < spec.height; ++y)
    {
        // Bottom-up files store the last row first: with height 2, picture row 0 goes to file row
        // 1.
        const int fileRow = spec.topDown ? y : spec.height - 1 - y;
        const size_t rowStart = (size_t) (offset + fileRow * rowBytes);

        for (int x = 0; x < spec.width; ++x)
        {
            if (spec.bitsPerPixel == 8)
            {
                b[rowStart + (size_t) x] = (juce::uint8) ((x + y) % spec.paletteSize);
                continue;
            }

            const auto c = pictureColour (x, y, spec.alpha);
            const size_t at = rowStart + (size_t) (x * spec.bitsPerPixel / 8);
            b[at] = c.getBlue();
            b[at + 1] = c.getGreen();
            b[at + 2] = c.getRed();

            // Without alpha the fourth byte is zero. The decoder has to take such a picture as
            // opaque, not as fully transparent; the "padding byte zero" case depends on this.
            if (spec.bitsPerPixel == 32)
                b[at + 3] = spec.alpha ? c.getAlpha() : 0;
        }
    }

    return b;
}

juce::Colour expectedColour (const BmpSpec& spec, int x, int y)
{
    if (spec.bitsPerPixel == 8)
    {
        // Must match the index makeBmp writes: with 3 colours, pixel (4, 1) has index 5 % 3 = 2.
        const int index = (x + y) % spec.paletteSize;
        return pictureColour (index, index, false);
    }

    return pictureColour (x, y, spec.alpha);
}

juce::Image decode (const Bytes& b, juce::String* error = nullptr)
{
    return BmpReader::Decode (b.data(), b.size(), error);
}
} // namespace

//==============================================================================
TEST (BmpReader, DecodesTheAcceptedLayouts)
{
    struct Case
    {
        const char* name;
        BmpSpec spec;
        bool expectAlpha;
    };

    const Case cases[] = {
        { "24-bit bottom-up, padded rows", { 3, 2, 24 }, false },
        { "24-bit top-down", { 5, 3, 24, true }, false },
        { "32-bit plain, padding byte zero", { 4, 3, 32 }, false },
        { "32-bit plain with alpha", { 4, 3, 32, false, false, true }, true },
        { "32-bit masks in a V5 header", { 3, 4, 32, true, true, true }, true },
        { "8-bit palette", { 5, 2, 8, false, false, false, 3 }, false },
        { "8-bit palette top-down", { 3, 3, 8, true, false, false, 4 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto image = decode (makeBmp (c.spec), &error);

        ASSERT_TRUE (image.isValid()) << error;
        EXPECT_EQ (image.getWidth(), c.spec.width);
        EXPECT_EQ (image.getHeight(), c.spec.height);
        EXPECT_EQ (image.getFormat(), c.expectAlpha ? juce::Image::ARGB : juce::Image::RGB);

        for (int y = 0; y < c.spec.height; ++y)
        {
            for (int x = 0; x < c.spec.width; ++x)
            {
                // The lowest alpha in these cases is 55, which allows a difference of 1 + 255 / 55
                // = 5. An expected alpha of zero would divide by zero below, so the specs with
                // alpha must not reach it.
                const auto expected = expectedColour (c.spec, x, y);
                const auto actual = image.getPixelAt (x, y);

                // Premultiplied storage rounds the colour of translucent pixels.
                const int tolerance = c.expectAlpha ? 1 + 255 / expected.getAlpha() : 0;
                EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << x << "," << y;
                EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << x << "," << y;
                EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << x << "," << y;
                EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << x << "," << y;
            }
        }
    }
}

TEST (BmpReader, RecognisesTheSignature)
{
    const auto bmp = makeBmp ({});
    EXPECT_TRUE (BmpReader::IsBmp (bmp.data(), bmp.size()));

    const char png[] = "\x89PNG\r\n";
    EXPECT_FALSE (BmpReader::IsBmp (png, sizeof (png)));
    EXPECT_FALSE (BmpReader::IsBmp ("B", 1));
    EXPECT_FALSE (BmpReader::IsBmp (nullptr, 10));
    EXPECT_FALSE (BmpReader::Decode (nullptr, 0).isValid());
}

TEST (BmpReader, RefusesHeadersThatDoNotMatchTheData)
{
    struct Case
    {
        const char* name;
        std::function<void (Bytes&)> damage;
    };

    // Each change is made to the 78-byte default file. Height 3 would need 36 bytes of pixels
    // where 24 exist; 0x80000000 has no positive counterpart in a signed 32-bit int, so it cannot
    // simply be negated; 65535 x 65535 at three bytes a pixel is over 12 G bytes, more than 32-bit
    // arithmetic holds.
    const Case cases[] = {
        { "file size larger than the data", [] (Bytes& b) { putU32 (b, 2, (juce::uint32) b.size() + 1); } },
        { "file size smaller than its pixels", [] (Bytes& b) { putU32 (b, 2, (juce::uint32) b.size() - 4); } },
        { "pixel offset inside the headers", [] (Bytes& b) { putU32 (b, 10, 20); } },
        { "pixel offset past the end", [] (Bytes& b) { putU32 (b, 10, 0xfffffff0u); } },
        { "image size larger than the data", [] (Bytes& b) { putU32 (b, 34, 0x7fffffffu); } },
        { "image size smaller than the rows", [] (Bytes& b) { putU32 (b, 34, 4); } },
        { "height larger than the data", [] (Bytes& b) { putU32 (b, 22, 3); } },
        { "width larger than the data", [] (Bytes& b) { putU32 (b, 18, 1000); } },
        { "zero width", [] (Bytes& b) { putU32 (b, 18, 0); } },
        { "negative width", [] (Bytes& b) { putU32 (b, 18, (juce::uint32) -3); } },
        { "zero height", [] (Bytes& b) { putU32 (b, 22, 0); } },
        { "most negative height", [] (Bytes& b) { putU32 (b, 22, 0x80000000u); } },
        { "huge picture", [] (Bytes& b) { putU32 (b, 18, 65535); putU32 (b, 22, 65535); } },
        { "side over 65535", [] (Bytes& b) { putU32 (b, 18, 70000); putU32 (b, 22, 1); } },
        { "two planes", [] (Bytes& b) { putU16 (b, 26, 2); } },
        { "16 bits per pixel", [] (Bytes& b) { putU16 (b, 28, 16); } },
        { "run-length compression", [] (Bytes& b) { putU32 (b, 30, 1); } },
        { "core header", [] (Bytes& b) { putU32 (b, 14, 12); } },
        { "info header larger than the data", [] (Bytes& b) { putU32 (b, 14, 124); b.resize (100); } },
        { "not BMP at all", [] (Bytes& b) { b[0] = 'P'; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bmp = makeBmp ({});
        c.damage (bmp);

        juce::String error;
        EXPECT_FALSE (decode (bmp, &error).isValid());
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (BmpReader, RefusesDamagedPalettesAndMasks)
{
    struct Case
    {
        const char* name;
        BmpSpec spec;
        std::function<void (Bytes&)> damage;
    };

    // The 2 x 2 palette files have their pixels at 14 + 40 + 4 * 4 = 70; a count of 200 would end
    // the palette at 54 + 800 = 854. Rows take 4 bytes, so size() - 4 is the first pixel of the
    // last stored row, and index 9 lies outside the 4 colours.
    const Case cases[] = {
        { "more than 256 colours", { 2, 2, 8 }, [] (Bytes& b) { putU32 (b, 46, 300); } },
        { "palette past the pixel offset", { 2, 2, 8 }, [] (Bytes& b) { putU32 (b, 46, 200); } },
        { "pixel index outside the palette", { 2, 2, 8 }, [] (Bytes& b) { b.back() = 0; b[b.size() - 4] = 9; } },
        { "mask spanning two bytes", { 2, 2, 32, false, true }, [] (Bytes& b) { putU32 (b, 54, 0x00ffff00); } },
        { "missing red mask", { 2, 2, 32, false, true }, [] (Bytes& b) { putU32 (b, 54, 0); } },
        { "masks with 24 bits per pixel", { 2, 2, 24 }, [] (Bytes& b) { putU32 (b, 30, 3); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bmp = makeBmp (c.spec);
        // Decoding the undamaged file first shows that the later refusal comes from the damage.
        ASSERT_TRUE (decode (bmp).isValid());
        c.damage (bmp);
        EXPECT_FALSE (decode (bmp).isValid());
    }
}

TEST (BmpReader, EveryTruncationIsRefused)
{
    for (const auto& spec : { BmpSpec { 5, 3, 24 }, BmpSpec { 3, 3, 8 }, BmpSpec { 3, 2, 32, true, true, true } })
    {
        const auto bmp = makeBmp (spec);

        for (size_t length = 0; length < bmp.size(); ++length)
        {
            // A copy of exactly these bytes, so a read beyond the cut leaves the allocation. The
            // file size field still names the whole length, which no cut satisfies.
            const Bytes part (bmp.begin(), bmp.begin() + (std::ptrdiff_t) length);
            EXPECT_FALSE (BmpReader::Decode (part.data(), part.size()).isValid()) << length;
        }
    }
}

TEST (BmpReader, RandomDamageNeverCrashes)
{
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random (1234);
    const BmpSpec specs[] = { { 7, 5, 24 }, { 6, 4, 8, false, false, false, 16 }, { 4, 4, 32, true, true, true } };

    for (int round = 0; round < 3000; ++round)
    {
        auto bmp = makeBmp (specs[round % 3]);
        const int changes = 1 + (int) (random() % 4);

        for (int i = 0; i < changes; ++i)
        {
            // Mostly the headers, where the sizes and offsets are.
            const size_t at = random() % 4 != 0 ? random() % 70 : random() % bmp.size();
            // The remainder keeps the index in range for a file under 70 bytes; the three used
            // here have 174, 150 and 202.
            bmp[at % bmp.size()] = (juce::uint8) random();
        }

        const auto image = decode (bmp);

        // Damage that only touches colours can leave a readable file, so a valid image is no
        // failure; it must just have a real size.
        if (image.isValid())
        {
            EXPECT_GT (image.getWidth(), 0);
            EXPECT_GT (image.getHeight(), 0);
        }
    }
}
