#include "core/formats/SafeImageReader.h"

#include "core/formats/BmpReader.h"
#include "core/formats/GifLzw.h"
#include "core/formats/PixelBudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace
{
// Larger pictures are refused rather than allocated (32 M pixels, 128 MB as ARGB).
constexpr juce::int64 maxBitmapPixels = juce::int64 (1) << 25;

bool isAcceptableSize (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width <= 65535 && height <= 65535
        && width * height <= maxBitmapPixels;
}

// Every reader writes straight into the image it returns (allocated under
// PixelBudget), with no full-size buffer of its own.

/** Turns the straight (not premultiplied) alpha that the readers write into
    JUCE's premultiplied form, in place. */
void premultiplyRows (const juce::Image::BitmapData& pixels, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < width; ++x)
            reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->premultiply();
    }
}

juce::Image makeImage (bool hasAlpha, int width, int height, bool clear)
{
    auto image = PixelBudget::MakeImage (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, clear);

    if (image.isValid())
        image.getProperties()->set ("originalImageHadAlpha", hasAlpha);

    return image;
}

//==============================================================================
// PNG through libpng. Errors jump back to the setjmp in the two read steps;
// those frames and the read callback hold only trivially destructible locals,
// since longjmp skips destructors.
struct PngSource
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void pngReadCallback (png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source->size - source->position)
        png_error (png, "truncated");

    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

[[noreturn]] void pngErrorCallback (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void pngWarningCallback (png_structp, png_const_charp) {}

// Reads the header and sets up the conversion to 8-bit rows in JUCE's byte
// order: blue, green, red, and alpha when the picture has some.
bool pngReadHeader (png_structp png, png_infop info, PngSource* source,
                    png_uint_32& width, png_uint_32& height, bool& hasAlpha)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_set_read_fn (png, source, pngReadCallback);
    png_read_info (png, info);

    const int bitDepth = png_get_bit_depth (png, info);
    const int colourType = png_get_color_type (png, info);
    const bool hasTransparency = png_get_valid (png, info, PNG_INFO_tRNS) != 0;

    width = png_get_image_width (png, info);
    height = png_get_image_height (png, info);
    hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;

    if (bitDepth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || hasTransparency)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    if (! hasAlpha)
        png_set_strip_alpha (png);

    png_set_bgr (png);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);
    return true;
}

bool pngReadRows (png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, info);
    return true;
}

juce::uint32 readBigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

/** Whether the compressed pixel data (the IDAT chunks present) could hold the
    rows the header promises: deflate expands at most about 1032 times, so a
    short file cannot make a large picture. */
bool pngDataCanFill (const juce::uint8* data, size_t size, png_uint_32 width, png_uint_32 height)
{
    // The stored rows' size from the header (IHDR comes first, at byte 8;
    // libpng has checked it): bit depth and colour type.
    if (size < 26)
        return false;

    const int bitDepth = data[24];
    const int colourType = data[25];
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    juce::uint64 compressed = 0;

    for (size_t pos = 8; pos + 8 <= size;)
    {
        const auto length = (juce::uint64) readBigEndian32 (data + pos);

        if (std::memcmp (data + pos + 4, "IDAT", 4) == 0)
            compressed += std::min<juce::uint64> (length, size - pos - 8);

        if (std::memcmp (data + pos + 4, "IEND", 4) == 0)
            break;

        pos += (size_t) std::min<juce::uint64> (length + 12, size);
    }

    const auto rowBytes = ((juce::uint64) width * (juce::uint64) channels * (juce::uint64) bitDepth + 7) / 8 + 1;
    return compressed * 1100 + 1024 >= rowBytes * height;
}

/** Whether every chunk lies within the data, up to and including IEND. */
bool pngChunksComplete (const juce::uint8* data, size_t size)
{
    for (size_t pos = 8; pos + 12 <= size;)
    {
        const auto length = (juce::uint64) readBigEndian32 (data + pos);

        if (length + 12 > size - pos)
            return false;

        if (std::memcmp (data + pos + 4, "IEND", 4) == 0)
            return true;

        pos += (size_t) length + 12;
    }

    return false;
}

// libpng's read and info structures, freed together.
struct PngReadStruct
{
    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    ~PngReadStruct() { png_destroy_read_struct (&png, &info, nullptr); }

    bool isValid() const noexcept { return png != nullptr && info != nullptr; }
};

// Reads the header and checks that its size is acceptable and that the data
// can hold the rows it promises.
bool pngReadAcceptableHeader (PngReadStruct& readStruct, PngSource& source, const juce::uint8* data, size_t size,
                              png_uint_32& width, png_uint_32& height, bool& hasAlpha)
{
    return readStruct.isValid()
        && pngReadHeader (readStruct.png, readStruct.info, &source, width, height, hasAlpha)
        && isAcceptableSize (width, height)
        && png_get_rowbytes (readStruct.png, readStruct.info) == (size_t) width * (hasAlpha ? 4 : 3)
        && pngDataCanFill (data, size, width, height);
}

juce::Rectangle<int> pngSize (const juce::uint8* data, size_t size)
{
    PngSource source { data, size, 0 };
    PngReadStruct readStruct;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;

    // The same header checks as decodePng.
    if (! pngReadAcceptableHeader (readStruct, source, data, size, width, height, hasAlpha)
         || ! pngChunksComplete (data, size))
        return {};

    return { (int) width, (int) height };
}

juce::Image decodePng (const juce::uint8* data, size_t size)
{
    PngSource source { data, size, 0 };
    PngReadStruct readStruct;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;

    if (! pngReadAcceptableHeader (readStruct, source, data, size, width, height, hasAlpha))
        return {};

    auto image = makeImage (hasAlpha, (int) width, (int) height, false);

    if (! image.isValid())
        return {};

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    std::vector<png_bytep> rows (height);

    for (int y = 0; y < (int) height; ++y)
        rows[(size_t) y] = pixels.getLinePointer (y);

    if (! pngReadRows (readStruct.png, readStruct.info, rows.data()))
        return {};

    if (hasAlpha)
        premultiplyRows (pixels, (int) width, (int) height);

    return image;
}

//==============================================================================
// JPEG through libjpeg, with an error manager that jumps out instead of exiting.
// Warnings (damaged data that libjpeg can still decode) are ignored, as JUCE does.
struct JpegErrorManager
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrorManager*> (info->err)->jump, 1);
}

void jpegOutputMessage (j_common_ptr) {}

bool jpegReadHeader (jpeg_decompress_struct& info, JpegErrorManager& errors, const juce::uint8* data, size_t size)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, data, (unsigned long) size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
        return false;

    // Rows come out as JUCE's RGB pixels: blue, green, red.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions (&info);
    return info.output_components == 3;
}

bool jpegReadRows (jpeg_decompress_struct& info, JpegErrorManager& errors, const juce::Image::BitmapData& pixels)
{
    if (setjmp (errors.jump) != 0)
        return false;

    if (! jpeg_start_decompress (&info))
        return false;

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.getLinePointer ((int) info.output_scanline);

        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            return false;
    }

    jpeg_finish_decompress (&info);
    return true;
}

/** The memory libjpeg keeps for a picture whose scans it must collect before
    it can give rows (progressive files): every coefficient of every block. */
juce::int64 jpegCoefficientBytes (const jpeg_decompress_struct& info)
{
    if (! jpeg_has_multiple_scans (const_cast<jpeg_decompress_struct*> (&info)))
        return 0;

    juce::int64 bytes = 0;

    for (int i = 0; i < info.num_components; ++i)
    {
        const auto& component = info.comp_info[i];
        const auto blocksWide = (juce::int64) component.width_in_blocks + component.h_samp_factor;
        const auto blocksHigh = (juce::int64) component.height_in_blocks + component.v_samp_factor;
        bytes += blocksWide * blocksHigh * DCTSIZE2 * (juce::int64) sizeof (JCOEF);
    }

    return bytes;
}

// libjpeg's decompressor with the project's error handling, and the pixel
// budget it has reserved, freed together.
struct JpegDecompressor
{
    jpeg_decompress_struct info {};
    JpegErrorManager errors {};
    juce::int64 reserved = 0;

    JpegDecompressor()
    {
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = jpegErrorExit;
        errors.manager.output_message = jpegOutputMessage;
    }

    ~JpegDecompressor() { jpeg_destroy_decompress (&info); PixelBudget::Release (reserved); }
};

// Reads the header and checks that the size is acceptable and that the file
// is long enough for it: Huffman-coded data holds at least one bit per block
// of the first component (its DC value), so a short file cannot make a large
// picture.
bool jpegReadAcceptableHeader (JpegDecompressor& jpeg, const juce::uint8* data, size_t size)
{
    if (! jpegReadHeader (jpeg.info, jpeg.errors, data, size)
         || ! isAcceptableSize ((int) jpeg.info.output_width, (int) jpeg.info.output_height))
        return false;

    const auto& first = jpeg.info.comp_info[0];

    return jpeg.info.arith_code
        || (juce::uint64) size * 8 >= (juce::uint64) first.width_in_blocks * (juce::uint64) first.height_in_blocks;
}

juce::Image decodeJpeg (const juce::uint8* data, size_t size)
{
    JpegDecompressor jpeg;

    if (! jpegReadAcceptableHeader (jpeg, data, size))
        return {};

    // Progressive files need all their coefficients in memory: charged to the
    // budget while decoding, and libjpeg may not take more than that.
    const auto coefficients = jpegCoefficientBytes (jpeg.info);
    constexpr juce::int64 workingMemory = 8 << 20;

    if (coefficients > 0)
    {
        if (! PixelBudget::Reserve (coefficients))
            return {};

        jpeg.reserved = coefficients;
    }

    jpeg.info.mem->max_memory_to_use = (long) (coefficients + workingMemory);

    auto image = makeImage (false, (int) jpeg.info.output_width, (int) jpeg.info.output_height, false);

    if (! image.isValid())
        return {};

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    if (! jpegReadRows (jpeg.info, jpeg.errors, pixels))
        return {};

    return image;
}

juce::Rectangle<int> jpegSize (const juce::uint8* data, size_t size)
{
    JpegDecompressor jpeg;

    // The same header checks as decodeJpeg.
    if (! jpegReadAcceptableHeader (jpeg, data, size))
        return {};

    return { (int) jpeg.info.output_width, (int) jpeg.info.output_height };
}

//==============================================================================
// GIF: the first image of the file, as JUCE reads it (the logical screen is
// ignored; a transparent colour from a graphic control extension before the
// image makes the result ARGB). Every read is checked against the data's end.
// The LZW codes expand straight into the image's pixels.
class GifReader
{
public:
    GifReader (const juce::uint8* d, size_t n) : data (d), size (n) {}

    juce::Image read()
    {
        const auto* header = take (13);

        if (header == nullptr
             || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0))
            return {};

        if ((header[10] & 0x80) != 0 && ! readPalette (header[10]))
            return {};

        int transparent = -1;

        for (;;)
        {
            const auto* introducer = take (1);

            if (introducer == nullptr || *introducer == ';')
                return {};

            if (*introducer == '!')
            {
                if (! readExtension (transparent))
                    return {};
            }
            else if (*introducer == ',')
            {
                return readImage (transparent);
            }
            // JUCE skips stray bytes between blocks; so do we.
        }
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
    juce::uint8 palette[256][3] {};

    const juce::uint8* take (size_t numBytes)
    {
        if (numBytes > size - position)
            return nullptr;

        const auto* start = data + position;
        position += numBytes;
        return start;
    }

    bool readPalette (juce::uint8 flags)
    {
        const size_t numColours = size_t (2) << (flags & 7);
        const auto* colours = take (numColours * 3);

        if (colours == nullptr)
            return false;

        std::memset (palette, 0, sizeof (palette));
        std::memcpy (palette, colours, numColours * 3);
        return true;
    }

    // Appends the sub-blocks that follow to out (when given) up to the empty block.
    bool readSubBlocks (std::vector<juce::uint8>* out)
    {
        if (out != nullptr)
        {
            // Their total size first, so that the copy is made once.
            size_t total = 0;

            for (auto p = position; p < size && data[p] != 0; p += (size_t) data[p] + 1)
                total += data[p];

            out->reserve (out->size() + total);
        }

        for (;;)
        {
            const auto* length = take (1);

            if (length == nullptr)
                return false;

            if (*length == 0)
                return true;

            const auto* block = take (*length);

            if (block == nullptr)
                return false;

            if (out != nullptr)
                out->insert (out->end(), block, block + *length);
        }
    }

    bool readExtension (int& transparent)
    {
        const auto* label = take (1);

        if (label == nullptr)
            return false;

        std::vector<juce::uint8> content;

        if (! readSubBlocks (&content))
            return false;

        // Graphic control: flags, delay (2 bytes), transparent colour index.
        if (*label == 0xf9 && content.size() >= 4 && (content[0] & 1) != 0)
            transparent = content[3];

        return true;
    }

    juce::Image readImage (int transparent)
    {
        const auto* descriptor = take (9);

        if (descriptor == nullptr)
            return {};

        const int width = descriptor[4] | (descriptor[5] << 8);
        const int height = descriptor[6] | (descriptor[7] << 8);
        const bool interlaced = (descriptor[8] & 0x40) != 0;

        if ((descriptor[8] & 0x80) != 0 && ! readPalette (descriptor[8]))
            return {};

        const auto* minCodeSize = take (1);
        std::vector<juce::uint8> codes;

        if (minCodeSize == nullptr || ! GifLzw::IsValidMinCodeSize (*minCodeSize)
             || ! isAcceptableSize (width, height) || ! readSubBlocks (&codes)
             || GifLzw::MaxIndicesFrom (*minCodeSize, codes.size()) < (juce::uint64) width * (juce::uint64) height)
            return {};

        // Pixels never reached stay cleared: black, or transparent with a
        // transparent colour.
        auto image = makeImage (transparent >= 0, width, height, true);

        if (! image.isValid())
            return {};

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        const auto rowOfLine = GifLzw::RowOrder (height, interlaced);

        const bool isArgb = transparent >= 0;
        juce::int64 numWritten = 0;
        const auto total = (juce::int64) width * height;

        const auto put = [&] (int index)
        {
            const auto line = (int) (numWritten / width);
            const auto x = (int) (numWritten % width);
            ++numWritten;
            const auto row = rowOfLine[(size_t) line];

            if (row < 0 || index == transparent)
                return true;

            auto* pixel = pixels.getPixelPointer (x, row);
            const auto* colour = palette[index];

            if (isArgb)
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (0xff, colour[0], colour[1], colour[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0xff, colour[0], colour[1], colour[2]);

            return true;
        };

        if (GifLzw::Decode (*minCodeSize, codes.data(), codes.size(), total, put) == 0)
            return {};

        return image;
    }
};

juce::Image decodeBitmap (const juce::uint8* bytes, size_t size)
{
    if (size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return decodePng (bytes, size);

    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return decodeJpeg (bytes, size);

    if (size >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F')
        return GifReader (bytes, size).read();

    return {};
}
} // namespace

namespace SafeImageReader
{
juce::Image Decode (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    if (BmpReader::IsBmp (data, size))
        return BmpReader::Decode (data, size);

    return decodeBitmap (static_cast<const juce::uint8*> (data), size);
}

juce::Rectangle<int> ReadSize (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || BmpReader::IsBmp (data, size))
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return pngSize (bytes, size);

    if (size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return jpegSize (bytes, size);

    return {};
}
} // namespace SafeImageReader
