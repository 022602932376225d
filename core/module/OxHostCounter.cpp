// The host object: the digit counter block (entries 103 to 106).
//
// The module may change a counter's segments and placement from any of its
// threads. Each change edits the counter's segment state in its own slot of
// the update queue (under the queue's lock, without allocating), so changes
// keep their order; the message thread shows the result at once when it made
// the change, otherwise at the queue's next tick. An id that names no counter
// makes an entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxDigitalCounter.h"

namespace
{
// Calls change (counter) while the counter cannot be deleted, without waiting.
template <typename Function>
void withCounter (OxCore* core, int id, Function change)
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return;

    container->WithControlById (id, [&change] (OxComponent& control)
    {
        if (auto* counter = dynamic_cast<OxDigitalCounter*> (&control))
            change (*counter);
    });
}
} // namespace

int OxHost::CreateDigitalCounter (ModuleControl* control, int digits)                               // 103
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    // Digit counts outside 1..9 are limited to it (SetDigitCount): no cells
    // at all would divide by zero, and 10 digits no longer fit an int.
    auto counter = std::make_unique<OxDigitalCounter> (core);
    auto* made = counter.get();
    const auto id = WidgetEntries::AddCreatedControl (core, std::move (counter), control);

    if (id >= 0)
        made->SetDigitCount (digits);

    return id;
}

void OxHost::ClearCounterSegments (int id, int cell)                                                 // 104
{
    withCounter (core, id, [cell] (OxDigitalCounter& counter) { counter.ClearSegments (cell); });
}

void OxHost::SetCounterSegments (int id, int cell, int mask)                                         // 105
{
    withCounter (core, id, [cell, mask] (OxDigitalCounter& counter) { counter.SetSegments (cell, mask); });
}

void OxHost::SetCounterJustification (int id, int moduleJustificationCode)                           // 106
{
    withCounter (core, id, [moduleJustificationCode] (OxDigitalCounter& counter)
    {
        counter.SetModuleJustification (moduleJustificationCode);
    });
}
