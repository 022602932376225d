#include "demo-engine/DemoEngine.h"

#include "core/module/OxHost.h"
#include "demo-engine/EngineCalls.h"
#include "demo-engine/PanelLayout.h"
#include "demo-engine/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace
{
// Module entry positions, as codes of the call record.
enum Entry
{
    entryInitialise = 1,
    entryShutDown = 2,
    entryMessage = 3,
    entrySaveState = 5,
    entryRestoreState = 6,
    entryUndo = 9,
    entryControlValueText = 10,
    entryProcess = 11,
    entrySetSampleRate = 15,
    entryTimer = 18,
    entryFeatureLevel = 19
};

constexpr int logKind = 3;

bool isNoteOn (const juce::uint8* data, int size) noexcept
{
    return size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
}

// The text of a control object that is not the panel's.
const char emptyText[] = "";
} // namespace

DemoEngine::DemoEngine (OxHost* h) noexcept
    : host (h)
{
    // The shapes are computed once per library image, before any block.
    WaveTables::Build();
}

void DemoEngine::Log (const char* text) const
{
    if (host != nullptr)
        host->Query (logKind, 0, 0, 0, 0, 0, 0, text);
}

void DemoEngine::Initialise()
{
    EngineCalls::RecordCall (entryInitialise);
    EngineCalls::Increment (EngineCalls::Get().initialiseCount);

    const auto sound = parameters.Load();
    undoWaveform.store ((int) sound.waveform);
    messageThread.store (std::this_thread::get_id());

    if (host == nullptr)
        return;

    host->StartTimer (timerId, timerIntervalMs);

    // The panel's art: the skin the module file lists under "background",
    // drawn for the design size, and the controls on it.
    host->SetInitialSize (PanelLayout::width, PanelLayout::height);
    host->ApplyLookupString ("background");
    const int made = buildsPanel ? panel.Build (*host, sound) : PanelLayout::numControls;
    const int madeDisplays = buildsPanel ? displays.Build (*host, sound.waveTable) : PanelLayout::numDisplays;

    if (buildsPanel)
        host->StartTimer (displayTimerId, displayTimerIntervalMs);

    if (buildsPanel)
        keyboard.Build (*host);

    countStart();

    const char* product = host->GetProductName();
    char line[160];
    std::snprintf (line, sizeof (line), "Demo engine: initialised in %s, %d voices",
                   product != nullptr ? product : "(unknown)", DemoSynth::numVoices);
    Log (line);

    if (made < PanelLayout::numControls)
    {
        std::snprintf (line, sizeof (line), "Demo engine: the host made %d of the panel's %d controls",
                       made, PanelLayout::numControls);
        Log (line);
    }

    if (madeDisplays < PanelLayout::numDisplays)
    {
        std::snprintf (line, sizeof (line), "Demo engine: the host made %d of the panel's %d displays",
                       madeDisplays, PanelLayout::numDisplays);
        Log (line);
    }
}

void DemoEngine::ShutDown()
{
    EngineCalls::RecordCall (entryShutDown);
    EngineCalls::Increment (EngineCalls::Get().shutDownCount);

    if (host != nullptr)
    {
        host->StopTimer (timerId);
        host->StopTimer (displayTimerId);
    }

    initPatchRequested.store (false);
    panel.Forget();
    displays.Forget();
    keyboard.Forget();
}

void* DemoEngine::Message (ModuleControl*, int code, double value, int a, int, int, void* data)
{
    EngineCalls::RecordCall (entryMessage);
    EngineCalls::Increment (EngineCalls::Get().messageCount);
    EngineCalls::Store (EngineCalls::Get().lastMessageCode, code);

    switch (code)
    {
        case messageRestoreBegins:
            restoring = true;
            panelRestoring.store (true);
            hasPendingRestore = false;
            break;

        case messageRestoreEnds:
            // The restored blob wins over the values the controls sent
            // meanwhile; either way the controls end up showing the sound.
            restoring = false;
            panelRestoring.store (false);
            applySound (hasPendingRestore ? pendingRestore : parameters.Load());
            hasPendingRestore = false;
            break;

        case messageThemeChanged:
            // The framework hands its own String object, whose only member
            // points to the theme's UTF-8 text.
            if (data != nullptr)
            {
                const char* theme = *static_cast<const char* const*> (data);
                EngineCalls::StoreText (EngineCalls::Get().lastThemeName,
                                        sizeof (EngineCalls::Get().lastThemeName), theme);

                if (host != nullptr && theme != nullptr)
                {
                    panel.ApplyTheme (*host, theme);
                    displays.ApplyTheme (*host, theme);
                    keyboard.ApplyTheme (*host, theme);
                }
            }
            break;

        case messageKeyPlayedOnScreen:
        case messageKeyReleasedOnScreen:
            keyboard.KeyFromScreen (a, code == messageKeyPlayedOnScreen);
            break;

        case messageReset:
            // Prepare-to-play and the MIDI panic: the next block starts silent.
            resetRequested.store (true);
            break;

        case messageQuestionAnswered:
            // The tag comes as zero-terminated UTF-8, valid for this call.
            questionAnswered (value, static_cast<const char*> (data));
            break;

        case messageStoreReloaded:
            EngineCalls::Increment (EngineCalls::Get().storeReloadCount);
            readStarts();
            break;

        default:
            break;
    }

    return nullptr;
}

const char* DemoEngine::GetControlText (ModuleControl* control)
{
    auto* own = panel.Find (control);
    return own != nullptr ? own->GetCurrentText() : emptyText;
}

void DemoEngine::ControlValueText (ModuleControl* control, double value, const char* text)
{
    EngineCalls::RecordCall (entryControlValueText);
    auto* own = panel.Find (control);

    if (own == nullptr || own->GetRole() != DemoControl::Role::value || ! std::isfinite (value))
        return;

    own->SetValue (value, false, true, false);

    if (host == nullptr)
        return;

    // The control shows the value the sound keeps (its range applied).
    const int id = panel.GetControlId (own->GetField());
    const double kept = parameters.Load().Get (own->GetField());
    const double sent = own->GetLastValueSent();

    if (id >= 0)
        host->SetControlValue (id, (float) sent == (float) kept ? sent : kept, false);

    char now[64];
    own->FormatCurrentText (now, (int) sizeof (now));

    char line[200];
    std::snprintf (line, sizeof (line), "Demo engine: typed \"%.32s\" into %.64s: %.48s", text != nullptr ? text : "",
                   own->GetDisplayName(), now);
    Log (line);
}

const void* DemoEngine::SaveState (int* size)
{
    EngineCalls::RecordCall (entrySaveState);
    EngineCalls::Increment (EngineCalls::Get().saveStateCount);

    parameters.Load().WriteBlob (savedState.data());

    if (size != nullptr)
        *size = (int) savedState.size();

    return savedState.data();
}

void DemoEngine::RestoreState (const void* data, int size)
{
    EngineCalls::RecordCall (entryRestoreState);
    EngineCalls::Increment (EngineCalls::Get().restoreStateCount);

    SoundParameters restored;

    if (! SoundParameters::ReadBlob (data, size, restored))
    {
        EngineCalls::Increment (EngineCalls::Get().restoreRejectedCount);

        char line[120];
        std::snprintf (line, sizeof (line), "Demo engine: ignored a state of %d bytes that is not a valid sound", size);
        Log (line);
        return;
    }

    // Between messages 23 and 24 the sound changes once, when the restore ends.
    if (restoring)
    {
        pendingRestore = restored;
        hasPendingRestore = true;
    }
    else
    {
        applySound (restored);
    }
}

void DemoEngine::SetSoundParameters (const SoundParameters& p) noexcept
{
    if (p.IsValid())
        applySound (p);
}

void DemoEngine::SetSoundValue (SoundParameters::Field field, double value) noexcept
{
    if (! std::isfinite (value))
        return;

    parameters.Store (field, value);

    // The control records its own undo step (or, for automation, none).
    if (field == SoundParameters::Field::waveform)
        undoWaveform.store ((int) parameters.LoadWaveform());
}

void DemoEngine::StepOctave (int direction) noexcept
{
    const auto octave = parameters.Load().octave;
    parameters.Store (SoundParameters::Field::octave, (double) (octave + (direction > 0 ? 1 : -1)));
}

void DemoEngine::Panic() noexcept
{
    panicRequested.store (true);
}

void DemoEngine::AskToInitPatch() noexcept
{
    if (host == nullptr)
        return;

    if (std::this_thread::get_id() != messageThread.load())
    {
        initPatchRequested.store (true);
        return;
    }

    initPatchRequested.store (false);
    askInitPatch();
}

void DemoEngine::askInitPatch()
{
    EngineCalls::Increment (EngineCalls::Get().questionsAsked);
    host->AskQuestion (initPatchTag, initPatchTitle, initPatchQuestion);
}

void DemoEngine::questionAnswered (double value, const char* tag)
{
    auto& calls = EngineCalls::Get();
    EngineCalls::Increment (calls.answersReceived);
    EngineCalls::Store (calls.lastAnswerValue, value);
    EngineCalls::StoreText (calls.lastAnswerTag, sizeof (calls.lastAnswerTag), tag != nullptr ? tag : "");

    char line[160];
    std::snprintf (line, sizeof (line), "Demo engine: answer %.1f to question \"%.63s\"", value,
                   tag != nullptr ? tag : "");
    Log (line);

    // Only a yes to the engine's own question acts; a no, or an answer to
    // a question it did not ask, leaves the sound as it is.
    if (value != 1.0 || tag == nullptr || std::strcmp (tag, initPatchTag) != 0)
        return;

    // The whole sound at its initial values, shown on the panel.
    applySound (SoundParameters());
    EngineCalls::Increment (calls.patchResets);
    Log ("Demo engine: patch reset to its initial sound");

    if (host != nullptr)
        if (const auto* button = panel.Find (initPatchTag))
            panel.ShowTouchedText (*host, button->GetDisplayName(), initPatchText);
}

void DemoEngine::ControlTouched (const DemoControl& control) noexcept
{
    if (host == nullptr || panelRestoring.load())
        return;

    if (std::this_thread::get_id() != messageThread.load())
    {
        touchedElsewhere.store (&control);
        return;
    }

    touchedElsewhere.store (nullptr);
    panel.ShowTouched (*host, control);
}

void DemoEngine::readNumberEditor()
{
    int count = 0;

    // The label also reports the counts the engine showed on it (a restore).
    if (! panel.TakeEditedVoiceCount (count) || count == parameters.Load().voiceCount)
        return;

    if (auto* editor = panel.Find ("voiceCount"))
        editor->SetValue ((double) count, false, true, false);

    // A count outside the range is shown as the one the sound took.
    if (count != parameters.Load().voiceCount && host != nullptr)
        panel.ShowValues (*host, parameters.Load());
}

void DemoEngine::applySound (const SoundParameters& sound) noexcept
{
    // A loaded sound is not an undo step.
    parameters.Store (sound);
    undoWaveform.store ((int) sound.waveform);

    if (host != nullptr)
    {
        panel.ShowValues (*host, sound);
        displays.ShowWaveTable (*host, sound.waveTable);
    }
}

void DemoEngine::SelectWaveTable (int entry) noexcept
{
    if (entry < 0 || entry >= SoundParameters::numWaveTableEntries)
        return;

    parameters.Store (SoundParameters::Field::waveTable, (double) entry);

    if (host == nullptr)
        return;

    displays.ShowWaveTable (*host, entry);

    char value[64];
    DemoControl::FormatValue (SoundParameters::Field::waveTable, (double) entry, value, (int) sizeof (value));
    panel.ShowTouchedText (*host, "Wave Table", value);
}

void DemoEngine::ApplyUndo (const char* name, double value, const void*)
{
    EngineCalls::RecordCall (entryUndo);
    EngineCalls::Increment (EngineCalls::Get().undoCount);
    EngineCalls::Store (EngineCalls::Get().lastUndoValue, value);

    // The framework hands back the name and value of a step this engine
    // recorded; anything else is ignored.
    if (name == nullptr || std::strcmp (name, undoWaveformName) != 0)
        return;

    if (! (value >= 0.0 && value < SoundParameters::numWaveforms) || value != std::floor (value))
        return;

    const auto waveform = (SoundParameters::Waveform) (int) value;
    parameters.StoreWaveform (waveform);
    undoWaveform.store ((int) waveform); // applied by the undo history: no new step

    if (host != nullptr)
        panel.ShowWaveform (*host, waveform);
}

void DemoEngine::recordWaveformUndo()
{
    const int current = (int) parameters.LoadWaveform();
    const int before = undoWaveform.exchange (current);

    if (current == before || host == nullptr)
        return;

    EngineCalls::Increment (EngineCalls::Get().undoStepsRecorded);
    host->PushValueUndo (undoWaveformName, undoWaveformLabel, (double) before, (double) current);
}

void DemoEngine::countStart()
{
    // The value comes back as the framework's own var: it is only read here.
    starts = (int) host->GetVarProperty (startsKey) + 1;
    host->SetVarProperty (startsKey, juce::var (starts));
    EngineCalls::Store (EngineCalls::Get().storedStarts, starts);
}

void DemoEngine::readStarts()
{
    if (host == nullptr)
        return;

    starts = (int) host->GetVarProperty (startsKey);
    EngineCalls::Store (EngineCalls::Get().storedStarts, starts);
}

void DemoEngine::SetSampleRate (double rate)
{
    EngineCalls::RecordCall (entrySetSampleRate);
    EngineCalls::Increment (EngineCalls::Get().setSampleRateCount);
    EngineCalls::Store (EngineCalls::Get().lastSampleRate, rate);

    if (rate > 0.0 && std::isfinite (rate))
        sampleRate.store (rate);
}

void DemoEngine::TimerTick (int id)
{
    if (id == displayTimerId)
    {
        if (host != nullptr)
            displays.Tick (*host);

        return;
    }

    if (id != timerId)
        return;

    EngineCalls::RecordCall (entryTimer);
    EngineCalls::Increment (EngineCalls::Get().timerTicks);
    ++timerTicks;

    // Ticks come on the message thread, whichever thread initialised.
    messageThread.store (std::this_thread::get_id());

    if (const auto* touched = touchedElsewhere.exchange (nullptr); touched != nullptr && host != nullptr)
        panel.ShowTouched (*host, *touched);

    if (initPatchRequested.exchange (false) && host != nullptr)
        askInitPatch();

    recordWaveformUndo();
    readNumberEditor();
}

void DemoEngine::SetHostFeatureLevel (int level)
{
    EngineCalls::RecordCall (entryFeatureLevel);
    EngineCalls::Store (EngineCalls::Get().featureLevel, level);
    featureLevel = level;
}

void DemoEngine::Process (int numSamples, juce::MidiBuffer* midi, int oversampling)
{
    auto& calls = EngineCalls::Get();
    EngineCalls::RecordCall (entryProcess);
    EngineCalls::Add (calls.processCount, 1);
    EngineCalls::Add (calls.processedSamples, std::max (0, numSamples));
    EngineCalls::Store (calls.lastOversampling, oversampling);

    if (host == nullptr)
        return;

    // What this block was told about the transport, for the call record.
    EngineCalls::Store (calls.seenTempo, host->tempo);
    EngineCalls::Store (calls.seenTimeSigNumerator, host->timeSigNumerator);
    EngineCalls::Store (calls.seenTimeSigDenominator, host->timeSigDenominator);
    EngineCalls::Store (calls.seenTimeInSeconds, host->timeInSeconds);
    EngineCalls::Store (calls.seenPpqPosition, host->ppqPosition);
    EngineCalls::Store (calls.seenPlaying, host->isPlaying ? 1 : 0);
   #if defined(__SSE__)
    EngineCalls::Store (calls.seenFloatControl, (int) _mm_getcsr());
   #endif

    if (resetRequested.exchange (false))
        synth.Reset();

    if (panicRequested.exchange (false))
    {
        synth.Reset();
        EngineCalls::Increment (calls.panicsApplied);
    }

    // The module's rate is the device rate times the oversampling factor;
    // each device sample is rendered and written that many times, and the
    // framework keeps the last, filtered value.
    double rate = host->sampleRate;

    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = sampleRate.load();

    const int factor = std::max (1, oversampling);
    synth.PrepareBlock (parameters.Load(), rate);

    // Keys played on screen sound from the block's start; the notes the
    // block brings show on the keys.
    keyboard.PlayKeysFromScreen (synth);
    keyboard.ShowNotes (*host, midi);

    auto event = midi != nullptr ? midi->cbegin() : juce::MidiBufferIterator();
    const auto end = midi != nullptr ? midi->cend() : juce::MidiBufferIterator();
    bool noteArrived = false;
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        host->currentSample = i;

        for (; event != end && (*event).samplePosition <= i; ++event)
        {
            const auto m = *event;
            synth.HandleMidi (m.data, m.numBytes);
            handleWaveformController (m.data, m.numBytes);
            echoNoteOn (m.data, m.numBytes);
            noteArrived = noteArrived || isNoteOn (m.data, m.numBytes);
        }

        // What the framework keeps of the oversampled samples is the last;
        // the displays see that one per device sample.
        double sample = 0.0;

        for (int k = 0; k < factor; ++k)
        {
            sample = synth.RenderSample();
            const double out = portScale * sample;
            host->SetOutputSample (0, out, out);
        }

        displays.PushSample ((float) sample);
        peak = std::max (peak, (float) std::abs (sample));
    }

    // Events at or after the block's end still count (played from the next block).
    for (; event != end; ++event)
    {
        const auto m = *event;
        synth.HandleMidi (m.data, m.numBytes);
        handleWaveformController (m.data, m.numBytes);
        noteArrived = noteArrived || isNoteOn (m.data, m.numBytes);
    }

    const int sounding = synth.GetActiveVoiceCount();
    EngineCalls::Store (calls.activeVoices, sounding);
    displays.EndBlock (*host, peak, noteArrived, sounding);
}

void DemoEngine::handleWaveformController (const juce::uint8* data, int size)
{
    // The next block plays the new waveform; the timer makes it an undo step.
    if (size < 3 || (data[0] & 0xf0) != 0xb0 || data[1] != waveformController)
        return;

    const auto waveform = (SoundParameters::Waveform) ((data[2] & 0x7f) / 32);

    if (waveform == parameters.LoadWaveform())
        return;

    parameters.StoreWaveform (waveform);
    panel.ShowWaveform (*host, waveform);

    if (const auto* control = panel.Find ("waveform"))
        ControlTouched (*control);
}

void DemoEngine::echoNoteOn (const juce::uint8* data, int size)
{
    if (size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0 && data[1] + 12 < 128)
        host->SendMidiOut (juce::MidiMessage (data[0], data[1] + 12, data[2]));
}
