#include "editor/GuiManager.h"

#include "core/formats/VarConversion.h"
#include "core/OpenLink.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/module/ModuleInterface.h"
#include "editor/OxToolbar.h"
#include "editor/SafeMsgDialog.h"
#include "mapping/ControlMappingManager.h"
#include "online/OxInternet.h"
#include "presets/PresetManager.h"
#include "presets/SavePresetWindow.h"

namespace
{
// The module's answer to a question it asked (host entry 232).
constexpr int messageQuestionAnswered = 48;
constexpr int affirmativeButton = 3;
constexpr int negativeButton = 2;

constexpr int updateModeAutomatic = 0;
constexpr int updateModeAsk = 1;
constexpr int updateModeNever = 2;

constexpr int questionIcon = 1;

const juce::String installUpdatesTitle ("Install updates?");
const juce::String installUpdatesText ("Updates are available. Would you like to install them?");
const juce::String downloadSoftwareTitle ("Download software update?");
const juce::String downloadSoftwareText ("A software update is available. Would you like to visit the Velmora website to download it?");
} // namespace

bool GuiManager::OnDialogResult (const juce::String& dialogId, int buttonNumber, const juce::var& payload)
{
    // The answers to a dropped file's questions (GuiManagerMessages.cpp).
    if (onDropDialogResult (dialogId, buttonNumber, payload))
        return true;

    if (dialogId == "ModuleQuestion" && core.module != nullptr)
    {
        const auto value = buttonNumber == affirmativeButton ? 1.0 : 0.0;
        const auto tag = payload.toString();

        // The tag as zero-terminated UTF-8 owned by the framework, valid for
        // the call; the module hears nothing while it is inside its process call.
        core.CallModule ([value, &tag] (OxModule& module)
        {
            module.Message (nullptr, messageQuestionAnswered, value, 0, 0, 0,
                            const_cast<char*> (tag.toRawUTF8()));
        });
    }
    else if ((dialogId == "newDoc" || dialogId == "programChangeSwitchDirty" || dialogId == "droppedPresetFile")
             && presetManager != nullptr)
    {
        const bool programChange = dialogId == "programChangeSwitchDirty";
        const bool droppedFile = dialogId == "droppedPresetFile";
        const int row = programChange ? VarConversion::ToInt (payload) : -1;
        const auto path = droppedFile ? payload.toString() : juce::String();

        // What was asked for, once the patch was saved or given up.
        const auto carryOut = [this, programChange, droppedFile, row, path]
        {
            if (programChange)
            {
                if (juce::isPositiveAndBelow (row, presetManager->GetNumPresetsInCategory()))
                    presetManager->LoadPresetAtIndex (row);
            }
            else if (droppedFile)
            {
                // Only a preset file, read and checked before it replaces the sound.
                loadPresetFileKeepingPatchOnFailure (path);
            }
            else
            {
                AskToSaveChanges (true);
            }
        };

        if (buttonNumber == affirmativeButton)
        {
            // Saved first; then what was asked for. Without a file of its
            // own the save window asks where, and the program change waits
            // for it as its pending row.
            if (saveCurrentPreset())
            {
                // Saved: nothing is unsaved any more, so the next step asks nothing.
                SetDirty (false, false);
                carryOut();
            }
            else if (programChange)
            {
                presetManager->SetPendingIndex (row);
            }
            else if (presetManager->GetSaveWindow().IsDialogShowing())
            {
                // The save window asks where; what was asked for waits for it.
                presetManager->GetSaveWindow().SetActionAfterSave (carryOut);
            }
        }
        else if (buttonNumber == negativeButton)
        {
            if (programChange)
            {
                presetManager->NewPreset();
                SetDirty (false, false);
                carryOut();
            }
            else if (droppedFile)
            {
                SetDirty (false, false);
                carryOut();
            }
            else
            {
                AskToSaveChanges (true);
            }
        }
    }
    else if (dialogId == "mpeWarning" && messageBox != nullptr)
    {
        OxPrefs::getInstance()->bDisplayMPEWarning = ! messageBox->IsCheckboxTicked();
    }
    else if (dialogId == "unlearnall")
    {
        if (buttonNumber == affirmativeButton)
        {
            undoManager.beginNewTransaction ("Unlearn MIDI");

            if (auto* mappings = core.GetControlMappingManager())
                mappings->ClearMappings();
        }
    }
    else if (dialogId == "askToUpdate")
    {
        auto& catalog = OxInternet::GetInstance()->GetCatalog();
        const auto module = catalog.GetModuleProduct();
        const auto installer = catalog.GetInstallerProduct();

        if (buttonNumber == affirmativeButton)
        {
            if (isNewerSoftwareAvailable != nullptr && isNewerSoftwareAvailable())
            {
                if (openSoftwareDownloadPage != nullptr)
                    openSoftwareDownloadPage();
                else
                    OpenLink::Open (catalog.GetAppProduct().downloadURL);
            }

            catalog.DownloadAllNeeded (false);
        }

        // Remembered whatever the answer, so the same builds are not asked about again.
        auto* prefs = OxPrefs::getInstance();
        prefs->lastPluginBuildNumWeAskedAbout = module.compatibleBuild;
        prefs->lastInstallerBuildWeAskedAbout = installer.revisionNumberOnServer;
        prefs->Save();
    }
    return true;
}

//==============================================================================
bool GuiManager::IsUpdateAvailable() const
{
    auto& catalog = OxInternet::GetInstance()->GetCatalog();

    if (catalog.CountNeedingDownload (false) > 0)
        return true;

    if (isNewerSoftwareAvailable != nullptr && isNewerSoftwareAvailable())
        return true;

    // A compatible build of 0: the catalogue has no server data for the
    // module yet, so nothing is known to differ.
    const auto module = catalog.GetModuleProduct();
    return module.compatibleBuild > 0 && module.revisionNumber != module.compatibleBuild;
}

void GuiManager::SetUpdateIndicator (bool on)
{
    if (toolbar != nullptr)
        toolbar->ShowUpdateItem (on);
}

void GuiManager::AskToUpdate()
{
    auto* prefs = OxPrefs::getInstance();
    const int mode = prefs->UpdateMode;

    if (mode == updateModeNever)
        return;

    const bool available = IsUpdateAvailable();
    SetUpdateIndicator (prefs->bShouldShowUpdatesOnToolbar && available);

    if (! available)
        return;

    auto& catalog = OxInternet::GetInstance()->GetCatalog();
    const auto module = catalog.GetModuleProduct();
    const auto installer = catalog.GetInstallerProduct();

    if (messageBox == nullptr || messageBox->IsShowing())
        return;

    if (mode == updateModeAsk)
    {
        if (! OxInternet::GetInstance()->updatePromptPending.exchange (false))
            return;

        // The builds asked about last time are the ones stored when that
        // question was answered: the module's compatible build and the
        // installer's server revision.
        if (prefs->lastPluginBuildNumWeAskedAbout == module.compatibleBuild
            && prefs->lastInstallerBuildWeAskedAbout == installer.revisionNumberOnServer)
            return;

        ShowDialog ("askToUpdate", installUpdatesTitle, installUpdatesText, questionIcon, true, {}, false);
        return;
    }

    prefs->lastPluginBuildNumWeAskedAbout = module.compatibleBuild;
    prefs->lastInstallerBuildWeAskedAbout = installer.revisionNumberOnServer;
    prefs->Save();

    if (installer.revisionNumberOnServer != installer.compatibleBuild)
        ShowDialog ("askToUpdate", downloadSoftwareTitle, downloadSoftwareText, questionIcon, true, {}, false);

    catalog.DownloadAllNeeded (false);
}

void GuiManager::OnUpdateButton()
{
    auto* prefs = OxPrefs::getInstance();
    auto& catalog = OxInternet::GetInstance()->GetCatalog();

    if (messageBox == nullptr)
        return;

    if (prefs->UpdateMode != updateModeAutomatic)
    {
        ShowDialog ("askToUpdate", installUpdatesTitle, installUpdatesText, questionIcon, true, {}, false);
        return;
    }

    if (isNewerSoftwareAvailable != nullptr && isNewerSoftwareAvailable() && ! messageBox->IsShowing())
        ShowDialog ("askToUpdate", downloadSoftwareTitle, downloadSoftwareText, questionIcon, true, {}, false);

    catalog.DownloadAllNeeded (false);
}

//==============================================================================
void GuiManager::SetStartupError (const juce::String& title, const juce::String& body)
{
    startupErrorTitle = title;
    startupErrorBody = body;
    juce::Logger::writeToLog ("Startup Error: title='" + title + "' body='" + body + "'");

    if (isShowing())
        triggerAsyncUpdate();
}

void GuiManager::ShowPendingStartupError()
{
    if (startupErrorTitle.isEmpty())
        return;

    const auto title = std::exchange (startupErrorTitle, juce::String());
    const auto body = std::exchange (startupErrorBody, juce::String());
    ShowDialog ("startupError", title, body, 2, false, {}, false);
}
