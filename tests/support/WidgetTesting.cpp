/*
 * Builds JUCE mouse events and calls the component's handlers directly, without a window or the
 * real pointer. A press stores the position, time and modifiers that later drags and releases
 * carry. Each event advances a private clock by 10 ms, so times rise in call order. A drag or
 * release therefore belongs after a press.
 */
#include "support/WidgetTesting.h"

namespace halden::test
{
void FakeMouse::press (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    downAt = at;
    downTime = nextTime();
    buttons = mods;
    dragged = false;
    component.mouseDown (event (at, clicks, downTime));
}

void FakeMouse::dragTo (juce::Point<float> at)
{
    // Set before the event is built, so this drag and the release after it report that the mouse
    // moved, until the next press clears it.
    dragged = true;
    component.mouseDrag (event (at, 1, nextTime()));
}

void FakeMouse::release (juce::Point<float> at, int clicks)
{
    component.mouseUp (event (at, clicks, nextTime()));
}

void FakeMouse::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods);
    release (at);
}

void FakeMouse::doubleClick (juce::Point<float> at)
{
    press (at);
    release (at);
    // The second press and release carry a click count of 2, which handlers can tell from two
    // single clicks.
    press (at, leftButton, 2);
    release (at, 2);
    component.mouseDoubleClick (event (at, 2, nextTime()));
}

void FakeMouse::move (juce::Point<float> at)
{
    // No button is held while hovering, so the modifiers left by an earlier press are dropped.
    buttons = {};
    component.mouseMove (event (at, 1, nextTime()));
}

void FakeMouse::enter (juce::Point<float> at)
{
    buttons = {};
    component.mouseEnter (event (at, 1, nextTime()));
}

void FakeMouse::exit (juce::Point<float> at)
{
    buttons = {};
    component.mouseExit (event (at, 1, nextTime()));
}

void FakeMouse::wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods)
{
    buttons = mods;
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    component.mouseWheelMove (event (at, 1, nextTime()), details);
}

juce::MouseEvent FakeMouse::event (juce::Point<float> at, int clicks, juce::Time when) const
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, when, downAt,
                             downTime, clicks, dragged);
}
} // namespace halden::test
