#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes PNG, JPEG, GIF and BMP bytes that may come from outside (module
    files, skins, downloads).

    Use this rather than JUCE's ImageFileFormat::loadFrom or
    ImageCache::getFromMemory for such data: JUCE's own PNG and JPEG readers
    crash on damaged files when JUCE is built against the system's libpng and
    libjpeg (their error handlers return into the library instead of jumping
    out of it), and its GIF reader trusts the LZW codes it reads. These readers
    fail cleanly instead. Good files give the same result as JUCE's readers: an
    RGB image for opaque data, a premultiplied ARGB image when the file has
    alpha or a transparent colour; of a GIF, its first image. BMP data (which
    JUCE cannot read) goes through BmpReader. Any thread.

    Pictures are decoded straight into the image returned, which is charged
    to PixelBudget (as is the working memory of progressive JPEGs while they
    decode), so outside data cannot exhaust memory. Data too short for the
    picture its header claims (compressed pixel data that could not expand to
    that many pixels) is refused before anything is allocated.
*/
namespace SafeImageReader
{
/** The decoded picture, or an invalid Image for data that is not a PNG, JPEG,
    GIF or BMP, is damaged, is too short for its picture, is too large (over
    32 M pixels) or does not fit in the budget for decoded pictures (then with
    a log line). A null pointer or a size of 0 gives an invalid Image. Any
    thread. */
juce::Image Decode (const void* data, size_t size);

/** The size of the picture Decode would give, read from the header without
    decoding the pixels, for PNG and JPEG data whose header and layout Decode
    accepts (for PNG also every chunk present up to the end marker, so a cut
    file is refused here already); empty for anything else (other formats
    among them), which only Decode can tell. Data that passes may still fail
    to decode when its compressed pixels are damaged. Any thread. */
juce::Rectangle<int> ReadSize (const void* data, size_t size);
} // namespace SafeImageReader
