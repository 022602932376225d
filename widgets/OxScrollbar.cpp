/*
 * Lets a module drive a JUCE scrollbar and hear only of the moves its user makes. Changes of
 * range, visible size and start go to JUCE without notification, and the start JUCE ends up with
 * is kept in startKnownToModule. A move by the user arrives in scrollBarMoved, which compares it
 * with that start before it writes the position and sends the event. Drawing goes through the
 * embedded look and feel, which is set only after the earlier one has been noted.
 */
#include "widgets/OxScrollbar.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"

#include <climits>
#include <cmath>

OxScrollbarLookAndFeel::OxScrollbarLookAndFeel()
{
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (defaultThumbColour));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (defaultBackgroundColour));
}

void OxScrollbarLookAndFeel::SetThumbCornerSize (float size) noexcept
{
    thumbCornerSize = size > 0.0f ? size : 0.0f;
}

juce::uint32 OxScrollbarLookAndFeel::Lighten (juce::uint32 argb) noexcept
{
    // Works on what is missing to 255 and keeps four fifths of it: 0x7a is 122, so 255 - 133 * 0.8
    // = 148.6, cut to 148, and the default thumb 0xff7a7a7a becomes 0xff949494.
    const auto lighter = [] (juce::uint32 component)
    {
        return (juce::uint32) (255.0 - (255.0 - (double) component) * 0.8);
    };

    return (argb & 0xff000000u)
         | (lighter ((argb >> 16) & 0xff) << 16)
         | (lighter ((argb >> 8) & 0xff) << 8)
         | lighter (argb & 0xff);
}

juce::Rectangle<int> OxScrollbarLookAndFeel::ThumbArea (juce::Rectangle<int> thumb) noexcept
{
    const auto side = [] (int length) { return length - 2 < 3 ? 0 : length - 2; };
    return { thumb.getX() + 1, thumb.getY() + 1, side (thumb.getWidth()), side (thumb.getHeight()) };
}

void OxScrollbarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                            bool isMouseOver, bool)
{
    // The scrollbar's own colours first, then these.
    const auto background = scrollbar.findColour (juce::ScrollBar::backgroundColourId);

    if (background.getAlpha() != 0)
    {
        g.setColour (background);
        g.fillRect (x, y, width, height);
    }

    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId).getARGB();

    if (isMouseOver)
        thumbColour = Lighten (thumbColour);

    g.setColour (juce::Colour (thumbColour));
    g.fillRoundedRectangle (ThumbArea (thumb).toFloat(), thumbCornerSize);
}

//==============================================================================
OxScrollbar::OxScrollbar (OxCore* o, bool verticalBar)
    : juce::ScrollBar (verticalBar),
      OxComponent (o, this),
      previousLookAndFeel (&getLookAndFeel())
{
    setLookAndFeel (&scrollbarLookAndFeel);
    addListener (this);
    UpdateMouseInterception();
}

// The reference to the earlier look and feel is weak: if that one is gone already, null is set and
// JUCE goes back to the inherited one.
OxScrollbar::~OxScrollbar()
{
    removeListener (this);

    // The embedded look and feel goes with the members: put the earlier one back first.
    setLookAndFeel (previousLookAndFeel.get());
}

void OxScrollbar::SetRange (int minimum, int maximum)
{
    // A maximum below the minimum gives a range without length. Setting the
    // range limits re-constrains the visible range and re-lays the thumb.
    setRangeLimits ((double) minimum, (double) juce::jmax (minimum, maximum), juce::dontSendNotification);
    // With range 0 to 100, start 80 and size 20, a new maximum of 50 pulls the start back to 30,
    // and 30 is what gets noted.
    moduleMovedTo (getCurrentRangeStart());
}

void OxScrollbar::SetVisibleSize (int size)
{
    // The start is held while the far end moves. Near the limit JUCE shifts it back: in 0 to 100,
    // start 90 with size 30 becomes 70, so it is read again afterwards.
    const double start = getCurrentRangeStart();
    setCurrentRange (juce::Range<double> (start, start + (double) size), juce::dontSendNotification);
    moduleMovedTo (getCurrentRangeStart());
}

void OxScrollbar::SetStart (int start)
{
    setCurrentRangeStart ((double) start, juce::dontSendNotification);
    moduleMovedTo (getCurrentRangeStart());
}

void OxScrollbar::SetStep (int step)
{
    setSingleStepSize ((double) step);
}

void OxScrollbar::SetThumbColour (juce::uint32 argb)
{
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (argb));
    repaint();
}

void OxScrollbar::SetBackgroundColour (juce::uint32 argb)
{
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (argb));
    repaint();
}

void OxScrollbar::SetCornerSize (double size)
{
    scrollbarLookAndFeel.SetThumbCornerSize ((float) size);
    repaint();
}

void OxScrollbar::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // JUCE announces the user's moves later: a start the module has set
    // meanwhile (or been told already) is not announced.
    if (newRangeStart == startKnownToModule)
        return;

    // Noted before the check for a control and before truncation, so the comparison above works on
    // the exact start: a move from 3.2 to 3.7 is still announced, as 3.
    startKnownToModule = newRangeStart;

    auto* control = GetModuleControl();

    if (control == nullptr)
        return;

    // Limited before the cast, since converting a double outside int's range is undefined in C++.
    const auto position = (int32_t) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (newRangeStart));
    // The field is written before the event, so a module that reads it while handling the event
    // finds the new position.
    GetModuleControlFields (*control).scrollbarPosition = position;
    control->ControlEvent (positionChangedEvent, 0.0, position, 0, 0, nullptr);
}

void OxScrollbar::DeleteSelf()
{
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

//==============================================================================
void OxScrollbar::mouseMove (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseMove (e);
    ForwardMouseMove (e);
}

void OxScrollbar::mouseExit (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseExit (e);
    ForwardMouseExit (e);
}

void OxScrollbar::mouseDown (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseDown (e);
    ForwardMouseDown (e);
}

void OxScrollbar::mouseDrag (const juce::MouseEvent& e)
{
    // The thumb follows the mouse first, so the start is already the new one when the event is
    // forwarded; scrollBarMoved itself comes later.
    juce::ScrollBar::mouseDrag (e);
    ForwardMouseDrag (e);
}

void OxScrollbar::mouseUp (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseUp (e);
    ForwardMouseUp (e);
}

void OxScrollbar::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::ScrollBar::mouseDoubleClick (e);
    ForwardMouseDoubleClick (e);
}
