#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads JUCE's binary ValueTree stream form from bytes that may come from
    outside (host state chunks, module files, presets).

    Unlike ValueTree::readFromData it cannot hang, overflow the stack or
    allocate without bound on bad input: every count is checked against the
    bytes left, nesting is limited, and any inconsistency makes the whole
    read fail with an invalid tree (a property named twice in one tree, and
    a number that is not finite, among them). Adding a property to a tree searches the tree's properties
    (ValueTree keeps them in a list), so a stream with very many distinct
    property names would take time growing with the square of their number:
    the searches of one read are limited to maxPropertySearchSteps (a single
    tree of about 16,000 properties, a fraction of a second), beyond which
    the read fails. Type names, property names and texts go through
    Utf8Text, so each is well-formed UTF-8 (an ill-formed sequence becomes
    U+FFFD) and safe for JUCE's String routines. Well-formed data within the
    limits gives the same tree as JUCE's reader. Any thread.
*/
namespace SafeValueTreeReader
{
constexpr int defaultMaxDepth = 64;
constexpr juce::int64 maxPropertySearchSteps = (juce::int64) 1 << 27;

juce::ValueTree ReadFromData (const void* data, size_t numBytes, int maxDepth = defaultMaxDepth);
juce::ValueTree ReadFromStream (juce::InputStream& input, int maxDepth = defaultMaxDepth);
} // namespace SafeValueTreeReader
