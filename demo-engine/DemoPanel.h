#pragma once

#include "demo-engine/DemoControl.h"
#include "demo-engine/PanelLayout.h"
#include "demo-engine/SoundParameters.h"

#include <array>
#include <atomic>

class DemoEngine;
class OxHost;

/** The demo engine's panel, made through the host object and laid out as
    PanelLayout.h says: one control per sound value (a waveform switch,
    knobs, a drive slider, a mono toggle, a voice-count number editor), a
    radio group of three toggles for the filter mode, buttons for the octave
    steps, the panic and the patch reset ("Init"), and two labels in the
    title bar (the patch name, which the user may edit, and the last control
    touched with its value).
    Each has its module control object, skins, text and, for the knobs,
    slider, switch, buttons and toggles, an automation index.

    The controls' ids are kept as atomics: the audio thread moves the
    waveform switch (a MIDI controller) and writes the last-touched label
    while the message thread may build or drop the panel. A host that makes
    no control of a kind (the create entry answers -1) leaves that control
    out; everything else works without it. */
class DemoPanel
{
public:
    /** The radio group of the filter-mode toggles. */
    static constexpr int filterRadioGroup = 1;

    explicit DemoPanel (DemoEngine& engine) noexcept;

    /** Message thread (the engine's initialise): creates and sets up every
        control, then shows the sound's values on them. Returns how many
        controls the host made. */
    int Build (OxHost& host, const SoundParameters& sound);

    /** Message thread (the engine's shut-down): forgets the control ids; the
        framework deletes the controls. */
    void Forget() noexcept;

    /** Shows the values on the controls: entry 19 for knobs, slider, switch
        and toggles (the host parameter follows; neither the host nor the
        module is told), the number editor's text through entry 76. Message
        thread; lock-free. */
    void ShowValues (OxHost& host, const SoundParameters& sound) noexcept;

    /** Moves the waveform switch (host entry 19, which neither waits nor
        allocates). Any thread, the audio thread included. */
    void ShowWaveform (OxHost& host, SoundParameters::Waveform waveform) const noexcept;

    /** Shows "display name: value text" of the control in the last-touched
        label (host entry 76, which takes text from any thread). Any thread;
        the text is made on the stack. */
    void ShowTouched (OxHost& host, const DemoControl& control) const noexcept;

    /** The same for a value that has no control of its own ("Wave Table:
        Organ"). Any thread. */
    void ShowTouchedText (OxHost& host, const char* displayName, const char* value) const noexcept;

    /** Gives the labels and the buttons' and toggles' texts the colours of
        the theme ("Dark", "Light"; others as "Dark"). Message thread. */
    void ApplyTheme (OxHost& host, const char* themeName) const noexcept;

    /** Whether the number editor's text (which the label writes into its
        control object whenever its text changes) holds a whole number other
        than at the last call; that number goes to count. Message thread. */
    bool TakeEditedVoiceCount (int& count) noexcept;

    /** The panel's object for a control object the framework hands back;
        null for any other. Any thread. */
    DemoControl* Find (ModuleControl* control) noexcept;

    /** The panel's object for a control by its name; null for none. */
    DemoControl* Find (const char* name) noexcept;

    /** The host's id of a value's control; -1 without one. Any thread. */
    int GetControlId (SoundParameters::Field field) const noexcept;

    /** The host's id of a control by its name; -1 without one. Any thread. */
    int GetControlId (const char* name) const noexcept;

private:
    int IndexOf (const char* name) const noexcept;

    std::array<DemoControl, PanelLayout::numControls> controls;
    std::array<std::atomic<int>, PanelLayout::numControls> ids;

    int voiceCountIndex = -1, lastTouchedIndex = -1;
    // The number the voice-count label's text held at the last look
    // (message thread); none before the label first writes it.
    static constexpr int noNumber = -2000000000;
    int lastSeenVoiceCount = noNumber;
};
