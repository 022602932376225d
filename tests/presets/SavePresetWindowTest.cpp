// The save window: its fields, the file name a preset gets, new categories
// and collections, the type, the overwrite question, failed saves and the
// row that waits to be loaded. Real preset files, a real database and the
// demo engine; the window is driven through its own controls.
#include "PresetManagerLoadFixture.h"

#include "editor/SafeDialog.h"
#include "presets/SavePresetWindow.h"
#include "support/LogCapture.h"

namespace
{
using namespace halden::test;

// Looks through the direct children only, not deeper. Name and type must both fit: a child with
// the right name but another type is passed over and the search goes on, and null comes back when
// nothing fits.
template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;

    return nullptr;
}

// Reads the whole file for byte comparisons. A file that cannot be read gives an empty block, so
// two missing files would compare equal; the tests first assert that the file exists.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

bool isHexId (const juce::String& text)
{
    // The length has to be checked as well, because containsOnly is true for an empty string.
    return text.length() == 32 && text.containsOnly ("0123456789abcdef");
}

// Drives the manager's own save window through its child controls, found by component name. A
// typical test calls open, then fill, then clicks saveButton and pumps the message loop, since a
// triggered click runs only from there.
class SaveWindow : public PresetManagerLoad
{
protected:
    void SetUp() override
    {
        PresetManagerLoad::SetUp();

        // A failed ASSERT in the base set-up leaves only that function, so without this check the
        // code below would use a fixture that is not ready.
        if (HasFatalFailure())
            return;

        window = &presets->GetSaveWindow();
        collectionDrop = findChild<juce::ComboBox> (*window, "Collection Drop");
        categoryDrop = findChild<juce::ComboBox> (*window, "categoryDrop");
        nameField = findChild<juce::TextEditor> (*window, "new text editor");
        keywordsField = findChild<juce::TextEditor> (*window, "keywords");
        saveButton = findChild<juce::Button> (*window, "SaveButton");
        cancelButton = findChild<juce::Button> (*window, "Cancel Button");
        effectButton = findChild<juce::Button> (*window, "Effect");
        instrumentButton = findChild<juce::Button> (*window, "Instrument");

        // The explicit list type turns the different control pointers into one common base
        // pointer. A renamed control stops the test here instead of crashing it later on a null
        // pointer.
        for (auto* c : std::initializer_list<juce::Component*> { collectionDrop, categoryDrop, nameField, keywordsField,
                                                                  saveButton, cancelButton, effectButton, instrumentButton })
            ASSERT_NE (c, nullptr);
    }

    void TearDown() override
    {
        // Files made read-only or in the way are the temporary home's; it goes.
        PresetManagerLoad::TearDown();
    }

    // Opening fills the fields with proposals, so it has to come before fill. The ASSERT leaves
    // only this helper, not the calling test.
    void open()
    {
        presets->ShowSaveDialog();
        pumpMessagesFor (30);
        ASSERT_TRUE (window->IsDialogShowing());
    }

    // The collection goes first and notifies at once, so whatever the window does on a change of
    // collection is finished before the category is written.
    void fill (const juce::String& collection, const juce::String& category, const juce::String& name)
    {
        collectionDrop->setText (collection, juce::sendNotificationSync);
        categoryDrop->setText (category, juce::dontSendNotification);
        nameField->setText (name, true);
    }

    juce::File userFolder() const { return juce::File (database->GetUserPresetFolder()); }

    // Builds the expected path from collection, category and name, plus the extension. The parts
    // must be the legal names, such as "MySounds" and not "My:Sounds". Nothing is created.
    juce::File presetFile (const juce::String& collection, const juce::String& category, const juce::String& fileName) const
    {
        return userFolder().getChildFile (collection).getChildFile (category).getChildFile (fileName + ".haldenpreset");
    }

    /** The saved file's own tree, read back as the manager reads it. */
    juce::ValueTree readPresetTree (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
    }

    SavePresetWindow* window = nullptr;
    juce::ComboBox* collectionDrop = nullptr;
    juce::ComboBox* categoryDrop = nullptr;
    juce::TextEditor* nameField = nullptr;
    juce::TextEditor* keywordsField = nullptr;
    juce::Button* saveButton = nullptr;
    juce::Button* cancelButton = nullptr;
    juce::Button* effectButton = nullptr;
    juce::Button* instrumentButton = nullptr;
};

TEST_F (SaveWindow, OpensWithTheCurrentRowsFieldsAndItsFrame)
{
    ASSERT_TRUE (loadRow (2));
    open();

    EXPECT_EQ (window->GetDialog()->GetTitle(), "Save Preset");
    EXPECT_EQ (window->GetDialog()->GetDialogId(), "SavePreset");
    EXPECT_EQ (window->getWidth(), 425);
    EXPECT_EQ (window->getHeight(), 310);
    EXPECT_EQ (collectionDrop->getText(), userCollection);
    EXPECT_EQ (categoryDrop->getText(), stepCategory);
    EXPECT_EQ (nameField->getText(), "Step 2");
    EXPECT_TRUE (instrumentButton->getToggleState());
    EXPECT_FALSE (effectButton->getToggleState());

    // The categories offered are the manager's, never the pseudo-categories.
    juce::StringArray offered;
    for (int i = 0; i < categoryDrop->getNumItems(); ++i)
        offered.add (categoryDrop->getItemText (i));

    // This positive check keeps the three below from passing on an empty list.
    EXPECT_TRUE (offered.contains (stepCategory));
    EXPECT_FALSE (offered.contains ("<All Presets>"));
    EXPECT_FALSE (offered.contains ("<Recent>"));
    EXPECT_FALSE (offered.contains ("<Favorites>"));

    cancelButton->triggerClick();
    pumpMessagesFor (20);
    EXPECT_FALSE (window->IsDialogShowing());
}

TEST_F (SaveWindow, WithNothingSelectedProposesTheUserCollectionAndAnInstrument)
{
    presets->NewPreset();
    pumpMessagesFor (20);
    ASSERT_EQ (presets->GetCurrentPresetIndex(), -1);
    open();

    EXPECT_EQ (collectionDrop->getText(), "User Presets");
    EXPECT_TRUE (instrumentButton->getToggleState());

    // The type chosen at the last Save is proposed next time.
    fill (userCollection, stepCategory, "Effect One");
    effectButton->triggerClick();
    saveButton->triggerClick();
    pumpMessagesFor (30);
    ASSERT_FALSE (window->IsDialogShowing());

    // Makes the saved "Effect One" no longer current. Otherwise the Effect button could be on
    // because of that preset and not because of the last save.
    presets->NewPreset();
    pumpMessagesFor (20);
    open();
    EXPECT_TRUE (effectButton->getToggleState());
    EXPECT_FALSE (instrumentButton->getToggleState());
}

struct FieldCase
{
    const char* name;
    juce::String category, presetName;
    bool saves;
};

// GoogleTest names the cases through this function, so the names must be unique and made of
// letters, digits or underscores.
void PrintTo (const FieldCase& c, std::ostream* os) { *os << c.name; }

class SaveWindowFields : public SaveWindow, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P (SaveWindowFields, SaveNeedsACategoryAndAName)
{
    const auto& c = GetParam();
    open();
    fill (userCollection, c.category, c.presetName);

    halden::test::LogCapture log;
    saveButton->triggerClick();
    pumpMessagesFor (30);

    // An empty field gives no usable path, so another name is put in its place: the NoName case
    // looks for "unnamed" in stepCategory.
    const auto file = presetFile (userCollection, c.category.isNotEmpty() ? c.category : stepCategory,
                                  c.presetName.isNotEmpty() ? c.presetName : "unnamed");
    EXPECT_EQ (file.existsAsFile(), c.saves);
    EXPECT_EQ (window->IsDialogShowing(), ! c.saves);
    EXPECT_FALSE (log.contains ("MsgDlg: ")); // a missing field is no failure to report
}

INSTANTIATE_TEST_SUITE_P (Fields, SaveWindowFields,
    ::testing::Values (FieldCase { "BothGiven", stepCategory, "Fresh", true },
                       FieldCase { "NoCategory", {}, "Fresh", false },
                       FieldCase { "NoName", stepCategory, {}, false },
                       FieldCase { "Neither", {}, {}, false }),
    ::testing::PrintToStringParamName());

struct NameCase
{
    const char* name;
    juce::String typed;
    juce::String fileName; // empty: a 32-digit random id
};

void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }

class SaveWindowNames : public SaveWindow, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P (SaveWindowNames, TheFileNameIsTheLegalNameAndThePresetKeepsItsName)
{
    const auto& c = GetParam();
    open();
    fill (userCollection, "Named", c.typed);
    // The cutoff is the mark by which the saved sound is recognised. It is cutoffOf (7) in the
    // file, is set to cutoffOf (1) before loading, and must read cutoffOf (7) again afterwards.
    setSound (cutoffOf (7));
    halden::test::LogCapture log;
    saveButton->triggerClick();
    pumpMessagesFor (30);

    ASSERT_FALSE (window->IsDialogShowing()) << "the save failed: " << log.snapshot().joinIntoString ("\n");
    const auto current = presets->GetCurrentPreset();
    const juce::File saved (current.location);
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (saved.getParentDirectory(), userFolder().getChildFile (userCollection).getChildFile ("Named"));

    if (c.fileName.isNotEmpty())
    {
        EXPECT_EQ (saved.getFileNameWithoutExtension(), c.fileName);
    }
    else
    {
        EXPECT_TRUE (isHexId (saved.getFileNameWithoutExtension())) << saved.getFileName();
    }

    // The preset's name is the one typed, in the record and in the file.
    EXPECT_EQ (current.name, c.typed);
    EXPECT_EQ (current.displayName, c.typed);
    EXPECT_EQ (readPresetTree (saved).getProperty ("presetName").toString(), c.typed);

    // And it loads.
    setSound (cutoffOf (1));
    ASSERT_TRUE (presets->LoadPresetFile (saved.getFullPathName(), false));
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (7));
}

// Illegal characters are dropped, not replaced: "Lead: A/B?" loses the colon, slash and question
// mark and becomes "Lead AB". Leading dots go too. When nothing is left, as with "?*:/|<>" or
// "...", a random id takes the name's place.
INSTANTIATE_TEST_SUITE_P (Names, SaveWindowNames,
    ::testing::Values (NameCase { "Plain", "Warm Pad", "Warm Pad" },
                       NameCase { "IllegalCharactersDropped", "Lead: A/B?", "Lead AB" },
                       NameCase { "OnlyIllegalCharacters", "?*:/|<>", {} },
                       NameCase { "OnlyDots", "...", {} },
                       NameCase { "LeadingDotsDropped", ".Secret Pad", "Secret Pad" },
                       NameCase { "Unicode", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn Bass")),
                                  juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn Bass")) }),
    ::testing::PrintToStringParamName());

TEST (SaveWindowFileName, TwoAllIllegalNamesGetDifferentFiles)
{
    const auto a = SavePresetWindow::FileNameFor ("???");
    const auto b = SavePresetWindow::FileNameFor ("???");
    EXPECT_TRUE (isHexId (a));
    EXPECT_TRUE (isHexId (b));
    EXPECT_NE (a, b);
    EXPECT_EQ (SavePresetWindow::FileNameFor ("a\\b"), "ab");
    EXPECT_EQ (SavePresetWindow::FileNameFor ("..Hidden"), "Hidden");
}

TEST_F (SaveWindow, ACategoryIsSavedUnderOneLegalNameAndASavedPresetIsNeverHidden)
{
    open();
    fill ("My:Sounds", "Bass:Sub", ".Secret Pad");
    setSound (cutoffOf (6));
    halden::test::LogCapture log;
    saveButton->triggerClick();
    pumpMessagesFor (30);
    ASSERT_FALSE (window->IsDialogShowing()) << "the save failed: " << log.snapshot().joinIntoString ("\n");

    // One name for the folders, the file and the database.
    const auto file = presetFile ("MySounds", "BassSub", "Secret Pad");
    ASSERT_TRUE (file.existsAsFile());
    // A name starting with a dot is a hidden file on Unix-like systems, where a folder scan could
    // miss it.
    EXPECT_FALSE (userFolder().getChildFile ("MySounds").getChildFile ("BassSub").getChildFile (".Secret Pad.haldenpreset").exists());
    const auto current = presets->GetCurrentPreset();
    EXPECT_EQ (current.location, file.getFullPathName());
    EXPECT_EQ (current.category, "BassSub");
    EXPECT_EQ (current.collection, "MySounds");
    EXPECT_EQ (current.name, ".Secret Pad") << "the preset keeps the name typed";

    // Asks the database and not the manager, so the result holds the stored categories and not the
    // pseudo-categories. FindCollection gives a negative index for an unknown name, which the
    // check on "My:Sounds" below relies on.
    const auto categoriesOf = [this] (const juce::String& collection)
    {
        juce::StringArray names;
        const int c = database->FindCollection (collection);

        for (int k = 0; k < database->GetNumCategories (c); ++k)
            names.add (database->GetCategoryName (c, k));

        return names;
    };

    EXPECT_EQ (categoriesOf ("MySounds"), juce::StringArray ({ "BassSub" }));
    EXPECT_LT (database->FindCollection ("My:Sounds"), 0);

    // After a scan, and after a rebuild of the cached library from the
    // folders, it is listed once, under the same names.
    for (const bool rebuild : { false, true })
    {
        SCOPED_TRACE (rebuild ? "rebuilt" : "scanned");

        if (rebuild)
        {
            // The scanner has to stand still first, or it could write the cache back while it is
            // being removed.
            ASSERT_TRUE (database->StopScanner (20000));
            // The listing lives in two places, this cache file and the record in memory. Both are
            // emptied, so what the rescan finds has to come from the preset files.
            ASSERT_TRUE (userFolder().getChildFile ("MySounds.presetdb").deleteFile());
            const int index = database->FindCollection ("MySounds");
            ASSERT_GE (index, 0);
            auto record = database->GetCollection (index);
            record.presetTree.removeAllChildren (nullptr);
            database->SetCollection (index, record);
        }

        database->Rescan();
        waitForScanner();
        pumpMessagesFor (30);
        EXPECT_EQ (categoriesOf ("MySounds"), juce::StringArray ({ "BassSub" }));
        presets->RebuildPresetList ("MySounds");
        presets->SelectCategory ("BassSub");
        // Exactly one row shows that the preset is not also listed under a second name.
        ASSERT_EQ (presets->GetNumPresetsInCategory(), 1);
        // The file is called "Secret Pad", so after a rebuild the dotted name must have come from
        // inside the file.
        EXPECT_EQ (presets->GetPresetNameAtIndex (0), ".Secret Pad");
        EXPECT_FALSE (presets->GetCategoryNames().contains ("Bass:Sub"));
    }

    // Deleting the category deletes the file.
    presets->DeleteCategory ("BassSub");
    pumpMessagesFor (30);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (categoriesOf ("MySounds"), juce::StringArray());
}

struct PlaceCase
{
    const char* name;
    juce::String collection, category;
    bool effect;
};

void PrintTo (const PlaceCase& c, std::ostream* os) { *os << c.name; }

class SaveWindowPlaces : public SaveWindow, public ::testing::WithParamInterface<PlaceCase>
{
};

TEST_P (SaveWindowPlaces, TypedCollectionsAndCategoriesAreCreatedAndTheTypeIsKept)
{
    const auto& c = GetParam();
    open();
    fill (c.collection, c.category, "Placed");
    (c.effect ? effectButton : instrumentButton)->triggerClick();
    keywordsField->setText ("dark warm", true);
    saveButton->triggerClick();
    pumpMessagesFor (30);

    ASSERT_FALSE (window->IsDialogShowing());
    const auto file = presetFile (c.collection, c.category, "Placed");
    ASSERT_TRUE (file.existsAsFile());

    const auto tree = readPresetTree (file);
    EXPECT_EQ ((int) tree.getProperty ("presetType"), c.effect ? 1 : 2);
    EXPECT_EQ (tree.getProperty ("optionalKeywords").toString(), "dark warm");

    // The database and the lists follow the saved preset.
    const auto current = presets->GetCurrentPreset();
    EXPECT_EQ (current.collection, c.collection);
    EXPECT_EQ (current.category, c.category);
    EXPECT_EQ (current.presetType, c.effect ? 1 : 2);
    EXPECT_TRUE (presets->GetCategoryNames().contains (c.category));
    ASSERT_GE (presets->GetCurrentPresetIndex(), 0);
    EXPECT_EQ (presets->GetPresetNameAtIndex (presets->GetCurrentPresetIndex()), "Placed");
    EXPECT_FALSE (gui->IsDirty());

    juce::StringArray collections;
    presets->GetCollectionNames (collections);
    EXPECT_TRUE (collections.contains (c.collection));
}

// The first case needs no new folder, the second a new category in an existing collection, the
// third a new collection and category together.
INSTANTIATE_TEST_SUITE_P (Places, SaveWindowPlaces,
    ::testing::Values (PlaceCase { "ExistingCategoryInstrument", userCollection, stepCategory, false },
                       PlaceCase { "NewCategoryEffect", userCollection, "Brand New", true },
                       PlaceCase { "NewCollection", "My Sounds", "Pads", false }),
    ::testing::PrintToStringParamName());

struct OverwriteCase
{
    const char* name;
    juce::String button; // empty: the question's close button
    bool overwrites;
};

void PrintTo (const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class SaveWindowOverwrite : public SaveWindow, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P (SaveWindowOverwrite, AnExistingFileIsOverwrittenOnlyOnYes)
{
    const auto& c = GetParam();
    ASSERT_TRUE (loadRow (0));
    const auto file = presetFile (userCollection, stepCategory, "Step 3");
    ASSERT_TRUE (file.existsAsFile());
    const auto before = fileBytes (file);
    PresetInfo row3;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, row3));

    open();
    fill (userCollection, stepCategory, "Step 3");
    // The new sound makes the overwritten file differ from the old bytes; with the same sound the
    // comparison below might not tell a write from none. The dirty flag set next must survive
    // every answer but Yes.
    setSound (cutoffOf (8));
    gui->SetDirty (true, false);

    halden::test::LogCapture log;
    saveButton->triggerClick();
    pumpMessagesFor (30);

    // This box belongs to the save window. Failed saves are reported in the manager's own box
    // instead.
    auto& question = window->GetQuestionBox();
    ASSERT_TRUE (question.IsShowing());
    EXPECT_TRUE (log.contains ("MsgDlg: Overwrite existing preset?. Body => Would you like to overwrite this preset?"));
    EXPECT_EQ (fileBytes (file), before); // nothing written while asking

    if (c.button.isEmpty())
    {
        question.GetFrame()->GetCloseButton()->triggerClick();
    }
    else
    {
        // Buttons are found by their text, and slots that are empty or hidden are skipped. If no
        // button fits, nothing is clicked and the check that the question has closed fails.
        for (int i = 0; i < 3; ++i)
            if (auto* b = question.GetButton (i); b != nullptr && b->isVisible() && b->getButtonText() == c.button)
                b->triggerClick();
    }

    pumpMessagesFor (30);
    EXPECT_FALSE (question.IsShowing());
    EXPECT_EQ (window->IsDialogShowing(), ! c.overwrites);
    EXPECT_EQ (fileBytes (file) != before, c.overwrites);
    EXPECT_EQ (gui->IsDirty(), ! c.overwrites);

    if (c.overwrites)
    {
        // Saved over, the preset keeps its id (favourites and recents keep it).
        EXPECT_EQ (presets->GetCurrentPreset().presetID, row3.presetID);
        // The same index and an unchanged row count show that the row was replaced and no second
        // one added.
        EXPECT_EQ (presets->GetCurrentPresetIndex(), 3);
        EXPECT_EQ (presets->GetNumPresetsInCategory(), rowCount);
        ASSERT_TRUE (loadRow (3));
        EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8));
    }
}

INSTANTIATE_TEST_SUITE_P (Answers, SaveWindowOverwrite,
    ::testing::Values (OverwriteCase { "Yes", "Yes", true },
                       OverwriteCase { "No", "No", false },
                       OverwriteCase { "Cancel", "Cancel", false },
                       OverwriteCase { "CloseButton", {}, false }),
    ::testing::PrintToStringParamName());

struct FailureCase
{
    const char* name;
    // Gets the path of the category folder and puts an obstacle there before the save. It may have
    // to create the folder first.
    std::function<void (const juce::File& categoryFolder)> block;
    bool needsNonRoot;
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class SaveWindowFailure : public SaveWindow, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (SaveWindowFailure, AFailedSaveIsReportedAndTheWindowStaysOpen)
{
    const auto& c = GetParam();

    if (c.needsNonRoot && geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";

    ASSERT_TRUE (loadRow (1));
    const auto folder = userFolder().getChildFile (userCollection).getChildFile ("Blocked");
    c.block (folder);
    // Marks row 4 as waiting without going through a load question, so the test can see what a
    // failed save and then a cancel do to it.
    presets->SetPendingIndex (4);

    open();
    fill (userCollection, "Blocked", "Nowhere");
    setSound (cutoffOf (8));
    gui->SetDirty (true, false);

    halden::test::LogCapture log;
    saveButton->triggerClick();
    pumpMessagesFor (50);

    EXPECT_TRUE (log.contains ("MsgDlg: Unable To Save Preset!"));
    EXPECT_TRUE (presets->GetQuestionBox().IsShowing());
    EXPECT_TRUE (window->IsDialogShowing());
    // existsAsFile is false for a folder, which matters in the case where a folder already bears
    // the file's name.
    EXPECT_FALSE (presetFile (userCollection, "Blocked", "Nowhere").existsAsFile());

    // Nothing changed: still modified, the same current preset, and the row
    // waiting to be loaded waits on.
    EXPECT_TRUE (gui->IsDirty());
    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 1");
    EXPECT_EQ (presets->GetPendingIndex(), 4);
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8));

    // Closing the window gives up the waiting row.
    presets->GetQuestionBox().GetFrame()->GetCloseButton()->triggerClick();
    pumpMessagesFor (20);
    cancelButton->triggerClick();
    pumpMessagesFor (20);
    EXPECT_FALSE (window->IsDialogShowing());
    EXPECT_EQ (presets->GetPendingIndex(), -1);

    // Makes the folder and its contents writable again, so the temporary home can be removed.
    folder.setReadOnly (false, true);
}

// Each case blocks another step: writing into the folder, creating the folder because a file has
// its name, and writing the file because a folder has its name.
INSTANTIATE_TEST_SUITE_P (Blocked, SaveWindowFailure,
    ::testing::Values (
        FailureCase { "ReadOnlyFolder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); ASSERT_TRUE (f.setReadOnly (true)); }, true },
        FailureCase { "FileWhereTheFolderGoes", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("x")); }, false },
        FailureCase { "FolderWhereTheFileGoes", [] (const juce::File& f) { ASSERT_TRUE (f.getChildFile ("Nowhere.haldenpreset").createDirectory()); }, false }),
    ::testing::PrintToStringParamName());

TEST_F (SaveWindow, AfterTheSaveTheWaitingRowIsLoaded)
{
    ASSERT_TRUE (loadRow (1));
    // With this on, loading another row over a modified sound asks first.
    OxPrefs::getInstance()->bAskToSave = true;
    setSound (cutoffOf (8));
    gui->SetDirty (true, false);

    // False means that the load has not happened: row 3 is held as pending while the question is
    // open.
    ASSERT_FALSE (presets->LoadPresetAtIndex (3));
    pumpMessagesFor (30);
    // Yes does not save straight away; it opens the save window, and the waiting row stays pending
    // until that is finished.
    pressQuestionButton ("Yes");
    ASSERT_TRUE (window->IsDialogShowing());
    EXPECT_EQ (presets->GetPendingIndex(), 3);

    fill (userCollection, stepCategory, "Kept Work");
    saveButton->triggerClick();
    // Both must be waited for, since the window closes with the save but the waiting row is loaded
    // after it.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading() && ! window->IsDialogShowing(); }));
    pumpMessagesFor (20);

    EXPECT_EQ (presets->GetPendingIndex(), -1);
    EXPECT_TRUE (presetFile (userCollection, stepCategory, "Kept Work").existsAsFile());
    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 3");
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (3));
    EXPECT_FALSE (gui->IsDirty());
}

TEST_F (SaveWindow, ReturnInTheNameFieldSaves)
{
    // Keyboard focus needs a component that is on the desktop, so the whole editor is shown for
    // this test.
    gui->setVisible (true);
    gui->addToDesktop (0);
    open();
    fill (userCollection, stepCategory, "By Return");

    // Focus may come late from the window system, so each round of the wait asks for it again.
    ASSERT_TRUE (pumpMessagesUntil ([&] { nameField->grabKeyboardFocus(); return nameField->hasKeyboardFocus (false); }, 3000));
    auto* peer = gui->getPeer();
    ASSERT_NE (peer, nullptr);
    // The key enters at the native window and travels by focus, the way a real key press does,
    // instead of being handed to the field.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    pumpMessagesFor (30);

    EXPECT_TRUE (presetFile (userCollection, stepCategory, "By Return").existsAsFile());
    EXPECT_FALSE (window->IsDialogShowing());
    gui->removeFromDesktop();
}

TEST_F (SaveWindow, SavingAFactoryPresetUnchangedWritesAUserCopyThatKeepsItsId)
{
    const auto factoryFile = writeFactoryLead();
    ASSERT_TRUE (factoryFile.existsAsFile());
    const auto factoryBytes = fileBytes (factoryFile);

    // The database learns of the new file from this scan, and the manager from the rebuild after
    // it.
    database->Rescan();
    waitForScanner();
    presets->RebuildPresetList (userCollection);
    ASSERT_TRUE (presets->SelectCategory ("Leads"));
    const int row = presets->FindIndexByName ("Factory Lead");
    ASSERT_GE (row, 0);
    PresetInfo original;
    ASSERT_TRUE (presets->GetPresetAtIndex (row, original));
    // Makes sure the row stands for the factory file; otherwise the rest would prove nothing about
    // it.
    ASSERT_EQ (juce::File (original.location), factoryFile);
    ASSERT_TRUE (loadRow (row));

    setSound (cutoffOf (2));
    open();
    EXPECT_EQ (collectionDrop->getText(), userCollection);
    EXPECT_EQ (categoryDrop->getText(), "Leads");
    EXPECT_EQ (nameField->getText(), "Factory Lead");

    halden::test::LogCapture log;
    // No fill came before this click: the proposed fields are saved as they are, with just the
    // sound set beforehand.
    saveButton->triggerClick();
    pumpMessagesFor (30);
    EXPECT_FALSE (log.contains ("MsgDlg: ")); // no overwrite question: the factory file is never written
    ASSERT_FALSE (window->IsDialogShowing());

    const auto userCopy = presetFile (userCollection, "Leads", "Factory Lead");
    EXPECT_TRUE (userCopy.existsAsFile());
    EXPECT_EQ (fileBytes (factoryFile), factoryBytes);
    const auto current = presets->GetCurrentPreset();
    // The current preset now points to the user copy but has the factory preset's id, and the flag
    // marks it as an edited factory preset.
    EXPECT_EQ (juce::File (current.location), userCopy);
    EXPECT_EQ (current.presetID, original.presetID);
    EXPECT_TRUE (current.bIsEditedFactoryPreset);
}
} // namespace

