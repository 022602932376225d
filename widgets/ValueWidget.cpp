/*
 * Holds the shared behaviour of value controls as free functions without state of their own: what
 * must be remembered, such as an open gesture or a value that came from the module, sits in flags
 * on the control. The arithmetic part turns a range and a step count into an interval, snaps
 * values to it and rejects unusable numbers. The rest carries a change outward to the module, the
 * host, the value bubble and the undo history. A drag calls BeginValueDrag before it moves and
 * EndValueDrag after, so that the undo transaction and host gesture opened first are the ones
 * completed.
 */
#include "widgets/ValueWidget.h"

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxUtils.h"
#include "core/ProcessKind.h"
#include "mapping/ControlMappingManager.h"
#include "widgets/OxComponent.h"
#include "widgets/ValueEditListener.h"

#include <cmath>
#include <limits>

namespace ValueWidget
{
double StepInterval (double min, double max, int steps) noexcept
{
    // Zero means continuous: the snapping functions return the value unchanged for it.
    if (steps <= 0)
        return 0.0;

    if (steps == 1)
        return max - min;

    // Steps count positions, both ends included: 11 steps over 0 to 10 are 1 apart. A single step
    // is handled above because it would divide by zero.
    return (max - min) / (steps - 1);
}

double RoundHalfToEven (double value) noexcept
{
    // std::round takes halves away from zero; a half goes to the even
    // neighbour instead, which is twice the rounded half of the value.
    if (std::abs (value - std::trunc (value)) == 0.5)
        return 2.0 * std::round (value / 2.0);

    // Halves never get here: 2.5 became 2 * round(1.25) = 2 above, and 3.5 became 2 * round(1.75)
    // = 4.
    return std::round (value);
}

double SnapToStep (double value, double min, double upper, double interval) noexcept
{
    // Written as a negation so that a NaN interval also means no snapping.
    if (! (interval > 0.0))
        return value;

    // With min 0 and interval 0.5, 1.25 lies 2.5 steps up, rounds to 2 and gives 1.0; SnapHalfUp
    // gives 1.5.
    const auto snapped = min + interval * RoundHalfToEven ((value - min) / interval);
    return snapped < min ? min : (snapped > upper ? upper : snapped);
}

int DragExtent (double pixels, int smallest, int largest) noexcept
{
    // NaN fails both comparisons of the clamp below and would reach the int conversion.
    if (std::isnan (pixels))
        return smallest;

    // Clamped while still a double: converting a value beyond the int range
    // (an infinity from a division by zero, say) is undefined.
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    const auto truncated = (int) std::trunc (pixels < lowest ? lowest : (pixels > highest ? highest : pixels));

    return juce::jlimit (smallest, largest, truncated);
}

bool SkewForMidPoint (double min, double max, double mid, double& skew) noexcept
{
    // The midpoint must lie strictly inside the range, which keeps the ratio below between 0 and
    // 1. On false, skew keeps its old value.
    if (! (min < mid && mid < max) || ! std::isfinite (max - min))
        return false;

    // Solves ratio^skew = 0.5: for 0 to 10 with midpoint 2.5, log(0.5) / log(0.25) = 0.5. A ratio
    // that rounds to 0 or 1 gives 0 or an infinity, caught next.
    const auto factor = std::log (0.5) / std::log ((mid - min) / (max - min));

    if (! IsUsableSkew (factor))
        return false;

    skew = factor;
    return true;
}

bool IsUsableSkew (double skew) noexcept
{
    return std::isfinite (skew) && skew > 0.0;
}

bool IsUsableRange (double min, double max, double defaultValue) noexcept
{
    // The difference is tested too: -1e308 and 1e308 are finite, but their distance overflows.
    return std::isfinite (min) && std::isfinite (max) && std::isfinite (max - min) && std::isfinite (defaultValue);
}

//==============================================================================
void MoveWithoutModuleEcho (juce::Slider& slider, bool& suppressModuleNotify, double value)
{
    // Raised before setValue because the synchronous notification runs the listeners before that
    // call returns.
    suppressModuleNotify = true;
    slider.setValue (value, juce::sendNotificationSync);

    // Cleared here: JUCE notifies only when the slider takes a new value.
    suppressModuleNotify = false;
}

void SendValueToModule (OxComponent& control, double value, bool gestureStart)
{
    if (auto* moduleControl = control.GetModuleControl())
        moduleControl->SetValue (value, false, true, gestureStart);
}

void PushValueToHost (OxComponent& control)
{
    if (! control.hostAutomation || control.GetParameter() == nullptr || IsStandaloneProgram())
        return;

    // A panel restore hands the host the final values itself, once.
    if (auto* container = control.GetContainer(); container != nullptr && container->IsRestoringState())
        return;

    // Stored without the parameter's forwarding, so the change is not echoed
    // back into the control; the host hears it once.
    control.PushValueToParameter (false);
}

void ShowValueTooltip (OxComponent& control, bool mouseIsDown, bool draggedSinceMouseDown, bool doubleClicked)
{
    auto* editor = control.GetEditListener();

    // A press that has not moved yet shows no bubble; a drag, or a change with the button up,
    // does.
    if (editor == nullptr || ! control.IsOnScreen() || ! (draggedSinceMouseDown || ! mouseIsDown))
        return;

    // The exchange reads and clears the mark in one step, so it silences one bubble. It comes
    // after the checks above, which leave the mark in place when they return.
    if (! control.valueFromModule.exchange (false))
        editor->ShowTooltipForControl (&control, mouseIsDown, doubleClicked);
}

//==============================================================================
namespace
{
bool recordsUndoSteps()
{
    return OxPrefs::getInstance()->AddUndoForControls;
}
} // namespace

void BeginValueDrag (OxComponent& control)
{
    if (auto* editor = control.GetEditListener(); editor != nullptr && recordsUndoSteps())
        editor->BeginEditTransaction ("Set " + control.GetDisplayName());

    if (control.hostAutomation && control.GetParameter() != nullptr && ! IsStandaloneProgram())
        control.BeginGesture();
}

void EndValueDrag (OxComponent& control, double startValue, double endValue)
{
    // A drag that ends exactly where it began records no step and leaves the modified flag alone.
    if (endValue != startValue)
    {
        if (auto* editor = control.GetEditListener())
        {
            if (recordsUndoSteps())
                editor->RecordEditStep (control, startValue, endValue);
            else
                editor->MarkPatchModified();
        }
    }

    // Outside the value test, since a gesture must be closed even when nothing changed. The open
    // flag decides, not the conditions that BeginValueDrag tested.
    if (control.gestureOpen && ! IsStandaloneProgram())
        control.EndGesture();
}

void RecordClickStep (OxComponent& control, double oldValue, double newValue)
{
    auto* editor = control.GetEditListener();

    // A change made by a running undo or redo must not record a step of its own.
    if (editor == nullptr || ! control.undoable || editor->IsPerformingUndoRedo())
        return;

    // A transaction of its own: otherwise the step would join the previous
    // click's and be undone with it.
    editor->BeginEditTransaction ("Set " + control.GetDisplayName());
    editor->RecordEditStep (control, oldValue, newValue);
}

//==============================================================================
bool PressArmsLearn (OxComponent& control, const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown() || ! control.hostAutomation)
        return false;

    auto* owner = control.GetOwner();
    auto* mapping = owner != nullptr ? owner->GetControlMappingManager() : nullptr;

    // Arming is tried last, so a press outside learn mode changes nothing and returns false.
    return mapping != nullptr && mapping->learning.load() && mapping->ArmLearnForControl (&control, false);
}

bool ReleaseOpensControlMenu (OxComponent& control, const juce::MouseEvent& e)
{
    return control.ShowsControlMenu() && OxUtils::IsPopupClick (e) && ! e.mouseWasDraggedSinceMouseDown();
}

void ShowControlMenuAt (OxComponent& control, const juce::MouseEvent& e)
{
    OxComponent::ShowControlMenu (&control, e.getScreenPosition());
}

bool WheelAdjustsValues()
{
    return OxPrefs::getInstance()->bMouseWheelingOverControlsAdjustsValue;
}

juce::MouseWheelDetails FineWheel (const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods,
                                   int dragExtent) noexcept
{
    auto fine = wheel;

    // With Ctrl and an extent of 250, a delta of 0.5 becomes 0.002. The extent test prevents a
    // division by zero.
    if (mods.isCtrlDown() && dragExtent > 0)
        fine.deltaY /= (float) dragExtent;

    return fine;
}

void MoveWithWheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! slider.isEnabled())
        return;

    // The plain component version passes the wheel on to the parent, so a surrounding view can
    // scroll. Both calls name their class to bypass virtual dispatch: an override that calls this
    // function is not entered again.
    if (! WheelAdjustsValues())
        slider.juce::Component::mouseWheelMove (e, wheel);
    else
        slider.juce::Slider::mouseWheelMove (e, FineWheel (wheel, e.mods, slider.getMouseDragSensitivity()));
}

//==============================================================================
double SnapHalfUp (double value, double min, double upper, double interval) noexcept
{
    if (! (interval > 0.0))
        return value;

    // Adding 0.5 before the floor sends halves upward, also below zero. The next line returns min
    // when upper does not exceed it.
    const auto snapped = min + interval * std::floor ((value - min) / interval + 0.5);
    return snapped <= min || upper <= min ? min : (snapped >= upper ? upper : snapped);
}

void SaveValueState (OxComponent& control, juce::ValueTree& state, double value)
{
    // The name is the property key, so controls without one are skipped, and two sharing a name in
    // one tree would overwrite each other.
    if (control.GetName().isNotEmpty())
        state.setProperty (juce::Identifier (control.GetName()), value, nullptr);
}

void RestoreValueState (OxComponent& control, const juce::ValueTree& state)
{
    if (control.GetName().isEmpty())
        return;

    const juce::Identifier key (control.GetName());

    // A missing property leaves the control as it is; read without this test, it would convert to
    // 0.
    if (state.hasProperty (key))
        control.SetValueThreadSafe ((double) state[key], true, true, false, false);
}
} // namespace ValueWidget
