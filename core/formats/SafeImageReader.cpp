#include "core/formats/SafeImageReader.h"

#include "core/formats/BmpReader.h"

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

// rgba: width * height pixels of 8-bit red, green, blue, alpha (not premultiplied).
juce::Image imageFromRgba (const std::vector<juce::uint8>& rgba, int width, int height, bool hasAlpha)
{
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    image.getProperties()->set ("originalImageHadAlpha", hasAlpha);

    const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);
    const bool isArgb = image.getFormat() == juce::Image::ARGB;
    const auto* src = rgba.data();

    for (int y = 0; y < height; ++y)
    {
        auto* line = dest.getLinePointer (y);

        for (int x = 0; x < width; ++x, src += 4, line += dest.pixelStride)
        {
            if (isArgb)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0xff, src[0], src[1], src[2]);
            }
        }
    }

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

// Reads the header and sets up the conversion to 8-bit RGBA rows.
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

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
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

juce::Image decodePng (const juce::uint8* data, size_t size)
{
    PngSource source { data, size, 0 };

    struct ReadStruct
    {
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngErrorCallback, pngWarningCallback);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
        ~ReadStruct() { png_destroy_read_struct (&png, &info, nullptr); }
    } readStruct;

    if (readStruct.png == nullptr || readStruct.info == nullptr)
        return {};

    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;

    if (! pngReadHeader (readStruct.png, readStruct.info, &source, width, height, hasAlpha)
         || ! isAcceptableSize (width, height)
         || png_get_rowbytes (readStruct.png, readStruct.info) != (size_t) width * 4)
        return {};

    std::vector<juce::uint8> rgba ((size_t) width * height * 4);
    std::vector<png_bytep> rows (height);

    for (size_t y = 0; y < height; ++y)
        rows[y] = rgba.data() + y * width * 4;

    if (! pngReadRows (readStruct.png, readStruct.info, rows.data()))
        return {};

    return imageFromRgba (rgba, (int) width, (int) height, hasAlpha);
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

    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);
    return info.output_components == 3;
}

bool jpegReadRows (jpeg_decompress_struct& info, JpegErrorManager& errors, juce::uint8* rgb)
{
    if (setjmp (errors.jump) != 0)
        return false;

    if (! jpeg_start_decompress (&info))
        return false;

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rgb + (size_t) info.output_scanline * info.output_width * 3;

        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            return false;
    }

    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const juce::uint8* data, size_t size)
{
    struct Decompressor
    {
        jpeg_decompress_struct info {};
        JpegErrorManager errors {};
        ~Decompressor() { jpeg_destroy_decompress (&info); }
    } jpeg;

    jpeg.info.err = jpeg_std_error (&jpeg.errors.manager);
    jpeg.errors.manager.error_exit = jpegErrorExit;
    jpeg.errors.manager.output_message = jpegOutputMessage;

    if (! jpegReadHeader (jpeg.info, jpeg.errors, data, size))
        return {};

    const auto width = (int) jpeg.info.output_width;
    const auto height = (int) jpeg.info.output_height;

    if (! isAcceptableSize (width, height))
        return {};

    std::vector<juce::uint8> rgb ((size_t) width * (size_t) height * 3);

    if (! jpegReadRows (jpeg.info, jpeg.errors, rgb.data()))
        return {};

    std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);

    for (size_t i = 0, n = (size_t) width * (size_t) height; i < n; ++i)
    {
        std::memcpy (&rgba[i * 4], &rgb[i * 3], 3);
        rgba[i * 4 + 3] = 0xff;
    }

    return imageFromRgba (rgba, width, height, false);
}

//==============================================================================
// GIF: the first image of the file, as JUCE reads it (the logical screen is
// ignored; a transparent colour from a graphic control extension before the
// image makes the result ARGB). Every read is checked against the data's end.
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

        if (minCodeSize == nullptr || *minCodeSize < 1 || *minCodeSize > 11
             || ! isAcceptableSize (width, height) || ! readSubBlocks (&codes))
            return {};

        std::vector<juce::uint8> indices ((size_t) width * (size_t) height, 0);
        const size_t numDecoded = decodeLzw (*minCodeSize, codes, indices);

        if (numDecoded == 0)
            return {};

        std::vector<juce::uint8> rgba (indices.size() * 4, 0);

        // Interlaced images store the rows 0, 8, 16, ..., then 4, 12, ..., then
        // 2, 6, ..., then the odd rows.
        const int passStart[] = { 0, 4, 2, 1 };
        const int passStep[] = { 8, 8, 4, 2 };
        int pass = 0, row = 0;

        for (int line = 0; line < height; ++line)
        {
            if (interlaced)
            {
                while (row >= height && pass < 3)
                    row = passStart[++pass];
            }
            else
            {
                row = line;
            }

            if (row >= height)
                break;

            for (int x = 0; x < width; ++x)
            {
                const size_t source = (size_t) line * (size_t) width + (size_t) x;

                if (source >= numDecoded)
                    break;

                const int index = indices[source];
                auto* pixel = &rgba[((size_t) row * (size_t) width + (size_t) x) * 4];

                if (index != transparent)
                {
                    std::memcpy (pixel, palette[index], 3);
                    pixel[3] = 0xff;
                }
            }

            if (interlaced)
                row += passStep[pass];
        }

        return imageFromRgba (rgba, width, height, transparent >= 0);
    }

    // Decodes LZW codes (least significant bit first) into indices; returns the
    // number of indices written. Stops at the end code, at the end of the data,
    // when the picture is full, or at an invalid code.
    static size_t decodeLzw (int minCodeSize, const std::vector<juce::uint8>& codes, std::vector<juce::uint8>& out)
    {
        constexpr int maxCodes = 4096;
        const int clearCode = 1 << minCodeSize;
        const int endCode = clearCode + 1;

        // Each table entry is its prefix code plus one last byte; a prefix is
        // always a smaller code, so expanding an entry ends within maxCodes steps.
        std::vector<std::uint16_t> prefix (maxCodes, 0);
        std::vector<juce::uint8> suffix (maxCodes, 0), firstByte (maxCodes, 0), expansion (maxCodes);

        for (int i = 0; i < clearCode; ++i)
            suffix[(size_t) i] = firstByte[(size_t) i] = (juce::uint8) i;

        int codeSize = minCodeSize + 1;
        int nextCode = endCode + 1;
        int previous = -1;
        size_t written = 0;
        size_t bitPosition = 0;
        const size_t numBits = codes.size() * 8;

        while (written < out.size() && bitPosition + (size_t) codeSize <= numBits)
        {
            int code = 0;

            for (int bit = 0; bit < codeSize; ++bit, ++bitPosition)
                code |= ((codes[bitPosition >> 3] >> (bitPosition & 7)) & 1) << bit;

            if (code == clearCode)
            {
                codeSize = minCodeSize + 1;
                nextCode = endCode + 1;
                previous = -1;
                continue;
            }

            if (code == endCode)
                break;

            if (previous < 0)
            {
                if (code >= clearCode)
                    break;

                out[written++] = (juce::uint8) code;
                previous = code;
                continue;
            }

            if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
                break;

            // The new entry is the previous string plus the first byte of this
            // one (of the previous one, when this code is the entry being made).
            const juce::uint8 first = code < nextCode ? firstByte[(size_t) code] : firstByte[(size_t) previous];

            if (nextCode < maxCodes)
            {
                prefix[(size_t) nextCode] = (std::uint16_t) previous;
                suffix[(size_t) nextCode] = first;
                firstByte[(size_t) nextCode] = firstByte[(size_t) previous];
                ++nextCode;

                if (nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }

            size_t length = 0;

            for (int c = code; ; c = prefix[(size_t) c])
            {
                expansion[length++] = suffix[(size_t) c];

                if (c < clearCode)
                    break;
            }

            while (length > 0 && written < out.size())
                out[written++] = expansion[--length];

            previous = code;
        }

        return written;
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
} // namespace SafeImageReader
