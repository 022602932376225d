// The host object: module undo steps and automatable controls (entries 8, 9 and 32).

#include "core/module/OxHost.h"

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/module/ModuleUndo.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"

namespace
{
juce::String textOf (const char* text)
{
    return Utf8Text::FromModuleText (text);
}

// Records a step the module has already applied: the patch is modified, the
// label names a new undo transaction, and the manager performs the step
// (whose first perform does nothing). False when there is no editor shell,
// off the message thread (the undo manager is the message thread's), or while
// the manager is itself undoing or redoing.
bool recordModuleStep (OxCore* core, const char* label, std::unique_ptr<ModuleUndo> step)
{
    auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;

    if (gui == nullptr || ! OxComponent::IsMessageThread())
        return false;

    auto& undoManager = gui->GetUndoManager();

    if (undoManager.isPerformingUndoRedo())
        return false;

    gui->dirty = true;
    gui->undoTransactionName = textOf (label);
    gui->undoTransactionPending = true;

    // Without a transaction of its own the step would join the previous one
    // and be undone with it.
    undoManager.beginNewTransaction (gui->undoTransactionName);
    const bool result = undoManager.perform (step.release());

    // The toolbar shows the modified patch and names the new step.
    gui->RequestToolbarRefresh();
    return result;
}
} // namespace

bool OxHost::PushModuleUndo (const char* name, const char* label,                           // 8
                             const void* beforeData, int beforeLength,
                             const void* afterData, int afterLength)
{
    return recordModuleStep (core, label, std::make_unique<ModuleUndo> (core, textOf (name),
                                                                         0.0, beforeData, beforeLength,
                                                                         0.0, afterData, afterLength));
}

bool OxHost::PushValueUndo (const char* name, const char* label, double before, double after) // 9
{
    return recordModuleStep (core, label, std::make_unique<ModuleUndo> (core, textOf (name),
                                                                         before, nullptr, 0,
                                                                         after, nullptr, 0));
}

void OxHost::MakeControlAutomatable (int id, int automationIndex)                          // 32
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return;

    if (auto control = container->FindControlById (id))
        control->MakeAutomatable (automationIndex);
}
