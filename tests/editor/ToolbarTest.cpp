// The editor toolbar of a real instance: the default row per deliverable and
// product features, the module's hosted items, the optional MPE and update
// items, the icon buttons' release rule, the tempo field's drag and typing,
// the transparency popup and the preset display.
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/CustomGenericToolbarItem.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "editor/OxToolbarItemFactory.h"
#include "editor/ToolbarItems.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "widgets/OxLED.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
/** Counts the change messages of one broadcaster, delivered on demand. */
struct ChangeCounter : juce::ChangeListener
{
    // Registers on construction and unregisters on destruction, so a counter has to be gone before
    // its broadcaster is. Tests that reset the toolbar in their own body therefore keep the
    // counter in an inner scope or a loop body. Tests that leave the toolbar to TearDown() can
    // hold it to the end.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    /** Delivers what is pending and returns the total so far. */
    int Count()
    {
        // JUCE merges change messages sent before a delivery into one callback. The total is
        // therefore the number of deliveries that carried something, not the number of sends, and
        // a test that wants to tell steps apart has to call this after each step.
        broadcaster.dispatchPendingMessages();
        return count;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** A mouse event on the component at the point, as the framework makes them. */
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                          juce::Point<float> downAt = {}, bool dragged = false)
{
    // One timestamp serves as both event time and press time, and the click count is fixed at 1,
    // so the event reads as part of a single click. Positions are relative to the component.
    // downAt matters to handlers that measure a drag from the press, and dragged marks the mouse
    // as having moved since then.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downAt, now, 1, dragged);
}

/** The item's mouse handlers as the framework calls them. */
juce::MouseListener& asMouse (juce::Component& component)
{
    // The upcast matters for access, not for dispatch. The handlers are public in
    // juce::MouseListener even where an item class overrides them in a narrower section, and the
    // virtual call still reaches the override.
    return component;
}

const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

// Gives the ids from left to right. Spacers count as items and carry JUCE's negative ids, so a
// default row ends in -3, the flexible spacer.
std::vector<int> rowOf (const OxToolbar& toolbar)
{
    std::vector<int> ids;

    for (int i = 0; i < toolbar.getNumItems(); ++i)
        ids.push_back (toolbar.getItemId (i));

    return ids;
}

// Each test gets its own processor and, when it calls makeToolbar(), a toolbar separate from the
// one the shell owns and core->GetToolbar() returns. A test of the shell's behaviour uses that
// second one and has no need of makeToolbar().
class ToolbarTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use core and its GUI
    // manager without checking them again. The features are copied by value, and edits made
    // through OxPrefs later leave the copy as it was.
    void SetUp() override
    {
        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_NE (core->GetGuiManager(), nullptr);
        savedFeatures = OxPrefs::getInstance()->features;
    }

    // The toolbar was built on the processor's core, so it goes before the processor. The
    // singletons are reset last, when neither is left.
    void TearDown() override
    {
        OxPrefs::getInstance()->features = savedFeatures;
        toolbar.reset();
        processor.reset();
        resetProcessSingletons();
    }

    /** A toolbar of the instance with the default row, 1200 px wide. */
    OxToolbar& makeToolbar()
    {
        // The new toolbar is built before the assignment destroys an earlier one, so for a moment
        // both exist unless the test resets first. References obtained from item() end with the
        // toolbar they came from. The callback captures the fixture, which owns the toolbar and so
        // outlives it.
        toolbar = std::make_unique<OxToolbar> (core);
        toolbar->onItemClick = [this] (int id) { itemClicks.add (id); };
        toolbar->setBounds (0, 0, 1200, OxToolbar::height);
        toolbar->BuildItems();
        return *toolbar;
    }

    /** Starts a table row: the saved features changed by the row, and the
        program made a standalone one while the result lives when it asks. */
    template <typename Case>
    std::unique_ptr<ScopedStandaloneProgram> useFeatures (const Case& c)
    {
        // Starting from the saved set keeps one row's changes out of the next. The result has to
        // be kept in a named variable: a discarded one is destroyed at once, and the program would
        // no longer be standalone when the toolbar is built.
        OxPrefs::getInstance()->features = savedFeatures;
        c.change (OxPrefs::getInstance()->features);
        return c.standalone ? std::make_unique<ScopedStandaloneProgram>() : nullptr;
    }

    // Looks the item up by id and checks its class in one step: a missing item and an item of
    // another class both give null and fail with the id in the message. It is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    template <typename Item>
    Item& item (int id)
    {
        auto* found = dynamic_cast<Item*> (toolbar->GetItem (id));
        EXPECT_NE (found, nullptr) << "item " << id;
        return *found;
    }

    // Declared first, so it is constructed before the processor and destroyed after it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxPrefs::ProductFeatures savedFeatures;
    juce::Array<int> itemClicks; // the ids of the clicks the toolbar reported, in order
    std::unique_ptr<OxToolbar> toolbar;
};
} // namespace

//==============================================================================
TEST_F (ToolbarTest, TheDefaultRowFollowsTheDeliverableAndTheProductFeatures)
{
    // A row names the edit to the saved features and the exact ids expected from left to right,
    // the closing spacer included.
    struct Case
    {
        const char* name;
        bool standalone;
        std::function<void (OxPrefs::ProductFeatures&)> change;
        std::vector<int> row;
    };

    const auto none = [] (OxPrefs::ProductFeatures&) {};
    // The tempo item, 16, needs both conditions: it follows 21 in a standalone program and is gone
    // again when the tempo feature is off. Turning midiPanic off takes out 21 and 20 together.
    // Turning off presets, undo, zoom, learn and oversampling takes out 3, 5 to 10, 12, 14 and 13,
    // which leaves 11, 21, 20, 23 and the spacer.
    const std::vector<Case> cases =
    {
        { "plug-in", false, none, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 20, 13, 23, -3 } },
        { "standalone: tempo after panic", true, none, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 16, 20, 13, 23, -3 } },
        { "standalone without tempo", true, [] (auto& f) { f.tempo = false; }, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 20, 13, 23, -3 } },
        { "with cables", false, [] (auto& f) { f.cables = true; }, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 17, 18, 19, 20, 13, 23, -3 } },
        { "no panic: no keyboard either", false, [] (auto& f) { f.midiPanic = false; }, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 23, -3 } },
        { "no presets, undo, zoom, learn, quality", false,
          [] (auto& f) { f.presets = f.undo = f.zoom = f.midiLearn = f.oversampling = false; }, { 11, 21, 20, 23, -3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Held for the whole row, so that a standalone row builds, reads and destroys its toolbar
        // while the program still counts as standalone.
        const auto app = useFeatures (c);

        EXPECT_EQ (rowOf (makeToolbar()), c.row);

        // Every item of the row is a real item with the name it was made with.
        for (int i = 0; i < toolbar->getNumItems(); ++i)
        {
            // Spacers have negative ids and no entry among the item names, so the name check
            // passes over them.
            if (auto id = toolbar->getItemId (i); id > 0)
            {
                EXPECT_EQ (toolbar->getItemComponent (i)->getName(), OxToolbarItemFactory::GetItemName (id)) << id;
            }
        }

        // Done by hand because the guard above ends at the closing brace; without it, the toolbar
        // would live on into the next row's settings.
        toolbar.reset();
    }
}

TEST_F (ToolbarTest, TheShellBuildsTheDefaultRowOnce)
{
    // This toolbar was filled by the shell, not by the fixture. Comparing the complete row is what
    // shows a second build, since repeated ids would make the row longer.
    auto* shellToolbar = core->GetToolbar();
    ASSERT_NE (shellToolbar, nullptr);
    EXPECT_EQ (rowOf (*shellToolbar), (std::vector<int> { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 20, 13, 23, -3 }));
}

TEST_F (ToolbarTest, ItemsHaveTheirWidthsAndShortcutTooltips)
{
    makeToolbar();

    // These are widths after layout. They add up to 805 px, well within the 1200 px of the test
    // toolbar, so nothing is pushed into the overflow and each item can be measured at its own
    // width.
    const std::vector<std::pair<int, int>> widths = {
        { 3, 70 }, { 5, 64 }, { 6, 275 }, { 7, 27 }, { 8, 27 }, { 9, 38 }, { 10, 38 }, { 11, 38 }, { 12, 38 },
        { 14, 38 }, { 21, 38 }, { 20, 38 }, { 13, 38 }, { 23, 38 },
    };

    for (const auto& [id, width] : widths)
        EXPECT_EQ (toolbar->GetItem (id)->getWidth(), width) << id;

    EXPECT_EQ (item<CustomToolbarButton> (11).getTooltip(), "Settings") << "no command, no key";
}

TEST_F (ToolbarTest, EveryItemHasOneFixedWidthAndNoneShowsInAVerticalToolbar)
{
    // Covers ids that are not in the default row as well, such as 4, 15 to 19 and 24 to 26. The
    // items come straight from the factory for that reason, without being placed in a toolbar.
    const std::vector<std::pair<int, int>> widths = {
        { 3, 70 },  { 4, 39 },  { 5, 64 },  { 6, 275 }, { 7, 27 },  { 8, 27 },  { 9, 38 },  { 10, 38 },
        { 11, 38 }, { 12, 38 }, { 13, 38 }, { 14, 38 }, { 15, 38 }, { 16, 139 }, { 17, 38 }, { 18, 40 },
        { 19, 38 }, { 20, 38 }, { 21, 38 }, { 23, 38 }, { 24, 131 }, { 25, 39 }, { 26, 39 },
    };

    makeToolbar();

    for (const auto& [id, width] : widths)
    {
        SCOPED_TRACE (id);
        // createItem() hands over a new component that the caller owns, so the smart pointer
        // deletes it at the end of the row.
        std::unique_ptr<juce::ToolbarItemComponent> made (toolbar->GetFactory().createItem (id));
        ASSERT_NE (made, nullptr);

        // The start value of -1 cannot be mistaken for a width, so a size method that leaves one
        // of its outputs unset fails the comparisons. Equal minimum, preferred and maximum mean
        // that the toolbar can neither stretch nor squeeze the item.
        int preferred = -1, minimum = -1, maximum = -1;
        EXPECT_TRUE (made->getToolbarItemSizes (OxToolbar::height, false, preferred, minimum, maximum));
        EXPECT_EQ (preferred, width);
        EXPECT_EQ (minimum, width);
        EXPECT_EQ (maximum, width);

        EXPECT_FALSE (made->getToolbarItemSizes (OxToolbar::height, true, preferred, minimum, maximum));

        // Items never react to keys, Return included.
        EXPECT_FALSE (static_cast<juce::Component&> (*made).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    }

    // A hosted item follows its control, down to 5 px.
    CustomGenericToolbarItem hosted (10000);
    // With no control inside, the hosted item prefers 250 px, may shrink to 5 and grows no further
    // than 250. Once it hosts a control, it takes that control's width instead, as the hosted item
    // test shows with 100 and 30 px.
    int preferred = -1, minimum = -1, maximum = -1;
    EXPECT_TRUE (hosted.getToolbarItemSizes (OxToolbar::height, false, preferred, minimum, maximum));
    EXPECT_EQ (std::make_tuple (preferred, minimum, maximum), std::make_tuple (250, 5, 250));
    EXPECT_FALSE (hosted.getToolbarItemSizes (OxToolbar::height, true, preferred, minimum, maximum));
}

TEST_F (ToolbarTest, TheFactoryMakesEachItemWithItsClassNameAndWidth)
{
    struct Case
    {
        int id;
        const char* name;
        int width;
        std::function<bool (juce::ToolbarItemComponent*)> isOfClass;
    };

    // A dynamic_cast also accepts derived classes, so this predicate says that an item is at least
    // a CustomToolbarButton, not that it is exactly one.
    const auto button = [] (juce::ToolbarItemComponent* c) { return dynamic_cast<CustomToolbarButton*> (c) != nullptr; };
    // The argument is a null pointer that is never dereferenced. It only carries a type: decltype
    // of the parameter gives the pointer type for the cast, so each table row can name its class
    // without a separate function template.
    const auto classOf = [] (auto* typed)
    {
        return [] (juce::ToolbarItemComponent* c) { return dynamic_cast<decltype (typed)> (c) != nullptr; };
    };

    // The two nameless rows are the first and last hosted ids, which checks both ends of that
    // range. Id 22 has no row because the factory makes nothing for it.
    const Case cases[] = {
        { 3, "New Preset", 70, button },
        { 4, "Load Preset", 39, button },
        { 5, "Save Preset", 64, button },
        { 6, "Preset", 275, classOf ((ToolbarPresetDisplay*) nullptr) },
        { 7, "Previous Preset", 27, button },
        { 8, "Next Preset", 27, button },
        { 9, "Undo", 38, button },
        { 10, "Redo", 38, button },
        { 11, "Settings", 38, button },
        { 12, "Zoom", 38, button },
        { 13, "Oversampling Quality", 38, button },
        { 14, "MIDI Learn", 38, classOf ((MIDIButton*) nullptr) },
        { 15, "MPE", 38, button },
        { 16, "TempoControl", 139, classOf ((ToolbarTempoControl*) nullptr) },
        { 17, "Transparency", 38, classOf ((CustomTransparencyButton*) nullptr) },
        { 18, "Cable Color", 40, classOf ((CustomToolbarColorPicker*) nullptr) },
        { 19, "Show/Hide Cables", 38, classOf ((CustomToolbarToggle*) nullptr) },
        { 20, "QWERTY Keyboard", 38, button },
        { 21, "MIDI Panic!", 38, button },
        { 23, "Help", 38, button },
        { 24, "Update Available!", 131, button },
        { 25, "Convert From Brenmark Presets", 39, button },
        { 26, "Test", 39, button },
        { 10000, "", 250, classOf ((CustomGenericToolbarItem*) nullptr) },
        { 10500, "", 250, classOf ((CustomGenericToolbarItem*) nullptr) },
    };

    // No features are changed here and the program is not standalone, yet 16 to 19 are expected to
    // be made. The features decide what goes into the default row; they do not stop the factory
    // from making an item asked for by id.
    OxToolbarItemFactory factory (core);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::unique_ptr<juce::ToolbarItemComponent> made (factory.createItem (c.id));
        ASSERT_NE (made, nullptr);
        EXPECT_TRUE (c.isOfClass (made.get()));
        EXPECT_EQ (made->getItemId(), c.id);
        EXPECT_EQ (made->getName(), c.name);

        int preferred = 0, minimum = 0, maximum = 0;
        ASSERT_TRUE (made->getToolbarItemSizes (OxToolbar::height, false, preferred, minimum, maximum));
        EXPECT_EQ (preferred, c.width);
        EXPECT_FALSE (made->getToolbarItemSizes (OxToolbar::height, true, preferred, minimum, maximum)) << "never vertical";

        // Item 17 is left out because its tooltip includes the current level, as in "Transparency
        // (30%)". The others start with the bare name; the key in parentheses is seen only on
        // items placed in a built toolbar.
        if (auto* tip = dynamic_cast<CustomToolbarButton*> (made.get()); tip != nullptr && c.id != 17)
        {
            EXPECT_EQ (tip->getTooltip(), c.name) << "a button's tooltip starts as its name";
        }
    }
}

TEST_F (ToolbarTest, TooltipsNameTheDefaultKeyOfTheItemsCommand)
{
    // JUCE maps this modifier to Ctrl on Windows and Linux and to Command on macOS. The expected
    // text is therefore built from getTextDescription() and not written out, so the table holds on
    // each platform.
    const auto ctrl = juce::ModifierKeys::commandModifier;

    struct Case
    {
        int id;
        juce::KeyPress key; // the command's default key
        juce::String name;
    };

    // The default keys of the editor commands, described as the framework describes them.
    const Case cases[] = {
        { 3, juce::KeyPress ('n', ctrl, 0), "New Preset" },
        { 5, juce::KeyPress ('s', ctrl, 0), "Save Preset" },
        { 14, juce::KeyPress ('2', ctrl, 0), "MIDI Learn" },
        { 8, juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0), "Next Preset" },
        { 7, juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0), "Previous Preset" },
        { 20, juce::KeyPress ('k', ctrl, 0), "QWERTY Keyboard" },
        { 21, juce::KeyPress ('m', ctrl, 0), "MIDI Panic!" },
        { 19, juce::KeyPress ('d', ctrl, 0), "Show/Hide Cables" },
    };

    // Puts item 19 into the row; with the default features it would be missing and its table row
    // would fail.
    OxPrefs::getInstance()->features.cables = true;
    makeToolbar();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The table mixes plain buttons, the MIDI button and the cable toggle. The cast goes to
        // the tooltip interface they share, so one loop can read them.
        auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (toolbar->GetItem (c.id));
        ASSERT_NE (tooltipClient, nullptr);
        EXPECT_EQ (tooltipClient->getTooltip(), c.name + " (" + c.key.getTextDescription() + ")");
    }

    // The MPE item comes later, at run time, and gets no key in its tooltip.
    toolbar->ShowMPEItem (true);
    EXPECT_EQ (item<CustomToolbarButton> (15).getTooltip(), "MPE");
}

TEST_F (ToolbarTest, EveryItemIdTheFactoryOffersFollowsTheDeliverableAndTheFeatures)
{
    struct Case
    {
        const char* name;
        bool standalone;
        std::function<void (OxPrefs::ProductFeatures&)> change;
        std::vector<int> ids; // before the hosted ids 10000 to 10500
    };

    const auto none = [] (OxPrefs::ProductFeatures&) {};
    // The offer is wider than the default row: 15, 17, 18, 19 and 24 are listed even where the row
    // leaves them out. Tempo again needs a standalone program and its feature, so 16 is missing
    // from the last row although that row is standalone. Here 20 goes with qwertyKeyboard while 21
    // stays. The negative ids are JUCE's separator, spacer and flexible spacer.
    const std::vector<Case> cases = {
        { "plug-in", false, none, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 15, 17, 18, 19, 20, 13, 23, 24, -1, -2, -3 } },
        { "standalone", true, none, { 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 21, 15, 16, 17, 18, 19, 20, 13, 23, 24, -1, -2, -3 } },
        { "everything off", true,
          [] (auto& f) { f.presets = f.undo = f.zoom = f.tempo = f.qwertyKeyboard = f.oversampling = false; },
          { 11, 14, 21, 15, 17, 18, 19, 23, 24, -1, -2, -3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto app = useFeatures (c);

        OxToolbarItemFactory factory (core);
        juce::Array<int> all;
        factory.getAllToolbarItemIds (all);

        auto expected = c.ids;

        // Both ends are included, which adds 501 ids. The vectors are compared whole, so the order
        // in which the factory lists them counts too.
        for (int id = 10000; id <= 10500; ++id)
            expected.push_back (id);

        EXPECT_EQ (std::vector<int> (all.begin(), all.end()), expected);
    }
}

TEST_F (ToolbarTest, ItemTextsPassThroughTheLoadedTranslation)
{
    // A translation file as the framework reads them.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n"
        "\"Settings\" = \"Einstellungen\"\n"
        "\"Undo\" = \"Rueckgaengig\"\n"
        "\"Zoom\" = \"Vergroesserung\"\n"
        "\"Next Preset\" = \"Naechstes Preset\"\n",
        false));

    struct Reset
    {
        // The mappings are global to the process and setCurrentMappings() owns the object it is
        // given. Clearing them in a destructor happens however the body ends, so the translated
        // texts cannot reach another test.
        ~Reset() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    } reset;

    // Built after the translation is installed, so that names and tooltips set while the items are
    // made can pick it up.
    makeToolbar();

    EXPECT_EQ (toolbar->GetItem (11)->getName(), "Einstellungen");
    EXPECT_EQ (item<CustomToolbarButton> (11).getTooltip(), "Einstellungen");
    // Compares only the part before the key, because the key's description differs between
    // platforms.
    EXPECT_TRUE (item<CustomToolbarButton> (8).getTooltip().startsWith ("Naechstes Preset (")) << item<CustomToolbarButton> (8).getTooltip();
    EXPECT_TRUE (item<CustomToolbarButton> (9).getTooltip().startsWith ("Rueckgaengig ")) << item<CustomToolbarButton> (9).getTooltip();
    EXPECT_TRUE (item<CustomToolbarButton> (12).getTooltip().startsWith ("Vergroesserung (")) << item<CustomToolbarButton> (12).getTooltip();
    EXPECT_EQ (toolbar->GetItem (5)->getName(), "Save Preset") << "texts without a translation stay as they are";
}

TEST_F (ToolbarTest, HostedItemsFollowTheHelpItemAndStartAgainAfterClearing)
{
    makeToolbar();
    // Both controls live on the stack, so a hosted item may take them as children but must not
    // delete them.
    juce::Component wide, narrow;
    wide.setSize (100, 20);
    narrow.setSize (30, 10);

    toolbar->AddHostedControl (&wide);
    // A null control still uses up an id and a place. That is why the third call is expected at
    // 10002 and the item between them is an empty one of 250 px.
    toolbar->AddHostedControl (nullptr);
    toolbar->AddHostedControl (&narrow);

    // In the plug-in row the help item has index 13, so the hosted items take 14, 15 and 16 and
    // push the flexible spacer to 17. The update item then lands at 18, the last place.
    const auto help = toolbar->GetItemIndex (23);
    EXPECT_EQ (toolbar->GetItemIndex (10000), help + 1);
    EXPECT_EQ (toolbar->GetItemIndex (10001), help + 2);
    EXPECT_EQ (toolbar->GetItemIndex (10002), help + 3);

    auto* first = toolbar->GetCustomItem (10000);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getWidth(), 100);
    EXPECT_EQ (wide.getParentComponent(), first);
    // The control's bounds are relative to the item that holds it, so the two centres can be
    // compared without converting coordinates.
    EXPECT_EQ (wide.getBounds().getCentre(), first->getLocalBounds().getCentre());
    EXPECT_EQ (toolbar->GetCustomItem (10001)->getWidth(), 250) << "an empty hosted item";
    EXPECT_EQ (toolbar->GetCustomItem (10002)->getWidth(), 30);

    toolbar->ShowUpdateItem (true);
    EXPECT_EQ (toolbar->GetItemIndex (24), toolbar->getNumItems() - 1) << "after everything, hosted items included";

    // Removes the hosted items and sets the id counter back, but touches nothing else in the row.
    // The next control then gets 10000 again and stands directly after the help item.
    toolbar->ClearHostedItems();
    EXPECT_EQ (toolbar->GetItemIndex (10000), -1);
    EXPECT_EQ (toolbar->GetItemIndex (10002), -1);
    EXPECT_EQ (toolbar->GetItemIndex (24), toolbar->getNumItems() - 1) << "the product's items stay";

    toolbar->AddHostedControl (&narrow);
    EXPECT_EQ (toolbar->GetItemIndex (10000), help + 1) << "the counter starts again";
}

TEST_F (ToolbarTest, AHostedControlPastTheLastHostedIdIsNotShownButTheCounterMovesOn)
{
    makeToolbar();
    const auto before = toolbar->getNumItems();

    // The loop variable only counts the calls; the toolbar hands out the ids itself. From 10000 to
    // 10500 inclusive that is 501 calls, which uses up the hosted range exactly.
    for (int id = 10000; id <= 10500; ++id)
        toolbar->AddHostedControl (nullptr);

    ASSERT_EQ (toolbar->getNumItems(), before + 501);
    EXPECT_EQ (toolbar->GetItemIndex (10500), toolbar->GetItemIndex (23) + 501);

    juce::Component late;
    late.setSize (40, 20);
    toolbar->AddHostedControl (&late);

    EXPECT_EQ (toolbar->getNumItems(), before + 501) << "id 10501 makes no item";
    EXPECT_EQ (late.getParentComponent(), nullptr);
    // After 501 controls the counter stands at 10501. The late control takes that id, gets no item
    // for it, and still moves the counter on to 10502.
    EXPECT_EQ (toolbar->GetFactory().GetNextHostedItemId(), 10502);

    toolbar->ClearHostedItems();
    EXPECT_EQ (toolbar->getNumItems(), before);
    EXPECT_EQ (toolbar->GetFactory().GetNextHostedItemId(), 10000);
}

TEST_F (ToolbarTest, IdsOutsideTheTableMakeNoItem)
{
    makeToolbar();
    const auto before = toolbar->getNumItems();

    // The ids sit just outside what the factory knows: below the first item, in the gap at 22,
    // above 26, and on either side of the hosted range. A refused id must return null and leave
    // the row as it was.
    for (int id : { 1, 2, 22, 27, 9999, 10501, 20000 })
        EXPECT_EQ (toolbar->AddItem (id), nullptr) << id;

    EXPECT_EQ (toolbar->getNumItems(), before);
    EXPECT_EQ (toolbar->GetItemIndex (22), -1);
    EXPECT_FALSE (toolbar->RemoveItem (22));
}

TEST_F (ToolbarTest, TheMPEItemComesOnceAfterTheMidiItem)
{
    makeToolbar();

    toolbar->ShowMPEItem (true);
    // The second call must find the item already there. With the default row 14 has index 9, so 15
    // belongs at 10, and the count over the row shows that no second one was added elsewhere.
    toolbar->ShowMPEItem (true);
    EXPECT_EQ (toolbar->GetItemIndex (15), toolbar->GetItemIndex (14) + 1);
    const auto row = rowOf (*toolbar);
    EXPECT_EQ (std::count (row.begin(), row.end(), 15), 1);

    toolbar->ShowMPEItem (false);
    EXPECT_EQ (toolbar->GetItemIndex (15), -1);

    // With 14 gone its index is -1, and the place after it, -1 + 1, is 0, the front of the row.
    toolbar->RemoveItem (14);
    toolbar->ShowMPEItem (true);
    EXPECT_EQ (toolbar->GetItemIndex (15), 0) << "without the MIDI item it comes first";
}

TEST_F (ToolbarTest, TheShellsMPEModeShowsAndHidesTheMPEItem)
{
    struct Case
    {
        const char* name;
        bool feature, on;
        bool shown;
    };

    // The rows build on each other and their order matters: the second hides what the first
    // showed, and the third starts from the hidden state, so it can show that the mode alone does
    // not bring the item back.
    const Case cases[] = {
        { "on with the feature", true, true, true },
        { "off again", true, false, false },
        { "on without the feature", false, true, false },
    };

    auto* gui = core->GetGuiManager();
    auto* shellToolbar = core->GetToolbar();
    ASSERT_NE (shellToolbar, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OxPrefs::getInstance()->features.mpe = c.feature;
        gui->SetMPEMode (c.on);

        if (c.shown)
            EXPECT_EQ (shellToolbar->GetItemIndex (15), shellToolbar->GetItemIndex (14) + 1);
        else
            EXPECT_EQ (shellToolbar->GetItemIndex (15), -1);
    }
}

TEST_F (ToolbarTest, ANarrowToolbarShowsTheOverflowButton)
{
    makeToolbar();
    // The default row needs 805 px, so at 300 px a good part of it cannot fit. Items that do not
    // fit stay in the toolbar and keep their index; they are only made invisible, which is what
    // the loop counts.
    toolbar->setBounds (0, 0, 300, OxToolbar::height);

    int hiddenItems = 0;

    for (int i = 0; i < toolbar->getNumItems(); ++i)
        if (! toolbar->getItemComponent (i)->isVisible())
            ++hiddenItems;

    EXPECT_GT (hiddenItems, 0);

    bool overflowShown = false;

    // JUCE offers no accessor for its overflow button, so it is found by exclusion: a visible
    // child of the toolbar that is not an item component.
    for (auto* child : toolbar->getChildren())
        if (dynamic_cast<juce::ToolbarItemComponent*> (child) == nullptr && child->isVisible())
            overflowShown = true;

    EXPECT_TRUE (overflowShown);
}

//==============================================================================
TEST_F (ToolbarTest, OnlyALeftReleaseInsideAnIconButtonReportsTheClick)
{
    makeToolbar();

    struct Case
    {
        const char* name;
        juce::Point<float> at;
        juce::ModifierKeys button;
        bool ignoreNextRelease;
        int clicks;
    };

    // The rows trace a button 70 px wide and 37 px high whose right and bottom edges are
    // exclusive: a release at (69, 36) counts, while x = 70 or y = 37 is already outside. The
    // press is made inside in each row, so the release point, the mouse button and the ignore flag
    // decide.
    const Case cases[] =
    {
        { "left inside", { 10.0f, 10.0f }, leftButton, false, 1 },
        { "left at the far corner", { 69.0f, 36.0f }, leftButton, false, 1 },
        { "left right of it", { 70.0f, 10.0f }, leftButton, false, 0 },
        { "left below it", { 10.0f, 37.0f }, leftButton, false, 0 },
        { "left left of it", { -1.0f, 10.0f }, leftButton, false, 0 },
        { "right inside", { 10.0f, 10.0f }, rightButton, false, 0 },
        { "after a menu", { 10.0f, 10.0f }, leftButton, true, 0 },
    };

    auto& button = item<CustomToolbarButton> (3);
    ASSERT_EQ (button.getWidth(), 70);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChangeCounter counter (button);
        const auto clicksBefore = itemClicks.size();

        // Set before the press, so the flag has to survive mouseDown() and take effect at the
        // release. The other rows pass false, which gives them a known start.
        button.SetIgnoreNextRelease (c.ignoreNextRelease);
        asMouse (button).mouseDown (mouseAt (button, { 10.0f, 10.0f }, c.button));
        asMouse (button).mouseUp (mouseAt (button, c.at, c.button));

        // Counted before itemClicks is read. Count() delivers the pending message to all listeners
        // of the button, and no message loop runs here that would deliver it otherwise.
        EXPECT_EQ (counter.Count(), c.clicks);
        // The toolbar hears the same click.
        EXPECT_EQ (itemClicks.size() - clicksBefore, c.clicks);
    }

    // The ignored release is only the next one.
    ChangeCounter counter (button);
    // The last table row has just used up the ignore flag, so this release has to count, although
    // no new press comes before it.
    asMouse (button).mouseUp (mouseAt (button, { 10.0f, 10.0f }, leftButton));
    EXPECT_EQ (counter.Count(), 1);
    EXPECT_EQ (itemClicks.getLast(), 3);
}

TEST_F (ToolbarTest, TheCableToggleFollowsTheSameRule)
{
    OxPrefs::getInstance()->features.cables = true;
    makeToolbar();
    auto& toggle = item<CustomToolbarToggle> (19);
    ChangeCounter counter (toggle);

    asMouse (toggle).mouseUp (mouseAt (toggle, { 5.0f, 5.0f }, leftButton));
    asMouse (toggle).mouseUp (mouseAt (toggle, { 5.0f, 5.0f }, rightButton));
    // The toggle is 38 px wide, so x = 50 lies outside it. Of the three releases, the first is the
    // one that should be reported.
    asMouse (toggle).mouseUp (mouseAt (toggle, { 50.0f, 5.0f }, leftButton));
    EXPECT_EQ (counter.Count(), 1);

    toggle.SetToggleState (true);
    EXPECT_TRUE (toggle.GetToggleState());
}

//==============================================================================
TEST_F (ToolbarTest, TempoDragsOneBeatPerPixelWithinItsLimits)
{
    // The y positions are absolute and the value follows from the distance to the press: start -
    // (y - 18). From 120, y = 8 gives 130 and y = -12 gives 150. From 300, y = -300 would give 618
    // and is held at 450.
    struct Case
    {
        const char* name;
        float start;
        std::vector<float> dragTo; // y positions, pressed at y = 18
        float expected;
        juce::String shown;
    };

    const Case cases[] =
    {
        { "30 px up from 120", 120.0f, { 8.0f, -12.0f }, 150.0f, "150.00" },
        { "down to the minimum", 120.0f, { 218.0f, 418.0f }, 1.0f, "1.00" },
        { "up to the maximum", 300.0f, { -300.0f }, 450.0f, "450.00" },
        { "down 5 px", 7.0f, { 23.0f }, 2.0f, "2.00" },
    };

    // The tempo item is in the row only while the program is standalone, so this has to exist
    // before the toolbar is built.
    const ScopedStandaloneProgram app;
    makeToolbar();
    auto& tempo = item<ToolbarTempoControl> (16);
    EXPECT_EQ (tempo.getWidth(), 139);
    EXPECT_EQ (tempo.GetLabel().getBounds(), juce::Rectangle<int> (71, 8, 59, 21));
    EXPECT_EQ (tempo.GetLabel().getText(), "120.00");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tempo.SetTempo (c.start);
        ChangeCounter counter (tempo);
        const juce::Point<float> down { 80.0f, 18.0f };
        asMouse (tempo).mouseDown (mouseAt (tempo, down, leftButton, down));

        int changes = 0;
        float value = c.start;

        for (auto y : c.dragTo)
        {
            asMouse (tempo).mouseDrag (mouseAt (tempo, { 80.0f, y }, leftButton, down, true));
            // Reckoned from the value at the press, not from the previous step. In the row down to
            // the minimum, y = 218 gives -80, held at 1, and y = 418 gives 1 again. That second
            // step changes nothing and must send no message.
            const auto expected = juce::jlimit (1.0f, 450.0f, c.start - (y - down.y));
            changes += expected != value ? 1 : 0;
            value = expected;
            EXPECT_EQ (counter.Count(), changes) << "one message per changed value";
        }

        asMouse (tempo).mouseUp (mouseAt (tempo, { 80.0f, c.dragTo.back() }, leftButton, down, true));
        // The release reports once more even though the value stays the same. The 30 px row ends
        // at three messages, for 130, 150 and the release; the row down to the minimum ends at
        // two.
        EXPECT_EQ (counter.Count(), changes + 1) << "and one at the release";
        EXPECT_EQ (tempo.GetTempo(), c.expected);
        EXPECT_EQ (tempo.GetLabel().getText(), c.shown);
        EXPECT_FALSE (tempo.GetLabel().isBeingEdited()) << "a drag opens no editor";
    }

    // Destroys the toolbar while the program still counts as standalone; the guard ends only after
    // this line, and TearDown() would come later still.
    toolbar.reset();
}

TEST_F (ToolbarTest, TheTempoValueFieldIsTheRightHalfOfThePill)
{
    struct Case
    {
        const char* name;
        juce::Point<int> at;
        juce::uint32 expected;
    };

    const juce::uint32 field = 0xffd0d0d0, pill = 0xff79797a, toolbarBackground = 0xff24192f;
    // The probes lie close to the borders of the field, clear of its digits. The colours are
    // compared exactly, so a probe moved onto a blended edge pixel or onto the text would fail.
    const Case cases[] = {
        { "field, left end", { 72, 18 }, field },
        { "field, right end", { 122, 18 }, field },
        { "field, top", { 100, 9 }, field },
        { "field, bottom", { 100, 26 }, field },
        { "pill, left of the field", { 69, 18 }, pill },
        { "right of the pill", { 126, 18 }, toolbarBackground },
        { "above the field", { 100, 7 }, toolbarBackground },
        { "below the field", { 100, 28 }, toolbarBackground },
    };

    const ScopedStandaloneProgram app;
    makeToolbar();
    auto& tempo = item<ToolbarTempoControl> (16);
    // Taken at the default scale of 1, so a pixel of the image is a pixel of the item and the
    // table can use item coordinates.
    const auto shot = tempo.createComponentSnapshot (tempo.getLocalBounds(), false);

    for (const auto& c : cases)
        EXPECT_EQ (shot.getPixelAt (c.at.x, c.at.y).getARGB(), c.expected)
            << c.name << ": " << shot.getPixelAt (c.at.x, c.at.y).toString();

    toolbar.reset();
}

TEST_F (ToolbarTest, TypedTemposOutsideTheRangeAreRefused)
{
    struct Case
    {
        const char* typed;
        float expected;
        juce::String shown;
        int messages;
    };

    // Typing differs from dragging at the limits: a drag is held at 1 or 450, but a typed 0 or 451
    // is dropped and the old 120 stays, with no message. The limits themselves, 1 and 450, are
    // accepted.
    const Case cases[] =
    {
        { "451", 120.0f, "120.00", 0 },
        { "0", 120.0f, "120.00", 0 },
        { "abc", 120.0f, "120.00", 0 },
        { "-5", 120.0f, "120.00", 0 },
        { "450", 450.0f, "450.00", 1 },
        { "1", 1.0f, "1.00", 1 },
        { "99.5", 99.5f, "99.50", 1 },
    };

    const ScopedStandaloneProgram app;
    makeToolbar();
    juce::Component window;
    window.setSize (1200, 100);
    window.addAndMakeVisible (*toolbar);
    auto& tempo = item<ToolbarTempoControl> (16);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        tempo.SetTempo (120.0f);
        ChangeCounter counter (tempo);

        // A click without movement opens the editor with the whole value selected.
        const juce::Point<float> at { 90.0f, 18.0f };
        asMouse (tempo).mouseDown (mouseAt (tempo, at, leftButton, at));
        asMouse (tempo).mouseUp (mouseAt (tempo, at, leftButton, at));
        auto* editor = tempo.GetLabel().getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The editor starts with the plain number, without the two decimals that the label shows.
        EXPECT_EQ (editor->getText(), "120");
        EXPECT_EQ (editor->getHighlightedText(), "120");

        editor->setText (c.typed);
        // False means that the typed text is kept and not discarded, so this ends the edit as an
        // accepted entry and lets the range check run.
        tempo.GetLabel().hideEditor (false);

        EXPECT_EQ (tempo.GetTempo(), c.expected);
        EXPECT_EQ (tempo.GetLabel().getText(), c.shown);
        EXPECT_EQ (counter.Count(), c.messages);
    }

    // The window does not own the toolbar; the fixture does. It is taken out first and then
    // destroyed, while both the window and the standalone guard still exist.
    window.removeChildComponent (toolbar.get());
    toolbar.reset();
}

//==============================================================================
TEST_F (ToolbarTest, TheTransparencyPopupOpensOnReleaseAndClosesOnAPressOutside)
{
    OxPrefs::getInstance()->features.cables = true;
    // Set before the toolbar is built, because the button is expected to start from this level:
    // 0.3 shows as 30% in its tooltip.
    OxPrefs::getInstance()->cableSettings.TransparencyLevel = 0.3f;
    makeToolbar();
    juce::Component window;
    window.setSize (1200, 300);
    window.addAndMakeVisible (*toolbar);

    auto& button = item<CustomTransparencyButton> (17);
    auto& popup = button.GetPopup();
    EXPECT_EQ (button.getTooltip(), "Transparency (30%)");
    EXPECT_EQ (popup.getWidth(), 121);
    EXPECT_EQ (popup.getHeight(), 33);
    EXPECT_DOUBLE_EQ (popup.GetSlider().getInterval(), 0.1);

    // A click opens it under the button, inside the window.
    asMouse (button).mouseDown (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    EXPECT_FALSE (button.isDown()) << "never drawn pressed";
    asMouse (button).mouseUp (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    // The popup is a child of the window and not of the button, so it can extend below the
    // toolbar. Its expected position is therefore the button's lower left corner converted to
    // window coordinates.
    ASSERT_EQ (popup.getParentComponent(), &window);
    EXPECT_EQ (popup.getPosition(), window.getLocalPoint (&button, juce::Point<int> (0, button.getHeight())));

    // Moving the slider reports to the toolbar through the button. (The
    // counter goes before the toolbar and its button do, below.)
    {
        ChangeCounter counter (button);
        // The report takes two steps. The synchronous notification reaches the popup at once, the
        // next line delivers the popup's own message to the button, and Count() then delivers the
        // button's message to its listeners, the toolbar among them.
        popup.GetSlider().setValue (0.7, juce::sendNotificationSync);
        popup.dispatchPendingMessages();
        EXPECT_EQ (counter.Count(), 1);
    }
    EXPECT_EQ (itemClicks.getLast(), 17);
    EXPECT_EQ (button.getTooltip(), "Transparency (70%)");

    // A press inside keeps it open.
    auto& asListener = static_cast<juce::Component&> (popup);
    asListener.mouseDown (mouseAt (popup, { 5.0f, 5.0f }, leftButton));
    EXPECT_TRUE (popup.IsShowing());

    // Clicking the button while it is open: the press closes it, the release
    // does not open it again.
    asMouse (button).mouseDown (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    // Plays the press as the popup hears it: an event on the window at the button's centre,
    // converted from toolbar to window coordinates. The button gets its press first, while the
    // popup is still open, and the release that follows must not open it again.
    asListener.mouseDown (mouseAt (window, button.getBounds().getCentre().toFloat() + toolbar->getPosition().toFloat(), leftButton));
    EXPECT_FALSE (popup.IsShowing());
    asMouse (button).mouseUp (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    EXPECT_FALSE (popup.IsShowing());

    // The next click opens it again.
    asMouse (button).mouseDown (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    asMouse (button).mouseUp (mouseAt (button, { 5.0f, 5.0f }, leftButton));
    EXPECT_TRUE (popup.IsShowing());
    popup.Close();

    window.removeChildComponent (toolbar.get());
    toolbar.reset();
}

TEST_F (ToolbarTest, TheTransparencyPopupDrawsItsTrackAndTheKnobAtTheValue)
{
    struct Case
    {
        double value;
        int knobCentre; // the knob travels 0..106 over the 121 px track
    };

    // The centre is 7 + 106 * value: 7 at 0.0, 60 at 0.5 and 113 at 1.0. The 106 px of travel are
    // the 121 px track less 15 px for the knob.
    const Case cases[] = { { 0.0, 7 }, { 0.5, 60 }, { 1.0, 113 } };

    OxPrefs::getInstance()->features.cables = true;
    makeToolbar();
    auto& popup = item<CustomTransparencyButton> (17).GetPopup();
    ASSERT_EQ (popup.getLocalBounds(), juce::Rectangle<int> (0, 0, 121, 33));

    const juce::Colour knob (0xfffff200), bar (0xff0d0318);
    // Allows a difference below 24 per channel, which leaves room for blending at edges. The
    // channels are unsigned bytes, but they are promoted to int before the subtraction, so
    // negative differences reach std::abs() correctly.
    auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 24 && std::abs (a.getGreen() - b.getGreen()) < 24
               && std::abs (a.getBlue() - b.getBlue()) < 24;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        popup.GetSlider().setValue (c.value, juce::dontSendNotification);
        const auto shot = popup.createComponentSnapshot (popup.getLocalBounds(), false);

        // The yellow knob sits where the value puts it, top to bottom.
        for (int y : { 12, 16, 21 })
            EXPECT_TRUE (near (shot.getPixelAt (c.knobCentre, y), knob)) << y << ": " << shot.getPixelAt (c.knobCentre, y).toString();

        // The dark bar shows away from the knob, and nothing above or below it.
        const int barX = c.knobCentre < 60 ? 90 : 30;
        EXPECT_TRUE (near (shot.getPixelAt (barX, 16), bar)) << shot.getPixelAt (barX, 16).toString();
        EXPECT_FALSE (near (shot.getPixelAt (barX, 8), bar)) << shot.getPixelAt (barX, 8).toString();
        EXPECT_FALSE (near (shot.getPixelAt (barX, 8), knob));
    }
}

TEST_F (ToolbarTest, DraggingTheTransparencySliderLeavesTheSoundUnmodified)
{
    struct Case
    {
        const char* name;
        bool undoForControls;
    };

    const Case cases[] = { { "with undo steps for controls", true }, { "without", false } };

    OxPrefs::getInstance()->features.cables = true;
    OxPrefs::getInstance()->cableSettings.TransparencyLevel = 0.0f;
    // The fixture saves and restores only the product features, so this preference is kept here
    // and put back at the end of the test.
    const auto savedUndoPref = OxPrefs::getInstance()->AddUndoForControls;
    makeToolbar();
    juce::Component window;
    window.setSize (1200, 300);
    window.addAndMakeVisible (*toolbar);
    auto* gui = core->GetGuiManager();

    auto& button = item<CustomTransparencyButton> (17);
    auto& slider = button.GetPopup().GetSlider();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OxPrefs::getInstance()->AddUndoForControls = c.undoForControls;
        // The silent reset comes before the history and the dirty flag are cleared, so whatever it
        // may cause is wiped too, and a change seen later must come from the drag.
        slider.setValue (0.0, juce::dontSendNotification);
        gui->GetUndoManager().clearUndoHistory();
        gui->SetDirty (false, false);
        ChangeCounter counter (button);

        asMouse (button).mouseDown (mouseAt (button, { 5.0f, 5.0f }, leftButton));
        asMouse (button).mouseUp (mouseAt (button, { 5.0f, 5.0f }, leftButton));
        ASSERT_TRUE (button.GetPopup().IsShowing());

        // A drag along the track, as the mouse makes it.
        const juce::Point<float> down { 7.0f, 16.0f }, to { 100.0f, 16.0f };
        // The drag covers 93 px of the knob's 106 px of travel, so the value should end near the
        // top. The check asks only for more than 0.5 and does not depend on the exact rounding to
        // steps of 0.1.
        asMouse (slider).mouseDown (mouseAt (slider, down, leftButton, down));
        asMouse (slider).mouseDrag (mouseAt (slider, to, leftButton, down, true));
        asMouse (slider).mouseUp (mouseAt (slider, to, leftButton, down, true));
        // Lets work that was posted during the drag run first. Without it, the checks that nothing
        // became dirty or undoable could pass merely because the change had not arrived yet.
        pumpMessagesFor (20);

        EXPECT_GT (slider.getValue(), 0.5);
        EXPECT_GE (counter.Count(), 1) << "the toolbar hears the new level";
        EXPECT_FALSE (gui->IsDirty()) << "a cable display setting is no change of the sound";
        EXPECT_FALSE (gui->GetUndoManager().canUndo());
        button.GetPopup().Close();
    }

    OxPrefs::getInstance()->AddUndoForControls = savedUndoPref;
    window.removeChildComponent (toolbar.get());
    toolbar.reset();
}

//==============================================================================
TEST_F (ToolbarTest, APressWhileTheBrowserShowsMakesNoPresetDisplayClick)
{
    struct Case
    {
        const char* name;
        bool browserShowingAtPress;
        int clicks;
    };

    // The third row repeats the first after a suppressed click, which shows that the suppression
    // does not carry over to the next press.
    const Case cases[] = {
        { "browser closed", false, 1 },
        { "browser showing", true, 0 },
        { "closed again", false, 1 },
    };

    makeToolbar();
    // The display belongs to the fixture's toolbar, which is not placed in the window. It can
    // still know about the browser, because that belongs to the preset manager of the same core.
    auto& display = item<ToolbarPresetDisplay> (6);
    auto* presets = core->GetPresetManager();
    auto* gui = core->GetGuiManager();
    ASSERT_NE (presets, nullptr);

    // The browser counts as showing only on screen.
    juce::Component window;
    window.setBounds (0, 0, 1000, 700);
    gui->setBounds (window.getLocalBounds());
    window.addAndMakeVisible (*gui);
    window.addToDesktop (0);
    window.setVisible (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.browserShowingAtPress)
            presets->ShowPresetDropList (gui, { 0, OxToolbar::height });

        ASSERT_EQ (presets->IsBrowserShowing(), c.browserShowingAtPress);

        ChangeCounter counter (display);
        asMouse (display).mouseDown (mouseAt (display, { 50.0f, 18.0f }, leftButton));

        // Whatever happens to the browser between press and release, the
        // press decides.
        presets->GetDropList().Hide();
        asMouse (display).mouseUp (mouseAt (display, { 50.0f, 18.0f }, leftButton));

        EXPECT_EQ (counter.Count(), c.clicks);
    }

    // The GUI manager belongs to the core and is only borrowed by the window, so it is taken out
    // before the local window is destroyed.
    window.removeChildComponent (gui);
}

//==============================================================================
TEST_F (ToolbarTest, ThePresetDisplayShowsTheCurrentPresetOrAPrompt)
{
    makeToolbar();
    auto& display = item<ToolbarPresetDisplay> (6);
    EXPECT_EQ (display.getWidth(), 275);

    display.SetText ({});
    EXPECT_EQ (display.GetShownText(), "<Select Preset>");
    EXPECT_EQ (display.getTooltip(), "");

    display.SetText ("Warm Pad");
    EXPECT_EQ (display.GetShownText(), "Warm Pad");
    EXPECT_EQ (display.getTooltip(), "Warm Pad");

    // A refresh shows what the preset manager and the shell say.
    toolbar->UpdateItemStates();
    // The refresh has to replace the "Warm Pad" set by hand above; the comparison is with the live
    // preset name, whatever that is for a new instance.
    EXPECT_EQ (display.GetText(), core->GetPresetManager()->GetCurrentPresetDisplayName());
    EXPECT_EQ (display.IsModified(), core->GetGuiManager()->IsDirty());

    core->GetGuiManager()->SetDirty (true, false);
    toolbar->UpdateItemStates();
    EXPECT_TRUE (display.IsModified());

    // A click reports to the toolbar.
    ChangeCounter counter (display);
    // JUCE posts triggerClick() as a message instead of clicking at once, so the message loop has
    // to run before the click can be counted.
    display.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.Count() == 1; }, 2000));
}

TEST_F (ToolbarTest, TheMidiLampSitsOnTheMidiButtonAndLetsClicksThrough)
{
    makeToolbar();
    auto& midi = item<MIDIButton> (14);
    auto* lamp = midi.GetLamp();
    ASSERT_NE (lamp, nullptr);
    EXPECT_EQ (lamp->getParentComponent(), &midi);
    // The lamp is 27 px wide on a button of 38, and (38 - 27) / 2 rounds down to 5, so it is
    // centred horizontally. It takes up y = 26 to 32.
    EXPECT_EQ (lamp->getPosition(), juce::Point<int> (5, 26));
    EXPECT_EQ (lamp->getWidth(), 27);
    EXPECT_EQ (lamp->getHeight(), 7);

    // Both start as true, so the getter has to set them to false for the test to pass. A lamp that
    // took clicks would swallow those that land on this part of the button.
    bool selfClicks = true, childClicks = true;
    lamp->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);

    toolbar->FlashMidiLight();
    EXPECT_TRUE (lamp->IsFlashing());
}

TEST_F (ToolbarTest, TheCableColourItemOpensItsSwatchPickerAndReportsAChoice)
{
    OxPrefs::getInstance()->features.cables = true;
    makeToolbar();
    juce::Component window;
    window.setSize (1200, 300);
    window.addAndMakeVisible (*toolbar);

    auto& colour = item<CustomToolbarColorPicker> (18);
    EXPECT_EQ (colour.getWidth(), 40);
    EXPECT_EQ (colour.getTooltip(), "Cable Color");
    // The item is 40 px wide and the swatch 16, so the centre would put it at x = 12; one pixel to
    // the left gives 11.
    EXPECT_EQ (colour.GetSwatch().getBounds(), juce::Rectangle<int> (11, 10, 16, 16)) << "centred, one pixel to the left";
    EXPECT_EQ (colour.GetColour(), 0xffff0000u);

    // A click opens the swatch's picker under the item with the item's colour.
    colour.SetColour (0xff0000ffu, false);
    colour.triggerClick();
    auto& picker = colour.GetSwatch().GetPicker();
    // The click is posted, so the test waits until the picker has become a child of the window
    // before it reads position and colour.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return picker.getParentComponent() == &window; }, 2000));
    EXPECT_EQ (picker.getPosition(), window.getLocalPoint (&colour, juce::Point<int> (0, colour.getHeight())));
    EXPECT_EQ (picker.GetColour(), 0xff0000ffu);

    // A choice made there is the item's change, heard by the toolbar. (The
    // counter goes before the toolbar and its item do, below.)
    {
        ChangeCounter counter (colour);
        picker.SetColour (0xff00ff00u);
        picker.SetRandom (true);
        // Colour and random flag are set first and announced together. The message then passes
        // from picker to swatch to item, and each step is delivered by hand in that order:
        // dispatching the swatch before the picker would find nothing pending. Count() delivers
        // the last step, from the item to the toolbar.
        picker.sendChangeMessage();
        picker.dispatchPendingMessages();
        colour.GetSwatch().dispatchPendingMessages();
        EXPECT_EQ (counter.Count(), 1);
    }
    EXPECT_EQ (colour.GetColour(), 0xff00ff00u);
    EXPECT_TRUE (colour.IsRandom());
    EXPECT_EQ (itemClicks.getLast(), 18);

    window.removeChildComponent (toolbar.get());
    toolbar.reset();
}
