/*
 * Connects a JUCE slider to the module, the host parameter, the undo steps and the value bubble.
 * The widget is its own listener, so drags and notified setter calls both arrive in
 * sliderValueChanged, which passes them on. showAndSend suppresses the module part of that path
 * and sends the module its value directly. The mouse handlers keep the flags that the bubble and
 * the value setters read, and startedDragging and stoppedDragging bracket a drag.
 */
#include "widgets/OxValueSlider.h"

#include "core/container/OxContainer.h"
#include "core/OxUtils.h"
#include "widgets/SharedValueSource.h"
#include "widgets/ValueWidget.h"

OxValueSlider::OxValueSlider (OxCore* o, juce::Slider::SliderStyle style, bool repaintsOnHover)
    : juce::Slider (style, juce::Slider::NoTextBox),
      OxComponent (o, this),
      hoverRepaints (repaintsOnHover)
{
    valueDrivenTip = true;
    hostAutomation = true;

    setLookAndFeel (this);
    addListener (this);

    // A host saving the panel state on its own thread reads the value there.
    SharedValueSource::Share (getValueObject());
    setBufferedToImage (true);
}

OxValueSlider::~OxValueSlider()
{
    removeListener (this);
    // Bases are destroyed in reverse order, so the LookAndFeel_V4 part goes before the slider
    // part; the slider must stop pointing to it first.
    setLookAndFeel (nullptr);
}

//==============================================================================
void OxValueSlider::DeleteSelf()
{
    OxComponent::DeleteSelf();

    // Out of the registry (and away from its parameter) before it goes, so
    // no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxValueSlider::RestoreState (const juce::ValueTree& state)
{
    ValueWidget::RestoreValueState (*this, state);
}

void OxValueSlider::SaveState (juce::ValueTree& state)
{
    ValueWidget::SaveValueState (*this, state, SharedValueSource::Read (getValueObject()));
}

void OxValueSlider::showAndSend (double value, double moduleValue, bool updateDisplay, bool notifyModule,
                                 bool notifyListeners)
{
    // The slider moves first and the module hears second. With notifyListeners the move still
    // reaches the host and the bubble through sliderValueChanged, while the flag holds back the
    // module, which gets moduleValue below; that may differ from the value shown.
    if (updateDisplay && value != getValue())
    {
        if (notifyListeners)
            ValueWidget::MoveWithoutModuleEcho (*this, suppressNextModuleNotify, value);
        else
            setValue (value, juce::dontSendNotification);
    }

    if (notifyModule)
        ValueWidget::SendValueToModule (*this, moduleValue, false);
}

//==============================================================================
bool OxValueSlider::pressStartsDrag (const juce::MouseEvent& e)
{
    return ! ValueWidget::PressArmsLearn (*this, e) && ! OxUtils::IsPopupClick (e);
}

void OxValueSlider::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    juce::Slider::mouseMove (e);
    ForwardMouseMove (e);
}

void OxValueSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (! hoverRepaints)
    {
        juce::Slider::mouseEnter (e);
        return;
    }

    if (! isEnabled())
        return;

    isHovered = true;
    juce::Slider::mouseEnter (e);
    repaint();
}

void OxValueSlider::mouseExit (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (hoverRepaints)
        isHovered = false;

    juce::Slider::mouseExit (e); // drops the value pop-up

    if (hoverRepaints)
        repaint();

    ForwardMouseExit (e);
}

void OxValueSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Set before the slider sees the press, because JUCE can start the drag and change the value
    // inside its mouseDown, and sliderValueChanged reads the flag.
    mouseIsDown = true;
    wasDoubleClicked = false;

    if (pressStartsDrag (e))
        juce::Slider::mouseDown (e);

    ForwardMouseDown (e);
}

void OxValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (dragMovesValue (e))
    {
        // Raised first, since the slider can report its new value from within mouseDrag and the
        // bubble depends on this flag.
        draggedSinceMouseDown = true;
        juce::Slider::mouseDrag (e);
    }

    ForwardMouseDrag (e);
}

void OxValueSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    draggedSinceMouseDown = false;

    if (ValueWidget::ReleaseOpensControlMenu (*this, e))
    {
        mouseIsDown = false;
        ValueWidget::ShowControlMenuAt (*this, e);

        // The menu took the mouse; it may have left meanwhile.
        if (hoverRepaints)
        {
            isHovered = isMouseOver (true);
            repaint();
        }
    }
    else
    {
        releasedWithoutMenu (e);
    }

    // Runs after the menu too, so that a drag the press had begun still ends. On the path without
    // a menu, mouseIsDown stays set until the slider has finished its release.
    juce::Slider::mouseUp (e);
    mouseIsDown = false;
    wasDoubleClicked = false;
    ForwardMouseUp (e);
}

void OxValueSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    ValueWidget::MoveWithWheel (*this, e, wheel);
}

void OxValueSlider::startedDragging()
{
    // Taken before the drag moves the slider; stoppedDragging hands it over with the final value
    // as the two ends of the drag.
    dragStartValue = getValue();
    ValueWidget::BeginValueDrag (*this);
    gestureStartPending = true;
}

void OxValueSlider::stoppedDragging()
{
    ValueWidget::EndValueDrag (*this, dragStartValue, getValue());
    // A drag that changed nothing leaves the flag up; cleared here, it cannot label a later wheel
    // or setter change as the start of a gesture.
    gestureStartPending = false;
}

void OxValueSlider::enablementChanged()
{
    // Copied for threads that may not call isEnabled(). JUCE also calls this when a parent is
    // enabled or disabled, and parentHierarchyChanged covers a move to another parent.
    enabledWithParents = isEnabled();
    juce::Slider::enablementChanged();
}

void OxValueSlider::parentHierarchyChanged()
{
    enabledWithParents = isEnabled();
    juce::Slider::parentHierarchyChanged();
}

void OxValueSlider::sliderValueChanged (juce::Slider*)
{
    // A value the module set itself is not sent back to it (the setter
    // clears the flag once the slider has moved).
    if (mayNotifyModule() && ! suppressNextModuleNotify)
        ValueWidget::SendValueToModule (*this, getValue(), gestureStartPending);

    // The first reported change uses up the flag, whether or not it went to the module, so later
    // changes in the same drag are sent without it.
    gestureStartPending = false;

    // Outside the check above, so the host also hears a value whose echo to the module was held
    // back.
    ValueWidget::PushValueToHost (*this);

    if (owner != nullptr)
        ValueWidget::ShowValueTooltip (*this, mouseIsDown.load(), draggedSinceMouseDown, wasDoubleClicked);
}
