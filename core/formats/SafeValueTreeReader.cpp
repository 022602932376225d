#include "core/formats/SafeValueTreeReader.h"

#include "core/formats/Utf8Text.h"

#include <cmath>
#include <limits>

namespace
{
// Type markers of JUCE's binary var form.
enum VarMarker
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

struct Corrupt {};

/** The stream holds more than its budget allows. */
struct OverBudget
{
    const char* what;       // "trees" or "values"
    juce::int64 limit;
};

class Reader
{
public:
    Reader (juce::InputStream& in, const SafeValueTreeReader::Budget& readBudget, int depthLimit)
        : input (in), budget (readBudget), maxDepth (depthLimit) {}

    juce::ValueTree readTree (int depth)
    {
        if (depth > maxDepth)
            throw Corrupt();

        auto type = readString();

        if (type.isEmpty())
            return {};

        if (++numTrees > budget.maxTrees)
            throw OverBudget { "trees", budget.maxTrees };

        juce::ValueTree tree (type);
        const int numProps = readCount();

        for (int i = 0; i < numProps; ++i)
        {
            countValue();
            auto name = readString();

            if (name.isEmpty())
                throw Corrupt();

            // setProperty looks through the properties already there.
            propertySearchSteps += tree.getNumProperties();

            if (propertySearchSteps > SafeValueTreeReader::maxPropertySearchSteps)
                throw Corrupt();

            // JUCE never writes a name twice; replacing a value would also
            // compare two empty binary blocks with memcmp on null pointers.
            const juce::Identifier id (name);

            if (tree.hasProperty (id))
                throw Corrupt();

            setProperty (tree, id, readVar (depth + 1));
        }

        const int numChildren = readCount();

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readTree (depth + 1);

            if (! child.isValid())
                throw Corrupt();

            tree.appendChild (child, nullptr);
        }

        return tree;
    }

private:
    void countValue()
    {
        if (++numValues > budget.maxValues)
            throw OverBudget { "values", budget.maxValues };
    }

    // ValueTree::setProperty copies the value it is given, and with it the
    // bytes of a binary block: the block read is moved into the stored value
    // instead (a module file's blobs are many megabytes).
    static void setProperty (juce::ValueTree& tree, const juce::Identifier& id, juce::var value)
    {
        auto* block = value.getBinaryData();

        if (block == nullptr || block->isEmpty())
        {
            tree.setProperty (id, value, nullptr);
            return;
        }

        juce::MemoryBlock bytes;
        bytes.swapWith (*block);
        tree.setProperty (id, juce::var (juce::MemoryBlock()), nullptr);

        if (auto* stored = tree.getPropertyPointer (id)->getBinaryData())
            stored->swapWith (bytes);
    }

    juce::int64 bytesLeft() const
    {
        const auto total = input.getTotalLength();
        return total < 0 ? std::numeric_limits<int>::max() : total - input.getPosition();
    }

    // A zero-terminated UTF-8 string, as OutputStream::writeString writes it
    // (type and property names), made well-formed.
    juce::String readString()
    {
        juce::MemoryOutputStream bytes;

        for (;;)
        {
            if (input.isExhausted())
                break;

            const char c = input.readByte();

            if (c == 0)
                break;

            bytes.writeByte (c);
        }

        return Utf8Text::FromBytes (bytes.getData(), bytes.getDataSize());
    }

    int readCompressedInt()
    {
        if (input.isExhausted())
            throw Corrupt();

        const auto sizeByte = (juce::uint8) input.readByte();

        if (sizeByte == 0)
            return 0;

        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4)
            throw Corrupt();

        char bytes[4] = {};

        if (input.read (bytes, numBytes) != numBytes)
            throw Corrupt();

        // A magnitude beyond the int range (2^31 and up) is no count or size;
        // negating it would overflow.
        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);

        if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
            throw Corrupt();

        return (sizeByte >> 7) != 0 ? -(int) magnitude : (int) magnitude;
    }

    // A count of items, each of which takes at least one byte.
    int readCount()
    {
        const int count = readCompressedInt();

        if (count < 0 || count > bytesLeft())
            throw Corrupt();

        return count;
    }

    void readExactly (void* dest, int numBytes)
    {
        // (A block of no bytes has no memory to read into.)
        if (numBytes == 0)
            return;

        if (input.read (dest, numBytes) != numBytes)
            throw Corrupt();
    }

    juce::var readVar (int depth)
    {
        if (depth > maxDepth)
            throw Corrupt();

        const int numBytes = readCompressedInt();

        if (numBytes < 0 || numBytes > bytesLeft())
            throw Corrupt();

        if (numBytes == 0)
            return {};

        const auto marker = (juce::uint8) input.readByte();
        const int payload = numBytes - 1;

        switch (marker)
        {
            case markerInt:
            {
                if (payload < 4) throw Corrupt();
                const int v = input.readInt();
                input.skipNextBytes (payload - 4);
                return v;
            }
            case markerInt64:
            {
                if (payload < 8) throw Corrupt();
                const auto v = input.readInt64();
                input.skipNextBytes (payload - 8);
                return v;
            }
            case markerDouble:
            {
                if (payload < 8) throw Corrupt();
                const double v = input.readDouble();

                // Not written by any of our formats, and JUCE's var turns a
                // NaN into text or an int with undefined behaviour.
                if (! std::isfinite (v))
                    throw Corrupt();

                input.skipNextBytes (payload - 8);
                return v;
            }
            case markerBoolTrue:
                input.skipNextBytes (payload);
                return true;
            case markerBoolFalse:
                input.skipNextBytes (payload);
                return false;
            case markerString:
            {
                // The text up to its zero; a payload of no bytes is an empty text.
                juce::MemoryBlock text ((size_t) payload);
                readExactly (text.getData(), payload);
                return Utf8Text::FromBytes (text.getData(), text.getSize());
            }
            case markerBinary:
            {
                juce::MemoryBlock block ((size_t) payload);
                readExactly (block.getData(), payload);
                return juce::var (std::move (block));
            }
            case markerArray:
            {
                const auto end = input.getPosition() + payload;
                const int count = readCount();
                juce::Array<juce::var> items;

                for (int i = 0; i < count; ++i)
                {
                    countValue();
                    items.add (readVar (depth + 1));
                }

                if (input.getPosition() > end)
                    throw Corrupt();

                input.setPosition (end);
                return items;
            }
            case markerUndefined:
                input.skipNextBytes (payload);
                return juce::var::undefined();
            default:
                input.skipNextBytes (payload);
                return {};
        }
    }

    juce::InputStream& input;
    const SafeValueTreeReader::Budget& budget;
    const int maxDepth;
    juce::int64 propertySearchSteps = 0;
    juce::int64 numTrees = 0;
    juce::int64 numValues = 0;
};
} // namespace

namespace SafeValueTreeReader
{
juce::ValueTree ReadFromStream (juce::InputStream& input, const Budget& budget, int maxDepth)
{
    try
    {
        Reader reader (input, budget, maxDepth);
        return reader.readTree (0);
    }
    catch (const Corrupt&)
    {
        return {};
    }
    catch (const OverBudget& over)
    {
        juce::Logger::writeToLog (juce::String ("Refused to read a ") + budget.kind + ": it holds more than "
                                  + juce::String (over.limit) + " " + over.what + ", the most one may hold");
        return {};
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::ValueTree ReadFromData (const void* data, size_t numBytes, const Budget& budget, int maxDepth)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::MemoryInputStream in (data, numBytes, false);
    return ReadFromStream (in, budget, maxDepth);
}
} // namespace SafeValueTreeReader
