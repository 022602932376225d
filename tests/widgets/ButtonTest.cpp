// The button and the toggle: their host blocks (entries 46 to 57 and 190 to
// 192), the momentary press and release, keyboard activation, auto-repeat,
// sweep events, the control menu, overlay pictures and text colours, radio
// groups with their undo steps, and host automation.
//
// Buttons are made through the host object of a real processor and bound to
// module control objects that record what reaches them; mouse events are
// delivered to the buttons' own handlers as JUCE's mouse source would, or,
// where JUCE's own timers must see the button held, through the editor
// window's peer.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "mapping/ControlMappingManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"
#include "widgets/OxToggle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
// The middle of the 40-pixel squares that makeButton and makeToggle lay out. Mouse events use the
// component's own coordinates, so this point fits a control at x = 80 as well as one at 0.
const juce::Point<float> centre (20.0f, 20.0f);

//==============================================================================
// Solid pictures as module resources, named through the lookup tables.

const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff), yellow (0xffffff00);

// The prefix of 8 hex digits and a padded number of 24 make the 32 digits of a Uuid. Index 0 ends
// in 01 and index 3 in 04, so the four pictures stay clear of missingId, which ends in ff.
juce::Uuid pictureId (int index)
{
    return juce::Uuid ("b0770000" + juce::String::toHexString (index + 1).paddedLeft ('0', 24));
}

// Listed in a lookup table, but no resource holds it.
const juce::Uuid missingId ("b07700000000000000000000000000ff");

// The image is filled and encoded as PNG in memory, so the resources go through the container's
// import as encoded data and no picture file is needed on disk.
juce::MemoryBlock solidPng (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::ValueTree resource (const juce::Uuid& id, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", id.toString(), nullptr);
    child.setProperty ("type", 1, nullptr);
    child.setProperty ("data", data, nullptr);
    return child;
}

// Allows less than 30 of difference per channel for drawing, while the test colours differ by 255
// in at least one channel. The alpha limit makes a pixel that nothing was painted on fail,
// whatever its colour channels hold.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

/** The values module entry 8 received. */
std::vector<double> moduleValues (const RecordingModuleControl& module)
{
    // Keeps the order of arrival and repeated values, so comparing the whole vector also catches
    // an extra or a doubled call. Calls to other entries are left out.
    std::vector<double> values;

    for (const auto& call : module.Calls())
        if (call.entry == 8)
            values.push_back (call.value);

    return values;
}

/** The events module entry 50 received: code and the object it carried. */
std::vector<std::pair<int, const void*>> events (const RecordingModuleControl& module)
{
    // The pointer is kept for comparison by address: the sweep test matches it with the module
    // control of the button that was pressed.
    std::vector<std::pair<int, const void*>> codes;

    for (const auto& call : module.Calls())
        if (call.entry == 50)
            codes.push_back ({ call.code, call.data });

    return codes;
}

// The time read by testClock once a test hands it to OxButton::SetClock. It is shared by the tests
// in this process, so a test that uses the clock sets its own start value first.
juce::int64 testNow = 0;
juce::int64 testClock() { return testNow; }

//==============================================================================
class ButtonTest : public ::testing::Test
{
protected:
    // The order matters: the host object is fetched after CreateHost has made it, and the pictures
    // are imported into the container fetched from the same core. The raw pointers all come from
    // the processor's core or the preferences; the fixture owns none of them.
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        mapping = core->GetControlMappingManager();
        prefs = OxPrefs::getInstance();
        // The preferences are one shared instance, so the setting is remembered here and put back
        // in TearDown. Without that, a test that turns undo steps off would change the tests that
        // run after it.
        savedUndo = prefs->AddUndoForControls;
        prefs->AddUndoForControls = true;

        // Pictures 0-3: red, green, blue and yellow, 20 pixels square.
        juce::ValueTree resources ("resources");
        const juce::Colour colours[] = { red, green, blue, yellow };

        for (int i = 0; i < 4; ++i)
            resources.appendChild (resource (pictureId (i), solidPng (20, colours[i])), nullptr);

        container->ImportResources (resources);
        // The name "both" leads to picture 1 (green) in the overlay table and picture 2 (blue) in
        // the image table, so the id a lookup returns shows which table answered. The next names
        // exist in one table each, and "missing" is listed for a picture that was never imported.
        container->AddLookupEntry (pictureId (1).toString(), "both", "overlay");
        container->AddLookupEntry (pictureId (2).toString(), "both", "image");
        container->AddLookupEntry (pictureId (3).toString(), "imageOnly", "image");
        container->AddLookupEntry (pictureId (0).toString(), "overlayOnly", "overlay");
        container->AddLookupEntry (missingId.toString(), "missing", "overlay");
    }

    void TearDown() override
    {
        // The clock is set on the class, not on one button, so it would outlive the fixture and
        // leave later tests with the frozen time of testNow.
        OxButton::SetClock (nullptr);

        if (gui->isOnDesktop())
            gui->removeFromDesktop();

        // These switches are cleared even when an assertion ended the test early, since TearDown
        // still runs then.
        mapping->learning = false;
        gui->modalChooserOpen = false;
        prefs->AddUndoForControls = savedUndo;
    }

    template <typename Widget = OxButton>
    Widget* widgetWithId (int id)
    {
        // An unknown id and a control of another class both come back as null. OxToggle derives
        // from OxButton, so the default type also accepts a toggle.
        return dynamic_cast<Widget*> (container->FindControlById (id).get());
    }

    /** A button made through entry 46, 40 pixels square at x. */
    OxButton* makeButton (RecordingModuleControl& module, int x = 0)
    {
        // A refused creation gives the id -1, which finds no control, so the caller gets null and
        // is expected to assert on it before use.
        auto* made = widgetWithId (host->CreateButton (&module));

        if (made != nullptr)
            made->setBounds (x, 0, 40, 40);

        return made;
    }

    /** A toggle made through entry 190, 40 pixels square at x. */
    OxToggle* makeToggle (RecordingModuleControl& module, bool on = false, int radioGroup = 0, int x = 0)
    {
        // The group and the on state are passed at creation, so a toggle made on can already
        // switch off other members of its group before its bounds are set.
        auto* made = widgetWithId<OxToggle> (host->CreateToggle (&module, on, radioGroup));

        if (made != nullptr)
            made->setBounds (x, 0, 40, 40);

        return made;
    }

    // Gives the control parameter slot 0 and binds it to the processor. The parameter is returned
    // only if it really points back at this control; a slot still bound to an earlier control
    // gives null, and the caller's assertion fails.
    AutoParameter* automate (OxComponent& control)
    {
        control.MakeAutomatable (0);
        container->BindAutomationParameters (*processor);
        auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
        return parameter != nullptr && parameter->GetControl() == &control ? parameter : nullptr;
    }

    void showShell()
    {
        gui->setBounds (0, 0, 800, 600);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui->setVisible (true);
    }

    /** Runs the messages posted so far. */
    static void runPostedMessages()
    {
        // Messages are delivered in the order they were posted, so when this one arrives those
        // posted before it have run. Messages that they post in turn may still be waiting.
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&reached] { return reached; }));
    }

    static juce::Colour centreColour (juce::Component& target)
    {
        // The snapshot is painted at scale 1 into an image, so no window is needed, and (20, 20)
        // is the middle of a 40-pixel control.
        return target.createComponentSnapshot (target.getLocalBounds(), true, 1.0f).getPixelAt (20, 20);
    }

    // Declared before the processor, so it is created first and destroyed last: the processor
    // spends its whole life inside this temporary home.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    ControlMappingManager* mapping = nullptr;
    OxPrefs* prefs = nullptr;
    bool savedUndo = true;
};
} // namespace

//==============================================================================
TEST_F (ButtonTest, CreateEntriesMakeButtonsAndTogglesThatAnswerAsTheirKind)
{
    RecordingModuleControl buttonModule { "go", "Go" }, toggleModule { "mute", "Mute" };
    auto* button = makeButton (buttonModule);
    auto* toggle = makeToggle (toggleModule, false, 3);
    ASSERT_NE (button, nullptr);
    ASSERT_NE (toggle, nullptr);

    EXPECT_EQ (button->GetModuleControl(), &buttonModule);
    EXPECT_EQ (button->GetName(), "go");
    EXPECT_EQ (button->GetDisplayName(), "Go");
    EXPECT_TRUE (button->isVisible());
    // JUCE paints the last child on top, so this also says that a new control lies above the
    // earlier ones.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), toggle) << "the last child";

    // The table holds the answers that differ between the two kinds; those below it in the loop
    // are the same for both. The proportion is the value itself, with no steps: 0.3 stays 0.3 in
    // both directions.
    struct Expected { OxComponent* control; const char* skinType; bool savesState, valueControl, radio, moduleText; };

    for (const auto& e : { Expected { button, "button", false, false, false, false },
                           Expected { toggle, "toggle", true, true, true, true } })
    {
        SCOPED_TRACE (e.skinType);
        EXPECT_EQ (e.control->GetSkinType(), e.skinType);
        EXPECT_EQ (e.control->SavesState(), e.savesState);
        EXPECT_EQ (e.control->IsValueControl(), e.valueControl);
        EXPECT_EQ (e.control->IsRadioButton(), e.radio);
        EXPECT_EQ (e.control->moduleText, e.moduleText);
        EXPECT_TRUE (e.control->hostAutomation);
        EXPECT_TRUE (e.control->ShowsValueTooltip());
        EXPECT_TRUE (e.control->ShowsControlMenu());
        EXPECT_TRUE (e.control->AcceptsMouse());
        EXPECT_FALSE (e.control->HasEditableValue());
        EXPECT_FALSE (e.control->IsDiscrete());
        EXPECT_EQ (e.control->GetNumSteps(), 0);
        EXPECT_EQ (e.control->ProportionToValue (0.3), 0.3);
        EXPECT_EQ (e.control->ValueToProportion (0.3), 0.3);
        EXPECT_EQ (e.control->GetValue(), 0.0);
    }

    EXPECT_TRUE (toggle->hasDefault);
    EXPECT_EQ (toggle->getRadioGroupId(), 3);
    EXPECT_EQ (makeToggle (toggleModule, false, -2)->getRadioGroupId(), 0) << "no group";
    EXPECT_TRUE (buttonModule.Calls().empty() && toggleModule.Calls().empty()) << "made without telling the module";

    EXPECT_EQ (host->CreateButton (nullptr), -1);
    EXPECT_EQ (host->CreateToggle (nullptr, true, 0), -1);

    // The count is taken before the thread runs and compared afterwards: a return of -1 alone
    // would not show that no control was left behind in the container. The join makes both results
    // ready to read.
    const auto controls = container->GetNumControls();
    int madeOffThread[2] = { 0, 0 };
    std::thread ([&] { madeOffThread[0] = host->CreateButton (&buttonModule);
                       madeOffThread[1] = host->CreateToggle (&toggleModule, false, 0); }).join();
    EXPECT_EQ (madeOffThread[0], -1);
    EXPECT_EQ (madeOffThread[1], -1);
    EXPECT_EQ (container->GetNumControls(), controls);
}

// Sends each button entry to an id that exists but belongs to another kind, and to one that no
// control has. The calls must return without harm, and the toggle entries must leave a plain
// button as it was.
TEST_F (ButtonTest, EntriesForIdsOfOtherKindsDoNothing)
{
    auto* other = new TestControl (core);
    container->AddControl (other);
    container->addChildComponent (other);

    RecordingModuleControl module;
    auto* button = makeButton (module);
    ASSERT_NE (button, nullptr);
    const int bounds[] = { 1, 2, 3, 4 };

    for (const int id : { other->GetId(), 99999 })
    {
        host->SetButtonOverlay (id, "both");
        host->SetButtonStateOverlay (id, "both", 1);
        host->SetButtonAutoRepeat (id, true);
        host->SetButtonOverlayVisible (id, true);
        host->SetButtonOverlayBounds (id, bounds);
        host->SetButtonFont (id, "Liberation Sans", 12, true, false);
        host->SetButtonText (id, "text");
        host->SetButtonJustification (id, 1);
        host->SetButtonSweepMode (id, true);
        host->SetButtonTextColour (id, 0xff123456);
        host->SetButtonStateTextColour (id, 0xff123456, 1);
        host->SetToggleOnOverlay (id, "both", 0);
        host->SetToggleOnTextColour (id, 1, 2, 3, 4, 0);
    }

    // The toggle entries name no plain button.
    host->SetToggleOnOverlay (button->GetId(), "both", 0);
    host->SetToggleOnTextColour (button->GetId(), 1, 2, 3, 255, 0);
    // On a real toggle, the same overlay call turns the overlay on, so an overlay that is still
    // hidden shows that the call did not reach the button. Its state 0 text colour is likewise
    // still the opaque black it began with.
    EXPECT_FALSE (button->IsOverlayVisible());
    EXPECT_FALSE (button->HasOverlayArt());
    EXPECT_EQ (button->GetStateTextColour (0), 0xff000000u);
    EXPECT_EQ (other->paintCount, 0);
}

// Each setter goes through the host by id and is read back from the button itself, so both the
// lookup of the id and the storing are covered.
TEST_F (ButtonTest, SettersStoreWhatTheModuleGives)
{
    RecordingModuleControl module;
    auto* button = makeButton (module);
    ASSERT_NE (button, nullptr);
    const int id = button->GetId();

    host->SetButtonText (id, "Play");
    EXPECT_EQ (button->GetText(), "Play");

    host->SetButtonFont (id, "Liberation Sans", 14, true, true);
    EXPECT_EQ (button->GetFont().getTypefaceName(), "Liberation Sans");
    EXPECT_EQ (button->GetFont().getHeight(), 14.0f);
    EXPECT_TRUE (button->GetFont().isBold());
    EXPECT_TRUE (button->GetFont().isItalic());

    EXPECT_EQ (button->GetJustification().getFlags(), juce::Justification::centred);
    // The number is translated, not passed through: taken as JUCE flags, 12 would be 4 + 8, the
    // top centre, whereas the button ends up with topLeft.
    host->SetButtonJustification (id, 12);
    EXPECT_EQ (button->GetJustification().getFlags(), juce::Justification::topLeft);

    const int bounds[] = { 5, 6, 20, 10 };
    host->SetButtonOverlayBounds (id, bounds);
    EXPECT_TRUE (button->HasOverlayBounds());
    EXPECT_EQ (button->GetOverlayBounds(), juce::Rectangle<int> (5, 6, 20, 10));
    // A width of 0 makes the rectangle empty, which removes the bounds set before instead of
    // storing them. The null pointer after it has no expectation of its own: the call has to
    // return without reading through it.
    const int cleared[] = { 5, 6, 0, 10 };
    host->SetButtonOverlayBounds (id, cleared);
    EXPECT_FALSE (button->HasOverlayBounds());
    host->SetButtonOverlayBounds (id, nullptr);

    host->SetButtonAutoRepeat (id, true);
    EXPECT_EQ (button->GetRepeatDelay(), 500);
    EXPECT_EQ (button->GetRepeatInterval(), 150);
    host->SetButtonAutoRepeat (id, false);
    EXPECT_EQ (button->GetRepeatDelay(), 0);
    EXPECT_EQ (button->GetRepeatInterval(), 0);

    // From another thread the change waits for the message thread.
    std::thread ([&] { host->SetButtonText (id, "Stop"); }).join();
    // The thread has already been joined, so the text can arrive only while messages are pumped
    // here. The wait ends as soon as it does, or fails after the default five seconds.
    EXPECT_TRUE (pumpMessagesUntil ([button] { return button->GetText() == "Stop"; }));
}

//==============================================================================
TEST_F (ButtonTest, LeftClickSendsOneAtThePressAndZeroAtTheRelease)
{
    // Each row gives the values the module must hear, the changes the host must hear and the
    // number of gestures. In the last row an open chooser blocks both listeners, although the
    // button is automated and still changes its own state.
    const struct Case
    {
        const char* what;
        bool automated, blocked;
        std::vector<double> values;
        std::vector<float> hostChanges;
        int gestures;
    } cases[] = {
        { "plain", false, false, { 1.0, 0.0 }, {}, 0 },
        { "automated", true, false, { 1.0, 0.0 }, { 1.0f, 0.0f }, 1 },
        { "chooser open", true, true, {}, {}, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingModuleControl module;
        auto* button = makeButton (module);
        ASSERT_NE (button, nullptr);
        HostListener listener;

        if (c.automated)
        {
            // The listener is added after the binding, so anything the binding itself reports
            // stays out of the expected changes.
            ASSERT_NE (automate (*button), nullptr);
            processor->addListener (&listener);
        }

        gui->modalChooserOpen = c.blocked;
        FakeMouse mouse (*button);
        mouse.press (centre);

        EXPECT_TRUE (button->IsPressedByMouse());
        EXPECT_EQ (button->GetValue(), 1.0) << "its own state changes either way";
        // At this point only the press has happened, so the first expected value is compared: {
        // 1.0, 0.0 } becomes { 1.0 }. An empty list stays empty, because the range then ends where
        // it begins.
        EXPECT_EQ (moduleValues (module), std::vector<double> (c.values.begin(), c.values.begin() + (c.values.empty() ? 0 : 1)));

        mouse.release (centre);
        EXPECT_FALSE (button->IsPressedByMouse());
        EXPECT_EQ (button->GetValue(), 0.0);
        // JUCE reports a click on the mouse-up as well. Were that click also turned into a press
        // and a release, the list would be longer than 1.0, 0.0.
        EXPECT_EQ (moduleValues (module), c.values) << "nothing from the click the release completes";

        for (const auto& call : module.Calls())
        {
            EXPECT_FALSE (call.flags[0]);
            EXPECT_TRUE (call.flags[1]);
            EXPECT_FALSE (call.flags[2]);
        }

        EXPECT_EQ (listener.changes, c.hostChanges);
        EXPECT_EQ (listener.gestureBegins, c.gestures);
        EXPECT_EQ (listener.gestureEnds, c.gestures);
        EXPECT_FALSE (button->gestureOpen);

        // The listener lives for one round of the loop, so it has to leave the processor before it
        // is destroyed.
        processor->removeListener (&listener);
        gui->modalChooserOpen = false;
        button->DeleteSelf();
        processor->getParameters(); // the parameter stays with the processor
    }
}

// Covers both kinds, since a toggle must not flip on a popup click either. The module's complete
// entry list is compared, so a value sent by mistake would show up beside the two forwarded
// entries.
TEST_F (ButtonTest, RightClickOpensTheControlMenuAndSendsNothing)
{
    for (bool isToggle : { false, true })
    {
        SCOPED_TRACE (isToggle ? "toggle" : "button");
        RecordingModuleControl module;
        OxButton* made = isToggle ? makeToggle (module) : makeButton (module);
        ASSERT_NE (made, nullptr);
        made->SetMouseForwarding (true);
        FakeMouse mouse (*made);
        struct MenuRequests { int count = 0; int lastControlId = -1; };
        // The callback stays installed in the mapping manager after this round, so it shares
        // ownership of the counter. A captured reference to a local would dangle once the round
        // ends.
        const auto menus = std::make_shared<MenuRequests>();
        mapping->onControlMenuRequest = [menus] (OxComponent& control, juce::Point<int>)
        {
            ++menus->count;
            menus->lastControlId = control.GetId();
        };
        const auto menusBefore = menus->count;

        mouse.press (centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        mouse.release (centre);

        EXPECT_EQ (module.Entries(), std::vector<int> ({ 39, 40 })) << "only the forwarded popup press and release";
        EXPECT_EQ (menus->count, menusBefore + 1);
        EXPECT_EQ (menus->lastControlId, made->GetId());
        EXPECT_FALSE (made->IsPressedByMouse());
        EXPECT_EQ (made->getToggleState(), false);

        // A popup click that moved opens nothing.
        module.Clear();
        mouse.press (centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        // The drag marks the events as moved, and the release lies 8 pixels away from the press.
        // The menu count must stay at the one request from the first click.
        mouse.dragTo (centre.translated (8.0f, 0.0f));
        mouse.release (centre.translated (8.0f, 0.0f));
        EXPECT_EQ (menus->count, menusBefore + 1);
        EXPECT_TRUE (moduleValues (module).empty());
    }
}

TEST_F (ButtonTest, KeyboardActivationSendsAWholePressAndRelease)
{
    // With the fixed clock, the age of the last press is exact. The rows show that a key works 500
    // ms after a mouse press and is ignored 100 ms after one; the limit lies somewhere between.
    OxButton::SetClock (&testClock);

    const struct Case
    {
        const char* what;
        bool pressFirst;
        juce::int64 afterPress;
        std::vector<double> values;
    } cases[] = {
        { "never pressed", false, 0, { 1.0, 0.0 } },
        { "600 ms after a press", true, 600, { 1.0, 0.0 } },
        { "500 ms after a press", true, 500, { 1.0, 0.0 } },
        { "100 ms after a press", true, 100, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingModuleControl module;
        auto* button = makeButton (module);
        ASSERT_NE (button, nullptr);
        testNow = 100000;

        if (c.pressFirst)
        {
            FakeMouse (*button).click (centre);
            // Drops the 1.0 and 0.0 of the mouse click, so the values compared below come from the
            // key alone.
            module.Clear();
        }

        testNow += c.afterPress;
        // juce::Button declares keyPressed protected, so the call goes through the Component base.
        // The button accepts the key in each row, including the one where the module hears
        // nothing.
        EXPECT_TRUE (static_cast<juce::Component*> (button)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        // JUCE posts the click of a key press as a message instead of running it inside
        // keyPressed, so without this the value list would still be empty.
        runPostedMessages();

        EXPECT_EQ (moduleValues (module), c.values);
        EXPECT_EQ (button->GetValue(), 0.0) << "released";
        EXPECT_FALSE (button->IsPressedByMouse());
        button->DeleteSelf();
    }
}

// Holds the button through three repeat ticks. The module hears each repeat as a release and a new
// press, while the host hears one press, one release and one gesture around them all.
TEST_F (ButtonTest, AutoRepeatRepeatsWhileHeldAndTheReleaseEndsThePress)
{
    RecordingModuleControl module;
    auto* button = makeButton (module);
    ASSERT_NE (button, nullptr);
    auto* parameter = automate (*button);
    ASSERT_NE (parameter, nullptr);
    host->SetButtonAutoRepeat (button->GetId(), true);

    HostListener listener;
    processor->addListener (&listener);

    // JUCE's repeat timer completes a click at every tick while the button
    // is held (it needs the system's pointer over the button, so the ticks
    // are the clicks it would make).
    FakeMouse mouse (*button);
    mouse.press (centre);

    for (int tick = 0; tick < 3; ++tick)
        button->clicked();

    EXPECT_TRUE (button->IsPressedByMouse()) << "still held";
    EXPECT_EQ (button->GetValue(), 1.0);
    mouse.release (centre);

    // The count is 1 for the press, 3 times 2 for the ticks and 1 for the release, 8 values in
    // all, and they alternate so that the module never gets the same value twice in a row.
    EXPECT_EQ (moduleValues (module), std::vector<double> ({ 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0 }))
        << "the press, a release and a press per tick, and the release";
    EXPECT_EQ (button->GetValue(), 0.0);
    EXPECT_FALSE (button->IsPressedByMouse());
    EXPECT_EQ (listener.changes, std::vector<float> ({ 1.0f, 0.0f }));
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.gestureEnds, 1) << "the release ends the gesture of the press";
    EXPECT_FALSE (button->gestureOpen);
    EXPECT_EQ (parameter->getValue(), 0.0f);

    processor->removeListener (&listener);
}

// Three buttons in a row take part in a sweep that starts on the first. Its list of swept buttons
// follows the pointer, and the events show which module is told about entering and leaving.
TEST_F (ButtonTest, SweepTellsTheButtonsThePointerCrossesAndTheirOwnPress)
{
    RecordingModuleControl moduleA { "a" }, moduleB { "b" }, moduleC { "c" }, moduleD { "d" };
    auto* a = makeButton (moduleA, 0);
    auto* b = makeButton (moduleB, 40);
    auto* c = makeButton (moduleC, 80);
    auto* d = makeButton (moduleD, 40); // under the sweep, but not in sweep mode
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr && d != nullptr);
    // Moved to the row below, directly under b, so that the slanting drag passes over it.
    d->setBounds (40, 40, 40, 40);

    for (auto* swept : { a, b, c })
        host->SetButtonSweepMode (swept->GetId(), true);

    FakeMouse mouse (*a);
    mouse.press ({ 20.0f, 20.0f });
    EXPECT_EQ (a->GetSweptButtons(), std::vector<OxButton*> ({ a }));

    // Positions are relative to a, which starts at x = 0. The pointer ends at y = 50, below the
    // row that ends at 40, yet c counts as swept. The button d is passed on the way and stays out,
    // because it has no sweep mode.
    mouse.dragTo ({ 100.0f, 50.0f });
    EXPECT_EQ (a->GetSweptButtons(), std::vector<OxButton*> ({ a, b, c }));

    // Going back to x = 60 takes c out of the list again. The button b remains in it throughout,
    // which is why it must hear its entering event once and not twice.
    mouse.dragTo ({ 60.0f, 20.0f });
    EXPECT_EQ (a->GetSweptButtons(), std::vector<OxButton*> ({ a, b }));

    mouse.release ({ 60.0f, 20.0f });

    using Events = std::vector<std::pair<int, const void*>>;
    // The pressed button gets 13 and 16 without an object. Crossed buttons get 14 on entering,
    // with the pressed button's module control, and c also gets 15 when the pointer goes back from
    // it.
    EXPECT_EQ (events (moduleA), Events ({ { 13, nullptr }, { 16, nullptr } }));
    EXPECT_EQ (events (moduleB), Events ({ { 14, &moduleA } })) << "no 15 at the end of the press";
    EXPECT_EQ (events (moduleC), Events ({ { 14, &moduleA }, { 15, &moduleA } }));
    EXPECT_TRUE (events (moduleD).empty());
    // Sweeping does not replace the normal press: the first button still sends 1.0 and 0.0, while
    // a crossed button gets events but no value.
    EXPECT_EQ (moduleValues (moduleA), std::vector<double> ({ 1.0, 0.0 }));
    EXPECT_TRUE (moduleValues (moduleB).empty());

    // A sweep press is no keyboard click either.
    OxButton::SetClock (&testClock);
    testNow = 1000000;
    moduleA.Clear();
    // The key is accepted but nothing reaches the module. The posted click has to be run first, or
    // the empty call list would prove nothing.
    EXPECT_TRUE (static_cast<juce::Component*> (a)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    runPostedMessages();
    EXPECT_TRUE (moduleA.Calls().empty());

    // Radio toggles take no sweep mode; other toggles do.
    RecordingModuleControl radioModule, plainModule;
    auto* radio = makeToggle (radioModule, false, 1);
    auto* plain = makeToggle (plainModule);
    host->SetButtonSweepMode (radio->GetId(), true);
    host->SetButtonSweepMode (plain->GetId(), true);
    EXPECT_FALSE (radio->IsSweepMode());
    EXPECT_TRUE (plain->IsSweepMode());
}

//==============================================================================
TEST_F (ButtonTest, OverlayNamesAreLookedUpInTheOverlayTableThenTheImageTable)
{
    RecordingModuleControl module;
    auto* button = makeButton (module);
    ASSERT_NE (button, nullptr);
    const int id = button->GetId();
    const auto none = juce::Uuid::null();

    // The rows run in order on the same button and build on each other. State 0 goes from picture
    // 1 to 3 and then keeps it through two failed names; state 2 gets picture 1 and is later
    // cleared by an unknown name. Reordering the rows changes the expected ids.
    const struct Case
    {
        const char* name;
        int state;
        juce::Uuid expected;   // the state's picture afterwards
    } cases[] = {
        { "both", 0, pictureId (1) },        // the overlay table first
        { "imageOnly", 0, pictureId (3) },   // then the image table
        { "unknown", 0, pictureId (3) },     // state 0 keeps its picture
        { "missing", 0, pictureId (3) },     // listed, but no resource
        { "overlayOnly", 1, pictureId (0) },
        { "both", 2, pictureId (1) },
        { "imageOnly", 3, pictureId (3) },
        { "unknown", 2, none },              // states 1 to 3 are cleared
        { "missing", 1, pictureId (0) },     // a missing resource changes nothing
    };

    for (const auto& c : cases)
    {
        host->SetButtonStateOverlay (id, c.name, c.state);
        EXPECT_EQ (button->GetOverlayArtId (c.state), c.expected) << c.name << " for state " << c.state;
        // A state has a loaded picture exactly when its id is not null, so an id is never kept for
        // a picture that could not be loaded.
        EXPECT_EQ (button->GetOverlayArt (c.state).IsLoaded(), ! c.expected.isNull()) << c.name;
    }

    host->SetButtonOverlay (id, "both");
    EXPECT_EQ (button->GetOverlayArtId (0), pictureId (1)) << "entry 47 is state 0";

    // States outside 0..3 are ignored.
    host->SetButtonStateOverlay (id, "overlayOnly", 4);
    host->SetButtonStateOverlay (id, "overlayOnly", -1);
    // Neither 4 nor -1 is clamped into the range: had 4 been taken as 3, this state would now hold
    // picture 0.
    EXPECT_EQ (button->GetOverlayArtId (3), pictureId (3));

    EXPECT_TRUE (button->HasOverlayArt());
    EXPECT_FALSE (button->IsOverlayVisible()) << "pictures alone do not show the overlay";

    // Used resources: the overlay pictures.
    juce::Array<BrenResource*> used;
    button->CollectUsedResources (used);
    // State 0 holds picture 1, state 1 picture 0 and state 3 picture 3, while state 2 was cleared
    // above and adds nothing.
    EXPECT_EQ (used.size(), 3) << "pictures 0, 1 and 3";

    // Clearing every picture leaves no overlay art.
    for (int state = 1; state < 4; ++state)
        host->SetButtonStateOverlay (id, "unknown", state);

    // An unknown name leaves state 0 alone, so the last picture has to be taken away directly with
    // a null id.
    button->SetOverlayArt (juce::Uuid::null(), 0);
    EXPECT_FALSE (button->HasOverlayArt());

    // The toggle's on overlays take the overlay table only, and show the overlay.
    RecordingModuleControl toggleModule;
    auto* toggle = makeToggle (toggleModule);
    ASSERT_NE (toggle, nullptr);
    host->SetToggleOnOverlay (toggle->GetId(), "imageOnly", 0);
    // The name exists in the image table, where a button's overlay would have found it. For an on
    // picture it counts as unknown, so nothing is stored and the overlay stays hidden.
    EXPECT_TRUE (toggle->GetOnOverlayArtId (0).isNull());
    EXPECT_FALSE (toggle->IsOverlayVisible());
    host->SetToggleOnOverlay (toggle->GetId(), "both", 0);
    EXPECT_EQ (toggle->GetOnOverlayArtId (0), pictureId (1));
    EXPECT_TRUE (toggle->IsOverlayVisible());
    EXPECT_TRUE (toggle->HasOverlayArt());
    host->SetToggleOnOverlay (toggle->GetId(), "overlayOnly", 2);
    // The same kind of failed name replaces a picture set one line before, so here a failed lookup
    // clears the state instead of keeping the old picture.
    host->SetToggleOnOverlay (toggle->GetId(), "imageOnly", 2);
    EXPECT_TRUE (toggle->GetOnOverlayArtId (2).isNull()) << "cleared";
}

// Checks the choice of picture by address and the drawing by pixel. The two are separate: a
// picture can be chosen for a state while nothing is painted, because the overlay is hidden.
TEST_F (ButtonTest, OverlayPicturesFollowTheStateAndShowOnlyWhileTheOverlayIsVisible)
{
    RecordingModuleControl module;
    auto* button = makeButton (module);
    ASSERT_NE (button, nullptr);
    const int id = button->GetId();

    host->SetButtonStateOverlay (id, "overlayOnly", 0); // red
    host->SetButtonStateOverlay (id, "both", 1);        // green

    EXPECT_EQ (button->ChooseOverlay (0), &button->GetOverlayArt (0));
    EXPECT_EQ (button->ChooseOverlay (1), &button->GetOverlayArt (1));
    EXPECT_EQ (button->ChooseOverlay (2), &button->GetOverlayArt (0)) << "no pushed picture: the normal one";
    EXPECT_EQ (button->ChooseOverlay (3), &button->GetOverlayArt (0));

    EXPECT_FALSE (isColour (centreColour (*button), red)) << "nothing drawn without entry 50";
    host->SetButtonOverlayVisible (id, true);
    // A picture of 20 pixels centred in a button of 40 covers 10 to 30 in both directions, so the
    // middle pixel is red.
    EXPECT_TRUE (isColour (centreColour (*button), red)) << "centred in the button";

    // Overlay bounds move it.
    const int corner[] = { 0, 0, 10, 10 };
    // The picture now fills the top left corner up to 10, so (5, 5) is red and (20, 20) is no
    // longer covered.
    host->SetButtonOverlayBounds (id, corner);
    button->repaint();
    EXPECT_FALSE (isColour (centreColour (*button), red));
    EXPECT_TRUE (isColour (button->createComponentSnapshot (button->getLocalBounds(), true, 1.0f).getPixelAt (5, 5), red));

    // A toggle while on: its on pictures, falling back to its on normal
    // picture, then to the off normal picture.
    RecordingModuleControl toggleModule;
    auto* toggle = makeToggle (toggleModule, true);
    ASSERT_NE (toggle, nullptr);
    const int toggleId = toggle->GetId();
    host->SetButtonStateOverlay (toggleId, "overlayOnly", 0);
    host->SetButtonOverlayVisible (toggleId, true);
    // State 1 is asked for three times as pictures are added. With no on picture it falls to the
    // off picture of state 0, then to the on picture of state 0, and at last to its own.
    EXPECT_EQ (toggle->ChooseOverlay (1), &toggle->GetOverlayArt (0));
    host->SetToggleOnOverlay (toggleId, "both", 0);
    EXPECT_EQ (toggle->ChooseOverlay (1), &toggle->GetOnOverlayArt (0));
    host->SetToggleOnOverlay (toggleId, "overlayOnly", 1);
    EXPECT_EQ (toggle->ChooseOverlay (1), &toggle->GetOnOverlayArt (1));
    // State 0 has the green on picture and state 1 the red one, so green shows that the painting
    // used the state of a button without the pointer over it.
    EXPECT_TRUE (isColour (centreColour (*toggle), green)) << "on, not hovered: the on normal picture";

    toggle->setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (toggle->ChooseOverlay (1), &toggle->GetOverlayArt (0)) << "off: the button's pictures";
}

// Gives a button and a toggle the same colours, then gives the toggle a second set for its on
// state. A colour with alpha 0 counts as not set, and the lookup moves on to a state 0 colour.
TEST_F (ButtonTest, TextColoursFallBackToStateZerosWhenTransparent)
{
    RecordingModuleControl module, toggleModule;
    auto* button = makeButton (module);
    auto* toggle = makeToggle (toggleModule);
    ASSERT_TRUE (button != nullptr && toggle != nullptr);

    for (auto* target : { static_cast<OxButton*> (button), static_cast<OxButton*> (toggle) })
    {
        host->SetButtonTextColour (target->GetId(), 0xff112233);
        host->SetButtonStateTextColour (target->GetId(), 0xff445566, 2);
        // Half transparent is still a colour of its own: with alpha 0x80 it is used as given, and
        // the fallback does not apply.
        host->SetButtonStateTextColour (target->GetId(), 0x80ffffff, 3);
        host->SetButtonStateTextColour (target->GetId(), 0xffabcdef, 4); // ignored
    }

    // The second column serves the button and the toggle while off; the third serves the toggle
    // while on. Each repeated value in a column is a fallback to state 0.
    const struct Case { int state; juce::uint32 button, toggleOn; } cases[] = {
        { 0, 0xff112233, 0xff010203 },
        { 1, 0xff112233, 0xff010203 }, // hover left transparent: state 0's
        { 2, 0xff445566, 0xff0a0b0c },
        { 3, 0x80ffffff, 0xff010203 },
    };

    // On colours: components taken modulo 256; state 1 left transparent.
    host->SetToggleOnTextColour (toggle->GetId(), 257, 2, 3, 255, 0);
    // Alpha 511 modulo 256 is 255, so the colour is opaque and becomes 0xff0a0b0c. In the same way
    // 257 becomes a red of 1 in the line above.
    host->SetToggleOnTextColour (toggle->GetId(), 10, 11, 12, 511, 2);
    // Alpha 0 leaves state 3 unset whatever the other components are, so while on it shows
    // 0xff010203 from state 0.
    host->SetToggleOnTextColour (toggle->GetId(), 10, 11, 12, 0, 3);
    host->SetToggleOnTextColour (toggle->GetId(), 10, 11, 12, 255, 7); // ignored

    for (const auto& c : cases)
    {
        EXPECT_EQ (button->GetTextColour (c.state).getARGB(), c.button) << "state " << c.state;
        EXPECT_EQ (toggle->GetTextColour (c.state).getARGB(), c.button) << "toggle off, state " << c.state;
    }

    toggle->setToggleState (true, juce::dontSendNotification);

    for (const auto& c : cases)
        EXPECT_EQ (toggle->GetTextColour (c.state).getARGB(), c.toggleOn) << "toggle on, state " << c.state;

    // A transparent on colour for state 0 too: the off state 0's.
    host->SetToggleOnTextColour (toggle->GetId(), 0, 0, 0, 0, 0);
    // State 1 has no on colour and state 0 has just lost its own, so the lookup ends at the off
    // colour of state 0 even though the toggle is on.
    EXPECT_EQ (toggle->GetTextColour (1).getARGB(), 0xff112233u);
}

//==============================================================================
TEST_F (ButtonTest, RadioGroupOfThreeSwitchesOnAtThePressAndTellsTheOthers)
{
    for (bool undoSetting : { true, false })
    {
        SCOPED_TRACE (undoSetting ? "undo steps for controls on" : "off");
        prefs->AddUndoForControls = undoSetting;
        auto& undo = gui->GetUndoManager();
        // Making the toggles must not count as a step either, so the history is emptied before
        // they are created and checked after the click.
        undo.clearUndoHistory();
        gui->dirty = false;

        RecordingModuleControl m1 { "one", "One" }, m2 { "two", "Two" }, m3 { "three", "Three" };
        auto* t1 = makeToggle (m1, true, 7, 0);
        auto* t2 = makeToggle (m2, false, 7, 40);
        auto* t3 = makeToggle (m3, false, 7, 80);
        ASSERT_TRUE (t1 != nullptr && t2 != nullptr && t3 != nullptr);

        FakeMouse mouse (*t2);
        mouse.press (centre);
        EXPECT_TRUE (t2->getToggleState()) << "on at the press";
        EXPECT_FALSE (t1->getToggleState());
        EXPECT_EQ (moduleValues (m2), std::vector<double> ({ 1.0 }));
        EXPECT_EQ (moduleValues (m1), std::vector<double> ({ 0.0 })) << "switched off: told whatever the setting";
        mouse.release (centre);

        EXPECT_EQ (moduleValues (m2), std::vector<double> ({ 1.0 }));
        EXPECT_TRUE (moduleValues (m3).empty());
        EXPECT_EQ (t1->GetValue(), 0.0);
        EXPECT_EQ (t2->GetValue(), 1.0);

        if (undoSetting)
        {
            EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Push Two" }));
            // The second toggle going on and the first going off are two actions in one
            // transaction, so a single undo reverses both. The third toggle did not change and
            // adds none.
            EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 2) << "one step per changed toggle";
        }
        else
        {
            EXPECT_TRUE (undo.getUndoDescriptions().isEmpty());
            // Without an undo step there is still a change to remember, which the dirty flag
            // records. It was set to false at the start of the round.
            EXPECT_TRUE (gui->dirty.load());
        }

        // The one already on: 1.0 again, the group as it was, no step.
        for (auto* m : { &m1, &m2, &m3 })
            m->Clear();

        // Clicking the toggle that is on sends 1.0 to its own module again, but the other two hear
        // nothing and the undo history keeps its size.
        mouse.click (centre);
        EXPECT_TRUE (t2->getToggleState());
        EXPECT_FALSE (t1->getToggleState() || t3->getToggleState());
        EXPECT_EQ (moduleValues (m2), std::vector<double> ({ 1.0 }));
        EXPECT_TRUE (moduleValues (m1).empty() && moduleValues (m3).empty());
        EXPECT_EQ (undo.getUndoDescriptions().size(), undoSetting ? 1 : 0) << "no step for a toggle already on";

        if (undoSetting)
        {
            // Undoing the click puts the group back and tells both modules.
            m1.moduleValue = 0.0;
            // The recording modules do not take over the values they hear, so they are set by hand
            // to the state after the click before the undo goes back from it.
            m2.moduleValue = 1.0;
            m1.Clear();
            m2.Clear();
            ASSERT_TRUE (undo.undo());
            EXPECT_TRUE (t1->getToggleState());
            EXPECT_FALSE (t2->getToggleState());
            EXPECT_EQ (moduleValues (m1), std::vector<double> ({ 1.0 }));
            EXPECT_EQ (moduleValues (m2), std::vector<double> ({ 0.0 }));
            EXPECT_FALSE (undo.canUndo()) << "undoing records nothing";
        }

        // The next round uses the same group number, so old members left in the container would be
        // switched along with the new ones.
        for (auto* t : { t1, t2, t3 })
            t->DeleteSelf();
    }
}

// Contrasts with the radio group: the display changes at the press, but the module is told at the
// release, once per click and with the new state.
TEST_F (ButtonTest, AToggleWithoutGroupFlipsAtThePressAndTellsTheModuleAtTheRelease)
{
    RecordingModuleControl module { "mute", "Mute" };
    auto* toggle = makeToggle (module);
    ASSERT_NE (toggle, nullptr);
    auto& undo = gui->GetUndoManager();
    undo.clearUndoHistory();
    FakeMouse mouse (*toggle);

    // The toggle starts off and keeps its state between rounds, so the three clicks leave it on,
    // off and on again.
    for (const bool expectedOn : { true, false, true })
    {
        module.Clear();
        mouse.press (centre);
        EXPECT_EQ (toggle->getToggleState(), expectedOn);
        EXPECT_TRUE (moduleValues (module).empty());
        mouse.release (centre);
        EXPECT_EQ (moduleValues (module), std::vector<double> ({ expectedOn ? 1.0 : 0.0 }));
        EXPECT_EQ (toggle->GetValue(), expectedOn ? 1.0 : 0.0);
    }

    // One step for each of the three clicks. Undoing the newest one returns the toggle from on to
    // off, which is the 0.0 the module hears at the end.
    EXPECT_EQ (undo.getUndoDescriptions().size(), 3);
    EXPECT_EQ (undo.getUndoDescriptions()[0], "Push Mute");

    // Undo takes the state back quietly and tells the module.
    module.moduleValue = 1.0;
    module.Clear();
    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_EQ (moduleValues (module), std::vector<double> ({ 0.0 }));
}

// Changes a radio group by value instead of by click. The toggle that goes on records an action
// while the one it switches off is marked to skip its own, so the transaction holds one action and
// not two.
TEST_F (ButtonTest, MarkingTheGroupKeepsTheSwitchedOffMembersFromRecordingSteps)
{
    auto& undo = gui->GetUndoManager();
    RecordingModuleControl m1, m2, m3;
    auto* t1 = makeToggle (m1, true, 2, 0);
    auto* t2 = makeToggle (m2, false, 2, 40);
    auto* t3 = makeToggle (m3, false, 2, 80);
    ASSERT_TRUE (t1 != nullptr && t2 != nullptr && t3 != nullptr);

    // On the message thread.
    undo.clearUndoHistory();
    undo.beginNewTransaction ("change");
    t2->SetValueThreadSafe (1.0, true, true, true, false);
    EXPECT_TRUE (t2->getToggleState());
    EXPECT_FALSE (t1->getToggleState());
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1) << "the toggle turned on only";
    EXPECT_EQ (moduleValues (m1), std::vector<double> ({ 0.0 }));
    // A mark that was left standing would swallow the undo step of that member's next real change,
    // which the click at the end of the test would reveal.
    EXPECT_FALSE (t1->skipNextUndo || t3->skipNextUndo) << "no mark outlives the change";

    // From another thread: the marking waits for the change of display.
    undo.clearUndoHistory();
    undo.beginNewTransaction ("change");
    // The thread is joined before any message is pumped, so the next check sees the group as the
    // other thread left it. The display changes later, inside the pumping.
    std::thread ([t3] { t3->SetValueThreadSafe (1.0, true, false, true, false); }).join();
    EXPECT_FALSE (t2->skipNextUndo) << "nothing touched off the message thread";
    ASSERT_TRUE (pumpMessagesUntil ([t3] { return t3->getToggleState(); }));
    EXPECT_FALSE (t2->getToggleState());
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 1);
    EXPECT_FALSE (t1->skipNextUndo || t2->skipNextUndo);

    // A later click of a marked-off member still records its steps.
    FakeMouse (*t1).click (centre);
    // The click turns the first toggle on and the third, which was on, off. Both record an action
    // here; a leftover mark on either would bring the count down to 1.
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 2);
}

//==============================================================================
TEST_F (ButtonTest, AToggleCreatedOnReportsItsStateToTheHost)
{
    RecordingModuleControl earlier, module;
    auto* first = makeToggle (earlier, true, 4);
    auto* toggle = makeToggle (module, true, 4);
    ASSERT_TRUE (first != nullptr && toggle != nullptr);

    // Creating a toggle in the on state obeys the group rule at once, so the earlier one goes off,
    // but neither module is told. The value, the normalized value and the default all start at
    // 1.0.
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_FALSE (first->getToggleState()) << "the later one made on switches the group";
    EXPECT_EQ (toggle->GetValue(), 1.0);
    EXPECT_EQ (toggle->GetNormalizedValue(), 1.0);
    EXPECT_EQ (toggle->defaultValue, 1.0);
    EXPECT_TRUE (earlier.Calls().empty() && module.Calls().empty()) << "no notification";

    auto* parameter = automate (*toggle);
    ASSERT_NE (parameter, nullptr);
    // The parameter is bound after the toggle was made, so it has to pick up the current state; a
    // fresh parameter at 0 would show the host the wrong position.
    EXPECT_EQ (parameter->getValue(), 1.0f);
}

// Drives controls from their host parameters and back. It checks what reaches the module, what the
// display shows, and when the host is told that a value was changed.
TEST_F (ButtonTest, HostAutomationRoundTrips)
{
    RecordingModuleControl plainModule, radioModule, otherModule;
    auto* plain = makeToggle (plainModule);
    auto* radio = makeToggle (radioModule, false, 9, 40);
    auto* other = makeToggle (otherModule, true, 9, 80);
    ASSERT_TRUE (plain != nullptr && radio != nullptr && other != nullptr);
    plain->MakeAutomatable (0);
    radio->MakeAutomatable (1);
    // One call binds both slots, so the two parameters are fetched only after it. The third toggle
    // gets no slot and changes only through its group.
    container->BindAutomationParameters (*processor);
    auto* plainParameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
    auto* radioParameter = dynamic_cast<AutoParameter*> (processor->getParameters()[1]);
    ASSERT_TRUE (plainParameter != nullptr && radioParameter != nullptr);

    HostListener listener;
    processor->addListener (&listener);

    // The host switches the plain toggle: display and module follow; the
    // host hears back only a value the toggle rounded, once its call has
    // returned (at the update queue's next tick).
    const auto nextTicks = [] { halden::test::pumpMessagesFor (2 * ThreadSafeBrenmarkComponentManager::intervalMs + 20); };
    for (const float v : { 1.0f, 0.0f, 0.8f })
    {
        plainModule.Clear();
        plainParameter->setValue (v);
        // The toggle turns on from 0.5 upwards, so 1.0 and 0.8 both reach the module as 1.0.
        const bool on = v >= 0.5f;
        EXPECT_EQ (plain->getToggleState(), on) << v;
        EXPECT_EQ (moduleValues (plainModule), std::vector<double> ({ on ? 1.0 : 0.0 })) << v;
        plainModule.moduleValue = on ? 1.0 : 0.0; // the module keeps what it heard
    }

    EXPECT_TRUE (listener.changes.empty()) << "nothing inside the host's calls";
    nextTicks();
    // The values 1.0 and 0.0 match what the toggle shows and need no answer. Only 0.8 was rounded,
    // so exactly one change to 1.0 comes back.
    EXPECT_EQ (listener.changes, std::vector<float> ({ 1.0f })) << "0.8 shows as on";
    listener.changes.clear();

    // A radio toggle is not switched off by the host; 0.7 turns it on and
    // the rest of its group off.
    radioParameter->setValue (0.2f);
    // Both members are checked: turning off the one that is already off must not disturb the
    // member that is on, since the group would then have none.
    EXPECT_FALSE (radio->getToggleState());
    EXPECT_TRUE (other->getToggleState());
    radioParameter->setValue (0.7f);
    EXPECT_TRUE (radio->getToggleState());
    EXPECT_FALSE (other->getToggleState());
    EXPECT_EQ (moduleValues (radioModule), std::vector<double> ({ 1.0 }));
    EXPECT_EQ (moduleValues (otherModule), std::vector<double> ({ 0.0 }));
    nextTicks();
    // One entry covers both calls: 0.2 brought no answer, and 0.7 was answered with the 1.0 that
    // the toggle shows.
    EXPECT_EQ (listener.changes, std::vector<float> ({ 1.0f })) << "0.7 shows as on";
    listener.changes.clear();

    // A click: the host hears the new value.
    FakeMouse (*plain).click (centre);
    // The last host value, 0.8, left the toggle on, so this click turns it off and the host hears
    // 0.0.
    EXPECT_FALSE (plain->getToggleState());
    EXPECT_EQ (listener.changes, std::vector<float> ({ 0.0f }));
    EXPECT_EQ (plainParameter->getValue(), 0.0f);

    processor->removeListener (&listener);

    // A button's parameter presses and releases it.
    RecordingModuleControl buttonModule;
    auto* button = makeButton (buttonModule, 120);
    ASSERT_NE (button, nullptr);
    button->MakeAutomatable (2);
    // The binding is run again because the button was made after the first one. Its slot, 2,
    // follows the two already in use.
    container->BindAutomationParameters (*processor);
    auto* buttonParameter = dynamic_cast<AutoParameter*> (processor->getParameters()[2]);
    ASSERT_NE (buttonParameter, nullptr);
    buttonParameter->setValue (1.0f);
    // The parameter alone puts the button into its pressed state, without a mouse event, and
    // JUCE's own button state follows so that it is drawn held down.
    EXPECT_TRUE (button->IsPressedByMouse());
    EXPECT_EQ (button->getState(), juce::Button::buttonDown);
    // The recording module is brought up to the value it just heard before the host releases the
    // button.
    buttonModule.moduleValue = 1.0;
    buttonParameter->setValue (0.0f);
    EXPECT_FALSE (button->IsPressedByMouse());
    EXPECT_EQ (moduleValues (buttonModule), std::vector<double> ({ 1.0, 0.0 }));
}

// Goes through saving, restoring and restoring again on one toggle. The module's name is the key
// in the tree, so it links the saved value to the control.
TEST_F (ButtonTest, ToggleStateIsSavedAndRestoredUnderItsName)
{
    RecordingModuleControl module { "mute", "Mute" };
    auto* toggle = makeToggle (module);
    ASSERT_NE (toggle, nullptr);

    juce::ValueTree state ("pd");
    toggle->SaveState (state);
    EXPECT_TRUE (state.hasProperty ("mute"));
    EXPECT_FALSE ((bool) state["mute"]);

    // Changing the tree by hand makes it differ from the toggle, so the restore has something to
    // do: the display turns on and the module hears 1.0 once.
    state.setProperty ("mute", true, nullptr);
    toggle->RestoreState (state);
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (toggle->GetValue(), 1.0);
    EXPECT_EQ (moduleValues (module), std::vector<double> ({ 1.0 }));

    // The same state again changes nothing and tells nobody.
    module.Clear();
    toggle->RestoreState (state);
    EXPECT_TRUE (module.Calls().empty());

    // A tree without its name leaves it alone.
    toggle->RestoreState (juce::ValueTree ("pd"));
    // The missing property is not read as false: the toggle was on and stays on.
    EXPECT_TRUE (toggle->getToggleState());

    // Plain buttons keep no state.
    RecordingModuleControl buttonModule { "go" };
    auto* button = makeButton (buttonModule);
    juce::ValueTree buttonState ("pd");
    button->SaveState (buttonState);
    // A momentary button has no position to bring back, so it writes no property at all, not even
    // one with the value 0.
    EXPECT_EQ (buttonState.getNumProperties(), 0);
}
