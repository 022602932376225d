// GuiManager: swapping an installed module update into the running instance.

#include "editor/GuiManager.h"

#include "app/OxStandaloneFilterApp.h"
#include "core/ActionMessages.h"
#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/OxToolbar.h"
#include "editor/SafeDialogManager.h"
#include "editor/WebStatusNoticeWindow.h"
#include "mapping/MPEManager.h"
#include "online/OxInternet.h"
#include "presets/PresetManager.h"
#include "widgets/OxComponent.h"

#include <map>

namespace
{
// A later start of the standalone program hands this over when the online
// installer has put a module update in place for the running copy.
const juce::String updateInstalledToken { "--plugin-updated" };

// How long the status strip says that the update was installed.
constexpr int installedNoticeMs = 10000;

void setReloading (OxHost* host, bool reloading)
{
    if (host == nullptr)
        return;

    const juce::ScopedLock transport (host->transportLock);
    host->reloading = reloading;
}
} // namespace

void GuiManager::handleUpdateCommandLine (const juce::StringArray& tokens)
{
    // Announced the way the online client announces an installed update, so
    // the same path (and its one-second coalescing) serves both.
    if (tokens.contains (updateInstalledToken))
        OxInternet::GetInstance()->sendActionMessage (ActionMessages::PluginUpdated);
}

bool GuiManager::ReloadUpdatedPlugin (bool defer)
{
    if (OxPrefs::getInstance()->LoadPluginLocally || container == nullptr)
        return false;

    // Timer 4 may fire inside a menu the module opened from its own code:
    // freeing the module there would pull its code from under its frame.
    // The timer asks again until the loop has ended.
    if (! defer && core.IsInModalLoop())
    {
        startTimer (reloadTimerId, reloadDelayMs);
        return true;
    }

    juce::PopupMenu::dismissAllActiveMenus();

    if (dialogManager != nullptr)
        dialogManager->CloseAll();

    if (toolbar != nullptr)
        toolbar->ClearHostedItems();

    if (defer)
    {
        // A request within the second starts the wait again: one reload.
        startTimer (reloadTimerId, reloadDelayMs);
        return true;
    }

    stopTimer (reloadTimerId);
    if (onReloadStarted != nullptr)
        onReloadStarted();

    juce::Logger::writeToLog ("GuiManager::ReloadUpdatedPlugin enter");

    auto* processor = core.GetProcessor();
    const bool plugin = processor != nullptr && ! IsStandaloneProgram();

    // The published parameters by the name of the control they served. Each
    // lets go of its control (waiting for a host call still reaching it),
    // and the control forgets it, so the controls' deletion leaves it alone.
    std::map<juce::String, AutoParameter*> parametersByName;

    if (plugin)
    {
        const auto& published = processor->getParameters();

        container->ForEachControl ([&] (OxComponent& control)
        {
            auto* parameter = control.GetParameter();

            if (parameter == nullptr || control.GetName().isEmpty() || ! published.contains (parameter))
                return;

            parametersByName[control.GetName()] = parameter;
            control.ReleaseParameter();
            parameter->ReleaseControl (&control);
        });
    }

    // The sound, as a preset would keep it.
    juce::ValueTree curState ("curState");
    PresetInfo record;
    const bool wasDirty = dirty.load();

    if (presetManager != nullptr)
    {
        record = presetManager->GetCurrentPreset();
        presetManager->WritePresetTree (curState, record, false, false);
    }

    if (auto* mpe = core.GetMPEManager())
        mpe->ClearAll (false);

    // The new module may not resize the editor; the audio thread skips
    // blocks from here until everything is linked again.
    container->acceptsInitialSize = false;
    container->holdReloadingAfterStart = true;
    container->bindParametersOnLoad = ! plugin;
    auto* host = core.GetHost();
    setReloading (host, true);

    core.CallModule ([] (OxModule& module) { module.ShutDown(); });
    const auto theme = container->GetCurrentTheme();
    container->UnloadModule();

    auto& catalog = OxInternet::GetInstance()->GetCatalog();
    const bool updateApplied = catalog.ApplyPendingUpdate();

    bool running = container->LoadModule();

    // Without an update moved into place the module that ran before is
    // running again: that is no installed update.
    bool loaded = running && updateApplied;

    if (updateApplied)
    {
        if (running)
        {
            catalog.DiscardModuleBackup();
        }
        else if (catalog.RestoreModuleBackup())
        {
            // The update is broken: the module that ran before runs again.
            juce::Logger::writeToLog ("The module update could not be loaded; the previous module is loaded again");
            running = container->LoadModule();
        }
    }

    if (running)
    {
        // Loaded without the delayed clear, which would mark the sound as
        // saved later on: the restored sound is as saved or unsaved as it
        // was, and the shell has seen this patch already.
        if (presetManager != nullptr && presetManager->LoadPreset (curState, false))
        {
            presetManager->SetCurrentPresetInfo (record);
            seenPatchGeneration = presetManager->GetPatchGeneration();
            SetDirty (wasDirty, true);
        }

        // The MPE state reaches the new module.
        SetMPEMode (IsMPEMode());

        if (plugin)
        {
            container->ForEachControl ([&] (OxComponent& control)
            {
                const auto found = parametersByName.find (control.GetName());

                if (found == parametersByName.end())
                    return;

                auto* parameter = found->second;
                parameter->BindTo (&control); // marks a button's parameter as a button's
                parameter->StoreValue ((float) control.GetNormalizedValue());
                control.SetParameter (parameter);
            });

            processor->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                              .withLatencyChanged (true)
                                              .withParameterInfoChanged (true)
                                              .withProgramChanged (true)
                                              .withNonParameterStateChanged (true));
        }

        if (theme.isNotEmpty())
            container->SetTheme (theme);
    }

    if (loaded && IsStandaloneProgram())
        if (auto* application = OxStandaloneFilterApp::GetInstance())
            application->UpdateWindowTitle();

    if (loaded && statusStrip != nullptr)
    {
        const auto notice = "A new update of " + OxPrefs::getInstance()->productName + " has been installed.";
        statusStrip->ShowNotice (notice, installedNoticeMs);
        juce::Logger::writeToLog (notice);
    }

    // Only now may the audio thread run the module again.
    container->holdReloadingAfterStart = false;
    container->bindParametersOnLoad = true;
    setReloading (host, false);
    container->acceptsInitialSize = true;

    layOutAgain();
    juce::Logger::writeToLog ("GuiManager::ReloadUpdatedPlugin exit: " + juce::String (loaded ? "loaded" : "not loaded"));
    return loaded;
}
