#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;

/** What the value widgets built on a JUCE slider share: the knob (OxKnob),
    the slider and the switch. Their base (OxValueSlider) is made of these
    pieces, and each widget uses them for its own rules:

    - value arithmetic: step intervals, snapping, drag extents, skew;
    - the value path of a user change: the module control object, the host
      automation parameter and the value bubble;
    - the bookkeeping around a drag: undo transaction and step, patch
      modified flag, host change gesture;
    - the mouse decisions they make alike: learn arming, the control menu,
      the wheel.

    The arithmetic runs on any thread; everything else on the message thread.
*/
namespace ValueWidget
{
//==============================================================================
// Value arithmetic. Any thread.

/** The step interval of a range with a number of steps: 0 for 0 steps or
    fewer (continuous), the whole range for 1 (only both ends), otherwise the
    range divided into steps - 1 parts. */
double StepInterval (double min, double max, int steps) noexcept;

/** Rounds to the nearest whole number, a tie going to the even one (0.5 -> 0,
    1.5 -> 2, -2.5 -> -2), whatever the floating-point rounding mode. */
double RoundHalfToEven (double value) noexcept;

/** With an interval above 0: the value moved to the nearest point of the grid
    min + k x interval (ties to the even k), then kept within min..upper.
    Without an interval the value is returned unchanged. */
double SnapToStep (double value, double min, double upper, double interval) noexcept;

/** A drag extent in whole pixels: the pixels truncated, then kept within
    smallest..largest. Any double is accepted: not-a-number gives smallest,
    and values beyond the int range are clamped before they are converted. */
int DragExtent (double pixels, int smallest, int largest) noexcept;

/** The skew factor that puts mid at the middle of the travel of min..max:
    ln 0.5 / ln ((mid - min) / (max - min)). Only for min < mid < max;
    otherwise (and for non-finite input) false, and skew is left alone. */
bool SkewForMidPoint (double min, double max, double mid, double& skew) noexcept;

/** Whether a skew factor can be given to a slider: a finite number above 0
    (0, negative or non-finite factors make JUCE's range produce NaN). */
bool IsUsableSkew (double skew) noexcept;

/** Whether a range and its default can be given to a slider: finite ends, a
    finite width (max - min) and a finite default. A range that fails would
    turn every proportion into NaN or infinity, which the host's automation
    and the saved state would then carry. */
bool IsUsableRange (double min, double max, double defaultValue) noexcept;

//==============================================================================
// The value path of a change the slider reports with notification. Message
// thread, unless a function says otherwise.

/** Moves the slider to the value with synchronous notification while the
    flag is set, so that the widget's value path leaves the module alone. The
    flag is cleared when JUCE's setValue returns, not by the value path: a
    value the slider does not take (unchanged, or clamped to where it stands)
    sends no notification, and the flag must not stay set to swallow the next
    user change. */
void MoveWithoutModuleEcho (juce::Slider& slider, bool& suppressModuleNotify, double value);

/** Module control entry 8 with (value, false, true, gestureStart); nothing
    without a module control object. Any thread (the value setters call it on
    the thread they run on). */
void SendValueToModule (OxComponent& control, double value, bool gestureStart);

/** The control's normalized value reported to its host automation parameter:
    only with host automation on, a parameter and outside the standalone
    program; only when it differs from the parameter's stored value (as a
    float); stored without being passed back into the control. */
void PushValueToHost (OxComponent& control);

/** The value bubble of a user change (the edit listener's
    ShowTooltipForControl with mouseIsDown and doubleClicked), for a control of an instance that is on
    screen, when the change came from a drag or with the mouse up. A value
    just set by the module (the control's value-from-module flag) shows no
    bubble; the flag is cleared here. */
void ShowValueTooltip (OxComponent& control, bool mouseIsDown, bool draggedSinceMouseDown, bool doubleClicked);

//==============================================================================
// Around a drag (JUCE's startedDragging and stoppedDragging, which also wrap
// a double-click reset and a wheel step). Message thread.

/** With an instance and "AddUndoForControls" on, the control's edit
    listener begins an undo transaction named "Set " + the display name; with host automation on, a parameter
    and outside the standalone program, the host change gesture opens. */
void BeginValueDrag (OxComponent& control);

/** When the value changed: with an instance and "AddUndoForControls" on, one
    undo step (already applied) reported to the control's edit listener;
    otherwise the listener hears that the patch is modified. Then an
    open host change gesture is closed (not in the standalone program). */
void EndValueDrag (OxComponent& control, double startValue, double endValue);

/** The undo step of a click that changed a value (a switch's step): the
    control's edit listener begins a transaction named "Set " + the display
    name and records an already applied step from oldValue to newValue,
    whatever "AddUndoForControls" says. Nothing without an instance, while the control
    is not undoable, or while the manager is undoing or redoing. */
void RecordClickStep (OxComponent& control, double oldValue, double newValue);

//==============================================================================
// Mouse decisions. Message thread.

/** Whether a press goes to MIDI learn instead of the widget: the left
    button, host automation on, the instance's mapping manager learning, and
    the manager taking the control (ArmLearnForControl). */
bool PressArmsLearn (OxComponent& control, const juce::MouseEvent& e);

/** Whether a release opens the control menu: the control offers one, the
    event is a popup-menu click (OxUtils::IsPopupClick) and the mouse has not
    moved since it went down. */
bool ReleaseOpensControlMenu (OxComponent& control, const juce::MouseEvent& e);

/** Opens the control menu at the event's position in screen coordinates
    (through every parent's position and transform). */
void ShowControlMenuAt (OxComponent& control, const juce::MouseEvent& e);

/** Whether the wheel may change values ("bMouseWheelingOverControlsAdjustsValue"). */
bool WheelAdjustsValues();

/** The wheel as the widgets use it: with Ctrl held, the vertical delta is
    divided by the drag extent (fine steps); otherwise unchanged. */
juce::MouseWheelDetails FineWheel (const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods,
                                   int dragExtent) noexcept;

/** The wheel over a knob, slider or switch: nothing while it is disabled;
    with wheel adjusting off it keeps its value and the wheel goes up to the
    panel (a scrolled view still scrolls over it); otherwise the slider moves
    by the (fine) wheel, and JUCE hands a wheel it does not take to the
    nearest enabled ancestor. */
void MoveWithWheel (juce::Slider& slider, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

//==============================================================================
// The slider's module snap and the value state the widgets save.

/** With an interval above 0: min + interval x floor ((value - min) / interval
    + 0.5), halves going up, then kept within min..upper (what JUCE's
    NormalisableRange::snapToLegalValue does over that range). Without an
    interval the value is returned unchanged. Any thread. */
double SnapHalfUp (double value, double min, double upper, double interval) noexcept;

/** Writes the value into the state tree under the control's name; nothing
    for a control without a name. The thread the state is saved on (a host's
    own thread too: the widgets hand over the value their shared value
    source holds, never the component's). */
void SaveValueState (OxComponent& control, juce::ValueTree& state, double value);

/** When the state tree has a property named after the control: the control's
    SetValueThreadSafe with it, the display and the module following. The
    thread the state is restored on. */
void RestoreValueState (OxComponent& control, const juce::ValueTree& state);
} // namespace ValueWidget
