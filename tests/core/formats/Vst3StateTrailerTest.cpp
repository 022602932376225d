// The split of a VST3 component state into the plug-in's state and JUCE's
// "JUCEPrivateData" trailer, as the plug-in's copy of JUCE's VST3 wrapper
// does it.

#include "core/formats/Vst3StateTrailer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The bytes a trailer needs besides the private data: 8 for the zero, 8 for the size and 15 for
// the identifier without a terminator, 31 in all.
constexpr size_t framing = 2 * sizeof (juce::int64) + 15;

// Taking ints lets the callers mix characters and plain numbers. Each value is narrowed to one
// byte.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
    {
        const auto byte = (juce::uint8) v;
        block.append (&byte, 1);
    }

    return block;
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A component state the way JUCE 7.0.5's wrapper writes it in getState
    (written out here step by step, independently of the code under test). */
juce::MemoryBlock juceComponentState (const juce::MemoryBlock& pluginState, bool withPrivateTree)
{
    juce::MemoryOutputStream extra;
    // This zero separates the plug-in's bytes from the private data. It is part of the framing and
    // is not counted in the declared size.
    extra.writeInt64 (0);

    if (withPrivateTree)
    {
        juce::ValueTree privateData ("JUCEPrivateData");
        privateData.setProperty ("Bypass", juce::var (true), nullptr);
        privateData.writeToStream (extra);
    }

    // The stream holds the zero and the tree at this point, so taking off 8 leaves the tree's
    // size. Without a tree that is 8 - 8 = 0. The size has to be taken before anything more is
    // written.
    extra.writeInt64 ((juce::int64) (extra.getDataSize() - sizeof (juce::int64)));
    // The identifier goes in as 15 bare characters, so it forms the very end of the state.
    extra << "JUCEPrivateData";

    juce::MemoryBlock state (pluginState);
    state.append (extra.getData(), extra.getDataSize());
    return state;
}

/** The plug-in's bytes, then a trailer declaring the given private size. */
juce::MemoryBlock withDeclaredSize (const juce::MemoryBlock& pluginState, juce::uint64 declared, size_t actualPrivate = 0)
{
    juce::MemoryOutputStream out;
    out << pluginState;
    out.writeInt64 (0);
    // The filler is no readable tree, which is enough because these tests look at the sizes alone.
    out.writeRepeatedByte (0x55, actualPrivate);
    // The cast keeps the bit pattern: the largest unsigned value is stored as eight FF bytes,
    // which a signed reader sees as -1.
    out.writeInt64 ((juce::int64) declared);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// A small tree with a property and a child. The tests need its bytes and its size, not its
// meaning.
juce::MemoryBlock pluginStateExample()
{
    juce::ValueTree state ("savedState");
    state.setProperty ("zoom", 1.5, nullptr);
    state.appendChild (juce::ValueTree ("pt"), nullptr);
    return treeBytes (state);
}

// An inconsistent trailer must leave every field at zero or null. In particular the chunk is not
// handed back as plug-in state, unlike a chunk without an identifier.
void expectNothingTrusted (const Vst3StateTrailer::Parts& parts)
{
    EXPECT_FALSE (parts.isConsistent);
    EXPECT_EQ (parts.pluginStateSize, 0u);
    EXPECT_EQ (parts.privateDataSize, 0u);
    EXPECT_EQ (parts.privateData, nullptr);
}
} // namespace

TEST (Vst3StateTrailerTest, StatesJuceWritesSplitIntoThePluginStateAndThePrivateTree)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock pluginState;
        bool withPrivateTree;
    };

    // The rows cross an empty and a filled plug-in state with and without a private tree. The last
    // one puts "JUCE" just before the trailer, which must stay with the plug-in's bytes.
    const Case cases[] = {
        { "plug-in state and bypass tree", pluginStateExample(), true },
        { "plug-in state, no private tree (plug-in has its own bypass)", pluginStateExample(), false },
        { "empty plug-in state and bypass tree", {}, true },
        { "empty plug-in state, no private tree", {}, false },
        { "plug-in state ending like the identifier's start", bytesOf ({ 'J', 'U', 'C', 'E' }), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = juceComponentState (c.pluginState, c.withPrivateTree);
        const auto parts = Vst3StateTrailer::split (state.getData(), state.getSize());

        EXPECT_TRUE (parts.isConsistent);
        // The size is asserted, because the next line reads that many bytes from the state.
        ASSERT_EQ (parts.pluginStateSize, c.pluginState.getSize());
        EXPECT_EQ (juce::MemoryBlock (state.getData(), parts.pluginStateSize), c.pluginState);

        // Stays an invalid tree when the row has none, and makeTrailer must then still write the
        // 31 bytes of framing with a size of 0.
        juce::ValueTree privateTree;

        if (c.withPrivateTree)
        {
            // The pointer must be known to be set before it is passed to the reader.
            ASSERT_NE (parts.privateData, nullptr);
            privateTree = Vst3StateTrailer::readPrivateData (parts.privateData, parts.privateDataSize);
            EXPECT_TRUE (privateTree.hasType ("JUCEPrivateData"));
            EXPECT_TRUE ((bool) privateTree["Bypass"]);
        }
        else
        {
            EXPECT_EQ (parts.privateDataSize, 0u);
            // Private data of size 0 is reported as a null pointer, not as a pointer to an empty
            // range.
            EXPECT_EQ (parts.privateData, nullptr);
        }

        // What makeTrailer writes is byte for byte what JUCE writes.
        const auto trailer = Vst3StateTrailer::makeTrailer (privateTree);
        // Putting the plug-in's bytes and a new trailer together closes the circle: split and
        // makeTrailer have to be exact opposites.
        juce::MemoryBlock rebuilt (c.pluginState);
        rebuilt.append (trailer.getData(), trailer.getSize());
        EXPECT_EQ (rebuilt, state);
    }
}

TEST (Vst3StateTrailerTest, StatesWithoutTheIdentifierAreAllPluginState)
{
    // The identifier counts only as the exact last 15 bytes. One row has a zero after it, one
    // differs in the case of its first letter, and one is a letter short at 14 bytes, so a
    // comparison must check the length before it looks back 15 bytes.
    const juce::MemoryBlock cases[] = {
        {},
        pluginStateExample(),
        bytesOf ({ 'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0 }),
        bytesOf ({ 'j', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a' }),
        bytesOf ({ 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a' }),
    };

    for (const auto& state : cases)
    {
        const auto parts = Vst3StateTrailer::split (state.getData(), state.getSize());
        EXPECT_TRUE (parts.isConsistent);
        EXPECT_EQ (parts.pluginStateSize, state.getSize());
        EXPECT_EQ (parts.privateDataSize, 0u);
    }

    // A null pointer counts as an empty chunk, whatever size comes with it.
    EXPECT_EQ (Vst3StateTrailer::split (nullptr, 100).pluginStateSize, 0u);
}

// The declared size comes from outside and must be compared without a sum that can overflow or a
// cast that can lose bits.
TEST (Vst3StateTrailerTest, ATrailerWhoseSizeDoesNotFitTheChunkGivesNothing)
{
    const auto plugin = pluginStateExample();
    const auto pluginSize = (juce::uint64) plugin.getSize();

    struct Case
    {
        const char* name;
        juce::uint64 declared;
    };

    // Each chunk here is pluginSize + 31 bytes, so pluginSize is the largest private size that
    // fits. The wrapping row declares 2^64 - 31: adding the framing of 31 gives 0, which would
    // look smaller than the chunk. Subtracting the framing from the chunk size avoids such a sum.
    const Case cases[] = {
        { "one byte more than the chunk holds", pluginSize + 1 },
        { "1000 bytes", 1000 },
        { "near 2^63", 0x7fffffff00000000ULL - 0x1000 },
        { "2^64 - 1 (minus one)", std::numeric_limits<juce::uint64>::max() },
        { "size that wraps the chunk size to a small value", std::numeric_limits<juce::uint64>::max() - 30 },
        { "2^32 + 5 (an int cast would see 5)", (1ULL << 32) + 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = withDeclaredSize (plugin, c.declared);
        expectNothingTrusted (Vst3StateTrailer::split (state.getData(), state.getSize()));
    }

    // The largest size that fits: everything before the framing is private data.
    const auto exact = withDeclaredSize ({}, pluginSize, plugin.getSize());
    // The chunk has no plug-in bytes and pluginSize bytes of filler, so the declared size meets
    // the limit exactly and must still be accepted.
    const auto parts = Vst3StateTrailer::split (exact.getData(), exact.getSize());
    EXPECT_TRUE (parts.isConsistent);
    EXPECT_EQ (parts.pluginStateSize, 0u);
    EXPECT_EQ (parts.privateDataSize, plugin.getSize());
}

TEST (Vst3StateTrailerTest, ChunksTooShortForTheFramingButEndingInTheIdentifierGiveNothing)
{
    // From the bare identifier up to one byte less than the zero, size and identifier take.
    for (size_t size = 15; size < framing; ++size)
    {
        juce::MemoryOutputStream out;
        // Padding of size - 15 zeros puts the identifier at the end of chunks of 15 to 30 bytes.
        // Subtracting the framing of 31 from such a size without a check would wrap around.
        out.writeRepeatedByte (0, size - 15);
        out << "JUCEPrivateData";
        const auto state = out.getMemoryBlock();
        SCOPED_TRACE (size);
        expectNothingTrusted (Vst3StateTrailer::split (state.getData(), state.getSize()));
    }
}

TEST (Vst3StateTrailerTest, APrivateTreeThatIsNotOneReadsAsInvalidWithoutCrashing)
{
    // 100000 levels of single children: JUCE's own reader recurses once per level.
    juce::MemoryOutputStream deep;
    for (int level = 0; level < 100000; ++level)
    {
        // Each level is written by hand as a type name, a property count of 0 and a child count.
        // Building real nested trees would be needless, as only the bytes matter.
        deep.writeString ("n");
        deep.writeCompressedInt (0);
        // The child count is 1 down to the last level, which declares 0, so the data is complete
        // and its depth alone is what must be refused.
        deep.writeCompressedInt (level + 1 < 100000 ? 1 : 0);
    }

    // After the type name this declares 2147483647 properties and then ends, so a reader that
    // believed the count would loop or reserve memory for data that is not there.
    juce::MemoryOutputStream hugeCount;
    hugeCount.writeString ("JUCEPrivateData");
    hugeCount.writeCompressedInt (0x7fffffff);

    // The third entry is two letters of a name with no terminator after them.
    for (const auto& bytes : { deep.getMemoryBlock(), hugeCount.getMemoryBlock(), bytesOf ({ 'J', 'U' }) })
        EXPECT_FALSE (Vst3StateTrailer::readPrivateData (bytes.getData(), bytes.getSize()).isValid());
}
