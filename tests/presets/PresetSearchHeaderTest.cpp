// The browser's search header on a real instance: its controls, the action
// messages each user action sends, the search box's hint and clear button,
// typing that narrows the preset manager's lists, the collection chooser's
// refills and the pin kept in the settings file.

#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "presets/PresetSearchHeader.h"
#include "support/TestHelpers.h"

#include "PresetManagerListsTestSupport.h"

using namespace halden::test;

namespace
{
/** Records the header's messages; with a manager it also hands the search
    and collection messages on to it the way the browser does. */
struct HeaderListener : public juce::ActionListener
{
    // Registers with the header here and unregisters in the destructor, so the listener must die
    // before the header. The tests keep it as a local, and the fixture resets the header later, in
    // TearDown.
    HeaderListener (PresetSearchHeader& h, PresetManager* m = nullptr) : source (h), manager (m) { source.addActionListener (this); }
    ~HeaderListener() override { source.removeActionListener (this); }

    void actionListenerCallback (const juce::String& message) override
    {
        messages.add (message);

        if (manager == nullptr)
            return;

        // The message carries no value; the text or collection is read from the header at
        // delivery. After quick typing of "pad" the first of the three messages may already read
        // the full word. Other messages are recorded and go no further.
        if (message == "search_changed")
            manager->SetSearchText (source.GetSearchText());
        else if (message == "search_collection_changed")
            manager->RebuildPresetList (source.GetSelectedCollection());
    }

    // Runs the message loop briefly so that late messages arrive, then hands over what has
    // gathered and starts afresh. An empty result shows that nothing was sent since the previous
    // call.
    juce::StringArray takeMessages()
    {
        pumpMessagesFor (30);
        auto taken = messages;
        messages.clear();
        return taken;
    }

    PresetSearchHeader& source;
    PresetManager* manager;
    juce::StringArray messages;
};

// Presses one key per character, with key code 0 and just the text character, so the editor
// inserts it at the caret as a separate edit. Text already there stays: "pad" followed by " gl"
// makes "pad gl".
void type (juce::TextEditor& editor, const juce::String& text)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (0, {}, c));
}

// Lists the rows as "text=id", for example "Other=2", so one comparison checks order, names and
// ids.
juce::StringArray comboItems (const juce::ComboBox& combo)
{
    juce::StringArray items;

    for (int i = 0; i < combo.getNumItems(); ++i)
        items.add (combo.getItemText (i) + "=" + juce::String (combo.getItemId (i)));

    return items;
}

class PresetSearchHeaderTest : public PresetListsTest
{
protected:
    void SetUp() override
    {
        PresetListsTest::SetUp();
        // The base set-up comes first because it provides the processor whose core is passed here.
        // The bounds table in the first test is worked out for the size set next.
        headerOwner = std::make_unique<PresetSearchHeader> (processor->GetCore());
        headerOwner->setSize (160, PresetSearchHeader::headerHeight);
    }

    void TearDown() override
    {
        // The header goes before the base class takes down the processor whose core it was given.
        headerOwner.reset();
        PresetListsTest::TearDown();
    }

    std::unique_ptr<PresetSearchHeader> headerOwner;
    PresetSearchHeader& header() { return *headerOwner; }
};
} // namespace

TEST_F (PresetSearchHeaderTest, ControlsAndTheirPlaces)
{
    PresetSearchHeader fresh;
    EXPECT_EQ (fresh.getWidth(), 150);
    EXPECT_EQ (fresh.getHeight(), 70);

    // At a width of 160 the chooser is 160 - 22 = 138 wide, the search box 160 - 21 = 139, and the
    // refresh and pin buttons sit at 160 - 20 = 140. The type buttons are 50 wide and start 53
    // apart.
    struct Case { juce::Component* control; const char* name; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &header().collectionCombo, "Collection Drop", { 1, 0, 138, 19 } },
        { &header().allButton, "All Button", { 2, 22, 50, 20 } },
        { &header().fxButton, "FX Button", { 55, 22, 50, 20 } },
        { &header().instButton, "Inst Button", { 108, 22, 50, 20 } },
        { &header().textSearch, "Text Search", { 0, 43, 139, 20 } },
        { &header().refreshButton, "refresh", { 140, 0, 20, 20 } },
        { &header().pinButton, "pin", { 140, 43, 20, 20 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.control->getName(), c.name);
        EXPECT_EQ (c.control->getBounds(), c.bounds) << c.name;
        EXPECT_TRUE (c.control->isVisible()) << c.name;
    }

    EXPECT_EQ (header().allButton.getButtonText(), "All");
    EXPECT_EQ (header().fxButton.getButtonText(), "FX");
    EXPECT_EQ (header().instButton.getButtonText(), "Insts");
    EXPECT_TRUE (header().allButton.getToggleState());
    EXPECT_FALSE (header().fxButton.getToggleState());
    EXPECT_FALSE (header().instButton.getToggleState());
    EXPECT_EQ (header().refreshButton.getTooltip(), "Refresh Presets");
    EXPECT_EQ (header().pinButton.getTooltip(), "Preset Browser Pin");
    // Before the first SetCollections the chooser shows "<All>"; a refill changes that to "<All
    // Collections>". In both states GetSelectedCollection gives an empty string, meaning no single
    // collection.
    EXPECT_EQ (header().collectionCombo.getText(), "<All>");
    EXPECT_EQ (header().collectionCombo.getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_FALSE (header().collectionCombo.isTextEditable());
    EXPECT_EQ (header().GetSelectedCollection(), "");

    // Wider headers give the extra width to the search box and the chooser.
    header().setSize (200, 70);
    EXPECT_EQ (header().textSearch.getWidth(), 179);
    EXPECT_EQ (header().collectionCombo.getWidth(), 178);
    EXPECT_EQ (header().refreshButton.getX(), 180);
    EXPECT_EQ (header().pinButton.getX(), 180);
}

TEST_F (PresetSearchHeaderTest, TypeButtonsAndRefreshSendTheirMessages)
{
    HeaderListener listener (header());

    // The rows build on one another and must stay in this order. The first starts from All, which
    // is on by default, and the refresh row expects All to be on because the row before it chose
    // All.
    struct Case { juce::Button* button; const char* message; bool all, fx, insts; };
    const Case cases[] = {
        { &header().fxButton, "show_presets_fx", false, true, false },
        { &header().fxButton, "show_presets_fx", false, true, false }, // again while on: sent again
        { &header().instButton, "show_presets_insts", false, false, true },
        { &header().allButton, "show_presets_all", true, false, false },
        { &header().refreshButton, "refresh_presets", true, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // triggerClick posts the click instead of running it, so the test waits for a first
        // message. takeMessages then pumps a little longer, which would bring in a surplus message
        // and fail the comparison with a single entry.
        c.button->triggerClick();
        pumpMessagesUntil ([&] { return listener.messages.size() > 0; }, 2000);
        EXPECT_EQ (listener.takeMessages(), juce::StringArray (c.message));
        EXPECT_EQ (header().allButton.getToggleState(), c.all);
        EXPECT_EQ (header().fxButton.getToggleState(), c.fx);
        EXPECT_EQ (header().instButton.getToggleState(), c.insts);
    }
}

TEST_F (PresetSearchHeaderTest, EveryEditSendsOneSearchMessageAndTheHintFollowsTheText)
{
    HeaderListener listener (header());
    auto& box = header().textSearch;
    auto& editor = box.GetEditor();

    EXPECT_TRUE (box.GetHint().isVisible());
    EXPECT_EQ (box.GetHint().getText(), "Search...");
    EXPECT_FALSE (box.GetClearButton().isVisible());

    type (editor, "pad");
    const auto typed = listener.takeMessages();
    EXPECT_EQ (typed, juce::StringArray ({ "search_changed", "search_changed", "search_changed" }));
    EXPECT_EQ (header().GetSearchText(), "pad");
    EXPECT_FALSE (box.GetHint().isVisible());
    EXPECT_TRUE (box.GetClearButton().isVisible());
    EXPECT_EQ (box.GetClearButton().getTooltip(), "Clear Search");

    // Escape and Return neither change the text nor send anything.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (listener.takeMessages().isEmpty());
    EXPECT_EQ (header().GetSearchText(), "pad");

    editor.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (listener.takeMessages(), juce::StringArray ("search_changed"));
    EXPECT_EQ (header().GetSearchText(), "pa");

    // The clear button empties the field and sends one more.
    box.GetClearButton().triggerClick();
    pumpMessagesUntil ([&] { return listener.messages.size() > 0; }, 2000);
    EXPECT_EQ (listener.takeMessages(), juce::StringArray ("search_changed"));
    EXPECT_EQ (header().GetSearchText(), "");
    EXPECT_TRUE (box.GetHint().isVisible());
    EXPECT_FALSE (box.GetClearButton().isVisible());

    // Emptied quietly (as the browser does when it opens): no message, and
    // the hint still follows.
    type (editor, "x");
    // Drops the message the typed "x" caused, so the next check speaks for SetText alone.
    listener.takeMessages();
    box.SetText ({}, false);
    EXPECT_TRUE (listener.takeMessages().isEmpty());
    EXPECT_TRUE (box.GetHint().isVisible());
    EXPECT_FALSE (box.GetClearButton().isVisible());
}

TEST_F (PresetSearchHeaderTest, SearchBoxPartsAndLayout)
{
    SearchEditBox box;
    EXPECT_EQ (box.getWidth(), 150);
    EXPECT_EQ (box.getHeight(), 24);
    EXPECT_EQ (box.GetEditor().getName(), "Search Box");
    EXPECT_EQ (box.GetHint().getName(), "Search Label");
    EXPECT_EQ (box.GetClearButton().getName(), "Stop Search");
    EXPECT_FALSE (box.GetEditor().isMultiLine());
    EXPECT_FALSE (box.GetEditor().getReturnKeyStartsNewLine());
    bool hintTakesClicks = true, hintChildrenTakeClicks = true;
    box.GetHint().getInterceptsMouseClicks (hintTakesClicks, hintChildrenTakeClicks);
    EXPECT_FALSE (hintTakesClicks); // clicks reach the editor beneath

    // The clear button ends 4 pixels before the right edge and is up to 15 wide. At 139 it runs
    // from 120 to 135; at 10 there is room for 0 to 6; at 3 the end falls at -1 and the width
    // stops at 0 instead of going negative.
    struct Case { int w, h; juce::Rectangle<int> clear; };
    const Case cases[] = {
        { 139, 20, { 120, 0, 15, 20 } },
        { 150, 24, { 131, 0, 15, 24 } },
        { 10, 20, { 0, 0, 6, 20 } },
        { 3, 20, { -1, 0, 0, 20 } },
    };

    for (const auto& c : cases)
    {
        box.setSize (c.w, c.h);
        EXPECT_EQ (box.GetEditor().getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (box.GetHint().getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (box.GetClearButton().getBounds(), c.clear) << c.w;
    }
}

TEST_F (PresetSearchHeaderTest, TypingNarrowsTheManagersLists)
{
    add ("User Presets", "Pads", "Warm Pad");
    add ("User Presets", "Pads", "Glass Pad");
    add ("User Presets", "Leads", "Saw Lead");
    presets->RebuildPresetList ("<All Collections>");
    presets->SelectCategory ("<All Presets>");
    ASSERT_EQ (presets->GetNumPresetsInCategory(), 3);

    HeaderListener browser (header(), presets);

    type (header().textSearch.GetEditor(), "pad");
    browser.takeMessages();
    EXPECT_EQ (presets->GetSearchText(), "pad");
    EXPECT_EQ (presets->GetNumPresetsInCategory(), 2);
    EXPECT_EQ (presets->GetCategoryCount ("Pads"), 2);

    // The box now holds "pad gl". "Glass Pad" matches although its words come in the other order,
    // so the words are looked for one by one and both must match: "Warm Pad" has no "gl".
    type (header().textSearch.GetEditor(), " gl");
    browser.takeMessages();
    EXPECT_EQ (rowNames(), juce::StringArray ("Glass Pad"));

    header().textSearch.GetClearButton().triggerClick();
    // Waits for the manager's text instead of a message, so the click, the message and the
    // forwarding have all run.
    pumpMessagesUntil ([&] { return presets->GetSearchText().isEmpty(); }, 2000);
    browser.takeMessages();
    EXPECT_EQ (presets->GetNumPresetsInCategory(), 3);
}

TEST_F (PresetSearchHeaderTest, RefillsKeepAChosenCollectionWhileItExists)
{
    HeaderListener browser (header(), presets);
    add ("User Presets", "Keys", "A");
    add ("Other", "Keys", "B");
    presets->RebuildPresetList ("<All Collections>");

    // An id is the name's position plus 2, with 1 kept for the all entry. "Other" at 0 gets 2, the
    // empty name at 1 is left out but uses up 3, and "User Presets" at 2 gets 4.
    header().SetCollections ({ "Other", "", "User Presets" });
    EXPECT_EQ (comboItems (header().collectionCombo), juce::StringArray ({ "<All Collections>=1", "Other=2", "User Presets=4" }));
    EXPECT_EQ (header().collectionCombo.getText(), "<All Collections>");
    EXPECT_EQ (header().GetSelectedCollection(), "");
    EXPECT_TRUE (browser.takeMessages().isEmpty());

    // The user chooses "Other": the browser hears it and the lists narrow.
    header().collectionCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (header().GetSelectedCollection(), "Other");
    // takeMessages also delivers the message to the manager, so it must run before the manager's
    // collection is checked.
    EXPECT_EQ (browser.takeMessages(), juce::StringArray ("search_collection_changed"));
    EXPECT_EQ (presets->GetCollection(), "Other");

    // The rows run in order on one header. In the second, "Other" moves from id 2 to 3 and stays
    // chosen, so the choice is kept by name. In the third it is missing and the choice falls back
    // to all; the fourth offers "Other" again, but the fallback has dropped the old choice.
    struct Case { juce::StringArray names; const char* shown; const char* selected; };
    const Case cases[] = {
        { { "Other", "User Presets" }, "Other", "Other" },       // still there
        { { "New", "Other" }, "Other", "Other" },                // moved down a place
        { { "User Presets" }, "<All Collections>", "" },         // deleted since
        { { "Other" }, "<All Collections>", "" },                // a fallback stays a fallback
    };

    for (const auto& c : cases)
    {
        header().SetCollections (c.names);
        EXPECT_EQ (header().collectionCombo.getText(), c.shown);
        EXPECT_EQ (header().GetSelectedCollection(), c.selected);
    }

    EXPECT_TRUE (browser.takeMessages().isEmpty());

    // Chosen by name while hidden: it waits for the next refill.
    header().SelectCollection ("User Presets");
    // The last refill offered just "Other", so the chooser cannot show this name yet; it is
    // reported at once all the same.
    EXPECT_EQ (header().GetSelectedCollection(), "User Presets");
    header().SetCollections ({ "Other", "User Presets" });
    EXPECT_EQ (header().collectionCombo.getText(), "User Presets");
    EXPECT_EQ (header().GetSelectedCollection(), "User Presets");
    EXPECT_TRUE (browser.takeMessages().isEmpty());

    // Through the manager, as a save into another collection does.
    presets->ShowCollection ("Other");
    EXPECT_EQ (presets->GetSelectedCollection(), "Other");
    EXPECT_EQ (presets->GetCollection(), "Other");
}

TEST_F (PresetSearchHeaderTest, ChoosingByNameWhileShowingTellsTheBrowser)
{
    juce::Component window;
    window.setSize (400, 300);
    window.addAndMakeVisible (header());
    // A component counts as showing only when it and its parents are visible and the topmost one
    // is on the desktop.
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (header().collectionCombo.isShowing());

    HeaderListener listener (header());
    header().SetCollections ({ "Other", "User Presets" });
    header().SelectCollection ("User Presets");
    pumpMessagesUntil ([&] { return listener.messages.size() > 0; }, 2000);
    EXPECT_EQ (listener.takeMessages(), juce::StringArray ("search_collection_changed"));
    EXPECT_EQ (header().collectionCombo.getText(), "User Presets");
    EXPECT_EQ (header().GetSelectedCollection(), "User Presets");

    window.removeFromDesktop();
}

TEST_F (PresetSearchHeaderTest, ThePinLivesInTheSettingsAndIsNoEditOfTheSound)
{
    auto* prefs = OxPrefs::getInstance();
    ASSERT_NE (prefs, nullptr);
    auto* gui = processor->GetCore()->GetGuiManager();
    ASSERT_NE (gui, nullptr);
    gui->SetDirty (false, false);
    prefs->bPinPresetDrop = false;

    HeaderListener listener (header());
    // Opens the settings file afresh from disk, so it proves what was written and not what is held
    // in memory. A missing file or entry reads as false.
    const auto storedPin = [prefs]
    {
        auto* file = prefs->GetUserFile();
        juce::PropertiesFile::Options options;
        return file != nullptr && juce::PropertiesFile (file->getFile(), options).getBoolValue ("bPinPresetDrop", false);
    };

    for (const bool expected : { true, false, true })
    {
        header().pinButton.triggerClick();
        // The wait ends as soon as the flag changes, and the file is read with no further pumping,
        // so the click must write the file too and not leave it for later.
        pumpMessagesUntil ([&] { return prefs->bPinPresetDrop == expected; }, 2000);
        EXPECT_EQ (prefs->bPinPresetDrop, expected);
        EXPECT_EQ (header().pinButton.getToggleState(), expected);
        EXPECT_EQ (storedPin(), expected);
    }

    EXPECT_TRUE (listener.takeMessages().isEmpty()); // the pin sends nothing
    EXPECT_FALSE (gui->IsDirty());

    // Each layout shows the stored state again.
    prefs->bPinPresetDrop = false;
    // The flag was changed behind the button's back; resized reads it again and sets the toggle.
    header().resized();
    EXPECT_FALSE (header().pinButton.getToggleState());
    prefs->bPinPresetDrop = true;
    header().resized();
    EXPECT_TRUE (header().pinButton.getToggleState());
}
