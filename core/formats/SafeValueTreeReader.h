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
    limits gives the same tree as JUCE's reader.

    The bytes alone do not bound what a read builds: an empty child takes
    four bytes of the stream and a hundred or more of memory. So each kind of
    file is read with a budget of trees and values (properties and array
    items) of its own, and a stream that holds more fails as soon as it
    passes the budget, with a log line that names the kind. Any thread.
*/
namespace SafeValueTreeReader
{
constexpr int defaultMaxDepth = 64;
constexpr juce::int64 maxPropertySearchSteps = (juce::int64) 1 << 27;

/** What one read may build at most. */
struct Budget
{
    const char* kind;           // what is read, for the log line ("preset")
    juce::int64 maxTrees;       // trees, the root included
    juce::int64 maxValues;      // properties and array items, at every depth
};

/** The budget of each kind of file read. Real files need far less (a
    preset of the demo engine holds 5 trees and 24 values, a collection's
    ".presetdb" one tree and 8 values per preset, the demo module file's
    resource table 159 trees and 425 values); each budget leaves room for
    everything of a real shape that fits under the kind's size cap. */
namespace Budgets
{
/** A preset file (".haldenpreset", dropped, loaded or scanned). */
constexpr Budget preset { "preset", 100000, 1000000 };
/** A collection's ".presetdb": a preset takes 200 to 350 bytes of it, so
    the file's 64 MB cap holds at most some 330,000 presets (and 2.7 million
    values); a tree and 8 values each fit the budget with room to spare. */
constexpr Budget presetDatabase { "preset database", 500000, 4000000 };
/** The state a host hands back: a preset, the panel, MPE and mappings. */
constexpr Budget hostState { "host state", 200000, 2000000 };
/** A module file, its resource table and the skins and fonts inside. */
constexpr Budget moduleFile { "module file", 100000, 1000000 };
/** The module's key/value store ("plugin_properties"). */
constexpr Budget store { "plugin_properties store", 100000, 1000000 };
} // namespace Budgets

juce::ValueTree ReadFromData (const void* data, size_t numBytes, const Budget& budget, int maxDepth = defaultMaxDepth);
juce::ValueTree ReadFromStream (juce::InputStream& input, const Budget& budget, int maxDepth = defaultMaxDepth);
} // namespace SafeValueTreeReader
