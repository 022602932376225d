// The shell's messages, file drops and asynchronous jobs.
#include "editor/GuiManager.h"

#include "app/OxStandaloneFilterApp.h"
#include "core/ActionMessages.h"
#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "core/SafeFileIO.h"
#include "editor/NotificationDialog.h"
#include "editor/OxToolbar.h"
#include "editor/SafeMsgDialog.h"
#include "online/OxInternet.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

namespace
{
constexpr int okButton = 1;
constexpr int yesButton = 3;
constexpr int questionIcon = 1;
constexpr int warningIcon = 2;

// The presets an import would replace, as many as a question box shows.
constexpr int maxReplacedShown = 12;

const juce::String zipExtension (".zip");

const char* const saveChangesTitle = "Save Your Changes?";
const char* const saveChangesText = "Would you like to save your changes before proceeding?";

// "." + the preset extension, as the database names it.
juce::String presetSuffix()
{
    if (const auto database = PresetDB::GetInstance())
        return database->GetPresetSuffix();

    return "." + OxPrefs::getInstance()->presetFileExtension;
}

// Whether applying a state tree loads a patch.
bool hasPatch (const juce::ValueTree& state)
{
    return state.getChildWithName ("pt").isValid();
}

// The extension including its dot, letter case kept: "Pads.ZIP" is no archive.
juce::String extensionOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFileExtension()
                                             : juce::File::createFileWithoutCheckingPath (path).getFileExtension();
}
} // namespace

void GuiManager::listenToOnlineClient (bool on)
{
    auto* internet = on ? OxInternet::GetInstance() : OxInternet::GetInstanceIfExists();

    if (listeningToOnlineClient == on)
        return;

    listeningToOnlineClient = on;

    if (internet == nullptr)
        return;

    internet->ListenToClientAndCatalog (this, on);
}

//==============================================================================
void GuiManager::actionListenerCallback (const juce::String& message)
{
    // The window that shows the shell hears of modal dialogs too.
    if (message == ActionMessages::ShowingModalDialog || message == ActionMessages::ClosingModalDialog)
    {
        sendActionMessage (message);
        return;
    }

    if (message == ActionMessages::PrefsChanged)
    {
        if (container != nullptr)
            container->ApplyKnobStyle();

        return;
    }

    if (message == ActionMessages::NotificationsReceived)
    {
        if (isShowing())
            ShowServerNotifications();

        return;
    }

    // The standalone program's command line: the job loads a preset file it names.
    if (message == ActionMessages::AppNewCommandLine)
    {
        if (auto* application = dynamic_cast<OxStandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance()))
            receivedCommandLine = application->GetCommandLineTokens();

        if (onCommandLineReceived != nullptr)
            onCommandLineReceived (receivedCommandLine);

        handleUpdateCommandLine (receivedCommandLine);
        loadCommandLinePreset = true;
        triggerAsyncUpdate();
        return;
    }

    // An installed update of the module: reloaded in place, once per burst.
    if (message == ActionMessages::PluginUpdated)
        ReloadUpdatedPlugin (true);
}

//==============================================================================
void GuiManager::NotifyMidiActivity()
{
    // Audio thread. Only a flag, once per burst and only while the editor is
    // on screen (as the message thread last saw it): JUCE's asynchronous
    // update posts a message, which on Linux locks the message queue and
    // allocates. The message thread's timer picks the flag up.
    if (midiActivityPending.load() || ! showingSnapshot.load())
        return;

    midiActivityPending = true;
}

void GuiManager::handleAsyncUpdate()
{
    // The first shell painted in the process shows the server
    // notifications and takes the keyboard focus, so the command keys work at once.
    if (std::exchange (firstPaintJobPending, false))
    {
        ShowServerNotifications();

        if (isShowing())
            grabKeyboardFocus();
    }

    if (toolbarRefreshPending.exchange (false) && toolbar != nullptr)
        toolbar->UpdateItemStates();

    // A state restored while the editor was open but not on screen: its
    // side panel and zoom are applied now. The zoom is read first: laying
    // the shell out records the one shown. The side panel comes without its
    // message, whose asynchronous widening would land after the zoom has
    // sized the window for the panel.
    if (delayedZoomPending.exchange (false))
    {
        const double restoredZoom = zoom.load();
        juce::Logger::writeToLog ("Doing delayed zoom of " + juce::String (restoredZoom));
        ShowTabWindow (showingTab.load(), currentTab.load(), false);
        SetZoom (restoredZoom, false);
    }

    // A preset file named on the command line (dropped without a module).
    // At a start it is the preset asked for: the last session's is not
    // loaded over it (nor beside it, while it is still loading).
    if (loadCommandLinePreset.exchange (false) && runCommandLineJob() && loadLastSessionPreset.exchange (false))
        juce::Logger::writeToLog ("Last session preset not loaded: the command line named a preset");

    // A MIDI program change.
    if (pendingProgramChange.exchange (false))
    {
        const int program = pendingProgram.load();

        if (onProgramChangeServed != nullptr)
            onProgramChangeServed (program);

        AskToSaveBeforeProgramChange (program, false);
    }

    // MIDI input arrived: the MIDI item's lamp flashes.
    if (midiActivityPending.exchange (false))
    {
        if (toolbar != nullptr)
            toolbar->FlashMidiLight();

        if (onMidiActivityShown != nullptr)
            onMidiActivityShown();
    }

    // A start-up error, shown once.
    ShowPendingStartupError();

    // The standalone program's last preset; waits for a module.
    if (core.HasModule() && loadLastSessionPreset.exchange (false))
        runLastSessionJob();

    // A state held while no module was loaded, and one the host handed
    // over on another thread.
    runHeldStateJobs();

    // The mapping files wait for a module; reading them comes with the
    // MIDI-learn subsystem's mapping files.
    if (core.HasModule())
    {
        loadGlobalMappings = false;
        loadPluginMappings = false;
    }
}

void GuiManager::runHeldStateJobs()
{
    if (reloadHeldState.exchange (false))
    {
        // Taken out first: should the module be gone again, the state is held anew.
        juce::ValueTree held;

        {
            const juce::ScopedLock sl (stateLock);
            std::swap (held, heldState);
        }

        if (held.isValid())
        {
            juce::Logger::writeToLog ("Loading Failed Plugin State");
            loadPluginState (held);
        }
    }

    // A state the host handed over on another thread; newer than a held one.
    juce::ValueTree queued;
    bool hasQueued = false;
    juce::ValueTree earlierPatch;

    {
        const juce::ScopedLock sl (stateLock);
        std::swap (queued, queuedHostState);
        std::swap (hasQueued, hasQueuedHostState);
        std::swap (earlierPatch, queuedPatchState);

        // Until it is applied, the host reads this tree back as the state.
        applyingPatchState = hasQueued && hasPatch (queued) ? queued : earlierPatch;
    }

    if (earlierPatch.isValid())
        loadPluginState (earlierPatch);

    if (hasQueued)
        loadPluginState (queued);

    const juce::ScopedLock sl (stateLock);
    applyingPatchState = {};
}

bool GuiManager::runCommandLineJob()
{
    // Only the standalone program with a module has a command line to serve;
    // otherwise the request is dropped.
    if (! IsStandaloneProgram() || ! core.HasModule() || presetManager == nullptr)
        return false;

    auto* application = dynamic_cast<OxStandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance());

    if (application == nullptr || application->GetCommandLineTokens().isEmpty())
        return false;

    const auto path = application->GetCommandLineTokens()[0].removeCharacters ("\"");

    // A second copy of the program may run in another folder: only a full
    // path names the same file here.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    if (! presetManager->LoadPresetFile (path, true))
        return false;

    if (isOutsidePresetFolders (path))
        presetManager->ShowSaveDialog();

    return true;
}

//==============================================================================
bool GuiManager::isOutsidePresetFolders (const juce::String& path) const
{
    juce::String userFolder, factoryFolder;

    if (const auto database = PresetDB::GetInstance())
    {
        userFolder = database->GetUserPresetFolder();

        if (userFolder.isEmpty())
            userFolder = database->GetDefaultPresetFolder();

        factoryFolder = database->GetFactoryPresetFolder();
    }

    const bool inUser = userFolder.isNotEmpty() && path.containsIgnoreCase (userFolder);
    const bool inFactory = factoryFolder.isNotEmpty() && path.containsIgnoreCase (factoryFolder);
    return ! inUser && ! inFactory;
}

bool GuiManager::isInterestedInFileDrag (const juce::StringArray& files)
{
    const auto suffix = presetSuffix();

    for (const auto& path : files)
    {
        const auto extension = extensionOf (path);

        if (extension == suffix || extension == zipExtension)
            return true;
    }

    return false;
}

void GuiManager::filesDropped (const juce::StringArray& files, int, int)
{
    const auto suffix = presetSuffix();

    for (const auto& path : files)
    {
        const auto extension = extensionOf (path);

        if (extension == suffix)
        {
            if (OnLoadFile (path))
                return;

            continue;
        }

        if (extension != zipExtension)
            continue;

        auto& archive = *core.GetServices().archives;
        juce::String problem;
        int presetCount = 0;

        // Only a regular file that the database accepts as a collection
        // archive is offered for import.
        const bool regularFile = juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
                                 && ! juce::File (path).isSymbolicLink();

        if (! regularFile)
            problem = "The dropped zip file could not be read.";

        if (! regularFile || ! archive.CheckStructure (path, problem, presetCount))
        {
            ShowDialog ("wrongZipFile", "Unable to import presets!", problem, warningIcon, false, {}, false);
            return;
        }

        const auto suggested = archive.SuggestName (path);
        pendingZipPath = path;

        if (messageBox != nullptr)
            messageBox->ShowTextInput ("importPresetName", "Import Preset Collection?",
                                       "Import this collection of " + juce::String (presetCount) + " presets?",
                                       suggested, {}, "Import");
    }
}

bool GuiManager::loadPresetFileKeepingPatchOnFailure (const juce::String& path)
{
    // Read and checked before the blank patch replaces the sound: a damaged
    // or foreign file leaves the current patch as it was.
    juce::MemoryBlock bytes;

    if (! juce::File::isAbsolutePath (path) || extensionOf (path) != presetSuffix()
        || SafeFileIO::ReadFile (juce::File (path), PresetDB::maxPresetFileBytes, bytes).failed())
    {
        juce::Logger::writeToLog ("Dropped preset file not readable: " + path);
        return false;
    }

    const auto tree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::preset);

    if (! tree.hasType ("main") || ! tree.getChildWithName ("pd").isValid())
    {
        juce::Logger::writeToLog ("Dropped file is not a preset: " + path);
        return false;
    }

    presetManager->NewPreset();
    return presetManager->LoadPresetFile (path, true);
}

bool GuiManager::OnLoadFile (const juce::String& path)
{
    juce::Logger::writeToLog ("GuiManager::OnLoadFile -> " + path);

    if (presetManager == nullptr)
        return false;

    if ((dirty.load() || presetManager->IsEditedFactoryPreset()) && OxPrefs::getInstance()->bAskToSave
        && messageBox != nullptr)
    {
        messageBox->ShowSaveChanges ("droppedPresetFile", saveChangesTitle, saveChangesText, {}, {}, {}, path);
        return true;
    }

    if (extensionOf (path) != presetSuffix())
        return false;

    const bool loaded = loadPresetFileKeepingPatchOnFailure (path);

    // A sound from outside the library is offered a place in it.
    if (loaded && isOutsidePresetFolders (path))
        presetManager->ShowSaveDialog();

    return loaded;
}

bool GuiManager::onDropDialogResult (const juce::String& dialogId, int buttonNumber, const juce::var& payload)
{
    if (dialogId == "importPresetName")
    {
        const auto path = std::exchange (pendingZipPath, juce::String());

        if (buttonNumber != okButton || messageBox == nullptr || path.isEmpty())
            return true;

        const auto name = messageBox->GetInputText().trim();
        const auto replaced = PresetDB::IsUsableName (name) ? core.GetServices().archives->PresetsReplaced (path, name)
                                                            : juce::StringArray();

        if (replaced.isEmpty())
        {
            importCollectionArchive (path, name);
            return true;
        }

        // Presets of the user's would be replaced: named, and asked about first.
        juce::String list;

        for (int i = 0; i < juce::jmin (replaced.size(), maxReplacedShown); ++i)
            list << replaced[i] << "\n";

        if (replaced.size() > maxReplacedShown)
            list << "and " << juce::String (replaced.size() - maxReplacedShown) << " more\n";

        pendingZipPath = path;
        ShowDialog ("replaceExistingPresets", "Replace existing presets?",
                    "Importing this collection replaces presets that already exist in \"" + name + "\":\n\n" + list
                        + "\nWould you like to replace them?",
                    questionIcon, true, name, false);
        return true;
    }

    if (dialogId == "replaceExistingPresets")
    {
        const auto path = std::exchange (pendingZipPath, juce::String());

        if (buttonNumber == yesButton && path.isNotEmpty())
            importCollectionArchive (path, payload.toString());

        return true;
    }

    return false;
}

void GuiManager::importCollectionArchive (const juce::String& path, const juce::String& name)
{
    auto& archive = *core.GetServices().archives;

    // The archive is checked again: it may have changed while the user answered.
    juce::String problem;
    int presetCount = 0;
    const bool imported = PresetDB::IsUsableName (name) && juce::File (path).existsAsFile()
                          && archive.CheckStructure (path, problem, presetCount)
                          && archive.Import (path, name);

    if (! imported)
    {
        ShowDialog ("errorImporting", "Presets Were Not Imported From Zip File!",
                    "There was a problem importing the presets from the zip file. "
                    "Ensure they are in the correct folder structure!",
                    warningIcon, false, {}, false);
    }
    else if (presetManager != nullptr)
    {
        presetManager->ShowCollection (name);
    }
}

//==============================================================================
void GuiManager::ShowServerNotifications()
{
    if (notificationDialog == nullptr)
        notificationDialog = std::make_unique<NotificationDialog> (&core);

    const auto notifications = OxInternet::GetInstance()->GetNotifications();

    if (! notifications.isEmpty())
        notificationDialog->Show (this, notifications.getFirst());
}
