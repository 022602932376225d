// The shell of an instance running the demo engine: preset files and
// collection archives dropped on it, the MIDI activity lamp, the order of the
// asynchronous jobs and the jobs that wait for a module, and the command table.
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "editor/SafeDialog.h"
#include "editor/SafeMsgDialog.h"
#include "editor/ToolbarItems.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "presets/SavePresetWindow.h"
#include "widgets/OxComponent.h"
#include "widgets/OxLED.h"

#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halden::test;

namespace
{
/** Records what the shell asks of the preset database's archive operations,
    and answers as told; after uninstall the database answers (what it is
    asked is no longer recorded). */
class ArchiveDouble : public NativeCollectionArchives
{
public:
    // Decides the structure check. True gives an empty text and presetCount; false gives the
    // problem text and a count of 0. Tests may change it between a drop and the answer to the
    // dialog.
    bool accept = true;
    juce::String problem = "Zip file has incorrect folder structure for presets!";
    int presetCount = 12;
    juce::String suggestedName = "Strings";
    // Separate from accept, so that an archive can pass the check and still fail to import.
    bool importSucceeds = true;

    // The calls in the order they came: checked holds plain paths, imported holds "path as name".
    juce::StringArray checked, imported;

    // Works in one direction only. From here on the three operations go to the base class, and the
    // two lists stay as they are.
    void uninstall() { native = true; }

    bool CheckStructure (const juce::String& path, juce::String& text, int& count) override
    {
        if (native)
            return NativeCollectionArchives::CheckStructure (path, text, count);

        checked.add (path);
        text = accept ? juce::String() : problem;
        count = accept ? presetCount : 0;
        return accept;
    }

    juce::String SuggestName (const juce::String& path) override
    {
        return native ? NativeCollectionArchives::SuggestName (path) : suggestedName;
    }

    bool Import (const juce::String& path, const juce::String& name) override
    {
        if (native)
            return NativeCollectionArchives::Import (path, name);

        // Noted before the outcome is decided, so a failed import counts as an attempt as well.
        imported.add (path + " as " + name);

        // As the database's import does: the collection exists afterwards.
        if (importSucceeds)
            if (const auto database = PresetDB::GetInstance())
                database->GetOrAddCollection (name);

        return importSucceeds;
    }

private:
    bool native = false;
};

// Tests either call makeWithEngine() or make a processor without a module themselves. The
// accessors all go through processor, so they can be used only after one of the two. The double is
// shared with the instance through services(), which lets a test change its answers while the
// instance is running.
class MessagesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Null in the tests that never open an editor. An editor refers to its processor and has
        // to go first; the singletons are reset last, once the instance that uses them is gone.
        juce::AudioProcessorEditor* open = editor;
        if (processor != nullptr)
            closeEditor (*processor, open);
        processor.reset();
        resetProcessSingletons();
    }

    void makeWithEngine()
    {
        // The module file has to be in place before the processor is made, because the engine is
        // expected to be loaded as soon as makeProcessor() returns.
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor (services());
        ASSERT_NE (processor, nullptr);
        // The hooks hold their own reference to the counter and not to the fixture, so the counter
        // stays valid for as long as the shell keeps the hook.
        gui()->onMidiActivityShown = [count = midiFlashes] { ++*count; };
        presets()->GetSaveWindow().onShowRequest = [count = saveWindowsAsked] { ++*count; };
        // A failed ASSERT_ leaves only this helper. The test that called it continues.
        ASSERT_TRUE (core()->HasModule()) << "the demo engine did not load";
        gui()->setSize (900, 600);
    }

    /** A preset file of the current sound, written outside the preset folders. */
    juce::File writePresetFile (const juce::String& name)
    {
        const auto file = home.getHome().getChildFile ("Downloads").getChildFile (name + ".haldenpreset");
        file.getParentDirectory().createDirectory();
        // A FileOutputStream opened on an existing file appends to it, so an older preset of the
        // same name has to go first.
        file.deleteFile();
        PresetInfo info;
        info.name = name;
        juce::FileOutputStream out (file);
        // The function returns a value, which rules out an ASSERT_ here. The stream is closed on
        // return, so the caller gets a file that is completely written.
        EXPECT_TRUE (presets()->WritePresetFile (out, info));
        return file;
    }

    // The default content is no complete archive. That is enough while the double answers, since
    // it records the path and never opens the file.
    juce::File makeFile (const juce::String& name, const juce::String& content = "PK")
    {
        const auto file = home.getHome().getChildFile ("Downloads").getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    /** The id of the dialog the shell's message box shows; empty when none. */
    juce::String shownDialog() const
    {
        // The three conditions guard against a box that is not up, one that has no frame yet and
        // one whose frame was closed, so a dialog that has gone reads as "".
        auto* box = gui()->GetMessageBox();
        return box->IsShowing() && box->GetFrame() != nullptr && box->GetFrame()->IsOpen()
                   ? box->GetFrame()->GetDialogId() : juce::String();
    }

    juce::String currentLocation() const { return presets()->GetCurrentPreset().location; }
    /** How often the save window was asked for (makeWithEngine). */
    int saveWindowRequests() const { return *saveWindowsAsked; }

    // Each accessor follows the chain from processor afresh: core, shell, preset manager. None of
    // them checks for null, so they need a processor that was made successfully.
    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    PresetManager* presets() const { return gui()->GetPresetManager(); }

    /** The instance's services: its archive operations are the test's. */
    InstanceServices services() const
    {
        InstanceServices s;
        // The instance and the fixture share ownership, so the double outlives whichever of them
        // lets go first.
        s.archives = archiveDouble;
        return s;
    }

    TempHome home;
    /** How often the MIDI lamp flashed for flagged input (makeWithEngine). */
    int midiActivityShown() const { return *midiFlashes; }

    std::shared_ptr<int> midiFlashes = std::make_shared<int> (0);
    std::shared_ptr<int> saveWindowsAsked = std::make_shared<int> (0);
    std::shared_ptr<ArchiveDouble> archiveDouble = std::make_shared<ArchiveDouble>();
    // A reference for shorter test code. It has to be declared after archiveDouble, because
    // members are initialised in the order of their declaration.
    ArchiveDouble& archive = *archiveDouble;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    juce::AudioProcessorEditor* editor = nullptr;
};
} // namespace

//==============================================================================
TEST_F (MessagesTest, OnlyPresetFilesAndExactlyZipArchivesInterestTheShell)
{
    makeWithEngine();

    struct Case
    {
        juce::StringArray paths;
        bool interested;
    };

    // One suitable path in the list is enough, as with notes.txt beside Pads.zip. The extensions
    // are compared with their case, so ".ZIP" and ".HaldenPreset" do not count, and an empty list
    // interests nobody. The files need not exist.
    const Case cases[] = {
        { { "/tmp/a.haldenpreset" }, true },
        { { "/tmp/Pads.zip" }, true },
        { { "/tmp/notes.txt", "/tmp/Pads.zip" }, true },
        { { "/tmp/Pads.ZIP" }, false },
        { { "/tmp/a.HaldenPreset" }, false },
        { { "/tmp/a.preset", "/tmp/b.wav" }, false },
        { {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gui()->isInterestedInFileDrag (c.paths), c.interested) << c.paths.joinIntoString (", ");
}

TEST_F (MessagesTest, APresetFollowedByAZipLoadsThePresetAndStops)
{
    makeWithEngine();
    const auto preset = writePresetFile ("Warm");
    const auto zip = makeFile ("Strings.zip");
    // The count is compared with this starting value, so requests made while the instance was set
    // up do not matter.
    const int windows = saveWindowRequests();

    // The order of the paths matters: the preset comes first, loads, and ends the handling of the
    // drop. The next test turns the order round.
    gui()->filesDropped ({ preset.getFullPathName(), zip.getFullPathName() }, 10, 10);

    EXPECT_EQ (currentLocation(), preset.getFullPathName());
    EXPECT_TRUE (archive.checked.isEmpty()) << "the zip is looked at only when the preset did not load";
    EXPECT_EQ (shownDialog(), "");
    EXPECT_EQ (saveWindowRequests(), windows + 1) << "a sound from outside the library is offered a place in it";
}

TEST_F (MessagesTest, ABadZipFollowedByAPresetShowsWhyAndIgnoresThePreset)
{
    makeWithEngine();
    const auto preset = writePresetFile ("Warm");
    const auto zip = makeFile ("Broken.zip");
    // Set before the drop, because the structure is checked while filesDropped() runs.
    archive.accept = false;

    LogCapture log;
    gui()->filesDropped ({ zip.getFullPathName(), preset.getFullPathName() }, 0, 0);

    EXPECT_EQ (archive.checked, juce::StringArray ({ zip.getFullPathName() }));
    EXPECT_EQ (shownDialog(), "wrongZipFile");
    EXPECT_EQ (gui()->GetMessageBox()->GetBodyLabel().getText(), archive.problem);
    // Message boxes are logged as "MsgDlg: title. Body => text". The title here ends in an
    // exclamation mark, which gives "presets!. Body".
    EXPECT_TRUE (log.contains ("MsgDlg: Unable to import presets!. Body => " + archive.problem));
    // The refused archive ends the drop, so the valid preset behind it is not tried.
    EXPECT_NE (currentLocation(), preset.getFullPathName());
    EXPECT_TRUE (archive.imported.isEmpty());
}

TEST_F (MessagesTest, AGoodZipAsksForTheCollectionNameAndImportsUnderTheTypedName)
{
    makeWithEngine();
    const auto zip = makeFile ("Strings.zip");
    const auto upper = makeFile ("Other.ZIP");

    // The unsuitable file comes first on purpose: it has to be passed over without stopping the
    // search for the next one.
    gui()->filesDropped ({ upper.getFullPathName(), zip.getFullPathName() }, 0, 0);
    EXPECT_EQ (archive.checked, juce::StringArray ({ zip.getFullPathName() })) << "capital letters are no archive";
    ASSERT_EQ (shownDialog(), "importPresetName");

    auto* box = gui()->GetMessageBox();
    EXPECT_EQ (box->GetFrame()->GetTitle(), "Import Preset Collection?");
    // The 12 is the double's presetCount, and the text offered below it is its suggestedName, so
    // the dialog shows what the archive operations answered.
    EXPECT_EQ (box->GetBodyLabel().getText(), "Import this collection of 12 presets?");
    ASSERT_NE (box->GetTextEditor(), nullptr);
    EXPECT_EQ (box->GetTextEditor()->getText(), "Strings");
    // The shell keeps the path between the question and the answer. It is emptied after the
    // import, as the last check shows.
    EXPECT_EQ (gui()->GetPendingZipPath(), zip.getFullPathName());

    box->GetTextEditor()->setText ("My Strings");
    // Result 1 stands for the import button. The call passes no name, so the shell has to read it
    // from the box's text field, where "My Strings" has just replaced the suggestion.
    gui()->OnDialogResult ("importPresetName", 1, {});
    EXPECT_EQ (archive.imported, juce::StringArray ({ zip.getFullPathName() + " as My Strings" }));
    // This works with the double because its Import() adds the collection to the database, as a
    // real import would.
    EXPECT_EQ (presets()->GetCollection(), "My Strings") << "the browser shows the new collection";
    EXPECT_EQ (gui()->GetPendingZipPath(), "");
}

TEST_F (MessagesTest, AFailedOrCancelledImportImportsNothingMore)
{
    makeWithEngine();
    const auto zip = makeFile ("Strings.zip");

    // Cancelled: nothing imported.
    gui()->filesDropped ({ zip.getFullPathName() }, 0, 0);
    // Result 0 is a dialog left without a choice.
    gui()->OnDialogResult ("importPresetName", 0, {});
    EXPECT_TRUE (archive.imported.isEmpty());

    // The archive went bad while the user answered: refused with the import message.
    gui()->filesDropped ({ zip.getFullPathName() }, 0, 0);
    // The drop has already passed the check, so the refusal shows that the structure is checked
    // again after the answer. The empty imported list shows that Import() is not reached.
    archive.accept = false;
    gui()->OnDialogResult ("importPresetName", 1, {});
    EXPECT_TRUE (archive.imported.isEmpty());
    EXPECT_EQ (shownDialog(), "errorImporting");
    EXPECT_EQ (gui()->GetMessageBox()->GetFrame()->GetTitle(), "Presets Were Not Imported From Zip File!");

    // The import itself fails.
    archive.accept = true;
    archive.importSucceeds = false;
    gui()->filesDropped ({ zip.getFullPathName() }, 0, 0);
    gui()->OnDialogResult ("importPresetName", 1, {});
    // One entry for the whole test: the cancelled and the refused attempt left none, and this one
    // is recorded although it failed.
    EXPECT_EQ (archive.imported.size(), 1);
    EXPECT_EQ (shownDialog(), "errorImporting");
}

TEST_F (MessagesTest, AModifiedSoundAsksBeforeTheDroppedPresetReplacesIt)
{
    makeWithEngine();
    const auto preset = writePresetFile ("Warm");
    // The preferences are one object shared by the whole process, so the option is put back at the
    // end of the test.
    OxPrefs::getInstance()->bAskToSave = true;
    gui()->SetDirty (true, false);

    gui()->filesDropped ({ preset.getFullPathName() }, 0, 0);
    ASSERT_EQ (shownDialog(), "droppedPresetFile");
    // The path travels with the dialog as its user data and comes back as the third argument of
    // OnDialogResult().
    EXPECT_EQ (gui()->GetMessageBox()->GetUserData().toString(), preset.getFullPathName());
    EXPECT_NE (currentLocation(), preset.getFullPathName()) << "nothing loads before the answer";

    // "No": the changes go and the file loads.
    gui()->OnDialogResult ("droppedPresetFile", 2, preset.getFullPathName());
    EXPECT_EQ (currentLocation(), preset.getFullPathName());
    EXPECT_FALSE (gui()->IsDirty());
    OxPrefs::getInstance()->bAskToSave = false;
}

TEST_F (MessagesTest, ADamagedPresetFileLeavesTheSoundAsItWas)
{
    makeWithEngine();
    const auto good = writePresetFile ("Warm");
    // A known preset is loaded first, so that there is a location and a module state which the
    // damaged file could spoil.
    ASSERT_TRUE (gui()->OnLoadFile (good.getFullPathName()));
    const auto sound = moduleSound (*processor);

    const auto damaged = makeFile ("Broken.haldenpreset", "this is no preset");
    LogCapture log;
    EXPECT_FALSE (gui()->OnLoadFile (damaged.getFullPathName()));
    EXPECT_EQ (currentLocation(), good.getFullPathName());
    // Compares the module's state as well as the location, because a load that failed halfway
    // could leave the name right and the sound changed.
    EXPECT_EQ (moduleSound (*processor), sound);
    EXPECT_TRUE (log.contains ("GuiManager::OnLoadFile -> " + damaged.getFullPathName()));
}

TEST_F (MessagesTest, APresetFromTheUserFolderIsNotOfferedTheSaveWindow)
{
    makeWithEngine();
    const auto outside = writePresetFile ("Warm");
    const auto database = PresetDB::GetInstance();
    ASSERT_NE (database, nullptr);
    // Below the user folder the path reads collection, category, file: "User Presets", "Pads",
    // "Warm". The file is a copy of the outside one, so the location is the only difference from a
    // preset that does get the save window.
    const auto inside = juce::File (database->GetUserPresetFolder()).getChildFile ("User Presets/Pads/Warm.haldenpreset");
    ASSERT_TRUE (inside.getParentDirectory().createDirectory());
    ASSERT_TRUE (outside.copyFileTo (inside));

    const int windows = saveWindowRequests();
    ASSERT_TRUE (gui()->OnLoadFile (inside.getFullPathName()));
    EXPECT_EQ (saveWindowRequests(), windows);
}

//==============================================================================
TEST_F (MessagesTest, TwoMidiBlocksBeforeTheMessageThreadRunsFlashTheLampOnce)
{
    makeWithEngine();
    editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // NotifyMidiActivity() has an effect only while the shell counts as showing, and that state is
    // updated through the message loop. Notifying earlier would test nothing.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return gui()->IsShowingForAudioThread(); }, 2000));

    auto* midiItem = dynamic_cast<MIDIButton*> (gui()->GetToolbar()->GetItem (14));
    ASSERT_NE (midiItem, nullptr);
    ASSERT_NE (midiItem->GetLamp(), nullptr);
    const int before = midiActivityShown();
    // Makes the later check for 30 meaningful: the flash itself has to set that time, it must not
    // have been there before.
    ASSERT_NE (midiItem->GetLamp()->GetOnTime(), 30);

    // Both calls come from another thread and are finished before any message is pumped. The
    // second therefore finds the first still pending and must not lead to a flash of its own.
    std::thread audio ([this] { gui()->NotifyMidiActivity(); gui()->NotifyMidiActivity(); });
    audio.join();
    EXPECT_TRUE (pumpMessagesUntil ([this, before] { return midiActivityShown() > before; }, 2000));
    // The wait above ends with the first flash. These 120 ms give a wrong second one time to show
    // up before the count is compared.
    pumpMessagesFor (120);
    EXPECT_EQ (midiActivityShown(), before + 1);
    EXPECT_EQ (midiItem->GetLamp()->GetOnTime(), 30) << "a 30 ms flash";

    // Off screen the audio thread raises nothing.
    editor->setVisible (false);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! gui()->IsShowingForAudioThread(); }, 2000));
    gui()->NotifyMidiActivity();
    pumpMessagesFor (120);
    EXPECT_EQ (midiActivityShown(), before + 1);
    // A flag left up while hidden would make the lamp flash later for input that is long over.
    EXPECT_FALSE (gui()->midiActivityPending.load());
}

TEST_F (MessagesTest, WithoutAModuleTheModuleJobsWaitAndTheCommandLineJobIsDropped)
{
    // No module file was installed, so the processor starts without an engine.
    processor = makeProcessor (services());
    ASSERT_NE (processor, nullptr);
    ASSERT_FALSE (core()->HasModule());

    // Setting the flags by hand starts nothing. The toolbar refresh below brings on the update
    // that looks at them.
    gui()->loadLastSessionPreset = true;
    gui()->loadGlobalMappings = true;
    gui()->loadPluginMappings = true;
    gui()->loadCommandLinePreset = true;
    gui()->RequestToolbarRefresh();
    pumpMessagesFor (100);

    // The three module jobs keep their flags, so they can still run once a module is there. The
    // command line job has its flag taken down without a module.
    EXPECT_TRUE (gui()->loadLastSessionPreset.load());
    EXPECT_TRUE (gui()->loadGlobalMappings.load());
    EXPECT_TRUE (gui()->loadPluginMappings.load());
    EXPECT_FALSE (gui()->loadCommandLinePreset.load());
}

TEST_F (MessagesTest, AToolbarRefreshAskedForOnTheAudioThreadOnlyRaisesAFlagThatTheMessageThreadPicksUp)
{
    processor = makeProcessor (services());
    ASSERT_NE (processor, nullptr);
    auto* toolbar = gui()->GetToolbar();
    ASSERT_NE (toolbar, nullptr);
    // The shell's own asynchronous update (a private base, reached here by a cast).
    auto& shellUpdate = (juce::AsyncUpdater&) *gui();
    // Updates left over from the start have to be through first. Otherwise the later check could
    // not tell whether the audio thread had posted one.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shellUpdate.isUpdatePending(); }));
    const auto refreshed = std::make_shared<int> (0);
    toolbar->onItemStatesUpdated = [refreshed] { ++*refreshed; };
    const int refreshes = *refreshed;

    // The audio thread, as when the host's tempo changes: posting a message
    // there would lock the message queue and allocate.
    std::thread ([this]
    {
        // Marks this thread as being inside an audio block for as long as the object lives, so
        // RequestToolbarRefresh() takes its audio path.
        const OxComponent::ScopedAudioBlock block;
        gui()->RequestToolbarRefresh();
    }).join();

    // join() has already returned, so the request is complete, and no messages were pumped since.
    // An update that was posted would still be pending here.
    EXPECT_FALSE (shellUpdate.isUpdatePending()) << "a message was posted from the audio thread";
    // The refresh still has to happen, although no message announced it: the message thread finds
    // the flag by itself while messages are pumped.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return *refreshed > refreshes; }));
}

TEST_F (MessagesTest, JobsRunInTheirOrderInOneUpdate)
{
    makeWithEngine();
    // The jobs are set up directly as pending state, so that the one refresh request below finds
    // all of them waiting at once.
    gui()->zoom = 1.2;
    gui()->delayedZoomPending = true;
    gui()->midiActivityPending = true;
    gui()->SetStartupError ("Module missing", "The sound module could not be started.");
    const int flashes = midiActivityShown();

    LogCapture log;
    gui()->RequestToolbarRefresh();
    pumpMessagesFor (100);

    const auto lines = log.snapshot();
    // -1 means "not found". The check for 0 or more has to come with the comparison, because a
    // missing zoom line at -1 would let an error line at any place pass as later.
    int zoomLine = -1, errorLine = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        // Only the beginning is compared, so whatever follows the 1.2 in the log line does not
        // matter.
        if (lines[i].startsWith ("Doing delayed zoom of 1.2"))
            zoomLine = i;

        if (lines[i] == "MsgDlg: Module missing. Body => The sound module could not be started.")
            errorLine = i;
    }

    EXPECT_GE (zoomLine, 0);
    EXPECT_GT (errorLine, zoomLine);
    EXPECT_EQ (midiActivityShown(), flashes + 1);
    EXPECT_EQ (shownDialog(), "startupError");

    // Shown once.
    gui()->GetMessageBox()->GetFrame()->Close();
    gui()->RequestToolbarRefresh();
    pumpMessagesFor (50);
    EXPECT_EQ (shownDialog(), "");
}

//==============================================================================
TEST_F (MessagesTest, TheCommandTableDescribesEachCommandAsItsTableSays)
{
    makeWithEngine();

    struct Row
    {
        int id;
        const char* name;
        const char* description;
        const char* category;
        const char* key;
    };

    // The rows stand in the order of their ids, 0x7000 to 0x700F, which makes 16. New Preset and
    // Save Preset each appear twice, with the same texts but separate ids and keys, the second one
    // with shift.
    const Row rows[] = {
        { 0x7000, "New Preset", "Create a blank preset", "Presets", "ctrl + N" },
        { 0x7001, "New Preset", "Create a blank preset", "Presets", "ctrl + shift + N" },
        { 0x7002, "Save Preset", "Save the current preset", "Presets", "ctrl + S" },
        { 0x7003, "Save Preset", "Save the current preset", "Presets", "ctrl + shift + S" },
        { 0x7004, "Undo", "Undo the last operation", "Application", "ctrl + Z" },
        { 0x7005, "Redo", "Redo the last undone operation", "Application", "ctrl + Y" },
        { 0x7006, "Show/Hide MIDI Mapping", "Show/Hide MIDI Mapping.", "Application", "ctrl + 2" },
        { 0x7007, "Show/Hide MPE Mapping", "Show/Hide MPE Mapping", "Application", "ctrl + 1" },
        { 0x7008, "Zoom to 100%", "Zoom To default of 100%.", "Application", "0" },
        { 0x7009, "Zoom In", "Zoom in.", "Application", "ctrl + =" },
        { 0x700A, "Zoom Out", "Zoom out.", "Application", "ctrl + -" },
        { 0x700B, "Next Preset", "Move to next preset.", "Presets", "ctrl + cursor right" },
        { 0x700C, "Previous Preset", "Move to the previous preset.", "Presets", "ctrl + cursor left" },
        { 0x700D, "Show/Hide QWERTY Keyboard", "Show/Hide QWERTY Keyboard.", "Application", "ctrl + K" },
        { 0x700E, "Show/Hide Cables", "Show/Hide all cables.", "Application", "ctrl + D" },
        { 0x700F, "MIDI Panic!", "MIDI Panic!", "Application", "ctrl + M" },
    };

    juce::Array<juce::CommandID> ids;
    gui()->getAllCommands (ids);
    // The loop below uses the same index for ids and rows, so a different count has to end the
    // test here.
    ASSERT_EQ (ids.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        const auto& row = rows[i];
        EXPECT_EQ (ids[i], row.id) << "ascending order";

        juce::ApplicationCommandInfo info (row.id);
        gui()->getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.name) << row.id;
        EXPECT_EQ (info.description, row.description) << row.id;
        EXPECT_EQ (info.categoryName, row.category) << row.id;
        // The key is read by index in the next line, so its presence has to be certain first.
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << row.id;
        EXPECT_EQ (info.defaultKeypresses[0].getTextDescription(), row.key) << row.id;
    }

    // Outside the range the record stays untouched.
    juce::ApplicationCommandInfo outside (0x7010);
    gui()->getCommandInfo (0x7010, outside);
    EXPECT_TRUE (outside.shortName.isEmpty());
    EXPECT_TRUE (outside.defaultKeypresses.isEmpty());
    EXPECT_EQ (gui()->getNextCommandTarget(), gui());
}

TEST_F (MessagesTest, SaveUndoAndRedoAreEnabledOnlyWhenTheyCanAct)
{
    makeWithEngine();

    // getCommandInfo() reports a command that cannot act through the isDisabled flag. The lambda
    // asks anew on each call, so it follows the state set just before.
    const auto enabled = [this] (int id)
    {
        juce::ApplicationCommandInfo info (id);
        gui()->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    struct Case
    {
        bool dirty;
        bool withId;
        bool save, saveWithId;
    };

    // All four combinations of modified and having an id. 0x7002 needs a modified sound; 0x7003
    // needs the id as well. A modified sound without an id therefore enables the first and not the
    // second.
    for (const auto& c : { Case { false, false, false, false }, Case { true, false, true, false },
                           Case { true, true, true, true }, Case { false, true, false, false } })
    {
        // The current record is copied, changed in one field and set back, so its other fields
        // keep their values.
        auto info = presets()->GetCurrentPreset();
        info.presetID = c.withId ? "0123456789abcdef0123456789abcdef" : "";
        presets()->SetCurrentPresetInfo (info);
        // Written directly, without the other work that SetDirty() may do.
        gui()->dirty = c.dirty;
        EXPECT_EQ (enabled (0x7002), c.save) << c.dirty << c.withId;
        EXPECT_EQ (enabled (0x7003), c.saveWithId) << c.dirty << c.withId;
    }

    // With an empty history there is nothing to undo or redo, whatever happened while the instance
    // was set up.
    gui()->GetUndoManager().clearUndoHistory();
    EXPECT_FALSE (enabled (0x7004));
    EXPECT_FALSE (enabled (0x7005));

    // The other 12 commands do not depend on this state: they are enabled even now, with an
    // unmodified sound and an empty undo history.
    for (int id : { 0x7000, 0x7001, 0x7006, 0x7007, 0x7008, 0x7009, 0x700A, 0x700B, 0x700C, 0x700D, 0x700E, 0x700F })
        EXPECT_TRUE (enabled (id)) << id;
}

TEST_F (MessagesTest, PanicReachesTheModuleAsMessage43AndOutOfRangeIdsAreNotPerformed)
{
    makeWithEngine();
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    // The engine may have received messages while it was loading, so the count is compared with
    // this value.
    const int messages = calls->messageCount;

    using Info = juce::ApplicationCommandTarget::InvocationInfo;
    EXPECT_TRUE (gui()->perform (Info (0x700F)));
    EXPECT_EQ (calls->messageCount, messages + 1);
    EXPECT_EQ (calls->lastMessageCode, 43);

    struct Case
    {
        int id;
        bool performed;
    };

    // 0x6FFF and 0x7010 lie just outside the table on either side. 0x700E lies inside it and is
    // listed as enabled, yet perform() answers false for it. The three zoom commands answer true.
    for (const auto& c : { Case { 0x6FFF, false }, Case { 0x7010, false }, Case { 0x700E, false },
                           Case { 0x7008, true }, Case { 0x7009, true }, Case { 0x700A, true } })
        EXPECT_EQ (gui()->perform (Info (c.id)), c.performed) << c.id;
}

TEST_F (MessagesTest, PanicWithoutAModuleDoesNothingAndStillSucceeds)
{
    processor = makeProcessor (services());
    ASSERT_NE (processor, nullptr);
    ASSERT_FALSE (core()->HasModule());
    // True means that the command was handled, even though there was no engine to send the message
    // to.
    EXPECT_TRUE (gui()->perform (juce::ApplicationCommandTarget::InvocationInfo (0x700F)));
}

//==============================================================================
TEST_F (MessagesTest, ARealCollectionArchiveIsCheckedNamedAndImportedIntoTheUserFolder)
{
    makeWithEngine();
    archive.uninstall(); // the preset database's own inspections and import

    const auto preset = writePresetFile ("Warm");
    const auto zip = home.getHome().getChildFile ("Downloads").getChildFile ("Strings.zip");

    {
        // The block closes the stream before the drop, so the archive is completely on disk when
        // the shell opens it.
        juce::ZipFile::Builder builder;
        // The second argument is the compression level, the third the path inside the archive. One
        // folder above the preset is the layout that is accepted here.
        builder.addFile (preset, 9, "Pads/Warm.haldenpreset");
        zip.deleteFile();
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    gui()->filesDropped ({ zip.getFullPathName() }, 0, 0);
    ASSERT_EQ (shownDialog(), "importPresetName");
    auto* box = gui()->GetMessageBox();
    EXPECT_EQ (box->GetBodyLabel().getText(), "Import this collection of 1 presets?");
    // The entries begin with a category folder, so the suggestion comes from the file name
    // Strings.zip. In the next test the archive has one more level, and its top folder gives the
    // name.
    EXPECT_EQ (box->GetTextEditor()->getText(), "Strings");

    // The user presses "Import".
    juce::Button* importButton = nullptr;

    // The box has three buttons and hides those a dialog does not use, so the right one is found
    // by its text among the visible ones.
    for (int i = 0; i < 3; ++i)
        if (auto* b = box->GetButton (i); b != nullptr && b->isVisible() && b->getButtonText() == "Import")
            importButton = b;

    ASSERT_NE (importButton, nullptr);
    // Pressing the button takes the whole way through the box to the shell, where other tests call
    // OnDialogResult() themselves.
    box->buttonClicked (importButton);
    pumpMessagesFor (50);

    const auto database = PresetDB::GetInstance();
    ASSERT_NE (database, nullptr);
    // The collection name from the dialog becomes the top folder, and the path inside the archive
    // is kept below it: Strings, then Pads/Warm.haldenpreset.
    const auto imported = juce::File (database->GetUserPresetFolder()).getChildFile ("Strings/Pads/Warm.haldenpreset");
    EXPECT_TRUE (imported.existsAsFile());
    EXPECT_EQ (shownDialog(), "") << "no error after a successful import";

    // An archive of the wrong depth is refused with the database's reason.
    const auto flat = home.getHome().getChildFile ("Downloads").getChildFile ("Flat.zip");

    {
        juce::ZipFile::Builder builder;
        // The same preset without a folder above it, so the depth is the only thing wrong with
        // this archive.
        builder.addFile (preset, 9, "Warm.haldenpreset");
        juce::FileOutputStream out (flat);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    gui()->filesDropped ({ flat.getFullPathName() }, 0, 0);
    EXPECT_EQ (shownDialog(), "wrongZipFile");
    EXPECT_TRUE (box->GetBodyLabel().getText().startsWith ("Zip file has incorrect folder structure for presets!"));
}

TEST_F (MessagesTest, AnImportThatWouldReplaceExistingPresetsNamesThemAndAsksFirst)
{
    makeWithEngine();
    archive.uninstall(); // the preset database's own inspections and import

    const auto database = PresetDB::GetInstance();
    ASSERT_NE (database, nullptr);
    // The preset that the import would overwrite. Its file name matches an entry of the archive,
    // collection and category included.
    const auto mine = juce::File (database->GetUserPresetFolder()).getChildFile ("User Presets/Bass/My First.haldenpreset");
    const auto theirs = writePresetFile ("Theirs");
    ASSERT_TRUE (mine.getParentDirectory().createDirectory());
    ASSERT_TRUE (writePresetFile ("My First").copyFileTo (mine));

    // A backup of someone else's user folder: its top folder is "User Presets".
    const auto zip = home.getHome().getChildFile ("Downloads").getChildFile ("backup.zip");
    {
        juce::ZipFile::Builder builder;
        // Both entries carry the content of "Theirs" under other file names. The display name
        // stored in the file therefore tells whose preset is on disk: "My First" before a
        // replacement, "Theirs" after it.
        builder.addFile (theirs, 9, "User Presets/Bass/My First.haldenpreset");
        builder.addFile (theirs, 9, "User Presets/Bass/Second.haldenpreset");
        juce::FileOutputStream out (zip);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    const auto readName = [&] { return database->ReadPresetDisplayName (mine); };
    auto* box = gui()->GetMessageBox();

    const auto press = [&] (const juce::String& text)
    {
        for (int i = 0; i < 3; ++i)
            if (auto* b = box->GetButton (i); b != nullptr && b->isVisible() && b->getButtonText() == text)
                return box->buttonClicked (b);

        // Reached when no visible button has the text. Without it a renamed button would go
        // unnoticed here and show up as a confusing failure further on.
        ADD_FAILURE() << "no button " << text;
    };

    const auto dropAndImport = [&]
    {
        gui()->filesDropped ({ zip.getFullPathName() }, 0, 0);
        ASSERT_EQ (shownDialog(), "importPresetName");
        EXPECT_EQ (box->GetTextEditor()->getText(), "User Presets");
        // Answers the first question with the suggested name. As that name is an existing
        // collection with a matching preset, the second question follows instead of the import.
        gui()->OnDialogResult ("importPresetName", 1, {});
    };

    // Import, then No: the question names the preset, nothing is written.
    dropAndImport();
    ASSERT_EQ (shownDialog(), "replaceExistingPresets");
    EXPECT_EQ (box->GetFrame()->GetTitle(), "Replace existing presets?");
    EXPECT_TRUE (box->GetBodyLabel().getText().contains ("Bass/My First")) << box->GetBodyLabel().getText();
    // "Second" is in the archive but not yet in the user folder. Nothing would be lost by writing
    // it, so the question does not mention it.
    EXPECT_FALSE (box->GetBodyLabel().getText().contains ("Second"));
    EXPECT_EQ (readName(), "My First") << "nothing replaced before the answer";
    press ("No");
    pumpMessagesFor (50);
    EXPECT_EQ (readName(), "My First");
    EXPECT_FALSE (mine.getSiblingFile ("Second.haldenpreset").exists()) << "No imports nothing";

    // Closed without an answer: the same.
    dropAndImport();
    ASSERT_EQ (shownDialog(), "replaceExistingPresets");
    // This click is posted, unlike press(), so it takes effect while the messages below are
    // pumped.
    box->GetFrame()->GetCloseButton()->triggerClick();
    pumpMessagesFor (50);
    EXPECT_EQ (readName(), "My First");

    // Yes: imported, the browser shows the collection.
    dropAndImport();
    ASSERT_EQ (shownDialog(), "replaceExistingPresets");
    press ("Yes");
    pumpMessagesFor (50);
    EXPECT_EQ (readName(), "Theirs");
    // After "Yes" the whole archive is imported, including the preset that was not in conflict.
    EXPECT_TRUE (mine.getSiblingFile ("Second.haldenpreset").existsAsFile());
    EXPECT_EQ (shownDialog(), "") << "no error after a successful import";
    EXPECT_EQ (presets()->GetCollection(), "User Presets");
}
