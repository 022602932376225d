// The bounded reader of JUCE's binary ValueTree form.

#include "core/formats/SafeValueTreeReader.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree richTree()
{
    juce::ValueTree root ("savedState");
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("negative", -7, nullptr);
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("double", 0.125, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    juce::MemoryBlock blob;
    for (int i = 0; i < 300; ++i)
        blob.append (&i, 1);
    root.setProperty ("blob", blob, nullptr);
    juce::Array<juce::var> list { 1, "two", 3.0, juce::Array<juce::var> { 4, 5 } };
    root.setProperty ("list", list, nullptr);

    juce::ValueTree child ("pd");
    child.setProperty ("x", 1, nullptr);
    child.appendChild (juce::ValueTree ("grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("curpreset"), nullptr);
    return root;
}

// A tree nested `depth` levels deep, written by hand.
juce::MemoryBlock nested (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
    {
        out.writeString ("n");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (1); // children
    }
    out.writeString ("leaf");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}
// A root with the given children, each holding numProperties distinct
// properties "p0", "p1", ... with no value; written by hand.
juce::MemoryBlock withProperties (int numChildren, int numProperties)
{
    juce::MemoryOutputStream out;
    out.writeString ("root");
    out.writeCompressedInt (0);
    out.writeCompressedInt (numChildren);

    for (int child = 0; child < numChildren; ++child)
    {
        out.writeString ("table");
        out.writeCompressedInt (numProperties);

        for (int i = 0; i < numProperties; ++i)
        {
            out.writeString ("p" + juce::String (i));
            out.writeCompressedInt (0); // a value of no bytes
        }

        out.writeCompressedInt (0);
    }

    return out.getMemoryBlock();
}
} // namespace

TEST (SafeValueTreeReader, ReadsWhatJuceWritesIdentically)
{
    const auto tree = richTree();
    const auto bytes = toBytes (tree);
    const auto read = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree));
    EXPECT_EQ (toBytes (read), bytes);
}

TEST (SafeValueTreeReader, RefusesHostileInput)
{
    struct Case { const char* what; juce::MemoryBlock bytes; };
    std::vector<Case> cases;

    {
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff); // children claimed
        cases.push_back ({ "huge child count", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (0x7fffffff); // properties claimed
        cases.push_back ({ "huge property count", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (1);
        out.writeString ("blob");
        out.writeCompressedInt (0x7fffffff); // a binary value bigger than the data
        out.writeByte (8);
        cases.push_back ({ "huge binary value", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (-3);
        cases.push_back ({ "negative count", out.getMemoryBlock() });
    }
    cases.push_back ({ "deep nesting", nested (100000) });

    auto truncated = toBytes (richTree());
    truncated.setSize (truncated.getSize() / 2);
    cases.push_back ({ "truncated", truncated });

    for (auto& c : cases)
        EXPECT_FALSE (SafeValueTreeReader::ReadFromData (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;

    EXPECT_FALSE (SafeValueTreeReader::ReadFromData (nullptr, 0).isValid());
}

TEST (SafeValueTreeReader, NestingUpToTheLimitIsRead)
{
    const auto ok = nested (SafeValueTreeReader::defaultMaxDepth);
    EXPECT_TRUE (SafeValueTreeReader::ReadFromData (ok.getData(), ok.getSize()).isValid());

    const auto tooDeep = nested (SafeValueTreeReader::defaultMaxDepth + 1);
    EXPECT_FALSE (SafeValueTreeReader::ReadFromData (tooDeep.getData(), tooDeep.getSize()).isValid());
}

TEST (SafeValueTreeReader, RandomBytesAndMutationsNeverCrash)
{
    std::mt19937 random (99);
    const auto good = toBytes (richTree());

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock bytes;

        if (round % 2 == 0)
        {
            bytes.setSize ((size_t) (random() % 200));
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random();
        }
        else
        {
            bytes = good;
            for (int flips = 0; flips < 4; ++flips)
                bytes[(int) (random() % bytes.getSize())] = (char) random();
        }

        (void) SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize());
    }
}

TEST (SafeValueTreeReader, ManyDistinctPropertiesAreReadOrRefusedQuickly)
{
    // Each added property is looked for among those already there: 180,000 of
    // them (a 1 MB host state) once took half a minute to read.
    struct Case { const char* what; int numChildren, numProperties; bool valid; };
    const Case cases[] = {
        { "one tree of 16,000 properties", 1, 16000, true },
        { "four trees of 8,000 properties", 4, 8000, true },
        { "one tree of 17,000 properties", 1, 17000, false },
        { "three trees of 10,000 properties (the limit is per read)", 3, 10000, false },
        { "one tree of 180,000 properties", 1, 180000, false },
    };

    for (const auto& c : cases)
    {
        const auto bytes = withProperties (c.numChildren, c.numProperties);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto tree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize());
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_EQ (tree.isValid(), c.valid) << c.what;
        EXPECT_LT (took, 5000.0) << c.what;

        if (tree.isValid())
            EXPECT_EQ (tree.getChild (c.numChildren - 1).getNumProperties(), c.numProperties) << c.what;
    }
}
