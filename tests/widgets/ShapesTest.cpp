// The drawn shapes: the ellipse (entries 107 to 110), line (144 to 152) and
// rectangle (153 to 157) blocks, their painting read back from snapshots,
// the line's layout and the bounds it writes into its module control object.
//
// Shapes are made through the host object of a real processor and bound to
// module control objects that record what reaches them.

#include "support/PaintedControlFixture.h"
#include "support/WidgetTesting.h"
#include "widgets/OxLabel.h"
#include "widgets/OxShapes.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace halden::test;

namespace
{
// What a snapshot reads at a pixel where the shape painted nothing.
constexpr juce::uint32 transparent = 0x00000000;

// Keeps a separate id for each kind, so that a test can hold a rectangle, an ellipse and a line at
// once. They share one module object, whose line rectangle is the one the last laid out line
// wrote.
class ShapesTest : public PaintedControlFixture
{
protected:
    // A setter called on the message thread takes effect at once, so the rectangle returned
    // already has its size. Colours, corner and border are left at their defaults.
    OxRectangle* makeRectangle (int width, int height)
    {
        rectangleId = host->CreateRectangle (&module);
        host->SetControlSize (rectangleId, width, height);
        return find<OxRectangle> (rectangleId);
    }

    OxEllipse* makeEllipse (int width, int height)
    {
        ellipseId = host->CreateEllipse (&module);
        host->SetControlSize (ellipseId, width, height);
        return find<OxEllipse> (ellipseId);
    }

    // Thickness and points may come in either order, because each of these setters lays the line
    // out again. Opaque blue replaces the default grey so that the painting tests have one colour
    // to look for.
    OxLine* makeLine (juce::Point<int> start, juce::Point<int> end, float thickness)
    {
        lineId = host->CreateLine (&module);
        host->SetLineThickness (lineId, thickness);
        host->SetLinePoints (lineId, start.x, start.y, end.x, end.y);
        host->SetLineColour (lineId, 0, 0, 255, 255);
        return find<OxLine> (lineId);
    }

    RecordingModuleControl module { "shape", "Shape" };
    int rectangleId = -1, ellipseId = -1, lineId = -1;
};

/** Whether two colours differ by at most 4 in every channel: paths are
    rendered with sub-pixel edges, so an edge that falls on a pixel border
    may leave a trace in the next pixel. */
::testing::AssertionResult near (juce::uint32 actual, juce::uint32 expected)
{
    // The channels become int before the subtraction, since an unsigned difference would wrap when
    // the actual value is the smaller one. 0xfc against 0xff differs by 3 and passes, while a
    // single channel that is off by 5 fails.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int) ((actual >> shift) & 0xff) - (int) ((expected >> shift) & 0xff)) > 4)
            return ::testing::AssertionFailure() << juce::String::toHexString ((juce::int64) actual) << " is not "
                                                 << juce::String::toHexString ((juce::int64) expected);

    return ::testing::AssertionSuccess();
}

// Turns the module's four numbers into a JUCE rectangle, so that they compare directly with a
// component's bounds.
juce::Rectangle<int> boundsOf (const ModuleLineBounds& b)
{
    return { b.x, b.y, b.width, b.height };
}
} // namespace

//==============================================================================
TEST_F (ShapesTest, CreateEntriesBindRegisterAndShowAShapeThatLetsClicksThrough)
{
    // The create entries share one signature, so a pointer to member lets the same checks run on
    // the three kinds.
    struct Case { const char* kind; int (OxHost::*create) (ModuleControl*); };

    const Case cases[] = {
        { "ellipse", &OxHost::CreateEllipse },
        { "line", &OxHost::CreateLine },
        { "rectangle", &OxHost::CreateRectangle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const int id = (host->*c.create) (&module);
        auto* shape = find<OxShape> (id);
        ASSERT_NE (shape, nullptr);

        EXPECT_EQ (shape->GetModuleControl(), &module);
        EXPECT_EQ (shape->GetName(), "shape");
        EXPECT_EQ (shape->GetDisplayName(), "Shape");
        EXPECT_EQ (shape->GetSkinType(), "");
        EXPECT_FALSE (shape->SavesState());
        EXPECT_TRUE (shape->isVisible());
        EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), shape) << "the last child";

        // Both start as true, so the expectations below fail unless the call really writes false
        // into them.
        bool intercepts = true, childrenIntercept = true;
        shape->getInterceptsMouseClicks (intercepts, childrenIntercept);
        EXPECT_FALSE (intercepts);
        EXPECT_FALSE (childrenIntercept);

        EXPECT_EQ ((host->*c.create) (nullptr), -1);

        // Counting the controls around the call shows that the refused creation left nothing
        // behind in the container, besides returning -1.
        const auto controls = container->GetNumControls();
        int madeOffThread = 0;
        std::thread ([&] { madeOffThread = (host->*c.create) (&module); }).join();
        EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
        EXPECT_EQ (container->GetNumControls(), controls);
    }
}

TEST_F (ShapesTest, ANewLineIsNotLaidOutUntilAPointOrTheThicknessIsSet)
{
    lineId = host->CreateLine (&module);
    auto* line = find<OxLine> (lineId);
    ASSERT_NE (line, nullptr);

    // Creating the line alone runs no layout. Its bounds stay empty, and the module's rectangle is
    // not touched until a setter needs it.
    EXPECT_TRUE (line->getBounds().isEmpty());
    EXPECT_EQ (boundsOf (ReadLineBounds (module)), juce::Rectangle<int>()) << "nothing written yet";
    EXPECT_EQ (line->GetColour(), 0xffa5a5a5u);
    EXPECT_EQ (line->GetThickness(), 0.0f);
    EXPECT_FALSE (line->HasArrow());
    EXPECT_EQ (line->GetMinimumMargin(), 1.0f);

    // Both points are still (0, 0), and half the thickness gives a margin of 1, so the bounds are
    // a square of 2 around that point. This first layout is also the first write to the module.
    host->SetLineThickness (lineId, 2.0f);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (-1, -1, 2, 2));
    EXPECT_EQ (boundsOf (ReadLineBounds (module)), line->getBounds());
}

TEST_F (ShapesTest, ColourEntriesPackEachPartToEightBits)
{
    auto* rectangle = makeRectangle (10, 10);
    auto* ellipse = makeEllipse (10, 10);
    auto* line = makeLine ({ 0, 0 }, { 10, 10 }, 1.0f);
    ASSERT_TRUE (rectangle != nullptr && ellipse != nullptr && line != nullptr);

    // The kinds differ in their defaults: a rectangle starts with black for both fill and outline,
    // an ellipse with a light fill and a darker outline.
    EXPECT_EQ (rectangle->GetFillColour(), 0xff000000u);
    EXPECT_EQ (rectangle->GetOutlineColour(), 0xff000000u);
    EXPECT_EQ (ellipse->GetFillColour(), 0xffa5a5a5u);
    EXPECT_EQ (ellipse->GetOutlineColour(), 0xff232323u);

    struct Case
    {
        const char* entry;
        void (OxHost::*set) (int, int, int, int, int);
        int id;
        // Reads the colour back through the getter that belongs to the setter in the same row, so
        // a setter that stored into the wrong colour would be noticed.
        std::function<juce::uint32()> read;
    };

    const Case cases[] = {
        { "108", &OxHost::SetEllipseFillColour, ellipseId, [&] { return ellipse->GetFillColour(); } },
        { "109", &OxHost::SetEllipseOutlineColour, ellipseId, [&] { return ellipse->GetOutlineColour(); } },
        { "145", &OxHost::SetLineColour, lineId, [&] { return line->GetColour(); } },
        { "154", &OxHost::SetRectangleFillColour, rectangleId, [&] { return rectangle->GetFillColour(); } },
        { "155", &OxHost::SetRectangleOutlineColour, rectangleId, [&] { return rectangle->GetOutlineColour(); } },
    };

    for (const auto& c : cases)
    {
        (host->*c.set) (c.id, 0x1ff, 0x20, -1, 0x140);
        // Each part is masked and not clamped: 0x1ff gives 0xff, 0x20 stays, -1 gives 0xff and an
        // alpha of 0x140 gives 0x40. Clamping would have turned -1 into 0 and 0x140 into 0xff.
        EXPECT_EQ (c.read(), 0x40ff20ffu) << c.entry;
    }
}

TEST_F (ShapesTest, EntriesIgnoreUnknownIdsAndShapesOfAnotherKind)
{
    auto* rectangle = makeRectangle (10, 10);
    auto* ellipse = makeEllipse (10, 10);
    ASSERT_TRUE (rectangle != nullptr && ellipse != nullptr);
    const int labelId = host->CreateLabel (&module, "text");
    ASSERT_GE (labelId, 0);

    // The three ids stand for a shape of another kind, a control that is no shape, and an id that
    // was not handed out here. The entries must check the kind before they use the control.
    for (const int id : { ellipseId, labelId, 99999 })
    {
        host->SetRectangleFillColour (id, 1, 2, 3, 255);
        host->SetRectangleCornerSize (id, 7);
        host->SetLineThickness (id, 4.0f);
        host->SetLinePoints (id, 1, 2, 3, 4);
    }

    // The same check in the other direction: an ellipse entry is given the id of a rectangle.
    host->SetEllipseOutlineThickness (rectangleId, 5);

    EXPECT_EQ (rectangle->GetFillColour(), 0xff000000u);
    EXPECT_EQ (rectangle->GetCornerSize(), 0);
    EXPECT_EQ (ellipse->GetOutlineThickness(), 0);
    // The line entries above were also given this ellipse's id; had one of them laid it out as a
    // line, its bounds would have changed.
    EXPECT_EQ (ellipse->getBounds(), juce::Rectangle<int> (0, 0, 10, 10));
}

//==============================================================================
TEST_F (ShapesTest, ARectangleWithASizeAndNoColoursIsSolidBlackWithoutBorder)
{
    auto* rectangle = makeRectangle (30, 20);
    ASSERT_NE (rectangle, nullptr);

    const auto image = snapshot (*rectangle);

    // Walks over each pixel, so a border or an unpainted edge would show up anywhere. ASSERT stops
    // at the first wrong pixel instead of reporting up to 600 of them.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (pixel (image, x, y), 0xff000000u) << x << ", " << y;
}

TEST_F (ShapesTest, RectangleBordersLieInsideTheBoundsWithSquareOrRoundedCorners)
{
    constexpr juce::uint32 red = 0xffff0000, blue = 0xff0000ff;

    struct Probe { int x, y; juce::uint32 argb; };
    struct Case { const char* name; int corner, thickness; std::vector<Probe> probes; };

    // The probes sit on both sides of each edge. With thickness 3 in 40 x 30, columns 0 to 2 are
    // border and column 3 is fill, and at the bottom row 27 is border and row 26 is fill. A
    // negative thickness behaves like 0, so the fill reaches column 0.
    const Case cases[] = {
        { "square, thickness 3", 0, 3,
          { { 0, 15, blue }, { 2, 15, blue }, { 3, 15, red }, { 0, 0, blue }, { 39, 29, blue }, { 20, 27, blue }, { 20, 26, red } } },
        { "corner 6, thickness 2", 6, 2,
          { { 20, 0, blue }, { 20, 1, blue }, { 20, 3, red }, { 0, 15, blue }, { 1, 15, blue }, { 3, 15, red },
            { 39, 15, blue }, { 20, 29, blue }, { 0, 0, transparent }, { 39, 29, transparent }, { 20, 15, red } } },
        { "corner 6, no border", 6, 0,
          { { 20, 0, red }, { 20, 15, red }, { 0, 0, transparent } } },
        { "negative thickness", 0, -4, { { 0, 15, red }, { 0, 0, red } } },
    };

    // A new rectangle is made for each case, so no corner or thickness is carried over from the
    // case before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* rectangle = makeRectangle (40, 30);
        ASSERT_NE (rectangle, nullptr);
        host->SetRectangleFillColour (rectangleId, 255, 0, 0, 255);
        host->SetRectangleOutlineColour (rectangleId, 0, 0, 255, 255);
        host->SetRectangleCornerSize (rectangleId, c.corner);
        host->SetRectangleOutlineThickness (rectangleId, c.thickness);

        const auto image = snapshot (*rectangle);

        // Compares with a tolerance because rounded corners are drawn as paths, whose edges can
        // leave faint traces in the next pixel.
        for (const auto& p : c.probes)
            EXPECT_TRUE (near (pixel (image, p.x, p.y), p.argb)) << p.x << ", " << p.y;
    }
}

TEST_F (ShapesTest, TransparentColoursDrawNothing)
{
    auto* rectangle = makeRectangle (20, 20);
    ASSERT_NE (rectangle, nullptr);
    // White with alpha 0 would stand out against the empty image if the alpha were dropped. The
    // thickness of 3 makes sure that there is a border to leave out.
    host->SetRectangleFillColour (rectangleId, 255, 255, 255, 0);
    host->SetRectangleOutlineThickness (rectangleId, 3);
    host->SetRectangleOutlineColour (rectangleId, 255, 255, 255, 0);

    const auto image = snapshot (*rectangle);
    EXPECT_EQ (pixel (image, 0, 0), transparent);
    EXPECT_EQ (pixel (image, 10, 10), transparent);
}

TEST_F (ShapesTest, AnEllipseStrokeIsCentredOnTheEllipseInsetByHalfItsThickness)
{
    // Thickness 4 in 40 x 20: the stroke is centred on the ellipse inscribed
    // in (2, 2, 36, 16), so it spans 0..4 at the extremes and stays inside.
    auto* ellipse = makeEllipse (40, 20);
    ASSERT_NE (ellipse, nullptr);
    // The transparent fill leaves only the stroke visible, so the probes inside it can expect
    // empty pixels.
    host->SetEllipseFillColour (ellipseId, 0, 0, 0, 0);
    host->SetEllipseOutlineColour (ellipseId, 0, 255, 0, 255);
    host->SetEllipseOutlineThickness (ellipseId, 4);

    const auto image = snapshot (*ellipse);
    constexpr juce::uint32 green = 0xff00ff00;

    struct Probe { int x, y; juce::uint32 argb; };

    // The stroke takes 4 pixels at each extreme: x 0..3 on the left, 36..39 on the right, y 0..3
    // at the top and 16..19 at the bottom. The empty probes lie two pixels or so further in, clear
    // of the smoothed edge.
    const Probe probes[] = {
        { 1, 10, green }, { 1, 9, green }, { 3, 10, green }, { 6, 10, transparent },  // left
        { 38, 10, green }, { 36, 10, green }, { 33, 10, transparent },                // right
        { 20, 1, green }, { 20, 2, green }, { 20, 5, transparent },                   // top
        { 20, 18, green }, { 20, 17, green }, { 20, 14, transparent },                // bottom
        { 20, 10, transparent }, { 0, 0, transparent }, { 39, 19, transparent },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (near (pixel (image, p.x, p.y), p.argb)) << p.x << ", " << p.y;

    // The default fill covers the interior.
    host->SetEllipseFillColour (ellipseId, 0xa5, 0xa5, 0xa5, 255);
    EXPECT_EQ (pixel (snapshot (*ellipse), 20, 10), 0xffa5a5a5u);
}

//==============================================================================
TEST_F (ShapesTest, LineLayoutGrowsThePointsByTheMarginAndTellsTheModule)
{
    struct Case
    {
        const char* name;
        juce::Point<int> start, end;
        float thickness;
        bool arrow;
        float arrowWidth;
        float margin;
        juce::Rectangle<int> bounds;
    };

    // The margin is half the thickness but at least 1, and half the arrow width counts only while
    // the arrow flag is set. In the first row 10 - 1.5 is 8.5, cut to 8, and the width is 100 + 3.
    // With negative points -11.5 is cut to -11, where rounding down would give -12.
    const Case cases[] = {
        { "horizontal, thickness 3", { 10, 10 }, { 110, 10 }, 3.0f, false, 0.0f, 1.5f, { 8, 8, 103, 3 } },
        { "thickness 0.5 keeps the minimum", { 10, 10 }, { 110, 10 }, 0.5f, false, 0.0f, 1.0f, { 9, 9, 102, 2 } },
        { "arrow width 10", { 10, 10 }, { 110, 10 }, 2.0f, true, 10.0f, 5.0f, { 5, 5, 110, 10 } },
        { "arrowhead width without the arrow flag", { 10, 10 }, { 110, 10 }, 2.0f, false, 10.0f, 1.0f, { 9, 9, 102, 2 } },
        { "points the other way round", { 110, 50 }, { 10, 20 }, 4.0f, false, 0.0f, 2.0f, { 8, 18, 104, 34 } },
        { "coinciding points", { 20, 30 }, { 20, 30 }, 4.0f, false, 0.0f, 2.0f, { 18, 28, 4, 4 } },
        { "negative coordinates truncate towards zero", { -10, -10 }, { 0, -10 }, 3.0f, false, 0.0f, 1.5f, { -11, -11, 13, 3 } },
        { "negative thickness", { 0, 0 }, { 0, 10 }, -6.0f, false, 0.0f, 1.0f, { -1, -1, 2, 12 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a new line but writes to the same module object, so the rectangle
        // read back below must be the one this line wrote over the previous case's.
        lineId = host->CreateLine (&module);
        auto* line = find<OxLine> (lineId);
        ASSERT_NE (line, nullptr);

        host->SetLineArrowWidth (lineId, c.arrowWidth);
        // The flag is 7 and not 1, to show that a value other than 1 switches the arrow on too.
        host->SetLineArrow (lineId, c.arrow ? 7 : 0);
        host->SetLineThickness (lineId, c.thickness);
        host->SetLinePoints (lineId, c.start.x, c.start.y, c.end.x, c.end.y);

        EXPECT_EQ (line->GetMargin(), c.margin);
        EXPECT_EQ (line->getBounds(), c.bounds);
        EXPECT_EQ (boundsOf (ReadLineBounds (module)), c.bounds) << "the module control object's rectangle";
        // The static function must give the same rectangle as the setters, since it takes the
        // points in either order and the margin as it is.
        EXPECT_EQ (OxLine::BoundsFor (c.start.x, c.start.y, c.end.x, c.end.y, c.margin), c.bounds);
    }
}

TEST_F (ShapesTest, EachPointEntryAndTheArrowLengthKeepTheLayoutCurrent)
{
    auto* line = makeLine ({ 10, 10 }, { 110, 10 }, 3.0f);
    ASSERT_NE (line, nullptr);

    // The start is now (20, 40) and the end still (110, 10). The smaller x comes from one point
    // and the smaller y from the other: 18.5 and 8.5 are cut to 18 and 8, and the size is 90 + 3
    // by 30 + 3.
    host->SetLineStart (lineId, 20, 40);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (18, 8, 93, 33));
    host->SetLineEnd (lineId, 20, 100);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (18, 38, 3, 63));
    EXPECT_EQ (boundsOf (ReadLineBounds (module)), line->getBounds());

    host->SetLineArrowLength (lineId, 30.0f);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (18, 38, 3, 63)) << "the length leaves the margin";
    EXPECT_EQ (line->GetArrowLength(), 30.0f);

    host->SetLineArrowWidth (lineId, 12.0f);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (18, 38, 3, 63)) << "no arrow yet";
    // Setting the flag brings in the width stored earlier: the margin goes from 1.5 to 6, so the
    // bounds become (20 - 6, 40 - 6) with a size of 12 by 60 + 12.
    host->SetLineArrow (lineId, 1);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (14, 34, 12, 72));
}

// The line writes its bounds into the same object that holds the module's two names, so a write at
// the wrong place could damage the text. Both setters cause a write before the names are compared.
TEST_F (ShapesTest, AModuleDisplayNameKeepsItsTextBeforeTheLineRectangle)
{
    lineId = host->CreateLine (&module);
    host->SetLineThickness (lineId, 3.0f);
    host->SetLinePoints (lineId, 10, 10, 110, 10);

    EXPECT_STREQ (module.fields.displayName, "Shape");
    EXPECT_STREQ (module.fields.name, "shape");
}

TEST_F (ShapesTest, StraightLinesAreFilledRectanglesAndOthersAreStrokes)
{
    constexpr juce::uint32 blue = 0xff0000ff;

    {
        SCOPED_TRACE ("horizontal, thickness 3: a filled rectangle 100 wide and 3 high at (1.5, 0)");
        // The filled area runs from x 1.5 to 101.5, so columns 1 and 101 are half covered and are
        // left out of the probes. Columns 2 to 100 must be pure blue, and 0 and 102 empty.
        auto* line = makeLine ({ 10, 10 }, { 110, 10 }, 3.0f);
        ASSERT_NE (line, nullptr);
        const auto image = snapshot (*line);

        for (int y = 0; y < 3; ++y)
        {
            EXPECT_EQ (pixel (image, 2, y), blue);
            EXPECT_EQ (pixel (image, 50, y), blue);
            EXPECT_EQ (pixel (image, 100, y), blue);
            EXPECT_EQ (pixel (image, 0, y), transparent);
            EXPECT_EQ (pixel (image, 102, y), transparent);
        }
    }

    {
        SCOPED_TRACE ("vertical, thickness 2");
        // The margin of 1 puts the line's start at row 1 of the component, and its length of 50
        // ends it at row 50. Rows 0 and 51 stay empty because the line gets no caps beyond its
        // points.
        auto* line = makeLine ({ 10, 10 }, { 10, 60 }, 2.0f);
        ASSERT_NE (line, nullptr);
        ASSERT_EQ (line->getBounds(), juce::Rectangle<int> (9, 9, 2, 52));
        const auto image = snapshot (*line);
        EXPECT_EQ (pixel (image, 0, 1), blue);
        EXPECT_EQ (pixel (image, 1, 50), blue);
        EXPECT_EQ (pixel (image, 0, 0), transparent);
        EXPECT_EQ (pixel (image, 1, 51), transparent);
    }

    {
        SCOPED_TRACE ("coinciding points draw nothing");
        // The margin of 2 still gives the component a size of 4 x 4, so there is an image to look
        // at, but a line of length 0 must leave it empty.
        auto* line = makeLine ({ 20, 20 }, { 20, 20 }, 4.0f);
        ASSERT_NE (line, nullptr);
        const auto image = snapshot (*line);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                EXPECT_EQ (pixel (image, x, y), transparent) << x << ", " << y;
    }

    {
        SCOPED_TRACE ("diagonal: a stroke from the start to the end");
        // The bounds start at (9, 9), so inside the component the stroke runs from (1, 1) to (41,
        // 41). Pixel (21, 21) lies on it and (30, 10) far off it.
        auto* line = makeLine ({ 10, 10 }, { 50, 50 }, 2.0f);
        ASSERT_NE (line, nullptr);
        const auto image = snapshot (*line);
        EXPECT_EQ (pixel (image, 21, 21), blue);
        EXPECT_EQ (pixel (image, 30, 10), transparent);
    }

    {
        SCOPED_TRACE ("thickness 0 or a transparent colour draw nothing");
        // The minimum margin keeps the component 2 pixels high even at thickness 0, so an empty
        // pixel here means that nothing was drawn, not that there was no area to draw in.
        auto* line = makeLine ({ 10, 10 }, { 110, 10 }, 0.0f);
        ASSERT_NE (line, nullptr);
        EXPECT_EQ (pixel (snapshot (*line), 50, 1), transparent);
        // Thickness 2 gives the same margin of 1 and so the same bounds. The pixel changes because
        // of the painting alone.
        host->SetLineThickness (lineId, 2.0f);
        EXPECT_EQ (pixel (snapshot (*line), 50, 1), blue);
        host->SetLineColour (lineId, 0, 0, 255, 0);
        EXPECT_EQ (pixel (snapshot (*line), 50, 1), transparent);
    }
}

TEST_F (ShapesTest, AnArrowheadNeedsBothWidthAndLengthButTheFlagWidensTheMarginAlone)
{
    constexpr juce::uint32 blue = 0xff0000ff;

    // (10, 50) to (110, 50), thickness 2, arrowhead width 10: margin 5,
    // bounds (5, 45, 110, 10); the end lies at (105, 5) in the line.
    auto* line = makeLine ({ 10, 50 }, { 110, 50 }, 2.0f);
    ASSERT_NE (line, nullptr);
    host->SetLineArrowWidth (lineId, 10.0f);
    host->SetLineArrow (lineId, 1);
    ASSERT_EQ (line->getBounds(), juce::Rectangle<int> (5, 45, 110, 10));

    {
        SCOPED_TRACE ("length 0: a plain line at the widened margin");
        // The line's middle lies at y 5, so thickness 2 fills rows 4 and 5. At (97, 2), where a
        // head would be, there is nothing yet.
        const auto image = snapshot (*line);
        EXPECT_EQ (pixel (image, 50, 4), blue);
        EXPECT_EQ (pixel (image, 50, 5), blue);
        EXPECT_EQ (pixel (image, 97, 2), transparent);
    }

    {
        SCOPED_TRACE ("length 10: a head ending at the end point");
        // The head runs from x 95 to its tip at 105 and narrows from 10 to 0. In the middle of
        // column 97 it is still 7.5 high, from 1.25 to 8.75, so rows 2 and 7 lie inside it. The
        // shaft keeps its thickness of 2.
        host->SetLineArrowLength (lineId, 10.0f);
        const auto image = snapshot (*line);
        EXPECT_EQ (pixel (image, 97, 2), blue);
        EXPECT_EQ (pixel (image, 97, 7), blue);
        EXPECT_EQ (pixel (image, 50, 4), blue);
        EXPECT_EQ (pixel (image, 50, 1), transparent);
    }
}

TEST_F (ShapesTest, MovingALineRepaintsTheAreaItCoveredBeforeItMoves)
{
    auto* line = makeLine ({ 10, 200 }, { 110, 200 }, 3.0f);
    ASSERT_NE (line, nullptr);

    // A control in the row just above the line's old bounds paints when
    // that row is repainted. JUCE repaints the old bounds of a moved
    // component itself; the entry also repaints a pixel around them.
    TestControl behind (nullptr, false);
    showInWindow (behind);
    // The line's bounds are (8, 198, 103, 3), so row 197 touches them from above without
    // overlapping, and x 30 to 69 lies within their width.
    behind.setBounds (30, 197, 40, 1);
    showInWindow (*line);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return behind.paintCount > 0; }));
    // Showing the two controls can cause several paints. Only when the count has stayed the same
    // for another 200 ms can a later rise be put down to the move.
    pumpMessagesFor (300);
    const int before = behind.paintCount;
    pumpMessagesFor (200);
    ASSERT_EQ (behind.paintCount, before) << "nothing else repaints that area";

    // The new place is 200 pixels further down, so repainting it cannot reach row 197. A new paint
    // there has to come from the old area.
    host->SetLinePoints (lineId, 10, 400, 110, 400);
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (8, 398, 103, 3));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return behind.paintCount > before; }, 500)) << "the old area was left as it was";
}

TEST_F (ShapesTest, SettersFromAnotherThreadAreAppliedOnTheMessageThread)
{
    auto* line = makeLine ({ 10, 10 }, { 110, 10 }, 3.0f);
    auto* rectangle = makeRectangle (10, 10);
    ASSERT_TRUE (line != nullptr && rectangle != nullptr);

    std::thread ([&]
    {
        host->SetLinePoints (lineId, 0, 0, 0, 50);
        host->SetRectangleCornerSize (rectangleId, 9);
        // The ellipse entry gets the id of a rectangle, so a call that comes from another thread
        // must be ignored just as one made on the message thread is.
        host->SetEllipseFillColour (rectangleId, 1, 1, 1, 1);
    }).join();

    // The calls have returned but are still waiting in the message queue, so both shapes must look
    // as they did before the thread ran.
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (8, 8, 103, 3)) << "not yet";
    EXPECT_EQ (rectangle->GetCornerSize(), 0);

    // The corner size was sent after the points, so once it has arrived the points have been
    // applied as well and can be checked without another wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rectangle->GetCornerSize() == 9; }));
    // The margin is still 1.5, and -1.5 is cut to -1 on both axes. The size is 0 + 3 by 50 + 3.
    EXPECT_EQ (line->getBounds(), juce::Rectangle<int> (-1, -1, 3, 53));
    EXPECT_EQ (boundsOf (ReadLineBounds (module)), line->getBounds());
}

TEST_F (ShapesTest, MouseReachesTheModuleOnlyWithForwardingOn)
{
    auto* rectangle = makeRectangle (40, 40);
    ASSERT_NE (rectangle, nullptr);
    FakeMouse mouse (*rectangle);

    mouse.click ({ 5, 6 });
    EXPECT_TRUE (module.Entries().empty());

    // A new shape lets clicks through, so turning forwarding on must also make it take the mouse;
    // otherwise JUCE would send real events to whatever lies behind it.
    host->SetControlMouseForwarding (rectangleId, true);
    bool intercepts = false, childrenIntercept = false;
    rectangle->getInterceptsMouseClicks (intercepts, childrenIntercept);
    EXPECT_TRUE (intercepts);

    mouse.move ({ 3, 4 });
    mouse.click ({ 5, 6 });
    mouse.doubleClick ({ 5, 6 });
    mouse.exit ({ 50, 50 });

    const auto entries = module.Entries();
    EXPECT_EQ (entries.front(), 35);
    // One press comes from the single click and two from the double click, and the releases match.
    // The double click adds entry 41 once. The move came first and the exit last, which fixes the
    // two ends of the list.
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 37), 3);
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 38), 3);
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 41), 1);
    EXPECT_EQ (entries.back(), 36);
}

// One shape is deleted by id through the host and the other deletes itself. Both ways must take
// the id out of the container, so that later lookups find nothing instead of a dangling control.
TEST_F (ShapesTest, DeletingAShapeTakesItOutOfTheRegistry)
{
    auto* line = makeLine ({ 0, 0 }, { 5, 5 }, 1.0f);
    auto* ellipse = makeEllipse (5, 5);
    ASSERT_TRUE (line != nullptr && ellipse != nullptr);

    host->DeleteControl (lineId);
    EXPECT_EQ (container->FindControlById (lineId).get(), nullptr);

    ellipse->DeleteSelf();
    EXPECT_EQ (container->FindControlById (ellipseId).get(), nullptr);

    // Calls with the id of a deleted shape can still arrive from a module, and they must do
    // nothing.
    host->SetLineThickness (lineId, 3.0f); // nothing left to change
    host->SetEllipseOutlineThickness (ellipseId, 3);
}
