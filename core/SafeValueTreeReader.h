#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads JUCE's binary ValueTree stream form from bytes that may come from
    outside (host state chunks, module files, presets).

    Unlike ValueTree::readFromData it cannot hang, overflow the stack or
    allocate without bound on bad input: every count is checked against the
    bytes left, nesting is limited, and any inconsistency makes the whole
    read fail with an invalid tree. Well-formed data gives the same tree as
    JUCE's reader. Any thread.
*/
namespace SafeValueTreeReader
{
constexpr int defaultMaxDepth = 64;

juce::ValueTree ReadFromData (const void* data, size_t numBytes, int maxDepth = defaultMaxDepth);
juce::ValueTree ReadFromStream (juce::InputStream& input, int maxDepth = defaultMaxDepth);
} // namespace SafeValueTreeReader
