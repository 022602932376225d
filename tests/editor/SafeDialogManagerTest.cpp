// The dialog manager of an editor: front-first lists, the dimming background,
// which frame takes input, modeless frames behind modal ones, and the
// "Showing_Modal_Dialog" / "Closing Modal Dialog" announcements.
#include "SafeDialogTestFixture.h"

#include "support/WidgetTesting.h"

namespace halden::test
{
namespace
{
// The last child in a component's list is drawn in front of the others. Gives null for a parent
// without children.
juce::Component* frontChild (juce::Component& parent)
{
    const int n = parent.getNumChildComponents();
    return n > 0 ? parent.getChildComponent (n - 1) : nullptr;
}

// A content of fixed size. The frame adds a 1 px border on each side and a 29 px title bar, so a
// 200 x 100 box ends up in a 202 x 131 frame.
struct Box : public juce::Component
{
    Box() { setSize (200, 100); }
};
} // namespace

using SafeDialogManagerTest = DialogFixture;

// Follows the running count of announcements through two stacked modal frames. It goes up by one
// for each showing and each press on the front frame, and closing a frame leaves it alone, so the
// total stays at 4 from the second press on.
TEST_F (SafeDialogManagerTest, ModalDialogsAnnounceThemselvesDimTheEditorAndOnlyTheFrontOneTakesInput)
{
    // Declared before the frames so that they are destroyed after them; the frames never hold a
    // dead content here.
    Box contentA, contentB;
    SafeDialog a (core, true, false, false);
    SafeDialog b (core, true, false, false);

    a.ShowCentred (gui, &contentA, "A", "a");
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 1);

    auto* background = manager->GetBackground();
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (frontChild (*gui), background);
    EXPECT_EQ (background->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));
    EXPECT_TRUE (background->isVisible());
    EXPECT_FLOAT_EQ (background->GetOpacity(), 0.6f);
    // A modal frame is a child of the background and not of the editor, so the dimming lies
    // between it and the rest of the editor.
    EXPECT_EQ (a.getParentComponent(), background);

    // Each press on the front modal frame announces it again.
    FakeMouse mouseA (a);
    // The point (30, 10) is in the 29 px high title bar, well to the left of the close button.
    mouseA.click ({ 30.0f, 10.0f });
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 2);

    b.ShowCentred (gui, &contentB, "B", "b");
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 3);
    EXPECT_EQ (manager->GetNumModalDialogs(), 2);
    // Index 0 is the frontmost dialog. Showing b pushes a to index 1 and disables it, which is
    // what keeps a from taking input.
    EXPECT_EQ (manager->GetModalDialog (0), &b);
    EXPECT_EQ (manager->GetModalDialog (1), &a);
    EXPECT_TRUE (b.isEnabled());
    EXPECT_FALSE (a.isEnabled());
    EXPECT_EQ (frontChild (*background), &b);

    FakeMouse mouseB (b);
    mouseB.click ({ 30.0f, 10.0f });
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 4);

    // A grown editor takes the background along (the shell passes its size on).
    manager->SetBackgroundSize (900, 600);
    EXPECT_EQ (background->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    manager->SetBackgroundOpacity (0.25f);
    EXPECT_FLOAT_EQ (background->GetOpacity(), 0.25f);

    // With a still open the background must stay in the editor. Closing b moves a back to index 0
    // and enables it again.
    b.Close();
    EXPECT_EQ (count ("Closing Modal Dialog"), 1);
    EXPECT_TRUE (a.isEnabled());
    EXPECT_EQ (manager->GetModalDialog (0), &a);
    EXPECT_EQ (background->getParentComponent(), gui);

    a.Close();
    EXPECT_EQ (count ("Closing Modal Dialog"), 2);
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
    // The last modal frame takes the background out of the editor, so that it no longer dims or
    // covers anything, but the object lives on.
    EXPECT_EQ (background->getParentComponent(), nullptr);
    EXPECT_EQ (manager->GetBackground(), background); // kept for later use
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 4);
}

TEST_F (SafeDialogManagerTest, OnlyTheFrontModalDialogAnswersTheMouse)
{
    showWithFocusedField(); // the shell in a window of its own

    // A large dialog behind a small one: part of the back one's title bar shows.
    juce::Component contentA, contentB;
    contentA.setSize (400, 300);
    contentB.setSize (200, 100);
    SafeDialog a (core, true, false, false);
    SafeDialog b (core, true, false, false);
    a.ShowCentred (gui, &contentA, "A", "a");
    b.ShowCentred (gui, &contentB, "B", "b");
    // Horizontally the frame is centred: 350 - 402 / 2 = 149. Vertically it sits half a title bar
    // higher than the middle: 225 - (331 + 29) / 2 = 45. For b the same sums give 249 and 145.
    ASSERT_EQ (a.getBounds(), juce::Rectangle<int> (149, 45, 402, 331));
    ASSERT_EQ (b.getBounds(), juce::Rectangle<int> (249, 145, 202, 131));
    ASSERT_EQ (count ("Showing_Modal_Dialog"), 2);

    struct Case
    {
        const char* name;
        std::initializer_list<juce::Point<int>> path; // editor coordinates
        SafeDialog* front;
        // The running total since the test began, not the number for this row, so the rows depend
        // on their order.
        int announcements;
        juce::Point<int> positionOfA, positionOfB;
    };

    // The point (160, 55) is 11 px right of and 10 px below the corner of a, and outside b.
    // Presses there change nothing and the count stays at 2. The point (300, 155) is on the title
    // bar of b. Its drag by (20, 10) takes b from (249, 145) to (269, 155), and comes last because
    // the other rows expect b where it was opened.
    const Case cases[] = {
        { "a press on the back one's title bar", { { 160, 55 } }, &b, 2, { 149, 45 }, { 249, 145 } },
        { "a drag of the back one's title bar", { { 160, 55 }, { 260, 105 } }, &b, 2, { 149, 45 }, { 249, 145 } },
        { "a press on the front one's title bar", { { 300, 155 } }, &b, 3, { 149, 45 }, { 249, 145 } },
        { "a drag of the front one's title bar", { { 300, 155 }, { 320, 165 } }, &b, 4, { 149, 45 }, { 269, 155 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        pressThroughWindow (c.path);

        EXPECT_EQ (manager->GetModalDialog (0), c.front);
        EXPECT_TRUE (b.isEnabled());
        EXPECT_FALSE (a.isEnabled());
        EXPECT_EQ (count ("Showing_Modal_Dialog"), c.announcements);
        EXPECT_EQ (a.getPosition(), c.positionOfA);
        EXPECT_EQ (b.getPosition(), c.positionOfB);
    }

    // Once the front one is gone, the other one answers.
    b.Close();
    // The same point that was ignored before now drags a by (10, 10). The count goes from 4 to 5
    // for the press alone: a is not announced again for becoming the front dialog.
    pressThroughWindow ({ { 160, 55 }, { 170, 65 } });
    EXPECT_TRUE (a.isEnabled());
    EXPECT_EQ (a.getPosition(), juce::Point<int> (159, 55));
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 5);
}

// Hiding is separate from closing: while a modal frame is up, the modeless ones are invisible but
// still open, and their order has to survive until they are shown again.
TEST_F (SafeDialogManagerTest, ModelessDialogsHideBehindAModalOneAndComeBackInFront)
{
    Box contentM1, contentM2, contentModal;
    juce::Component other;
    other.setBounds (0, 0, 50, 50);
    SafeDialog m1 (core, false, false, false);
    SafeDialog m2 (core, false, false, false);
    SafeDialog modal (core, true, false, false);

    m1.Open (gui, &contentM1, "M1", { 10, 10, 200, 129 }, "m1");
    m2.Open (gui, &contentM2, "M2", { 50, 50, 200, 129 }, "m2");
    EXPECT_EQ (manager->GetNumModelessDialogs(), 2);
    EXPECT_EQ (manager->GetModelessDialog (0), &m2);
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 0); // modeless frames are not announced

    // A press brings a modeless frame to the front.
    FakeMouse mouse (m1);
    // m2 was opened last and is in front, so the press on m1 has an order to change. It also sets
    // the order checked after the modal frame has gone.
    mouse.click ({ 30.0f, 10.0f });
    EXPECT_EQ (manager->GetModelessDialog (0), &m1);
    EXPECT_EQ (frontChild (*gui), &m1);

    modal.ShowCentred (gui, &contentModal, "Modal", "modal");
    EXPECT_FALSE (m1.isVisible());
    EXPECT_FALSE (m2.isVisible());
    EXPECT_TRUE (m1.IsOpen());

    gui->addAndMakeVisible (other); // something the editor adds meanwhile
    // The editor now has a child that was not there when the frames were hidden; m1 must be
    // frontmost all the same.
    modal.Close();
    EXPECT_TRUE (m1.isVisible());
    EXPECT_TRUE (m2.isVisible());
    EXPECT_EQ (frontChild (*gui), &m1); // the front modeless frame is frontmost again
    EXPECT_EQ (manager->GetModelessDialog (0), &m1);
    EXPECT_EQ (count ("Closing Modal Dialog"), 1);

    gui->removeChildComponent (&other);
}

TEST_F (SafeDialogManagerTest, CloseAllClosesEachModalDialogOnceAndLeavesModelessOnesOpen)
{
    Box contentA, contentB, contentM;
    // The listener and the contents are declared before the frames that point to them, so they
    // outlive those frames.
    RecordingDialogListener listener;
    SafeDialog modeless (core, false, false, false);
    SafeDialog a (core, true, false, false);
    SafeDialog b (core, true, false, false);
    a.listener = &listener;
    b.listener = &listener;

    modeless.Open (gui, &contentM, "M", { 10, 10, 200, 129 }, "m");
    a.ShowCentred (gui, &contentA, "A", "a");
    b.ShowCentred (gui, &contentB, "B", "b");
    ASSERT_EQ (manager->GetNumModalDialogs(), 2);

    // CloseAll() works on the modal list only and does not ask the listeners, unlike the close
    // button, which lets a listener refuse.
    manager->CloseAll();

    EXPECT_FALSE (a.IsOpen());
    EXPECT_FALSE (b.IsOpen());
    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_EQ (b.getParentComponent(), nullptr);
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
    EXPECT_EQ (count ("Closing Modal Dialog"), 2);
    EXPECT_TRUE (listener.closed.isEmpty()); // closing from the editor asks nobody

    EXPECT_TRUE (modeless.IsOpen());
    EXPECT_TRUE (modeless.isVisible());
    EXPECT_EQ (manager->GetNumModelessDialogs(), 1);
    // An open modeless frame does not keep the background in the editor; only modal ones need it.
    EXPECT_EQ (manager->GetBackground()->getParentComponent(), nullptr);

    // Nothing left to close.
    manager->CloseAll();
    EXPECT_EQ (count ("Closing Modal Dialog"), 2);
}

TEST_F (SafeDialogManagerTest, WithoutTheBackgroundModalDialogsAreStillAnnounced)
{
    // Has to be set before the frame is shown, because showing a modal frame is what brings in the
    // background. Without it the frame becomes a direct child of the editor.
    manager->useBackground = false; // as after the shell's shut-down began
    Box content;
    SafeDialog frame (core, true, false, false);
    frame.ShowCentred (gui, &content, "Late", "late");

    EXPECT_EQ (frame.getParentComponent(), gui);
    EXPECT_EQ (manager->GetBackground(), nullptr);
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 1);

    frame.Close();
    EXPECT_EQ (count ("Closing Modal Dialog"), 1);
    // Closing must cope with there being no background, and must not create one either.
    EXPECT_EQ (manager->GetBackground(), nullptr);
}
} // namespace halden::test
