#pragma once

#include <juce_graphics/juce_graphics.h>

/** Every frame of a GIF (GIF87a or GIF89a) that may come from outside (a
    module's resources or memory blocks), each as a picture of the logical
    screen's size, for the animation control.

    Frames are composed as if none were ever disposed of: a frame that covers
    the whole screen from its origin is taken as it is; any other one is drawn
    (its opaque pixels, clipped to the screen) onto a copy of the frame before
    it, and gives an empty picture while no frame came before. A transparent
    colour comes from a graphic control extension before the frame and makes
    that frame's picture ARGB (property "originalImageHadAlpha"); delays and
    disposal methods are not read.

    Bounded: the screen may hold at most maxScreenPixels; at most maxFrames
    frames are kept and at most maxComposedPixels screen pixels in all; the
    frames' own areas (the LZW data they decode) add up to at most
    maxDecodedPixels; LZW codes are at most 12 bits wide, and a frame's data
    must be able to fill its area. A colour index at or past the size of the
    frame's colour table (also when there is no table) refuses the frame.
    Every read is checked against the data's end; a truncated block refuses
    what it belongs to. Pictures are charged to PixelBudget. Any thread.
*/
namespace GifFrames
{
constexpr int maxFrames = 1000;
constexpr juce::int64 maxScreenPixels = juce::int64 (1) << 24;
constexpr juce::int64 maxComposedPixels = juce::int64 (1) << 25;
constexpr juce::int64 maxDecodedPixels = juce::int64 (1) << 26;

/** Whether the data is to be read as a GIF: at least four bytes, the first
    three "GIF". Any thread. */
bool LooksLikeGif (const void* data, size_t size) noexcept;

/** Appends the frames of the GIF to frames. False (nothing appended) when
    the header is not a GIF's, the logical screen is empty or larger than
    maxScreenPixels, or the data is null; otherwise true with the frames
    decoded before the first damaged or refused block (a damaged frame is
    not kept), up to the bounds above. Damage is reported with a log line. */
bool Decode (const void* data, size_t size, juce::Array<juce::Image>& frames);
} // namespace GifFrames

/** GifFrames::Decode over a whole stream read from its start (a memory
    stream is read in place; other streams up to 64 MB). Any thread. */
bool decodeGifFrames (juce::InputStream& input, juce::Array<juce::Image>& frames);
