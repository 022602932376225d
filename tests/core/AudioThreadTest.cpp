// The audio block with the demo engine does no heap work in steady state.

#include "core/OxpluginAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace halden::test;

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

    auto block = [&] (int index)
    {
        midi.clear();
        // A chord on, then off, over and over, plus a controller: MIDI on every block.
        const int note = 48 + (index % 12);
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, index % 128), 17);
        midi.addEvent (juce::MidiMessage::noteOff (1, note - 1), 100);
        buffer.clear();
        processor->processBlock (buffer, midi);
    };

    for (int i = 0; i < 200; ++i) // warm-up
        block (i);

    // Notes from the user interface are merged too.
    processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, 80, 0.5f));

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
