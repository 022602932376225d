// The category and preset menus, answered by a test presenter, and their
// questions as the manager's real question box shows and logs them; the
// answers; "Show File" opening the preset's folder without a shell.

#include "core/module/MenuPresenter.h"
#include "editor/SafeDialog.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDropList.h"
#include "presets/SavePresetWindow.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include "PresetManagerListsTestSupport.h"

#include <cstdlib>

using namespace halden::test;

namespace
{
/** Records the items of the menu it is shown and picks one id. */
class AnsweringPresenter : public MenuPresenter
{
public:
    // Plain copies of the values the tests check, so they can be read after the menu itself is
    // gone.
    struct Item { int id; juce::String text; bool enabled, ticked; };

    // Stands in for the modal menu loop: it records the menu and returns the prepared answer at
    // once. The code that acts on the choice therefore runs before ShowCategoryMenu or
    // ShowPresetMenu returns, and the tests can look at the result on the next line.
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        // Without this, find() and the index checks would mix in items from an earlier menu.
        items.clear();
        target = options.getTargetScreenArea();
        // This has to be sampled here, during the call, because the tests expect IsMenuShowing()
        // to be false again once the menu has returned.
        showingWhileOpen = watched != nullptr && watched->IsMenuShowing();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators are recorded with id 0 and the text "-", so order and count include them:
            // the category menu's two commands and one separator give a size of 3.
            if (item.isSeparator)
                items.push_back ({ 0, "-", false, false });
            else
                items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        ++shown;
        return answer;
    }

    // Returns the first item with this id, or null if the menu had none. The pointer goes into
    // items, so it is valid only until the next ShowModal call.
    const Item* find (int id) const
    {
        for (const auto& item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    std::vector<Item> items;
    // The id that ShowModal returns. 0 is what a menu gives when it is dismissed without a choice,
    // so by default a test only inspects the items.
    int answer = 0, shown = 0;
    juce::Rectangle<int> target;
    // Not owned; while it is null, showingWhileOpen stays false.
    const PresetManager* watched = nullptr;
    bool showingWhileOpen = false;
};

// Sends the manager's menus to the presenter and counts list refreshes, so a test can set an
// answer, open a menu and then see whether a question appeared or the lists were rebuilt.
class PresetMenuTest : public PresetListsTest
{
protected:
    // The base set-up comes first because menus and presets are used straight after it.
    void SetUp() override
    {
        PresetListsTest::SetUp();
        menus->target = &presenter;
        presenter.watched = presets;
        // The callback holds its own share of the counter. The fixture's members are destroyed
        // before those of its base class, so a refresh during late teardown still writes to a live
        // int.
        presets->GetDropList().onListsRefreshed = [count = listRefreshes] { ++*count; };
    }

    /** How often the drop-down list's lists were rebuilt from the manager. */
    int listRefreshCount() const { return *listRefreshes; }

    // The presenter is a member of this class and dies before the base class's members, so the
    // pointer to it is cleared before the base teardown runs.
    void TearDown() override
    {
        menus->target = nullptr;
        PresetListsTest::TearDown();
    }

    // Looked up afresh on each call and possibly null, which is why tests assert on it before
    // first reading the dialog id.
    SafeDialog* frame() { return presets->GetQuestionBox().GetFrame(); }

    /** The icon kind whose picture the question box shows (0: none). */
    int iconKind()
    {
        // The kind is found by comparing the shown picture with a freshly made one for kinds 1 to
        // 3, pixel by pixel, so the box needs no accessor for its kind.
        const auto shown = presets->GetQuestionBox().GetIconComponent().getImage();

        for (int kind = 1; kind <= 3; ++kind)
        {
            const auto picture = SafeMsgDialog::MakeIconImage (kind);

            // An invalid image matches no kind and ends in 0. Equal bounds also keep the pixel
            // loop below within both images.
            if (! shown.isValid() || shown.getBounds() != picture.getBounds())
                continue;

            bool same = true;
            // Both loops test same, so the comparison stops at the first pixel that differs.
            for (int y = 0; y < picture.getHeight() && same; ++y)
                for (int x = 0; x < picture.getWidth() && same; ++x)
                    same = shown.getPixelAt (x, y) == picture.getPixelAt (x, y);

            if (same)
                return kind;
        }

        return 0;
    }

    AnsweringPresenter presenter;
    std::shared_ptr<int> listRefreshes = std::make_shared<int> (0);
};

// Being a juce::String, it lets the string literals on either side of it be joined with +.
const juce::String q ("\"");

// Checks the category menu for pseudo and real categories, then follows its two commands into
// their questions and the delete question into its answers.
TEST_F (PresetMenuTest, CategoryMenuItemsAndQuestions)
{
    add ("User Presets", "Bass", "Deep");
    presets->RebuildPresetList ("<All Collections>");

    struct Case { const char* category; bool deletable; };
    // Only the real category may be deleted, while restoring is offered for all four.
    for (const auto& c : { Case { "<All Presets>", false }, Case { "<Favorites>", false }, Case { "<Recent>", false },
                           Case { "Bass", true } })
    {
        SCOPED_TRACE (c.category);
        // Dismissing the menu keeps each pass to the items alone, with no question opened.
        presenter.answer = 0;
        presets->ShowCategoryMenu ({ 10, 20 }, c.category);
        EXPECT_TRUE (presenter.showingWhileOpen);
        EXPECT_FALSE (presets->IsMenuShowing());
        // The clicked point becomes a 1 by 1 target area at that point.
        EXPECT_EQ (presenter.target, juce::Rectangle<int> (10, 20, 1, 1));
        ASSERT_EQ (presenter.items.size(), 3u);
        EXPECT_EQ (presenter.items[0].text, "Delete Category");
        EXPECT_EQ (presenter.items[0].enabled, c.deletable);
        EXPECT_EQ (presenter.items[1].text, "-");
        EXPECT_EQ (presenter.items[2].id, 3);
        EXPECT_EQ (presenter.items[2].text, "Restore All Factory Presets");
        EXPECT_TRUE (presenter.items[2].enabled);
    }

    LogCapture log;
    // Id 1 is "Delete Category", the first item checked above.
    presenter.answer = 1;
    presets->ShowCategoryMenu ({ 10, 10 }, "Bass");
    ASSERT_NE (frame(), nullptr);
    EXPECT_EQ (frame()->GetDialogId(), "del_category");
    EXPECT_EQ (iconKind(), 2);
    EXPECT_EQ (frame()->GetTitle(), "Delete " + q + "Bass" + q + " category?");
    // The category name travels with the question as its user data, and comes back as the third
    // argument of OnDialogResult.
    EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), "Bass");
    // The text is compared exactly, including the two spaces after "presets."
    const auto body = "The " + q + "Bass" + q + " category will be deleted, including all presets.  This cannot be undone unless the presets are factory presets!  Are you sure you want to delete this category and its containing presets?";
    EXPECT_TRUE (log.contains ("MsgDlg: Delete " + q + "Bass" + q + " category?. Body => " + body));

    // No changes nothing; Yes rebuilds with the keep-scroll flag set.
    const int refreshes = listRefreshCount();
    // The answers are passed in directly, without pressing a button: 2 is No and 3 is Yes. True
    // comes back for both, so it means the dialog id was handled and not that something changed.
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 2, "Bass"));
    EXPECT_FALSE (presets->GetDropList().keepScroll);
    EXPECT_EQ (listRefreshCount(), refreshes);
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 3, "Bass"));
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    // No messages are pumped between the answer and this check, so the one extra refresh must have
    // happened inside OnDialogResult.
    EXPECT_EQ (listRefreshCount(), refreshes + 1);

    presenter.answer = 3;
    presets->ShowCategoryMenu ({ 10, 10 }, "<All Presets>");
    EXPECT_EQ (frame()->GetDialogId(), "restore_factory");
    EXPECT_EQ (frame()->GetTitle(), "Restore factory presets?");
    EXPECT_EQ (iconKind(), 1);
    // Void user data marks a restore of everything; the restore of a single collection carries
    // that collection's name instead.
    EXPECT_TRUE (presets->GetQuestionBox().GetUserData().isVoid());
    EXPECT_TRUE (log.contains ("MsgDlg: Restore factory presets?. Body => All factory presets will be restored. Are you sure you want to proceed?"));
}

// The "Show In Original Category" item depends on the selected category, the favorite tick on the
// database, and the state of "Restore Factory Preset" on the record passed in.
TEST_F (PresetMenuTest, PresetMenuItemsFollowTheCategoryAndTheRecord)
{
    auto deep = add ("User Presets", "Bass", "Deep");
    db->SetFavorite (deep.presetID, true);
    presets->RebuildPresetList ("<All Collections>");

    struct Case { const char* category; bool favorite, edited, showsOriginal; };
    for (const auto& c : { Case { "Bass", true, false, false }, Case { "<All Presets>", false, true, true },
                           Case { "<Recent>", true, false, true }, Case { "<Favorites>", false, false, true } })
    {
        SCOPED_TRACE (c.category);
        // Only the database is told of the favorite. The record handed to the menu is a copy taken
        // from add(), so a correct tick shows that the menu asks the database.
        db->SetFavorite (deep.presetID, c.favorite);
        presets->SelectCategory (c.category);
        auto info = deep;
        // The flag is set on the copy alone, so item 7 being enabled must come from the record
        // that was passed.
        info.bIsEditedFactoryPreset = c.edited;
        presenter.answer = 0;
        presets->ShowPresetMenu ({ 5, 7 }, info);
        EXPECT_TRUE (presenter.showingWhileOpen);
        EXPECT_FALSE (presets->IsMenuShowing());
        EXPECT_EQ (presenter.target, juce::Rectangle<int> (5, 7, 1, 1));

        juce::StringArray texts;
        for (const auto& item : presenter.items)
            texts.add (item.text);

        // A real category is already the preset's own, so the extra item is expected only for the
        // three pseudo-categories.
        juce::StringArray expected { "Show File" };
        if (c.showsOriginal)
            expected.add ("Show In Original Category");
        expected.addArray ({ "Favorite", "-", "Delete", "-", "Restore Factory Preset",
                             "Restore All Factory Presets From Collection 'User Presets'", "Restore All From Factory" });
        EXPECT_EQ (texts, expected);
        EXPECT_EQ (presenter.find (2) != nullptr, c.showsOriginal);
        EXPECT_EQ (presenter.find (3)->ticked, c.favorite);
        EXPECT_EQ (presenter.find (7)->enabled, c.edited);
        EXPECT_TRUE (presenter.find (8)->enabled);
        EXPECT_TRUE (presenter.find (9)->enabled);
    }
}

// Checks the wording, icon, user data and log entry of each question the preset menu can ask, then
// the effect of the answers.
TEST_F (PresetMenuTest, PresetMenuQuestions)
{
    const auto user = add ("User Presets", "Bass", "Deep");

    // A factory preset and a user file with a factory twin.
    const juce::File factory (db->GetFactoryPresetFolder());
    const auto factoryFile = factory.getChildFile ("Classics").getChildFile ("Keys").getChildFile ("Rhodes.haldenpreset");
    ASSERT_TRUE (factoryFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (factoryFile.replaceWithText ("x"));
    // Starts from the user preset's record and moves its location into the factory folder, so this
    // case is a factory preset by its file.
    auto factoryInfo = user;
    factoryInfo.location = factoryFile.getFullPathName();
    factoryInfo.displayName = "Rhodes";
    factoryInfo.collection = "Classics";
    // The ids differ between the cases, so the user data check below shows that the question
    // belongs to the preset just clicked.
    factoryInfo.presetID = "f00d";
    // This file has the same collection, category and name as the factory file above, so deleting
    // it must bring up the factory wording.
    auto twin = add ("Classics", "Keys", "Rhodes");
    twin.presetID = "7717";

    presets->RebuildPresetList ("<All Collections>");
    LogCapture log;

    struct Case { const char* name; PresetInfo info; bool factory; };
    for (const auto& c : { Case { "user", user, false }, Case { "factory", factoryInfo, true }, Case { "twin", twin, true } })
    {
        SCOPED_TRACE (c.name);
        presenter.answer = 5;
        presets->ShowPresetMenu ({ 5, 5 }, c.info);
        ASSERT_NE (frame(), nullptr);
        EXPECT_EQ (frame()->GetDialogId(), "del_preset");
        EXPECT_EQ (iconKind(), 1);
        const auto title = "Delete " + q + c.info.displayName + q + " ?";
        EXPECT_EQ (frame()->GetTitle(), title);
        EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), c.info.presetID);
        // A factory preset's text names the collection to restore from, here Classics; a plain
        // user preset's text warns that the deletion is final.
        const auto body = c.factory
            ? "The " + q + c.info.displayName + q + " preset will be deleted.  Since this is a factory preset, you can restore it in the future by right clicking and choosing 'Restore All Factory Presets From Collection " + c.info.collection + "'.  Are you sure you want to proceed?"
            : "The " + q + c.info.displayName + q + " preset will be deleted and cannot be undone. Are you sure you want to delete it?";
        EXPECT_EQ (presets->GetQuestionBox().GetBodyLabel().getText(), body);
        EXPECT_TRUE (log.contains ("MsgDlg: " + title + ". Body => " + body));
    }

    presenter.answer = 8;
    presets->ShowPresetMenu ({ 5, 5 }, twin);
    EXPECT_EQ (frame()->GetDialogId(), "restore_factory");
    EXPECT_EQ (frame()->GetTitle(), "Restore " + q + "Classics" + q + " presets?");
    EXPECT_EQ (iconKind(), 1);
    // The collection's name is the user data, so the answer knows which collection to restore.
    EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), "Classics");
    EXPECT_TRUE (log.contains ("Body => " + q + "Classics" + q + " factory presets will be restored. Are you sure you want to proceed?"));

    presenter.answer = 9;
    presets->ShowPresetMenu ({ 5, 5 }, twin);
    EXPECT_EQ (frame()->GetDialogId(), "restore_factory");
    EXPECT_EQ (frame()->GetTitle(), "Restore all factory presets?");
    EXPECT_EQ (iconKind(), 1);
    EXPECT_TRUE (presets->GetQuestionBox().GetUserData().isVoid());
    EXPECT_TRUE (log.contains ("MsgDlg: Restore all factory presets?. Body => All presets will be factory restored. Are you sure you want to proceed?"));

    // Answers: only Yes acts (a rebuild with the keep-scroll flag).
    const int refreshes = listRefreshCount();
    // Neither 2 (No) nor 0 is Yes, so both are handled without a refresh.
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 2, user.presetID));
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 0, "Classics"));
    EXPECT_EQ (listRefreshCount(), refreshes);
    EXPECT_FALSE (presets->GetDropList().keepScroll);
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 3, "Classics"));
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    EXPECT_EQ (listRefreshCount(), refreshes + 1);
}

// Item 2 must leave the pseudo-category and select the preset's row in its own category; item 3
// must toggle the favorite.
TEST_F (PresetMenuTest, ShowInOriginalCategoryAndFavorite)
{
    add ("User Presets", "Pads", "Air");
    const auto glass = add ("User Presets", "Pads", "Glass");
    add ("User Presets", "Pads", "Zinc");
    presets->RebuildPresetList ("<All Collections>");
    presets->SelectCategory ("<All Presets>");

    presenter.answer = 2;
    presets->ShowPresetMenu ({ 5, 5 }, glass);
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");
    // Pads lists Air, Glass, Zinc, and rows count from 0, so Glass is row 1.
    EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 1);

    presenter.answer = 3;
    presets->SelectCategory ("<Recent>");
    presets->ShowPresetMenu ({ 5, 5 }, glass);
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    EXPECT_TRUE (presets->IsFavorite (glass.presetID));
    // IsFavorite changes at once, but the category count follows only when the lists are rebuilt
    // from messages, so messages are pumped until it does.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 1; }));
    // The answer is still 3, so the same item now takes the favorite away again.
    presets->ShowPresetMenu ({ 5, 5 }, glass);
    EXPECT_FALSE (presets->IsFavorite (glass.presetID));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 0; }));
}

// Puts a recording script first on PATH and checks which arguments it gets: nothing for a file
// outside the preset folders, and exactly one folder path for a file inside them.
TEST_F (PresetMenuTest, ShowFileOpensTheFolderWithoutAShellAndOnlyInsideThePresetFolders)
{
    // A stand-in opener on PATH records its arguments.
    const auto bin = home.getHome().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.getHome().getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // Each argument is appended on its own line, so a path split at a space would show up as
    // several lines. The file is written without a byte order mark and with plain newlines, since
    // either a mark before "#!" or a carriage return after "sh" would keep the script from
    // starting.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName() + "'; done\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // The category, and with it the folder, has a name that a shell would act on: a command
    // substitution, a semicolon and a space.
    const auto odd = add ("User Presets", "$(touch pwned); x", "Odd");
    const auto pwned = juce::File::getCurrentWorkingDirectory().getChildFile ("pwned"); // where a shell would create it
    // Makes sure the second click below is on an allowed path, so that the two clicks differ in
    // location only.
    ASSERT_TRUE (PresetManager::IsInsidePresetFolders (odd.location)) << odd.location;

    presenter.answer = 1;
    auto outside = odd;
    outside.location = "/etc/passwd";
    presets->ShowPresetMenu ({ 5, 5 }, outside);
    // A launch that must not happen gives nothing to wait for, so the test allows a fixed time
    // before checking.
    pumpMessagesFor (300);
    EXPECT_FALSE (record.exists());

    presets->ShowPresetMenu ({ 5, 5 }, odd);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return record.existsAsFile(); }));
    // The record file exists from the moment the script opens it, which can be before the text is
    // written, so a little more time is given before reading.
    pumpMessagesFor (100);
    // The opener gets the folder that holds the preset, not the preset file; trimEnd removes the
    // newline the script adds.
    EXPECT_EQ (record.loadFileAsString().trimEnd(), juce::File (odd.location).getParentDirectory().getFullPathName());
    EXPECT_FALSE (pwned.exists());

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}

TEST_F (PresetMenuTest, ShowInOriginalCategorySelectsByNameInThatCategory)
{
    // Bell belongs to another category, so "<All Presets>" holds more rows than Pads and a row
    // number from one does not simply carry over to the other.
    add ("User Presets", "Keys", "Bell");
    add ("User Presets", "Pads", "Air");
    const auto glass = add ("User Presets", "Pads", "Glass");
    const auto twin = add ("Other", "Pads", "Glass");
    add ("User Presets", "Pads", "Zinc");
    // Glass must be both a favorite and a recent preset, or the loop below would not find it in
    // those two pseudo-categories.
    db->SetFavorite (glass.presetID, true);
    db->AddToRecents (glass.presetID, false);
    // Lets messages caused by the database changes arrive before the explicit rebuild, so they do
    // not disturb the selections made in the loop.
    pumpMessagesFor (100);
    presets->RebuildPresetList ("<All Collections>");

    // "Pads" lists Air, Glass, Glass, Zinc: the name's last row is 2, whichever
    // row of the pseudo-category was clicked.
    presenter.answer = 2;

    for (const auto* pseudo : { "<All Presets>", "<Favorites>", "<Recent>" })
    {
        SCOPED_TRACE (pseudo);
        ASSERT_TRUE (presets->SelectCategory (pseudo));
        // Without the preset in the list, the click below would not stand for one a user could
        // make.
        ASSERT_GE (presets->FindIndexByName ("Glass"), 0);
        presets->ShowPresetMenu ({ 5, 5 }, glass);
        EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");
        EXPECT_EQ (rowNames(), juce::StringArray ({ "Air", "Glass", "Glass", "Zinc" }));
        EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 2);
    }
    juce::ignoreUnused (twin);
}

// Covers the categories that must be refused and the reach of a deletion while all collections are
// shown, including a collection that bears the header entry's own name.
TEST_F (PresetMenuTest, DeleteCategoryKeepsToTheHeadersCollectionAndRefusesPseudoCategories)
{
    const auto deep = add ("User Presets", "Bass", "Deep");
    const auto wide = add ("Other", "Bass", "Wide");
    const auto air = add ("Other", "Pads", "Air");
    // A collection whose name is the header's "every collection" entry (its
    // folder is the name made a legal file name).
    const int oddIndex = db->GetOrAddCollectionByName ("<All Collections>");
    ASSERT_GE (oddIndex, 0);
    const auto odd = add ("<All Collections>", "Bass", "Odd", 1, {}, db->GetCollection (oddIndex).folderName);
    presets->RebuildPresetList ("<All Collections>");
    ASSERT_EQ (presets->GetSelectedCollection(), "<All Collections>");
    // Deep, Wide and Odd make three, which confirms that presets from all three collections are
    // listed before the deletion.
    ASSERT_EQ (presets->GetCategoryCount ("Bass"), 3);

    struct Refused { const char* name; };
    for (const auto& r : { Refused { "<All Presets>" }, Refused { "<Favorites>" }, Refused { "<Recent>" }, Refused { "Nowhere" } })
    {
        SCOPED_TRACE (r.name);
        // A refusal returns false and must leave all four files on disk; "Nowhere" shows that an
        // unknown name is refused just like a pseudo-category.
        EXPECT_FALSE (presets->DeleteCategory (r.name));
        for (const auto& p : { deep, wide, air, odd })
            EXPECT_TRUE (juce::File (p.location).existsAsFile()) << p.location;
    }

    // With every collection shown, the category goes from every collection.
    presets->DeleteCategory ("Bass");
    for (const auto& p : { deep, wide, odd })
        EXPECT_FALSE (juce::File (p.location).exists()) << p.location;
    // Air shares its collection with the deleted Wide but sits in Pads, so only the named category
    // may go.
    EXPECT_TRUE (juce::File (air.location).existsAsFile());
}

// An unknown id must return false and delete nothing; a known one removes that preset's file and
// leaves its neighbour in the same category.
TEST_F (PresetMenuTest, DeletePresetByIDDeletesWhatTheDatabaseFinds)
{
    const auto deep = add ("User Presets", "Bass", "Deep");
    const auto sub = add ("User Presets", "Bass", "Sub");
    presets->RebuildPresetList ("<All Collections>");

    EXPECT_FALSE (presets->DeletePresetByID ("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE (juce::File (deep.location).existsAsFile());
    EXPECT_TRUE (presets->DeletePresetByID (deep.presetID));
    EXPECT_FALSE (juce::File (deep.location).exists());
    EXPECT_TRUE (juce::File (sub.location).existsAsFile());

    // The database's broadcast rebuilds the lists.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("Bass") == 1; }));
    presets->SelectCategory ("Bass");
    EXPECT_EQ (rowNames(), juce::StringArray ("Sub"));
}

// The type controls are first brought back into view and the search row is placed below them, so
// that the call has something to hide and a distance to move.
TEST_F (PresetMenuTest, HidingTheTypeControlsMovesTheSearchRowUp)
{
    // The processor hides the type choice of its own when it is built; show
    // it again as the header and the save window lay it out.
    auto& header = presets->GetSearchHeader();
    auto& save = presets->GetSaveWindow();
    for (auto* button : { &header.allButton, &header.fxButton, &header.instButton })
        button->setVisible (true);
    header.textSearch.setTopLeftPosition (header.textSearch.getX(), 43);
    header.pinButton.setTopLeftPosition (header.pinButton.getX(), 43);
    header.setSize (header.getWidth(), PresetSearchHeader::headerHeight);
    // The save window's controls are found by component name among its children.
    for (auto* c : save.getChildren())
        if (c->getName() == "typeLabel" || c->getName() == "Effect" || c->getName() == "Instrument")
            c->setVisible (true);

    // Read before the call, because this is the height the search row must move up to.
    const int typeRow = header.allButton.getY();
    // If the search row were already level with the type row, the position checks below would pass
    // without any move.
    ASSERT_GT (header.textSearch.getY(), typeRow);

    presets->HideTypeControls();

    for (auto* button : { &header.allButton, &header.fxButton, &header.instButton })
        EXPECT_FALSE (button->isVisible()) << button->getButtonText();
    EXPECT_EQ (header.textSearch.getY(), typeRow);
    EXPECT_EQ (header.pinButton.getY(), typeRow);
    // The header shrinks with the move and ends one pixel below the search field.
    EXPECT_EQ (header.getHeight(), header.textSearch.getBottom() + 1);
    // The save window's "Type:" label and its two toggles.
    int typeControls = 0;
    for (auto* c : save.getChildren())
    {
        if (c->getName() == "typeLabel" || c->getName() == "Effect" || c->getName() == "Instrument")
        {
            ++typeControls;
            EXPECT_FALSE (c->isVisible()) << c->getName();
        }
    }
    // The checks in the loop run only for names that match, so the count makes sure that all three
    // controls were really found.
    EXPECT_EQ (typeControls, 3);
}

// Leaves each question by "No" or by the close button, through real button clicks instead of a
// direct OnDialogResult call, and expects the file, the lists and the scroll flag to stay as they
// were.
TEST_F (PresetMenuTest, QuestionsClosedOrAnsweredNoChangeNothing)
{
    const auto deep = add ("User Presets", "Bass", "Deep");
    presets->RebuildPresetList ("<All Collections>");
    // The database announces the added preset asynchronously; that refresh
    // comes now, before the counting starts.
    pumpMessagesFor (50);

    // Which menu item asks, and how the question is left: its "No" button or
    // the frame's close button, both pressed as a user would.
    struct Case { bool categoryMenu; int item; const char* id; bool closeButton; };
    const Case cases[] = {
        { true, 1, "del_category", false }, { true, 1, "del_category", true },
        { true, 3, "restore_factory", true }, { false, 5, "del_preset", false },
        { false, 5, "del_preset", true }, { false, 8, "restore_factory", false },
        { false, 9, "restore_factory", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " item " + juce::String (c.item) + (c.closeButton ? " closed" : " no"));
        // Taken anew for each case, so a failure is reported against the question that caused the
        // refresh.
        const int refreshes = listRefreshCount();
        presenter.answer = c.item;

        if (c.categoryMenu)
            presets->ShowCategoryMenu ({ 5, 5 }, "Bass");
        else
            presets->ShowPresetMenu ({ 5, 5 }, deep);

        ASSERT_NE (frame(), nullptr);
        ASSERT_TRUE (presets->GetQuestionBox().IsShowing());
        EXPECT_EQ (frame()->GetDialogId(), c.id);

        juce::Button* press = nullptr;
        if (c.closeButton)
            press = frame()->GetCloseButton();
        else
            for (int i = 0; i < 3; ++i)
                if (auto* b = presets->GetQuestionBox().GetButton (i); b != nullptr && b->isVisible() && b->getComponentID() == "2")
                    press = b;

        ASSERT_NE (press, nullptr);
        // triggerClick only posts the click, so the box closes once messages are pumped.
        press->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! presets->GetQuestionBox().IsShowing(); }));
        // Gives a late rebuild the chance to run, so that the refresh count below would reveal it.
        pumpMessagesFor (50);

        EXPECT_TRUE (juce::File (deep.location).existsAsFile());
        EXPECT_EQ (listRefreshCount(), refreshes);
        EXPECT_FALSE (presets->GetDropList().keepScroll);
    }

    // Besides the file on disk, the list itself must still show the preset.
    presets->SelectCategory ("Bass");
    EXPECT_EQ (rowNames(), juce::StringArray ("Deep"));
}
} // namespace
