#pragma once

#include "widgets/OxComponent.h"

#include <atomic>

/** The base of the value widgets built on a JUCE slider: the knob (OxKnob),
    the slider (OxSlider) and the switch (OxSwitch).

    A juce::Slider with the control base that listens to itself and is its
    own look and feel (each widget draws its slider its own way). It holds
    what the three do alike with the mouse and around a change:

    - a press (unless a hook keeps it from the slider), a drag, a release
      that may open the control menu, the wheel, hovering, each forwarded to
      the module as the control base forwards them;
    - JUCE's drag start and end as one undo step or the modified flag and the
      host change gesture (ValueWidget::BeginValueDrag and EndValueDrag);
    - every change the slider reports with notification going to the
      module's control object (the first one of a drag with the gesture-start
      flag), to the host automation parameter and to the value bubble.

    The widgets keep their painting, ranges, value setters and double-click,
    and answer the hooks below. ValueWidget holds the functions all of this
    is made of.

    Message thread, except the flags the value setters read on any thread
    (the mouse being down, the enablement with the parents).
*/
class OxValueSlider : public juce::Slider,
                      public OxComponent,
                      public juce::Slider::Listener,
                      public juce::LookAndFeel_V4
{
public:
    ~OxValueSlider() override;

    /** Whether the mouse is down on the widget. Any thread. */
    bool IsMouseDown() const noexcept { return mouseIsDown.load(); }

    /** Whether the mouse is over a widget that repaints on hover (see the
        constructor); always false for one that does not. */
    bool IsHovered() const noexcept { return isHovered; }

    //==============================================================================
    // OxComponent

    /** Out of the container's registry, then deleted. */
    void DeleteSelf() override;
    bool SavesState() override { return true; }
    void RestoreState (const juce::ValueTree& state) override;
    void SaveState (juce::ValueTree& state) override;
    bool ShowsValueTooltip() override { return true; }
    double GetNormalizedValue() override { return ValueToProportion (getValue()); }
    double GetValue() override { return getValue(); }
    bool IsValueControl() override { return true; }
    bool ShowsControlMenu() override { return true; }
    bool AcceptsMouse() override { return true; }

    //==============================================================================
    // juce::Slider. The mouse handlers do nothing while the widget is disabled.

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    // juce::Slider::Listener
    void sliderValueChanged (juce::Slider*) override;

protected:
    /** Message thread. The owner may be null (a bare widget). A widget that
        repaintsOnHover keeps IsHovered and repaints when the mouse comes and
        goes (and after the control menu). */
    OxValueSlider (OxCore* owner, juce::Slider::SliderStyle style, bool repaintsOnHover);

    //==============================================================================
    // Hooks.

    /** Whether a press goes to the slider (starts its drag). By default not
        when it arms MIDI learn or is a popup-menu click. */
    virtual bool pressStartsDrag (const juce::MouseEvent& e);

    /** Whether a drag goes to the slider. By default every one. */
    virtual bool dragMovesValue (const juce::MouseEvent&) { return true; }

    /** Whether a change the slider reports goes to the module. By default
        always (a value the module set itself never does). */
    virtual bool mayNotifyModule() { return true; }

    /** A release that did not open the control menu, before the slider's
        own release handling. By default nothing. */
    virtual void releasedWithoutMenu (const juce::MouseEvent&) {}

    // The larger of the range's ends.
    double upper() const { return juce::jmax (getMaximum(), getMinimum()); }

    /** The end of a value setter, for a value the widget has checked and
        snapped: with updateDisplay, a slider that stands elsewhere moves to
        it, with synchronous notification but no echo to the module when
        notifyListeners, silently otherwise; then, with notifyModule, the
        module hears moduleValue. The display belongs to the message thread,
        the module notification runs on any. */
    void showAndSend (double value, double moduleValue, bool updateDisplay, bool notifyModule, bool notifyListeners);

    //==============================================================================
    // State the widgets' value setters and double-click handling share.

    std::atomic<bool> mouseIsDown { false };        // read by the value setters on any thread
    std::atomic<bool> enabledWithParents { true };  // isEnabled(), kept for other threads
    bool draggedSinceMouseDown = false;
    bool wasDoubleClicked = false;                  // a widget's double-click reset; its bubble stays (mode 1)

private:
    const bool hoverRepaints;
    bool suppressNextModuleNotify = false;          // set while a value the module set moves the slider
    bool isHovered = false;
    double dragStartValue = 0.0;
    bool gestureStartPending = false;

    JUCE_DECLARE_NON_COPYABLE (OxValueSlider)
};
