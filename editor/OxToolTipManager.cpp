/*
 * Decides when a control gets a value bubble and owns the bubbles it creates. Requests arrive
 * directly through ShowTipFor and EditValue, or through RequestHoverTip, whose timer ends in
 * ShowTipFor with mode 1. Both paths look for the control's existing bubble before adding one.
 * Bubbles turn inactive by themselves and stay reusable until the periodic sweep deletes them.
 */
#include "editor/OxToolTipManager.h"

#include "core/InstanceServices.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/OxToolTip.h"
#include "widgets/OxComponent.h"

OxToolTipManager::OxToolTipManager (GuiManager& owner, PointerAndScreen& mouse)
    : shell (&owner),
      pointer (mouse),
      hoverDelayMs (OxPrefs::getInstance()->tooltipDelayMils)
{
    if (! isTimerRunning (sweepTimerId))
        startTimer (sweepTimerId, sweepIntervalMs);
}

OxToolTipManager::~OxToolTipManager()
{
    Clear();
    stopTimer (sweepTimerId);
    stopTimer (hoverTimerId);
    hoverControl = nullptr;
    shell = nullptr;
}

GuiManager* OxToolTipManager::GetShell() const noexcept
{
    return shell.getComponent();
}

OxComponent* OxToolTipManager::GetHoverControl() const noexcept
{
    return hoverControl.get();
}

juce::Point<int> OxToolTipManager::GetMousePosition() const
{
    return pointer.GetMousePosition();
}

bool OxToolTipManager::MovedAway (juce::Point<int> from, juce::Point<int> to) noexcept
{
    // From (10, 10) to (11, 11) is 1.41, cut to 1, and does not count. To (12, 10) is 2 and does.
    return (int) from.getDistanceFrom (to) >= hoverTolerancePixels;
}

juce::Component* OxToolTipManager::ParentFor (OxComponent& control)
{
    if (auto* editorShell = control.GetGuiManager())
        return editorShell;

    if (auto* component = control.GetComponent())
        return component->getTopLevelComponent();

    return nullptr;
}

OxToolTip* OxToolTipManager::FindTipFor (const OxComponent* control) const
{
    // A bubble whose control is gone also reports null, so a null argument must not be allowed to
    // match it.
    for (const auto& tip : tips)
        if (tip != nullptr && tip->GetControl() == control && control != nullptr)
            return tip.get();

    return nullptr;
}

OxToolTip* OxToolTipManager::addTip (OxComponent& control, bool fromMouse, int mode)
{
    auto* tip = new OxToolTip (&control, ParentFor (control), fromMouse, mode, pointer);
    // The list holds only weak references, so Clear and sweep have to delete the bubbles
    // themselves.
    tips.add (tip);
    return tip;
}

//==============================================================================
void OxToolTipManager::ShowTipFor (OxComponent* control, bool fromMouse, int mode)
{
    if (onTipRequest != nullptr)
        onTipRequest (control, fromMouse);

    if (suspended || control == nullptr || ! control->ShowsValueTooltip() || shell == nullptr || editorOpen)
        return;

    // Runs backwards so that removing an entry does not skip the next one.
    for (int i = tips.size(); --i >= 0;)
    {
        auto* tip = tips.getReference (i).get();

        if (tip == nullptr)
        {
            tips.remove (i);
            continue;
        }

        if (tip->GetControl() != control)
            continue;

        if (tip->IsActive())
        {
            // A bubble shown for another reason takes the new one's settings.
            if ((tip->IsFromMouse() != fromMouse || tip->GetMode() != mode) && ! tip->IsEditing())
            {
                // Off and then on, because SetActive ignores new settings while the bubble is
                // active. With equal settings nothing is done here, as the bubble's own polling
                // picks up the new value.
                tip->SetActive (false, fromMouse, mode);
                tip->SetActive (true, fromMouse, mode);
            }
        }
        else
        {
            tip->SetActive (true, fromMouse, mode);
        }

        return;
    }

    addTip (*control, fromMouse, mode);
}

void OxToolTipManager::EditValue (OxComponent* control)
{
    if (onEditRequest != nullptr)
        onEditRequest (control);

    if (shell == nullptr || control == nullptr)
        return;

    for (const auto& entry : tips)
    {
        if (auto* tip = entry.get(); tip != nullptr && tip->GetControl() == control)
        {
            tip->ShowEditor();
            return;
        }
    }

    // The new bubble starts out active and polling, and ShowEditor stops that at once.
    addTip (*control, false, 0)->ShowEditor();
}

void OxToolTipManager::RequestHoverTip (OxComponent* control)
{
    const auto mouse = GetMousePosition();

    // The pending request stands while the mouse rests on the same control.
    if (control != nullptr && control == hoverControl.get() && ! MovedAway (hoverMousePos, mouse))
        return;

    // Passing null, or a control that wants no bubble, therefore cancels the waiting request.
    stopTimer (hoverTimerId);
    hoverControl = nullptr;

    if (control == nullptr || (! control->ShowsValueTooltip() && ! control->valueDrivenTip))
        return;

    hoverControl = control;
    // Stays fixed while the request stands, so slow drift adds up: two steps of 1 pixel in the
    // same direction reach the limit of 2 and restart the delay.
    hoverMousePos = mouse;
    startTimer (hoverTimerId, hoverDelayMs);
}

void OxToolTipManager::Clear()
{
    // The list is emptied before anything is deleted, so a bubble's destructor that calls back
    // finds no half-deleted entries. Deleting a reference that has become null does nothing.
    const auto all = tips;
    tips.clear();

    for (const auto& entry : all)
        delete entry.get();
}

void OxToolTipManager::SetSuspended (bool shouldBeSuspended)
{
    // Only new ShowTipFor requests are refused. Bubbles already in the list stay there until Clear
    // or a later sweep.
    suspended = shouldBeSuspended;

    if (suspended)
        stopTimer (sweepTimerId);
    else if (! isTimerRunning (sweepTimerId))
        startTimer (sweepTimerId, sweepIntervalMs);
}

//==============================================================================
void OxToolTipManager::timerCallback (int timerId)
{
    if (timerId == sweepTimerId)
    {
        sweep();
    }
    else if (timerId == hoverTimerId)
    {
        if (auto* control = hoverControl.get(); control != nullptr && ! MovedAway (hoverMousePos, GetMousePosition()))
            ShowTipFor (control, false, 1);

        hoverControl = nullptr;
        // The timer would repeat otherwise, and each request is meant to fire once.
        stopTimer (hoverTimerId);
    }
}

void OxToolTipManager::sweep()
{
    for (int i = tips.size(); --i >= 0;)
    {
        auto* tip = tips.getReference (i).get();

        if (tip == nullptr)
        {
            tips.remove (i);
            continue;
        }

        // IsActive deactivates a bubble whose control or component went.
        if (! tip->IsActive())
        {
            tips.remove (i);
            delete tip;
        }
    }
}
