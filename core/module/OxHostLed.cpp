// The host object: the LED block (entries 98 to 101).
//
// The module may flash, blink and stop an LED from any of its threads. On
// the message thread the LED changes at once; from another thread the change
// waits in the LED's own slot of the update queue (posting neither allocates
// nor waits beyond the queue's lock), because the blink timer is started and
// stopped on the message thread only. An id that names no LED makes an entry
// do nothing.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxLED.h"

namespace
{
// Calls change (led) while the LED cannot be deleted, without waiting.
template <typename Function>
void withLed (OxCore* core, int id, Function change)
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return;

    container->WithControlById (id, [&change] (OxComponent& control)
    {
        if (auto* led = dynamic_cast<OxLED*> (&control))
            change (*led);
    });
}
} // namespace

int OxHost::CreateLED (ModuleControl* control)                                                      // 98
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxLED> (core), control);
}

void OxHost::FlashLED (int id, int ms)                                                               // 99
{
    withLed (core, id, [ms] (OxLED& led) { led.FlashThreadSafe (ms); });
}

void OxHost::BlinkLED (int id, int periodMs, int onMs)                                               // 100
{
    withLed (core, id, [periodMs, onMs] (OxLED& led) { led.BlinkThreadSafe (periodMs, onMs); });
}

void OxHost::StopLED (int id)                                                                        // 101
{
    withLed (core, id, [] (OxLED& led) { led.StopBlinkingThreadSafe(); });
}
