/*
 * Compares SafeImageReader::Decode with JUCE's own decoders on good files, and feeds it truncated,
 * altered and oversized data that it must refuse or at least survive. The inputs are built in
 * memory: through JUCE's writers, through libpng and libjpeg for variants such as interlaced or
 * progressive files, and byte by byte for GIF and BMP. Further tests measure the peak of allocated
 * bytes during a decode and the charge against PixelBudget. The budget is shared state, so the
 * test that changes it puts the old value back before it ends.
 */
#include "core/formats/PixelBudget.h"
#include "core/formats/SafeImageReader.h"

#include "core/OxUtils.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
// What JUCE's own readers give for good files, and no crash (an invalid image
// or a picture) for damaged ones.

juce::Image makeTestImage (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, true);

    // Each channel has its own slope, so swapped channels or moved pixels change the result. The
    // casts wrap for larger pictures: x = 7 gives red 280, stored as 24. In a 5 by 4 ARGB picture
    // alpha runs from 255 down to 115, so partly transparent pixels are compared too.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 30), (juce::uint8) (200 - x * 10),
                                                  (juce::uint8) (format == juce::Image::ARGB ? 255 - (x + y) * 20 : 255)));

    return image;
}

juce::MemoryBlock encode (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// A GIF written with the smallest LZW code size and a clear code before the
// table would grow a code, so that every pixel is one literal code.
juce::MemoryBlock makeGif (int width, int height, const std::vector<juce::Colour>& colours,
                           const std::vector<int>& indices, int transparent, bool interlaced)
{
    juce::MemoryOutputStream out;
    // GIF stores 16-bit values low byte first: 4000 (0x0FA0) is written as A0 0F.
    const auto writeShort = [&out] (int v) { out.writeByte ((char) (v & 0xff)); out.writeByte ((char) (v >> 8)); };

    out.write ("GIF89a", 6);
    writeShort (width);
    writeShort (height);
    out.writeByte ((char) 0x81); // global colour table of 4 entries
    out.writeByte (0);
    out.writeByte (0);

    // The header has announced 4 entries of 3 bytes, so missing colours are filled with black; a
    // shorter table would shift everything that follows it.
    for (int i = 0; i < 4; ++i)
    {
        const auto c = i < (int) colours.size() ? colours[(size_t) i] : juce::Colours::black;
        out.writeByte ((char) c.getRed()); out.writeByte ((char) c.getGreen()); out.writeByte ((char) c.getBlue());
    }

    // A negative index leaves out the graphic control block, and the picture then has no
    // transparent colour. The flag byte 1 in the block marks the index after the two delay bytes
    // as valid.
    if (transparent >= 0)
    {
        const char control[] = { '!', (char) 0xf9, 4, 1, 0, 0, (char) transparent, 0 };
        out.write (control, sizeof (control));
    }

    // The image descriptor takes 10 bytes: the comma, four 16-bit values and the flags. The
    // interlace flag changes how a reader places the rows; the indices are written in the order
    // given, so the caller supplies them in stored order.
    out.writeByte (',');
    writeShort (0); writeShort (0); writeShort (width); writeShort (height);
    out.writeByte (interlaced ? 0x40 : 0);

    // Codes of 3 bits: clear 4, end 5; a clear every 2 literals keeps the size.
    std::vector<int> codes;

    // After a clear, the second literal adds table entry 6; a third would add 7 and make the
    // reader switch to 4-bit codes. Four pixels a, b, c, d therefore become 4, a, b, 4, c, d, 5.
    // Indices must lie between 0 and 3, since 4 and 5 are control codes.
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (i % 2 == 0)
            codes.push_back (4);

        codes.push_back (indices[i]);
    }

    codes.push_back (5);

    // Rounds up to whole bytes: the 7 codes of a four-pixel picture take 21 bits, so 3 bytes.
    std::vector<juce::uint8> packed ((codes.size() * 3 + 7) / 8, 0);

    // Codes are packed from the lowest bit up and may cross a byte border: code 2 starts at bit 6,
    // so its low two bits end byte 0 and its high bit opens byte 1.
    for (size_t i = 0; i < codes.size(); ++i)
        for (int bit = 0; bit < 3; ++bit)
            if ((codes[i] >> bit) & 1)
                packed[(i * 3 + (size_t) bit) / 8] |= (juce::uint8) (1 << ((i * 3 + (size_t) bit) % 8));

    out.writeByte (2); // minimum code size

    // GIF data comes in blocks of at most 255 bytes, each led by its length. The zero byte written
    // after the loop is the empty block that ends the data.
    for (size_t pos = 0; pos < packed.size(); pos += 255)
    {
        const auto n = std::min<size_t> (255, packed.size() - pos);
        out.writeByte ((char) n);
        out.write (packed.data() + pos, n);
    }

    out.writeByte (0);
    out.writeByte (';');
    return out.getMemoryBlock();
}

// A PNG of any colour type, depth and interlacing, written by libpng.
juce::MemoryBlock writePng (int width, int height, int colourType, int bitDepth, bool interlaced)
{
    juce::MemoryOutputStream out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    png_set_write_fn (png, &out, [] (png_structp p, png_bytep data, size_t length)
                      { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
                      nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[16];

        for (int i = 0; i < 16; ++i)
            palette[i] = { (png_byte) (i * 16), (png_byte) (255 - i * 16), (png_byte) (i * 8) };

        // The table size follows the depth, capped at the 16 colours of the array: 2 entries for 1
        // bit, 16 for 4 bits.
        png_set_PLTE (png, info, palette, 1 << std::min (bitDepth, 4));
    }

    png_write_info (png, info);

    const auto rowBytes = png_get_rowbytes (png, info);
    std::vector<png_byte> row (rowBytes);

    // libpng returns 7 passes for Adam7 and 1 without interlacing. Every pass must be given all
    // rows of the full picture, from which libpng picks the pixels it needs.
    for (int pass = png_set_interlace_handling (png); --pass >= 0;)
    {
        for (int y = 0; y < height; ++y)
        {
            // The bytes depend on column and row but not on the pass, so all passes describe the
            // same picture. With a 4-bit palette the mask 0x11 leaves each index at 0 or 1, inside
            // the table.
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = (png_byte) ((i * 7 + (size_t) y * 3) & (colourType == PNG_COLOR_TYPE_PALETTE ? 0x11 : 0xff));

            png_write_row (png, row.data());
        }
    }

    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

// A JPEG written by libjpeg, baseline or progressive.
juce::MemoryBlock writeJpeg (int width, int height, bool progressive)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and replaces it as the output grows. The
    // pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest (&info, &buffer, &size);

    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and must come before the quality and progression
    // calls, whose settings it would otherwise overwrite.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 80, TRUE);

    if (progressive)
        jpeg_simple_progression (&info);

    jpeg_start_compress (&info, TRUE);
    std::vector<JSAMPLE> row ((size_t) width * 3);

    // jpeg_write_scanlines advances next_scanline, which both ends the loop and serves as the row
    // number for the pattern.
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < width; ++x)
        {
            row[(size_t) x * 3] = (JSAMPLE) (x & 0xff);
            row[(size_t) x * 3 + 1] = (JSAMPLE) (info.next_scanline & 0xff);
            row[(size_t) x * 3 + 2] = (JSAMPLE) ((x + (int) info.next_scanline) & 0xff);
        }

        JSAMPROW pointer = row.data();
        jpeg_write_scanlines (&info, &pointer, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    // Copies the data, so the buffer that libjpeg allocated can be freed before returning.
    juce::MemoryBlock result (buffer, size);
    std::free (buffer);
    return result;
}

long pixelBytesOf (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The stride counts any padding at the end of a row, so this is the storage the picture takes
    // rather than width times bytes per pixel.
    return (long) pixels.lineStride * image.getHeight();
}

void expectSamePixels (const juce::Image& actual, const juce::Image& expected)
{
    // A failed ASSERT leaves this helper only; the calling test carries on with its next check.
    ASSERT_TRUE (actual.isValid());
    ASSERT_TRUE (expected.isValid());
    EXPECT_EQ (actual.getFormat(), expected.getFormat());
    ASSERT_EQ (actual.getBounds(), expected.getBounds());

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ (actual.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

TEST (SafeImageReader, BitmapsMatchJuceReaders)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;

    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        const auto data = encode (png, makeTestImage (format, 5, 4));
        const auto decoded = SafeImageReader::Decode (data.getData(), data.getSize());
        juce::MemoryInputStream in (data, false);
        expectSamePixels (decoded, png.decodeImage (in));
        // The pixel format has to survive as well: an RGB file must not come back as ARGB.
        EXPECT_EQ (decoded.getFormat(), format);
    }

    {
        const auto data = encode (jpeg, makeTestImage (juce::Image::RGB, 9, 7));
        juce::MemoryInputStream in (data, false);
        expectSamePixels (SafeImageReader::Decode (data.getData(), data.getSize()), jpeg.decodeImage (in));
    }

    const std::vector<juce::Colour> colours { juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::white };
    const int width = 3, height = 5;
    std::vector<int> rows; // colour index of each row, stored in file order

    for (int row : { 0, 1, 2, 3, 0 })
        rows.push_back (row);

    for (bool interlaced : { false, true })
    {
        for (int transparent : { -1, 2 })
        {
            std::vector<int> indices;

            // Each stored row starts at its own colour and steps on by one per pixel: row 1 holds
            // indices 1, 2, 3 and row 3 holds 3, 0, 1.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    indices.push_back ((rows[(size_t) y] + x) % 4);

            const auto data = makeGif (width, height, colours, indices, transparent, interlaced);
            const auto decoded = SafeImageReader::Decode (data.getData(), data.getSize());
            juce::MemoryInputStream in (data, false);
            expectSamePixels (decoded, gif.decodeImage (in));
            EXPECT_EQ (decoded.hasAlphaChannel(), transparent >= 0);

            // Interlaced files store rows 0, 4, 2, 1, 3 of a five-row picture.
            const int fileRowOfSecondStoredRow = interlaced ? 4 : 1;
            // The second stored row begins with index 1, which is opaque in both variants, so
            // finding that colour here shows where the row was placed.
            EXPECT_EQ (decoded.getPixelAt (0, fileRowOfSecondStoredRow), colours[1]);
            // Row 0 holds indices 0, 1, 2, so its third pixel is the one with the transparent
            // index.
            EXPECT_EQ (decoded.getPixelAt (2, 0).getAlpha(), transparent >= 0 ? 0 : 255);
        }
    }
}

TEST (SafeImageReader, DamagedBitmapsFailCleanly)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    const std::vector<int> indices (6 * 4, 1);
    const juce::MemoryBlock samples[] =
    {
        encode (png, makeTestImage (juce::Image::ARGB, 6, 5)),
        encode (png, makeTestImage (juce::Image::RGB, 6, 5)),
        encode (jpeg, makeTestImage (juce::Image::RGB, 16, 16)),
        makeGif (6, 4, { juce::Colours::red, juce::Colours::blue }, indices, 0, true),
    };

    for (const auto& sample : samples)
    {
        const auto* bytes = static_cast<const juce::uint8*> (sample.getData());
        // The second byte tells the formats apart: 'P' in a PNG signature, 'I' in GIF, 0xD8 in
        // JPEG.
        const auto isPng = bytes[1] == 'P';

        // Every truncation: a damaged PNG is refused, the others may decode
        // partly, none crashes.
        for (size_t length = 1; length < sample.getSize(); ++length)
        {
            const auto image = SafeImageReader::Decode (bytes, length);

            if (isPng)
            {
                EXPECT_FALSE (image.isValid()) << length;
            }

            // The same bytes go through the second entry point. The result is not checked, since a
            // shortened GIF or JPEG may still give a picture.
            OxUtils::LoadImageFromMemory (bytes, (int) length);
        }

        // Every byte changed in a few ways.
        juce::Random random (42);

        for (size_t pos = 0; pos < sample.getSize(); ++pos)
        {
            // The fixed patterns flip the lowest bit, the highest bit and the whole byte. The
            // random one may be 0 and change nothing; the fixed seed makes a failure repeatable.
            for (int pattern : { 0x01, 0x80, 0xff, random.nextInt (256) })
            {
                // A fresh copy for each change, so exactly one byte differs from the good file.
                juce::MemoryBlock damaged (sample);
                static_cast<juce::uint8*> (damaged.getData())[pos] ^= (juce::uint8) pattern;
                SafeImageReader::Decode (damaged.getData(), damaged.getSize());
            }
        }
    }
}

TEST (SafeImageReader, BmpDecodesThroughBothEntryPoints)
{
    // 3 x 2 pixels, 24 bits, stored bottom-up with rows padded to 4 bytes;
    // every pixel differs so that flipped rows or swapped channels show.
    const int width = 3, height = 2;
    const auto colourAt = [] (int x, int y)
    {
        return juce::Colour ((juce::uint8) (40 + x * 60), (juce::uint8) (200 - y * 120), (juce::uint8) (10 + x * 20 + y * 100));
    };

    // Three pixels take 9 bytes, padded to 12; two rows make 24, and with 54 bytes of headers the
    // file has 78.
    const juce::uint32 rowBytes = 12, offset = 54, fileSize = offset + rowBytes * height;
    juce::MemoryOutputStream bmp;
    const auto u32 = [&bmp] (juce::uint32 v) { bmp.writeInt ((int) v); };
    bmp.write ("BM", 2);
    u32 (fileSize); u32 (0); u32 (offset); u32 (40); u32 (width); u32 (height);
    bmp.writeShort (1); bmp.writeShort (24);
    u32 (0); u32 (rowBytes * height); u32 (0); u32 (0); u32 (0); u32 (0);

    // A positive height in the header means the bottom row comes first. Within a pixel the order
    // is blue, green, red.
    for (int y = height; --y >= 0;)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto c = colourAt (x, y);
            bmp.writeByte ((char) c.getBlue());
            bmp.writeByte ((char) c.getGreen());
            bmp.writeByte ((char) c.getRed());
        }

        bmp.writeRepeatedByte (0, rowBytes - width * 3);
    }

    // Guards the hand-written layout: a missing header field would show here instead of as a
    // puzzling decode failure.
    ASSERT_EQ (bmp.getDataSize(), (size_t) fileSize);

    const auto decoded = SafeImageReader::Decode (bmp.getData(), bmp.getDataSize());
    auto drawable = OxUtils::LoadImageFromMemory (bmp.getData(), (int) bmp.getDataSize());
    ASSERT_NE (drawable, nullptr);
    auto* drawableImage = dynamic_cast<juce::DrawableImage*> (drawable.get());
    ASSERT_NE (drawableImage, nullptr);

    for (const auto& image : { decoded, drawableImage->getImage() })
    {
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), width);
        ASSERT_EQ (image.getHeight(), height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ (image.getPixelAt (x, y), colourAt (x, y)) << x << ", " << y;
    }

    // A BMP cut short is refused, not read past its end.
    EXPECT_FALSE (SafeImageReader::Decode (bmp.getData(), bmp.getDataSize() - 1).isValid());
    EXPECT_EQ (OxUtils::LoadImageFromMemory (bmp.getData(), (int) bmp.getDataSize() - 1), nullptr);
}

TEST (SafeImageReader, OversizedBitmapsAreRefused)
{
    // A GIF whose image claims 65535 x 65535 pixels.
    auto gif = makeGif (2, 2, { juce::Colours::red }, { 0, 0, 0, 0 }, -1, false);
    auto* gifBytes = static_cast<juce::uint8*> (gif.getData());
    // Counted back from the end: trailer, empty block, 3 bytes of codes, their length byte, code
    // size byte, and the descriptor's 10 bytes. The 3 holds for exactly four pixels, so another
    // picture size needs another number.
    const int descriptor = (int) (gif.getSize() - 1 - 1 - 3 - 1 - 1 - 10); // image block begins here
    ASSERT_EQ (gifBytes[descriptor], ',');
    // Skips the comma and the two position values and sets width and height to 65535. The screen
    // size in the file header stays 2 by 2.
    std::memset (gifBytes + descriptor + 5, 0xff, 4);
    EXPECT_FALSE (SafeImageReader::Decode (gif.getData(), gif.getSize()).isValid());

    // A PNG whose header (with a correct checksum) claims 100000 x 100000 pixels.
    juce::PNGImageFormat png;
    auto data = encode (png, makeTestImage (juce::Image::RGB, 2, 2));
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);

    const auto writeBigEndian = [bytes] (int offset, juce::uint32 value)
    {
        // PNG stores the highest byte first: 100000 is written as 00 01 86 A0.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = (juce::uint8) (value >> (24 - 8 * i));
    };

    writeBigEndian (16, 100000);
    writeBigEndian (20, 100000);
    // The checksum covers the 4 type bytes and 13 header bytes from offset 12, so it must be
    // computed after both sizes are written. With a stale one the file could be refused for its
    // checksum instead of its size.
    writeBigEndian (29, (juce::uint32) crc32 (0, bytes + 12, 17));
    EXPECT_FALSE (SafeImageReader::Decode (data.getData(), data.getSize()).isValid());
}
} // namespace

namespace
{
TEST (SafeImageReader, DecodesStraightIntoTheImage)
{
    if (! halden::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    const int width = 1200, height = 1000;
    std::vector<int> indices ((size_t) width * height);

    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (int) (i % 3);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        long workingMemory; // what the reader needs beside the picture
    };

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    // One mebibyte, well below a second copy of the picture, which takes 3.6 million bytes at 3
    // bytes a pixel. A reader that decoded into a buffer of its own first would exceed the limit.
    const long small = 1 << 20;

    // Progressive JPEG: libjpeg keeps every coefficient (2 bytes) of every
    // 8 by 8 block, luma at full and chroma at half resolution.
    const long coefficients = ((width / 8 + 2) * (height / 8 + 2) + 2 * (width / 16 + 2) * (height / 16 + 2)) * 128;

    const auto gif = makeGif (width, height, { juce::Colours::red, juce::Colours::lime, juce::Colours::blue }, indices, -1, false);
    // Index 2 is outside the two colours given, so makeGif fills it with black; as the transparent
    // index it makes a third of the pixels clear.
    const auto transparentGif = makeGif (width, height, { juce::Colours::red, juce::Colours::lime }, indices, 2, true);

    // The GIF reader joins the compressed data's blocks before it decodes.
    const Case cases[] = {
        { "PNG, RGB", encode (png, makeTestImage (juce::Image::RGB, width, height)), small },
        { "PNG, RGBA, 16 bits, interlaced", writePng (width, height, PNG_COLOR_TYPE_RGB_ALPHA, 16, true), small },
        { "PNG, grey, 1 bit", writePng (width, height, PNG_COLOR_TYPE_GRAY, 1, false), small },
        { "PNG, palette, 4 bits", writePng (width, height, PNG_COLOR_TYPE_PALETTE, 4, false), small },
        { "JPEG", encode (jpeg, makeTestImage (juce::Image::RGB, width, height)), small },
        { "JPEG, progressive", writeJpeg (width, height, true), coefficients + small },
        { "GIF", gif, (long) gif.getSize() + small },
        { "GIF, interlaced, transparent", transparentGif, (long) transparentGif.getSize() + small },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts after the inputs are built, so encoding them does not count towards the peak.
        halden::test::ScopedAllocationCount count;
        const auto image = SafeImageReader::Decode (c.data.getData(), c.data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), width);
        // The picture itself is part of the peak, so its storage is added to the allowance. For
        // the progressive JPEG the coefficients add (152 * 127 + 2 * 77 * 64) * 128 = 3732480
        // bytes.
        EXPECT_LE (count.peakBytes(), pixelBytesOf (image) + c.workingMemory);
    }
}

TEST (SafeImageReader, DataTooShortForItsPictureIsRefused)
{
    // A GIF that claims 4000 by 4000 pixels and holds codes for four.
    const auto gif = makeGif (4000, 4000, { juce::Colours::red }, { 0, 0, 0, 0 }, -1, false);
    EXPECT_FALSE (SafeImageReader::Decode (gif.getData(), gif.getSize()).isValid());

    // The first 2 KB of a progressive JPEG of 2000 by 2000 pixels.
    auto jpeg = writeJpeg (2000, 2000, true);
    // The whole file must decode first, so that the refusal below can be put down to the cut.
    ASSERT_TRUE (SafeImageReader::Decode (jpeg.getData(), jpeg.getSize()).isValid());
    jpeg.setSize (2048);
    EXPECT_FALSE (SafeImageReader::Decode (jpeg.getData(), jpeg.getSize()).isValid());

    // The first 4 KB of a PNG of 3000 by 3000 pixels: refused before its
    // pixels are allocated.
    juce::PNGImageFormat png;
    auto cut = encode (png, makeTestImage (juce::Image::RGB, 3000, 3000));
    cut.setSize (4096);

    if (halden::test::ScopedAllocationCount::isAvailable())
    {
        halden::test::ScopedAllocationCount count;
        EXPECT_FALSE (SafeImageReader::Decode (cut.getData(), cut.getSize()).isValid());
        // The full picture would take 27 million bytes at 3 bytes a pixel, so a peak below one
        // mebibyte shows that its pixels were not allocated.
        EXPECT_LT (count.peakBytes(), 1 << 20);
    }
}
} // namespace

namespace
{
TEST (SafeImageReader, ProgressiveJpegsChargeTheirWorkingMemoryWhileDecoding)
{
    // Its pixels fit in the budget; with the coefficients that a progressive
    // file needs while it decodes, they do not.
    const int width = 512, height = 512;
    const auto data = writeJpeg (width, height, true);
    const auto pixels = PixelBudget::BytesFor (juce::Image::RGB, width, height);
    const auto previousBudget = PixelBudget::GetBudget();
    const auto startBytes = PixelBudget::GetBytesInUse();

    // Leaves 1024 bytes beside the pixels, while the coefficients need hundreds of kilobytes: 64 *
    // 64 luma and 2 * 32 * 32 chroma blocks of 128 bytes make 786432.
    PixelBudget::SetBudget (startBytes + pixels + 1024);
    EXPECT_FALSE (SafeImageReader::Decode (data.getData(), data.getSize()).isValid());

    // Two pictures' worth of room beside the pixels is enough for the coefficients, so the same
    // file now decodes.
    PixelBudget::SetBudget (startBytes + 3 * pixels);
    EXPECT_TRUE (SafeImageReader::Decode (data.getData(), data.getSize()).isValid());

    PixelBudget::SetBudget (previousBudget);
    // Both results were temporaries, gone at the end of their statements. The count is back at the
    // start only if the refused decode returned its charges too.
    EXPECT_EQ (PixelBudget::GetBytesInUse(), startBytes);
}
} // namespace
