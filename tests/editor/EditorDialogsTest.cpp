// The answers to the editor shell's prompts, with the demo engine and five
// listed presets: save-changes before a blank patch, a dropped preset file
// and a program change (Yes saves and then acts, No drops the changes and
// acts, Cancel keeps everything), the MPE warning's tick box, unlearning all
// mappings, and the update prompts in their three modes.
#include "../presets/PresetManagerLoadFixture.h"

#include "core/OpenLink.h"
#include "support/LogCapture.h"
#include "editor/OxToolbar.h"
#include "mapping/ControlMappingManager.h"
#include "online/OxInternet.h"
#include "presets/SavePresetWindow.h"

#if defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
using namespace halden::test;

// These tests open a prompt of the editor shell, answer it and check what the answer did to the
// presets, the sound, the mappings, the preferences or the downloads. The helper answer() finds
// the button by its text, presses it and waits until no preset is loading, so the checks after it
// see the finished result. The unsaved edit is a cutoff of 1234 with the dirty flag set by hand.
// Preferences and the product catalogue are shared by the whole process, so the fixtures save or
// reset what they change, around the setup and teardown of their base class.
constexpr int yes = 3, no = 2, cancel = 0;

class EditorDialogs : public PresetManagerLoad
{
protected:
    void SetUp() override
    {
        PresetManagerLoad::SetUp();
        auto* p = OxPrefs::getInstance();
        // The values are assigned by position, so their order must match the members of
        // SavedPrefs.
        saved = { p->bAskToSave, p->bProgramChangesChangePresets, p->UpdateMode, p->bShouldShowUpdatesOnToolbar,
                  p->lastInstallerBuildWeAskedAbout, p->lastPluginBuildNumWeAskedAbout, p->moduleProductId,
                  p->windowsInstallerProductId, p->bDisplayMPEWarning };
        p->bAskToSave = true;
        p->bProgramChangesChangePresets = true;
    }

    void TearDown() override
    {
        auto* p = OxPrefs::getInstance();
        p->bAskToSave = saved.bAskToSave;
        p->bProgramChangesChangePresets = saved.bProgramChangesChangePresets;
        p->UpdateMode = saved.UpdateMode;
        p->bShouldShowUpdatesOnToolbar = saved.bShouldShowUpdatesOnToolbar;
        p->lastInstallerBuildWeAskedAbout = saved.lastInstallerBuildWeAskedAbout;
        p->lastPluginBuildNumWeAskedAbout = saved.lastPluginBuildNumWeAskedAbout;
        p->moduleProductId = saved.moduleProductId;
        p->windowsInstallerProductId = saved.windowsInstallerProductId;
        p->bDisplayMPEWarning = saved.bDisplayMPEWarning;
        // Not among the saved values: it is cleared, so a load's pending question cannot reach the
        // next test.
        OxInternet::GetInstance()->updatePromptPending = false;
        PresetManagerLoad::TearDown();
    }

    SafeMsgDialog& box() const { return *gui->GetMessageBox(); }

    // Empty when no dialog shows, so comparing with "" means that nothing was asked. The frame is
    // looked at only while the box is showing.
    juce::String shownDialogId() const
    {
        return box().IsShowing() ? box().GetFrame()->GetDialogId() : juce::String();
    }

    juce::String shownTitle() const
    {
        return box().IsShowing() ? box().GetFrame()->GetTitle() : juce::String();
    }

    /** Presses the visible button that answers with the number (0 is "Cancel"). */
    void answer (int number)
    {
        const auto text = number == yes ? "Yes" : number == no ? "No" : number == 1 ? "OK" : "Cancel";

        // The box has up to three buttons whose texts depend on the dialog, so the match is by
        // visible text and not by position.
        for (int i = 0; i < 3; ++i)
            if (auto* button = box().GetButton (i); button != nullptr && button->isVisible() && button->getButtonText() == text)
            {
                box().buttonClicked (button);
                // Lets a load that the answer queued get started. Otherwise IsLoading could be
                // false because the load has yet to begin, and the wait below would end too early.
                pumpMessagesFor (30);
                ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
                return;
            }

        // Fails the test but returns only from this helper, so the caller's own checks still run.
        FAIL() << "no button " << text << " in " << shownDialogId();
    }

    struct SavedPrefs
    {
        bool bAskToSave, bProgramChangesChangePresets;
        int UpdateMode;
        bool bShouldShowUpdatesOnToolbar;
        int lastInstallerBuildWeAskedAbout, lastPluginBuildNumWeAskedAbout;
        juce::String moduleProductId, windowsInstallerProductId;
        bool bDisplayMPEWarning;
    };

    SavedPrefs saved {};
};

struct SaveCase
{
    const char* dialogId;
    int button;
};

// Found by the test framework through the namespace of SaveCase; failures then show the dialog and
// button instead of raw bytes.
void PrintTo (const SaveCase& c, std::ostream* os) { *os << c.dialogId << " " << c.button; }

class SaveBeforeActing : public EditorDialogs, public ::testing::WithParamInterface<SaveCase>
{
};
} // namespace

TEST_P (SaveBeforeActing, YesSavesThenActsNoActsCancelKeepsEverything)
{
    const auto& c = GetParam();
    const juce::String id (c.dialogId);
    // Row 3 is the target of both the program change and the dropped file, so those two share
    // their checks below.
    PresetInfo row3;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, row3));

    // Row 1 loaded, then changed and not saved.
    loadRow (1);
    // The edit exists only in the running sound; row 1's file keeps its own cutoff until something
    // saves it.
    setSound (1234.0f);
    gui->SetDirty (true, false);

    // The first two prompts are opened by the shell's own calls. The dropped file's prompt is
    // opened directly, with the path to load after the answer as the last argument.
    if (id == "newDoc")
        gui->AskToSaveChanges (false);
    else if (id == "programChangeSwitchDirty")
        gui->AskToSaveBeforeProgramChange (8, false); // 8 modulo 5 rows is row 3
    else
        box().ShowSaveChanges (id, "Save Your Changes?", "Would you like to save your changes before proceeding?",
                               {}, {}, {}, row3.location);

    ASSERT_EQ (shownDialogId(), id);
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 1) << "nothing happens before the answer";
    answer (c.button);

    if (c.button == cancel)
    {
        EXPECT_EQ (presets->GetCurrentPresetIndex(), 1);
        EXPECT_TRUE (gui->IsDirty());
        EXPECT_FLOAT_EQ (soundCutoff(), 1234.0f);
    }
    else
    {
        // No clears the flag as well: the edit is given up, not kept for later.
        EXPECT_FALSE (gui->IsDirty());

        if (id == "newDoc")
        {
            // An index of -1 means that no listed preset is current, as for a blank patch.
            EXPECT_EQ (presets->GetCurrentPresetIndex(), -1);
            EXPECT_TRUE (presets->GetCurrentPreset().name.isEmpty());
        }
        else
        {
            EXPECT_EQ (presets->GetCurrentPreset().name, "Step 3");
            EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (3));
        }
    }

    // Row 1's file holds the changed sound only after Yes.
    gui->SetDirty (false, false);
    // Loads the preset anew, so the cutoff compared next comes from the file and not from the
    // sound left by the answer.
    loadRow (1);
    EXPECT_FLOAT_EQ (soundCutoff(), c.button == yes ? 1234.0f : cutoffOf (1));
}

// Three prompts with three answers each, nine runs in all, since each prompt has a different
// action to carry out after the save.
INSTANTIATE_TEST_SUITE_P (Answers, SaveBeforeActing,
    ::testing::Values (SaveCase { "newDoc", yes }, SaveCase { "newDoc", no }, SaveCase { "newDoc", cancel },
                       SaveCase { "droppedPresetFile", yes }, SaveCase { "droppedPresetFile", no },
                       SaveCase { "droppedPresetFile", cancel },
                       SaveCase { "programChangeSwitchDirty", yes }, SaveCase { "programChangeSwitchDirty", no },
                       SaveCase { "programChangeSwitchDirty", cancel }));

TEST_F (EditorDialogs, WithoutAFileYesWaitsForTheSaveWindowThenLoadsTheDroppedFile)
{
    PresetInfo row3;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, row3));
    auto& window = presets->GetSaveWindow();

    // The abandoned save comes first, so the second pass also shows that closing the window does
    // no harm to a later save.
    for (const bool save : { false, true })
    {
        // A new patch, changed: it has no file, so Yes opens the save window.
        presets->NewPreset();
        setSound (1234.0f);
        gui->SetDirty (true, false);
        box().ShowSaveChanges ("droppedPresetFile", "Save Your Changes?",
                               "Would you like to save your changes before proceeding?", {}, {}, {}, row3.location);
        answer (yes);
        // With no file to write to, Yes cannot finish the save, so both the save and the dropped
        // file wait for this window.
        ASSERT_TRUE (window.IsDialogShowing()) << save;
        EXPECT_FLOAT_EQ (soundCutoff(), 1234.0f) << "nothing is loaded before the save";

        if (save)
        {
            juce::TextEditor* name = nullptr;

            // The name field is found by its component name among the window's children; the null
            // check below catches a renamed or replaced field.
            for (auto* child : window.getChildren())
                if (child->getName() == "new text editor")
                    name = dynamic_cast<juce::TextEditor*> (child);

            ASSERT_NE (name, nullptr);
            name->setText ("Kept Sound", false);
            // No messages are pumped before the checks, so the save and the load that follows it
            // must both be finished when this returns.
            window.BuildAndSave();

            // Saved, then the dropped file loaded.
            EXPECT_FALSE (window.IsDialogShowing());
            EXPECT_EQ (presets->GetCurrentPreset().name, "Step 3");
            EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (3));
            // The current preset is already "Step 3", so the saved file is found through the
            // window's own record.
            EXPECT_TRUE (juce::File (window.GetRecord().location).existsAsFile());
        }
        else
        {
            // Closed without saving: the file waits no more.
            window.GetDialog()->Close();
            EXPECT_FALSE (window.IsDialogShowing());
            EXPECT_FLOAT_EQ (soundCutoff(), 1234.0f);
            // The edit is still unsaved, so the flag must survive the closed window.
            EXPECT_TRUE (gui->IsDirty());
        }
    }
}

TEST_F (EditorDialogs, TheMpeWarningsTickBoxDecidesWhetherItShowsAgain)
{
    auto* prefs = OxPrefs::getInstance();

    for (const bool tick : { true, false })
    {
        // Set again in each pass, because the first one, with the tick on, turns it off.
        prefs->bDisplayMPEWarning = true;
        gui->ShowDialog ("mpeWarning", "MPE", "MPE mode is on.", 3, false, {}, true, "Do Not Show This Again");
        ASSERT_EQ (shownDialogId(), "mpeWarning");
        // Sent without a notification, so the preference can only change through the answer, which
        // reads the box: ticked gives false, unticked gives true.
        box().GetCheckbox().setToggleState (tick, juce::dontSendNotification);
        answer (1);
        EXPECT_EQ (prefs->bDisplayMPEWarning, ! tick);
    }
}

TEST_F (EditorDialogs, UnlearnAllClearsTheMappingsOnlyForYes)
{
    auto* mappings = core->GetControlMappingManager();
    ASSERT_NE (mappings, nullptr);

    for (const int button : { no, yes })
    {
        ControlMapping mapping;
        mapping.controlName = "cutoff";
        mapping.number = 74;
        // Clears before adding, so exactly one mapping exists when the question is asked: 1
        // remains after No and 0 after Yes.
        mappings->ClearMappings();
        mappings->AddMapping (mapping);

        gui->ShowDialog ("unlearnall", "Unlearn All", "Remove every MIDI mapping?", 1, true, {}, false);
        answer (button);
        EXPECT_EQ (mappings->GetMappings().size(), button == yes ? 0 : 1) << button;
    }
}


TEST_F (EditorDialogs, AStartUpErrorIsLoggedAndShownOnceTheShellShows)
{
    // Must exist before the error is set, as the log line is written during that call.
    halden::test::LogCapture log;
    gui->SetStartupError ("Module Error", "The sound engine could not be started.");
    EXPECT_TRUE (log.contains ("Startup Error: title='Module Error' body='The sound engine could not be started.'"));
    // Runs any queued update, so the empty id means that the dialog was held back and not just
    // delayed.
    pumpMessagesFor (30);
    EXPECT_EQ (shownDialogId(), "") << "not before the shell shows";

    juce::AudioProcessorEditor* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    // The shell counts as showing only when it is visible inside a window on the desktop, so both
    // this call and setVisible are needed.
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return gui->isShowing(); }));

    // The job of the asynchronous update shows it, once.
    gui->SetStartupError ("Module Error", "The sound engine could not be started.");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return shownDialogId() == "startupError"; }));
    EXPECT_EQ (shownTitle(), "Module Error");
    EXPECT_EQ (box().GetBodyLabel().getText(), "The sound engine could not be started.");
    // The stored texts are emptied once the dialog is up, which keeps a later update from showing
    // the same error again.
    EXPECT_TRUE (gui->startupErrorTitle.isEmpty());
    EXPECT_TRUE (gui->startupErrorBody.isEmpty());
    answer (1);
    EXPECT_EQ (shownDialogId(), "");

    halden::test::closeEditor (*processor, editor);
}

namespace
{
class UpdatePrompts : public EditorDialogs
{
protected:
    void SetUp() override
    {
        // Runs first because it saves the preferences that the following lines overwrite.
        EditorDialogs::SetUp();
        auto* p = OxPrefs::getInstance();
        // The ids must match those used in setProducts, or the catalogue records would not be
        // found for the module and the installer.
        p->moduleProductId = "501";
        p->windowsInstallerProductId = "502";
        p->bShouldShowUpdatesOnToolbar = true;
        // -1 matches no build used here, so the first question is not held back as one already
        // asked.
        p->lastInstallerBuildWeAskedAbout = -1;
        p->lastPluginBuildNumWeAskedAbout = -1;
        setProducts (5, 12, 10);
        // The counter is shared and captured by value because the catalogue is a singleton that
        // can outlive this fixture. TearDown removes the callback all the same.
        catalog().onDownloadAllNeeded = [count = downloadsAsked] (bool) { ++*count; };
    }

    void TearDown() override
    {
        catalog().onDownloadAllNeeded = nullptr;
        EditorDialogs::TearDown();
    }

    /** How often the downloads of every needed product were asked for. */
    int downloadRequests() const { return *downloadsAsked; }

    std::shared_ptr<int> downloadsAsked = std::make_shared<int> (0);

    /** The module at a compatible build; the installer held at its
        compatible build with the given server revision (newer: needs a download). */
    void setProducts (int moduleBuild, int installerOnServer, int installerCompatible)
    {
        CatalogProduct module;
        module.productId = 501;
        module.revisionNumber = moduleBuild;
        // Held, server and compatible builds are equal, so the module alone gives no reason for an
        // update.
        module.revisionNumberOnServer = moduleBuild;
        module.compatibleBuild = moduleBuild;
        catalog().SetProduct (module);

        CatalogProduct installer;
        installer.productId = 502;
        installer.revisionNumber = installerCompatible;
        // The one value that can differ: (5, 12, 10) holds installer build 10 with 12 on the
        // server, which is an update, while (5, 10, 10) is up to date.
        installer.revisionNumberOnServer = installerOnServer;
        installer.compatibleBuild = installerCompatible;
        catalog().SetProduct (installer);
    }

    static Catalog& catalog() { return OxInternet::GetInstance()->GetCatalog(); }

    bool updateItemShown() const { return gui->GetToolbar()->GetItem (24) != nullptr; }

    // Answers No if a question is up and does nothing otherwise, so it can be called without
    // checking first.
    void closeBox()
    {
        if (box().IsShowing())
            answer (no);
    }
};
} // namespace

TEST_F (UpdatePrompts, NeverCheckingAsksNothingAndStartsNothing)
{
    OxPrefs::getInstance()->UpdateMode = 2;
    // The flag is raised and the installer is newer, so the mode is the one thing left that can
    // prevent the question.
    OxInternet::GetInstance()->updatePromptPending = true;
    const int downloads = downloadRequests();

    gui->AskToUpdate();
    EXPECT_EQ (shownDialogId(), "");
    EXPECT_FALSE (updateItemShown());
    EXPECT_EQ (downloadRequests(), downloads);
}

TEST_F (UpdatePrompts, AskFirstAsksOnceAfterALoadThatFoundAnUpdateAndNotAgainForTheSameBuilds)
{
    auto* prefs = OxPrefs::getInstance();
    prefs->UpdateMode = 1;

    // Without the load's flag: only the toolbar item.
    gui->AskToUpdate();
    EXPECT_TRUE (updateItemShown());
    EXPECT_EQ (shownDialogId(), "");

    // In this mode a newer build is not enough: the question also needs this flag, which stands
    // for a load that found an update.
    OxInternet::GetInstance()->updatePromptPending = true;
    gui->AskToUpdate();
    ASSERT_EQ (shownDialogId(), "askToUpdate");
    EXPECT_EQ (shownTitle(), "Install updates?");
    EXPECT_EQ (box().GetBodyLabel().getText(), "Updates are available. Would you like to install them?");
    EXPECT_FALSE (OxInternet::GetInstance()->updatePromptPending.load()) << "the flag is taken";
    answer (no);
    // The builds are remembered even though the answer was No: 5 for the module and 12, the
    // server's build, for the installer.
    EXPECT_EQ (prefs->lastPluginBuildNumWeAskedAbout, 5);
    EXPECT_EQ (prefs->lastInstallerBuildWeAskedAbout, 12);

    // The same builds again: not asked, however often modules load.
    for (int i = 0; i < 3; ++i)
    {
        // Raised again in each round, so it is the remembered builds 5 and 12, and not a missing
        // flag, that keep the question away.
        OxInternet::GetInstance()->updatePromptPending = true;
        gui->AskToUpdate();
        EXPECT_EQ (shownDialogId(), "") << i;
    }

    // A newer installer on the server: asked again.
    setProducts (5, 13, 10);
    // The server now has 13 while 12 is remembered, so the pair counts as new.
    OxInternet::GetInstance()->updatePromptPending = true;
    gui->AskToUpdate();
    EXPECT_EQ (shownDialogId(), "askToUpdate");
    closeBox();
}

TEST_F (UpdatePrompts, AutomaticModeOffersTheSoftwareDownloadAndStartsTheDownloadsEitherWay)
{
    auto* prefs = OxPrefs::getInstance();
    prefs->UpdateMode = 0;
    int downloads = downloadRequests();

    gui->AskToUpdate();
    ASSERT_EQ (shownDialogId(), "askToUpdate");
    EXPECT_EQ (shownTitle(), "Download software update?");
    // The downloads start with the question and before its answer; the expected count is raised by
    // one within the comparison.
    EXPECT_EQ (downloadRequests(), ++downloads);
    EXPECT_EQ (prefs->lastInstallerBuildWeAskedAbout, 12);
    EXPECT_EQ (prefs->lastPluginBuildNumWeAskedAbout, 5);

    // While the box shows a dialog nothing more is asked; downloads start all the same.
    gui->AskToUpdate();
    // The expected count is not raised here: a request made while the dialog is up adds no further
    // download call.
    EXPECT_EQ (downloadRequests(), downloads);
    closeBox();

    // Installer current, but the module needs a download: no question, downloads start.
    setProducts (5, 10, 10);
    // Works on a copy, so the change takes effect only when SetProduct puts it back. The module
    // then holds 5 with 6 on the server.
    CatalogProduct module = catalog().GetModuleProduct();
    module.revisionNumberOnServer = 6;
    catalog().SetProduct (module);
    gui->AskToUpdate();
    EXPECT_EQ (shownDialogId(), "");
    EXPECT_EQ (downloadRequests(), ++downloads);
}

TEST_F (UpdatePrompts, YesOpensTheDownloadPageForANewerProgramAndStartsTheDownloads)
{
    int pageOpened = 0;
    bool newer = true;
    // Replaces the shell's check for a newer program and its opening of the page, so no real page
    // is opened and the calls can be counted.
    gui->isNewerSoftwareAvailable = [&] { return newer; };
    gui->openSoftwareDownloadPage = [&] { ++pageOpened; };
    OxPrefs::getInstance()->UpdateMode = 1;

    for (const int button : { yes, no })
    {
        const int downloads = downloadRequests();
        // The button asks in both passes although no pending flag is raised here, unlike
        // AskToUpdate in this mode.
        gui->OnUpdateButton();
        ASSERT_EQ (shownDialogId(), "askToUpdate");
        answer (button);
        // Stays 1 in both passes: Yes comes first and opens the page, and No must not open it
        // again.
        EXPECT_EQ (pageOpened, 1) << button;
        EXPECT_EQ (downloadRequests(), downloads + (button == yes ? 1 : 0)) << button;
    }

    // Both callbacks refer to locals of this test, so they are removed before those go out of
    // scope.
    gui->isNewerSoftwareAvailable = nullptr;
    gui->openSoftwareDownloadPage = nullptr;
}

TEST_F (UpdatePrompts, TheUpdateItemFollowsAvailabilityAndTheToolbarSetting)
{
    auto* prefs = OxPrefs::getInstance();
    prefs->UpdateMode = 1;

    gui->AskToUpdate();
    EXPECT_TRUE (updateItemShown());

    prefs->bShouldShowUpdatesOnToolbar = false;
    // The item is brought up to date by this call, so each change of a setting or product is
    // followed by one.
    gui->AskToUpdate();
    EXPECT_FALSE (updateItemShown());

    prefs->bShouldShowUpdatesOnToolbar = true;
    // With the toolbar setting on again and the installer current at 10, the missing update is the
    // one remaining reason to hide the item.
    setProducts (5, 10, 10);
    gui->AskToUpdate();
    EXPECT_FALSE (gui->IsUpdateAvailable());
    EXPECT_FALSE (updateItemShown());
}
#endif
