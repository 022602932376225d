// The scrollbar: its host block (entries 158 to 165), its look (colours,
// hover, thumb corners, read back from painted pixels), and the user's moves
// written into the module control object's position field and announced as
// event 18, while the module's own changes are not announced.
//
// Scrollbars are made through the host object of a real processor and bound
// to a module control object that records what reaches it.

#include "support/PaintedControlFixture.h"
#include "support/WidgetTesting.h"
#include "widgets/OxScrollbar.h"

#include <thread>

using namespace halden::test;

namespace
{
// Keeps one module object and the id of the newest bar, so a test can send host entries to the bar
// and read back what the bar sent to the module.
class ScrollbarTest : public PaintedControlFixture
{
protected:
    /** A horizontal bar 200 x 20 at the container's origin, forwarding off. */
    OxScrollbar* makeScrollbar (int minimum, int maximum, int visible, int start)
    {
        // The id goes into the member because the tests address the bar by it afterwards. Another
        // call overwrites it, so a test that makes several bars addresses the last one.
        scrollbarId = host->CreateScrollbar (&module, 0, 1);
        auto* scrollbar = find<OxScrollbar> (scrollbarId);

        if (scrollbar != nullptr)
        {
            scrollbar->setBounds (0, 0, 200, 20);
            // The range goes first and the start last, because a start is constrained by the range
            // and visible size in force when it arrives. With 0..100 and 20 visible, a start of 95
            // becomes 80.
            host->SetScrollbarRange (scrollbarId, minimum, maximum);
            host->SetScrollbarVisibleSize (scrollbarId, visible);
            host->SetScrollbarStart (scrollbarId, start);
        }

        return scrollbar;
    }

    // Copies out the recorded calls on entry 50, whatever their event code, so that forwarded
    // mouse calls are not counted as announcements.
    std::vector<RecordingModuleControl::Call> events() const
    {
        std::vector<RecordingModuleControl::Call> found;

        for (const auto& call : module.Calls())
            if (call.entry == 50)
                found.push_back (call);

        return found;
    }

    /** Paints the bar's look into an image of its size, as JUCE would with these arguments. */
    juce::Image paintLook (OxScrollbar& scrollbar, int thumbStart, int thumbSize, bool mouseOver)
    {
        // The image starts cleared, so a pixel the look does not draw reads back as 0x00000000.
        // The check of a background with alpha 0 relies on this.
        juce::Image image (juce::Image::ARGB, scrollbar.getWidth(), scrollbar.getHeight(), true);
        juce::Graphics g (image);
        // Calls the look directly, so the thumb's place and the hover state come from the
        // arguments and not from the bar's range or a mouse over it.
        scrollbar.GetScrollbarLookAndFeel().drawScrollbar (g, scrollbar, 0, 0, scrollbar.getWidth(), scrollbar.getHeight(),
                                                           false, thumbStart, thumbSize, mouseOver, false);
        return image;
    }

    RecordingModuleControl module { "scroll", "Scroll" };
    int scrollbarId = -1;
};
} // namespace

//==============================================================================
TEST_F (ScrollbarTest, CreateMakesAVisibleScrollbarWithItsOwnLook)
{
    struct Case { int vertical, autoHide; };

    for (const auto& c : { Case { 1, 1 }, Case { 0, 0 } })
    {
        scrollbarId = host->CreateScrollbar (&module, c.vertical, c.autoHide);
        auto* scrollbar = find<OxScrollbar> (scrollbarId);
        ASSERT_NE (scrollbar, nullptr);

        EXPECT_EQ (scrollbar->isVertical(), c.vertical != 0);
        EXPECT_EQ (scrollbar->autoHides(), c.autoHide != 0);
        EXPECT_EQ (scrollbar->GetModuleControl(), &module);
        EXPECT_EQ (scrollbar->GetName(), "scroll");
        EXPECT_EQ (scrollbar->GetDisplayName(), "Scroll");
        EXPECT_EQ (scrollbar->GetSkinType(), "scrollbar");
        EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), scrollbar);
        EXPECT_EQ (&scrollbar->getLookAndFeel(), &scrollbar->GetScrollbarLookAndFeel());

        bool intercepts = false, childrenIntercept = false;
        scrollbar->getInterceptsMouseClicks (intercepts, childrenIntercept);
        EXPECT_TRUE (intercepts) << "the bar takes the mouse for itself";

        auto& look = scrollbar->GetScrollbarLookAndFeel();
        EXPECT_EQ (look.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xff7a7a7au);
        EXPECT_EQ (look.findColour (juce::ScrollBar::backgroundColourId).getARGB(), 0xff141414u);
        EXPECT_EQ (look.getMinimumScrollbarThumbSize (*scrollbar), 8);
        EXPECT_EQ (look.GetThumbCornerSize(), 4.0f);
    }

    EXPECT_EQ (host->CreateScrollbar (nullptr, 0, 0), -1);

    // Starts at 0 so that a -1 can only come from the call. The join ends the thread before the
    // value is read.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateScrollbar (&module, 0, 0); }).join();
    EXPECT_EQ (madeOffThread, -1);
}

TEST_F (ScrollbarTest, RangeVisibleSizeAndStartAreConstrainedIntoTheTotalRange)
{
    struct Case
    {
        const char* name;
        int minimum, maximum, visible, start;
        juce::Range<double> total, shown;
    };

    // In the second row the range collapses to 50..50, which leaves no room for the 20 visible
    // units, and the start of 30 is lifted to 50.
    const Case cases[] = {
        { "plain", 0, 100, 20, 30, { 0, 100 }, { 30, 50 } },
        { "maximum below minimum gives a range of length 0", 50, 10, 20, 30, { 50, 50 }, { 50, 50 } },
        { "a start beyond the end ends at the maximum", 0, 100, 20, 95, { 0, 100 }, { 80, 100 } },
        { "a start before the minimum begins there", 10, 100, 20, -40, { 10, 100 }, { 10, 30 } },
        { "a visible size beyond the range is cut", 0, 100, 500, 0, { 0, 100 }, { 0, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* scrollbar = makeScrollbar (c.minimum, c.maximum, c.visible, c.start);
        ASSERT_NE (scrollbar, nullptr);

        EXPECT_EQ (scrollbar->getRangeLimit(), c.total);
        EXPECT_EQ (scrollbar->getCurrentRange(), c.shown);
    }

    // The bar shows 50..70 at first. When the range shrinks to 0..60 the visible length of 20 is
    // kept and the start drops to 40.
    auto* scrollbar = makeScrollbar (0, 100, 20, 50);
    host->SetScrollbarRange (scrollbarId, 0, 60);
    EXPECT_EQ (scrollbar->getCurrentRange(), juce::Range<double> (40, 60)) << "a smaller range moves the visible part in";

    host->SetScrollbarStep (scrollbarId, 7);
    EXPECT_EQ (scrollbar->getSingleStepSize(), 7.0);

    // JUCE announces scrollbar moves asynchronously, so without pumping the check would pass even
    // with an announcement still waiting.
    pumpMessagesFor (50);
    EXPECT_TRUE (events().empty()) << "none of the module's changes is announced";
}

TEST_F (ScrollbarTest, ColourEntriesSetTheBarsOwnColours)
{
    auto* scrollbar = makeScrollbar (0, 100, 20, 0);
    ASSERT_NE (scrollbar, nullptr);

    // Each part keeps its low eight bits and is not clamped: 0x1ff becomes 0xff and 0x180 becomes
    // 0x80, packed with alpha on top. In the next call an alpha of -1 becomes 0xff.
    host->SetScrollbarThumbColour (scrollbarId, 0x1ff, 0x10, 0x20, 0x180);
    host->SetScrollbarBackgroundColour (scrollbarId, 1, 2, 3, -1);

    EXPECT_EQ (scrollbar->findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x80ff1020u);
    EXPECT_EQ (scrollbar->findColour (juce::ScrollBar::backgroundColourId).getARGB(), 0xff010203u);

    const int labelId = host->CreateLabel (&module, "x");

    // The label's id belongs to a control of another kind, and 12345 is an id no control here was
    // given. The scrollbar entries must skip both and leave the real bar as it was.
    for (const int id : { labelId, 12345 })
    {
        host->SetScrollbarThumbColour (id, 0, 0, 0, 0);
        host->SetScrollbarCornerSize (id, 9.0);
        host->SetScrollbarStart (id, 50);
    }

    EXPECT_EQ (scrollbar->findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x80ff1020u);
    EXPECT_EQ (scrollbar->GetScrollbarLookAndFeel().GetThumbCornerSize(), 4.0f);
    EXPECT_EQ (scrollbar->getCurrentRangeStart(), 0.0);
}

TEST_F (ScrollbarTest, PaintingFillsTheBackgroundAndARoundedThumbInsetByOnePixel)
{
    auto* scrollbar = makeScrollbar (0, 100, 20, 0);
    ASSERT_NE (scrollbar, nullptr);
    host->SetScrollbarThumbColour (scrollbarId, 0x7a, 0x7a, 0x7a, 255);

    {
        SCOPED_TRACE ("default corner 4");
        // The thumb is given x 50..89 and y 0..19 and loses one pixel on each side, so it fills x
        // 51..88 and y 1..18. Pixel (51, 1) is the corner of that area, which the radius of 4 cuts
        // away.
        const auto image = paintLook (*scrollbar, 50, 40, false);
        EXPECT_EQ (pixel (image, 10, 10), 0xff141414u) << "background";
        EXPECT_EQ (pixel (image, 70, 10), 0xff7a7a7au) << "thumb";
        EXPECT_EQ (pixel (image, 50, 10), 0xff141414u) << "the thumb's first column is left out";
        EXPECT_EQ (pixel (image, 51, 1), 0xff141414u) << "a rounded corner";
    }

    {
        SCOPED_TRACE ("corner -2 gives square corners");
        // A negative size is stored as 0. The inset area is then filled right into its corners,
        // with (88, 18) its last pixel and (89, 18) the first one outside.
        host->SetScrollbarCornerSize (scrollbarId, -2.0);
        EXPECT_EQ (scrollbar->GetScrollbarLookAndFeel().GetThumbCornerSize(), 0.0f);
        const auto image = paintLook (*scrollbar, 50, 40, false);
        EXPECT_EQ (pixel (image, 51, 1), 0xff7a7a7au);
        EXPECT_EQ (pixel (image, 88, 18), 0xff7a7a7au);
        EXPECT_EQ (pixel (image, 89, 18), 0xff141414u);
        EXPECT_EQ (pixel (image, 51, 0), 0xff141414u);
    }

    {
        SCOPED_TRACE ("hovering draws the thumb lighter");
        const auto image = paintLook (*scrollbar, 50, 40, true);
        // 0x7a is 122, and 255 - 133 * 0.8 is 148.6, which gives 148 or 0x94 in each colour
        // channel.
        EXPECT_EQ (pixel (image, 70, 10), 0xff949494u) << "255 - (255 - 0x7a) * 0.8, truncated";
        EXPECT_EQ (pixel (image, 10, 10), 0xff141414u);
        // Alpha stays out of the formula, so 0x80 is kept. Red is already 255, green 0 becomes 51
        // (0x33), and blue 16 gives 63.8, cut to 63 (0x3f).
        EXPECT_EQ (OxScrollbarLookAndFeel::Lighten (0x80000000u | 0x00ff0010u), 0x80ff333fu);
    }

    {
        SCOPED_TRACE ("a background with alpha 0 is not drawn");
        host->SetScrollbarBackgroundColour (scrollbarId, 255, 255, 255, 0);
        const auto image = paintLook (*scrollbar, 50, 40, false);
        EXPECT_EQ (pixel (image, 10, 10), 0x00000000u);
        EXPECT_EQ (pixel (image, 70, 10), 0xff7a7a7au);
    }

    {
        SCOPED_TRACE ("a thumb side below 3 after the inset is not drawn");
        // A width of 4 leaves 2 after the inset and is turned into 0, while a width of 5 leaves
        // exactly 3 and is kept.
        EXPECT_EQ (OxScrollbarLookAndFeel::ThumbArea ({ 10, 0, 4, 20 }), juce::Rectangle<int> (11, 1, 0, 18));
        EXPECT_EQ (OxScrollbarLookAndFeel::ThumbArea ({ 10, 0, 5, 20 }), juce::Rectangle<int> (11, 1, 3, 18));
    }
}

TEST_F (ScrollbarTest, DraggingTheThumbWritesTruncatedPositionsAndAnnouncesEachOnce)
{
    // Range 0..100, 30 visible, 200 pixels: the thumb is 60 wide and each
    // pixel moves the start by (100 - 30) / (200 - 60) = 0.5.
    auto* scrollbar = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (scrollbar, nullptr);
    // With forwarding on, the same mouse events must both move the thumb and reach the module;
    // neither use may swallow them.
    host->SetControlMouseForwarding (scrollbarId, true);
    // -77 lies outside the range, so a position read later must have been written by the bar.
    module.fields.scrollbarPosition = -77;

    FakeMouse mouse (*scrollbar);
    // x 20 lies inside the 60 pixel thumb, so this press starts a drag and not a page move.
    mouse.press ({ 20, 10 });

    struct Step { float x; double start; int position; };
    // Distances count from the press at 20, not from the step before: 27 is 7 pixels away, so the
    // start is 3.5 and 3 is written. The last step goes back to 0.5, which is written as 0.
    const Step steps[] = { { 23, 1.5, 1 }, { 27, 3.5, 3 }, { 40, 10.0, 10 }, { 21, 0.5, 0 } };
    size_t announced = 0;

    for (const auto& step : steps)
    {
        mouse.dragTo ({ step.x, 10 });
        EXPECT_EQ (scrollbar->getCurrentRangeStart(), step.start);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return events().size() > announced; })) << step.x;
        // The wait above ends at the first new event. This extra time lets a second one for the
        // same change arrive before the count is checked.
        pumpMessagesFor (20);

        const auto found = events();
        ASSERT_EQ (found.size(), announced + 1) << "once per change";
        const auto& event = found.back();
        EXPECT_EQ (event.code, OxScrollbar::positionChangedEvent);
        EXPECT_EQ (event.value, 0.0);
        EXPECT_EQ (event.x, step.position) << "truncated";
        EXPECT_EQ (event.y, 0);
        EXPECT_EQ (event.modifiers, 0);
        EXPECT_EQ (event.data, nullptr);
        EXPECT_EQ (module.fields.scrollbarPosition, step.position);
        announced = found.size();
    }

    mouse.release ({ 21, 10 });

    const auto entries = module.Entries();
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 37), 1) << "the press reached the module too";
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 35), 4) << "and the drags";
    EXPECT_EQ (std::count (entries.begin(), entries.end(), 38), 1);
}

TEST_F (ScrollbarTest, ChangesMadeByTheModuleAreNotAnnounced)
{
    auto* scrollbar = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (scrollbar, nullptr);
    module.fields.scrollbarPosition = -77;

    // These calls take the bar from 40..70 to 40..50 and then to 35..45, so the last one moves the
    // start although it only sets a range.
    host->SetScrollbarStart (scrollbarId, 40);
    host->SetScrollbarVisibleSize (scrollbarId, 10);
    host->SetScrollbarRange (scrollbarId, 0, 45);
    pumpMessagesFor (50);
    EXPECT_TRUE (events().empty());
    EXPECT_EQ (module.fields.scrollbarPosition, -77);

    // The user moves it, and the module sets a start before JUCE announces the move.
    FakeMouse mouse (*scrollbar);
    // Brings back the geometry in which a pixel is worth 0.5, so that the drag of 10 pixels gives
    // a start of 5.
    host->SetScrollbarRange (scrollbarId, 0, 100);
    host->SetScrollbarVisibleSize (scrollbarId, 30);
    host->SetScrollbarStart (scrollbarId, 0);
    mouse.press ({ 20, 10 });
    mouse.dragTo ({ 30, 10 });
    EXPECT_EQ (scrollbar->getCurrentRangeStart(), 5.0);
    // No messages have been pumped since the drag, so its announcement is still pending. Setting a
    // start here must cancel it, or the module would hear of a move after it chose 60 itself.
    host->SetScrollbarStart (scrollbarId, 60);
    mouse.release ({ 30, 10 });
    pumpMessagesFor (50);

    EXPECT_TRUE (events().empty()) << "the module knows the start it set";
    EXPECT_EQ (module.fields.scrollbarPosition, -77);
}

TEST_F (ScrollbarTest, APageClickIsAUserMoveToo)
{
    auto* scrollbar = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (scrollbar, nullptr);

    FakeMouse mouse (*scrollbar);
    // x 150 lies beyond the thumb, which covers 0..60, so the press moves the bar on by one
    // visible length, from 0 to 30.
    mouse.press ({ 150, 10 });
    mouse.release ({ 150, 10 });
    EXPECT_EQ (scrollbar->getCurrentRangeStart(), 30.0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! events().empty(); }));
    EXPECT_EQ (events().front().x, 30);
    EXPECT_EQ (module.fields.scrollbarPosition, 30);
    EXPECT_TRUE (module.Entries() == std::vector<int> { 50 }) << "forwarding is off: only the announcement";
}

TEST_F (ScrollbarTest, SettersFromAnotherThreadAreAppliedOnTheMessageThread)
{
    auto* scrollbar = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (scrollbar, nullptr);

    std::thread ([&]
    {
        host->SetScrollbarStart (scrollbarId, 40);
        host->SetScrollbarThumbColour (scrollbarId, 1, 2, 3, 4);
    }).join();

    // The other thread has finished but the message loop has not run since. A start of 40 here
    // would mean that the component was changed off the message thread.
    EXPECT_EQ (scrollbar->getCurrentRangeStart(), 0.0) << "not yet";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return scrollbar->getCurrentRangeStart() == 40.0; }));
    EXPECT_EQ (scrollbar->findColour (juce::ScrollBar::thumbColourId).getARGB(), 0x04010203u);
    // A start that arrives through the message queue still counts as the module's own change, so
    // no announcement may follow it.
    pumpMessagesFor (50);
    EXPECT_TRUE (events().empty());
}

// JUCE asserts in debug builds when a LookAndFeel is destroyed while a component still refers to
// it, so the bar has to let go of its own look first. Deletion by id and deletion by the control
// itself are both run.
TEST_F (ScrollbarTest, DeletingItRestoresTheLookAndFeelBeforeItsOwnGoes)
{
    auto* scrollbar = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (scrollbar, nullptr);

    host->DeleteControl (scrollbarId);
    // The bar's pointer must not be used after the deletion, so the check goes through the id.
    EXPECT_EQ (container->FindControlById (scrollbarId).get(), nullptr);

    auto* another = makeScrollbar (0, 100, 30, 0);
    ASSERT_NE (another, nullptr);
    another->DeleteSelf();
    EXPECT_EQ (container->FindControlById (scrollbarId).get(), nullptr);
}
