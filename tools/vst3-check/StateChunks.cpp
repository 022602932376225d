/*
 * Builds plug-in states that put a state reader to the test, and converts between a host's saved
 * state and the plug-in bytes inside it. The chunk makers return named byte blocks: random, cut
 * short, or written by hand in JUCE's binary ValueTree form with counts, sizes or nesting that
 * strain a reader. For the way in, componentStateOf takes the component part out of the host's XML
 * and splitJuceTrailer parts the plug-in's bytes from JUCE's trailer. withComponentState goes the
 * other way and puts a component state into a host state.
 */
#include "StateChunks.h"

namespace
{
// Marker bytes of JUCE's binary var form (juce_Variant.cpp).
constexpr juce::uint8 varMarkerInt = 1;
constexpr juce::uint8 varMarkerString = 5;
constexpr juce::uint8 varMarkerInt64 = 6;
constexpr juce::uint8 varMarkerArray = 7;
constexpr juce::uint8 varMarkerBinary = 8;

// Root type of the trees written here, and the header that half of the random chunks get.
constexpr const char* rootName = "savedState";
constexpr const char* juceTrailerMagic = "JUCEPrivateData";

/** A compressed int in its widest form (count byte and four value bytes), so
    that sizes of nested items can be computed without writing them first. */
void writeWideCompressedInt (juce::MemoryOutputStream& out, juce::uint32 value)
{
    // The count byte says four value bytes follow, even for small values, so the result takes five
    // bytes whatever the value.
    out.writeByte (4);
    out.writeInt ((int) value);
}

void writeName (juce::MemoryOutputStream& out, const char* name)
{
    // The terminating zero is written too, as the reader finds the end of a name by it.
    out.write (name, std::strlen (name) + 1);
}

StateChunks::Chunk finish (const juce::String& name, juce::MemoryOutputStream& out)
{
    return { name, out.getMemoryBlock() };
}

/** A root with the given property and child counts and a little real content
    after them, far less than the counts promise. */
StateChunks::Chunk makeLyingCounts (const juce::String& name, int numProperties, int numChildren)
{
    juce::MemoryOutputStream out;
    writeName (out, rootName);
    out.writeCompressedInt (numProperties);

    // At most three real properties follow the count. Zero and negative counts get none, so the
    // child count comes directly after the property count.
    for (int i = 0; i < 3 && numProperties > 0; ++i)
    {
        writeName (out, "p");
        // Size of the value: one marker byte and four int bytes.
        out.writeCompressedInt (5);
        out.writeByte ((char) varMarkerInt);
        out.writeInt (i);
    }

    out.writeCompressedInt (numChildren);

    for (int i = 0; i < 3 && numChildren > 0; ++i)
    {
        // A complete empty child: its name, no properties, no children.
        writeName (out, "c");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    }

    return finish (name, out);
}

/** One property whose value claims declaredSize bytes of the given kind. */
StateChunks::Chunk makeLyingValue (const juce::String& name, juce::uint8 marker, juce::uint32 declaredSize)
{
    juce::MemoryOutputStream out;
    writeName (out, rootName);
    out.writeCompressedInt (1);
    writeName (out, "p");
    // The size covers the marker as well as the data, yet only the marker and three bytes follow.
    // A declared 4 is therefore exact, and anything larger runs past the end.
    writeWideCompressedInt (out, declaredSize);
    out.writeByte ((char) marker);
    out.write ("abc", 3);
    return finish (name, out);
}
} // namespace

namespace StateChunks
{
std::vector<Chunk> makeRandomChunks (juce::int64 seed, int count, int maxSize)
{
    // The same seed, count and maxSize give the same chunks, so the index in a chunk's name is
    // enough to make it again.
    juce::Random random (seed);
    std::vector<Chunk> chunks;

    for (int i = 0; i < count; ++i)
    {
        // The first two chunks pin the extremes, empty and maxSize; later sizes are drawn from 0
        // to maxSize inclusive.
        const int size = i == 0 ? 0 : (i == 1 ? maxSize : random.nextInt (maxSize + 1));
        juce::MemoryBlock data ((size_t) size);
        auto* bytes = static_cast<juce::uint8*> (data.getData());

        for (int b = 0; b < size; ++b)
            bytes[b] = (juce::uint8) random.nextInt (256);

        // Odd chunks begin with a valid root name, so a reader gets past it and meets the random
        // bytes as counts and values. A chunk shorter than the name gets only the part that fits.
        const bool withHeader = (i % 2) == 1;

        if (withHeader)
            data.copyFrom (rootName, 0, juce::jmin ((size_t) size, std::strlen (rootName) + 1));

        chunks.push_back ({ "random #" + juce::String (i) + " (" + juce::String (size) + " bytes"
                                + (withHeader ? ", header)" : ")"),
                            std::move (data) });
    }

    return chunks;
}

std::vector<Chunk> makeTruncatedChunks (const juce::MemoryBlock& pluginState,
                                        const juce::MemoryBlock& juceTrailer)
{
    std::vector<Chunk> chunks;
    const auto total = (int) pluginState.getSize();
    // Spreads about 48 cuts over the state, and keeps the step at 1 or more so that the loop ends
    // for short states. With 1000 bytes the step is 20: lengths 0, 20, up to 980, then 996 to 999
    // from the loop below.
    const int step = juce::jmax (1, total / 48);
    juce::Array<int> lengths;

    for (int length = 0; length < total; length += step)
        lengths.add (length);

    // The last few bytes hold the innermost closing counts.
    for (int length = juce::jmax (0, total - 4); length < total; ++length)
        lengths.addIfNotAlreadyThere (length);

    for (auto length : lengths)
    {
        juce::MemoryBlock data (pluginState.getData(), (size_t) length);
        // The trailer follows whole, so JUCE still recognises it and hands just the shortened
        // plug-in part to the plug-in.
        data.append (juceTrailer.getData(), juceTrailer.getSize());
        chunks.push_back ({ "truncated to " + juce::String (length) + " of " + juce::String (total) + " bytes",
                            std::move (data) });
    }

    // Cut inside JUCE's trailer: the plug-in then receives all of it.
    juce::MemoryBlock whole (pluginState);
    whole.append (juceTrailer.getData(), juceTrailer.getSize());

    for (auto cut : { 1, 8, 16, (int) juceTrailer.getSize() - 1 })
    {
        // Skips cuts that would remove nothing or everything; an empty trailer makes the last
        // entry -1.
        if (cut <= 0 || cut >= (int) whole.getSize())
            continue;

        chunks.push_back ({ "trailer cut by " + juce::String (cut) + " bytes",
                            juce::MemoryBlock (whole.getData(), whole.getSize() - (size_t) cut) });
    }

    return chunks;
}

std::vector<Chunk> makeCraftedValueTreeChunks()
{
    std::vector<Chunk> chunks;
    constexpr int huge = 0x7fffffff;

    chunks.push_back (makeLyingCounts ("huge child count", 0, huge));
    chunks.push_back (makeLyingCounts ("negative child count", 0, -5));
    chunks.push_back (makeLyingCounts ("huge property count", huge, 0));
    chunks.push_back (makeLyingCounts ("negative property count", -5, 0));
    chunks.push_back (makeLyingCounts ("huge property and child counts", huge, huge));
    chunks.push_back (makeLyingValue ("huge string value", varMarkerString, 0x7fffffffu));
    chunks.push_back (makeLyingValue ("huge binary value", varMarkerBinary, 0x7fffffffu));
    chunks.push_back (makeLyingValue ("huge array value", varMarkerArray, 0x7fffffffu));
    // An int64 value takes a marker and eight bytes, so 9 is the right size, but only three data
    // bytes are there.
    chunks.push_back (makeLyingValue ("short int64 value", varMarkerInt64, 9));
    // Here the size is exact, marker plus three bytes; only the marker is wrong.
    chunks.push_back (makeLyingValue ("unknown value marker", 99, 4));
    // Read back as a signed int this is -2147483647.
    chunks.push_back (makeLyingValue ("negative value size", varMarkerString, 0x80000001u));

    {
        // 100000 levels of single children, each level consistent in itself.
        constexpr int depth = 100000;
        juce::MemoryOutputStream out ((size_t) depth * 4 + 64);
        writeName (out, rootName);
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);

        for (int level = 0; level < depth; ++level)
        {
            writeName (out, "n");
            out.writeCompressedInt (0);
            // The innermost level declares no child, so the tree closes properly. A reader that
            // calls itself for each child goes 100000 calls deep.
            out.writeCompressedInt (level + 1 < depth ? 1 : 0);
        }

        chunks.push_back (finish ("deep nesting of children (100000 levels)", out));
    }

    {
        // One property holding arrays nested 100000 deep, every size exact.
        constexpr int depth = 100000;
        constexpr juce::uint32 levelBytes = 8; // size (5) + marker (1) + element count (2)
        constexpr juce::uint32 leafBytes = 7;  // size (2) + marker (1) + int (4)
        juce::MemoryOutputStream out ((size_t) depth * levelBytes + 64);
        writeName (out, rootName);
        out.writeCompressedInt (1);
        writeName (out, "p");

        for (int level = 0; level < depth; ++level)
        {
            // Bytes inside this level's array after its own marker and count. The innermost level
            // has 7 below it and declares 10, the next one out has 15 and declares 18. The wide
            // form of the size keeps each level at 8 bytes; a size that shrank with its value
            // would break this sum.
            const auto below = (juce::uint32) (depth - level - 1) * levelBytes + leafBytes;
            writeWideCompressedInt (out, 1 + 2 + below);
            out.writeByte ((char) varMarkerArray);
            out.writeCompressedInt (1);
        }

        // The innermost element, an int of 7 bytes in all as leafBytes says; the 0 after it is the
        // root's child count.
        out.writeCompressedInt (5);
        out.writeByte ((char) varMarkerInt);
        out.writeInt (42);
        out.writeCompressedInt (0);
        chunks.push_back (finish ("deep nesting of arrays (100000 levels)", out));
    }

    {
        juce::MemoryOutputStream out;
        // No zero byte anywhere, so a search for the end of the name runs to the end of the chunk.
        out.writeRepeatedByte ('a', 1 << 20);
        chunks.push_back (finish ("unterminated 1 MB type name", out));
    }

    {
        juce::MemoryOutputStream out;
        writeName (out, rootName);
        out.writeCompressedInt (1);
        out.writeRepeatedByte ('p', 1 << 20);
        chunks.push_back (finish ("unterminated 1 MB property name", out));
    }

    {
        juce::MemoryOutputStream out;
        writeName (out, rootName);
        // The top bit, which marks a negative value, is clear. An int holds four bytes at most,
        // and only 16 follow here.
        out.writeByte (0x7f); // a compressed int claiming 127 bytes
        out.writeRepeatedByte (0x7f, 16);
        chunks.push_back (finish ("over-long compressed int", out));
    }

    {
        juce::MemoryOutputStream out;
        // Ends where the property count should start.
        writeName (out, rootName);
        chunks.push_back (finish ("root name only", out));
    }

    {
        // Well formed but wide: 100000 empty children.
        constexpr int width = 100000;
        juce::MemoryOutputStream out ((size_t) width * 4 + 64);
        writeName (out, rootName);
        out.writeCompressedInt (0);
        // Unlike the huge counts above, this one is true: that many children follow, at four bytes
        // each.
        out.writeCompressedInt (width);

        for (int i = 0; i < width; ++i)
        {
            writeName (out, "c");
            out.writeCompressedInt (0);
            out.writeCompressedInt (0);
        }

        chunks.push_back (finish ("100000 empty children", out));
    }

    return chunks;
}

std::vector<Chunk> makeLyingTrailerChunks()
{
    std::vector<Chunk> chunks;

    // Lays out a small valid tree, eight zero bytes, the private data, its declared size and the
    // magic text without a terminating zero. This is the order splitJuceTrailer reads from the
    // end; declaredSize need not match the data.
    const auto withTrailer = [] (const juce::MemoryBlock& privateData, juce::int64 declaredSize)
    {
        juce::MemoryOutputStream out;
        writeName (out, rootName);
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        out.writeInt64 (0);
        out << privateData;
        out.writeInt64 (declaredSize);
        out << juceTrailerMagic;
        return out.getMemoryBlock();
    };

    chunks.push_back ({ "private size beyond the chunk", withTrailer ({}, 1000) });
    // Still positive as a signed number, so a test for negative sizes alone does not catch it, and
    // adding to it can overflow.
    chunks.push_back ({ "private size near 2^63", withTrailer ({}, (juce::int64) 0x7fffffff00000000LL - 0x1000) });

    {
        constexpr int depth = 100000;
        juce::MemoryOutputStream priv ((size_t) depth * 4 + 64);
        writeName (priv, juceTrailerMagic);
        priv.writeCompressedInt (0);
        priv.writeCompressedInt (1);

        for (int level = 0; level < depth; ++level)
        {
            writeName (priv, "n");
            priv.writeCompressedInt (0);
            priv.writeCompressedInt (level + 1 < depth ? 1 : 0);
        }

        // The declared size is true here; what strains the reader is the depth of the private
        // tree.
        chunks.push_back ({ "private tree nested 100000 deep",
                            withTrailer (priv.getMemoryBlock(), (juce::int64) priv.getDataSize()) });
    }

    return chunks;
}

// Mixes strings, numbers, a bool, binary data, an array and nested children, so that the written
// form holds many kinds of value.
juce::MemoryBlock makeRichState()
{
    juce::ValueTree state (rootName);
    state.setProperty ("PresetName", "Init", nullptr);
    state.setProperty ("Volume", 0.75, nullptr);
    state.setProperty ("Version", 8, nullptr);
    state.setProperty ("Stamp", (juce::int64) 1234567890123, nullptr);
    state.setProperty ("Active", true, nullptr);

    juce::MemoryBlock blob (64);
    // Wraps at 256: byte 36 is 252 and byte 37 is 3.
    for (int i = 0; i < 64; ++i)
        static_cast<juce::uint8*> (blob.getData())[i] = (juce::uint8) (i * 7);
    state.setProperty ("Blob", blob, nullptr);

    juce::Array<juce::var> list;
    list.add (1, "two", 3.0);
    state.setProperty ("List", list, nullptr);

    juce::ValueTree controls ("Controls");

    for (int i = 0; i < 32; ++i)
    {
        juce::ValueTree control ("Control");
        control.setProperty ("id", i, nullptr);
        // Runs from 0 to exactly 1 over the 32 controls.
        control.setProperty ("value", i / 31.0, nullptr);
        controls.appendChild (control, nullptr);
    }

    state.appendChild (controls, nullptr);
    state.appendChild (juce::ValueTree ("Empty"), nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// Returns an empty block when the host state is not JUCE's XML form, has no IComponent element or
// holds text that does not decode.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock result;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            if (! result.fromBase64Encoding (component->getAllSubText()))
                result.reset();

    return result;
}

// Works backwards from the end, where the magic text and the private size stand. On false both
// output blocks are left as they were.
bool splitJuceTrailer (const juce::MemoryBlock& componentState,
                       juce::MemoryBlock& pluginState,
                       juce::MemoryBlock& juceTrailer)
{
    const auto magicSize = std::strlen (juceTrailerMagic);
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    // The shortest trailer is 31 bytes: 15 of magic text and two int64 values. Testing the size
    // first keeps the comparison inside the block.
    if (size < magicSize + 2 * sizeof (juce::int64)
        || std::memcmp (bytes + size - magicSize, juceTrailerMagic, magicSize) != 0)
        return false;

    // Taken as unsigned, so a negative size becomes a huge one and fails the next test.
    const auto privateSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - magicSize - sizeof (juce::int64));

    if (privateSize > size - magicSize - 2 * sizeof (juce::int64))
        return false;

    // For 100 bytes with a private size of 20 this gives 100 - 15 - 16 - 20 = 49 plug-in bytes,
    // and the trailer is the other 51.
    const auto pluginSize = size - magicSize - 2 * sizeof (juce::int64) - (size_t) privateSize;
    pluginState = juce::MemoryBlock (bytes, pluginSize);
    juceTrailer = juce::MemoryBlock (bytes + pluginSize, size - pluginSize);
    return true;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostTemplate,
                                      const juce::MemoryBlock& componentState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostTemplate.getData(), (int) hostTemplate.getSize());

    // A template that cannot be parsed still gives a usable host state, holding the component part
    // alone.
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("VST3PluginState");

    auto* component = xml->getChildByName ("IComponent");

    if (component == nullptr)
        component = xml->createNewChildElement ("IComponent");

    // The old text must go first: componentStateOf joins all text in the element, so leftovers
    // would end up in the decoded data.
    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace StateChunks
