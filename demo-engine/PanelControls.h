#pragma once

#include "demo-engine/DemoControl.h"
#include "demo-engine/PanelLayout.h"
#include "demo-engine/SoundParameters.h"

// What each control of the panel stands for, beside where it sits
// (PanelLayout.h): the panel builds its controls from it, and the factory
// preset writer (tools/factory-presets) reads from it which value of the
// sound each control holds. Plain data, in the order of PanelLayout::controls.

namespace PanelControls
{
using Role = DemoControl::Role;
using Field = SoundParameters::Field;

/** What the panel layout does not say about a control. */
struct ControlSpec
{
    const char* displayName;
    Role role;
    Field field;           // the value it stands for (or steps, for the octave buttons)
    int option;            // a radio toggle's choice
    double skewMidPoint;   // the value at the middle of the travel; 0: linear
    bool centred;          // the value ring is lit from the middle (a knob that
                           // goes both ways)
    int automationIndex;   // its host parameter; -1: none (labels; the momentary
                           // buttons, an action rather than a value a project
                           // keeps; the toggles, whose host automation is not
                           // yet in step with a restored state every time)
    bool autoRepeat;       // a button that repeats while held
};

constexpr ControlSpec specs[PanelLayout::numControls] = {
    { "Waveform", Role::value, Field::waveform, 0, 0.0, false, 0, false },
    { "Fine Tune", Role::value, Field::fineTune, 0, 0.0, true, 1, false },
    { "Cutoff", Role::value, Field::cutoff, 0, 1000.0, false, 2, false },
    { "Resonance", Role::value, Field::resonance, 0, 0.0, false, 3, false },
    { "Attack", Role::value, Field::attack, 0, 0.5, false, 4, false },
    { "Decay", Role::value, Field::decay, 0, 0.5, false, 5, false },
    { "Sustain", Role::value, Field::sustain, 0, 0.0, false, 6, false },
    { "Release", Role::value, Field::release, 0, 0.5, false, 7, false },
#if HALDEN_DEMO_ENGINE_BUILD == 2
    { "Saturation", Role::value, Field::drive, 0, 0.0, false, 8, false },
#else
    { "Drive", Role::value, Field::drive, 0, 0.0, false, 8, false },
#endif
    { "Volume", Role::value, Field::gain, 0, 0.25, false, 9, false },

    { "Octave -", Role::octaveDown, Field::octave, 0, 0.0, false, -1, true },
    { "Octave +", Role::octaveUp, Field::octave, 0, 0.0, false, -1, true },
    { "Filter Low-Pass", Role::option, Field::filterMode, 0, 0.0, false, -1, false },
    { "Filter Band-Pass", Role::option, Field::filterMode, 1, 0.0, false, -1, false },
    { "Filter High-Pass", Role::option, Field::filterMode, 2, 0.0, false, -1, false },
    { "Voice Mode", Role::value, Field::voiceMode, 0, 0.0, false, -1, false },
    { "Panic", Role::panic, Field::octave, 0, 0.0, false, -1, false },
    { "Init Patch", Role::initPatch, Field::octave, 0, 0.0, false, -1, false },

    { "Voices", Role::value, Field::voiceCount, 0, 0.0, false, -1, false },
    { "Patch", Role::text, Field::octave, 0, 0.0, false, -1, false },
    { "Last Control", Role::text, Field::octave, 0, 0.0, false, -1, false }
};
} // namespace PanelControls
