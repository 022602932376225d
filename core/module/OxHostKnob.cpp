// The host object: the knob block (entries 34 to 45).
//
// The module builds its panel and changes its knobs on the message thread.
// Setters called from another thread are carried out there later (looking
// the knob up again); getters answer at once under the registry lock. An id
// that names no knob makes an entry do nothing; getters then answer 0.0.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxKnob.h"

#include <cmath>

namespace
{
template <typename Function>
void changeKnob (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxKnob> (core, id, change);
}

template <typename Function>
double readKnob (OxCore* core, int id, Function read)
{
    const double answer = WidgetEntries::ReadWidget<OxKnob> (core, id, 0.0, read);

    // A knob whose range has no extent has no proportions.
    return std::isfinite (answer) ? answer : 0.0;
}
} // namespace

int OxHost::CreateKnob (ModuleControl* control, double min, double max, double defaultValue)          // 34
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    // The default is the double-click value only: "Return To Default Value"
    // waits for entry 37.
    auto knob = std::make_unique<OxKnob> (core);
    knob->SetRange (min, max, defaultValue, false, 0);
    return WidgetEntries::AddCreatedControl (core, std::move (knob), control);
}

void OxHost::SetKnobRotaryRange (int id, float startDegrees, float endDegrees)                      // 35
{
    changeKnob (core, id, [startDegrees, endDegrees] (OxKnob& knob) { knob.SetRotaryRange (startDegrees, endDegrees); });
}

void OxHost::SetKnobSensitivity (int id, double sensitivity)                                        // 36
{
    changeKnob (core, id, [sensitivity] (OxKnob& knob) { knob.SetSensitivity (sensitivity); });
}

void OxHost::SetKnobRange (int id, double min, double max, double defaultValue, int panlike, int steps) // 37
{
    changeKnob (core, id, [=] (OxKnob& knob)
    {
        if (! knob.SetRange (min, max, defaultValue, panlike != 0, steps))
            return;

        knob.defaultValue = defaultValue;
        knob.hasDefault = true;
    });
}

void OxHost::SetKnobRingSkin (int id, const char* name)                                             // 38
{
    // Copied now: the module's text need not outlive the call.
    const auto skinName = WidgetEntries::ModuleText (name);
    changeKnob (core, id, [skinName] (OxKnob& knob) { knob.SetRingSkin (skinName); });
}

void OxHost::SetKnobRingFollowsValue (int id, int follows)                                         // 39
{
    changeKnob (core, id, [follows] (OxKnob& knob) { knob.SetRingFollowsValue (follows != 0); });
}

void OxHost::SetKnobRingValue (int id, double value)                                                // 40
{
    changeKnob (core, id, [value] (OxKnob& knob) { knob.SetRingValue (value); });
}

void OxHost::SetKnobSkew (int id, double skew, int symmetric)                                       // 41
{
    changeKnob (core, id, [skew, symmetric] (OxKnob& knob) { knob.SetSkew (skew, symmetric != 0); });
}

void OxHost::SetKnobSkewFromMidPoint (int id, double mid)                                           // 42
{
    changeKnob (core, id, [mid] (OxKnob& knob) { knob.SetSkewFromMidPoint (mid); });
}

double OxHost::KnobValueToProportion (int id, double value)                                         // 43
{
    return readKnob (core, id, [value] (OxKnob& knob) { return knob.valueToProportionOfLength (value); });
}

double OxHost::GetKnobProportion (int id)                                                           // 44
{
    return readKnob (core, id, [] (OxKnob& knob) { return knob.valueToProportionOfLength (knob.getValue()); });
}

double OxHost::KnobProportionToValue (int id, double proportion)                                    // 45
{
    return readKnob (core, id, [proportion] (OxKnob& knob) { return knob.proportionOfLengthToValue (proportion); });
}
