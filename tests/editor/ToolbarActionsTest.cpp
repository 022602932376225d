// What a click on each toolbar item does in an instance running the demo
// engine with five listed presets: new, open, save, the preset display,
// stepping, undo and redo, the side panel, tempo, panic, help and the update
// item; the zoom and oversampling menus answered through the menu presenter;
// and the item states the toolbar refreshes afterwards.
#include "../presets/PresetManagerLoadFixture.h"

#include "core/OpenLink.h"
#include "core/module/MenuPresenter.h"
#include "core/OxpluginAudioProcessorEditor.h"
#include "editor/OxPreferencePanel.h"
#include "editor/OxToolbar.h"
#include "editor/OxToolbarItemFactory.h"
#include "editor/ToolbarItems.h"
#include "online/OxInternet.h"
#include "presets/PresetDropList.h"
#include "presets/SavePresetWindow.h"
#include "support/TestServices.h"

#if defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
using namespace halden::test;

/** Answers every menu of the instance with a chosen id (0: dismissed) while
    it lives, and keeps what it was shown. */
class AnsweringPresenter : public MenuPresenter
{
public:
    // The base and the other fields are ready before answering is given the reference to this
    // object, because answering is declared last. For the same reason it is the first to go at the
    // end.
    explicit AnsweringPresenter (TestMenus& menus) : answering (menus, *this) {}

    // Returns at once instead of waiting for a user, so a click on a menu item runs through to its
    // effect within the test. The texts and ticks describe the latest menu, while shown keeps
    // counting.
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        ++shown;
        texts.clear();
        ticked.clear();
        target = options.getTargetComponent();

        // Walks the top level of the menu; entries of sub-menus would not be listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Separators are left out, so an index into texts counts the entries with text alone.
            if (item.isSeparator)
                continue;

            texts.add (item.text);

            if (item.isTicked)
                ticked.add (item.text);
        }

        return answer;
    }

    // Set before the click, as it is read while the menu is being answered.
    int answer = 0;
    int shown = 0;
    juce::StringArray texts, ticked;
    juce::Component* target = nullptr;

private:
    ScopedMenuAnswers answering;
};

/** Records the links that would be handed to the browser instead of opening
    them (after OpenLink's checks, as the product opens them). */
struct LinkRecorder
{
    // The argument at 0 is the program to start and the one at 1 is the link, so the link alone is
    // kept. The lambda holds this, so the recorder must outlive the opener's use.
    std::shared_ptr<LinkOpener> opener()
    {
        return std::make_shared<LauncherLinkOpener> ([this] (const juce::StringArray& a) { opened.add (a[1]); return true; });
    }

    juce::StringArray opened;
};

/** A step on the shell's undo manager that sets a number. */
struct SetNumber : juce::UndoableAction
{
    SetNumber (int& t, int v) : target (t), value (v) {}
    // Swapping lets the step hold whichever number is not in the target. With 0 in the target and
    // 5 here, perform leaves 5 and 0, undo returns 0 and 5, and redo performs the same swap again.
    bool perform() override { std::swap (target, value); return true; }
    bool undo() override { std::swap (target, value); return true; }

    int& target;
    int value;
};

/** Holds the Ctrl key down (as the framework last saw it) while it lives. */
struct CtrlHeld
{
    CtrlHeld() : before (juce::ModifierKeys::currentModifiers)
    {
        // This state is shared by the whole process. The Ctrl flag is added to those already set,
        // and the destructor puts the earlier state back, so the object should cover no more than
        // the click.
        juce::ModifierKeys::currentModifiers = before.withFlags (juce::ModifierKeys::ctrlModifier);
    }

    ~CtrlHeld() { juce::ModifierKeys::currentModifiers = before; }

    juce::ModifierKeys before;
};

// Runs the preset fixture with files, links and menus answered by test objects. A test sets the
// state, calls click with an item id and then checks the shell, the presets or the engine.
class ToolbarActions : public PresetManagerLoad
{
protected:
    void SetUp() override
    {
        // The services are filled in before the base SetUp, and gui can be used only after it.
        files = std::make_shared<TestFileChoosers>();
        services.files = files;
        services.links = links.opener();
        services.menus = menus;
        PresetManagerLoad::SetUp();
        toolbar = gui->GetToolbar();
        ASSERT_NE (toolbar, nullptr);
        // The preferences outlive a single test, so the two values changed here are kept for
        // TearDown.
        savedPrefs = { prefs()->bAskToSave, prefs()->UpdateMode };
        prefs()->bAskToSave = true;
    }

    void TearDown() override
    {
        prefs()->bAskToSave = savedPrefs.first;
        prefs()->UpdateMode = savedPrefs.second;
        gui->isNewerSoftwareAvailable = nullptr;
        gui->openSoftwareDownloadPage = nullptr;

        // An open editor is closed before the base TearDown, while the processor it belongs to is
        // still there.
        if (editor != nullptr)
        {
            juce::AudioProcessorEditor* open = editor;
            halden::test::closeEditor (*processor, open);
            editor = nullptr;
        }

        PresetManagerLoad::TearDown();
    }

    static OxPrefs* prefs() { return OxPrefs::getInstance(); }

    /** The toolbar's item of that id, added when the row has none. */
    juce::ToolbarItemComponent& item (int id)
    {
        auto* found = toolbar->GetItem (id);

        if (found == nullptr)
        {
            found = toolbar->AddItem (id);

            // An item added here is connected by hand; otherwise its change message would not
            // reach the toolbar and a click on it would do nothing.
            if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (found))
                broadcaster->addChangeListener (toolbar);
        }

        EXPECT_NE (found, nullptr) << "item " << id;
        return *found;
    }

    /** A click as the item reports it: its change message reaches the toolbar. */
    void click (int id)
    {
        auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (&item (id));
        ASSERT_NE (broadcaster, nullptr);
        // The listeners have run when this call returns. The short pumping after it gives messages
        // they posted in turn a chance to be handled.
        broadcaster->sendSynchronousChangeMessage();
        pumpMessagesFor (20);
    }

    // Empty when no box is showing, so comparing it with a dialog id then gives false.
    juce::String shownDialogId() const
    {
        auto* box = gui->GetMessageBox();
        return box->IsShowing() ? box->GetFrame()->GetDialogId() : juce::String();
    }

    void openEditor()
    {
        editor = dynamic_cast<OxpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        pumpMessagesFor (20);
    }

    std::shared_ptr<TestFileChoosers> files;
    LinkRecorder links;
    std::shared_ptr<TestMenus> menus = std::make_shared<TestMenus>();
    OxToolbar* toolbar = nullptr;
    OxpluginAudioProcessorEditor* editor = nullptr;
    // bAskToSave first, UpdateMode second.
    std::pair<bool, int> savedPrefs;
};
} // namespace

TEST_F (ToolbarActions, NewPresetAsksOnlyOverUnsavedChangesAndNeverWithCtrl)
{
    struct Case
    {
        const char* name;
        bool dirty, askToSave, ctrl;
        bool asks;
    };

    // The question needs all three: unsaved changes, asking switched on and Ctrl not held. Each of
    // the other rows changes what is needed to show one of these conditions preventing it.
    const Case cases[] = {
        { "clean", false, true, false, false },
        { "unsaved", true, true, false, true },
        { "unsaved, asking off", true, false, false, false },
        { "unsaved, Ctrl held", true, true, true, false },
    };

    for (const auto& c : cases)
    {
        // A row that doesn't ask leaves no current preset, so each row loads one again. The dirty
        // flag is set after loading, to hold whatever the load did to it.
        loadRow (2);
        gui->SetDirty (c.dirty, false);
        prefs()->bAskToSave = c.askToSave;

        {
            // The inner scope releases Ctrl right after the click, before the results are read.
            std::unique_ptr<CtrlHeld> ctrl (c.ctrl ? new CtrlHeld() : nullptr);
            click (3);
        }

        EXPECT_EQ (shownDialogId() == "newDoc", c.asks) << c.name;
        // While the question is open nothing has happened yet: row 2 is still current and its
        // changes are still unsaved. Without the question the new patch is there at once, with
        // index -1 and clean.
        EXPECT_EQ (presets->GetCurrentPresetIndex(), c.asks ? 2 : -1) << c.name;
        EXPECT_EQ (gui->IsDirty(), c.asks) << c.name;

        // Closed so that the next row doesn't find this dialog still showing.
        if (c.asks)
            gui->GetMessageBox()->GetFrame()->Close();
    }
}

TEST_F (ToolbarActions, OpenLoadsTheChosenPresetFileAndACancelledChooserChangesNothing)
{
    PresetInfo row3;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, row3));
    loadRow (1);

    juce::String askedTitle, askedPattern;
    // Captured by reference, so the same chooser serves both clicks: a default File stands for a
    // cancelled choice, and the assignment further down makes the second click choose row 3.
    juce::File answer;
    files->openFile = [&] (const juce::String& title, const juce::String& pattern, const juce::File&,
                           std::function<void (const juce::File&)> done)
    {
        askedTitle = title;
        askedPattern = pattern;
        done (answer);
    };

    click (4);
    EXPECT_EQ (askedTitle, "Choose a file to open...");
    EXPECT_EQ (askedPattern, "*.haldenpreset");
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 1) << "cancelled";

    answer = juce::File (row3.location);
    click (4);
    // Loading may go on after the click, so the row is checked once it has finished.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    expectCurrentRow (3);
}

TEST_F (ToolbarActions, SaveWithCtrlWritesThePresetsFileAndWithoutItOpensTheSaveWindow)
{
    loadRow (2);
    // The callback holds its own share of the counter, so it stays valid even if the save window
    // outlives this test body.
    const auto windows = std::make_shared<int> (0);
    presets->GetSaveWindow().onShowRequest = [windows] { ++*windows; };
    const int windowsBefore = *windows;

    // Changed before saving, so that the file can be told from its earlier content. The first
    // click opens the window and the Ctrl+click writes the file.
    setSound (4321.0f);
    click (5);
    EXPECT_EQ (*windows, windowsBefore + 1);

    {
        CtrlHeld ctrl;
        click (5);
    }

    EXPECT_EQ (*windows, windowsBefore + 1) << "no window with Ctrl";
    // Going to another row and back makes the sound come from the file; without that, 4321 could
    // simply be the value still in the engine.
    loadRow (0);
    loadRow (2);
    EXPECT_FLOAT_EQ (soundCutoff(), 4321.0f) << "the file of row 2 holds the changed sound";

    // A blank patch has no file: Ctrl+click opens the window all the same.
    presets->NewPreset();

    {
        CtrlHeld ctrl;
        click (5);
    }

    EXPECT_EQ (*windows, windowsBefore + 2);
}

TEST_F (ToolbarActions, ThePresetDisplayOpensTheListUnderItselfOnceAndSteppingMoves)
{
    auto& list = presets->GetDropList();
    ASSERT_FALSE (list.IsOpen());

    click (6);
    EXPECT_TRUE (list.IsOpen());
    EXPECT_EQ (list.getParentComponent(), gui);

    // The list is moved away by 7 in both directions. Opening it again would put it back at its
    // first place, so keeping the shift shows that the second click left it alone.
    const auto where = list.getPosition();
    list.setTopLeftPosition (where + juce::Point<int> (7, 7));
    click (6);
    EXPECT_TRUE (list.IsOpen());
    EXPECT_EQ (list.getPosition(), where + juce::Point<int> (7, 7)) << "a click while it shows does not open it again";
    list.Hide();

    // The same place when the module's zoom-to-control reopens it.
    toolbar->ShowPresetDropList (true);
    EXPECT_TRUE (list.IsOpen());
    EXPECT_EQ (list.getPosition(), where);
    toolbar->ShowPresetDropList (false);
    EXPECT_FALSE (list.IsOpen());

    loadRow (2);
    // One step forward goes from row 2 to row 3. The two steps back follow each other without a
    // wait for loading, and both must count: 3 to 2 to 1.
    click (8);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    expectCurrentRow (3);
    click (7);
    click (7);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    expectCurrentRow (1);
}

TEST_F (ToolbarActions, UndoAndRedoFollowTheHistoryAndTheirItemsShowIt)
{
    auto& undo = gui->GetUndoManager();
    // Starts from an empty history, whatever the setup did, so both items must begin disabled.
    undo.clearUndoHistory();
    toolbar->UpdateItemStates();

    auto& undoItem = dynamic_cast<CustomToolbarButton&> (item (9));
    auto& redoItem = dynamic_cast<CustomToolbarButton&> (item (10));
    // Repeated because item() may just have added the two buttons, after the first update had
    // already run.
    toolbar->UpdateItemStates();
    EXPECT_FALSE (undoItem.isEnabled());
    EXPECT_FALSE (redoItem.isEnabled());
    // With no step to name, its place between the two words stays empty, hence the double space.
    EXPECT_EQ (undoItem.getTooltip(), "Undo  (ctrl + Z)");

    int number = 0;
    // The transaction's name is what the tooltips show, first for undo and, after the step is
    // undone, for redo.
    undo.beginNewTransaction ("Set Cutoff");
    // The undo manager takes ownership of the step and deletes it.
    undo.perform (new SetNumber (number, 5));
    toolbar->UpdateItemStates();
    EXPECT_TRUE (undoItem.isEnabled());
    EXPECT_EQ (undoItem.getTooltip(), "Undo Set Cutoff (ctrl + Z)");

    click (9);
    EXPECT_EQ (number, 0);
    toolbar->UpdateItemStates();
    EXPECT_FALSE (undoItem.isEnabled());
    EXPECT_TRUE (redoItem.isEnabled());
    EXPECT_EQ (redoItem.getTooltip(), "Redo Set Cutoff (ctrl + Y)");

    click (10);
    EXPECT_EQ (number, 5);
}

TEST_F (ToolbarActions, TheZoomMenuShowsTheCurrentZoomAndEachChoiceSetsTheWindowSize)
{
    // The width is measured on the editor window, so one has to be open.
    openEditor();
    AnsweringPresenter menu (*menus);

    struct Case
    {
        double from;
        int answer;
        int to;
    };

    // The ids 1002, 1003 and 1001 zoom in, out and to normal. From 146, out gives 136 and in stops
    // at 150, where zooming in again changes nothing; 50 is the lower end. A fixed entry's id is
    // its percentage plus one, so 121 gives 120. An answer of 0 leaves 120 as it was.
    const Case cases[] = {
        { 1.46, 1002, 150 }, { 1.46, 1003, 136 }, { 1.46, 1001, 100 },
        { 0.5, 1003, 50 }, { 1.5, 1002, 150 }, { 1.0, 121, 120 }, { 1.0, 51, 50 },
        { 1.2, 0, 120 },
    };

    for (const auto& c : cases)
    {
        gui->SetZoom (c.from, false);
        const int before = menu.shown;
        menu.answer = c.answer;
        click (12);

        ASSERT_EQ (menu.shown, before + 1);
        EXPECT_EQ (menu.target, &item (12));
        // The tolerance of about half a percent allows for a zoom that is not exactly the round
        // figure.
        EXPECT_NEAR (gui->GetZoom(), c.to / 100.0, 0.006) << "from " << c.from << " answer " << c.answer;
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (gui->GetDefaultWidth() * c.to / 100.0)) << c.answer;

        // After a dismissed menu nothing was chosen, so the tooltip is not checked.
        if (c.answer != 0)
        {
            EXPECT_EQ (dynamic_cast<CustomToolbarButton&> (item (12)).getTooltip(), "Zoom (" + juce::String (c.to) + "%)");
        }
    }

    gui->SetZoom (1.46, false);
    // The last row left the answer at 0, so this click shows the menu without changing the zoom.
    click (12);
    EXPECT_EQ (menu.texts[0], "Current Zoom: 146%");
    EXPECT_EQ (menu.texts[1], "Zoom To Normal (0)");
    EXPECT_EQ (menu.texts[2], "Zoom In (ctrl + =)");
    EXPECT_EQ (menu.texts[3], "Zoom Out (ctrl + -)");
    // Four leading entries, the current zoom among them, and eleven fixed percentages.
    EXPECT_EQ (menu.texts.size(), 4 + 11);
    EXPECT_TRUE (menu.ticked.isEmpty()) << "146 % is none of the fixed entries";

    gui->SetZoom (0.7, false);
    click (12);
    EXPECT_EQ (menu.ticked, juce::StringArray ("70%"));
}

TEST_F (ToolbarActions, TheQualityMenuSetsTheOversamplingOfTheEngine)
{
    AnsweringPresenter menu (*menus);
    processor->prepareToPlay (48000.0, 64);
    auto& quality = dynamic_cast<CustomToolbarButton&> (item (13));
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);

    // The id of an entry is the factor itself, so 2 chooses 2x.
    menu.answer = 2;
    click (13);
    EXPECT_EQ (menu.texts, juce::StringArray ({ "Oversampling Quality", "1x (Normal Quality)", "2x", "3x", "4x (Highest Quality)" }));
    // The menu was built before the choice took effect, so the tick is still on 1x; the new factor
    // is visible in the checks that follow.
    EXPECT_EQ (menu.ticked, juce::StringArray ("1x (Normal Quality)"));
    EXPECT_EQ (core->qualityFactor.load(), 2);
    // The requested factor is held by the core and the one in use by the processor; both must have
    // moved.
    EXPECT_EQ (processor->GetAppliedIntegerFactor(), 2);
    EXPECT_EQ (quality.getTooltip(), "Oversampling Quality (2x)");

    // The current quality, a dismissed menu and ids beyond 4x change nothing.
    for (const int answer : { 2, 0, 5 })
    {
        menu.answer = answer;
        click (13);
        EXPECT_EQ (core->qualityFactor.load(), 2) << answer;
    }

    // Taken from the last menu of the loop, which was shown with 2x in effect.
    EXPECT_EQ (menu.ticked, juce::StringArray ("2x"));

    menu.answer = 1;
    click (13);
    EXPECT_EQ (core->qualityFactor.load(), 1);
    EXPECT_EQ (quality.getTooltip(), "Oversampling Quality (1x)");
    EXPECT_EQ (prefs()->LastStandaloneQuality, 1) << "only the standalone program stores it";
}

TEST_F (ToolbarActions, SidePanelTempoPanicHelpAndUpdateItemsAct)
{
    // MIDI mapping: open, then closed by the second click.
    click (14);
    EXPECT_EQ (gui->GetCurrentTab(), GuiManager::midiTab);
    click (14);
    EXPECT_EQ (gui->GetCurrentTab(), GuiManager::noTab);

    // Tempo: a new value is the standalone tempo and marks the patch.
    gui->SetDirty (false, false);
    auto& tempo = dynamic_cast<ToolbarTempoControl&> (item (16));
    // Sets the value in the control; the click then delivers the change message on which the
    // toolbar takes it over.
    tempo.SetTempo (133.0f);
    click (16);
    EXPECT_DOUBLE_EQ (core->standaloneTempo.load(), 133.0);
    EXPECT_TRUE (gui->IsDirty());

    // Cleared again, so that a click at the unchanged 133 would show if it marked the patch.
    gui->SetDirty (false, false);
    click (16);
    EXPECT_FALSE (gui->IsDirty()) << "the same tempo changes nothing";

    // Panic reaches the engine as message 43.
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    // Compared as a difference, since the engine may have received messages before this point.
    const int messages = calls->messageCount;
    click (21);
    EXPECT_EQ (calls->messageCount, messages + 1);
    EXPECT_EQ (calls->lastMessageCode, 43);

    // Help: the catalogue's help page, else the documentation site; a
    // link that is not http or https is not opened.
    auto& catalog = OxInternet::GetInstance()->GetCatalog();
    // At the first click no record with id 77 has been stored here, so the documentation site
    // opens. The second finds the help page. The third has a help page of the wrong kind and opens
    // nothing, not even the documentation, which leaves two links in the list.
    prefs()->appProductId = "77";
    click (23);

    CatalogProduct app;
    app.productId = 77;
    app.help_url = "https://help.example.com/halden";
    catalog.SetProduct (app);
    click (23);

    app.help_url = "javascript:alert(1)";
    catalog.SetProduct (app);
    click (23);
    EXPECT_EQ (links.opened, juce::StringArray (prefs()->documentationURL, juce::String ("https://help.example.com/halden")));

    // The update item asks again.
    prefs()->UpdateMode = 1;
    click (24);
    EXPECT_EQ (shownDialogId(), "askToUpdate");
}

TEST_F (ToolbarActions, TheSettingsItemOpensThePreferencePanel)
{
    click (11);
    auto* panel = gui->GetPreferencePanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->GetDialog(), nullptr);
    EXPECT_TRUE (panel->GetDialog()->isVisible());
    // The panel must open with a page already in it, not as an empty frame.
    EXPECT_NE (panel->GetCurrentPageComponent(), nullptr);
}
TEST_F (ToolbarActions, ThePresetDisplaysStarSetsTheFavouriteAndAnEditedFactoryPresetShowsAMark)
{
    auto& display = dynamic_cast<ToolbarPresetDisplay&> (item (6));
    // The height is fixed first, because the star's expected bounds are given in pixels within the
    // display.
    display.setSize (display.getWidth(), OxToolbar::height);
    loadRow (2);
    toolbar->RefreshPresetDisplay();

    auto* star = toolbar->GetFavouriteButton();
    ASSERT_NE (star, nullptr);
    EXPECT_EQ (star->getParentComponent(), &display);
    EXPECT_EQ (star->getBounds(), juce::Rectangle<int> (2, 11, 13, 13));
    EXPECT_TRUE (star->isEnabled());
    EXPECT_EQ (star->getTooltip(), "Set As Favorite");
    EXPECT_EQ (display.GetText(), "Step 2");

    const auto id = presets->GetCurrentPreset().presetID;
    // The two clicks below toggle, so the expected results hold only if the preset doesn't start
    // as a favourite.
    ASSERT_FALSE (database->IsFavorite (id));
    // Calls the handler directly with the button, which tests the toolbar's reaction without a
    // mouse event.
    toolbar->buttonClicked (star);
    EXPECT_TRUE (database->IsFavorite (id));
    toolbar->RefreshPresetDisplay();
    EXPECT_EQ (toolbar->GetFavouriteButton()->getTooltip(), "Unfavorite");

    // The button is asked for again after the refresh instead of relying on the earlier pointer.
    toolbar->buttonClicked (toolbar->GetFavouriteButton());
    EXPECT_FALSE (database->IsFavorite (id));

    // An edited factory preset is marked; a patch without a file has a disabled star.
    auto info = presets->GetCurrentPreset();
    // Changes a copy, which takes effect when it is handed back as the current preset's info. The
    // name itself stays the same; the display adds the star sign.
    info.bIsEditedFactoryPreset = true;
    presets->SetCurrentPresetInfo (info);
    toolbar->RefreshPresetDisplay();
    EXPECT_EQ (display.GetText(), "Step 2*");

    presets->NewPreset();
    toolbar->RefreshPresetDisplay();
    EXPECT_FALSE (toolbar->GetFavouriteButton()->isEnabled());
}
#endif
