// The General preference page: the typed preset folder (checked before
// anything is made), the folder chooser and default button, logging, and
// clearing the cached files.
#include "PreferencePanelFixture.h"

#include "core/TimeStampLogger.h"
#include "editor/GeneralPrefs.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

#include <unistd.h>

using namespace halden::test;

namespace
{
// Tests that work on the page itself call start() first and then page(). The fixture does not
// create the outside folder, so the tests that need it make it and remove it again. It does not
// lie below the test's home, and clearing the home would not reach it.
class GeneralPrefsTest : public PreferencePanelFixture
{
protected:
    GeneralPrefs& page()
    {
        showPanel();
        auto* general = currentPage<GeneralPrefs>();
        // An ASSERT_ macro returns without a value, so it cannot be used in a function that
        // returns a reference. EXPECT_NE records the failure instead.
        EXPECT_NE (general, nullptr);
        return *general;
    }

    /** Types a path into the folder field and presses Return. */
    void type (GeneralPrefs& general, const juce::String& text)
    {
        // The label creates its text editor in showEditor(), so the pointer can only be fetched
        // after that call. The ASSERT_ leaves this helper alone; the calling test runs on.
        general.folderField.showEditor();
        auto* textEditor = general.folderField.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        // False means "do not discard": the label takes over the typed text and reports the
        // change, as it does on Return. With true the typed path would be dropped and the page
        // would never hear of it.
        general.folderField.hideEditor (false);
    }

    // Asks the database anew on each call, so a value kept from before an action can be compared
    // with the state after it. The folder comes back with a trailing slash.
    juce::String userFolder() const { return PresetDB::GetInstance()->GetUserPresetFolder(); }

    // The process id in the name keeps test programs that run at the same time from sharing or
    // deleting each other's folder.
    juce::File outside { juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("halden-outside-" + juce::String (::getpid())) };
};

// juce::File drops a trailing slash, while the database and the settings keep one. For a folder
// /home/u/Chosen this gives "/home/u/Chosen/", which can be compared with userFolder() directly.
juce::String withSlash (const juce::File& folder)
{
    return folder.getFullPathName() + "/";
}
} // namespace

TEST_F (GeneralPrefsTest, TypedFoldersAreCheckedBeforeAnythingIsMade)
{
    const auto h = home.getHome();
    // Given a null buffer, realpath() allocates the result, so the text is copied into a String
    // before free(). It resolves links and needs a path that exists. That is why it is applied to
    // the home folder, and children that may not exist yet are appended to its result.
    const auto real = [] (const juce::File& f) { char* r = ::realpath (f.getFullPathName().toRawUTF8(), nullptr); juce::String s (r); ::free (r); return juce::File (s); };
    const auto realHome = real (h);
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (h.getChildFile ("Existing").createDirectory());
    ASSERT_TRUE (h.getChildFile ("notes.txt").replaceWithText ("x"));
    // The object is the target and the argument is the link: out-link appears in home and points
    // to the outside folder. The next line makes in-link in the same way, pointing to Existing.
    ASSERT_TRUE (outside.createSymbolicLink (h.getChildFile ("out-link"), true));
    ASSERT_TRUE (h.getChildFile ("Existing").createSymbolicLink (h.getChildFile ("in-link"), true));

    struct Case
    {
        const char* name;
        juce::String typed;
        juce::File expected; // File() for a refusal
    };

    // Accepted paths come back trimmed and with links resolved, so in-link/Sub is expected as
    // Existing/Sub below the resolved home. In the ".." row, the first ".." leads from Existing to
    // home and the second to its parent, so "escape" would land beside home. Home itself is
    // refused although it is not outside.
    const Case cases[] =
    {
        { "an existing folder in home", h.getChildFile ("Existing").getFullPathName(), realHome.getChildFile ("Existing") },
        { "a new folder two levels down", h.getChildFile ("New/Deeper").getFullPathName(), realHome.getChildFile ("New/Deeper") },
        { "spaces round the path", "  " + h.getChildFile ("Existing").getFullPathName() + "  ", realHome.getChildFile ("Existing") },
        { "a link inside home to a folder inside it", h.getChildFile ("in-link/Sub").getFullPathName(), realHome.getChildFile ("Existing/Sub") },
        { "empty", "", {} },
        { "relative", "Presets/Mine", {} },
        { "a tilde path", "~/Presets", {} },
        { "climbing out with ..", h.getChildFile ("Existing").getFullPathName() + "/../../escape", {} },
        { "a file", h.getChildFile ("notes.txt").getFullPathName(), {} },
        { "below a file", h.getChildFile ("notes.txt/sub").getFullPathName(), {} },
        { "home itself", h.getFullPathName(), {} },
        { "outside home", outside.getChildFile ("Presets").getFullPathName(), {} },
        { "through a link that leads out of home", h.getChildFile ("out-link/Presets").getFullPathName(), {} },
        { "the link that leads out itself", h.getChildFile ("out-link").getFullPathName(), {} },
        { "the root", "/", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String reason;
        EXPECT_EQ (CheckTypedPresetFolder (c.typed, h, reason), c.expected);
        // A reason has to be given exactly when the folder is refused. An accepted path with a
        // reason fails here, and so does a refusal without one.
        EXPECT_EQ (reason.isEmpty(), c.expected != juce::File()) << reason;
    }

    // The "New/Deeper" row was accepted, so a check that created folders would have left New
    // behind.
    EXPECT_FALSE (h.getChildFile ("New").exists()) << "checking makes nothing";
    outside.deleteRecursively();
}

TEST_F (GeneralPrefsTest, TypingAFolderMakesItOrRefusesItUntouched)
{
    start();
    ASSERT_TRUE (outside.createDirectory());
    auto& general = page();
    // The folder in use at the start; the field has to show the same text, trailing slash
    // included.
    const auto before = userFolder();
    EXPECT_EQ (general.folderField.getText(), before);

    struct Case
    {
        const char* name;
        juce::String typed;
        bool accepted;
        // A path that must still be missing after the refusal; File() skips that check. The
        // factory folder row leaves it empty, because whether that folder exists says nothing
        // about the refusal.
        juce::File mustNotExist;
    };

    const auto h = home.getHome();
    // The accepted row comes last, so the three refusals all run against the folder in use at the
    // start.
    const Case cases[] =
    {
        { "outside home", outside.getChildFile ("Taken").getFullPathName(), false, outside.getChildFile ("Taken") },
        { "out through ..", h.getFullPathName() + "/../halden-dotdot", false, h.getParentDirectory().getChildFile ("halden-dotdot") },
        { "the factory preset folder", PresetDB::GetInstance()->GetFactoryPresetFolder(), false, {} },
        { "a new folder in home", h.getChildFile ("My Presets/Leads").getFullPathName(), true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto previous = userFolder();
        type (general, c.typed);

        if (c.accepted)
        {
            EXPECT_EQ (shownBox(), "");
            // The typed path has two new levels, "My Presets" and "Leads", and both have to be
            // there afterwards.
            EXPECT_TRUE (juce::File (c.typed).isDirectory()) << "made with its parents";
            EXPECT_EQ (userFolder(), withSlash (juce::File (c.typed)));
            // The setting is read while the panel is still open, so the new folder has to be
            // stored at once and not when the panel closes.
            EXPECT_EQ (storedSetting (home, "UserPresetFolder"), withSlash (juce::File (c.typed)));
        }
        else
        {
            // shownBox() gives the dialog's id and its title joined by ": ", or an empty string
            // when no box is up.
            EXPECT_EQ (shownBox(), "invalid_folder: Unable To Set Folder!");
            EXPECT_EQ (shownBoxBody(), "Selected folder was not allowed. Reverting to previous folder.");
            EXPECT_EQ (userFolder(), previous);
            EXPECT_EQ (general.folderField.getText(), previous) << "the field shows the folder in use again";

            if (c.mustNotExist != juce::File())
            {
                EXPECT_FALSE (c.mustNotExist.exists()) << "nothing is made for a refused path";
            }
        }

        // A box left open would be read by the next row as its own result.
        dismissBox();
    }

    outside.deleteRecursively();
}

TEST_F (GeneralPrefsTest, BrowseAndDefaultSetTheFolderOrSayWhy)
{
    start();
    auto& general = page();
    const auto chosen = home.getHome().getChildFile ("Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    // Read before the first row runs, so the last row compares against a value that the folder
    // changes in between cannot have influenced.
    const auto defaultFolder = PresetDB::GetInstance()->GetDefaultPresetFolder();

    struct Case
    {
        const char* name;
        juce::TextButton* button;
        juce::File answer;          // what the chooser returns; File() cancels
        juce::String folderAfter;   // "" = unchanged
        juce::String box;
    };

    // The rows build on each other. "a folder" moves the setting to Chosen, the refused factory
    // folder has to leave it there, and the default button then has a real change to make.
    const Case cases[] =
    {
        { "cancelled", &general.browseButton, {}, "", "" },
        { "a folder", &general.browseButton, chosen, withSlash (chosen), "" },
        { "the factory folder", &general.browseButton, juce::File (PresetDB::GetInstance()->GetFactoryPresetFolder()), "", "invalid_folder: Unable To Set Folder!" },
        { "back to the default", &general.defaultButton, {}, defaultFolder, "" },
    };

    bool chooserOpenSeen = false;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The handler is set anew in each row because it captures the row by reference. It runs in
        // place of a real folder dialog, while the page is still inside its click handling, which
        // is the moment to look at modalChooserOpen.
        files->chooseFolder = [&] (const juce::File& start)
        {
            EXPECT_EQ (withSlash (start), userFolder()) << "starts in the folder in use";
            chooserOpenSeen = gui()->modalChooserOpen.load();
            return c.answer;
        };

        // The factory folder may not exist in the test's home. It is made here so that the refusal
        // is due to which folder it is and not to its being missing.
        if (c.answer != juce::File() && ! c.answer.isDirectory())
            c.answer.createDirectory();

        const auto previous = userFolder();
        // Calling the listener method directly handles the click before it returns, so no messages
        // have to be pumped before the checks.
        general.buttonClicked (c.button);

        // An empty folderAfter means that the folder from before the click has to stay, as when
        // the chooser is cancelled.
        const auto expected = c.folderAfter.isEmpty() ? previous : c.folderAfter;
        EXPECT_EQ (userFolder(), expected);
        EXPECT_EQ (general.folderField.getText(), expected);
        EXPECT_EQ (shownBox(), c.box);
        EXPECT_FALSE (gui()->modalChooserOpen.load()) << "controls talk to the module again";
        dismissBox();
    }

    EXPECT_TRUE (chooserOpenSeen) << "controls send nothing to the module while the chooser is open";
}

TEST_F (GeneralPrefsTest, TheLogToggleStartsAndStopsTheLogAtOnce)
{
    start();
    auto& general = page();
    const auto logs = home.getProductFolder().getChildFile ("Logs");

    // Switching off first makes the later switch to on a real change, since a button sends no
    // notification when its state stays the same. The synchronous notification lets the page react
    // before the call returns, so the checks can follow directly.
    general.logToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (prefs()->LoggingOn);
    EXPECT_FALSE (TimeStampLogger::HasActiveWriter());
    EXPECT_FALSE (general.logFolderButton.isEnabled());

    const int filesBefore = logs.getNumberOfChildFiles (juce::File::findFiles);
    general.logToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (prefs()->LoggingOn);
    EXPECT_TRUE (general.logFolderButton.isEnabled());
    // The log file is asked for only once a writer is known to exist, so a missing writer ends the
    // test here.
    ASSERT_TRUE (TimeStampLogger::HasActiveWriter());
    EXPECT_TRUE (TimeStampLogger::GetActiveLogFile().existsAsFile());
    EXPECT_GE (logs.getNumberOfChildFiles (juce::File::findFiles), filesBefore) << "a new log file";
}

TEST_F (GeneralPrefsTest, ClearingTheCacheKeepsLoggingAsItWasAndTheUnsavedSession)
{
    struct Case
    {
        const char* name;
        bool logging;
        bool lastSession;
    };

    // All rows run on one instance, so each starts from the state the previous one left: logging
    // goes from on to off and on again. The second row removes the log folder, and the third shows
    // that logging works after that.
    const Case cases[] =
    {
        { "logging on", true, false },
        { "logging off", false, false },
        { "logging on, an unsaved last session waiting", true, true },
    };

    start();
    auto& general = page();
    const auto logs = home.getProductFolder().getChildFile ("Logs");
    const auto cache = home.getProductFolder().getChildFile ("Cache");
    const auto lastSession = PresetManager::GetLastSessionFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This sets the preference without going through the toggle, so UpdateFromPrefs() has to
        // bring the page into line before the button is used.
        prefs()->SetLoggingOn (c.logging, true);
        general.UpdateFromPrefs();

        // The row's name makes the marker unique. Finding it in the log after clearing would mean
        // that the old file was kept or continued.
        const auto marker = "before clearing " + juce::String (c.name);
        juce::Logger::writeToLog (marker);
        const auto oldLog = TimeStampLogger::GetActiveLogFile();

        // Clearing empties the cache, so its contents are laid out again for each row: a plain
        // file, a file in a subfolder and a file with a leading dot. create() also makes the
        // missing Images folder.
        ASSERT_TRUE (cache.createDirectory());
        ASSERT_TRUE (cache.getChildFile ("OxSoundsThumb.db").replaceWithText ("thumbs"));
        ASSERT_TRUE (cache.getChildFile ("Images/a.png").create());
        ASSERT_TRUE (cache.getChildFile (".hidden").replaceWithText ("h"));

        if (c.lastSession)
        {
            ASSERT_TRUE (lastSession.replaceWithText ("the last session's sound"));
        }

        // triggerClick() only posts the click, so messages are pumped until the box appears.
        // Checking straight away would look at the uncleared cache.
        general.clearButton.triggerClick();
        pumpMessagesUntil ([&] { return shownBox().isNotEmpty(); });

        EXPECT_EQ (shownBox(), "delCacheFiles: Cleared Cache!");
        EXPECT_EQ (shownBoxBody(), "Your cached files have been cleared.");
        EXPECT_EQ (prefs()->LoggingOn, c.logging);
        EXPECT_EQ (TimeStampLogger::HasActiveWriter(), c.logging);

        if (c.logging)
        {
            const auto newLog = TimeStampLogger::GetActiveLogFile();
            ASSERT_TRUE (newLog.existsAsFile());
            EXPECT_FALSE (newLog.loadFileAsString().contains (marker)) << "a fresh log file";
            EXPECT_EQ (logs.getNumberOfChildFiles (juce::File::findFiles), 1) << "the old logs are gone";

            // The new log may have the same path as the old one. The old path then has to exist,
            // and the missing marker alone shows that the file was started afresh.
            if (oldLog != newLog)
            {
                EXPECT_FALSE (oldLog.exists());
            }
        }
        else
        {
            EXPECT_FALSE (logs.exists()) << "logging stays off, and no log folder comes back";
        }

        EXPECT_FALSE (cache.getChildFile ("OxSoundsThumb.db").exists());
        EXPECT_FALSE (cache.getChildFile ("Images").exists());
        EXPECT_FALSE (cache.getChildFile (".hidden").exists());
        EXPECT_EQ (lastSession.existsAsFile(), c.lastSession) << "an unsaved session is not cache";
        // Removed after the check so that no row finds a session file it did not write itself.
        lastSession.deleteFile();
        dismissBox();
    }
}

TEST_F (GeneralPrefsTest, TheLastPresetToggleShowsOnlyInTheStandaloneProgram)
{
    for (const bool isStandalone : { false, true })
    {
        SCOPED_TRACE (isStandalone ? "standalone" : "plug-in");

        // Set before start(), so that the instance is created with the program already counting as
        // standalone.
        if (isStandalone)
            standalone = std::make_unique<ScopedStandaloneProgram>();

        start();
        auto& general = page();
        EXPECT_EQ (general.lastPresetToggle.isVisible(), isStandalone);
        // The option is on by default in both passes, even in the plug-in, where the toggle is
        // hidden.
        EXPECT_TRUE (general.lastPresetToggle.getToggleState());

        general.lastPresetToggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE (prefs()->LoadLastPresetStandalone);
        // The panel is closed before the stored value is read; the preference in memory was
        // already checked above.
        closePanel();
        EXPECT_EQ (storedSetting (home, "LoadLastPresetStandalone"), "0");

        // Ends this pass's instance so that the next start() begins anew. The test framework calls
        // TearDown() once more at the end, so it has to bear a second call. The settings file goes
        // too: it now holds "0", and the second pass expects the toggle to be on.
        TearDown();
        home.getSettingsFile().deleteFile();
    }
}
