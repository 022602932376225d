// The host object: the canvas block (entries 194 to 197).
//
// The create entry makes a component and so acts only on the message thread.
// Entry 195 changes the component's transform: it runs on the message thread,
// at once there, otherwise posted (looking the canvas up again). The repaint
// entries, 196 and 197, may come from any of the module's threads: the canvas
// is found in the registry without waiting and its thread-safe Repaint queues
// the repaint off the message thread. An id that names no canvas makes an
// entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/ModuleInterface.h"
#include "core/module/WidgetEntries.h"
#include "widgets/OxCanvas.h"

namespace
{
void repaintCanvas (OxCore* core, int id, juce::Rectangle<int> area)
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return;

    container->WithControlById (id, [area] (OxComponent& control)
    {
        if (auto* canvas = dynamic_cast<OxCanvas*> (&control))
            canvas->Repaint (area, false);
    });
}
} // namespace

int OxHost::CreateCanvas (ModuleCanvasControl* control, int width, int height)                       // 194
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxCanvas> (core, width, height), control);
}

void OxHost::SetCanvasHalfScale (int id, bool half)                                                  // 195
{
    WidgetEntries::ChangeWidget<OxCanvas> (core, id, [half] (OxCanvas& canvas) { canvas.SetHalfScale (half); });
}

void OxHost::RepaintCanvas (int id)                                                                  // 196
{
    // An empty area is the whole canvas.
    repaintCanvas (core, id, {});
}

void OxHost::RepaintCanvasArea (int id, int x, int y, int width, int height)                         // 197
{
    // A region without extent holds nothing to repaint (an empty area would
    // mean the whole canvas to Repaint).
    if (width > 0 && height > 0)
        repaintCanvas (core, id, { x, y, width, height });
}
