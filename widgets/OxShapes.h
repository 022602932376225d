#pragma once

#include "widgets/OxForwardingComponent.h"

/** What the three drawn shapes (rectangle, ellipse, line) share: a plain
    component with the control base, no value and no skin.

    A new shape lets every click through, to itself and to its children;
    mouse events reach it only once the module turns on mouse forwarding
    (host entry 30), and are then handed to the module control object as the
    control base forwards them. The control base's weak-reference master is
    the anchor through which host entries reach the shape; it is cleared
    when the shape goes.

    Message thread.
*/
class OxShape : public OxForwardingComponent
{
public:
    /** Message thread. The owner may be null (a bare shape). */
    explicit OxShape (OxCore* owner);

    // The control base.
    void DeleteSelf() override;

protected:
    static bool IsVisibleColour (juce::uint32 argb) noexcept { return (argb >> 24) != 0; }

private:
    JUCE_DECLARE_NON_COPYABLE (OxShape)
};

//==============================================================================
/** A shape with an interior and a border: the rectangle and the ellipse.
    A thickness of 0 or less draws no border. Message thread. */
class OxFilledShape : public OxShape
{
public:
    virtual juce::uint32 GetFillColour() const { return fillColour; }
    virtual juce::uint32 GetOutlineColour() const { return outlineColour; }
    virtual int GetOutlineThickness() const { return outlineThickness; }

    /** Each repaints the shape. */
    void SetFillColour (juce::uint32 argb);
    void SetOutlineColour (juce::uint32 argb);
    void SetOutlineThickness (int thickness);

protected:
    OxFilledShape (OxCore* owner, juce::uint32 fill, juce::uint32 outline);

private:
    juce::uint32 fillColour, outlineColour;
    int outlineThickness = 0;
};

//==============================================================================
/** A filled and outlined rectangle with optional rounded corners (host
    entries 153 to 157). Solid black without a border until told otherwise.
    Its border lies inside its bounds, also with rounded corners. */
class OxRectangle : public OxFilledShape
{
public:
    explicit OxRectangle (OxCore* owner);

    virtual int GetCornerSize() const { return cornerSize; }

    /** Message thread: 0 or less gives square corners; repaints. */
    void SetCornerSize (int size);

    void paint (juce::Graphics&) override;

private:
    int cornerSize = 0;
};

//==============================================================================
/** A filled and outlined ellipse (host entries 107 to 110). Its border is
    stroked inside its bounds. */
class OxEllipse : public OxFilledShape
{
public:
    explicit OxEllipse (OxCore* owner);

    void paint (juce::Graphics&) override;
};

//==============================================================================
/** A straight line between two points of its parent, optionally ending in an
    arrowhead (host entries 144 to 152).

    The line lays itself out around its points: its bounds are the points'
    bounding box grown by a margin (at least 1, half the thickness, and half
    the arrowhead's width while an arrow is asked for). After every layout it
    writes its bounds into its module control object (ModuleLineBounds), so
    the module can read where it lies. A new line keeps empty bounds until a
    point or the thickness is set.

    Message thread.
*/
class OxLine : public OxShape
{
public:
    explicit OxLine (OxCore* owner);

    virtual juce::uint32 GetColour() const { return colour; }
    virtual float GetThickness() const { return thickness; }
    virtual int GetStartX() const { return x1; }
    virtual int GetStartY() const { return y1; }
    virtual int GetEndX() const { return x2; }
    virtual int GetEndY() const { return y2; }
    virtual bool HasArrow() const { return arrow; }
    virtual float GetArrowWidth() const { return arrowWidth; }
    virtual float GetArrowLength() const { return arrowLength; }
    virtual float GetMinimumMargin() const { return 1.0f; }

    /** The steps of the layout. UpdateLayout runs UpdateMargin,
        UpdatePosition and UpdateSize, writes the bounds into the module
        control object and repaints. */
    virtual void UpdateMargin();
    virtual void UpdateSize();
    virtual void UpdatePosition();
    virtual void UpdateLayout();

    float GetMargin() const noexcept { return margin; }

    /** Message thread. Colour and arrowhead length repaint; the others lay
        the line out again. */
    void SetColour (juce::uint32 argb);
    void SetThickness (float newThickness);
    void SetStart (int x, int y);
    void SetEnd (int x, int y);
    void SetPoints (int startX, int startY, int endX, int endY);
    void SetArrow (bool on);
    void SetArrowWidth (float width);
    void SetArrowLength (float length);

    /** The margin of a line with that thickness and arrow: the larger of the
        minimum, half the thickness and (with an arrow) half the arrowhead's
        width. A thickness or width that is not a number counts as 0. */
    static float MarginFor (float minimumMargin, float thickness, bool arrow, float arrowWidth) noexcept;

    /** The bounds around two points with that margin: the top-left corner is
        the smaller coordinate less the margin and the size the distance plus
        twice the margin, each truncated towards zero and kept within int. */
    static juce::Rectangle<int> BoundsFor (int startX, int startY, int endX, int endY, float margin) noexcept;

    void paint (juce::Graphics&) override;

private:
    juce::uint32 colour = 0xffa5a5a5;
    float thickness = 0.0f;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool arrow = false;
    float arrowWidth = 0.0f, arrowLength = 0.0f;
    float margin = 0.0f;
};
