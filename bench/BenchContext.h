#pragma once

#include "core/OxpluginAudioProcessor.h"
#include "demo-engine/EngineCallRecord.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

/** What every benchmark drives: three processors with the demo engine loaded
    from the private HOME, the block buffers, the MIDI buffer and the event
    lists the blocks carry.

    The first processor runs the audio-block benchmarks (its block and the
    engine's process call made directly, on the same host object and
    buffers); the second one belongs to the output-stage benchmarks, which
    change its oversampling factor; the third one has its editor open (not on
    screen) and belongs to the panel benchmarks, which paint its panel.

    Message thread only: the benchmarks run on the thread that started JUCE,
    which here is also the audio thread.
*/
class BenchContext
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockSize = 512;
    static constexpr int numVoices = 8;
    static constexpr int maxOversampling = 4;

    BenchContext() = default;
    ~BenchContext();

    /** Creates the processors; false with a reason when the demo engine did
        not load. The module file must already be installed in the HOME. */
    bool Open (juce::String& error);

    OxpluginAudioProcessor& GetProcessor() noexcept { return *processor; }
    OxpluginAudioProcessor& GetOutputProcessor() noexcept { return *outputProcessor; }
    OxpluginAudioProcessor& GetPanelProcessor() noexcept { return *panelProcessor; }

    /** Silences the engine, starts 8 notes and plays until their envelopes
        hold at the sustain level; false when not exactly 8 voices sound. */
    bool StartVoices();

    /** Voices sounding at the end of the last block (the engine's record). */
    int GetActiveVoices() const noexcept;

    /** A stereo block buffer of that many samples (64 or 512). */
    juce::AudioBuffer<float>& GetBuffer (int numSamples);

    /** The MIDI buffer both variants of a block benchmark hand over. */
    juce::MidiBuffer& GetMidi() noexcept { return midi; }

    /** The events of one block: none, or 12 spread over the block (four
        controller changes and four note-off/note-on pairs on notes that
        already sound, so the voice count stays 8). */
    const juce::MidiBuffer& GetEvents (int numSamples, int numEvents);

    /** Replaces midi's contents with events' without allocating (midi has
        room for them). Audio thread. */
    static void LoadEvents (juce::MidiBuffer& midi, const juce::MidiBuffer& events) noexcept;

    /** A test signal for the output stage, at least maxBlockSize *
        maxOversampling values of module level (about +-5). */
    const std::vector<double>& GetSignal() const noexcept { return signal; }

private:
    static const int chord[numVoices];

    std::unique_ptr<OxpluginAudioProcessor> processor;
    std::unique_ptr<OxpluginAudioProcessor> outputProcessor;
    std::unique_ptr<OxpluginAudioProcessor> panelProcessor;
    juce::AudioProcessorEditor* panelEditor = nullptr; // owned; deleted before its processor
    HaldenDemoEngineCallRecord* engineRecord = nullptr;

    std::map<int, juce::AudioBuffer<float>> buffers;
    std::map<std::pair<int, int>, juce::MidiBuffer> eventLists;
    juce::MidiBuffer midi;
    std::vector<double> signal;

    JUCE_DECLARE_NON_COPYABLE (BenchContext)
};
