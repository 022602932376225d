// A host's SysEx event added to the block's MIDI as raw bytes: the same
// events JUCE's conversion through a MidiMessage gives, without the heap.

#include "core/Vst3SysEx.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Runs the same SysEx payloads through Vst3SysEx::AddToBuffer and through JUCE's own MidiMessage,
// then compares the two buffers event by event. The payload generator masks its bytes to seven
// bits, so an F7 stands only where a case puts one. A second test repeats the raw path under an
// allocation counter. The caller owns the scratch memory and hands it to the calls, which is what
// lets a call work without the heap.
std::vector<juce::uint8> payload (size_t size, long f7At = -1)
{
    std::vector<juce::uint8> bytes (size);

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) ((i * 13 + 1) & 0x7f);

    // The index is not checked against the size, so a case must keep it below size; a negative one
    // leaves the F7 out.
    if (f7At >= 0)
        bytes[(size_t) f7At] = 0xf7;

    return bytes;
}

/** Every event of the buffer: position and bytes. */
std::vector<std::pair<int, std::vector<juce::uint8>>> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, std::vector<juce::uint8>>> events;

    // The bytes are copied because the metadata points into the buffer's own storage. For SysEx
    // they include the F0 and F7 around the payload.
    for (const auto metadata : buffer)
        events.push_back ({ metadata.samplePosition, std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes) });

    return events;
}
} // namespace

TEST (Vst3SysEx, GivesTheEventsJucesConversionGives)
{
    struct Case
    {
        const char* name;
        size_t size;
        long f7At;
        bool added;
    };

    // The limit is 65535 bytes with the framing: 65533 + F0 + F7 just fits. An F7 at index 100
    // cuts 70000 bytes to 100 + 2 = 102, while one at 65534 still leaves 65536, one too many.
    const Case cases[] =
    {
        { "no bytes",                                       0,     -1,  true },
        { "three bytes",                                    3,     -1,  true },
        { "longer than a message keeps in place",           32,    -1,  true },
        { "an F7 among the bytes ends the event",           32,    9,   true },
        { "an F7 as the first byte",                        32,    0,   true },
        { "the longest event a buffer holds",               65533, -1,  true },
        { "one byte more than that",                        65534, -1,  false },
        { "far too long",                                   70000, -1,  false },
        { "far too long but ended early by an F7",          70000, 100, true },
        { "far too long, ended by an F7 just too late",     70000, 65534, false },
    };

    // One scratch serves all the cases, so a short payload also runs after a long one has used it.
    auto scratch = std::make_unique<Vst3SysEx::Scratch>();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = payload (c.size, c.f7At);

        juce::MidiBuffer juces, raw;
        // The note-on sits at the same position as the SysEx, so the comparison also covers the
        // order of events at equal times and shows that a refused event leaves the buffer as it
        // was.
        juces.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 7);
        raw.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 7);

        // JUCE copies the payload from the pointer even when there is none:
        // an empty payload gets a real address.
        const juce::uint8 none = 0;
        juces.addEvent (juce::MidiMessage::createSysExMessage (bytes.empty() ? &none : bytes.data(), (int) bytes.size()), 7);
        const bool added = Vst3SysEx::AddToBuffer (raw, bytes.data(), bytes.size(), 7, *scratch);

        EXPECT_EQ (added, c.added);
        EXPECT_EQ (eventsOf (raw), eventsOf (juces));
        // Counted separately, since two buffers that both lack the event would also be equal.
        EXPECT_EQ (eventsOf (raw).size(), c.added ? 2u : 1u);
    }

    // A host's event that says it has bytes but gives none adds nothing.
    juce::MidiBuffer buffer;
    EXPECT_FALSE (Vst3SysEx::AddToBuffer (buffer, nullptr, 5, 0, *scratch));
    EXPECT_TRUE (buffer.isEmpty());
}

TEST (Vst3SysEx, TakesNoHeapWhileTheBufferHasRoom)
{
    if (! halden::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "heap calls are not counted in sanitizer builds";

    auto scratch = std::make_unique<Vst3SysEx::Scratch>();
    const auto bytes = payload (200);
    juce::MidiBuffer buffer;
    // Ten events of 200 + 2 bytes, with a few bytes each for position and length, come to about 2
    // KB, so the buffer never has to grow.
    buffer.ensureSize (4096);

    long allocations = 0, frees = 0;
    {
        // The counter starts after the setup has allocated, and its numbers are read before the
        // expectations run, as those may use the heap themselves.
        const halden::test::ScopedAllocationCount count;

        for (int block = 0; block < 1000; ++block)
        {
            // Clearing keeps the storage JUCE has reserved, so later blocks reuse it.
            buffer.clear();

            for (int i = 0; i < 10; ++i)
                Vst3SysEx::AddToBuffer (buffer, bytes.data(), bytes.size(), i * 10, *scratch);
        }

        allocations = count.allocations();
        frees = count.frees();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    // Shows that events really were added: calls that refused everything would count no
    // allocations either.
    EXPECT_EQ (buffer.getNumEvents(), 10);
}
