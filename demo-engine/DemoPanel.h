#pragma once

#include "demo-engine/DemoControl.h"
#include "demo-engine/SoundParameters.h"

#include <array>
#include <atomic>

class DemoEngine;
class OxHost;

/** The demo engine's panel: one control per sound value (a waveform switch,
    knobs, a drive slider), made through the host object and laid out as
    PanelLayout.h says, each with its module control object, skins, range,
    default, skew and automation index.

    The controls' ids are kept as atomics: the audio thread moves the
    waveform switch (a MIDI controller) while the message thread may build or
    drop the panel. A host that makes no control of a kind (the create entry
    answers -1) leaves that control out; everything else works without it. */
class DemoPanel
{
public:
    explicit DemoPanel (DemoEngine& engine) noexcept;

    /** Message thread (the engine's initialise): creates and sets up every
        control, then shows the sound's values on them. Returns how many
        controls the host made. */
    int Build (OxHost& host, const SoundParameters& sound);

    /** Message thread (the engine's shut-down): forgets the control ids; the
        framework deletes the controls. */
    void Forget() noexcept;

    /** Shows the values on the controls through host entry 19 (the host
        parameter follows; neither the host nor the module is told). Message
        thread; lock-free. */
    void ShowValues (OxHost& host, const SoundParameters& sound) const noexcept;

    /** Moves the waveform switch (host entry 19, which neither waits nor
        allocates). Any thread, the audio thread included. */
    void ShowWaveform (OxHost& host, SoundParameters::Waveform waveform) const noexcept;

    /** The panel's object for a control object the framework hands back;
        null for any other. Any thread. */
    DemoControl* Find (ModuleControl* control) noexcept;

    /** The host's id of a value's control; -1 without one. Any thread. */
    int GetControlId (SoundParameters::Field field) const noexcept;

private:
    std::array<DemoControl, SoundParameters::numFields> controls;
    std::array<std::atomic<int>, SoundParameters::numFields> ids;
};
