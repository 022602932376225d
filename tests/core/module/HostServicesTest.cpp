// The host object's general services and its operations on any control by
// id: zoom, toolbar placement, dialogs, the About box, MPE expression, and
// the per-control entries from the message thread and from other threads.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/ControlZoom.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/AboutBox.h"
#include "editor/CustomGenericToolbarItem.h"
#include "editor/GuiManager.h"
#include "editor/GuiManagerViewport.h"
#include "editor/SafeDialog.h"
#include "editor/SafeMsgDialog.h"
#include "editor/OxToolbar.h"
#include "mapping/MPEAssignment.h"
#include "support/LogCapture.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
// Runs the function on a new thread and joins it before returning. The test's own thread, which
// serves as the message thread, is blocked meanwhile, so whatever the function posts there stays
// pending until the test pumps messages. Locals captured by reference outlive the call for the
// same reason. A host entry that waited for the message thread would hang here.
template <typename Function>
void onOtherThread (Function&& function)
{
    std::thread thread (std::forward<Function> (function));
    thread.join();
}

/** A value control whose proportion is a tenth of its value. */
class TenthsControl : public TestControl
{
public:
    using TestControl::TestControl;

    // A value of 4.0 gives the proportion 0.4, so a test can tell the control's value from the
    // parameter's.
    double ValueToProportion (double v) override { return v / 10.0; }
};

/** A control without a component (as a patch cable or an invisible sample player). */
class BareControl : public OxComponent
{
public:
    // The null second argument is the missing component. The control can still be registered and
    // found by id, but cannot be a parent or child on the panel.
    explicit BareControl (OxCore* instance) : OxComponent (instance, nullptr) {}
};

/** A module that records the messages it receives. */
class MessageModule final : public halden::test::NeutralModule
{
public:
    struct Received
    {
        int code;
        double value;
        std::string text;
    };


    // Copies the data as a zero-terminated string during the call, so the record does not depend
    // on the caller's buffer afterwards. Null data is recorded as empty text.
    void* Message (ModuleControl*, int code, double value, int, int, int, void* data) override
    {
        received.push_back ({ code, value, data != nullptr ? std::string (static_cast<const char*> (data)) : std::string() });
        return nullptr;
    }


    std::vector<Received> received;
};

// Gives each test a processor with a host, and plain pointers to the parts the tests look at.
// Controls go onto the panel through addControl; the tests then act through the host by id and
// check the control, toolbar or editor directly.
class HostServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startInstance();
    }

    // A fresh instance (another one replaces the current one).
    void startInstance()
    {
        // Destroys the old instance first. Without this line the assignment below would build the
        // new processor while the old one still exists, and destroy the old one afterwards.
        processor.reset();
        processor = makeProcessor();
        // A failed assertion leaves this function at once, with the pointers below it not yet
        // renewed. Called from SetUp, such a failure also keeps the test body from running.
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        gui = core->GetGuiManager();
        container = core->GetContainer();
        toolbar = core->GetToolbar();
        ASSERT_NE (gui, nullptr);
        ASSERT_NE (container, nullptr);
        ASSERT_NE (toolbar, nullptr);
    }

    void TearDown() override
    {
        // A module set by a test is a local of the test body and is already gone here, also when
        // an assertion left the body early. The pointer is cleared before the processor is
        // destroyed. The core is null if the instance could not be made.
        if (core != nullptr)
            core->module = nullptr;
    }

    TestControl* addControl (juce::Rectangle<int> bounds = { 10, 10, 40, 30 }, const char* controlName = "c")
    {
        // Made with plain new and handed to the container, so a test must not delete it.
        // AddControl makes it findable by id, and addAndMakeVisible puts it into the component
        // tree as the topmost child; the host entries under test need both.
        auto* control = new TenthsControl (core);
        control->SetName (controlName);
        control->setBounds (bounds);
        container->AddControl (control);
        container->addAndMakeVisible (control);
        return control;
    }

    // The gap of 1000 keeps the id clear of the few controls a test may still add after asking for
    // it.
    int unknownId() const { return OxComponent::NextId() + 1000; }

    // Declared before the processor and therefore destroyed after it: controls that were given one
    // of these addresses through SetModuleControl are gone first. The same order keeps the
    // temporary home in place until the processor has been destroyed.
    RecordingModuleControl moduleControls[3];
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // This pointer and the four below are borrowed from the processor. After startInstance runs
    // again, copies a test took earlier are stale.
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    GuiManager* gui = nullptr;
    OxContainer* container = nullptr;
    OxToolbar* toolbar = nullptr;
};
} // namespace

//==============================================================================
TEST (ControlZoomTest, ViewPositionCentresTheControlAtTheScale)
{
    struct Case
    {
        juce::Rectangle<int> control, container;
        double scale;
        juce::Point<int> expected;
    };

    // A margin is (container size / scale - control size) / 2, cut to a whole number, and the
    // expected position is (control position - margin) * scale. In the first row that is (300 -
    // 125) * 2 = 350 and (200 - 87) * 2 = 226. The container's own offset of 37 does not enter. In
    // the last row the margin is negative, which gives (0 + 212) * 4 = 848.
    const Case cases[] =
    {
        // ex = (350 - 100) / 2 = 125, ey = (225 - 50) / 2 = 87 (truncated)
        { { 300, 200, 100, 50 }, { 0, 37, 700, 450 }, 2.0, { 350, 226 } },
        // ex = (1400 - 100) / 2 = 650, ey = 425: ((300 - 650) / 2, (200 - 425) / 2) truncated towards 0
        { { 300, 200, 100, 50 }, { 0, 37, 700, 450 }, 0.5, { -175, -112 } },
        // ex = trunc ((233.33 - 41) / 2) = 96, ey = trunc ((150 - 31) / 2) = 59
        { { 10, 20, 41, 31 }, { 0, 0, 700, 450 }, 3.0, { -258, -117 } },
        // a control larger than the view at that scale: negative margins,
        // ex = trunc (-212.5) = -212, ey = trunc (-143.75) = -143
        { { 0, 0, 600, 400 }, { 0, 0, 700, 450 }, 4.0, { 848, 572 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ControlZoom::ViewPosition (c.control, c.container, c.scale), c.expected)
            << c.control.toString() << " at " << c.scale;
}

TEST (ControlZoomTest, OnlyAControlAndAPositiveScaleOtherThanOneZoom)
{
    struct Case
    {
        int id;
        double scale;
        bool zooms;
    };

    // The last two rows need care in a rewrite: NaN fails every ordered comparison but counts as
    // unequal to 1, while infinity passes a plain "above 0 and not 1" test and has to be turned
    // down as not finite.
    const Case cases[] =
    {
        { 100, 2.0, true },     { 100, 0.5, true },     { 100, 1.0, false },
        { 0, 2.0, false },      { 100, 0.0, false },    { 100, -2.0, false },
        { 100, std::numeric_limits<double>::quiet_NaN(), false },
        { 100, std::numeric_limits<double>::infinity(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ControlZoom::IsZoomRequest (c.id, c.scale), c.zooms) << c.id << " " << c.scale;
}

TEST (ControlZoomTest, ScalesAreKeptInsideTheZoomRange)
{
    struct Case
    {
        double scale, expected;
    };

    // The tiny scales are positive and so still count as zoom requests, which is why they must end
    // at the minimum and not act as a reset. Unclamped, dividing a panel size by the smallest
    // denormal would overflow to infinity, as would multiplying a position by the largest double.
    const Case cases[] =
    {
        { 2.0, 2.0 }, { 0.5, 0.5 },
        { ControlZoom::minScale, ControlZoom::minScale }, { ControlZoom::maxScale, ControlZoom::maxScale },
        { 1e-300, ControlZoom::minScale }, { 1e300, ControlZoom::maxScale },
        { std::numeric_limits<double>::denorm_min(), ControlZoom::minScale },
        { std::numeric_limits<double>::max(), ControlZoom::maxScale },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ControlZoom::ClampScale (c.scale), c.expected) << c.scale;

    // Positions far outside int range saturate instead of wrapping.
    const juce::Rectangle<int> huge { std::numeric_limits<int>::max() - 10, std::numeric_limits<int>::min() + 10, 5, 5 };
    // x starts 10 below the int maximum and y 10 above the minimum, so scaling drives them out of
    // range in opposite directions. Converting such a double to int directly is undefined in C++,
    // so the limits have to be applied before the conversion.
    const auto position = ControlZoom::ViewPosition (huge, { 0, 0, 700, 450 }, ControlZoom::maxScale);
    EXPECT_EQ (position.x, std::numeric_limits<int>::max());
    EXPECT_EQ (position.y, std::numeric_limits<int>::min());
}

TEST_F (HostServicesTest, ExtremeZoomScalesAreClampedToTheZoomRange)
{
    auto* control = addControl ({ 300, 200, 100, 50 });

    // The same control is zoomed to both extremes in turn, so the second pass also covers a change
    // from the largest scale straight to the smallest. A singular transform could not be inverted,
    // and JUCE needs the inverse to map points back into the panel.
    for (auto [scale, expected] : { std::pair<double, double> { 1e300, ControlZoom::maxScale },
                                    { 1e-300, ControlZoom::minScale } })
    {
        host->ZoomToControl (control->GetId(), scale);
        EXPECT_TRUE ((gui->GetViewport() != nullptr)) << scale;
        EXPECT_NEAR (container->GetScale(), expected, 1e-6) << scale;
        EXPECT_FALSE (container->getTransform().isSingularity()) << scale;
    }
}

TEST_F (HostServicesTest, ZoomPutsThePanelIntoTheViewportAndResetsIt)
{
    auto* first = addControl ({ 300, 200, 100, 50 });
    auto* second = addControl ({ 100, 100, 40, 40 });
    // The view positions expected below are worked out for this panel size, so a different default
    // size would change them all.
    ASSERT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));

    // A new scale jumps to the view position.
    host->ZoomToControl (first->GetId(), 2.0);
    // The viewport exists while the panel is zoomed and is null otherwise, so this test uses it as
    // the sign of an active zoom.
    EXPECT_TRUE ((gui->GetViewport() != nullptr));
    EXPECT_DOUBLE_EQ (container->GetScale(), 2.0);
    EXPECT_DOUBLE_EQ (gui->GetZoom(), 1.0); // the editor's zoom is not the panel's
    EXPECT_EQ (gui->GetViewport()->getViewPosition(), juce::Point<int> (350, 226));
    EXPECT_FALSE (gui->IsScrolling());

    // At the same scale the view glides to the new target.
    host->ZoomToControl (second->GetId(), 2.0);
    // Worked out from the unscaled panel bounds: (100 - 155) * 2 = -110 and (100 - 92) * 2 = 16.
    // This is the target before the viewport limits it to the panel.
    const auto target = ControlZoom::ViewPosition (second->getBounds(), { 0, 0, 700, 450 }, 2.0);
    ASSERT_EQ (target, juce::Point<int> (-110, 16)); // ex 155, ey 92
    EXPECT_TRUE (gui->IsScrolling());
    // The glide advances from the message loop, which has not run since the call, so the view
    // still stands where the first zoom put it.
    EXPECT_EQ (gui->GetViewport()->getViewPosition(), juce::Point<int> (350, 226));

    // The viewport keeps the view inside the panel: x stops at 0.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! gui->IsScrolling(); }, 3000));
    EXPECT_EQ (gui->GetViewport()->getViewPosition(), juce::Point<int> (0, 16));

    // An id that names no control changes nothing.
    host->ZoomToControl (unknownId(), 3.0);
    EXPECT_DOUBLE_EQ (container->GetScale(), 2.0);

    // Scale 1, scale 0 or less, and id 0 reset the zoom, with a control or not.
    for (auto [id, scale] : { std::pair<int, double> { first->GetId(), 1.0 }, { first->GetId(), 0.0 },
                              { first->GetId(), -2.0 }, { 0, 2.0 } })
    {
        // Zooms in again for each case, since the reset before it took the viewport away. Without
        // this the later cases would pass with nothing left to reset.
        host->ZoomToControl (first->GetId(), 1.5);
        ASSERT_TRUE ((gui->GetViewport() != nullptr));

        // A reset has to undo three things: the viewport goes, the panel becomes a direct child of
        // the editor again, and its transform and bounds return to those of the unzoomed state.
        // The last case has a valid scale, so there it is the id 0 alone that causes the reset.
        host->ZoomToControl (id, scale);
        EXPECT_FALSE ((gui->GetViewport() != nullptr)) << id << " " << scale;
        EXPECT_FALSE (container->isTransformed());
        EXPECT_EQ (container->getParentComponent(), gui);
        EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));
    }
}

TEST_F (HostServicesTest, ZoomClosesTheOpenPresetListAndOpensItAgain)
{
    auto* control = addControl();

    // Shared and captured by value because the toolbar, and the callback with it, outlives this
    // test body. A request made during teardown still finds the array.
    const auto requests = std::make_shared<juce::Array<bool>>();
    toolbar->onPresetDropListRequest = [requests] (bool show) { requests->add (show); };

    host->ZoomToControl (control->GetId(), 2.0);
    EXPECT_TRUE (requests->isEmpty());

    // This call makes the first of the three requests recorded. The zoom then adds false to close
    // the list and true to open it again. The zoom before it, made with the list closed, must add
    // none.
    toolbar->ShowPresetDropList (true);
    host->ZoomToControl (control->GetId(), 1.5);
    EXPECT_EQ (*requests, juce::Array<bool> ({ true, false, true }));
    EXPECT_TRUE (toolbar->IsPresetDropListShowing());
}

TEST_F (HostServicesTest, ModuleControlsFollowToolbarItem23InTheOrderPlaced)
{
    struct Case
    {
        const char* name;
        std::vector<int> itemsBefore;
        std::vector<int> expectedOrder; // after placing two controls
    };

    // The first control placed comes directly after item 23 and the second after the first. In the
    // second case item 23 is at index 2, so the controls land at 3 and 4 and item 7 moves from 3
    // to 5. Without item 23 they start at index 0 and push everything else back.
    const Case cases[] =
    {
        { "without item 23", { 3, 5, 7 },     { 10000, 10001, 3, 5, 7 } },
        { "with item 23",    { 3, 5, 23, 7 }, { 3, 5, 23, 10000, 10001, 7 } },
        { "item 23 last",    { 3, 23 },       { 3, 23, 10000, 10001 } },
        { "item 23 first",   { 23, 3 },       { 23, 10000, 10001, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case needs a fresh instance, because the expected ids start at 10000 again every
        // time. ClearItems then removes whatever the new toolbar holds by default.
        startInstance();
        toolbar->ClearItems();

        for (auto id : c.itemsBefore)
            toolbar->AddItem (id);

        // Both controls exist before the first is placed, and a braced list is evaluated from left
        // to right, so the 50 wide one gets 10000 and the 64 wide one 10001.
        for (auto* control : { addControl ({ 0, 0, 50, 20 }), addControl ({ 0, 0, 64, 30 }) })
            host->PlaceControlInToolbar (control->GetId());

        std::vector<int> order;

        for (int i = 0; i < toolbar->getNumItems(); ++i)
            order.push_back (toolbar->getItemId (i));

        EXPECT_EQ (order, c.expectedOrder);
    }
}

TEST_F (HostServicesTest, PlaceControlInToolbarHostsTheControlInANewItem)
{
    toolbar->ClearItems();
    // Gives the toolbar a size with room for all the items, as the item positions and sizes are
    // checked below.
    toolbar->setBounds (0, 0, 1000, OxToolbar::height);
    toolbar->AddItem (3);
    toolbar->AddItem (23);
    toolbar->AddItem (7);

    auto* first = addControl ({ 200, 300, 50, 20 });
    auto* second = addControl ({ 10, 10, 64, 30 });
    // Hidden beforehand, so the visibility check further down shows that placing a control makes
    // it visible.
    first->setVisible (false);

    host->PlaceControlInToolbar (unknownId());
    EXPECT_EQ (toolbar->getNumItems(), 3) << "an unknown id adds nothing";

    host->PlaceControlInToolbar (first->GetId());
    host->PlaceControlInToolbar (second->GetId());

    EXPECT_EQ (toolbar->GetItemIndex (10000), 2);
    EXPECT_EQ (toolbar->GetItemIndex (10001), 3);
    EXPECT_EQ (toolbar->GetItemIndex (7), 4);

    auto* item = toolbar->GetCustomItem (10000);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->GetHostedComponent(), first);
    EXPECT_EQ (first->getParentComponent(), item);
    EXPECT_TRUE (first->isVisible());
    // The item takes its width from the control and its height from the toolbar, while the control
    // keeps its own 50 by 20 and sits in the middle.
    EXPECT_EQ (item->getWidth(), 50);
    EXPECT_EQ (item->getHeight(), OxToolbar::height);
    EXPECT_EQ (first->getBounds().getCentre(), item->getLocalBounds().getCentre()) << "centred in its item";
    EXPECT_EQ (first->getWidth(), 50);
    EXPECT_EQ (first->getHeight(), 20);
    // An item's x is the sum of the widths before it: 70 + 38 = 108 for the first control, and 50
    // more, so 158, for the second.
    EXPECT_EQ (item->getX(), 70 + 38) << "after the new preset and help items";
    EXPECT_EQ (toolbar->GetCustomItem (10001)->getX(), 70 + 38 + 50);

    // A control deleted later leaves an empty item behind: it leaves the item
    // at once and is deleted from the message loop.
    host->DeleteControl (first->GetId());
    EXPECT_EQ (item->getNumChildComponents(), 0);
    EXPECT_TRUE (pumpMessagesUntil ([item] { return item->GetHostedComponent() == nullptr; }));
}

//==============================================================================
TEST_F (HostServicesTest, TransparencyIsClampedAndKeptInEightBits)
{
    auto* control = addControl();

    struct Case
    {
        double amount, alpha;
    };

    // The alpha is 1 minus the amount, with the amount limited to 0 to 1. Kept in eight bits, 0.75
    // becomes 191 / 255, about 0.749, hence the tolerance of one step. The last row must stay
    // last, or the check after the loop must change with it, since that expects the alpha of 0.4
    // it leaves behind.
    const Case cases[] = { { 0.25, 0.75 }, { 0.0, 1.0 }, { 1.0, 0.0 }, { -0.5, 1.0 }, { 1.5, 0.0 }, { 0.6, 0.4 } };

    for (const auto& c : cases)
    {
        host->SetControlTransparency (control->GetId(), c.amount);
        EXPECT_NEAR (control->getAlpha(), c.alpha, 1.0 / 255.0) << c.amount;
    }

    // An unknown id changes nobody.
    host->SetControlTransparency (unknownId(), 0.25);
    EXPECT_NEAR (control->getAlpha(), 0.4, 1.0 / 255.0);
}

TEST_F (HostServicesTest, ControlValueMovesTheParameterUnlessLeftAlone)
{
    auto* control = addControl();
    AutoParameter parameter ("Cutoff", "Cutoff", control);
    control->SetParameter (&parameter);

    // With false as the last argument the parameter follows the value, here to 4.0 / 10 = 0.4.
    host->SetControlValue (control->GetId(), 4.0, false);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.4f);
    EXPECT_DOUBLE_EQ (control->value.load(), 4.0);
    EXPECT_DOUBLE_EQ (control->displayedValue.load(), 4.0);
    // Where the value came from is still recorded after the call, while valueFromModule has to be
    // down again by then.
    EXPECT_TRUE (control->lastValueFromModule.load());
    EXPECT_FALSE (control->valueFromModule.load());
    EXPECT_EQ (control->moduleNotifications.load(), 0) << "moving the parameter sends nothing back to the module";

    const auto notifications = control->moduleNotifications.load();
    host->SetControlValue (control->GetId(), 7.0, true);
    EXPECT_FLOAT_EQ (parameter.getValue(), 0.4f) << "left alone";
    EXPECT_DOUBLE_EQ (control->value.load(), 7.0);
    EXPECT_EQ (control->moduleNotifications.load(), notifications) << "the module is not told its own value";

    host->SetControlValue (unknownId(), 9.0, false);
    EXPECT_DOUBLE_EQ (control->value.load(), 7.0);

    // The parameter is a local and ends with this test body, but the control lives on in the
    // fixture, so it has to let go of the pointer first.
    control->SetParameter (nullptr);
}

TEST_F (HostServicesTest, ChildControlsAndTheirAnswers)
{
    auto* parent = addControl ({ 0, 0, 200, 200 });
    auto* child = addControl ({ 5, 5, 20, 20 });
    auto* bare = new BareControl (core);
    container->AddControl (bare);
    const int parentId = parent->GetId(), childId = child->GetId(), bareId = bare->GetId(), missing = unknownId();

    EXPECT_FALSE (host->AddChildControl (parentId, missing));
    EXPECT_FALSE (host->AddChildControl (missing, childId));
    // Neither this nor adding a parent to its own child further down may go through: either would
    // close a loop in the component tree.
    EXPECT_FALSE (host->AddChildControl (parentId, parentId)) << "not into itself";

    child->setVisible (false);
    // The child sits directly on the panel until now, so this moves it from the container to the
    // new parent, where it becomes the topmost child.
    EXPECT_TRUE (host->AddChildControl (parentId, childId));
    EXPECT_EQ (child->getParentComponent(), parent);
    EXPECT_EQ (parent->getIndexOfChildComponent (child), parent->getNumChildComponents() - 1);
    EXPECT_FALSE (child->isVisible()) << "visibility unchanged";
    EXPECT_FALSE (host->AddChildControl (childId, parentId)) << "not into its own child";

    EXPECT_FALSE (host->RemoveChildControl (parentId, missing)) << "the parent alone is not enough";
    EXPECT_FALSE (host->RemoveChildControl (missing, childId));
    EXPECT_TRUE (host->RemoveChildControl (parentId, childId));
    // Removing does not put the child back onto the panel; it is left without a parent. It stays
    // registered, though, which is why the next call still finds it by id and answers true
    // although there is nothing left to remove.
    EXPECT_EQ (child->getParentComponent(), nullptr);
    EXPECT_TRUE (host->RemoveChildControl (parentId, childId)) << "both exist, the parent has a component";

    // Without a component: never added; removing from a parent with one still answers true.
    EXPECT_FALSE (host->AddChildControl (parentId, bareId));
    EXPECT_FALSE (host->AddChildControl (bareId, childId));
    EXPECT_TRUE (host->RemoveChildControl (parentId, bareId));
    EXPECT_FALSE (host->RemoveChildControl (bareId, childId));
}

TEST_F (HostServicesTest, StackIndexKeepsTheBounds)
{
    auto* a = addControl ({ 1, 2, 10, 10 });
    auto* b = addControl ({ 30, 40, 15, 12 });
    auto* c = addControl ({ 50, 60, 10, 10 });

    // Index 0 is the bottom of JUCE's child order, and -1, used below, means the top. Only the
    // order may change: bounds and visibility are compared to catch a move that takes the control
    // out and adds it again with other settings.
    host->SetControlStackIndex (c->GetId(), 0);
    EXPECT_EQ (container->getIndexOfChildComponent (c), 0);
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (50, 60, 10, 10));

    host->SetControlStackIndex (a->GetId(), -1);
    EXPECT_EQ (container->getIndexOfChildComponent (a), container->getNumChildComponents() - 1);

    b->setVisible (false);
    host->SetControlStackIndex (b->GetId(), 1);
    EXPECT_EQ (container->getIndexOfChildComponent (b), 1);
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (30, 40, 15, 12));
    EXPECT_FALSE (b->isVisible());
}

TEST_F (HostServicesTest, PerControlSettersOnTheMessageThread)
{
    auto* control = addControl ({ 10, 10, 40, 30 });
    const int id = control->GetId();

    host->SetControlEnabled (id, false);
    EXPECT_FALSE (control->isEnabled());
    host->SetControlVisible (id, false);
    EXPECT_FALSE (control->isVisible());
    // Position and size are separate entries, and each must leave the other's half of the bounds
    // alone. Checking after both shows that the size call kept 70, 80.
    host->SetControlPosition (id, 70, 80);
    host->SetControlSize (id, 25, 35);
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (70, 80, 25, 35));

    host->SetControlMouseForwarding (id, true);
    EXPECT_TRUE (control->mouseForwarding);
    bool self = false, children = false;
    control->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
    host->SetControlMouseForwarding (id, false);
    control->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    // The low byte decides.
    for (auto [value, expected] : { std::pair<int, bool> { 1, true }, { 0x100, false }, { 0x1ff, true }, { 0, false } })
    {
        // 0x100 is not zero as an int, yet its low byte is 0 and the flag must end up false. 0x1ff
        // has the low byte 0xff and gives true.
        host->SetForwardMouseWhenDisabled (id, value);
        EXPECT_EQ (control->forwardMouseDownWhenDisabled, expected) << value;
    }

    EXPECT_TRUE (control->undoable);
    host->ClearControlFlag (id);
    EXPECT_FALSE (control->undoable);

    // A skin name that the lookup does not know leaves the skin alone.
    host->SetControlSkin (id, "no such skin");
    host->SetControlSkin (id, nullptr);
    EXPECT_TRUE (control->GetCurrentSkinName().isEmpty());

    // Out of the registry at once, deleted from the message loop (the module
    // may be inside one of the control's own callbacks).
    host->DeleteControl (id);
    EXPECT_EQ (container->FindControlById (id).get(), nullptr);
    // From here on the control may be gone, so the pointer is passed along just to be looked up
    // and must not be dereferenced.
    EXPECT_TRUE (pumpMessagesUntil ([control] { return TestControl::WasDeleted (control); }));
}

TEST_F (HostServicesTest, UnknownIdsDoNothing)
{
    auto* control = addControl ({ 10, 10, 40, 30 });
    const auto before = control->getBounds();
    const int id = unknownId();

    host->SetControlValue (id, 1.0, false);
    EXPECT_FALSE (host->AddChildControl (id, id));
    EXPECT_FALSE (host->RemoveChildControl (id, id));
    host->SetControlStackIndex (id, 0);
    host->SetControlTransparency (id, 1.0);
    host->SetControlSkin (id, "x");
    host->SetControlEnabled (id, false);
    host->SetControlVisible (id, false);
    host->SetControlPosition (id, 1, 1);
    host->SetControlSize (id, 1, 1);
    host->SetControlMouseForwarding (id, true);
    host->DeleteControl (id);
    host->ClearControlFlag (id);
    host->SetForwardMouseWhenDisabled (id, 1);
    // Lets anything the calls might have posted run before the checks, so that a late effect on
    // the one real control would show.
    pumpMessagesFor (20);

    EXPECT_EQ (container->GetNumControls(), 1);
    EXPECT_EQ (control->getBounds(), before);
    EXPECT_TRUE (control->isVisible() && control->isEnabled() && control->undoable);
    EXPECT_FALSE (control->mouseForwarding || control->forwardMouseDownWhenDisabled);
}

//==============================================================================
TEST_F (HostServicesTest, ComponentChangesFromAnotherThreadRunOnTheMessageThread)
{
    auto* parent = addControl ({ 0, 0, 200, 200 });
    auto* child = addControl ({ 5, 5, 20, 20 });
    auto* other = addControl ({ 50, 50, 20, 20 });
    auto* doomed = addControl ({ 90, 90, 20, 20 });
    const int parentId = parent->GetId(), childId = child->GetId(), otherId = other->GetId(), doomedId = doomed->GetId();

    // Both start with the opposite of the expected answer, so an answer that never arrived would
    // fail the checks.
    bool added = false, removedMissing = true;

    onOtherThread ([&]
    {
        added = host->AddChildControl (parentId, childId);
        removedMissing = host->RemoveChildControl (parentId, unknownId());
        host->SetControlTransparency (otherId, 0.25);
        host->SetControlSize (otherId, 33, 44);
        host->SetControlStackIndex (otherId, 0);
        host->SetControlMouseForwarding (otherId, true);
        host->ClearControlFlag (otherId);
        host->SetForwardMouseWhenDisabled (otherId, 1);
        host->DeleteControl (doomedId);
    });

    // The answers come at once; the changes wait for the message thread.
    EXPECT_TRUE (added);
    EXPECT_FALSE (removedMissing);
    EXPECT_EQ (child->getParentComponent(), container);
    // Still opaque: the transparency was requested on the other thread, and no message has been
    // pumped since.
    EXPECT_EQ (other->getAlpha(), 1.0f);
    EXPECT_FALSE (TestControl::WasDeleted (doomed));

    // Deleting this control was the last request the thread made, so its end is taken as the sign
    // that the earlier changes have run too. Putting another request after it would need a
    // different condition.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return TestControl::WasDeleted (doomed); }));
    EXPECT_EQ (child->getParentComponent(), parent);
    EXPECT_NEAR (other->getAlpha(), 0.75, 1.0 / 255.0);
    // The size request changed just the width and height; the position is the one the control was
    // created with.
    EXPECT_EQ (other->getBounds(), juce::Rectangle<int> (50, 50, 33, 44));
    EXPECT_EQ (container->getIndexOfChildComponent (other), 0);
    EXPECT_TRUE (other->mouseForwarding);
    EXPECT_FALSE (other->undoable);
    EXPECT_TRUE (other->forwardMouseDownWhenDisabled);
    EXPECT_EQ (container->FindControlById (doomedId).get(), nullptr);

    bool removed = false;
    onOtherThread ([&] { removed = host->RemoveChildControl (parentId, childId); });
    EXPECT_TRUE (removed);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return child->getParentComponent() == nullptr; }));
}

TEST_F (HostServicesTest, ChangesPostedForAControlDeletedMeanwhileAreSkipped)
{
    auto* parent = addControl ({ 0, 0, 200, 200 });
    auto* target = addControl ({ 5, 5, 20, 20 });
    auto* bystander = addControl ({ 50, 50, 20, 20 });
    const int parentId = parent->GetId(), targetId = target->GetId();
    const auto bystanderBounds = bystander->getBounds();

    onOtherThread ([&]
    {
        EXPECT_TRUE (host->AddChildControl (parentId, targetId));
        host->SetControlTransparency (targetId, 0.5);
        host->SetControlSize (targetId, 99, 99);
        host->SetControlStackIndex (targetId, 0);
        host->SetControlMouseForwarding (targetId, true);
        host->SetForwardMouseWhenDisabled (targetId, 1);
        host->ClearControlFlag (targetId);
        host->DeleteControl (targetId);
        // Still true after the delete request just above: that request is itself waiting for the
        // message thread, so the control can be found until then.
        EXPECT_TRUE (host->RemoveChildControl (parentId, targetId));
    });

    // The message thread deletes it before the posted changes run.
    container->DeleteControl (target);
    ASSERT_TRUE (TestControl::WasDeleted (target));
    // Runs the posted changes now that their target is gone. Each has to notice this and do
    // nothing, including the second deletion.
    pumpMessagesFor (50);

    EXPECT_EQ (parent->getNumChildComponents(), 0);
    // The two left are the parent and the bystander. Neither may be deleted or changed in the
    // target's place.
    EXPECT_EQ (container->GetNumControls(), 2);
    EXPECT_EQ (bystander->getBounds(), bystanderBounds);
    EXPECT_EQ (bystander->getAlpha(), 1.0f);
}

TEST_F (HostServicesTest, ThreadSafeEntriesNeverReachADeletedControl)
{
    // One thread keeps setting the controls with ids in a window while the
    // message thread creates and deletes them (through entry 31).
    std::atomic<bool> stop { false };
    // This first control is not part of any round and is never deleted, which is why one control
    // remains at the end. It also gives the thread a valid window before the first round begins.
    std::atomic<int> firstId { addControl()->GetId() };
    std::atomic<int> calls { 0 };

    std::thread module ([&]
    {
        while (! stop)
        {
            // Read once per pass, so all eight ids belong to one window even if the message thread
            // moves on meanwhile. The window is twice as wide as a round's four controls, so the
            // calls also go to ids that need not exist.
            const int base = firstId.load();

            for (int id = base; id < base + 8; ++id)
            {
                host->SetControlValue (id, 3.0, false);
                host->SetControlVisible (id, (id & 1) != 0);
                host->SetControlEnabled (id, (id & 2) != 0);
                host->SetControlPosition (id, id & 7, 3);
                host->SetControlSkin (id, "none");
                ++calls;
            }
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        std::vector<int> ids;

        for (int i = 0; i < 4; ++i)
            ids.push_back (addControl()->GetId());

        // Published once the round's four controls are on the panel, which moves the thread on to
        // them.
        firstId = ids.front();
        // Gives some queued changes the chance to run while the controls exist, and lets deletions
        // from the round before take place. Changes queued after this pump meet controls that are
        // already being deleted.
        pumpMessagesFor (1);

        for (auto id : ids)
            host->DeleteControl (id);
    }

    stop = true;
    // The message loop is not running during this join, so an entry that waited for the message
    // thread would hang the test here.
    module.join();
    EXPECT_GT (calls.load(), 0);
    // Holds before the last pump, because a control leaves the registry as soon as its deletion is
    // asked for, even though the object is destroyed later.
    EXPECT_EQ (container->GetNumControls(), 1);

    // What was queued for the deleted controls is dropped.
    pumpMessagesFor (120);
}

//==============================================================================
TEST_F (HostServicesTest, NoteExpressionReachesControlsAssignedToItsDimension)
{
    struct Case
    {
        const char* name;
        int polarity, relativeMode;
        float curve;
        double value, bipolarValue;
        double expected;
    };

    // The two bipolar rows use inputs of opposite sign, so the result tells which one was taken:
    // -0.8 can come from the bipolar value alone. In the fourth row the root is taken of the
    // magnitude and the sign put back, giving -0.5 where a plain square root of -0.25 would be
    // NaN.
    const Case cases[] =
    {
        { "linear takes the value",             0, 0, 0.0f,  0.25, -0.8, 0.25 },
        { "curve 1 takes the square root",      0, 0, 1.0f,  0.25, 0.0,  0.5 },
        { "curve -1 takes the square",          0, 0, -1.0f, 0.25, 0.0,  0.0625 },
        { "negative values keep their sign",    0, 0, 1.0f,  -0.25, 0.0, -0.5 },
        { "bipolar absolute takes bipolar",     1, 0, 0.0f,  0.25, -0.8, -0.8 },
        { "bipolar relative takes the value",   1, 1, 0.0f,  0.25, -0.8, 0.25 },
        { "clamped to 1",                       0, 0, 0.0f,  3.0,  0.0,  1.0 },
    };

    auto* assigned = addControl();
    auto* otherDimension = addControl();
    auto* unassigned = addControl();
    assigned->SetModuleControl (&moduleControls[0]);
    otherDimension->SetModuleControl (&moduleControls[1]);
    // This one can receive values but gets no assignment, so a value reaching it would show that
    // the assignment was not checked.
    unassigned->SetModuleControl (&moduleControls[2]);

    MPEAssignment z;
    z.dimension = 2;
    otherDimension->SetMPEAssignment (&z);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MPEAssignment y;
        y.dimension = 1;
        y.polarity = c.polarity;
        y.relativeMode = c.relativeMode;
        y.curve = c.curve;
        assigned->SetMPEAssignment (&y);

        // Clears what the previous case left behind, so that each value and mark checked below was
        // written by this case.
        for (auto& m : moduleControls)
        {
            std::fill (std::begin (m.mpeValues), std::end (m.mpeValues), 0.0);
            std::fill (std::begin (m.fields.mpeMarks), std::end (m.fields.mpeMarks), (uint16_t) 0);
        }

        // From the module's process thread.
        onOtherThread ([&] { host->ApplyNoteExpression (1, 5, c.value, c.bipolarValue, false); });

        EXPECT_DOUBLE_EQ (moduleControls[0].mpeValues[5], c.expected);
        // The mark is 1 for a value sent without force; the forced call after the loop must turn
        // it into 2.
        EXPECT_EQ (moduleControls[0].fields.mpeMarks[5], 1);
        EXPECT_EQ (moduleControls[1].mpeValues[5], 0.0);
        EXPECT_EQ (moduleControls[2].mpeValues[5], 0.0);
        EXPECT_EQ (moduleControls[0].mpeValues[4], 0.0);
    }

    // With force the mark says so; a channel outside 0..15 is ignored.
    host->ApplyNoteExpression (1, 5, 0.5, 0.0, true);
    EXPECT_EQ (moduleControls[0].fields.mpeMarks[5], 2);
    host->ApplyNoteExpression (1, 16, 0.25, 0.0, true);
    host->ApplyNoteExpression (1, -1, 0.25, 0.0, true);
    // Channels 15 and 0 are the ones that 16 and -1 would reach if they were limited to the range
    // instead of ignored.
    EXPECT_EQ (moduleControls[0].mpeValues[15], 0.0);
    EXPECT_EQ (moduleControls[0].mpeValues[0], 0.0);

    // Dimension 3 clears the channel of every assigned control; marks stay.
    host->ApplyNoteExpression (2, 5, 0.7, 0.0, false);
    // Set by hand, since no expression reaches a control without an assignment. The other two hold
    // 0.5 and 0.7 from the calls before, so all three are nonzero when dimension 3 clears the
    // channel.
    moduleControls[2].mpeValues[5] = 0.3;
    host->ApplyNoteExpression (3, 5, 0.9, 0.9, false);
    EXPECT_EQ (moduleControls[0].mpeValues[5], 0.0);
    EXPECT_EQ (moduleControls[1].mpeValues[5], 0.0);
    EXPECT_EQ (moduleControls[2].mpeValues[5], 0.3) << "no assignment";
    EXPECT_EQ (moduleControls[0].fields.mpeMarks[5], 2);
}

//==============================================================================
TEST_F (HostServicesTest, MessagesAndQuestionsAreShownOnlyFromTheMessageThread)
{
    LogCapture log;
    // The two escaped bytes are one UTF-8 character. The expected text below goes through fromUTF8
    // for that reason, as a plain juce::String constructor is not meant for bytes above 127.
    host->ShowMessage (3, "Saved", "All done\xc3\xa9");
    host->AskQuestion ("reset-all", "Reset?", "Reset every control?");
    host->ShowMessage (2, nullptr, nullptr);

    onOtherThread ([&]
    {
        host->ShowMessage (3, "from the audio thread", "");
        host->AskQuestion ("tag", "from the audio thread", "");
    });
    // If the calls from the other thread had been posted instead of dropped, their dialogs would
    // appear during this pump and raise the count above three.
    pumpMessagesFor (20);

    juce::StringArray shown;

    for (const auto& line : log.snapshot())
        if (line.startsWith ("MsgDlg: "))
            shown.add (line);

    ASSERT_EQ (shown.size(), 3) << shown.joinIntoString ("\n");
    EXPECT_EQ (shown[0], "MsgDlg: Saved. Body => " + juce::String::fromUTF8 ("All done\xc3\xa9"));
    EXPECT_EQ (shown[1], "MsgDlg: Reset?. Body => Reset every control?");
    EXPECT_EQ (shown[2], "MsgDlg: . Body => ");
}

TEST_F (HostServicesTest, WhileTheFolderChooserIsOpenOnlyQuestionsAreHeldBack)
{
    auto* box = gui->GetMessageBox();

    struct Case
    {
        bool chooserOpen;
        bool question;
        bool shown;
    };

    const Case cases[] = {
        { true, true, false },
        { true, false, true },
        { false, true, true },
        { false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chooserOpen ? "chooser open, " : "chooser closed, ")
                      + (c.question ? "question" : "message"));
        LogCapture log;
        gui->modalChooserOpen = c.chooserOpen;

        if (c.question)
            host->AskQuestion ("reset-all", "Reset?", "Reset every control?");
        else
            host->ShowMessage (3, "Saved", "All done");

        // Put back before the checks, so the box is closed below, and the next case starts,
        // without the chooser flag.
        gui->modalChooserOpen = false;
        EXPECT_EQ (box->IsShowing(), c.shown);
        EXPECT_EQ (log.snapshot().joinIntoString ("\n").contains ("MsgDlg: "), c.shown);

        // All cases share one box, so it must be closed before the next case looks at IsShowing.
        // triggerClick is delivered through the message loop, hence the wait that follows.
        if (box->IsShowing())
            box->GetFrame()->GetCloseButton()->triggerClick();

        ASSERT_TRUE (pumpMessagesUntil ([box] { return ! box->IsShowing(); }));
    }
}

TEST_F (HostServicesTest, TheAnswerToAQuestionReachesTheModuleWithItsTag)
{
    auto* box = gui->GetMessageBox();

    // Presses the shown box's button of that number, as a click does.
    const auto answer = [box] (int number)
    {
        // Looks for the number in the component ID of the visible buttons and calls the handler
        // directly, so the answer has been dealt with on return and no pumping is needed. If no
        // such button is visible the result is false, which the callers assert on.
        for (int i = 0; i < 3; ++i)
            if (auto* button = box->GetButton (i); button->isVisible() && button->getComponentID() == juce::String (number))
                return box->buttonClicked (button), true;

        return false;
    };

    host->AskQuestion ("reset-all", "Reset?", "Reset every control?");
    ASSERT_TRUE (box->IsShowing());
    EXPECT_EQ (box->GetFrame()->GetDialogId(), "ModuleQuestion");
    EXPECT_EQ (box->GetUserData().toString(), "reset-all");

    // Without a module nobody hears it.
    ASSERT_TRUE (answer (3));
    EXPECT_FALSE (box->IsShowing());

    MessageModule module;
    core->module = &module;

    // Button 3 arrives as the value 1.0 and button 2 as 0.0, in this order, which the checks on
    // the received messages rely on.
    for (int button : { 3, 2 })
    {
        host->AskQuestion ("reset-all", "Reset?", "Reset every control?");
        ASSERT_TRUE (answer (button)) << button;
    }

    // Closed without an answer: the module hears nothing.
    host->AskQuestion ("reset-all", "Reset?", "Reset every control?");
    box->OnDialogClosed ("ModuleQuestion");

    // Two messages for four questions: the one answered before the module was set and the one
    // closed without a button must not be among them.
    ASSERT_EQ (module.received.size(), 2u);

    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (module.received[i].code, 48);
        EXPECT_EQ (module.received[i].text, "reset-all");
    }

    EXPECT_EQ (module.received[0].value, 1.0);
    EXPECT_EQ (module.received[1].value, 0.0);

    // Other dialogs' answers are not the module's.
    host->ShowMessage (3, "Saved", "");
    // The message uses the same box as the questions, so the module must be told answers according
    // to the dialog that was open and not for each click.
    ASSERT_TRUE (answer (1));
    EXPECT_EQ (module.received.size(), 2u);
    // The module is a local and ends with this body, so the core must not keep its address.
    core->module = nullptr;
}

TEST_F (HostServicesTest, TheAboutBoxIsMadeOnceAndShownEachTime)
{
    EXPECT_EQ (gui->GetAboutBox(), nullptr);
    // Shared with the callback, which stays set in the editor after this body has ended.
    const auto shown = std::make_shared<int> (0);
    gui->onAboutBoxShown = [shown] { ++*shown; };

    host->ShowAboutBox();
    auto* box = gui->GetAboutBox();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box->GetFrame(), nullptr);
    EXPECT_EQ (box->GetFrame()->GetOwner(), gui);
    EXPECT_EQ (*shown, 1);

    onOtherThread ([&] { host->ShowAboutBox(); });
    // Still 1, since the request from the other thread waits for the message loop. Once it has run
    // the count is 2 and the box is the one made the first time.
    EXPECT_EQ (*shown, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return *shown == 2; }));
    EXPECT_EQ (gui->GetAboutBox(), box);
}

TEST_F (HostServicesTest, InitialSizeFromAnotherThreadIsAppliedOnTheMessageThread)
{
    onOtherThread ([&] { host->SetInitialSize (640, 360); });
    // Confirms both that the default width is not already 640, which would make the wait below
    // pass at once, and that the size is not applied from the calling thread.
    EXPECT_NE (container->GetDesignBounds().getWidth(), 640);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return container->GetDesignBounds().getWidth() == 640; }));
    EXPECT_EQ (container->GetDesignBounds().getHeight(), 360);
}

TEST_F (HostServicesTest, QueryKind2AnswersTheEditorsUndoSuspension)
{
    EXPECT_FALSE (host->Query (2, 0, 0, 0, 0, 0, 0, nullptr));

    gui->suspendControlUndo = true;
    bool answer = false;
    // The answer comes back directly on the calling thread, with no messages pumped.
    onOtherThread ([&] { answer = host->Query (2, 0, 0, 0, 0, 0, 0, nullptr); });
    EXPECT_TRUE (answer);
    // Asked while the flag is still set, so a false here shows that the answer depends on the kind
    // and not on the flag alone.
    EXPECT_FALSE (host->Query (4, 0, 0, 0, 0, 0, 0, nullptr));
    gui->suspendControlUndo = false;
}
