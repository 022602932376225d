/*
 * Draws rectangles, ellipses and lines that a module sets up through plain setters. A setter
 * stores its value and then repaints or, for a line setting that changes its extent, runs
 * UpdateLayout, which turns the two points into component bounds. Painting reads the settings
 * through the virtual getters, so a derived class can supply its own values. A line paints in its
 * own coordinates and therefore depends on the margin and position of the last layout.
 */
#include "widgets/OxShapes.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Truncated towards zero, kept within int (a huge margin gives no overflow).
int truncatedToInt (double value) noexcept
{
    // Fractions are dropped on both sides of zero, so 7.5 gives 7 and -2.5 gives -2. The limit
    // comes before the cast because an out-of-range conversion is undefined.
    return (int) juce::jlimit ((double) INT_MIN, (double) INT_MAX, std::trunc (value));
}

float finiteOrZero (float value) noexcept
{
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

//==============================================================================
OxShape::OxShape (OxCore* o)
    : OxForwardingComponent (o)
{
    // No mouse until the module asks for it (host entry 30).
    UpdateMouseInterception();
}

void OxShape::DeleteSelf()
{
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

//==============================================================================
OxFilledShape::OxFilledShape (OxCore* o, juce::uint32 fill, juce::uint32 outline)
    : OxShape (o), fillColour (fill), outlineColour (outline)
{
}

void OxFilledShape::SetFillColour (juce::uint32 argb)
{
    fillColour = argb;
    repaint();
}

void OxFilledShape::SetOutlineColour (juce::uint32 argb)
{
    outlineColour = argb;
    repaint();
}

void OxFilledShape::SetOutlineThickness (int thickness)
{
    outlineThickness = thickness;
    repaint();
}

//==============================================================================
OxRectangle::OxRectangle (OxCore* o)
    : OxFilledShape (o, 0xff000000, 0xff000000)
{
}

void OxRectangle::SetCornerSize (int size)
{
    cornerSize = size;
    repaint();
}

void OxRectangle::paint (juce::Graphics& g)
{
    const auto corner = (float) GetCornerSize();
    const auto bounds = getLocalBounds();

    if (IsVisibleColour (GetFillColour()))
    {
        g.setColour (juce::Colour (GetFillColour()));

        if (corner <= 0.0f)
            g.fillRect (bounds);
        else
            g.fillRoundedRectangle (bounds.toFloat(), corner);
    }

    const int thickness = GetOutlineThickness();

    if (IsVisibleColour (GetOutlineColour()) && thickness > 0)
    {
        g.setColour (juce::Colour (GetOutlineColour()));

        if (corner <= 0.0f)
        {
            // drawRect draws its border inwards from the edge, so square corners need no inset.
            g.drawRect (bounds, thickness);
        }
        else
        {
            // A stroke is centred on its path: inset by half the thickness so
            // the whole border lies inside, its outer edge on the fill's edge.
            const float half = (float) thickness * 0.5f;
            // A corner of 10 with a thickness of 4 strokes at inset 2 with radius 8, so the outer
            // edge has radius 10 again. A border more than twice as thick as the corner size would
            // give a negative radius, hence the floor of 0.
            g.drawRoundedRectangle (bounds.toFloat().reduced (half), std::max (0.0f, corner - half), (float) thickness);
        }
    }
}

//==============================================================================
OxEllipse::OxEllipse (OxCore* o)
    : OxFilledShape (o, 0xffa5a5a5, 0xff232323)
{
}

void OxEllipse::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (IsVisibleColour (GetFillColour()))
    {
        g.setColour (juce::Colour (GetFillColour()));
        g.fillEllipse (bounds);
    }

    const auto thickness = (float) GetOutlineThickness();

    if (IsVisibleColour (GetOutlineColour()) && thickness > 0.0f)
    {
        // The stroke is centred on the ellipse inset by half its thickness,
        // so it stays inside the bounds.
        g.setColour (juce::Colour (GetOutlineColour()));
        // In bounds of 100 by 60 a thickness of 4 gives an ellipse at 2, 2 of 96 by 56. A border
        // thicker than the bounds leaves a side of 0, not a negative one.
        g.drawEllipse (thickness * 0.5f, thickness * 0.5f,
                       std::max (0.0f, bounds.getWidth() - thickness),
                       std::max (0.0f, bounds.getHeight() - thickness), thickness);
    }
}

//==============================================================================
OxLine::OxLine (OxCore* o)
    : OxShape (o)
{
}

float OxLine::MarginFor (float minimumMargin, float lineThickness, bool withArrow, float headWidth) noexcept
{
    // A thickness of 6 gives 3 without an arrow; with a head 20 wide the margin becomes 10.
    float m = std::max (minimumMargin, finiteOrZero (lineThickness) * 0.5f);

    if (withArrow)
        m = std::max (m, finiteOrZero (headWidth) * 0.5f);

    return m;
}

juce::Rectangle<int> OxLine::BoundsFor (int startX, int startY, int endX, int endY, float m) noexcept
{
    // Worked in double so that the distance between far-apart int points cannot overflow. From 10,
    // 20 to 50, 20 with margin 2.5 the corner is 7, 17 and the size 45 by 5.
    const double twice = std::trunc (2.0 * (double) m);

    return { truncatedToInt ((double) std::min (startX, endX) - m),
             truncatedToInt ((double) std::min (startY, endY) - m),
             truncatedToInt (std::abs ((double) startX - (double) endX) + twice),
             truncatedToInt (std::abs ((double) startY - (double) endY) + twice) };
}

void OxLine::UpdateMargin()
{
    margin = MarginFor (GetMinimumMargin(), GetThickness(), HasArrow(), GetArrowWidth());
}

void OxLine::UpdatePosition()
{
    setTopLeftPosition (BoundsFor (GetStartX(), GetStartY(), GetEndX(), GetEndY(), margin).getPosition());
}

void OxLine::UpdateSize()
{
    const auto bounds = BoundsFor (GetStartX(), GetStartY(), GetEndX(), GetEndY(), margin);
    setSize (bounds.getWidth(), bounds.getHeight());
}

void OxLine::UpdateLayout()
{
    // The margin comes first since position and size are both computed from it.
    UpdateMargin();
    UpdatePosition();
    UpdateSize();

    if (auto* control = GetModuleControl())
    {
        // Read back from the component, not computed again, so the result of an overridden step is
        // what gets reported.
        const auto bounds = getBounds();
        WriteLineBounds (*control, { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
    }

    // JUCE does not repaint when the bounds stay the same, as when start and end are swapped; the
    // arrow would then keep pointing the old way.
    repaint();
}

void OxLine::SetColour (juce::uint32 argb)
{
    colour = argb;
    repaint();
}

void OxLine::SetThickness (float newThickness)
{
    thickness = newThickness;
    UpdateLayout();
}

void OxLine::SetStart (int x, int y)
{
    x1 = x;
    y1 = y;
    UpdateLayout();
}

void OxLine::SetEnd (int x, int y)
{
    x2 = x;
    y2 = y;
    UpdateLayout();
}

void OxLine::SetPoints (int startX, int startY, int endX, int endY)
{
    // The area the line covered is repainted before it moves, so it leaves no trail.
    if (auto* parent = getParentComponent())
        parent->repaint (getBoundsInParent().expanded (1));

    // All four coordinates are set before one layout, so no bounds are written for a half-moved
    // line.
    x1 = startX;
    y1 = startY;
    x2 = endX;
    y2 = endY;
    UpdateLayout();
}

void OxLine::SetArrow (bool on)
{
    arrow = on;
    UpdateLayout();
}

void OxLine::SetArrowWidth (float width)
{
    arrowWidth = width;
    UpdateLayout();
}

void OxLine::SetArrowLength (float length)
{
    // The length does not change the margin.
    arrowLength = length;
    repaint();
}

void OxLine::paint (juce::Graphics& g)
{
    const float t = GetThickness();

    // Written as a negation so that a thickness that is not a number draws nothing too.
    if (! (t > 0.0f) || ! IsVisibleColour (GetColour()))
        return;

    g.setColour (juce::Colour (GetColour()));

    // An arrow without width or length falls back to the plain line, although HasArrow still
    // counts in the margin.
    const bool head = HasArrow() && GetArrowWidth() > 0.0f && GetArrowLength() > 0.0f;
    const int startX = GetStartX(), startY = GetStartY(), endX = GetEndX(), endY = GetEndY();

    if (! head)
    {
        // Straight lines as rectangles, crisp on the pixel grid; two
        // coinciding points are a vertical line of length 0 and draw nothing.
        if (startX == endX)
        {
            g.fillRect (juce::Rectangle<float> (margin - t * 0.5f, margin, t, (float) std::abs ((double) startY - endY)));
            return;
        }

        if (startY == endY)
        {
            g.fillRect (juce::Rectangle<float> (margin, margin - t * 0.5f, (float) std::abs ((double) startX - endX), t));
            return;
        }
    }

    // The points are in the parent's coordinates; taking off the component's own position makes
    // them local.
    const juce::Line<float> segment ((float) ((double) startX - getX()), (float) ((double) startY - getY()),
                                     (float) ((double) endX - getX()), (float) ((double) endY - getY()));

    if (head)
        g.drawArrow (segment, t, GetArrowWidth(), GetArrowLength());
    else
        g.drawLine (segment, t);
}
