// The switch: its host block (entries 71 to 74), click steps that turn round
// at the ends, drags, rounding of values, pictures per position from the
// skin, the value path to the module, the host automation parameter and the
// value bubble, undo steps, and MIDI learn taking the mouse.
//
// Switches are made through the host object of a real processor and bound to
// a module control object that records what reaches it; mouse events are
// delivered to the switch's own handlers as JUCE's mouse source would.

#include "support/SkinFixtures.h"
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
#include "widgets/OxSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
using halden::test::resource;
using halden::test::imageSection;

const juce::ModifierKeys leftButton = FakeMouse::leftButton;
// The middle of the 60 by 60 pixel bounds that makeSwitch sets, so presses, drags and the sampled
// pixel start from the same spot.
const juce::Point<float> centre (30.0f, 30.0f);


//==============================================================================
// Position art: one solid picture per colour as module resources, and skins
// naming them "state0", "state1", ...

const juce::Colour positionColours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                         juce::Colour (0xff0000ff), juce::Colour (0xffffff00),
                                         juce::Colour (0xff00ffff), juce::Colour (0xffff00ff) };
// Taken from the array, so adding a colour extends both the imported resources and the wrap-around
// in positions().
constexpr int numColours = (int) std::size (positionColours);

// Builds a fixed id out of 8 prefix digits and 24 padded ones, which makes the 32 hex digits a
// juce::Uuid is parsed from. Index 0 gives an id ending in 01 and index 5 one ending in 06, so
// none of the colour ids meets missingImageId, which ends in ff.
juce::Uuid imageId (int index)
{
    return juce::Uuid ("5a170000" + juce::String::toHexString (index + 1).paddedLeft ('0', 24));
}

// Named by a skin, but neither a resource nor a file: it does not load.
const juce::Uuid missingImageId ("5a1700000000000000000000000000ff");

// Encodes a real PNG in memory, so the pictures go through image decoding instead of being handed
// over ready made.
juce::MemoryBlock solidPng (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A switch skin whose sections "state0", "state1", ... show the given
    pictures; "direction" only when given. */
juce::ValueTree switchSkin (const std::vector<juce::Uuid>& pictures, const juce::var& direction = {})
{
    // Counts on across tests, so no two skins built in one run share an ID, and a skin loaded over
    // an earlier one differs from it in more than its pictures.
    static int skinCounter = 0;

    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::Uuid ("5a175c00" + juce::String::toHexString (++skinCounter).paddedLeft ('0', 24)).toString(),
                      nullptr);
    skin.setProperty ("Name", "switch skin", nullptr);

    // A void direction leaves the property out altogether, which is a different case from an empty
    // or unknown text.
    if (! direction.isVoid())
        skin.setProperty ("direction", direction, nullptr);

    juce::ValueTree sections ("Sections");

    // The index becomes part of the section name, so the order of the vector is the order of the
    // positions. An id that does not load still takes up its number here.
    for (size_t i = 0; i < pictures.size(); ++i)
        sections.appendChild (imageSection ("state" + juce::String ((int) i), pictures[i]), nullptr);

    skin.appendChild (sections, nullptr);
    return skin;
}

/** The first count colours, one per position. */
std::vector<juce::Uuid> positions (int count)
{
    std::vector<juce::Uuid> pictures;

    // Past the last colour the pictures repeat: position 6 is red again. That lets a skin have 60
    // positions with six resources, but neighbouring checks by colour only tell apart positions
    // less than six steps from one another.
    for (int i = 0; i < count; ++i)
        pictures.push_back (imageId (i % numColours));

    return pictures;
}

// Allows a difference of up to 29 per channel for drawing and scaling. The alpha test rejects a
// pixel that was hardly painted, whose colour channels alone could still match.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

//==============================================================================
class SwitchTest : public ::testing::Test
{
protected:
    // Builds a whole processor for each test and takes borrowed pointers out of its core. The host
    // object is fetched after CreateHost has succeeded, and the picture resources go in last but
    // before any skin is loaded, because skins name pictures by id.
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
        // With the timer stopped, queued display updates run when a test calls timerCallback()
        // itself. Tests can then check the state both before and after the queue is drained.
        gui->GetUpdateQueue().stopTimer(); // drained by hand

        // The preferences are one instance shared by the whole test run, so the three values tests
        // change are kept here for TearDown. The order must match the members of SavedPrefs.
        saved = { prefs->AddUndoForControls, prefs->bMouseWheelingOverControlsAdjustsValue, prefs->DoubleClickToEdit };
        // Pinned to true so that tests counting undo steps do not depend on whatever the
        // preference held before.
        prefs->AddUndoForControls = true;

        juce::ValueTree resources ("resources");

        for (int i = 0; i < numColours; ++i)
            resources.appendChild (resource (imageId (i), 1, solidPng (60, positionColours[i])), nullptr);

        container->ImportResources (resources);
    }

    // Undoes what a test may have left in shared state, also after a failed assertion ended the
    // test early. The window leaves the desktop first, while the processor that owns the editor
    // still exists.
    void TearDown() override
    {
        if (gui->isOnDesktop())
            gui->removeFromDesktop();

        mapping->learning = false;
        gui->modalChooserOpen = false;
        prefs->AddUndoForControls = saved.undo;
        prefs->bMouseWheelingOverControlsAdjustsValue = saved.wheel;
        prefs->DoubleClickToEdit = saved.doubleClickToEdit;
    }

    // Gives null both for an id that is not registered and for a control of another kind, so
    // callers assert the result before using it.
    OxSwitch* switchWithId (int id) { return dynamic_cast<OxSwitch*> (container->FindControlById (id).get()); }

    /** A switch made through entry 71, 60 pixels square at the container's
        origin; with a skin of that many positions when count is 0 or more. */
    OxSwitch* makeSwitch (int count = 3, int defaultValue = 0)
    {
        // The id is kept in switchId for the calls that go through the host object. A second
        // makeSwitch overwrites it, which is why tests that loop delete the earlier switch at the
        // end of the round.
        switchId = host->CreateSwitch (&module, defaultValue);
        auto* made = switchWithId (switchId);

        if (made != nullptr)
        {
            made->setBounds (0, 0, 60, 60);

            // A negative count leaves the switch without a skin, with its provisional range. A
            // count of 0 is something else: it loads a skin that has no pictures.
            if (count >= 0)
                loadSkin (*made, switchSkin (positions (count)));
        }

        return made;
    }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but not
    // the calling test, which goes on with the switch's former skin.
    static void loadSkin (OxSwitch& target, const juce::ValueTree& tree)
    {
        SkinDescription skin;
        ASSERT_TRUE (skin.LoadTree (tree));
        target.LoadImages (skin);
    }

    /** The values and gesture-start flags module entry 8 received. */
    std::vector<std::pair<double, bool>> moduleValues() const
    {
        // Listed in order of arrival since the last module.Clear(). Tests clear the record just
        // before the action they measure, so that the size of the list is the number of times the
        // module was told.
        std::vector<std::pair<double, bool>> values;

        for (const auto& call : module.Calls())
            if (call.entry == 8)
                values.push_back ({ call.value, call.flags[2] });

        return values;
    }

    /** Module entries other than 8 (the forwarded mouse), emptying the record. */
    std::vector<int> forwarded()
    {
        // Clearing takes the entry 8 calls away too, so a test that wants both lists has to read
        // moduleValues() before it calls this.
        std::vector<int> entries;

        for (int entry : module.Entries())
            if (entry != 8)
                entries.push_back (entry);

        module.Clear();
        return entries;
    }

    /** The switch's automation parameter as the processor publishes it. */
    AutoParameter* automate (OxSwitch& target)
    {
        // The control is marked automatable before the parameters are bound, and the result is
        // read back from the processor's own list. Null means that the first parameter is of
        // another type or belongs to another control.
        target.MakeAutomatable (0);
        container->BindAutomationParameters (*processor);
        auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
        return parameter != nullptr && parameter->GetControl() == &target ? parameter : nullptr;
    }

    // Puts the editor on the desktop so that its controls count as on screen, which the value
    // bubble depends on. TearDown takes it off again.
    void showShell()
    {
        gui->setBounds (0, 0, 800, 600);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui->setVisible (true);
    }

    // Renders the switch into an image at scale 1, so pixel (30, 30) is the middle of the 60 pixel
    // picture. This needs no window.
    juce::Colour centreColour (OxSwitch& target)
    {
        return target.createComponentSnapshot (target.getLocalBounds(), true, 1.0f).getPixelAt (30, 30);
    }

    // SetUp fills this by position, so moving a member here without changing the list there would
    // restore the wrong preference.
    struct SavedPrefs
    {
        bool undo, wheel, doubleClickToEdit;
    };

    // Members are destroyed in reverse order. The processor stands after the module control and
    // the temporary home, so it goes first, and the switches that point at the module control are
    // gone while that object is still alive.
    TempHome home;
    RecordingModuleControl module { "mode", "Mode" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    ControlMappingManager* mapping = nullptr;
    OxPrefs* prefs = nullptr;
    SavedPrefs saved {};
    // The same value CreateSwitch returns on failure, so a test that made no switch does not hold
    // an id that looks valid.
    int switchId = -1;
};
} // namespace

//==============================================================================
TEST_F (SwitchTest, CreateBindsTheModuleControlAndStandsAtItsDefaultUntilASkinGivesThePositions)
{
    // Without a skin the default 7 fits the provisional range of 0 to 1000000. A three-position
    // skin would have pulled it down to 2 and hidden whether the default was taken over.
    auto* made = makeSwitch (-1, 7);
    ASSERT_NE (made, nullptr);

    EXPECT_EQ (made->GetId(), switchId);
    EXPECT_EQ (made->GetModuleControl(), &module);
    EXPECT_EQ (made->GetName(), "mode");
    EXPECT_EQ (made->GetDisplayName(), "Mode");
    EXPECT_EQ (made->GetSkinType(), "switch");
    EXPECT_TRUE (made->hostAutomation);
    EXPECT_TRUE (made->moduleText);
    EXPECT_TRUE (made->isVisible());
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), made) << "the last child";

    // The provisional range, whole steps, and the default in every role.
    EXPECT_EQ (made->getMinimum(), 0.0);
    EXPECT_EQ (made->getMaximum(), 1000000.0);
    EXPECT_EQ (made->getInterval(), 1.0);
    EXPECT_EQ (made->getValue(), 7.0);
    EXPECT_TRUE (made->isDoubleClickReturnEnabled());
    EXPECT_EQ (made->getDoubleClickReturnValue(), 7.0);
    EXPECT_TRUE (made->hasDefault);
    EXPECT_EQ (made->defaultValue, 7.0);
    // This is the extent at speed 1, in pixels for the whole range.
    // SpeedSetsTheDragExtentWithinItsLimits starts from the same 40.
    EXPECT_EQ (made->getMouseDragSensitivity(), 40);
    EXPECT_FALSE (made->getSliderSnapsToMousePosition()) << "drags are relative";
    EXPECT_EQ (module.setValueCount.load(), 0) << "made without telling the module";

    EXPECT_EQ (host->GetSwitchPositionCount (switchId), 0);
    EXPECT_EQ (made->GetNumSteps(), 0);
    EXPECT_TRUE (made->IsDiscrete());
    EXPECT_TRUE (made->IsValueControl());
    EXPECT_TRUE (made->ShowsValueTooltip());
    EXPECT_TRUE (made->ShowsControlMenu());
    EXPECT_TRUE (made->AcceptsMouse());
    EXPECT_FALSE (made->HasEditableValue());
    EXPECT_FALSE (made->IsRadioButton());

    EXPECT_EQ (host->CreateSwitch (nullptr, 0), -1) << "no module control object, no switch";

    const auto controls = container->GetNumControls();
    // Starts at 0 so that the -1 checked below must have come from the call. The join makes
    // reading it here free of a race.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateSwitch (&module, 0); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
    EXPECT_EQ (container->GetNumControls(), controls);
}

TEST_F (SwitchTest, EntriesForIdsOfNoSwitchDoNothing)
{
    auto* other = new TestControl (core); // a control of another kind
    container->AddControl (other);
    container->addChildComponent (other);

    // Covers both ways an id can miss: a registered control that is no switch, and a number no
    // control has.
    for (const int id : { other->GetId(), 99999 })
    {
        EXPECT_EQ (host->GetSwitchPositionCount (id), 0);
        host->SetSwitchSensitivity (id, 2.0);
        host->SetSwitchDefault (id, 3);
    }

    // The other control has a default flag too. Had the id been accepted without checking the
    // kind, the flag would now be set.
    EXPECT_FALSE (other->hasDefault);
}

TEST_F (SwitchTest, SpeedSetsTheDragExtentWithinItsLimits)
{
    auto* made = makeSwitch();
    ASSERT_NE (made, nullptr);

    // The extents follow 40 divided by the speed, truncated and then held between 5 and 1000: 40 /
    // 3 is 13.3 and gives 13, 40 / 10 is 4 and gives 5, 40 / 0.01 is 4000 and gives 1000. Zero,
    // negative and non-finite speeds give 5. For 1.0e-300 the quotient is far beyond an int, so
    // the limit has to apply before the conversion.
    const std::pair<double, int> cases[] = {
        { 1.0, 40 }, { 0.5, 80 }, { 3.0, 13 } /* truncated */, { 8.0, 5 }, { 10.0, 5 } /* 4 raised */,
        { 0.01, 1000 } /* 4000 limited */, { 1.0e-300, 1000 },
        { 0.0, 5 }, { -0.0, 5 }, { -1.0, 5 }, { -1.0e-300, 5 },
        { std::nan (""), 5 }, { std::numeric_limits<double>::infinity(), 5 },
    };

    for (const auto& [speed, extent] : cases)
    {
        // Speed 2 gives an extent of 20, which none of the cases expects. A case that was ignored
        // would therefore show up as 20 instead of passing on the previous result.
        host->SetSwitchSensitivity (switchId, 2.0); // something else first
        host->SetSwitchSensitivity (switchId, speed);
        EXPECT_EQ (made->getMouseDragSensitivity(), extent) << "speed " << speed;
    }

    // From another thread the change waits for the message thread.
    std::thread ([this] { host->SetSwitchSensitivity (switchId, 0.5); }).join();
    EXPECT_TRUE (pumpMessagesUntil ([made] { return made->getMouseDragSensitivity() == 80; }));
}

// Checks the stepping rule by itself. NextClickPosition is static and keeps nothing between calls;
// the direction of travel is the caller's variable, which the function updates.
TEST (SwitchArithmetic, ClicksStepOnAndTurnRoundAtEitherEnd)
{
    struct Case { int count; double start; std::vector<double> expected; };

    // With 3 positions the walk is 0, 1, 2, then the direction flips and it goes 1, 0 and up
    // again. The start 1.7 tells truncating from rounding: truncated it is 1 and the next stop is
    // 2, while rounded to 2 it would turn back to 1.
    const Case cases[] = {
        { 3, 0.0, { 1, 2, 1, 0, 1, 2 } },
        { 2, 0.0, { 1, 0, 1, 0 } },
        { 1, 0.0, { 0, 0, 0 } },
        { 4, 3.0, { 2, 1, 0, 1 } },  // at the top end: straight back down
        { 3, 1.7, { 2, 1 } },        // truncated first
        { 3, 9.0, { 1, 0, 1 } },     // beyond the end: back from the end
    };

    for (const auto& c : cases)
    {
        // Declared outside the step loop because the position alone does not decide the next one:
        // 1 is followed by 2 on the way up and by 0 on the way down.
        int direction = 1;
        auto position = c.start;
        std::vector<double> visited;

        for (size_t i = 0; i < c.expected.size(); ++i)
            visited.push_back (position = OxSwitch::NextClickPosition (position, c.count, direction));

        EXPECT_EQ (visited, c.expected) << c.count << " positions from " << c.start;
    }
}

TEST_F (SwitchTest, ClicksStepThroughThePositionsEachReachingTheModuleOnceAsANewGesture)
{
    // One position is the special case. The value cannot move, so the module hears nothing, yet
    // the click still counts as an undo step.
    for (int count : { 3, 2, 1 })
    {
        SCOPED_TRACE (juce::String (count) + " positions");
        auto* made = makeSwitch (count);
        ASSERT_NE (made, nullptr);
        ASSERT_EQ (host->GetSwitchPositionCount (switchId), count);
        FakeMouse mouse (*made);
        auto& undo = gui->GetUndoManager();
        undo.clearUndoHistory();

        const std::vector<double> expected = count == 3 ? std::vector<double> { 1, 2, 1, 0, 1, 2 }
                                           : count == 2 ? std::vector<double> { 1, 0, 1, 0 }
                                                        : std::vector<double> { 0, 0, 0 };
        std::vector<double> visited;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Cleared before each click, so the size check below is per click and would catch a
            // value sent on both press and release.
            module.Clear();
            mouse.click (centre);
            visited.push_back (made->getValue());

            const auto values = moduleValues();

            if (count > 1)
            {
                ASSERT_EQ (values.size(), 1u) << "click " << i;
                EXPECT_EQ (values[0].first, made->getValue());
                EXPECT_TRUE (values[0].second) << "the first change of the press";
            }
            else
            {
                EXPECT_TRUE (values.empty()) << "nothing moved";
            }
        }

        EXPECT_EQ (visited, expected);
        EXPECT_EQ (undo.getUndoDescriptions().size(), (int) expected.size()) << "one step per click, also 0 to 0";
        EXPECT_FALSE (made->IsMouseDown());
        // Removed so the next round starts with a fresh switch, travelling upwards from 0 under a
        // new id.
        made->DeleteSelf();
    }
}

TEST_F (SwitchTest, EveryClickIsOneUndoStepWhateverTheUndoSettingSays)
{
    for (bool undoSetting : { true, false })
    {
        SCOPED_TRACE (undoSetting ? "undo steps for controls on" : "off");
        prefs->AddUndoForControls = undoSetting;
        auto* made = makeSwitch (3);
        ASSERT_NE (made, nullptr);
        FakeMouse mouse (*made);
        auto& undo = gui->GetUndoManager();
        undo.clearUndoHistory();
        // Reset after the switch and its skin are in place, so that the flag checked below comes
        // from the clicks.
        gui->dirty = false;

        mouse.click (centre);
        mouse.click (centre);
        ASSERT_EQ (made->getValue(), 2.0);
        // The name is built from the module control's display name, "Mode", not from its name
        // "mode". Two equal entries show that the clicks were not merged into one transaction.
        EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Mode", "Set Mode" }));
        EXPECT_EQ (gui->undoTransactionName, "Set Mode");
        EXPECT_EQ (gui->dirty.load(), ! undoSetting) << "without control steps the patch is marked modified";

        // Each undo takes one click back and tells the module; redo repeats it.
        module.Clear();
        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (made->getValue(), 1.0);
        ASSERT_FALSE (moduleValues().empty());
        EXPECT_EQ (moduleValues().back().first, 1.0);

        ASSERT_TRUE (undo.undo());
        EXPECT_EQ (made->getValue(), 0.0);
        // Two clicks gave two steps, so after two undos the history must be used up. A leftover
        // step here would mean that a click recorded something besides its own change.
        EXPECT_FALSE (undo.canUndo());

        ASSERT_TRUE (undo.redo());
        EXPECT_EQ (made->getValue(), 1.0);

        // A control made not undoable records no click steps.
        made->undoable = false;
        undo.clearUndoHistory();
        mouse.click (centre);
        // The switch stands at 1 after the redo and goes on to 2, so undo and redo have not turned
        // its direction of travel round.
        EXPECT_EQ (made->getValue(), 2.0);
        EXPECT_EQ (undo.getUndoDescriptions().size(), undoSetting ? 1 : 0) << "only the drag's own step";
        made->DeleteSelf();
    }
}

// The setter sends the rounded value to the module before the range of the display plays a part.
// For 7.0 on positions 0 to 2 the module gets 7 and the display shows 2. Halves go to the even
// neighbour, so 1.5 and 2.5 both become 2.
TEST_F (SwitchTest, ValuesAreRoundedHalfToEvenAndTheModuleHearsThemUnclamped)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);

    struct Case { double given, toModule, shown; };
    const Case cases[] = {
        { 1.5, 2.0, 2.0 }, { 2.5, 2.0, 2.0 }, { 0.5, 0.0, 0.0 }, { 1.4, 1.0, 1.0 },
        { 7.0, 7.0, 2.0 },   // outside the range: the display clamps, the module does not
        { -3.0, -3.0, 0.0 },
        { 0.6, 1.0, 1.0 },
    };

    // The cases run on one switch, so the second one finds the display at 2 already. The module
    // must still be told, which means sending cannot hang on the slider having changed.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        module.Clear();
        made->SetValue (c.given, true, true, false);
        EXPECT_EQ (made->getValue(), c.shown);
        ASSERT_EQ (moduleValues().size(), 1u) << "once, from the setter";
        EXPECT_EQ (moduleValues()[0].first, c.toModule);
        // A value set by code is not the start of a user gesture, unlike the first change of a
        // click or drag.
        EXPECT_FALSE (moduleValues()[0].second);
    }

    // Display only, or module only.
    module.Clear();
    made->SetValue (2.0, true, false, false);
    EXPECT_EQ (made->getValue(), 2.0);
    EXPECT_TRUE (moduleValues().empty());
    // The second flag governs the display and the third the module, independently of each other.
    // After this call the two differ on purpose: the display stays at 2 while the module was sent
    // 0.
    made->SetValue (0.0, false, true, false);
    EXPECT_EQ (made->getValue(), 2.0);
    EXPECT_EQ (moduleValues().size(), 1u);
    // NaN is dropped on both sides. The count of 1 below is still the call from the step before.
    made->SetValue (std::nan (""), true, true, false);
    EXPECT_EQ (made->getValue(), 2.0);
    EXPECT_EQ (moduleValues().size(), 1u);
}

TEST_F (SwitchTest, AValueTheDisplayClampsToWhereItStandsDoesNotSwallowTheNextClick)
{
    // The default 2 places the switch at its top end, so a larger value is clamped to the position
    // where it already stands.
    auto* made = makeSwitch (3, 2);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);

    // At the top end, 7 reaches the module but leaves the slider where it
    // is: it sends no notification.
    made->SetValue (7.0, true, true, false);
    ASSERT_EQ (made->getValue(), 2.0);
    // Takes the 7 out of the record, so the check after the click sees the click alone. If
    // suppression of the slider's notification outlived a call that caused none, this list would
    // stay empty.
    module.Clear();

    mouse.click (centre);
    EXPECT_EQ (made->getValue(), 1.0);
    ASSERT_EQ (moduleValues().size(), 1u) << "the user's click reaches the module";
    EXPECT_EQ (moduleValues()[0].first, 1.0);
}

TEST_F (SwitchTest, NormalizedValuesAreRoundedToPositionsUnlessDisabledOrHeld)
{
    auto* made = makeSwitch (5); // 0..4
    ASSERT_NE (made, nullptr);

    // On five positions the proportion is limited to 0..1, multiplied by 4 and rounded half to
    // even: 0.3 gives 1.2 and so 1, 0.375 gives 1.5 and so 2, while 0.125 gives 0.5 and so 0. The
    // last case leaves the switch at 1, which the disabled checks below rely on.
    const std::pair<double, double> cases[] = {
        { 0.75, 3.0 }, { 0.1, 0.0 }, { 0.125, 0.0 } /* 0.5: to even */, { 0.375, 2.0 } /* 1.5 */,
        { 1.0, 4.0 }, { 1.7, 4.0 }, { -0.2, 0.0 }, { 0.3, 1.0 },
    };

    for (const auto& [proportion, expected] : cases)
    {
        module.Clear();
        made->SetNormalizedValue (proportion, true, true, true);
        EXPECT_EQ (made->getValue(), expected) << proportion;
        ASSERT_EQ (moduleValues().size(), 1u) << proportion;
        EXPECT_EQ (moduleValues()[0].first, expected);
    }

    // Disabled itself or through its parent: nothing, also from another thread.
    for (juce::Component* disabled : { (juce::Component*) made, (juce::Component*) container })
    {
        disabled->setEnabled (false);
        module.Clear();
        made->SetNormalizedValue (1.0, true, true, true);
        made->SetNormalizedValueThreadSafe (1.0, true, true, true);
        std::thread ([made] { made->SetNormalizedValueThreadSafe (1.0, true, true, true); }).join();
        // Draining the queue by hand shows that the calls were refused and not merely postponed.
        // Without this line a queued update would go unnoticed.
        gui->GetUpdateQueue().timerCallback();
        EXPECT_EQ (made->getValue(), 1.0);
        EXPECT_TRUE (moduleValues().empty());
        disabled->setEnabled (true);
    }

    // Moved to a disabled parent and back.
    juce::Component disabledParent;
    disabledParent.setEnabled (false);
    // Adding the switch here takes it out of the container. It has to go back before
    // disabledParent leaves scope, and the call after that must work again, so the guard has to
    // follow every change of parent.
    disabledParent.addAndMakeVisible (made);
    made->SetNormalizedValue (1.0, true, true, true);
    EXPECT_EQ (made->getValue(), 1.0);
    container->addAndMakeVisible (made);
    made->SetNormalizedValue (1.0, true, true, true);
    EXPECT_EQ (made->getValue(), 4.0);

    // SetValue still works on a disabled switch.
    made->setEnabled (false);
    // The disabled state blocks the normalized setters used for outside control, but not this one,
    // so the display can still be brought up to date.
    made->SetValue (2.0, true, false, false);
    EXPECT_EQ (made->getValue(), 2.0);
}

TEST_F (SwitchTest, AValueSetWhileTheMouseIsDownIsDropped)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);

    // While the button is held the user owns the value, so both setters are refused, for the
    // display and for the module. The release then steps from 0 to 1; had the 2 been stored for
    // later, the result would differ.
    mouse.press (centre);
    module.Clear();
    made->SetValue (2.0, true, true, false);
    made->SetNormalizedValue (1.0, true, true, true);
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_TRUE (moduleValues().empty());

    mouse.release (centre);
    EXPECT_EQ (made->getValue(), 1.0) << "the click steps";
    made->SetValue (2.0, true, true, false);
    EXPECT_EQ (made->getValue(), 2.0);
}

TEST_F (SwitchTest, ASkinWithFewerPicturesKeepsTheValueInsideTheNewRange)
{
    auto* made = makeSwitch (6, 1);
    ASSERT_NE (made, nullptr);
    // The range runs from 0 to one less than the number of pictures, so six pictures give a
    // maximum of 5 but six steps.
    EXPECT_EQ (made->getMaximum(), 5.0);
    EXPECT_EQ (made->GetNumSteps(), 6);
    EXPECT_EQ (made->getValue(), 1.0) << "the default lies inside";

    made->SetValue (5.0, true, false, false);
    module.Clear();

    // Going from six pictures to four pulls 5 down to 3, the new maximum. The default 1 still fits
    // and is left alone.
    loadSkin (*made, switchSkin (positions (4)));
    EXPECT_EQ (host->GetSwitchPositionCount (switchId), 4);
    EXPECT_EQ (made->getMaximum(), 3.0);
    EXPECT_EQ (made->getValue(), 3.0) << "pulled into the range, not back to 0";
    EXPECT_EQ (made->defaultValue, 1.0);
    EXPECT_TRUE (module.Calls().empty()) << "without notification";

    // One picture leaves the range as it was; the value must lie below the count.
    loadSkin (*made, switchSkin (positions (1)));
    EXPECT_EQ (made->GetPositionCount(), 1);
    EXPECT_EQ (made->getMaximum(), 3.0);
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_EQ (made->defaultValue, 0.0);
    EXPECT_EQ (made->getDoubleClickReturnValue(), 0.0);

    // No pictures at all: value and default 0, and clicks do nothing.
    host->SetSwitchDefault (switchId, 2);
    made->SetValue (2.0, true, false, false);
    loadSkin (*made, switchSkin ({}));
    EXPECT_EQ (made->GetPositionCount(), 0);
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_EQ (made->defaultValue, 0.0);
    EXPECT_TRUE (made->hasDefault);

    FakeMouse mouse (*made);
    gui->GetUndoManager().clearUndoHistory();
    mouse.click (centre);
    EXPECT_EQ (made->getValue(), 0.0);
    // Unlike a switch with one position, where a click records a step from 0 to 0, a switch with
    // none records nothing.
    EXPECT_FALSE (gui->GetUndoManager().canUndo());
}

TEST_F (SwitchTest, EachPositionShowsItsPictureAndPicturesThatDoNotLoadArePacked)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);

    for (int position : { 0, 1, 2 })
    {
        made->SetValue (position, true, false, false);
        EXPECT_TRUE (isColour (centreColour (*made), positionColours[position])) << position;
    }

    // Disabled: the picture dimmed (no "disabled" picture of its own).
    made->setEnabled (false);
    // The loop above ended on position 2, so the picture is blue. Dimmed means less than the full
    // 255 but above 100, so a picture that vanished would fail as well.
    const auto dimmed = centreColour (*made);
    EXPECT_LT (dimmed.getBlue(), positionColours[2].getBlue());
    EXPECT_GT (dimmed.getBlue(), 100);
    made->setEnabled (true);

    // The second picture does not load: the third one takes its place.
    loadSkin (*made, switchSkin ({ imageId (0), missingImageId, imageId (2) }));
    EXPECT_EQ (made->GetPositionCount(), 2);
    EXPECT_EQ (made->getMaximum(), 1.0);
    made->SetValue (1.0, true, false, false);
    EXPECT_TRUE (isColour (centreColour (*made), positionColours[2]));

    // Numbering stops at the first missing name.
    auto gapped = switchSkin (positions (2));
    // The child tree shares its data with gapped, so this changes the skin itself. "state2" is
    // absent, so counting stops at two although "state3" would load. A missing name ends the
    // count; a picture that does not load is skipped.
    gapped.getChildWithName ("Sections").appendChild (imageSection ("state3", imageId (3)), nullptr);
    loadSkin (*made, gapped);
    EXPECT_EQ (made->GetPositionCount(), 2);
}

TEST_F (SwitchTest, TheSkinsDirectionDecidesWhichWayADragMovesTheSwitch)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);

    struct Case
    {
        juce::var direction;
        juce::Slider::SliderStyle style;
        juce::Point<float> dragBy;
        double expected;
    };

    // At speed 1 the whole range of 0 to 2 takes 40 pixels, so 20 pixels move one position.
    // Movement across the skin's direction counts for nothing, and anything but the exact text
    // "vertical" gives a horizontal switch.
    const Case cases[] = {
        { "vertical", juce::Slider::LinearVertical, { 0.0f, -20.0f }, 1.0 }, // up 20 of 40 pixels
        { "vertical", juce::Slider::LinearVertical, { 0.0f, -40.0f }, 2.0 },
        { "vertical", juce::Slider::LinearVertical, { 40.0f, 0.0f }, 0.0 },
        { "Vertical", juce::Slider::LinearHorizontal, { 40.0f, 0.0f }, 2.0 },  // case counts
        { juce::var(), juce::Slider::LinearHorizontal, { 20.0f, 0.0f }, 1.0 },
        { "horizontal", juce::Slider::LinearHorizontal, { 0.0f, -40.0f }, 0.0 },
    };

    auto& undo = gui->GetUndoManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.direction.toString() + " by " + c.dragBy.toString());
        loadSkin (*made, switchSkin (positions (3), c.direction));
        EXPECT_EQ (made->getSliderStyle(), c.style);

        made->SetValue (0.0, true, false, false);
        undo.clearUndoHistory();
        module.Clear();
        mouse.press (centre);
        // The movement comes in two parts, so the first value can carry the gesture start and the
        // last one the final position. After it the release must not step as well: the cases
        // expecting 0 would otherwise end at 1.
        mouse.dragTo (centre + c.dragBy * 0.5f);
        mouse.dragTo (centre + c.dragBy);
        mouse.release (centre + c.dragBy);

        EXPECT_EQ (made->getValue(), c.expected) << "a drag, not a click";
        // A drag that ends where it began records no undo step, in contrast to a click, which
        // records one in any case.
        EXPECT_EQ (undo.getUndoDescriptions().size(), c.expected != 0.0 ? 1 : 0);

        if (c.expected != 0.0)
        {
            ASSERT_FALSE (moduleValues().empty());
            EXPECT_TRUE (moduleValues().front().second);
            EXPECT_EQ (moduleValues().back().first, c.expected);
        }
    }

    // A slower switch needs a longer drag.
    host->SetSwitchSensitivity (switchId, 0.5); // 80 pixels
    made->SetValue (0.0, true, false, false);
    mouse.press (centre);
    // The last case left the switch horizontal. At speed 0.5 the range takes 80 pixels, so 40
    // pixels are half of it: position 1, where the default speed would have reached 2.
    mouse.dragTo (centre.translated (40.0f, 0.0f));
    mouse.release (centre.translated (40.0f, 0.0f));
    EXPECT_EQ (made->getValue(), 1.0);
}

TEST_F (SwitchTest, APressLearnModeDeclinedLeavesNoOpenGestureOrUndoTransaction)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    auto* parameter = automate (*made);
    ASSERT_NE (parameter, nullptr);
    HostListener listener;
    processor->addListener (&listener);
    // With forwarding on, the module also receives the mouse events as entries. That makes it
    // visible which half of the click got through in learn mode.
    host->SetControlMouseForwarding (switchId, true);
    FakeMouse mouse (*made);
    auto& undo = gui->GetUndoManager();
    undo.clearUndoHistory();

    // Learn arming declines the press, so the slider starts its drag; the
    // release in learn mode neither steps nor reaches the module.
    mapping->learning = true;
    module.Clear();
    mouse.click (centre);
    EXPECT_EQ (made->getValue(), 0.0);
    // Must come before forwarded(), which empties the record.
    EXPECT_TRUE (moduleValues().empty());
    EXPECT_EQ (forwarded(), std::vector<int> ({ 37 })) << "the press only";
    EXPECT_FALSE (made->IsMouseDown());
    EXPECT_FALSE (made->gestureOpen);
    // Compared with each other instead of with a number: what counts is that a gesture opened by
    // the declined press was closed again, since a host would otherwise go on treating the
    // parameter as touched.
    EXPECT_EQ (listener.gestureBegins, listener.gestureEnds);
    EXPECT_FALSE (undo.canUndo());

    // The host moves it meanwhile; the next click is one step of its own.
    mapping->learning = false;
    // Moves the switch to 2 from outside. If the declined press had left a transaction open, the
    // click below would be added to that one instead of making a single step from 2 to 1.
    parameter->setValue (1.0f);
    ASSERT_EQ (made->getValue(), 2.0);
    mouse.click (centre);
    EXPECT_EQ (made->getValue(), 1.0);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Mode" }));
    EXPECT_EQ (listener.gestureBegins, listener.gestureEnds);
    EXPECT_FALSE (made->gestureOpen);

    // The listener is a local while the processor lives on until the fixture is destroyed, so it
    // has to be taken off before the test returns.
    processor->removeListener (&listener);
}

TEST_F (SwitchTest, HostAutomationRoundTripsWithoutEcho)
{
    auto* made = makeSwitch (5); // 0..4
    ASSERT_NE (made, nullptr);
    auto* parameter = automate (*made);
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getNumSteps(), 5);
    EXPECT_TRUE (parameter->isDiscrete());

    HostListener listener;
    processor->addListener (&listener);

    // The host moves the parameter: control, display and module agree, and
    // the host hears nothing back.
    const std::pair<float, double> cases[] = { { 0.75f, 3.0 }, { 0.1f, 0.0 }, { 1.0f, 4.0 }, { 0.0f, 0.0 },
                                               { 0.5f, 2.0 }, { 0.3f, 1.0 } };

    for (const auto& [proportion, position] : cases)
    {
        SCOPED_TRACE (proportion);
        module.Clear();
        parameter->setValue (proportion);

        EXPECT_EQ (made->getValue(), position);
        EXPECT_DOUBLE_EQ (made->GetNormalizedValue(), position / 4.0);
        ASSERT_EQ (moduleValues().size(), 1u);
        EXPECT_EQ (moduleValues()[0].first, position);
    }

    // Host changes must not be reported back to the host, or automation playback would be answered
    // with changes of its own.
    EXPECT_TRUE (listener.changes.empty());

    // From another thread: the module at once, the display on the message thread.
    module.Clear();
    std::thread ([parameter] { parameter->setValue (1.0f); }).join();
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_EQ (moduleValues()[0].first, 4.0);
    // The display still shows 1 although the module already has 4, because components are touched
    // on the message thread. Draining the queue catches the display up without telling the module
    // a second time.
    EXPECT_EQ (made->getValue(), 1.0);
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (made->getValue(), 4.0);
    EXPECT_EQ (moduleValues().size(), 1u);

    // The user clicks: the host hears the change once, inside one gesture.
    FakeMouse mouse (*made);
    mouse.click (centre);
    EXPECT_EQ (made->getValue(), 3.0);
    ASSERT_EQ (listener.changes.size(), 1u);
    // The click turns round at the top end and goes from 4 to 3, and 3 / 4 is 0.75, which a float
    // holds exactly, so comparing for equality is sound.
    EXPECT_EQ (listener.changes[0], 0.75f);
    EXPECT_EQ (parameter->getValue(), 0.75f);
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.gestureEnds, 1);
    EXPECT_FALSE (made->gestureOpen);
    EXPECT_EQ (parameter->getDefaultValue(), 0.0f);

    processor->removeListener (&listener);
}

// This conversion truncates where SetNormalizedValue rounds: on three positions 0.49 is 0.98 of a
// step and gives 0, and 0.99 is 1.98 and gives 1. Input outside 0 to 1 is limited first, in both
// directions.
TEST_F (SwitchTest, ProportionsBetweenPositionsGiveTheLowerOneAndPositionsComeBackWhole)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);

    const std::pair<double, double> cases[] = {
        { 0.0, 0.0 }, { 0.49, 0.0 }, { 0.5, 1.0 }, { 0.51, 1.0 }, { 0.99, 1.0 }, { 1.0, 2.0 },
        { 1.7, 2.0 }, { -0.2, 0.0 },
    };

    for (const auto& [proportion, value] : cases)
        EXPECT_EQ (made->ProportionToValue (proportion), value) << proportion;

    EXPECT_EQ (made->ValueToProportion (1.0), 0.5);
    EXPECT_EQ (made->ValueToProportion (9.0), 1.0);
    EXPECT_EQ (made->ValueToProportion (-1.0), 0.0);

    // Every position of switches up to 60 positions maps there and back.
    for (int count = 2; count <= 60; ++count)
    {
        loadSkin (*made, switchSkin (positions (count)));

        for (int position = 0; position < count; ++position)
            EXPECT_EQ (made->ProportionToValue (made->ValueToProportion (position)), position)
                << position << " of " << count;
    }
}

TEST_F (SwitchTest, AltClickReturnsToTheDefaultWithoutAStepAndADoubleClickIsTwoSteps)
{
    auto* made = makeSwitch (4, 0);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);
    host->SetControlMouseForwarding (switchId, true);
    // The count is shared with the callback, which stays installed in the editor after this
    // function has returned, so the callback must not refer to a local.
    const auto editorRequests = std::make_shared<int> (0);
    gui->GetTooltipManager().onEditRequest = [editorRequests] (OxComponent*) { ++*editorRequests; };

    // A new default changes the value returned to and not the current one, so the alt-click below
    // has a distance to travel from 0 to 2.
    host->SetSwitchDefault (switchId, 2);
    EXPECT_EQ (made->getValue(), 0.0) << "the value stays";
    EXPECT_EQ (made->defaultValue, 2.0);
    EXPECT_EQ (made->getDoubleClickReturnValue(), 2.0);

    const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    module.Clear();
    mouse.click (centre, altLeft);
    // Arriving at 2 shows that the release did not add a step; that would have gone on to 3.
    EXPECT_EQ (made->getValue(), 2.0);
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_EQ (moduleValues()[0].first, 2.0);

    // A double-click: each of its clicks steps; no return to the default and
    // no value editor; the double-click itself goes to the module.
    prefs->DoubleClickToEdit = true;
    module.Clear();
    mouse.doubleClick (centre);
    EXPECT_EQ (made->getValue(), 2.0) << "3, then back to 2";
    // Two pairs of press (37) and release (38), then the double-click as 41. The record was
    // cleared after the alt-click, so none of its events are in the list.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 37, 38, 37, 38, 41 }));
    EXPECT_EQ (*editorRequests, 0);
}

TEST_F (SwitchTest, APopupClickOpensTheMenuWithoutAStep)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);
    host->SetControlMouseForwarding (switchId, true);
    gui->GetUndoManager().clearUndoHistory();

    mouse.click (centre, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_FALSE (made->IsMouseDown());
    EXPECT_FALSE (gui->GetUndoManager().canUndo());
    // The right button is forwarded under numbers of its own, 39 and 40, instead of the 37 and 38
    // of a left click.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 39, 40 }));
}

TEST_F (SwitchTest, WhileTheFolderChooserIsOpenNothingReachesTheModule)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);

    gui->modalChooserOpen = true;
    module.Clear();
    mouse.click (centre);
    // The switch itself still follows the click; what is held back is the message to the module.
    EXPECT_EQ (made->getValue(), 1.0);
    EXPECT_TRUE (moduleValues().empty());

    gui->modalChooserOpen = false;
    mouse.click (centre);
    // After the chooser closes, the module gets the new position 2 and nothing for the step it
    // missed, so missed values are not sent later.
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_EQ (moduleValues()[0].first, 2.0);
}

TEST_F (SwitchTest, TheValueBubbleFollowsDragsButNotTheModulesOwnValues)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);
    made->setSliderStyle (juce::Slider::LinearHorizontal);
    // Shared with the callback for the same reason as in the alt-click test: the editor keeps the
    // callback after the locals are gone.
    const auto valueReports = std::make_shared<int> (0);
    gui->onValueReport = [valueReports] (OxComponent*, bool) { ++*valueReports; };

    made->SetValue (1.0, true, false, false);
    EXPECT_EQ (*valueReports, 0) << "not on screen";

    showShell();
    ASSERT_TRUE (made->IsOnScreen());

    mouse.press (centre);
    // Half of the 40 pixel extent moves the switch one position, from 1 to 2, so one change should
    // give one report.
    mouse.dragTo (centre.translated (20.0f, 0.0f));
    mouse.release (centre.translated (20.0f, 0.0f));
    EXPECT_EQ (made->getValue(), 2.0);
    EXPECT_EQ (*valueReports, 1);

    made->SetValueFromModule (0.0);
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_EQ (*valueReports, 1);
    // The mark that silences the bubble for module values must be down again afterwards. Left
    // standing, it would also silence the ordinary change below, which is expected to raise the
    // count to 2.
    EXPECT_FALSE (made->valueFromModule.load());

    made->SetValue (1.0, true, false, false);
    EXPECT_EQ (*valueReports, 2);
}

TEST_F (SwitchTest, HoverIsTrackedAndADisabledSwitchIgnoresTheMouse)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);
    host->SetControlMouseForwarding (switchId, true);

    mouse.enter (centre);
    EXPECT_TRUE (made->IsHovered());
    mouse.exit (centre);
    EXPECT_FALSE (made->IsHovered());
    // The enter event is passed on as 36, while leaving adds nothing. Reading the list also
    // empties it, so the last check of the test covers just the disabled part.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 36 }));

    made->setEnabled (false);
    mouse.enter (centre);
    mouse.click (centre);
    mouse.exit (centre);
    EXPECT_FALSE (made->IsHovered());
    EXPECT_EQ (made->getValue(), 0.0);
    EXPECT_TRUE (module.Entries().empty());
}

TEST_F (SwitchTest, TheWheelStepsTheSwitchOnlyWhenThePreferenceAllowsIt)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    FakeMouse mouse (*made);

    prefs->bMouseWheelingOverControlsAdjustsValue = false;
    mouse.wheel (centre, 0.5f);
    EXPECT_EQ (made->getValue(), 0.0);

    prefs->bMouseWheelingOverControlsAdjustsValue = true;
    module.Clear();
    // The same wheel movement as above, so the preference alone accounts for the difference.
    mouse.wheel (centre, 0.5f);
    EXPECT_EQ (made->getValue(), 1.0) << "at least one whole position";
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_TRUE (moduleValues()[0].second);
    // Turning the other way goes back down, so the sign of the wheel movement decides the
    // direction, not the turn-round rule of the clicks.
    mouse.wheel (centre, -0.5f);
    EXPECT_EQ (made->getValue(), 0.0);
}

TEST_F (SwitchTest, StateIsThePositionUnderTheControlsNameAndDeleteSelfUnregisters)
{
    auto* made = makeSwitch (4);
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (made->SavesState());

    made->SetValue (3.0, true, false, false);
    juce::ValueTree state ("pd");
    made->SaveState (state);
    EXPECT_EQ ((double) state["mode"], 3.0);

    module.Clear();
    // A state can hold a value that is no whole position. Restoring rounds it like any set value,
    // so 1.4 becomes 1 both on the display and for the module.
    state.setProperty ("mode", 1.4, nullptr);
    made->RestoreState (state);
    EXPECT_EQ (made->getValue(), 1.0);
    ASSERT_EQ (moduleValues().size(), 1u) << "restored values reach the module once";
    EXPECT_EQ (moduleValues()[0].first, 1.0);

    made->RestoreState (juce::ValueTree ("pd"));
    EXPECT_EQ (made->getValue(), 1.0) << "a state without the switch leaves it alone";

    // The safe pointer turns null when the component is deleted, so it can be asked after
    // DeleteSelf. From then on made dangles, and the checks below use the id instead.
    juce::Component::SafePointer<juce::Component> watch (made);
    made->DeleteSelf();
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (container->FindControlById (switchId).get(), nullptr);
    EXPECT_EQ (host->GetSwitchPositionCount (switchId), 0);
}

TEST_F (SwitchTest, TheTooltipIsTheModulesTextForTheValue)
{
    auto* made = makeSwitch (3);
    ASSERT_NE (made, nullptr);
    made->SetValue (2.0, true, false, false);
    // Compared with the control's own value text instead of a fixed string, because the wording
    // belongs to the module. The next check keeps two empty texts from passing as equal.
    EXPECT_EQ (made->getTooltip(), made->GetValueText());
    EXPECT_TRUE (made->getTooltip().isNotEmpty());
}
