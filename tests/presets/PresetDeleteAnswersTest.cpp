// The preset manager's answers to its deletion and restore questions and its
// "Restore Factory Preset" menu entry, on an instance with the process's live
// database: files go or stay, and the lists the browser shows follow.

#include "core/module/MenuPresenter.h"
#include "presets/PresetDropList.h"
#include "support/TestHelpers.h"

#include "PresetManagerListsTestSupport.h"

using namespace halden::test;

namespace
{
// Gives the preset manager the answers a user would give and checks both the files on disk and the
// rows of the browser. OnDialogResult takes the name of a question, the button and the subject;
// the menu path goes through ShowPresetMenu, with PickingPresenter choosing the entry. The manager
// changes the live database, whose messages rebuild the lists once the loop is pumped, so rows are
// read through allRows. Factory files become known to the database only after scanAndWait.
class PickingPresenter : public MenuPresenter
{
public:
    // Returns at once without opening a menu, so answer must be set before the menu is asked for.
    int ShowModal (const juce::PopupMenu&, const juce::PopupMenu::Options&) override { return answer; }
    // Zero is what JUCE returns for a menu closed without a choice.
    int answer = 0;
};

class PresetDeleteAnswersTest : public PresetListsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because menus and db are used right after it.
        PresetListsTest::SetUp();
        menus->target = &presenter;
        factoryFolder = juce::File (db->GetFactoryPresetFolder());
    }

    void TearDown() override
    {
        // The scanner must be at rest before the base class takes its objects down; the wait is
        // limited to 20 seconds.
        db->StopScanner (20000);
        // The presenter belongs to this class and is destroyed before the base class members, so
        // the pointer to it is cleared first.
        menus->target = nullptr;
        PresetListsTest::TearDown();
    }

    /** A factory preset file, entered by a scan as the scanner enters it. */
    juce::File addFactory (const juce::String& collection, const juce::String& category, const juce::String& name)
    {
        const auto file = factoryFolder.getChildFile (collection).getChildFile (category).getChildFile (name + ".haldenpreset");
        file.getParentDirectory().createDirectory();
        juce::ValueTree tree ("main");
        tree.setProperty ("presetName", name, nullptr);
        tree.appendChild (juce::ValueTree ("pd"), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used
        // in a function that returns a file.
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    void scanAndWait()
    {
        db->Rescan();
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! db->isThreadRunning(); }, 20000));
        // The thread's end does not mean that its messages have been delivered, so the loop runs a
        // little longer.
        pumpMessagesFor (100);
    }

    juce::StringArray allRows()
    {
        pumpMessagesFor (100);  // "pdb_update_everything" rebuilds the lists
        // Selected after the rebuild, so that the rows cover every category of the collection on
        // show.
        presets->SelectCategory ("<All Presets>");
        return rowNames();
    }

    PickingPresenter presenter;
    juce::File factoryFolder;
};

TEST_F (PresetDeleteAnswersTest, YesToDeletePresetAndDeleteCategoryDeletesAndTheListsFollow)
{
    const auto deep = add ("User Presets", "Bass", "Deep");
    const auto sub = add ("User Presets", "Bass", "Sub");
    const auto other = add ("Other", "Bass", "Wide");
    const auto keep = add ("Other", "Pads", "Air");
    presets->RebuildPresetList ("<All Collections>");
    ASSERT_EQ (allRows().size(), 4);

    // No keeps it, Yes deletes it.
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 2, deep.presetID));
    EXPECT_TRUE (juce::File (deep.location).existsAsFile());
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 3, deep.presetID));
    EXPECT_FALSE (juce::File (deep.location).existsAsFile());
    EXPECT_FALSE (allRows().contains ("Deep"));

    // A category of one collection only while that collection is selected.
    presets->GetDropList().GetHeader().SelectCollection ("Other");
    presets->RebuildPresetList ("Other");
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 3, "Bass"));
    EXPECT_FALSE (juce::File (other.location).existsAsFile());
    EXPECT_TRUE (juce::File (sub.location).existsAsFile());

    // Of every collection with "<All Collections>".
    presets->GetDropList().GetHeader().SelectCollection ("<All Collections>");
    // Puts "Wide" back at the same path, so that two collections have a Bass category again and
    // the old record's location can be checked once more.
    add ("Other", "Bass", "Wide");
    presets->RebuildPresetList ("<All Collections>");
    EXPECT_TRUE (presets->OnDialogResult ("del_category", 3, "Bass"));
    EXPECT_FALSE (juce::File (sub.location).existsAsFile());
    EXPECT_FALSE (juce::File (other.location).existsAsFile());
    EXPECT_TRUE (juce::File (keep.location).existsAsFile());
    EXPECT_EQ (allRows(), juce::StringArray ("Air"));
}

TEST_F (PresetDeleteAnswersTest, DeletedFactoryPresetsComeBackThroughTheRestoreAnswersAndTheMenu)
{
    const auto rhodes = addFactory ("Classics", "Keys", "Rhodes");
    const auto organ = addFactory ("Classics", "Keys", "Organ");
    scanAndWait();
    presets->RebuildPresetList ("<All Collections>");
    ASSERT_TRUE (allRows().contains ("Rhodes"));

    PresetInfo info;
    // The tree is nested as collection, category and preset, with nodes named after them; the
    // preset's node supplies the id for the lookup.
    ASSERT_TRUE (db->FindPresetByID (db->GetCollection (db->FindCollection ("Classics")).presetTree
                                         .getChildWithName ("Keys").getChildWithName ("Rhodes")["id"].toString(), info));
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 3, info.presetID));
    // Unlike the user presets above, a factory preset keeps its file and is only marked as
    // deleted.
    EXPECT_TRUE (rhodes.existsAsFile());
    EXPECT_FALSE (allRows().contains ("Rhodes")) << "a fake-deleted factory preset is left out of the lists";

    // Yes to restoring the collection brings it back.
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 3, "Classics"));
    scanAndWait();
    EXPECT_TRUE (allRows().contains ("Rhodes"));

    // An edited copy: the menu entry puts the factory version back.
    const auto copy = userFolder.getChildFile ("Classics/Keys/Organ.haldenpreset");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (organ.copyFileTo (copy));
    scanAndWait();
    PresetInfo edited;
    ASSERT_TRUE (db->FindPresetByID (db->GetCollection (db->FindCollection ("Classics")).presetTree
                                         .getChildWithName ("Keys").getChildWithName ("Organ")["id"].toString(), edited));
    ASSERT_TRUE (edited.bIsEditedFactoryPreset);
    // 7 is the entry that restores the factory version; the copy is already gone when
    // ShowPresetMenu returns.
    presenter.answer = 7;
    presets->ShowPresetMenu ({ 5, 5 }, edited);
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (organ.existsAsFile());

    // Yes to restoring everything (no collection named).
    ASSERT_TRUE (db->FindPresetByID (info.presetID, info));
    EXPECT_TRUE (presets->OnDialogResult ("del_preset", 3, info.presetID));
    EXPECT_FALSE (allRows().contains ("Rhodes"));
    // An empty var in place of a collection name restores all collections.
    EXPECT_TRUE (presets->OnDialogResult ("restore_factory", 3, juce::var()));
    scanAndWait();
    EXPECT_TRUE (allRows().contains ("Rhodes"));
}
} // namespace
