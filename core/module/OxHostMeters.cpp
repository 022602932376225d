// The host object: the needle meter (entry 102) and the bar meter (entry 193).
//
// A meter is only created here. The module then addresses it through the
// operations on any control: its level through entry 19 (usually from its
// audio thread, once per block: the level is queued without allocating,
// and a newer level replaces one still pending), its skin, position, size
// and visibility through the other entries 20 to 33.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxAnalogVUMeter.h"
#include "widgets/OxVUMeter.h"

int OxHost::CreateAnalogVUMeter (ModuleControl* control)                                            // 102
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxAnalogVUMeter> (core), control);
}

int OxHost::CreateVUMeter (ModuleControl* control)                                                  // 193
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxVUMeter> (core), control);
}
