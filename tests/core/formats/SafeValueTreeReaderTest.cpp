// The bounded reader of JUCE's binary ValueTree form.

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Utf8Text.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace
{
// A budget no test tree here comes near, except where a test says so.
constexpr SafeValueTreeReader::Budget roomy { "test tree", 1 << 20, 1 << 24 };

// Uses JUCE's own writer, so trees made this way are in the form the reader has to accept. Input
// that JUCE would not write is put together by hand elsewhere.
juce::MemoryBlock toBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Holds the kinds of value a saved tree can carry, with the awkward ones among them: a negative
// number, an empty string, text outside ASCII and an array inside an array. It is the model for
// the round trip and the raw material for the truncated and mutated inputs.
juce::ValueTree richTree()
{
    juce::ValueTree root ("savedState");
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("negative", -7, nullptr);
    // The cast comes before the shift, so the shift is done in 64 bits. The result does not fit an
    // int and has to be stored as the wider type.
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    // 0.125 is a power of two and has an exact binary form, so comparing it after the round trip
    // involves no rounding.
    root.setProperty ("double", 0.125, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    juce::MemoryBlock blob;
    // Appends one byte of the counter at a time. At 300 bytes the length no longer fits in a
    // single byte, so the size in front of the value takes two.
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
    // The form has no end marker: a tree is its name, its property count and properties, then its
    // child count and children. A chain can therefore be written in a plain loop, without the
    // recursion that building and saving real trees 100,000 deep would need. The result has depth
    // + 1 trees, the leaf included.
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
    // The root has no properties of its own, so the properties belong to the children. Names
    // repeat from one child to the next but are distinct within a child, which makes each of them
    // a new entry there.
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

        // The child count that ends each table. Without it the reader would take the next table's
        // name for a count.
        out.writeCompressedInt (0);
    }

    return out.getMemoryBlock();
}
} // namespace

// Validity, equal content and equal bytes are checked in turn. The bytes also fix the stored types
// and the order of the properties, which a comparison of values may not tell apart.
TEST (SafeValueTreeReader, ReadsWhatJuceWritesIdentically)
{
    const auto tree = richTree();
    const auto bytes = toBytes (tree);
    const auto read = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), roomy);
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (tree));
    EXPECT_EQ (toBytes (read), bytes);
}

// Each input is built as bytes and must give an invalid tree. Most keep the structure right up to
// one bad element, so that this element is what the reader has to notice. The checks run together
// at the end and name the case that fails.
TEST (SafeValueTreeReader, RefusesHostileInput)
{
    struct Case { const char* what; juce::MemoryBlock bytes; };
    std::vector<Case> cases;

    {
        // The stream ends right after the count. A reader that believed the number would reserve
        // room or loop for two billion children that are not there.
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
        // The value claims two billion bytes and one follows, the type marker. The size has to be
        // compared with what is left before memory is taken for it.
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (1);
        out.writeString ("blob");
        out.writeCompressedInt (0x7fffffff); // a binary value bigger than the data
        out.writeByte (8);
        cases.push_back ({ "huge binary value", out.getMemoryBlock() });
    }
    {
        // The compressed form carries a sign, so a negative count can be written and has to be
        // refused explicitly.
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (-3);
        cases.push_back ({ "negative count", out.getMemoryBlock() });
    }
    {
        // Written by hand because setting a property twice on a ValueTree replaces the first
        // value. The two entries are complete and a child count follows, so the repeated name is
        // the one thing wrong.
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (2);

        for (int i = 0; i < 2; ++i)
        {
            out.writeString ("blob");
            out.writeCompressedInt (1);     // an empty binary value
            out.writeByte (8);
        }

        out.writeCompressedInt (0);
        cases.push_back ({ "a property named twice", out.getMemoryBlock() });
    }
    // Infinity and not-a-number are both tried, since a check for one does not cover the other.
    // The size of 9 is the type byte and the 8 bytes of the double, so the structure itself is
    // correct.
    for (const double notFinite : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        juce::MemoryOutputStream out;
        out.writeString ("root");
        out.writeCompressedInt (1);
        out.writeString ("zoom");
        out.writeCompressedInt (9);
        out.writeByte (4);
        out.writeDouble (notFinite);
        out.writeCompressedInt (0);
        cases.push_back ({ "a number that is not finite", out.getMemoryBlock() });
    }
    // A reader that called itself for each level without a limit would run out of stack here
    // instead of returning an invalid tree.
    cases.push_back ({ "deep nesting", nested (100000) });

    // Half of a valid tree: the beginning reads normally and the data stops in the middle. What
    // was read so far must not be returned as a tree.
    auto truncated = toBytes (richTree());
    truncated.setSize (truncated.getSize() / 2);
    cases.push_back ({ "truncated", truncated });

    for (auto& c : cases)
        EXPECT_FALSE (SafeValueTreeReader::ReadFromData (c.bytes.getData(), c.bytes.getSize(), roomy).isValid()) << c.what;

    // No data at all gives an invalid tree too, and the null pointer must not be read.
    EXPECT_FALSE (SafeValueTreeReader::ReadFromData (nullptr, 0, roomy).isValid());
}

// nested() puts the given number of levels above the leaf, so with the root at depth 0 the leaf
// lies exactly at the limit in the first case and one below it in the second. Both are computed
// from the reader's constant and follow it if it changes.
TEST (SafeValueTreeReader, NestingUpToTheLimitIsRead)
{
    const auto ok = nested (SafeValueTreeReader::defaultMaxDepth);
    EXPECT_TRUE (SafeValueTreeReader::ReadFromData (ok.getData(), ok.getSize(), roomy).isValid());

    const auto tooDeep = nested (SafeValueTreeReader::defaultMaxDepth + 1);
    EXPECT_FALSE (SafeValueTreeReader::ReadFromData (tooDeep.getData(), tooDeep.getSize(), roomy).isValid());
}

TEST (SafeValueTreeReader, RandomBytesAndMutationsNeverCrash)
{
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random (99);
    const auto good = toBytes (richTree());

    // Even rounds use pure noise and odd rounds a damaged copy of a good tree, which gets further
    // into the reader because most of its structure is intact. Whether a tree comes out is not
    // checked, since either answer can be right: the test fails by crashing or by a sanitizer's
    // report.
    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock bytes;

        if (round % 2 == 0)
        {
            // Lengths run from 0 to 199, so empty input is tried as well.
            bytes.setSize ((size_t) (random() % 200));
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random();
        }
        else
        {
            bytes = good;
            // Up to four bytes change, since two picks can hit the same place or write the value
            // already there. The length stays the same, so the damage is to names, counts, sizes
            // and values.
            for (int flips = 0; flips < 4; ++flips)
                bytes[(int) (random() % bytes.getSize())] = (char) random();
        }

        (void) SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), roomy);
    }
}

TEST (SafeValueTreeReader, ManyDistinctPropertiesAreReadOrRefusedQuickly)
{
    // Sanitizer builds run the reader up to ten times slower; the quadratic
    // reading took minutes there.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    const double limitMs = 50000.0;
#else
    // Elapsed time on whatever machine runs the test, so the limit is wide: it is there to catch
    // quadratic growth, not small slowdowns.
    const double limitMs = 5000.0;
#endif

    // Each added property is looked for among those already there: 180,000 of
    // them (a 1 MB host state) once took half a minute to read.
    struct Case { const char* what; int numChildren, numProperties; bool valid; };
    // The rows do not fit a limit on the number of properties: 4 x 8,000 = 32,000 are read while 3
    // x 10,000 = 30,000 are refused. They fit a limit on the searching, which grows with the
    // square of each tree's count: 16,000 squared and 4 x 8,000 squared are both 256 million,
    // 17,000 squared is 289 million and 3 x 10,000 squared is 300 million. A change to the limit
    // has to keep the first two below it and the others above.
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
        // The clock starts after the input is built, so the time taken covers the reading alone.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto tree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), roomy);
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_EQ (tree.isValid(), c.valid) << c.what;
        EXPECT_LT (took, limitMs) << c.what;

        if (tree.isValid())
        {
            // The last child is the one looked at: it is read after the others, so its full count
            // shows that reading did not stop early.
            EXPECT_EQ (tree.getChild (c.numChildren - 1).getNumProperties(), c.numProperties) << c.what;
        }
    }
}

namespace
{
/** JUCE's binary tree form written byte by byte, so that names and texts can
    hold any bytes. */
class RawTreeWriter
{
public:
    // The zero written here ends the name, so a NUL within the given bytes would end it sooner and
    // shift the rest. Like the other writing methods it returns the writer, so a tree can be
    // written as one chain.
    RawTreeWriter& name (const std::string& bytes)
    {
        out.write (bytes.data(), bytes.size());
        out.writeByte (0);
        return *this;
    }

    // Serves for property counts and child counts alike. The writer does not check the order: the
    // caller has to give a name, the property count, the properties, the child count and then the
    // children.
    RawTreeWriter& count (int n)
    {
        out.writeCompressedInt (n);
        return *this;
    }

    /** A string value: its size, the string marker, the bytes and a zero. */
    RawTreeWriter& text (const std::string& bytes)
    {
        // The 2 added are the marker and the closing zero, so the text "v" is stored with a size
        // of 3.
        out.writeCompressedInt ((int) bytes.size() + 2);
        out.writeByte (5);
        out.write (bytes.data(), bytes.size());
        out.writeByte (0);
        return *this;
    }

    // Adds neither size nor terminator. Cases use it when the size, marker or ending of a value is
    // itself what they test, and then have to supply those bytes themselves.
    RawTreeWriter& bytes (const std::string& raw)
    {
        out.write (raw.data(), raw.size());
        return *this;
    }

    // Returns a block of its own, so the result outlives the temporary writer on which the chains
    // are built.
    juce::MemoryBlock get() const { return out.getMemoryBlock(); }

private:
    juce::MemoryOutputStream out;
};

// The length comes from strlen and not from the String, because strlen looks for the zero byte
// without decoding. Ill-formed characters therefore cannot affect how many bytes are checked.
bool wellFormed (const juce::String& s)
{
    return Utf8Text::IsValid (s.toRawUTF8(), std::strlen (s.toRawUTF8()));
}

/** Every type name, property name and text of the tree and its children. */
void expectWellFormedText (const juce::ValueTree& tree, const char* what)
{
    // Failures are reported without stopping, so one bad name does not hide others in the same
    // tree.
    EXPECT_TRUE (wellFormed (tree.getType().toString())) << what;

    // A std::function, because the lambda calls itself for arrays inside arrays and needs a name
    // with a declared type to do so.
    std::function<void (const juce::var&)> checkValue = [&] (const juce::var& value)
    {
        if (value.isString())
        {
            EXPECT_TRUE (wellFormed (value.toString())) << what;
        }

        // getArray gives null for a value that is not an array, which ends the recursion.
        if (const auto* items = value.getArray())
            for (const auto& item : *items)
                checkValue (item);
    };

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        EXPECT_TRUE (wellFormed (name.toString())) << what;
        checkValue (tree[name]);

        // What the state's readers do with such values.
        (void) (bool) tree[name];
        (void) tree[name].toString().trim().toLowerCase();
    }

    // The function calls itself for each child, so text at any depth is checked.
    for (const auto& child : tree)
        expectWellFormedText (child, what);
}

// The replacement character, U+FFFD, in UTF-8. The cases expect it in place of bytes that form no
// character.
const std::string replacement ("\xef\xbf\xbd");
} // namespace

// Ill-formed text does not cause a refusal here: the tree must be read, with the bad bytes
// replaced and the good text around them kept.
TEST (SafeValueTreeReader, TextFromOutsideComesOutWellFormed)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        // Compares the exact text expected, since a reader that dropped all text would also pass
        // the general check for well-formedness.
        std::function<void (const juce::ValueTree&)> check;
    };

    // In the first row 01 03 says that 3 bytes follow: the string marker 05, the stray FC and the
    // zero. The array row has size 10: the array marker, a count of one, then an item of 5 bytes
    // made of marker, E0, a space, "x" and zero. The lengths passed to std::string keep those
    // final zeros. C0 80 becomes two replacement characters, one for each byte. A string value of
    // size 1 has a marker and no closing zero, and reads as empty text.
    const Case cases[] = {
        { "a host state whose \"showtab\" is FC 00",
          RawTreeWriter().name ("savedState").count (1).name ("showtab").bytes (std::string ("\x01\x03\x05\xfc\x00", 5)).count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t["showtab"].toString(), juce::String (juce::CharPointer_UTF8 (replacement.c_str()))); } },
        { "a stray byte in a type name",
          RawTreeWriter().name ("sav\xe9" "dState").count (0).count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t.getType().toString(), juce::String (juce::CharPointer_UTF8 (("sav" + replacement + "dState").c_str()))); } },
        { "a Latin-1 property name",
          RawTreeWriter().name ("skin").count (1).name ("caf\xe0 name").text ("v").count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t.getPropertyName (0).toString(), juce::String (juce::CharPointer_UTF8 (("caf" + replacement + " name").c_str()))); } },
        { "a stray byte between quoted numbers",
          RawTreeWriter().name ("skin").count (1).name ("defaultSize").text ("\"64\"\xac\"48\"").count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t["defaultSize"].toString(), juce::String (juce::CharPointer_UTF8 (("\"64\"" + replacement + "\"48\"").c_str()))); } },
        { "an overlong zero before text",
          RawTreeWriter().name ("t").count (1).name ("v").text ("\xc0\x80" "abc").count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t["v"].toString(), juce::String (juce::CharPointer_UTF8 ((replacement + replacement + "abc").c_str()))); } },
        { "an ill-formed text inside an array",
          RawTreeWriter().name ("t").count (1).name ("list").bytes (std::string ("\x01\x0a\x07\x01\x01\x01\x05\x05\xe0 x\x00", 12)).count (0).get(),
          [] (const juce::ValueTree& t) { ASSERT_TRUE (t["list"].isArray()); EXPECT_EQ (t["list"][0].toString(), juce::String (juce::CharPointer_UTF8 ((replacement + " x").c_str()))); } },
        { "a string value of no bytes at all",
          RawTreeWriter().name ("t").count (1).name ("empty").bytes (std::string ("\x01\x01\x05", 3)).count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_TRUE (t["empty"].isString()); EXPECT_EQ (t["empty"].toString(), juce::String()); } },
        { "an ill-formed child type",
          RawTreeWriter().name ("root").count (0).count (1).name ("\xb7\xb7").count (0).count (0).get(),
          [] (const juce::ValueTree& t) { EXPECT_EQ (t.getChild (0).getType().toString(), juce::String (juce::CharPointer_UTF8 ((replacement + replacement).c_str()))); } },
    };

    for (const auto& c : cases)
    {
        const auto tree = SafeValueTreeReader::ReadFromData (c.bytes.getData(), c.bytes.getSize(), roomy);
        // Fatal, because the checks below look up children and array items that an invalid tree
        // does not have.
        ASSERT_TRUE (tree.isValid()) << c.what;
        expectWellFormedText (tree, c.what);
        c.check (tree);
    }
}

// The first byte gives the number of bytes that follow, 4, and its top bit is the sign. The four
// bytes hold 0x80000000, lowest byte first. An int ends at 2^31 - 1 and the negative of -2^31 does
// not fit either, so negating the number cannot turn it into a usable count. The third row puts it
// where the size of a value belongs.
TEST (SafeValueTreeReader, CountsOfTwoToTheThirtyFirstAreRefused)
{
    // A count of 0x80000000 with the sign bit (as a key/value store file had
    // it) and without: neither is a count of anything.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "negative 2^31 properties", RawTreeWriter().name ("plugin_properties").bytes (std::string ("\x84\x00\x00\x00\x80", 5)).get() },
        { "2^31 properties", RawTreeWriter().name ("plugin_properties").bytes (std::string ("\x04\x00\x00\x00\x80", 5)).get() },
        { "negative 2^31 bytes of value", RawTreeWriter().name ("t").count (1).name ("v").bytes (std::string ("\x84\x00\x00\x00\x80\x05", 6)).get() },
    };

    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE (SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), roomy).isValid()) << what;
}

//==============================================================================
namespace
{
/** A root "wide" with the given number of empty children: four bytes each. */
juce::MemoryBlock wideTree (juce::int64 numChildren)
{
    // Four bytes are the least a tree with a one-letter name can take, which gives the most trees
    // for the size: "a", its zero, and two counts of zero at one byte each. With the root the
    // block holds numChildren + 1 trees.
    juce::MemoryOutputStream out;
    out.writeString ("wide");
    out.writeCompressedInt (0);
    // The count is written as an int while the loop runs on 64 bits, so the number must fit an int
    // or the two would disagree.
    out.writeCompressedInt ((int) numChildren);

    for (juce::int64 i = 0; i < numChildren; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    }

    return out.getMemoryBlock();
}

/** A collection file as the preset database writes it, with the given
    number of presets in categories of 500. */
juce::MemoryBlock collectionOf (int numPresets)
{
    juce::ValueTree root ("Collection");
    root.setProperty ("Collection_ID", "0123456789abcdef0123456789abcdef", nullptr);
    root.setProperty ("Collection_Name", "Big Library", nullptr);
    juce::ValueTree presets ("Collection_PresetTree");
    juce::ValueTree category;

    for (int i = 0; i < numPresets; ++i)
    {
        // True for the first preset too, so `category` is a real tree before anything is appended
        // to it. 60,000 presets give 120 categories.
        if (i % 500 == 0)
        {
            category = juce::ValueTree ("Category " + juce::String (i / 500));
            // A ValueTree is a handle to shared data, so presets added to `category` later also
            // appear under `presets`.
            presets.appendChild (category, nullptr);
        }

        juce::ValueTree preset ("Preset " + juce::String (i));
        // The number in hexadecimal, padded to 32 digits, gives each preset an id of the same
        // length and no two alike.
        preset.setProperty ("id", juce::String::toHexString (i).paddedLeft ('0', 32), nullptr);
        preset.setProperty ("presetType", 1, nullptr);
        preset.setProperty ("optionalKeywords", "warm wide", nullptr);
        preset.setProperty ("displayName", "Preset " + juce::String (i), nullptr);
        preset.setProperty ("preset_File_Version", 3, nullptr);
        preset.setProperty ("location", "/home/someone/.config/Velmora/Halden/Presets/Big Library/"
                                        + category.getType().toString() + "/Preset " + juce::String (i) + ".haldenpreset", nullptr);
        preset.setProperty ("file_date", "20260115T101010.000+0100", nullptr);
        preset.setProperty ("isfactorypreset", false, nullptr);
        category.appendChild (preset, nullptr);
    }

    // The file holds the presets, their categories, this tree and the root, so 60,000 presets make
    // 60,000 + 120 + 2 trees.
    root.appendChild (presets, nullptr);
    return toBytes (root);
}

/** A tree of the given number of children, each with numProperties values
    (a number, a text, a small block in turn), as panels, stores and
    resource tables look. */
juce::MemoryBlock tableOf (const char* type, int numChildren, int numProperties)
{
    // Gives numChildren + 1 trees and numChildren x numProperties values. For example 8,000
    // children with 6 properties are 8,001 trees and 48,000 values.
    juce::ValueTree root (type);
    juce::MemoryBlock block ("0123456789", 10);

    for (int c = 0; c < numChildren; ++c)
    {
        // Sixteen type names are used in turn, so children share names, as entries of one kind do
        // in real files.
        juce::ValueTree child ("e" + juce::String (c % 16));

        for (int i = 0; i < numProperties; ++i)
        {
            const juce::Identifier name ("p" + juce::String (i));

            switch (i % 3)
            {
                case 0: child.setProperty (name, c * 0.5 + i, nullptr); break;
                case 1: child.setProperty (name, "value " + juce::String (c), nullptr); break;
                default: child.setProperty (name, block, nullptr); break;
            }
        }

        root.appendChild (child, nullptr);
    }

    return toBytes (root);
}
} // namespace

TEST (SafeValueTreeReader, ABudgetCountsTreesAndValuesAtEveryDepthAndTheRefusalIsLogged)
{
    // Ten trees and twenty values, with a small budget shown on small trees.
    constexpr SafeValueTreeReader::Budget small { "sample", 10, 20 };

    // Needs a count of at least 2, because the root and the child are there in any case. For 10
    // the loop adds 8 leaves, which lie below the root's own children, so counting at one level
    // would miss them.
    const auto treesOf = [] (int numTrees)
    {
        // The root, one child, and the rest under the child.
        juce::ValueTree root ("root");
        juce::ValueTree child ("child");

        for (int i = 2; i < numTrees; ++i)
            child.appendChild (juce::ValueTree ("leaf"), nullptr);

        root.appendChild (child, nullptr);
        return toBytes (root);
    };

    // The first two properties already make 6 values: the number, the array, its two items and the
    // two items of the inner array. The loop therefore starts at 6, and 20 values put 14 on the
    // grandchild. Smaller counts than 6 still give 6. With three trees in total, the limit on
    // trees stays out of the way.
    const auto valuesOf = [] (int numValues)
    {
        // Two properties on the root, one holding an array of two items with
        // a nested array of two; the rest one by one on a grandchild.
        juce::ValueTree root ("root");
        root.setProperty ("plain", 1, nullptr);
        root.setProperty ("list", juce::Array<juce::var> { 1, juce::Array<juce::var> { 2, 3 } }, nullptr);
        juce::ValueTree grandchild ("grandchild");

        for (int i = 6; i < numValues; ++i)
            grandchild.setProperty ("v" + juce::String (i), i, nullptr);

        juce::ValueTree child ("child");
        child.appendChild (grandchild, nullptr);
        root.appendChild (child, nullptr);
        return toBytes (root);
    };

    struct Case { const char* what; juce::MemoryBlock bytes; bool valid; const char* logged; };
    // Each limit is tried at its exact value and one above. The row of 10,000 trees expects the
    // same message as the row of 11, which names the limit and not the number found.
    const Case cases[] = {
        { "10 trees", treesOf (10), true, nullptr },
        { "11 trees", treesOf (11), false, "Refused to read a sample: it holds more than 10 trees" },
        { "10,000 trees", treesOf (10000), false, "Refused to read a sample: it holds more than 10 trees" },
        { "20 values", valuesOf (20), true, nullptr },
        { "21 values", valuesOf (21), false, "Refused to read a sample: it holds more than 20 values" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        halden::test::LogCapture log;
        const auto tree = SafeValueTreeReader::ReadFromData (c.bytes.getData(), c.bytes.getSize(), small);
        EXPECT_EQ (tree.isValid(), c.valid);

        if (c.logged != nullptr)
        {
            const auto lines = log.snapshot();
            // Exactly one line may hold the message. The limit is met inside nested trees, and
            // reporting it again at each level on the way out would fill the log.
            EXPECT_EQ (std::count_if (lines.begin(), lines.end(), [&c] (const juce::String& line) { return line.contains (c.logged); }), 1)
                << lines.joinIntoString ("\n");
        }
        else
        {
            // A tree within the budget must be read without any message of refusal.
            EXPECT_FALSE (log.contains ("Refused")) << log.snapshot().joinIntoString ("\n");
        }
    }
}

TEST (SafeValueTreeReader, EachKindRefusesAFileOverItsBudgetAndReadsARealSizedOne)
{
    using namespace SafeValueTreeReader::Budgets;

    // Each kind: the largest file it may be (0: no size cap of its own), a
    // file of real shape and size that must load, and the trees of that file.
    struct Kind
    {
        // A reference to one of the reader's own budgets, so the test follows the limits in use
        // instead of repeating their numbers.
        const SafeValueTreeReader::Budget& budget;
        juce::int64 sizeCap;
        juce::MemoryBlock realSized;
        int realTrees;
    };

    // The tree counts are worked out by hand from the generators: one root and its children for
    // the tables; presets, categories and two enclosing trees for the collection. They have to
    // change together with the arguments beside them.
    const Kind kinds[] = {
        // A panel of 2,000 controls with 5,000 mappings.
        { preset, (juce::int64) 32 << 20, tableOf ("main", 5000, 6), 5001 },
        // Tens of thousands of presets.
        { presetDatabase, (juce::int64) 64 << 20, collectionOf (60000), 60000 + 120 + 2 },
        { hostState, (juce::int64) 64 << 20, tableOf ("savedState", 8000, 6), 8001 },
        // A module with 5,000 resources.
        { moduleFile, 0, tableOf ("rez", 5000, 4), 5001 },
        { store, (juce::int64) 64 << 20, tableOf ("plugin_properties", 20000, 3), 20001 },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.budget.kind);

        {
            // One tree more than the budget: the root and maxTrees children,
            // four bytes each, well inside the size cap.
            const auto wide = wideTree (kind.budget.maxTrees);

            // Shows that a file can stay below its size cap and still hold too many trees, so the
            // cap does not make the budget redundant. The cap is compared here and is not passed
            // to the reader.
            if (kind.sizeCap > 0)
            {
                EXPECT_LT ((juce::int64) wide.getSize(), kind.sizeCap);
            }

            halden::test::LogCapture log;
            EXPECT_FALSE (SafeValueTreeReader::ReadFromData (wide.getData(), wide.getSize(), kind.budget).isValid());
            // The message is put together from the budget's own name and limit, so each kind must
            // be refused under its own name.
            EXPECT_TRUE (log.contains (juce::String ("Refused to read a ") + kind.budget.kind + ": it holds more than "
                                       + juce::String (kind.budget.maxTrees) + " trees"))
                << log.snapshot().joinIntoString ("\n");

            // Exactly the budget reads.
            const auto full = wideTree (kind.budget.maxTrees - 1);
            EXPECT_TRUE (SafeValueTreeReader::ReadFromData (full.getData(), full.getSize(), kind.budget).isValid());
        }

        // The realistic file has to pass the size cap as well as the budget, or it could not be
        // loaded in practice.
        if (kind.sizeCap > 0)
        {
            EXPECT_LT ((juce::int64) kind.realSized.getSize(), kind.sizeCap);
        }

        // A new capture, because the one above has recorded a refusal and this read must log none.
        halden::test::LogCapture log;
        const auto tree = SafeValueTreeReader::ReadFromData (kind.realSized.getData(), kind.realSized.getSize(), kind.budget);
        ASSERT_TRUE (tree.isValid());
        EXPECT_FALSE (log.contains ("Refused"));

        // Counts the trees that came out, the root included. A valid result alone would not show
        // that the reader kept the whole file.
        int trees = 0;
        std::function<void (const juce::ValueTree&)> count = [&] (const juce::ValueTree& t)
        {
            ++trees;
            for (const auto& child : t)
                count (child);
        };
        count (tree);
        EXPECT_EQ (trees, kind.realTrees);
    }
}
