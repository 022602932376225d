/*
 * Builds the panel's controls in the host and keeps them in step with the sound, the theme and the
 * last control touched. The layout table, the specs table, the control objects and the host ids
 * share one index, so entry i of each describes the same control and the tables must keep the same
 * order. The constructor binds the objects, Build creates the host controls and records their ids,
 * and Forget drops the ids again. The methods that update the host look an id up first and skip a
 * control whose id is negative, so they do nothing before Build or after Forget.
 */
#include "demo-engine/DemoPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/module/OxHost.h"
#include "demo-engine/PanelControls.h"

namespace
{
using Field = SoundParameters::Field;
using Role = DemoControl::Role;
using PanelControls::specs;

constexpr int noControl = -1;

// juce::Justification::centred, as the label entry takes it.
constexpr int centredFlags = 36;

// Splits a colour packed as alpha, red, green, blue from the highest byte down: 0xff102030 gives
// alpha 255, red 16, green 32 and blue 48.
void Unpack (unsigned int argb, int& red, int& green, int& blue, int& alpha) noexcept
{
    alpha = (int) ((argb >> 24) & 0xff);
    red = (int) ((argb >> 16) & 0xff);
    green = (int) ((argb >> 8) & 0xff);
    blue = (int) (argb & 0xff);
}

/** A whole decimal number of at most nine digits (a leading minus allowed). */
bool ParseWhole (const char* text, int& result) noexcept
{
    const char* p = text;
    const bool negative = *p == '-';

    if (negative)
        ++p;

    // Refuses an empty text and a lone minus. Nine digits reach at most 999999999, which fits a
    // 32-bit int, so the sum below cannot overflow.
    if (*p == 0 || std::strlen (p) > 9)
        return false;

    int value = 0;

    for (; *p != 0; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;

        // For "-12" value goes 1, then 12, and the sign is applied at the end. result is written
        // only on success, so a refused text leaves the caller's number alone.
        value = value * 10 + (*p - '0');
    }

    result = negative ? -value : value;
    return true;
}
} // namespace

DemoPanel::DemoPanel (DemoEngine& engine) noexcept
{
    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        const auto& spec = specs[i];
        controls[(size_t) i].Bind (engine, spec.role, spec.field, spec.option, PanelLayout::controls[i].name,
                                   spec.displayName);
        ids[(size_t) i].store (noControl);
    }

    // Looked up once here, because these two are needed repeatedly later. Either is -1 if the
    // layout has no such name, which their users check.
    voiceCountIndex = IndexOf ("voiceCount");
    lastTouchedIndex = IndexOf ("lastTouched");
}

// Compares the names exactly and returns the first match, or -1. name must not be null.
int DemoPanel::IndexOf (const char* name) const noexcept
{
    for (int i = 0; i < PanelLayout::numControls; ++i)
        if (std::strcmp (PanelLayout::controls[i].name, name) == 0)
            return i;

    return -1;
}

// Returns how many controls the host made. One that it refuses is skipped and keeps noControl,
// while the rest of the panel is still built.
int DemoPanel::Build (OxHost& host, const SoundParameters& sound)
{
    int made = 0;

    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        const auto& place = PanelLayout::controls[i];
        const auto& spec = specs[i];
        const auto& range = SoundParameters::GetRange (spec.field);
        auto* control = &controls[(size_t) i];
        const char* text = place.text != nullptr ? place.text : "";
        // Stays negative for a kind the switch does not handle, so such an entry is skipped like a
        // refused one.
        int id = noControl;

        switch (place.kind)
        {
            case PanelLayout::Kind::knob:
                // Created at the default rather than at the sound's value; ShowValues at the end
                // of Build moves it to the current sound.
                id = host.CreateKnob (control, range.minimum, range.maximum, range.defaultValue);

                // Leaves only the switch; the shared check after it then skips this control.
                if (id < 0)
                    break;

                host.SetKnobRotaryRange (id, PanelLayout::knobStartDegrees, PanelLayout::knobEndDegrees);
                // Records the default (the control menu's "Return To Default Value").
                host.SetKnobRange (id, range.minimum, range.maximum, range.defaultValue, spec.centred ? 1 : 0, 0);

                // A mid point of zero or less means that no skew is set.
                if (spec.skewMidPoint > 0.0)
                    host.SetKnobSkewFromMidPoint (id, spec.skewMidPoint);

                if (place.ring != nullptr)
                    host.SetKnobRingSkin (id, place.ring);
                break;

            case PanelLayout::Kind::slider:
                id = host.CreateSlider (control, true, range.minimum, range.maximum, range.defaultValue, 0);

                if (id >= 0 && spec.skewMidPoint > 0.0)
                    host.SetSliderSkewFromMidPoint (id, spec.skewMidPoint);
                break;

            case PanelLayout::Kind::waveformSwitch:
                // The positions come from the skin: one picture per waveform.
                id = host.CreateSwitch (control, (int) range.defaultValue);
                break;

            case PanelLayout::Kind::button:
                id = host.CreateButton (control);

                if (id < 0)
                    break;

                if (spec.autoRepeat)
                    host.SetButtonAutoRepeat (id, true);
                break;

            case PanelLayout::Kind::toggle:
            {
                // A radio toggle is on for its choice, the mono toggle for mono.
                const bool on = spec.role == Role::option ? std::lround (sound.Get (spec.field)) == spec.option
                                                          : sound.Get (spec.field) >= 0.5;
                // Only the option toggles join the radio group, where switching one on switches
                // the others off. Other toggles get 0 and stay out of it.
                id = host.CreateToggle (control, on, spec.role == Role::option ? filterRadioGroup : 0);
                break;
            }

            case PanelLayout::Kind::numberEditor:
            {
                char digits[16];
                // The editor is a label, so its starting count is handed over as text, in the same
                // format ShowValues uses later.
                DemoControl::FormatValue (spec.field, sound.Get (spec.field), digits, (int) sizeof (digits));
                id = host.CreateLabel (control, digits);

                if (id < 0)
                    break;

                host.SetLabelNumberEditing (id, true);
                host.SetLabelNumberRange (id, (int) range.minimum, (int) range.maximum);
                host.SetLabelNumberStep (id, 1);
                host.SetLabelNumberWheel (id, true);

                // A double-click opens the editor for a typed count.
                host.SetLabelEditable (id, false, true);
                break;
            }

            case PanelLayout::Kind::label:
                id = host.CreateLabel (control, text);

                // The patch name is the user's to edit (the label keeps it in
                // the panel's state).
                if (id >= 0 && std::strcmp (place.name, "patchName") == 0)
                    host.SetLabelEditable (id, false, true);
                break;

            default:
                break;
        }

        if (id < 0)
            continue;

        if (place.kind == PanelLayout::Kind::button || place.kind == PanelLayout::Kind::toggle)
        {
            host.SetButtonText (id, text);
            host.SetButtonFont (id, PanelLayout::fontName, PanelLayout::buttonFontHeight, true, false);
            host.SetButtonOverlayVisible (id, true);
        }

        if (place.kind == PanelLayout::Kind::label || place.kind == PanelLayout::Kind::numberEditor)
        {
            // Drawn over the window the background shows for it.
            host.SetLabelFont (id, PanelLayout::fontName, PanelLayout::labelFontHeight, false, false);
            host.SetLabelJustification (id, centredFlags);
            host.SetLabelBackgroundColour (id, 0, 0, 0, 0);
            host.SetLabelOutlineColour (id, 0, 0, 0, 0);
        }

        // The default theme's skin; the framework switches it with the theme.
        if (place.darkSkin != nullptr)
            host.SetControlSkin (id, place.darkSkin);

        host.SetControlSize (id, place.box.width, place.box.height);
        host.SetControlPosition (id, place.box.x, place.box.y);

        if (spec.automationIndex >= 0)
            host.MakeControlAutomatable (id, spec.automationIndex);

        // Recorded after the setup above, so a method that finds an id here finds a finished
        // control.
        ids[(size_t) i].store (id);
        ++made;
    }

    // Both calls go through the recorded ids, so they must follow the loop.
    ApplyTheme (host, "Dark");
    ShowValues (host, sound);
    return made;
}

void DemoPanel::Forget() noexcept
{
    for (auto& id : ids)
        id.store (noControl);

    // Drops the remembered count, so a panel built again does not compare its editor with the old
    // panel's.
    lastSeenVoiceCount = noNumber;
}

// Pushes the whole sound to the controls that exist. Which controls move depends on their role,
// not their kind, except for the number editor, which takes text.
void DemoPanel::ShowValues (OxHost& host, const SoundParameters& sound) noexcept
{
    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        const int id = ids[(size_t) i].load();

        if (id < 0)
            continue;

        const auto& control = controls[(size_t) i];
        const auto field = control.GetField();
        const double value = sound.Get (field);

        switch (control.GetRole())
        {
            case Role::value:
            {
                if (PanelLayout::controls[i].kind == PanelLayout::Kind::numberEditor)
                {
                    // The number editor shows text; the text it then reports
                    // back holds the same count.
                    char digits[16];
                    DemoControl::FormatValue (field, value, digits, (int) sizeof (digits));
                    host.SetLabelText (id, digits);
                    break;
                }

                // A control already holding the value (its own, in more digits
                // than the sound keeps) keeps it, so a restored panel saves the
                // same again.
                const double held = control.GetLastValueSent();
                // Compared as floats: if the control sent 0.1 as a double and the sound returns
                // 0.1f, about 0.10000000149, both round to the same float and the control is given
                // its own 0.1. A held value that is not finite is never reused.
                const bool same = std::isfinite (held) && (float) held == (float) value;
                host.SetControlValue (id, same ? held : value, false);
                break;
            }

            // The field holds the number of the chosen option: a value of 2.0 rounds to 2 and
            // switches on only the toggle whose option is 2.
            case Role::option:
                // Only the choice that holds is switched on: the group switches
                // the others off.
                if (std::lround (value) == control.GetOption())
                    host.SetControlValue (id, 1.0, false);
                break;

            // These buttons and texts stand for no value of the sound, so a patch name the user
            // typed survives a change of sound.
            case Role::panic:
            case Role::octaveDown:
            case Role::octaveUp:
            case Role::initPatch:
            case Role::text:
            default:
                break;
        }
    }
}

// Moves only the waveform control, which spares the other controls when nothing but the waveform
// has changed.
void DemoPanel::ShowWaveform (OxHost& host, SoundParameters::Waveform waveform) const noexcept
{
    const int id = GetControlId (SoundParameters::Field::waveform);

    if (id >= 0)
        host.SetControlValue (id, (double) (int) waveform, false);
}

// Formats the control's text at the time of the call, so a delayed call shows the latest value
// rather than the one that triggered it.
void DemoPanel::ShowTouched (OxHost& host, const DemoControl& control) const noexcept
{
    char value[64];
    control.FormatCurrentText (value, (int) sizeof (value));
    ShowTouchedText (host, control.GetDisplayName(), value);
}

void DemoPanel::ShowTouchedText (OxHost& host, const char* displayName, const char* value) const noexcept
{
    const int id = lastTouchedIndex >= 0 ? ids[(size_t) lastTouchedIndex].load() : noControl;

    if (id < 0)
        return;

    // The display names are short; a long one is cut.
    char line[160];
    // At most 80 characters of name, 2 of separator and 64 of value make 146, which fits the
    // buffer with its terminator.
    std::snprintf (line, sizeof (line), "%.80s: %.64s", displayName, value);
    host.SetLabelText (id, line);
}

// Only the exact name "Light" selects the light colours; null or another name selects the dark
// ones. It sets text colours alone.
void DemoPanel::ApplyTheme (OxHost& host, const char* themeName) const noexcept
{
    const bool light = themeName != nullptr && std::strcmp (themeName, "Light") == 0;
    const auto& colours = light ? PanelLayout::lightText : PanelLayout::darkText;

    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        const int id = ids[(size_t) i].load();

        if (id < 0)
            continue;

        // Filled by Unpack in the cases that need separate channels; the button entry takes the
        // packed colour as it is.
        int red, green, blue, alpha;

        switch (PanelLayout::controls[i].kind)
        {
            case PanelLayout::Kind::button:
                host.SetButtonTextColour (id, colours.buttonText);
                break;

            case PanelLayout::Kind::toggle:
                host.SetButtonTextColour (id, colours.buttonText);
                // A toggle has a second text colour for its on state, so both must be set when the
                // theme changes.
                Unpack (colours.toggleOnText, red, green, blue, alpha);
                host.SetToggleOnTextColour (id, red, green, blue, alpha, 0);
                break;

            case PanelLayout::Kind::label:
            case PanelLayout::Kind::numberEditor:
                Unpack (colours.labelText, red, green, blue, alpha);
                host.SetLabelTextColour (id, red, green, blue, alpha);
                break;

            case PanelLayout::Kind::knob:
            case PanelLayout::Kind::slider:
            case PanelLayout::Kind::waveformSwitch:
            default:
                break;
        }
    }
}

// Reports each new count once: after "8" is taken, further calls return false until the text holds
// a different number. Empty or unfinished text is ignored, and count is written only when the
// result is true. The number is not limited to the voice range here.
bool DemoPanel::TakeEditedVoiceCount (int& count) noexcept
{
    if (voiceCountIndex < 0 || ids[(size_t) voiceCountIndex].load() < 0)
        return false;

    char text[DemoControl::textFieldSize];
    controls[(size_t) voiceCountIndex].ReadTextField (text, (int) sizeof (text));

    int value = 0;

    if (! ParseWhole (text, value) || value == lastSeenVoiceCount)
        return false;

    // Remembered before returning, so the next poll does not report the same text again.
    lastSeenVoiceCount = value;
    count = value;
    return true;
}

// Matches by address, so null or a control that belongs to another part of the engine gives null.
// The result points into the panel's own controls.
DemoControl* DemoPanel::Find (ModuleControl* control) noexcept
{
    for (auto& c : controls)
        if (control == &c)
            return &c;

    return nullptr;
}

DemoControl* DemoPanel::Find (const char* name) noexcept
{
    const int index = IndexOf (name);
    return index >= 0 ? &controls[(size_t) index] : nullptr;
}

// Looks only at controls with the value role, because option toggles share one field and none of
// them alone stands for it. Returns noControl if no control matches or the match has not been
// built.
int DemoPanel::GetControlId (SoundParameters::Field field) const noexcept
{
    for (int i = 0; i < PanelLayout::numControls; ++i)
        if (controls[(size_t) i].GetRole() == Role::value && controls[(size_t) i].GetField() == field)
            return ids[(size_t) i].load();

    return noControl;
}

// Finds a control of whatever role, including the option toggles and labels that the lookup by
// field passes over.
int DemoPanel::GetControlId (const char* name) const noexcept
{
    const int index = IndexOf (name);
    return index >= 0 ? ids[(size_t) index].load() : noControl;
}
