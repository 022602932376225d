#pragma once

#include <juce_core/juce_core.h>

/** Pictures the program carries itself, as SVG text in static storage (so
    the drawable cache, which keys on the text's address, parses each once). */
namespace BuiltInArt
{
/** SVG text and its length in bytes; text is null when there is none. */
struct SvgText
{
    const char* text = nullptr;
    size_t size = 0;
};

/** The built-in picture of that name: "jackplatter" (the round plate behind
    a jack socket: a sixteen-sided plate in a 301 by 301 view box, #333 with a
    #666 outline 4 units wide, a #999 hexagon nut around the socket hole and a
    faint #999 ring at 0.3 opacity). Any other name gives none. Any thread. */
SvgText Find (const juce::String& name);
} // namespace BuiltInArt
