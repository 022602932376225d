#include "demo-engine/DemoPanel.h"

#include <cmath>

#include "core/module/OxHost.h"
#include "demo-engine/PanelLayout.h"

static_assert (PanelLayout::numControls == SoundParameters::numFields, "one control per sound value");

namespace
{
constexpr int noControl = -1;

/** What the panel layout does not say about a value's control. */
struct ControlSpec
{
    const char* displayName;
    double skewMidPoint;   // the value at the middle of the travel; 0: linear
    bool centred;          // the value ring is lit from the middle (a knob that
                           // goes both ways)
};

constexpr ControlSpec specs[SoundParameters::numFields] = {
    { "Waveform", 0.0, false },
    { "Fine Tune", 0.0, true },
    { "Cutoff", 1000.0, false },
    { "Resonance", 0.0, false },
    { "Attack", 0.5, false },
    { "Decay", 0.5, false },
    { "Sustain", 0.0, false },
    { "Release", 0.5, false },
    { "Drive", 0.0, false },
    { "Volume", 0.25, false }
};
} // namespace

DemoPanel::DemoPanel (DemoEngine& engine) noexcept
{
    for (int i = 0; i < SoundParameters::numFields; ++i)
    {
        const auto field = (SoundParameters::Field) i;
        controls[(size_t) i].Bind (engine, field, PanelLayout::controls[i].name, specs[i].displayName);
        ids[(size_t) i].store (noControl);
    }
}

int DemoPanel::Build (OxHost& host, const SoundParameters& sound)
{
    int made = 0;

    for (int i = 0; i < SoundParameters::numFields; ++i)
    {
        const auto& place = PanelLayout::controls[i];
        const auto& spec = specs[i];
        const auto& range = SoundParameters::ranges[i];
        auto* control = &controls[(size_t) i];
        int id = noControl;

        switch (place.kind)
        {
            case PanelLayout::Kind::knob:
                id = host.CreateKnob (control, range.minimum, range.maximum, range.defaultValue);

                if (id < 0)
                    break;

                host.SetKnobRotaryRange (id, PanelLayout::knobStartDegrees, PanelLayout::knobEndDegrees);
                // Records the default (the control menu's "Return To Default Value").
                host.SetKnobRange (id, range.minimum, range.maximum, range.defaultValue, spec.centred ? 1 : 0, 0);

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

            default:
                break;
        }

        if (id < 0)
            continue;

        // The default theme's skin; the framework switches it with the theme.
        host.SetControlSkin (id, place.darkSkin);
        host.SetControlSize (id, place.box.width, place.box.height);
        host.SetControlPosition (id, place.box.x, place.box.y);
        host.MakeControlAutomatable (id, i);

        ids[(size_t) i].store (id);
        ++made;
    }

    ShowValues (host, sound);
    return made;
}

void DemoPanel::Forget() noexcept
{
    for (auto& id : ids)
        id.store (noControl);
}

void DemoPanel::ShowValues (OxHost& host, const SoundParameters& sound) const noexcept
{
    for (int i = 0; i < SoundParameters::numFields; ++i)
    {
        const int id = ids[(size_t) i].load();

        if (id < 0)
            continue;

        // A control already holding the value (its own, in more digits than
        // the sound keeps) keeps it, so a restored panel saves the same again.
        const double value = sound.Get ((SoundParameters::Field) i);
        const double held = controls[(size_t) i].GetLastValueSent();
        const bool same = std::isfinite (held) && (float) held == (float) value;

        host.SetControlValue (id, same ? held : value, false);
    }
}

void DemoPanel::ShowWaveform (OxHost& host, SoundParameters::Waveform waveform) const noexcept
{
    const int id = GetControlId (SoundParameters::Field::waveform);

    if (id >= 0)
        host.SetControlValue (id, (double) (int) waveform, false);
}

DemoControl* DemoPanel::Find (ModuleControl* control) noexcept
{
    for (auto& c : controls)
        if (control == &c)
            return &c;

    return nullptr;
}

int DemoPanel::GetControlId (SoundParameters::Field field) const noexcept
{
    const int index = (int) field;
    return index >= 0 && index < SoundParameters::numFields ? ids[(size_t) index].load() : noControl;
}
