// The audio block does no heap work in steady state: with the demo engine,
// and with a module that sends more MIDI than the block brought.

#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace halden::test;

namespace
{
// A SysEx message of the given total length (F0 ... F7), longer than a
// juce::MidiMessage keeps without the heap.
juce::MidiMessage sysEx (int totalBytes, int seed)
{
    juce::HeapBlock<juce::uint8> body ((size_t) totalBytes - 2);

    for (int i = 0; i < totalBytes - 2; ++i)
        body[i] = (juce::uint8) ((i + seed) & 0x7f);

    return juce::MidiMessage::createSysExMessage (body.get(), totalBytes - 2);
}

/** Sends a note-on at every sample of the block through host entry 230,
    more MIDI than the block brought in. */
class MidiFloodModule final : public NeutralModule
{
public:
    explicit MidiFloodModule (OxHost& h) : host (h) {}

    void Process (int numSamples, juce::MidiBuffer*, int) override
    {
        for (int i = 0; i < numSamples; ++i)
        {
            host.currentSample = i;
            host.SendMidiOut (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100));
        }
    }

private:
    OxHost& host;
};

/** Runs blocks after a warm-up and counts the heap calls they make. */
template <typename Block>
void expectNoHeapWork (Block&& block, const std::function<void()>& afterWarmUp = {})
{
    for (int i = 0; i < 200; ++i) // warm-up
        block (i);

    if (afterWarmUp)
        afterWarmUp();

    long allocations = 0, frees = 0;

    for (int i = 0; i < 2000; ++i)
    {
        ScopedAllocationCount count;
        block (i);
        allocations += count.allocations();
        frees += count.frees();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}
} // namespace

TEST (AudioThread, SteadyStateBlocksDoNotAllocate)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "sanitizer build: malloc is the sanitizer's";

    TempHome home;
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor();
    ASSERT_NE (engineCalls (*processor), nullptr);

    constexpr int blockSize = 256;
    processor->prepareToPlay (48000.0, blockSize);
    processor->SetQualityFactor (2);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // SysEx of every length from 9 to 64 bytes, made before anything is counted.
    std::vector<juce::MidiMessage> sysExes;

    for (int length = 9; length <= 64; ++length)
        sysExes.push_back (sysEx (length, length));

    auto block = [&] (int index)
    {
        midi.clear();
        // A chord on, then off, over and over, plus a controller: MIDI on every block.
        const int note = 48 + (index % 12);
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, index % 128), 17);
        midi.addEvent (juce::MidiMessage::noteOff (1, note - 1), 100);
        midi.addEvent (sysExes[(size_t) index % sysExes.size()], 40);
        buffer.clear();
        processor->processBlock (buffer, midi);
    };

    // Notes and SysEx from the user interface are merged too.
    expectNoHeapWork (block, [&]
    {
        processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, 80, 0.5f));
        processor->HandleMidiMessage (sysEx (48, 3));
    });
}

TEST (AudioThread, AModuleSendingMoreMidiThanTheBlockBroughtDoesNotAllocate)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "sanitizer build: malloc is the sanitizer's";

    TempHome home;
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    ASSERT_TRUE (core->CreateHost (8));
    MidiFloodModule module (*core->GetHost());
    core->module = &module;

    constexpr int blockSize = 512;
    processor->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int lastCount = 0;

    expectNoHeapWork ([&] (int index)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + index % 12, 0.8f), 0);
        processor->processBlock (buffer, midi);
        lastCount = midi.getNumEvents();
    });

    EXPECT_EQ (lastCount, blockSize) << "the block carries the module's output";
    core->module = nullptr;
}
