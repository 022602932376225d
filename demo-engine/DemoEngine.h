#pragma once

#include "core/module/ModuleInterface.h"
#include "demo-engine/AtomicSoundParameters.h"
#include "demo-engine/DemoDisplays.h"
#include "demo-engine/DemoKeyboard.h"
#include "demo-engine/DemoPanel.h"
#include "demo-engine/DemoSynth.h"

#include <array>
#include <atomic>
#include <thread>
#include <cstdint>

class OxHost;

/** The demo engine's module object: a polyphonic synthesizer (oscillator
    with four waveforms, fine tune and octave shift, drive, resonant low-,
    band- or high-pass filter, ADSR envelope, volume; up to 16 voices or
    mono; a wave table of further shapes) that plays the block's MIDI and
    writes its mono output to port 0. Its panel (DemoPanel) has a control
    per sound value, octave, panic and Init buttons and labels for the patch
    name and the last control touched; its displays (DemoDisplays) show MIDI
    activity, the voices sounding, the output's level and trace, an animated
    logo and the wave table's list.

    The framework calls every entry by its position in the table. Entry 11
    runs on the audio thread and neither allocates, locks nor logs; entry 15
    may come from the host's prepare thread; everything else runs on the
    message thread. The panel's control objects take values on any thread
    (SetSoundValue). The library's exports make and free it
    (EngineExports.cpp).
*/
class DemoEngine : public OxModule
{
public:
    /** The engine's timers and their intervals: the panel's (undo steps,
        texts) and the displays' (light, counter, scope at 30 frames a
        second). */
    static constexpr int timerId = 1;
    static constexpr int timerIntervalMs = 100;
    static constexpr int displayTimerId = 2;
    static constexpr int displayTimerIntervalMs = 33;

    /** Module messages the engine answers. */
    static constexpr int messageRestoreBegins = 23;
    static constexpr int messageRestoreEnds = 24;
    static constexpr int messageKeyPlayedOnScreen = 39;
    static constexpr int messageKeyReleasedOnScreen = 40;
    static constexpr int messageReset = 43;
    static constexpr int messageThemeChanged = 47;
    static constexpr int messageQuestionAnswered = 48;
    static constexpr int messageStoreReloaded = 49;

    /** The key under which the engine counts its starts in the framework's
        key/value store (shared by every instance on the machine). */
    static constexpr const char* startsKey = "DemoEngine.starts";

    /** MIDI controller 70 (sound variation) picks the waveform: values 0-31
        saw, 32-63 square, 64-95 triangle, 96-127 sine, and the panel's
        waveform switch follows. The engine's timer records each change as an
        undo step named undoWaveformName (the switch records its own). */
    static constexpr int waveformController = 70;
    static constexpr const char* undoWaveformName = "waveform";
    static constexpr const char* undoWaveformLabel = "Change Waveform";

    /** The Init button's question (host entry 232): its tag, which comes
        back with the answer (message 48), its title and text. A yes resets
        the sound to its initial values; the last-touched label then shows
        the button's display name with initPatchText. */
    static constexpr const char* initPatchTag = "initPatch";
    static constexpr const char* initPatchTitle = "Init Patch";
    static constexpr const char* initPatchQuestion = "Reset the patch to its initial sound?";
    static constexpr const char* initPatchText = "Initial Sound";

    /** The output is written at five times the block's level (the framework
        scales port samples by 0.2). */
    static constexpr double portScale = 5.0;

    /** Message thread ("GetModule"). host is kept for the object's life. */
    explicit DemoEngine (OxHost* host) noexcept;

    void Reserved0() override {}
    void Initialise() override;
    void ShutDown() override;
    void* Message (ModuleControl* control, int code, double value,
                   int a, int b, int c, void* data) override;
    const char* GetControlText (ModuleControl* control) override;
    const void* SaveState (int* size) override;
    void RestoreState (const void* data, int size) override;
    void Reserved7() override {}
    void Reserved8() override {}
    void ApplyUndo (const char* name, double value, const void* data) override;
    /** A value typed into a control's value bubble: a value control takes
        the number (in the control's own units, kept inside its range), the
        control moves to it and the log names the result. Other controls
        ignore it. Message thread. */
    void ControlValueText (ModuleControl* control, double value, const char* text) override;
    void Process (int numSamples, juce::MidiBuffer* midi, int oversampling) override;
    void Reserved12() override {}
    void* CreateCable (int) override { return nullptr; }
    void DestroyCable (void*) override {}
    void SetSampleRate (double sampleRate) override;
    void JacksConnected (ModuleControl*, ModuleControl*) override {}
    void JackDisconnected (ModuleControl*) override {}
    void TimerTick (int id) override;
    void SetHostFeatureLevel (int level) override;

    /** The sound the next block plays. Any thread. */
    SoundParameters GetSoundParameters() const noexcept { return parameters.Load(); }

    /** Message thread: sets the whole sound, shown on the panel; invalid
        values are ignored. */
    void SetSoundParameters (const SoundParameters& p) noexcept;

    /** One value from its panel control (the user, host automation, a
        restored panel), kept inside its range; not an undo step of the
        engine's. Any thread, lock-free. */
    void SetSoundValue (SoundParameters::Field field, double value) noexcept;

    /** Moves the octave shift one octave up (1) or down (-1), kept inside
        -2..2. Any thread, lock-free. */
    void StepOctave (int direction) noexcept;

    /** Picks an entry of the wave table (0: the waveform switch's choice);
        the list shows it and the last-touched label names it. Message
        thread (a click on the list). */
    void SelectWaveTable (int entry) noexcept;

    /** The Init button was pressed: asks the user whether to reset the
        sound (host entry 232). The host shows questions only on the message
        thread, so a press from any other thread is asked by the engine's
        next timer tick. Any thread, lock-free. */
    void AskToInitPatch() noexcept;

    /** Every voice off at once: the next block starts silent. Any thread
        (the panic button on the message thread), lock-free: the request
        reaches the audio thread through an atomic flag. */
    void Panic() noexcept;

    /** A panel control changed: the last-touched label shows its display
        name and value text (not while a panel restore runs). At once on the
        message thread; from any other thread (automation, a controller in the
        process call) the engine's next timer tick shows the latest, so the
        audio thread makes no text. Any thread, lock-free. */
    void ControlTouched (const DemoControl& control) noexcept;

    int GetTimerTicks() const noexcept { return timerTicks.load(); }

    /** The start count as last written or read from the store. Message thread. */
    int GetStarts() const noexcept { return starts; }

protected:
    /** Deleted only as the exported final type (no virtual destructor: the
        module contract has none). */
    ~DemoEngine() = default;

    /** Writes one line to the framework's log (host entry 18, kind 3).
        Message thread. */
    void Log (const char* text) const;

    /** Whether Initialise builds the panel's controls (a test variant of
        the library leaves them to the tests). Set before Initialise. */
    bool buildsPanel = true;

private:
    /** Adds this start to the count in the key/value store (host entries
        235 and 239). Message thread. */
    void countStart();

    /** Reads the count again after another instance changed the store. Message thread. */
    void readStarts();

    /** Records a waveform changed by MIDI since the last step as one undo
        step (host entry 9). Message thread. */
    void recordWaveformUndo();

    /** Passes a voice count the number editor's text gives to its control.
        Message thread (the timer). */
    void readNumberEditor();

    /** Controller 70 sets the waveform and moves the switch. Audio thread. */
    void handleWaveformController (const juce::uint8* data, int size);

    /** Takes a whole sound (a restored state, SetSoundParameters) and shows
        it on the panel; not an undo step. Message thread. */
    void applySound (const SoundParameters& sound) noexcept;

    /** Asks the Init button's question. Message thread. */
    void askInitPatch();

    /** Message 48: records the answer and acts on a yes to the engine's own
        question. Message thread. */
    void questionAnswered (double value, const char* tag);

    /** Plays every note-on back an octave up through the host's MIDI output,
        at the current sample. Audio thread; a short message needs no heap. */
    void echoNoteOn (const juce::uint8* data, int size);

    OxHost* const host;

    AtomicSoundParameters parameters;
    std::atomic<bool> resetRequested { false };
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> initPatchRequested { false };
    std::atomic<bool> panelRestoring { false };
    std::atomic<const DemoControl*> touchedElsewhere { nullptr };
    std::atomic<std::thread::id> messageThread {};
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> timerTicks { 0 };
    int featureLevel = 0;
    int starts = 0; // message thread

    // The waveform the undo history knows about: changes that arrive
    // otherwise than by MIDI update it on any thread, the timer reads it.
    std::atomic<int> undoWaveform { 0 };

    // Message thread: a restore between messages 23 and 24 takes effect at 24.
    bool restoring = false;
    bool hasPendingRestore = false;
    SoundParameters pendingRestore;
    std::array<std::uint8_t, SoundParameters::blobSize> savedState {};

    DemoPanel panel { *this };
    DemoDisplays displays { *this };
    DemoKeyboard keyboard;

    // Audio thread.
    DemoSynth synth;
};
