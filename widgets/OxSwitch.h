#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxValueSlider.h"

#include <atomic>

/** The multi-position switch the module creates with host entry 71.

    A linear value slider (OxValueSlider: the mouse, the drag's bookkeeping
    and the value path of a change) that draws only the linear slider its own
    way and repaints on hover: one whole picture per position, from the skin's
    "state0", "state1", ... The skin's "direction" ("vertical", or anything
    else for horizontal) decides which way a drag moves it.

    A click without moving steps to the next position and turns round at
    either end (three positions: 0, 1, 2, 1, 0, 1, ...) and records an undo
    step "Set " + the display name; a drag moves it directly, 40 pixels (or
    the extent host entry 73 sets) covering every position. Every change goes
    to the module's control object (entry 8, the first one of a press with the
    gesture-start flag), to the host automation parameter (plug-ins, without
    echo) and to the value bubble.

    Message thread, except the value setters' module notification, which runs
    on whatever thread the control base's thread-safe setters are called from
    (it reads the range and the mouse and enablement flags, and calls the
    module only), and GetNumSteps, which hosts ask from any thread.
*/
class OxSwitch : public OxValueSlider
{
public:
    /** The range before a skin gives the number of positions. */
    static constexpr double provisionalMaximum = 1000000.0;

    /** Drag extent of the whole travel at speed 1, and its limits. */
    static constexpr int pixelsAtSpeedOne = 40;
    static constexpr int smallestDragExtent = 5;
    static constexpr int largestDragExtent = 1000;

    /** Message thread. The owner may be null (a bare switch). */
    explicit OxSwitch (OxCore* owner);
    ~OxSwitch() override;

    //==============================================================================
    // What the host entries do.

    /** The default for "Return To Default Value" and the automation
        parameter (marked present), which double-click and Alt-click also
        return to. The value itself stays. Message thread. */
    void SetDefault (double newDefault);

    /** The drag extent of the whole travel: 40 / speed pixels, truncated,
        within 5..1000; a speed of 0 or less (or not a number) gives 5.
        Message thread. */
    void SetSensitivity (double speed);

    /** Number of pictures loaded from the skin (0 before a skin). Any thread. */
    int GetPositionCount() const noexcept { return positionCount.load(); }

    //==============================================================================
    // Arithmetic, free of any component.

    /** Where a click moves a switch of that many positions (above 0) standing
        at current (truncated to a whole position), stepping in direction
        (+1 or -1): one step on, turning round at either end; direction
        becomes the one for the following click. */
    static double NextClickPosition (double current, int positionCount, int& direction) noexcept;

    /** The drag extent for a speed (see SetSensitivity). */
    static int DragExtentForSpeed (double speed) noexcept;

    //==============================================================================
    // OxComponent

    /** Takes "state0", "state1", ... until a number is missing (pictures that
        do not load are skipped, the others packed), the direction, and the
        range 0..count - 1 when there are two pictures or more; a value not
        below the count goes back to 0, which also becomes the default. */
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "switch"; }

    /** Any thread for the module notification (display updates belong to
        the message thread). Dropped while the mouse is down on the switch.
        The value is rounded to a whole number, ties to even, not clamped:
        the module hears it as rounded, the display clamps it. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** As SetValue for min + (upper - min) x proportion, rounded; also
        dropped while the switch or a parent is disabled. */
    void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** min + (upper - min) x proportion, truncated toward zero: a proportion
        between two positions gives the lower one. A proportion made from a
        position (ValueToProportion) gives that position back, though
        floating-point rounding may have left it a hair below. */
    double ProportionToValue (double proportion) override;

    /** (value - min) / (upper - min) within 0..1, never skewed. */
    double ValueToProportion (double value) override;
    bool IsDiscrete() override { return true; }
    int GetNumSteps() override { return positionCount.load(); }

    //==============================================================================
    // juce::Slider

    /** While MIDI learn is on, a release makes no step, opens no menu and is
        not forwarded (it still ends a drag the press started). */
    void mouseUp (const juce::MouseEvent&) override;

    /** Forwarded only: the two clicks have stepped already. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The module's text for the current value (module control entry 5). */
    juce::String getTooltip() override { return GetValueText(); }

    // juce::LookAndFeel_V4
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

protected:
    /** As the base decides; an Alt-click that returns to the default is noted,
        so that its release makes no click step. */
    bool pressStartsDrag (const juce::MouseEvent& e) override;

    /** Nothing reaches the module while the preset-folder chooser is open. */
    bool mayNotifyModule() override;

    /** A click without moving steps to the next position. */
    void releasedWithoutMenu (const juce::MouseEvent& e) override;

private:
    int stateIndex() const;
    bool mappingIsLearning() const;
    bool pressReturnsToDefault (const juce::MouseEvent& e) const;
    void clickStep();

    juce::OwnedArray<StateImageSet> positionArt;
    std::atomic<int> positionCount { 0 }; // read by hosts on any thread
    int stepDirection = 1;

    // An Alt-click's press has returned the switch to its default: its
    // release makes no click step.
    bool pressReturnedToDefault = false;

    JUCE_DECLARE_NON_COPYABLE (OxSwitch)
};
