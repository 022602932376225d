#include "BenchContext.h"

#include "core/OxCore.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"

#include <cmath>

namespace
{
// Enough MIDI room for every event list and the start-up chord: nothing is
// allocated while a benchmark runs.
constexpr int midiRoomBytes = 4096;

// About 0.6 s at 48 kHz: past the default attack (5 ms) and decay (0.3 s).
constexpr int settleBlocks = 56;

constexpr int allSoundOff = 120;
} // namespace

// Two octaves of an open chord; every note is distinct, so each takes its own voice.
const int BenchContext::chord[numVoices] = { 36, 43, 48, 52, 55, 59, 62, 67 };

BenchContext::~BenchContext()
{
    if (panelEditor != nullptr)
    {
        panelProcessor->editorBeingDeleted (panelEditor);
        delete panelEditor;
    }

    panelProcessor.reset();
    outputProcessor.reset();
    processor.reset();
}

bool BenchContext::Open (juce::String& error)
{
    processor = halden::test::makeProcessor();
    outputProcessor = halden::test::makeProcessor();
    panelProcessor = halden::test::makeProcessor();

    for (auto* p : { processor.get(), outputProcessor.get(), panelProcessor.get() })
    {
        if (p == nullptr || p->GetCore() == nullptr || p->GetCore()->module == nullptr || p->GetCore()->GetHost() == nullptr)
        {
            error = "the demo engine did not load (is demo-engine.module built?)";
            return false;
        }

        p->prepareToPlay (sampleRate, maxBlockSize);
    }

    // The panel's controls paint as they do in an open editor; the editor is
    // never put on screen, so nothing paints it but the benchmarks.
    panelEditor = panelProcessor->createEditorIfNeeded();

    if (panelEditor == nullptr)
    {
        error = "the panel processor made no editor";
        return false;
    }

    engineRecord = halden::test::engineCalls (*processor);

    if (engineRecord == nullptr)
    {
        error = "the demo engine's call record was not found";
        return false;
    }

    midi.ensureSize (midiRoomBytes);

    for (const int size : { 64, maxBlockSize })
    {
        buffers[size].setSize (2, size);
        buffers[size].clear();
    }

    // A saw at 220 Hz plus a quieter sine at 3 kHz, at module level (the
    // engine writes five times the block's level).
    const int length = maxBlockSize * maxOversampling;
    signal.resize ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / (sampleRate * 2.0);
        const double saw = 2.0 * (t * 220.0 - std::floor (t * 220.0 + 0.5));
        signal[(size_t) i] = 5.0 * (0.5 * saw + 0.2 * std::sin (2.0 * M_PI * 3000.0 * t));
    }

    return true;
}

bool BenchContext::StartVoices()
{
    auto& buffer = GetBuffer (maxBlockSize);

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, allSoundOff, 0), 0);

    for (const int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 1);

    processor->processBlock (buffer, midi);

    for (int i = 0; i < settleBlocks; ++i)
    {
        midi.clear();
        processor->processBlock (buffer, midi);
    }

    midi.clear();
    return GetActiveVoices() == numVoices;
}

int BenchContext::GetActiveVoices() const noexcept
{
    return engineRecord != nullptr ? __atomic_load_n (&engineRecord->activeVoices, __ATOMIC_ACQUIRE) : 0;
}

juce::AudioBuffer<float>& BenchContext::GetBuffer (int numSamples)
{
    auto& buffer = buffers[numSamples];

    if (buffer.getNumSamples() != numSamples)
    {
        buffer.setSize (2, numSamples);
        buffer.clear();
    }

    return buffer;
}

const juce::MidiBuffer& BenchContext::GetEvents (int numSamples, int numEvents)
{
    const auto key = std::make_pair (numSamples, numEvents);
    auto found = eventLists.find (key);

    if (found != eventLists.end())
        return found->second;

    auto& events = eventLists[key];
    static constexpr int controllers[] = { 1, 74, 71, 11 };

    // Even events are controller changes or note-offs, each note-off's
    // note-on follows as the next event: the voice restarts, never ends.
    for (int e = 0; e < numEvents; ++e)
    {
        const int position = e * numSamples / juce::jmax (1, numEvents);
        const int slot = e / 3;

        if (e % 3 == 0)
            events.addEvent (juce::MidiMessage::controllerEvent (1, controllers[slot % 4], (e * 11) % 128), position);
        else if (e % 3 == 1)
            events.addEvent (juce::MidiMessage::noteOff (1, chord[(slot * 2) % numVoices], 0.5f), position);
        else
            events.addEvent (juce::MidiMessage::noteOn (1, chord[(slot * 2) % numVoices], 0.7f), position);
    }

    jassert (events.getNumEvents() == numEvents);
    return events;
}

void BenchContext::LoadEvents (juce::MidiBuffer& midi, const juce::MidiBuffer& events) noexcept
{
    // The raw bytes: a copy that keeps midi's storage.
    midi.data.clearQuick();
    midi.data.addArray (events.data);
}
