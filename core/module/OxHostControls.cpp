// The host object: operations on any control by id (entries 19 to 33 and 240;
// entry 32 is in OxHostAutomation.cpp).
//
// Two kinds of entry, because the module may call any of them from any of its
// threads:
// - the thread-safe ones (19, 25 to 28) act at once through the control's
//   thread-safe setters, which queue component changes off the message
//   thread. The module calls them from its process call, so they neither
//   wait nor allocate: the control is found in the registry without a lock
//   (OxContainer::WithControlById), and a deleted control goes only once no
//   such call still holds it. A panel save on another thread does not
//   delay them.
// - the others change components or plain fields that the message thread
//   reads (20, 21, 23, 24, 29 to 31, 33, 240). They run on the message thread:
//   at once there, otherwise posted with the ids, and the posted change looks
//   the controls up again, so a control deleted meanwhile is skipped. A
//   control the module deletes (31) leaves the registry at once and goes
//   once its own callback has returned (OxContainer::RetireControl).

#include "core/module/OxHost.h"

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleName.h"
#include "core/module/PanelChange.h"
#include "core/OxCore.h"
#include "widgets/OxComponent.h"

namespace
{
OxContainer* containerOf (OxCore* core) noexcept
{
    return core != nullptr ? core->GetContainer() : nullptr;
}

// Calls function (control) while the control cannot be deleted, without
// waiting; nothing for an unknown id.
template <typename Function>
void withControl (OxCore* core, int id, Function&& function)
{
    if (auto* container = containerOf (core))
        container->WithControlById (id, std::forward<Function> (function));
}

// Runs change (control) on the message thread; nothing for an unknown id,
// also when the control was deleted before the posted change ran.
template <typename Function>
void changeControl (OxCore* core, int id, Function change)
{
    PanelChange::Run (containerOf (core), [id, change] (OxContainer& container)
    {
        if (auto* control = container.FindControlById (id).get())
            change (container, *control);
    });
}

// Entry 20 on the message thread: true when both controls exist and both
// have components. A component cannot hold itself or one of its own parents.
bool addChild (OxContainer& container, int parentId, int childId)
{
    auto* parent = container.FindControlById (parentId).get();
    auto* child = container.FindControlById (childId).get();
    auto* parentComponent = parent != nullptr ? parent->GetComponent() : nullptr;
    auto* childComponent = child != nullptr ? child->GetComponent() : nullptr;

    if (parentComponent == nullptr || childComponent == nullptr
        || childComponent == parentComponent || childComponent->isParentOf (parentComponent))
        return false;

    return parent->AddChildControl (child);
}

// Entry 21 on the message thread: true when both controls exist and the
// parent has a component.
bool removeChild (OxContainer& container, int parentId, int childId)
{
    auto* parent = container.FindControlById (parentId).get();
    auto* child = container.FindControlById (childId).get();

    if (parent == nullptr || child == nullptr || parent->GetComponent() == nullptr)
        return false;

    parent->RemoveChildControl (child);
    return true;
}

// Entries 20 and 21 from another thread: the answer is what the registry
// holds now (under its lock); the change itself is posted and finds the
// controls again on the message thread.
bool postPairChange (OxCore* core, int parentId, int childId, bool childNeedsComponent,
                     bool (*change) (OxContainer&, int, int))
{
    auto* container = containerOf (core);

    if (container == nullptr)
        return false;

    bool parentHasComponent = false, childAnswers = false;

    container->WithControlById (parentId, [&] (OxComponent& parent) { parentHasComponent = parent.GetComponent() != nullptr; });
    container->WithControlById (childId, [&] (OxComponent& child)
    {
        childAnswers = ! childNeedsComponent || child.GetComponent() != nullptr;
    });

    const bool answer = parentHasComponent && childAnswers && ! (childNeedsComponent && parentId == childId);

    if (answer)
        PanelChange::Run (container, [parentId, childId, change] (OxContainer& c) { change (c, parentId, childId); });

    return answer;
}
} // namespace

void OxHost::SetControlValue (int id, double value, bool leaveAutomationAlone)             // 19
{
    withControl (core, id, [value, leaveAutomationAlone] (OxComponent& control)
    {
        // The parameter keeps the value; neither the host nor the module is
        // told (the module set it, and a value sent back through the
        // parameter's float proportion would not be exactly the one it set).
        if (! leaveAutomationAlone)
            if (auto* parameter = control.GetParameter())
                parameter->StoreValue ((float) control.ValueToProportion (value));

        control.SetValueFromModule (value);
    });
}

bool OxHost::AddChildControl (int parentId, int childId)                                  // 20
{
    if (! OxComponent::IsMessageThread())
        return postPairChange (core, parentId, childId, true, addChild);

    auto* container = containerOf (core);
    return container != nullptr && addChild (*container, parentId, childId);
}

bool OxHost::RemoveChildControl (int parentId, int childId)                               // 21
{
    if (! OxComponent::IsMessageThread())
        return postPairChange (core, parentId, childId, false, removeChild);

    auto* container = containerOf (core);
    return container != nullptr && removeChild (*container, parentId, childId);
}

void OxHost::NoOperation()                                                                 // 22
{
}

void OxHost::SetControlStackIndex (int id, int index)                                     // 23
{
    changeControl (core, id, [index] (OxContainer&, OxComponent& control)
    {
        control.SetStackIndex (index);
    });
}

void OxHost::SetControlTransparency (int id, double amount)                               // 24
{
    // JUCE keeps the alpha in 8 bits and does nothing when that is unchanged.
    changeControl (core, id, [amount] (OxContainer&, OxComponent& control)
    {
        control.SetTransparency (amount);
    });
}

void OxHost::SetControlSkin (int id, const char* skinName)                                // 25
{
    // Read in place: an LED that changes its skin from the process call
    // makes no text.
    const ModuleName name (skinName);

    if (name.IsValid())
        withControl (core, id, [&name] (OxComponent& control) { control.SetSkin (name.Get()); });
}

void OxHost::SetControlEnabled (int id, bool enabled)                                     // 26
{
    withControl (core, id, [enabled] (OxComponent& control) { control.SetEnabled (enabled); });
}

void OxHost::SetControlVisible (int id, bool visible)                                     // 27
{
    withControl (core, id, [visible] (OxComponent& control) { control.SetVisible (visible); });
}

void OxHost::SetControlPosition (int id, int x, int y)                                    // 28
{
    withControl (core, id, [x, y] (OxComponent& control) { control.SetPosition (x, y); });
}

void OxHost::SetControlSize (int id, int width, int height)                               // 29
{
    changeControl (core, id, [width, height] (OxContainer&, OxComponent& control)
    {
        control.SetSize (width, height);
    });
}

void OxHost::SetControlMouseForwarding (int id, bool on)                                  // 30
{
    changeControl (core, id, [on] (OxContainer&, OxComponent& control)
    {
        control.SetMouseForwarding (on);
    });
}

void OxHost::DeleteControl (int id)                                                        // 31
{
    // Out of the registry at once; deleted once the control's own callback
    // (the module may be answering one) has returned.
    changeControl (core, id, [] (OxContainer& container, OxComponent& control)
    {
        container.RetireControl (&control);
    });
}

void OxHost::ClearControlFlag (int id)                                                     // 33
{
    // Only click undo steps read the flag: the control records none any more.
    changeControl (core, id, [] (OxContainer&, OxComponent& control)
    {
        control.undoable = false;
    });
}

void OxHost::SetForwardMouseWhenDisabled (int id, int value)                              // 240
{
    const bool forward = (value & 0xff) != 0;

    changeControl (core, id, [forward] (OxContainer&, OxComponent& control)
    {
        control.SetForwardMouseDownWhenDisabled (forward);
    });
}
