#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Writes small animated GIF89a files: one global palette, every frame the
    full logical screen, looping forever.

    The pixel codes are written without compression: a clear code starts the
    stream and follows every six pixels, so the code width stays at the
    minimum code size plus one and every decoder reads the same pixels back.
    Any thread.
*/
namespace GifWriter
{
struct Colour
{
    juce::uint8 red = 0, green = 0, blue = 0;
};

/** The file bytes. The palette holds 2 to 256 colours; each frame holds
    width * height palette indices, row by row. delay is in 1/100 s. An empty
    block when the sizes do not fit or an index lies outside the palette. */
juce::MemoryBlock WriteAnimation (int width, int height,
                                  const std::vector<Colour>& palette,
                                  const std::vector<std::vector<juce::uint8>>& frames,
                                  int delay);
} // namespace GifWriter
