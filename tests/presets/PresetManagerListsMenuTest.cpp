// The category and preset menus, answered by a test presenter, and their
// questions as the manager's real question box shows and logs them; the
// answers; "Show File" opening the preset's folder without a shell.

#include "core/module/MenuPresenter.h"
#include "editor/SafeDialog.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDropList.h"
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
    struct Item { int id; juce::String text; bool enabled, ticked; };

    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        items.clear();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                items.push_back ({ 0, "-", false, false });
            else
                items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }

        ++shown;
        return answer;
    }

    const Item* find (int id) const
    {
        for (const auto& item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    }

    std::vector<Item> items;
    int answer = 0, shown = 0;
};

class PresetMenuTest : public PresetListsTest
{
protected:
    void SetUp() override
    {
        PresetListsTest::SetUp();
        previous = MenuPresenter::SetCurrent (&presenter);
    }

    void TearDown() override
    {
        MenuPresenter::SetCurrent (previous);
        PresetListsTest::TearDown();
    }

    SafeDialog* frame() { return presets->GetQuestionBox().GetFrame(); }

    AnsweringPresenter presenter;
    MenuPresenter* previous = nullptr;
};

const juce::String q ("\"");

TEST_F (PresetMenuTest, CategoryMenuItemsAndQuestions)
{
    add ("User Presets", "Bass", "Deep");
    presets->RebuildPresetList ("<All Collections>");

    struct Case { const char* category; bool deletable; };
    for (const auto& c : { Case { "<All Presets>", false }, Case { "<Favorites>", false }, Case { "<Recent>", false },
                           Case { "Bass", true } })
    {
        SCOPED_TRACE (c.category);
        presenter.answer = 0;
        presets->ShowCategoryMenu ({ 10, 10 }, c.category);
        EXPECT_FALSE (presets->IsMenuShowing());
        ASSERT_EQ (presenter.items.size(), 3u);
        EXPECT_EQ (presenter.items[0].text, "Delete Category");
        EXPECT_EQ (presenter.items[0].enabled, c.deletable);
        EXPECT_EQ (presenter.items[1].text, "-");
        EXPECT_EQ (presenter.items[2].id, 3);
        EXPECT_EQ (presenter.items[2].text, "Restore All Factory Presets");
        EXPECT_TRUE (presenter.items[2].enabled);
    }

    LogCapture log;
    presenter.answer = 1;
    presets->ShowCategoryMenu ({ 10, 10 }, "Bass");
    ASSERT_NE (frame(), nullptr);
    EXPECT_EQ (frame()->GetDialogId(), "del_category");
    EXPECT_EQ (frame()->GetTitle(), "Delete " + q + "Bass" + q + " category?");
    EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), "Bass");
    const auto body = "The " + q + "Bass" + q + " category will be deleted, including all presets.  This cannot be undone unless the presets are factory presets!  Are you sure you want to delete this category and its containing presets?";
    EXPECT_TRUE (log.contains ("MsgDlg: Delete " + q + "Bass" + q + " category?. Body => " + body));

    // No changes nothing; Yes rebuilds with the keep-scroll flag set.
    const int refreshes = presets->GetDropList().GetRefreshCount();
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 2, "Bass"));
    EXPECT_FALSE (presets->GetDropList().keepScroll);
    EXPECT_EQ (presets->GetDropList().GetRefreshCount(), refreshes);
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 3, "Bass"));
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    EXPECT_EQ (presets->GetDropList().GetRefreshCount(), refreshes + 1);

    presenter.answer = 3;
    presets->ShowCategoryMenu ({ 10, 10 }, "<All Presets>");
    EXPECT_EQ (frame()->GetDialogId(), "restore_factory");
    EXPECT_EQ (frame()->GetTitle(), "Restore factory presets?");
    EXPECT_TRUE (presets->GetQuestionBox().GetUserData().isVoid());
    EXPECT_TRUE (log.contains ("MsgDlg: Restore factory presets?. Body => All factory presets will be restored. Are you sure you want to proceed?"));
}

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
        db->SetFavorite (deep.presetID, c.favorite);
        presets->SelectCategory (c.category);
        auto info = deep;
        info.bIsEditedFactoryPreset = c.edited;
        presenter.answer = 0;
        presets->ShowPresetMenu ({ 5, 5 }, info);

        juce::StringArray texts;
        for (const auto& item : presenter.items)
            texts.add (item.text);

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

TEST_F (PresetMenuTest, PresetMenuQuestions)
{
    const auto user = add ("User Presets", "Bass", "Deep");

    // A factory preset and a user file with a factory twin.
    const juce::File factory (db->GetFactoryPresetFolder());
    const auto factoryFile = factory.getChildFile ("Classics").getChildFile ("Keys").getChildFile ("Rhodes.haldenpreset");
    ASSERT_TRUE (factoryFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (factoryFile.replaceWithText ("x"));
    auto factoryInfo = user;
    factoryInfo.location = factoryFile.getFullPathName();
    factoryInfo.displayName = "Rhodes";
    factoryInfo.collection = "Classics";
    factoryInfo.presetID = "f00d";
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
        const auto title = "Delete " + q + c.info.displayName + q + " ?";
        EXPECT_EQ (frame()->GetTitle(), title);
        EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), c.info.presetID);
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
    EXPECT_EQ (presets->GetQuestionBox().GetUserData().toString(), "Classics");
    EXPECT_TRUE (log.contains ("Body => " + q + "Classics" + q + " factory presets will be restored. Are you sure you want to proceed?"));

    presenter.answer = 9;
    presets->ShowPresetMenu ({ 5, 5 }, twin);
    EXPECT_EQ (frame()->GetDialogId(), "restore_factory");
    EXPECT_EQ (frame()->GetTitle(), "Restore all factory presets?");
    EXPECT_TRUE (presets->GetQuestionBox().GetUserData().isVoid());
    EXPECT_TRUE (log.contains ("MsgDlg: Restore all factory presets?. Body => All presets will be factory restored. Are you sure you want to proceed?"));

    // Answers: only Yes acts (a rebuild with the keep-scroll flag).
    const int refreshes = presets->GetDropList().GetRefreshCount();
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 2, user.presetID));
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 0, "Classics"));
    EXPECT_EQ (presets->GetDropList().GetRefreshCount(), refreshes);
    EXPECT_FALSE (presets->GetDropList().keepScroll);
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 3, "Classics"));
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    EXPECT_EQ (presets->GetDropList().GetRefreshCount(), refreshes + 1);
}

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
    EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 1);

    presenter.answer = 3;
    presets->SelectCategory ("<Recent>");
    presets->ShowPresetMenu ({ 5, 5 }, glass);
    EXPECT_TRUE (presets->GetDropList().keepScroll);
    EXPECT_TRUE (presets->IsFavorite (glass.presetID));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 1; }));
    presets->ShowPresetMenu ({ 5, 5 }, glass);
    EXPECT_FALSE (presets->IsFavorite (glass.presetID));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 0; }));
}

TEST_F (PresetMenuTest, ShowFileOpensTheFolderWithoutAShellAndOnlyInsideThePresetFolders)
{
    // A stand-in opener on PATH records its arguments.
    const auto bin = home.getHome().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.getHome().getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName() + "'; done\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const auto odd = add ("User Presets", "$(touch pwned); x", "Odd");
    const auto pwned = juce::File::getCurrentWorkingDirectory().getChildFile ("pwned"); // where a shell would create it
    ASSERT_TRUE (PresetManager::IsInsidePresetFolders (odd.location)) << odd.location;

    presenter.answer = 1;
    auto outside = odd;
    outside.location = "/etc/passwd";
    presets->ShowPresetMenu ({ 5, 5 }, outside);
    pumpMessagesFor (300);
    EXPECT_FALSE (record.exists());

    presets->ShowPresetMenu ({ 5, 5 }, odd);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return record.existsAsFile(); }));
    pumpMessagesFor (100);
    EXPECT_EQ (record.loadFileAsString().trimEnd(), juce::File (odd.location).getParentDirectory().getFullPathName());
    EXPECT_FALSE (pwned.exists());

    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}
} // namespace
