// The in-editor dialog frame: placement, dragging, resizing, following its
// content, Escape and the focus, fitting into a small editor, deletion.
#include "SafeDialogTestFixture.h"

#include "support/WidgetTesting.h"
#include "widgets/OxLookAndFeel.h"

namespace halden::test
{
namespace
{
// A content with a focusable child, as dialog contents have.
struct Content : public juce::Component
{
    // The size is set here because a frame is laid out around the size its content has when it is
    // shown. The button gives the frame something to hand the keyboard focus to.
    Content (int w, int h)
    {
        setSize (w, h);
        button.setBounds (10, 10, 60, 24);
        button.setWantsKeyboardFocus (true);
        addAndMakeVisible (button);
    }

    juce::TextButton button { "child" };
};
} // namespace

using SafeDialogTest = DialogFixture;

// A centred modal frame is placed anew whenever the editor changes its size. Going from 700 x 450
// to 900 x 650 and back has to give the first position again, so no rounding error may build up.
TEST_F (SafeDialogTest, ACentredModalDialogSitsInTheMiddleAndFollowsTheEditorsSize)
{
    Content content (300, 169);
    SafeDialog frame (core, true, false, false);
    frame.ShowCentred (gui, &content, "Title", "centred");

    ASSERT_TRUE (frame.IsOpen());
    // The frame is 300 + 2 wide and 169 + 29 + 2 high. Its left is 350 - 151 = 199, and its top is
    // 225 - (200 + 29) / 2 = 111 in whole numbers, slightly above the true middle.
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (199, 111, 302, 200));
    EXPECT_EQ (content.getPosition(), juce::Point<int> (1, 30)); // under the border and the title bar
    EXPECT_EQ (frame.GetOwner(), gui);

    gui->setSize (900, 650);
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (299, 211));

    gui->setSize (700, 450);
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (199, 111));
}

// The modeless counterpart: it starts at the same centred place, but later size changes move it
// only as far as is needed to keep a part of it within reach.
TEST_F (SafeDialogTest, ACentredModelessDialogOnlyStaysInsideTheEditor)
{
    Content content (300, 169);
    SafeDialog frame (core, false, false, false);
    frame.ShowCentred (gui, &content, "Title", "modeless");
    ASSERT_EQ (frame.getPosition(), juce::Point<int> (199, 111));
    EXPECT_TRUE (frame.isAlwaysOnTop());

    gui->setSize (900, 650);
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (199, 111));

    gui->setSize (220, 130); // 40 px of it stay inside
    // 220 - 40 = 180 and 130 - 40 = 90, both less than the old position (199, 111), so both
    // coordinates are pulled in.
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (180, 90));
}

// Placement on opening and ConstrainToOwner() use slightly different limits for a resizable frame,
// so each row holds a result for both.
TEST_F (SafeDialogTest, AFrameOpenedPartlyOutsideTheEditorKeepsAGripInside)
{
    struct Case
    {
        const char* name;
        bool resizable;
        juce::Point<int> openedAt;
        juce::Point<int> placed;      // after opening
        juce::Point<int> constrained; // ConstrainToOwner from the opening position
    };

    // A 200 x 100 content in the 700 x 450 editor: the frame is 202 x 131, or
    // 214 x 137 with a resizable frame's grip margins, which add 6 px to the
    // 40 px kept inside on the right and left when the frame is placed.
    const Case cases[] = {
        { "inside", false, { 300, 200 }, { 300, 200 }, { 300, 200 } },
        { "beyond the right and bottom", false, { 680, 430 }, { 660, 410 }, { 660, 410 } },
        { "resizable, beyond the right and bottom", true, { 680, 430 }, { 654, 410 }, { 660, 410 } },
        { "beyond the left and top", false, { -500, -20 }, { -162, 0 }, { -162, 0 } },
        { "resizable, beyond the left and top", true, { -500, -20 }, { -168, 0 }, { -174, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingDialogListener listener;
        juce::Component content;
        content.setSize (200, 100);
        SafeDialog frame (core, false, false, c.resizable);
        frame.listener = &listener;
        // The size passed in is the content plus the 29 px title bar; border and grip margins are
        // added by the frame.
        frame.Open (gui, &content, "Placed", { c.openedAt.x, c.openedAt.y, 200, 129 }, "placed");

        EXPECT_EQ (frame.getPosition(), c.placed);
        EXPECT_EQ (frame.getWidth(), c.resizable ? 214 : 202);

        // Puts the frame back outside by hand, so that ConstrainToOwner() starts from the same
        // point as the opening did.
        frame.setTopLeftPosition (c.openedAt);
        frame.ConstrainToOwner();
        EXPECT_EQ (frame.getPosition(), c.constrained);

        // An editor that shrinks under a frame that is not centred takes it along.
        frame.setTopLeftPosition (c.placed);
        gui->setSize (500, 300);
        // Only the right and bottom limits matter when the editor shrinks. The frame from (660,
        // 410) goes to (460, 260), while one hanging out at the left, at -162, keeps its x. Here
        // the resizable frame's limit includes the 6 px margin again.
        EXPECT_EQ (frame.getPosition(), juce::Point<int> (juce::jmin (c.placed.x, 500 - (c.resizable ? 46 : 40)),
                                                          juce::jmin (c.placed.y, 300 - 40)));
        // The editor is shared by all rows, and the next one expects 700 x 450 again.
        gui->setSize (700, 450);
    }
}

// The limits of a drag are not those of placement at the bottom: the whole 29 px title bar stays
// visible there, instead of 40 px of the frame.
TEST_F (SafeDialogTest, TheTitleBarDragStopsAtTheEditorsEdges)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Point<float>> steps; // pointer positions in the frame at each drag event
        juce::Point<int> expected;
    };

    // Pressed at (50, 10) of a 302 x 200 frame at (199, 111) in a 700 x 450 editor.
    const Case cases[] = {
        { "far right: 40 px stay inside", { { 2050.0f, 10.0f } }, { 660, 111 } },
        { "far left: 40 px stay inside", { { -2050.0f, 10.0f } }, { 40 - 302, 111 } },
        { "far up: the top edge", { { 50.0f, -2000.0f } }, { 199, 0 } },
        { "far down: the title bar at the bottom edge", { { 50.0f, 2000.0f } }, { 199, 450 - 29 } },
        // The frame moves under the pointer: after the first step the pointer
        // is again at (50, 10) of the frame, and a further 10 px moves it on.
        { "in steps", { { 60.0f, 10.0f }, { 60.0f, 10.0f } }, { 219, 111 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Content content (300, 169);
        SafeDialog frame (core, true, false, false);
        frame.ShowCentred (gui, &content, "Title", "drag");
        ASSERT_EQ (frame.getPosition(), juce::Point<int> (199, 111));

        FakeMouse mouse (frame);
        // The point pressed is what later drag positions are measured against, and the zone found
        // here decides whether the drag moves or resizes.
        mouse.press ({ 50.0f, 10.0f });
        EXPECT_EQ (frame.GetCurrentDragZone(), SafeDialog::Move);

        for (auto step : c.steps)
            mouse.dragTo (step);

        mouse.release (c.steps.back());
        EXPECT_EQ (frame.getPosition(), c.expected);
        // A move must leave the size alone, even with the frame pushed against an edge.
        EXPECT_EQ (frame.getBounds().getWidth(), 302);
    }
}

// The dialog manager disables the modal frames behind the front one, so this is what holds them in
// place.
TEST_F (SafeDialogTest, ADisabledFrameDoesNotMove)
{
    Content content (300, 169);
    SafeDialog frame (core, true, false, false);
    frame.ShowCentred (gui, &content, "Title", "disabled");
    frame.setEnabled (false);

    FakeMouse mouse (frame);
    mouse.press ({ 50.0f, 10.0f });
    mouse.dragTo ({ 150.0f, 60.0f });
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (199, 111));
}

// The zone depends on the point and on which directions the listener allows. The test asks for it
// directly first, then through pointer moves, which also have to set the cursor.
TEST_F (SafeDialogTest, DragZonesOfAResizableFrame)
{
    RecordingDialogListener listener;
    Content content (300, 169);
    SafeDialog frame (core, false, false, true);
    frame.listener = &listener;
    frame.Open (gui, &content, "Resizable", { 20, 20, 300, 29 + 169 }, "zones");

    // 300 + 2 (border) + 12 (margins) wide, 169 + 29 + 2 + 6 high.
    ASSERT_EQ (frame.getBounds(), juce::Rectangle<int> (20, 20, 314, 206));
    // The size without the grip margins: 6 px on the left and right and 6 px at the bottom, none
    // at the top.
    EXPECT_EQ (frame.GetInnerBounds(), juce::Rectangle<int> (0, 0, 302, 200));
    // The margins let the editor show through, so the frame may not claim to be opaque.
    EXPECT_FALSE (frame.isOpaque());

    struct Case
    {
        juce::Point<int> at;
        bool horizontally, vertically;
        SafeDialog::DragZone expected;
    };

    // With a width of 314 and a height of 206, x = 311 is in the right margin (from 308), x = 3 in
    // the left one (below 6) and y = 203 in the bottom one (from 200). A direction that is not
    // allowed drops out: the corner becomes a plain bottom or right edge, and the left edge no
    // zone at all.
    const Case cases[] = {
        { { 100, 29 }, true, true, SafeDialog::Move },
        { { 100, 100 }, true, true, SafeDialog::None },
        { { 311, 203 }, true, true, SafeDialog::BottomRight },
        { { 311, 100 }, true, true, SafeDialog::Right },
        { { 3, 100 }, true, true, SafeDialog::Left },
        { { 100, 203 }, true, true, SafeDialog::Bottom },
        { { 311, 203 }, false, true, SafeDialog::Bottom },
        { { 311, 203 }, true, false, SafeDialog::Right },
        { { 3, 100 }, false, true, SafeDialog::None },
    };

    for (const auto& c : cases)
    {
        listener.horizontally = c.horizontally;
        listener.vertically = c.vertically;
        EXPECT_EQ (frame.GetDragZone (c.at), c.expected) << c.at.toString();
    }

    // Moving the pointer sets the zone and its cursor.
    listener.horizontally = listener.vertically = true;
    FakeMouse mouse (frame);
    // The left edge shares the cursor of the right edge, and the title bar has none of its own but
    // uses its parent's.
    const std::pair<juce::Point<float>, juce::MouseCursor::StandardCursorType> cursors[] = {
        { { 311.0f, 203.0f }, juce::MouseCursor::BottomRightCornerResizeCursor },
        { { 3.0f, 100.0f }, juce::MouseCursor::RightEdgeResizeCursor },
        { { 311.0f, 100.0f }, juce::MouseCursor::RightEdgeResizeCursor },
        { { 100.0f, 203.0f }, juce::MouseCursor::BottomEdgeResizeCursor },
        { { 100.0f, 10.0f }, juce::MouseCursor::ParentCursor },
    };

    for (const auto& [at, cursor] : cursors)
    {
        mouse.move (at);
        EXPECT_EQ (frame.GetCurrentDragZone(), frame.GetDragZone (at.roundToInt()));
        EXPECT_TRUE (frame.getMouseCursor() == juce::MouseCursor (cursor)) << at.toString();
    }

    // A frame that is not resizable only has its title bar.
    SafeDialog fixedFrame (core, true, false, false);
    // This frame is never opened, so it gets its size by hand. It has no margins, and its
    // outermost corner pixel is therefore not a grip.
    fixedFrame.setSize (302, 200);
    EXPECT_EQ (fixedFrame.GetDragZone ({ 301, 199 }), SafeDialog::None);
    EXPECT_EQ (fixedFrame.GetDragZone ({ 5, 5 }), SafeDialog::Move);
    EXPECT_TRUE (fixedFrame.isOpaque());
}

// A drag changes the content's size, clamped to the listener's limits, and the frame is then laid
// out around the result. The side opposite the dragged edge stays where it is.
TEST_F (SafeDialogTest, EdgeDragsResizeTheContentWithinTheListenersLimits)
{
    RecordingDialogListener listener;
    listener.smallest = { 0, 0, 200, 100 };
    listener.largest = { 0, 0, 400, 300 };

    struct Case
    {
        const char* name;
        juce::Point<float> press, drag;
        juce::Rectangle<int> content; // what the listener hears, in the editor's coordinates
    };

    // Frame at (20, 20), 314 x 206: its content starts at (27, 50), 300 x 169.
    const Case cases[] = {
        { "right edge, wider", { 311.0f, 100.0f }, { 361.0f, 140.0f }, { 27, 50, 350, 169 } },
        { "right edge, at most the largest", { 311.0f, 100.0f }, { 611.0f, 100.0f }, { 27, 50, 400, 169 } },
        { "left edge keeps the right side", { 3.0f, 100.0f }, { 53.0f, 100.0f }, { 77, 50, 250, 169 } },
        { "left edge, at least the smallest", { 3.0f, 100.0f }, { 253.0f, 100.0f }, { 127, 50, 200, 169 } },
        { "bottom edge", { 100.0f, 203.0f }, { 150.0f, 233.0f }, { 27, 50, 300, 199 } },
        { "corner", { 311.0f, 203.0f }, { 321.0f, 193.0f }, { 27, 50, 310, 159 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One listener serves all rows, so the sizes heard in the previous row have to go before
        // exactly one is expected.
        listener.resizedTo.clear();
        Content content (300, 169);
        SafeDialog frame (core, false, false, true);
        frame.listener = &listener;
        frame.Open (gui, &content, "Resizable", { 20, 20, 300, 29 + 169 }, "resize");

        FakeMouse mouse (frame);
        mouse.press (c.press);
        mouse.dragTo (c.drag);

        ASSERT_EQ (listener.resizedTo.size(), 1);
        EXPECT_EQ (listener.resizedTo[0], c.content);
        // Negative trims make the rectangle larger: 30 px on top for the border and title bar, 7
        // px on the other sides for the border and margin. The first row's content (27, 50, 350,
        // 169) gives the frame (20, 20, 364, 206).
        EXPECT_EQ (frame.getBounds(), c.content.withTrimmedTop (-30).withTrimmedLeft (-7).withTrimmedRight (-7)
                                          .withTrimmedBottom (-7));
    }
}

// The link works from the content to the frame: the content's own setSize() resizes the frame for
// as long as the frame is open.
TEST_F (SafeDialogTest, AFrameFollowingItsContentTakesItsSize)
{
    juce::Component content;
    content.setSize (200, 100);
    SafeDialog frame (core, false, true, false);
    // The 10 x 10 size given here is overruled by the content's 200 x 100; only the position is
    // used.
    frame.Open (gui, &content, "Follows", { 30, 40, 10, 10 }, "follows");

    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (30, 40, 202, 131));

    content.setSize (260, 150);
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (30, 40, 262, 181));

    content.setTopLeftPosition (5, 5); // a move alone changes nothing
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (30, 40, 262, 181));

    frame.Close();
    content.setSize (100, 100); // no longer listened to
    // Still 262 although the content is now 100 wide, so closing ended the link.
    EXPECT_EQ (frame.getBounds().getWidth(), 262);

    // A resizable frame adds its grip margins; a centred one starts in the middle.
    RecordingDialogListener listener;
    content.setSize (300, 169);
    SafeDialog resizable (core, true, true, true);
    resizable.listener = &listener;
    resizable.ShowCentred (gui, &content, "Follows", "followsResizable");
    // The frame is 300 + 2 + 12 wide and 169 + 29 + 2 + 6 high. Centred, that is 350 - 157 = 193
    // and 225 - (206 + 29) / 2 = 108.
    EXPECT_EQ (resizable.getBounds(), juce::Rectangle<int> (193, 108, 314, 206));
    EXPECT_EQ (content.getPosition(), juce::Point<int> (7, 30));

    content.setSize (320, 180);
    // A centred frame moves with the editor's size but not with its content's, which only
    // stretches it to the right and downwards: 320 + 14 = 334 and 180 + 37 = 217.
    EXPECT_EQ (resizable.getBounds(), juce::Rectangle<int> (193, 108, 334, 217)); // it keeps its place
}

TEST_F (SafeDialogTest, EscapeClosesOnlyWhenTheListenerAgreesAndTheFocusReturns)
{
    // The shell needs a real window and a focused field, because the test is about the keyboard
    // focus leaving that field and coming back to it.
    showWithFocusedField();
    RecordingDialogListener listener;
    listener.allowClose = false;

    Content content (300, 169);
    SafeDialog frame (core, true, false, false);
    frame.listener = &listener;
    frame.ShowCentred (gui, &content, "Escape", "esc");

    // The focus and the opening notice come after the call, from the loop.
    EXPECT_EQ (listener.opened, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.opened == 1; }));
    EXPECT_TRUE (content.button.hasKeyboardFocus (false));
    // The field is noted when the frame takes the focus; this is where the focus goes back to
    // after closing.
    EXPECT_EQ (frame.GetPreviousFocus(), &field);

    // Escape is a shortcut of the close button, so the key and a click take the same path and ask
    // the same listener. The button itself does not want the focus, which leaves it to the
    // content.
    ASSERT_TRUE (frame.GetCloseButton()->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (frame.GetCloseButton()->getWantsKeyboardFocus());
    EXPECT_EQ (frame.GetCloseButton()->getName(), "Go Away");

    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The listener's list records each time it was asked, not each actual closing: it already has
    // one entry here while the frame is still open.
    EXPECT_EQ (listener.closed, juce::StringArray ("esc"));
    EXPECT_TRUE (frame.IsOpen());
    EXPECT_EQ (frame.getParentComponent()->getParentComponent(), gui); // on the dimming background

    listener.allowClose = true;
    EXPECT_TRUE (type (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (listener.closed.size(), 2);
    EXPECT_FALSE (frame.IsOpen());
    EXPECT_EQ (frame.getParentComponent(), nullptr);
    EXPECT_EQ (content.getParentComponent(), nullptr); // detached, not deleted
    // The focus comes back from the message loop as well, so it cannot be checked right after the
    // key press.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }));
}

TEST_F (SafeDialogTest, WithoutAListenerTheCloseButtonCloses)
{
    Content content (300, 169);
    SafeDialog frame (core, true, false, false);
    frame.ShowCentred (gui, &content, "No listener", "none");
    // The button is a 29 px square as high as the title bar, set 1 px in from the right for the
    // border: x = 302 - 29 - 1 = 272.
    ASSERT_EQ (frame.GetCloseButton()->getBounds(), juce::Rectangle<int> (302 - 29 - 1, 0, 29, 29));

    frame.GetCloseButton()->triggerClick();
    // The click is only posted by triggerClick(), so the frame is still open until the loop has
    // run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! frame.IsOpen(); }));
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
}

TEST_F (SafeDialogTest, AFrameFittedToASmallerEditorIsShrunkToItsTopEdge)
{
    juce::Component content;
    content.setSize (900, 600);
    SafeDialog frame (core, true, false, false);
    // Must be set before the frame is shown, since the scale is worked out then.
    frame.fitToOwner = true;
    frame.ShowCentred (gui, &content, "Big", "fit");

    // 902 x 631 into 700 x 450: the height decides.
    const float expectedScale = 450.0f / 631.0f;
    EXPECT_NEAR (SafeDialog::ScaleOf (frame), expectedScale, 1.0e-4);
    EXPECT_EQ (frame.getTransform().mat01, 0.0f); // uniform, no rotation
    EXPECT_NEAR (frame.getTransform().mat11, expectedScale, 1.0e-4);
    EXPECT_EQ (frame.getY(), 0);

    // getBounds() does not include the component's own transform, so it has to be applied here to
    // get the area covered in the editor. The limits below leave 0.01 px for float rounding.
    const auto onScreen = frame.getBounds().toFloat().transformedBy (frame.getTransform());
    EXPECT_LE (onScreen.getRight(), 700.01f) << onScreen.toString();
    EXPECT_LE (onScreen.getBottom(), 450.01f) << onScreen.toString();

    // Opened again in an editor big enough, it has no transform.
    frame.Close();
    gui->setSize (1200, 800);
    // The same frame object is used again, so this also shows that the scale of the first opening
    // is taken off and does not stay behind.
    frame.ShowCentred (gui, &content, "Big", "fit");
    EXPECT_FALSE (frame.isTransformed());

    // Without the flag nothing is shrunk.
    gui->setSize (700, 450);
    SafeDialog unfitted (core, true, false, false);
    unfitted.ShowCentred (gui, &content, "Big", "nofit");
    EXPECT_FALSE (unfitted.isTransformed());
}

// Either side may be deleted first. A frame destroyed while open takes itself off the manager's
// list and is announced as closed; a content destroyed first leaves an open frame that can still
// be closed normally.
TEST_F (SafeDialogTest, DeletingAnOpenFrameClosesItAndADeletedContentIsSkipped)
{
    {
        // In this block the frame is destroyed first, then its content, as the later declared
        // object goes first.
        Content content (300, 169);
        SafeDialog frame (core, true, false, false);
        frame.ShowCentred (gui, &content, "Deleted", "gone");
        ASSERT_EQ (manager->GetNumModalDialogs(), 1);
    }

    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
    EXPECT_EQ (count ("Closing Modal Dialog"), 1);
    ASSERT_NE (manager->GetBackground(), nullptr);
    EXPECT_EQ (manager->GetBackground()->getParentComponent(), nullptr);

    SafeDialog frame (core, true, false, false);
    auto content = std::make_unique<Content> (300, 169);
    frame.ShowCentred (gui, content.get(), "Content deleted", "skipped");
    // From here on the frame may no longer touch the content, and Close() has to skip the step of
    // detaching it.
    content.reset();

    EXPECT_TRUE (frame.IsOpen());
    frame.Close();
    EXPECT_FALSE (frame.IsOpen());
    EXPECT_EQ (frame.getParentComponent(), nullptr);
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
    EXPECT_EQ (count ("Closing Modal Dialog"), 2);

    // Closing a closed frame reports nothing more.
    frame.Close();
    // Closing twice is allowed. The count stays at 2, one for each of the two frames.
    EXPECT_EQ (count ("Closing Modal Dialog"), 2);
}

// Without a shell around it the frame takes the topmost component as its owner and measures its
// position there, while it becomes a child of the component it was given. It is modal, yet there
// is no background between the two, as there is no manager to supply one.
TEST_F (SafeDialogTest, AFrameWithoutAnEditorShellUsesItsTopLevelComponent)
{
    juce::Component window;
    window.setSize (400, 300);
    juce::Component inner;
    inner.setBounds (0, 0, 400, 300);
    window.addAndMakeVisible (inner);

    Content content (200, 100);
    SafeDialog frame (nullptr, true, false, false); // no core: nothing is reported
    frame.ShowCentred (&inner, &content, "Plain", "plain");

    EXPECT_EQ (frame.GetOwner(), &window);
    EXPECT_EQ (frame.getParentComponent(), &inner);
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (99, 70)); // 200 - 101, 150 - (131 + 29) / 2
    EXPECT_EQ (SafeDialog::FindEditor (&inner), &window);
    // Inside a shell the search ends at the shell itself.
    EXPECT_EQ (SafeDialog::FindEditor (gui), gui);
}

TEST_F (SafeDialogTest, TheFramePaintsItsTitleBarBodyAndOutlineInTheLookAndFeelsColours)
{
    // The first three are set on the frame below and are pure colours, so a pixel tells at once
    // which part painted it. The outline is not set: this is the grey the frame is expected to use
    // by itself.
    const juce::Colour titleBar (0xffff0000), body (0xff0000ff), text (0xff00ff00), outline (0xff808080);

    for (const bool resizable : { false, true })
    {
        SCOPED_TRACE (resizable ? "resizable" : "fixed");
        RecordingDialogListener listener;
        juce::Component content; // paints nothing
        content.setSize (200, 100);
        SafeDialog frame (core, false, false, resizable);
        frame.listener = &listener;
        frame.setColour (OxLookAndFeel::titleBarActiveColourId, titleBar);
        frame.setColour (OxLookAndFeel::dialogBodyColourId, body);
        frame.setColour (OxLookAndFeel::titleTextColourId, text);
        frame.Open (gui, &content, "Painted", { 10, 10, 200, 129 }, "painted");

        // The margins shift everything to the right by m but not downwards, which is why only the
        // x coordinates below contain it. In the height the margin counts once, at the bottom.
        const int m = resizable ? 6 : 0;
        const int frameHeight = frame.getHeight() - m; // 131
        ASSERT_EQ (frameHeight, 131);
        const auto image = frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);

        // Right of the title text and left of the close button, which starts at 202 - 30 = 172, so
        // only the bare title bar shows.
        EXPECT_EQ (image.getPixelAt (m + 150, 15), titleBar);
        EXPECT_EQ (image.getPixelAt (m + 100, 80), body);
        // Row 28 is the last of the title bar's 29 rows. In the same way column 201 is the last of
        // 202.
        EXPECT_EQ (image.getPixelAt (m + 100, 28), outline);              // under the title bar
        EXPECT_EQ (image.getPixelAt (m, 80), outline);                    // left side
        EXPECT_EQ (image.getPixelAt (m + 201, 80), outline);              // right side
        EXPECT_EQ (image.getPixelAt (m + 100, frameHeight - 1), outline); // bottom

        // The title is written at the left of the title bar.
        int textPixels = 0;

        for (int y = 1; y < 28; ++y)
            for (int x = m + 5; x < m + 80; ++x)
            {
                const auto pixel = image.getPixelAt (x, y); // mostly text, over the title bar
                // Text edges are blended with the red title bar, so a pixel counts only when green
                // outweighs red. The test asks for more than 10 of them and not an exact number,
                // as that depends on the font.
                textPixels += pixel.getGreen() > 128 && pixel.getRed() < 128 ? 1 : 0;
            }

        EXPECT_GT (textPixels, 10);

        if (resizable) // the grip margins are see-through
        {
            // For the 214 x 137 frame these points are in the left margin (0 to 5), the right one
            // (208 to 213) and the bottom one (131 to 136).
            EXPECT_EQ (image.getPixelAt (2, 80).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (211, 80).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (100, frame.getHeight() - 2).getAlpha(), 0);
        }
    }
}

TEST_F (SafeDialogTest, TheBackgroundDimsWithItsGreyAtItsOpacity)
{
    // The second number is the opacity times 255, rounded: 0.6 gives 153 and 0.25 gives 63.75, so
    // 64.
    const std::pair<float, int> cases[] = { { 0.6f, 153 }, { 0.25f, 64 }, { 1.0f, 255 } };

    for (const auto& [opacity, alpha] : cases)
    {
        SCOPED_TRACE (opacity);
        SafeBackground background;
        background.setSize (20, 20);
        background.SetOpacity (opacity);
        const auto pixel = background.createComponentSnapshot (background.getLocalBounds(), true, 1.0f)
                               .getPixelAt (10, 10);

        EXPECT_NEAR (pixel.getAlpha(), alpha, 2);
        // The grey is the same at each opacity because the pixel's colour is read apart from its
        // alpha. Values within 2 are accepted, as storing colours multiplied by alpha loses a
        // little precision.
        EXPECT_NEAR (pixel.getRed(), 0x55, 2);
        EXPECT_NEAR (pixel.getGreen(), 0x55, 2);
        EXPECT_NEAR (pixel.getBlue(), 0x55, 2);
    }

    // A new background has this opacity before anyone sets one.
    EXPECT_FLOAT_EQ (SafeBackground().GetOpacity(), 0.6f);
}

TEST_F (SafeDialogTest, TheCloseButtonPicturesAreCrossesOfTheirOwn)
{
    // All three button states need the same size and the same clear corners, so that the picture
    // does not jump when the state changes.
    for (int state = 0; state < 3; ++state)
    {
        const auto image = SafeDialog::MakeCloseButtonImage (state);
        EXPECT_EQ (image.getWidth(), 29);
        EXPECT_EQ (image.getHeight(), 29);
        // The cross runs through the middle, the corners stay clear.
        EXPECT_GT (image.getPixelAt (14, 14).getAlpha(), 200);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }

    // The point (6, 14) is at half height but far left of the middle, so it misses both strokes of
    // the cross and shows only what lies behind them.
    EXPECT_NE (SafeDialog::MakeCloseButtonImage (0).getPixelAt (6, 14),
               SafeDialog::MakeCloseButtonImage (1).getPixelAt (6, 14)); // the mouse-over ground
}
} // namespace halden::test
