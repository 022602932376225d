#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes Windows bitmap (BMP) files that may come from outside (module
    resources, image files named by skins). JUCE has no BMP reader.

    Accepted: a BITMAPFILEHEADER followed by a BITMAPINFOHEADER or one of its
    longer successors (V2 to V5), one plane, uncompressed, with
    - 24 bits per pixel,
    - 32 bits per pixel, plain or with byte-aligned 8-bit colour masks
      (BI_BITFIELDS); the fourth byte is alpha when any pixel has a non-zero
      one, otherwise the picture is opaque,
    - 8 bits per pixel with a palette of up to 256 colours,
    stored bottom-up (positive height) or top-down (negative height).

    Everything the header says is checked against the bytes given before any
    pixel is read: the file size, the pixel offset, the image size, the palette
    and the rows must all lie inside the data and agree with each other. A
    header that claims more than there is, or that contradicts itself, is
    refused; so are pictures over 65535 pixels on a side or over 32 M pixels.

    Opaque pictures give an RGB image, pictures with alpha a premultiplied ARGB
    image, as JUCE's own readers do for other formats; the image is charged to
    PixelBudget, and a picture the budget cannot take is refused. Any thread.
*/
namespace BmpReader
{
/** True when the data starts with the BMP signature "BM". Any thread. */
bool IsBmp (const void* data, size_t size);

/** The decoded picture, or an invalid Image when the data is not an accepted
    BMP or its header does not match the data; then errorMessage (when given)
    receives the reason in a few words. Any thread. */
juce::Image Decode (const void* data, size_t size, juce::String* errorMessage = nullptr);
} // namespace BmpReader
