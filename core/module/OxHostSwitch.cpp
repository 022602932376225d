// The host object: the switch block (entries 71 to 74).
//
// The module builds its panel and changes its switches on the message thread.
// Setters called from another thread are carried out there later (looking
// the switch up again); the getter answers at once under the registry lock.
// An id that names no switch makes an entry do nothing; the getter then
// answers 0.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxSwitch.h"

namespace
{
template <typename Function>
void changeSwitch (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxSwitch> (core, id, change);
}
} // namespace

int OxHost::CreateSwitch (ModuleControl* control, int defaultValue)                                 // 71
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    // The provisional range holds until a skin gives the number of positions.
    auto newSwitch = std::make_unique<OxSwitch> (core);
    newSwitch->setValue (defaultValue, juce::dontSendNotification);
    newSwitch->SetDefault (defaultValue);
    newSwitch->moduleText = true;
    return WidgetEntries::AddCreatedControl (core, std::move (newSwitch), control);
}

int OxHost::GetSwitchPositionCount (int id)                                                         // 72
{
    return WidgetEntries::ReadWidget<OxSwitch> (core, id, 0, [] (OxSwitch& s) { return s.GetPositionCount(); });
}

void OxHost::SetSwitchSensitivity (int id, double speed)                                            // 73
{
    changeSwitch (core, id, [speed] (OxSwitch& s) { s.SetSensitivity (speed); });
}

void OxHost::SetSwitchDefault (int id, int defaultValue)                                            // 74
{
    changeSwitch (core, id, [defaultValue] (OxSwitch& s) { s.SetDefault (defaultValue); });
}
