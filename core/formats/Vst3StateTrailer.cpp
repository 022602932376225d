/*
 * Splits a component state by working backwards from its end, where the identifier and the size
 * before it are found, and builds the same trailer forwards. The two directions share one layout,
 * so a change to makeTrailer needs the matching change in split. The parts split returns point
 * into the caller's chunk, which must outlive them.
 */
#include "core/formats/Vst3StateTrailer.h"

#include "core/formats/SafeValueTreeReader.h"

#include <cstring>

static_assert (sizeof (juce::int64) == 8);

Vst3StateTrailer::Parts Vst3StateTrailer::split (const void* data, size_t size)
{
    Parts parts;

    if (data == nullptr)
        return parts;

    parts.pluginStateSize = size;

    // The zero, the size and the identifier: what even an empty trailer takes.
    constexpr size_t framing = 2 * sizeof (juce::int64) + identifierSize;
    const auto* bytes = static_cast<const char*> (data);

    if (size < identifierSize || std::memcmp (bytes + size - identifierSize, identifier, identifierSize) != 0)
        return parts;

    // An identifier with fewer than 16 bytes before it leaves no room for both integers, and
    // reading the size could start before the chunk.
    if (size < framing)
    {
        parts = {};
        parts.isConsistent = false;
        return parts;
    }

    const auto declared = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - identifierSize - sizeof (juce::int64));

    // Unsigned, a negative size becomes huge and fails here too. With 171 bytes and 40 declared,
    // 171 - 31 - 40 leaves 100 bytes of plug-in state, and the private data starts at 108.
    if (declared > size - framing)
    {
        parts = {};
        parts.isConsistent = false;
        return parts;
    }

    const auto privateSize = (size_t) declared;
    parts.pluginStateSize = size - framing - privateSize;
    parts.privateDataSize = privateSize;
    parts.privateData = privateSize > 0 ? bytes + parts.pluginStateSize + sizeof (juce::int64) : nullptr;
    return parts;
}

juce::ValueTree Vst3StateTrailer::readPrivateData (const void* data, size_t size)
{
    return SafeValueTreeReader::ReadFromData (data, size, SafeValueTreeReader::Budgets::hostState);
}

juce::MemoryBlock Vst3StateTrailer::makeTrailer (const juce::ValueTree& privateData)
{
    juce::MemoryOutputStream out;
    out.writeInt64 (0);

    if (privateData.isValid())
        privateData.writeToStream (out);

    out.writeInt64 ((juce::int64) (out.getDataSize() - sizeof (juce::int64)));
    out.write (identifier, identifierSize);
    return out.getMemoryBlock();
}
