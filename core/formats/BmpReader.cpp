#include "core/formats/BmpReader.h"

#include "core/formats/PixelBudget.h"

#include <cstdint>
#include <vector>

namespace
{
// File layout (all numbers little-endian):
//   BITMAPFILEHEADER, 14 bytes: "BM", u32 file size, u16 u16 reserved, u32 pixel offset
//   BITMAPINFOHEADER, 40 bytes at 14 (longer versions: 52, 56, 108 or 124 bytes):
//     u32 header size, i32 width, i32 height (negative: top-down), u16 planes,
//     u16 bits per pixel, u32 compression, u32 image size, i32 i32 resolution,
//     u32 colours used, u32 colours important;
//     from 52 bytes on: u32 red, green, blue masks; from 56 bytes on: u32 alpha mask
//   with a 40-byte header and BI_BITFIELDS: the three colour masks follow it
//   palette (8 bits per pixel): 4 bytes per colour (blue, green, red, unused)
//   pixels at the pixel offset: rows padded to 4 bytes, bottom row first unless top-down
constexpr size_t fileHeaderSize = 14;
constexpr uint32_t biRgb = 0;
constexpr uint32_t biBitfields = 3;
constexpr int64_t maxSide = 65535;
constexpr int64_t maxPixels = int64_t (1) << 25;

uint16_t readU16 (const uint8_t* p) noexcept
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t readU32 (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

int32_t readI32 (const uint8_t* p) noexcept
{
    return (int32_t) readU32 (p);
}

/** Byte index (0 to 3) of an 8-bit mask that covers exactly one byte of the
    pixel, -1 for a zero mask, -2 for any other mask. */
int byteOfMask (uint32_t mask) noexcept
{
    if (mask == 0)
        return -1;

    for (int i = 0; i < 4; ++i)
        if (mask == (uint32_t) 0xff << (8 * i))
            return i;

    return -2;
}

struct Refusal
{
    juce::String* message;

    juce::Image operator() (const char* reason) const
    {
        if (message != nullptr)
            *message = reason;

        return {};
    }
};
} // namespace

namespace BmpReader
{
bool IsBmp (const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (data);
    return bytes != nullptr && size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

juce::Image Decode (const void* data, size_t size, juce::String* errorMessage)
{
    const Refusal refuse { errorMessage };

    if (! IsBmp (data, size))
        return refuse ("not a BMP file");

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (size < fileHeaderSize + 40)
        return refuse ("file shorter than its headers");

    const uint32_t declaredFileSize = readU32 (bytes + 2);
    const uint32_t pixelOffset = readU32 (bytes + 10);
    const uint32_t infoSize = readU32 (bytes + 14);

    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return refuse ("unsupported info header");

    if (fileHeaderSize + infoSize > size)
        return refuse ("info header runs past the end of the data");

    const int32_t width = readI32 (bytes + 18);
    const int32_t rawHeight = readI32 (bytes + 22);
    const uint16_t planes = readU16 (bytes + 26);
    const uint16_t bitsPerPixel = readU16 (bytes + 28);
    const uint32_t compression = readU32 (bytes + 30);
    const uint32_t declaredImageSize = readU32 (bytes + 34);
    const uint32_t coloursUsed = readU32 (bytes + 46);

    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -(int64_t) rawHeight : (int64_t) rawHeight;

    if (width <= 0 || height <= 0)
        return refuse ("empty or negative size");

    if (width > maxSide || height > maxSide || (int64_t) width * height > maxPixels)
        return refuse ("picture too large");

    if (planes != 1)
        return refuse ("more than one plane");

    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return refuse ("unsupported bit depth");

    if (compression != biRgb && ! (compression == biBitfields && bitsPerPixel == 32))
        return refuse ("compressed pixel data");

    // What lies between the info header and the pixels: masks or palette.
    size_t tablesEnd = fileHeaderSize + infoSize;
    int maskBytes[4] = { 2, 1, 0, -1 }; // red, green, blue, alpha byte of a 32-bit pixel
    bool alphaFromMask = false;

    if (compression == biBitfields)
    {
        if (infoSize == 40)
            tablesEnd += 12;

        if (tablesEnd > size)
            return refuse ("colour masks run past the end of the data");

        const uint8_t* masks = bytes + fileHeaderSize + 40;

        for (int i = 0; i < 3; ++i)
            maskBytes[i] = byteOfMask (readU32 (masks + 4 * i));

        maskBytes[3] = infoSize >= 56 ? byteOfMask (readU32 (masks + 12)) : -1;

        for (int i = 0; i < 4; ++i)
            if (maskBytes[i] == -2 || (i < 3 && maskBytes[i] < 0))
                return refuse ("unsupported colour masks");

        alphaFromMask = maskBytes[3] >= 0;
    }

    std::vector<juce::PixelARGB> palette;

    if (bitsPerPixel == 8)
    {
        const uint32_t paletteCount = coloursUsed == 0 ? 256 : coloursUsed;

        if (paletteCount > 256)
            return refuse ("palette larger than 256 colours");

        const size_t paletteStart = tablesEnd;
        tablesEnd += (size_t) paletteCount * 4;

        if (tablesEnd > size)
            return refuse ("palette runs past the end of the data");

        palette.resize (paletteCount);

        for (uint32_t i = 0; i < paletteCount; ++i)
        {
            const uint8_t* entry = bytes + paletteStart + 4 * i;
            palette[i] = juce::PixelARGB (0xff, entry[2], entry[1], entry[0]);
        }
    }

    if (pixelOffset < tablesEnd)
        return refuse ("pixel offset points into the headers");

    const int64_t rowBytes = (((int64_t) width * bitsPerPixel + 31) / 32) * 4;
    const int64_t imageBytes = rowBytes * height;

    if ((int64_t) pixelOffset + imageBytes > (int64_t) size)
        return refuse ("pixel data runs past the end of the data");

    if (declaredFileSize != 0 && (declaredFileSize > size || (int64_t) declaredFileSize < (int64_t) pixelOffset + imageBytes))
        return refuse ("declared file size does not match the data");

    if (declaredImageSize != 0 && ((int64_t) declaredImageSize < imageBytes || (int64_t) pixelOffset + declaredImageSize > (int64_t) size))
        return refuse ("declared image size does not match the data");

    const uint8_t* pixels = bytes + pixelOffset;

    // Plain 32-bit pixels carry alpha only by convention: use it when any
    // pixel has some, otherwise the byte is padding.
    bool hasAlpha = alphaFromMask;

    if (bitsPerPixel == 32 && compression == biRgb)
    {
        for (int64_t y = 0; y < height && ! hasAlpha; ++y)
        {
            const uint8_t* row = pixels + y * rowBytes;

            for (int32_t x = 0; x < width; ++x)
                if (row[4 * x + 3] != 0)
                {
                    hasAlpha = true;
                    break;
                }
        }

        if (hasAlpha)
            maskBytes[3] = 3;
    }

    auto image = PixelBudget::MakeImage (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, (int) height, false);

    if (! image.isValid())
        return refuse ("beyond the budget for decoded pictures");

    image.getProperties()->set ("originalImageHadAlpha", hasAlpha);

    const juce::Image::BitmapData dest (image, juce::Image::BitmapData::writeOnly);

    for (int64_t y = 0; y < height; ++y)
    {
        const uint8_t* row = pixels + y * rowBytes;
        const int destY = (int) (topDown ? y : height - 1 - y);
        auto* line = dest.getLinePointer (destY);

        for (int32_t x = 0; x < width; ++x, line += dest.pixelStride)
        {
            juce::PixelARGB colour;

            if (bitsPerPixel == 8)
            {
                const uint8_t index = row[x];

                if (index >= palette.size())
                    return refuse ("pixel outside the palette");

                colour = palette[index];
            }
            else if (bitsPerPixel == 24)
            {
                const uint8_t* p = row + 3 * x;
                colour = juce::PixelARGB (0xff, p[2], p[1], p[0]);
            }
            else
            {
                const uint8_t* p = row + 4 * x;
                colour = juce::PixelARGB (maskBytes[3] >= 0 ? p[maskBytes[3]] : (uint8_t) 0xff,
                                          p[maskBytes[0]], p[maskBytes[1]], p[maskBytes[2]]);
            }

            if (hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
                pixel->setARGB (colour.getAlpha(), colour.getRed(), colour.getGreen(), colour.getBlue());
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (line)->setARGB (0xff, colour.getRed(), colour.getGreen(), colour.getBlue());
            }
        }
    }

    return image;
}
} // namespace BmpReader
