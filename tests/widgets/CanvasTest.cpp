// The canvas: its host block (entries 194 to 197), the regions it asks its
// module control object to paint and the pictures it draws (read back from
// painted pixels), half scale, repaints from other threads and the mouse.
//
// Canvases are made through the host object of a real processor and bound to
// a canvas module control object that records the regions asked of it.

#include "support/AllocationCounter.h"
#include "support/PaintedControlFixture.h"
#include "support/TestCanvasControl.h"
#include "support/WidgetTesting.h"
#include "widgets/OxCanvas.h"

#include <thread>

using namespace halden::test;

namespace
{
// paintRegion starts from a cleared ARGB image, so a pixel that still reads zero is one that
// nothing was drawn on.
constexpr juce::uint32 transparent = 0x00000000;

class CanvasTest : public PaintedControlFixture
{
protected:
    // Leaves the new id in canvasId, which the tests pass to later host calls, and looks the
    // component up by that id. Callers assert that the result is not null before they use it.
    OxCanvas* makeCanvas (int width, int height)
    {
        canvasId = host->CreateCanvas (&module, width, height);
        return find<OxCanvas> (canvasId);
    }

    /** Paints the canvas into an image of its size, clipped to a region. */
    juce::Image paintRegion (OxCanvas& canvas, juce::Rectangle<int> region)
    {
        // The last argument clears the image. Without it the pixels outside the drawn picture
        // would be undefined and the comparisons with transparent would mean nothing.
        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        juce::Graphics g (image);
        // The clip region stands in for the dirty area of a real repaint, and the tests expect the
        // module to be asked for exactly this rectangle.
        g.reduceClipRegion (region);
        // Calling paint directly runs it once and at once, without a window or message loop. It
        // also leaves out the component's transform, so coordinates here are the canvas's own,
        // even at half scale.
        canvas.paint (g);
        return image;
    }

    TestCanvasControl module;
    // The same value CreateCanvas returns when it refuses, so it never stands for a made canvas.
    int canvasId = -1;
};
} // namespace

//==============================================================================
TEST_F (CanvasTest, CreateMakesAVisibleCanvasThatTakesTheMouse)
{
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);

    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (canvas->GetModuleControl(), &module);
    // The host's common view is a real base of the canvas's object.
    EXPECT_EQ (dynamic_cast<ModuleCanvasControl*> (canvas->GetModuleControl()), &module);
    EXPECT_EQ (canvas->GetName(), "canvas");
    EXPECT_EQ (canvas->GetDisplayName(), "Canvas");
    EXPECT_EQ (canvas->GetSkinType(), "");
    EXPECT_TRUE (canvas->GetMouseFlag());
    EXPECT_TRUE (canvas->isVisible());
    EXPECT_FALSE (canvas->IsHalfScale());
    // JUCE keeps children in back to front order, so being the last child means the new canvas
    // lies on top of its siblings.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), canvas);

    bool intercepts = false, childrenIntercept = false;
    canvas->getInterceptsMouseClicks (intercepts, childrenIntercept);
    EXPECT_TRUE (intercepts);

    EXPECT_EQ (host->CreateCanvas (nullptr, 10, 10), -1);

    // Starts at 0 so that the -1 expected below can only have come from the call on the other
    // thread. The join makes sure the value is written before it is read.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateCanvas (&module, 10, 10); }).join();
    EXPECT_EQ (madeOffThread, -1);
}

TEST_F (CanvasTest, ARegionIsAskedOfTheModuleAndItsPictureDrawnThere)
{
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);

    const auto image = paintRegion (*canvas, { 10, 20, 30, 40 });

    ASSERT_EQ (module.regions.size(), 1u);
    const auto asked = module.regions.front();
    EXPECT_EQ (asked.getX(), 10);
    EXPECT_EQ (asked.getY(), 20);
    // Right and bottom are exclusive: 10 + 30 = 40 and 20 + 40 = 60. The last painted pixel is
    // therefore (39, 59), and the probes below sit on both sides of each edge.
    EXPECT_EQ (asked.getRight(), 40);
    EXPECT_EQ (asked.getBottom(), 60);

    EXPECT_EQ (pixel (image, 10, 20), module.colour);
    EXPECT_EQ (pixel (image, 39, 59), module.colour);
    EXPECT_EQ (pixel (image, 25, 40), module.colour);
    EXPECT_EQ (pixel (image, 9, 20), transparent);
    EXPECT_EQ (pixel (image, 10, 19), transparent);
    EXPECT_EQ (pixel (image, 40, 59), transparent);
    EXPECT_EQ (pixel (image, 39, 60), transparent);
}

TEST_F (CanvasTest, PicturesOfAnotherSizeAreClippedAndUnreadableOnesDrawNothing)
{
    using Answer = TestCanvasControl::Answer;

    struct Probe { int x, y; bool drawn; };
    struct Case { const char* name; Answer answer; juce::Rectangle<int> size; std::vector<Probe> probes; };

    // A 100 x 100 picture must stop at the region's edge, so (39, 59) is drawn and (40, 59) is
    // not. A 5 x 4 picture starts at the region's corner (10, 20) and is not stretched, so it
    // covers x 10 to 14 and y 20 to 23.
    const Case cases[] = {
        { "larger than the region", Answer::picture, { 0, 0, 100, 100 },
          { { 10, 20, true }, { 39, 59, true }, { 40, 59, false }, { 39, 60, false } } },
        { "smaller than the region", Answer::picture, { 0, 0, 5, 4 },
          { { 10, 20, true }, { 14, 23, true }, { 15, 23, false }, { 14, 24, false } } },
        { "no picture", Answer::nothing, {}, { { 10, 20, false }, { 30, 40, false } } },
        { "no pixels", Answer::noPixels, {}, { { 10, 20, false } } },
        { "width 0", Answer::zeroWidth, {}, { { 10, 20, false } } },
        { "rows closer than a row of pixels", Answer::shortRows, {}, { { 10, 20, false } } },
    };

    // One canvas serves all the cases, so the ones without a usable picture also show that the
    // picture of an earlier case is not drawn again.
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        module.answer = c.answer;
        module.forcedSize = c.size;

        const auto image = paintRegion (*canvas, { 10, 20, 30, 40 });

        for (const auto& p : c.probes)
            EXPECT_EQ (pixel (image, p.x, p.y), p.drawn ? module.colour : transparent) << p.x << ", " << p.y;
    }

    EXPECT_FALSE (OxCanvas::IsReadablePicture (nullptr));
}

TEST_F (CanvasTest, TheCopiedImageIsKeptAndReused)
{
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);

    for (int i = 0; i < 3; ++i)
        paintRegion (*canvas, { 10, 20, 30, 40 });

    // A 20 x 20 picture fits inside the image already kept for 30 x 40, so the count stays at the
    // one allocation of the first paint.
    paintRegion (*canvas, { 0, 0, 20, 20 });
    EXPECT_EQ (canvas->GetImageAllocations(), 1) << "no allocation while the picture fits";

    // A width of 100 exceeds the kept 30, which forces the second allocation even though the
    // height of 20 would fit.
    paintRegion (*canvas, { 0, 0, 100, 20 });
    EXPECT_EQ (canvas->GetImageAllocations(), 2);
    // Three paints, then one, then one more: keeping the image saves the allocation but not the
    // request to the module.
    EXPECT_EQ (module.regions.size(), 5u);
}

TEST_F (CanvasTest, ACanvasWithoutModuleControlPaintsNothing)
{
    OxCanvas bare (nullptr, 50, 50);
    const auto image = paintRegion (bare, { 0, 0, 50, 50 });
    EXPECT_EQ (pixel (image, 10, 10), transparent);
    EXPECT_TRUE (module.regions.empty());
}

//==============================================================================
TEST_F (CanvasTest, HalfScaleLaysTheCanvasOutAtTwiceItsOnScreenSize)
{
    auto* canvas = makeCanvas (200, 100);
    ASSERT_NE (canvas, nullptr);

    // The flag halves what the parent sees, 200 x 100 becoming 100 x 50, while the canvas's own
    // bounds stay as they were.
    host->SetCanvasHalfScale (canvasId, true);
    EXPECT_TRUE (canvas->IsHalfScale());
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (0, 0, 200, 100)) << "entry 195 alone does not resize";
    EXPECT_EQ (canvas->getBoundsInParent(), juce::Rectangle<int> (0, 0, 100, 50));

    // The host passes on-screen sizes. At half scale the canvas doubles them to 400 x 200, which
    // the transform brings back to 200 x 100 in the parent.
    host->SetControlSize (canvasId, 200, 100);
    EXPECT_EQ (canvas->getWidth(), 400);
    EXPECT_EQ (canvas->getHeight(), 200);
    EXPECT_EQ (canvas->getBoundsInParent(), juce::Rectangle<int> (0, 0, 200, 100));

    paintRegion (*canvas, canvas->getLocalBounds());
    ASSERT_EQ (module.regions.size(), 1u);
    EXPECT_EQ (module.regions.front(), juce::Rectangle<int> (0, 0, 400, 200)) << "the module paints the doubled space";

    // The transform halves the position as well as the size, so (50, 60) has to be stored as (100,
    // 120) to appear at (50, 60).
    host->SetControlPosition (canvasId, 50, 60);
    EXPECT_EQ (canvas->getPosition(), juce::Point<int> (100, 120));
    EXPECT_EQ (canvas->getBoundsInParent(), juce::Rectangle<int> (50, 60, 200, 100));

    std::thread ([&] { host->SetControlPosition (canvasId, 10, 20); }).join();
    EXPECT_EQ (canvas->getPosition(), juce::Point<int> (100, 120)) << "queued";
    drainUpdates();
    EXPECT_EQ (canvas->getPosition(), juce::Point<int> (20, 40));
    EXPECT_EQ (canvas->getBoundsInParent().getPosition(), juce::Point<int> (10, 20));

    // Switching back leaves the doubled bounds in place, now shown at full size. The host has to
    // send size and position again, and both are then taken as given.
    host->SetCanvasHalfScale (canvasId, false);
    EXPECT_EQ (canvas->getBounds(), juce::Rectangle<int> (20, 40, 400, 200));
    host->SetControlSize (canvasId, 200, 100);
    host->SetControlPosition (canvasId, 50, 60);
    EXPECT_EQ (canvas->getBoundsInParent(), juce::Rectangle<int> (50, 60, 200, 100));

    std::thread ([&] { host->SetCanvasHalfScale (canvasId, true); }).join();
    EXPECT_FALSE (canvas->IsHalfScale()) << "applied on the message thread";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return canvas->IsHalfScale(); }));
    // Half of the bounds set just above: (50, 60) gives (25, 30) and 200 x 100 gives 100 x 50.
    EXPECT_EQ (canvas->getBoundsInParent(), juce::Rectangle<int> (25, 30, 100, 50));
}

TEST_F (CanvasTest, RepaintEntriesReachTheModuleFromAnyThread)
{
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);
    // JUCE only paints components that are showing, so the repaint requests below need a real
    // window to reach the module.
    showInWindow (*canvas);
    ASSERT_TRUE (canvas->isShowing());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.regions.empty(); })) << "the first paint";
    // Lets late paints from opening the window arrive before the records are cleared. One arriving
    // afterwards could be taken for the answer to a request.
    pumpMessagesFor (100);

    {
        SCOPED_TRACE ("entry 197 on the message thread");
        module.regions.clear();
        host->RepaintCanvasArea (canvasId, 10, 20, 30, 40);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.regions.empty(); }));
        EXPECT_EQ (module.regions.front(), juce::Rectangle<int> (10, 20, 30, 40));
    }

    {
        SCOPED_TRACE ("entry 196 from another thread");
        pumpMessagesFor (50);
        module.regions.clear();
        std::thread ([&] { host->RepaintCanvas (canvasId); }).join();
        EXPECT_EQ (gui->GetUpdateQueue().GetNumPending(), 1);
        // Draining only turns the waiting request into a repaint. The paint itself comes later
        // through the message loop, hence the pumping that follows.
        drainUpdates();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.regions.empty(); }));
        EXPECT_EQ (module.regions.front(), juce::Rectangle<int> (0, 0, 300, 200));
    }

    {
        SCOPED_TRACE ("entry 197 from another thread");
        pumpMessagesFor (50);
        module.regions.clear();
        std::thread ([&] { host->RepaintCanvasArea (canvasId, 100, 50, 20, 10); }).join();
        EXPECT_EQ (gui->GetUpdateQueue().GetNumPending(), 1);
        drainUpdates();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.regions.empty(); }));
        EXPECT_EQ (module.regions.front(), juce::Rectangle<int> (100, 50, 20, 10));
    }
}

TEST_F (CanvasTest, RepaintEntriesFromAnotherThreadDoNotTouchTheHeap)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc in this build";

    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);
    // Starts at -1 so that a result of 0 shows the thread really reached the end of its count.
    long allocations = -1;

    std::thread ([&]
    {
        // Created inside the thread, so that the cost of starting the thread stays out of the
        // count.
        ScopedAllocationCount counted;

        for (int i = 0; i < 3; ++i)
        {
            host->RepaintCanvas (canvasId);
            host->RepaintCanvasArea (canvasId, 10 * i, 5, 20, 20);
        }

        allocations = counted.allocations();
    }).join();

    EXPECT_EQ (allocations, 0);
    // The loop makes six requests, three for the whole canvas and three for areas at x 0, 10 and
    // 20, and they merge into a single waiting entry.
    EXPECT_EQ (gui->GetUpdateQueue().GetNumPending(), 1) << "one repaint per control waits";
}

TEST_F (CanvasTest, RepaintEntriesIgnoreOtherControlsAndEmptyAreas)
{
    auto* canvas = makeCanvas (300, 200);
    ASSERT_NE (canvas, nullptr);
    // Gives the test a valid id that belongs to a control of another kind, which is a different
    // case from the unknown id used below.
    RecordingModuleControl labelModule;
    const int labelId = host->CreateLabel (&labelModule, "text");
    ASSERT_GE (labelId, 0);

    std::thread ([&]
    {
        host->RepaintCanvasArea (labelId, 0, 0, 10, 10);
        host->RepaintCanvas (labelId);
        host->RepaintCanvas (424242);
        // Zero width here and negative height in the next call: either one makes the area empty,
        // so nothing may be queued even though the id is right.
        host->RepaintCanvasArea (canvasId, 5, 5, 0, 10);
        host->RepaintCanvasArea (canvasId, 5, 5, 10, -1);
        host->SetCanvasHalfScale (labelId, true);
    }).join();

    EXPECT_EQ (gui->GetUpdateQueue().GetNumPending(), 0);
    // A half scale change from another thread takes effect through the message loop, so without
    // pumping the check below would pass before a wrong change could show.
    pumpMessagesFor (20);
    EXPECT_FALSE (canvas->IsHalfScale());
}

TEST_F (CanvasTest, TheMouseIsForwardedFromTheStartAndTheWheelIsKept)
{
    auto* canvas = makeCanvas (100, 100);
    ASSERT_NE (canvas, nullptr);

    FakeMouse mouse (*canvas);
    // Entering is not counted as a move: the two moves expected below are the move to (4, 5) and
    // the drag to (9, 9).
    mouse.enter ({ 1, 1 });
    mouse.move ({ 4, 5 });
    mouse.press ({ 7, 8 });
    mouse.dragTo ({ 9, 9 });
    mouse.release ({ 9, 9 });
    mouse.wheel ({ 9, 9 }, 0.5f);

    EXPECT_EQ (module.mouseMoves, 2) << "move and drag";
    EXPECT_EQ (module.mouseDowns, 1);
    EXPECT_EQ (module.lastDown, juce::Point<int> (7, 8));
    EXPECT_EQ (module.mouseUps, 1);

    host->SetControlEnabled (canvasId, false);
    mouse.press ({ 7, 8 });
    // The count is still the 1 from the first press, so the press after disabling added nothing.
    EXPECT_EQ (module.mouseDowns, 1) << "not while disabled";
}
