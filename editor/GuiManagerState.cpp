// The editor shell's part of the plug-in state: the chunk written for the
// host, read back (on any thread, applied on the message thread), and held
// while no module is loaded.
#include "editor/GuiManager.h"

#include "core/formats/VarConversion.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/OxToolbar.h"
#include "mapping/ControlMappingManager.h"
#include "presets/PresetManager.h"
#include "widgets/OxComponent.h"

namespace
{
// The toolbar offers oversampling up to 4x; a host chunk asking for more is
// not applied (the module would run that many times per sample).
constexpr int maxQualityFactor = 4;

// Whether applying the tree loads a patch (and so sets the sound).
bool hasPatch (const juce::ValueTree& state)
{
    return state.getChildWithName ("pt").isValid();
}

// A "failedState" tree holding deep copies of the given tree's properties and children.
juce::ValueTree makeFailedState (const juce::ValueTree& state)
{
    juce::ValueTree held ("failedState");
    held.copyPropertiesAndChildrenFrom (state, nullptr);
    return held;
}
} // namespace

juce::ValueTree GuiManager::GetHeldState() const
{
    const juce::ScopedLock sl (stateLock);
    return heldState;
}

//==============================================================================
// The plug-in state chunk: a tree of type "savedState" (the processor writes
// it in JUCE's binary ValueTree form). Properties, in this order:
//   "showingTab"         bool    the process-wide setting "bShowingTab"
//   "currentTab"         int     the process-wide setting "lastTabShowing"
//   "bDirty"             bool    the patch changed since it was loaded or saved
//   "bUsingMPEInPreset"  bool    the MPE mode
//   "zoom"               double  the current zoom
//   "showtab"            bool    this instance shows the mapping tab panel
//   "lasttab"            int     this instance's last tab of that panel
//   "quality"            int     the oversampling quality (only with the product's quality feature)
// Children, in this order:
//   "cableMgr"   the cable settings (only when the container has a cable manager)
//   "curpreset"  the current preset's identity: "file_location", "preset_ID",
//                "displayName", "name", "category", "collection", "keywords",
//                "location" (texts), "presetType" (int),
//                "bIsDeletedFactoryPreset", "bIsEditedFactoryPreset" (bool)
//   "pt"         the patch, filled by the preset writer as a preset file's tree
// While no module is loaded the chunk is the held "failedState" copy of the
// last tree that arrived (or an invalid tree when none did).

void GuiManager::SavePluginStateToValueTree (juce::ValueTree& state)
{
    juce::Logger::writeToLog ("GuiManager::SavePluginStateToValueTree() Enter");

    bool handedBack = false;

    {
        const juce::ScopedLock sl (stateLock);

        // A tree still waiting for the message thread is the instance's state
        // as far as the host is concerned; with a module, the newest waiting
        // tree that carries a patch is (without one the sound stays as it is,
        // and the instance's own state is written).
        if (hasQueuedHostState && ! core.HasModule())
        {
            state = makeFailedState (queuedHostState);
            handedBack = true;
        }
        else if (hasQueuedHostState && hasPatch (queuedHostState))
        {
            state = queuedHostState.createCopy();
            handedBack = true;
        }
        else if (hasQueuedHostState && queuedPatchState.isValid())
        {
            state = queuedPatchState.createCopy();
            handedBack = true;
        }
        else if (applyingPatchState.isValid() && core.HasModule())
        {
            // The message thread is applying it: the module's sound may not
            // be there yet.
            state = applyingPatchState.createCopy();
            handedBack = true;
        }
        else if (! core.HasModule())
        {
            state = heldState;
            handedBack = true;
            juce::Logger::writeToLog ("GuiManager::SavePluginStateToValueTree -> Module was not loaded.");

            if (heldState.isValid() && heldState.getNumChildren() > 0)
                juce::Logger::writeToLog ("GuiManager::SavePluginStateToValueTree -> Restored the previous plugin state data back to host.");
        }
    }

    if (! handedBack)
        writePluginState (state);

    juce::Logger::writeToLog ("GuiManager::SavePluginStateToValueTree() Exit");
}

void GuiManager::writePluginState (juce::ValueTree& state)
{
    auto* prefs = OxPrefs::getInstance();

    // Off the message thread the container's transform is not read: the zoom
    // of the last layout stands for it.
    const double currentZoom = OxComponent::IsMessageThread() ? GetZoom() : shownZoom.load();

    state.setProperty ("showingTab", prefs->bShowingTab.load(), nullptr);
    state.setProperty ("currentTab", prefs->lastTabShowing.load(), nullptr);
    state.setProperty ("bDirty", dirty.load(), nullptr);
    state.setProperty ("bUsingMPEInPreset", mpeMode.load(), nullptr);
    state.setProperty ("zoom", currentZoom, nullptr);
    juce::Logger::writeToLog ("GuiManager::SavePluginStateToValueTree() Saving Zoom of " + juce::String (currentZoom));
    state.setProperty ("showtab", showingTab.load(), nullptr);
    state.setProperty ("lasttab", currentTab.load(), nullptr);

    if (prefs->features.oversampling)
        state.setProperty ("quality", core.qualityFactor.load(), nullptr);

    // The cable manager's "cableMgr" child comes with the cables (the product has none).

    if (presetManager == nullptr)
        return;

    const auto info = presetManager->GetCurrentPreset();
    juce::ValueTree current ("curpreset");
    state.appendChild (current, nullptr);
    current.setProperty ("file_location", info.location, nullptr);
    current.setProperty ("preset_ID", info.presetID, nullptr);
    current.setProperty ("displayName", info.displayName, nullptr);
    current.setProperty ("name", info.name, nullptr);
    current.setProperty ("category", info.category, nullptr);
    current.setProperty ("collection", info.collection, nullptr);
    current.setProperty ("keywords", info.keywords, nullptr);
    current.setProperty ("location", info.location, nullptr);
    current.setProperty ("presetType", info.presetType, nullptr);
    current.setProperty ("bIsDeletedFactoryPreset", info.bIsDeletedFactoryPreset, nullptr);
    current.setProperty ("bIsEditedFactoryPreset", info.bIsEditedFactoryPreset, nullptr);

    juce::ValueTree patch ("pt");
    state.appendChild (patch, nullptr);
    presetManager->WritePresetTree (patch, info, true, true);
}

void GuiManager::LoadPluginStateFromValueTree (const juce::ValueTree& state)
{
    if (! OxComponent::IsMessageThread())
    {
        // Components, presets and the module's restore belong to the message
        // thread: hand it a copy and return at once.
        {
            const juce::ScopedLock sl (stateLock);

            // A tree without a patch (an unreadable chunk reads as one) leaves
            // the sound to the trees before it: a waiting tree that carries a
            // patch is applied first rather than replaced.
            if (hasPatch (state))
                queuedPatchState = {};
            else if (hasQueuedHostState && hasPatch (queuedHostState))
                queuedPatchState = queuedHostState;

            queuedHostState = state.createCopy();
            hasQueuedHostState = true;
        }

        triggerAsyncUpdate();
        return;
    }

    // A tree still waiting from another thread is older than this one; its
    // patch still counts when this tree has none.
    juce::ValueTree earlierPatch;

    {
        const juce::ScopedLock sl (stateLock);

        if (! hasPatch (state))
            earlierPatch = hasQueuedHostState && hasPatch (queuedHostState) ? queuedHostState : queuedPatchState;

        queuedHostState = {};
        hasQueuedHostState = false;
        queuedPatchState = {};
    }

    if (earlierPatch.isValid())
        loadPluginState (earlierPatch);

    loadPluginState (state);
}

void GuiManager::loadPluginState (const juce::ValueTree& state)
{
    loadPluginMappings = false;
    juce::Logger::writeToLog ("GuiManager::LoadPluginStateFromValueTree() Enter");

    if (! core.HasModule())
    {
        auto held = makeFailedState (state);

        {
            const juce::ScopedLock sl (stateLock);
            heldState = held;
        }

        juce::Logger::writeToLog ("GuiManager::LoadPluginStateFromValueTree: Failed to restore state as module is not loaded.  Saving for later.");
    }
    else
    {
        // This state is newer than one held from before the module loaded.
        {
            const juce::ScopedLock sl (stateLock);
            heldState = {};
        }

        reloadHeldState = false;
        applyPluginState (state);
    }

    juce::Logger::writeToLog ("GuiManager::LoadPluginStateFromValueTree() Exit");
}

void GuiManager::applyPluginState (const juce::ValueTree& state)
{
    auto* prefs = OxPrefs::getInstance();

    prefs->bShowingTab = (bool) state.getProperty ("showingTab", prefs->bShowingTab.load());
    prefs->lastTabShowing = VarConversion::ToInt (state.getProperty ("currentTab", prefs->lastTabShowing.load()));

    const bool stateDirty = (bool) state.getProperty ("bDirty", false);
    const double stateZoom = (double) state.getProperty ("zoom", 1.0);
    const bool stateShowTab = (bool) state.getProperty ("showtab", false);
    const int stateLastTab = VarConversion::ToInt (state.getProperty ("lasttab", 2));

    if (prefs->features.oversampling)
    {
        const int quality = VarConversion::ToInt (state.getProperty ("quality", 1));

        if (quality > 0 && quality <= maxQualityFactor && quality != core.qualityFactor)
        {
            core.qualityFactor = quality;

            if (auto* processor = core.GetProcessor())
                processor->SetQualityFactor (quality);
        }
    }

    // The cable manager restores its "cableMgr" child once cables exist.

    juce::Logger::writeToLog ("GuiManager::LoadPluginStateFromValueTree() Loading Zoom of " + juce::String (stateZoom));

    // Applied by the editor when it shows this shell.
    showingTab = stateShowTab;
    currentTab = stateLastTab;
    zoom = stateZoom;

    SetMPEMode ((bool) state.getProperty ("bUsingMPEInPreset", false));

    if (auto* mappings = core.GetControlMappingManager())
        mappings->ClearMappings();

    if (presetManager != nullptr)
    {
        if (auto patch = state.getChildWithName ("pt"); patch.isValid())
            presetManager->LoadPreset (patch, false);

        // Each field keeps its value when the property (or the child) is missing;
        // "location" is read after "file_location" and wins.
        const auto current = state.getChildWithName ("curpreset");
        auto info = presetManager->GetCurrentPreset();
        auto readText = [&current] (const char* key, juce::String& field)
        {
            field = current.getProperty (key, field).toString();
        };

        readText ("file_location", info.location);
        readText ("preset_ID", info.presetID);
        readText ("displayName", info.displayName);
        readText ("name", info.name);
        readText ("category", info.category);
        readText ("collection", info.collection);
        readText ("keywords", info.keywords);
        readText ("location", info.location);
        info.presetType = VarConversion::ToInt (current.getProperty ("presetType", info.presetType));
        info.bIsDeletedFactoryPreset = (bool) current.getProperty ("bIsDeletedFactoryPreset", info.bIsDeletedFactoryPreset);
        info.bIsEditedFactoryPreset = (bool) current.getProperty ("bIsEditedFactoryPreset", info.bIsEditedFactoryPreset);

        // The preset subsystem writes or deletes at a restored location only
        // when it lies inside the preset folders: the chunk comes from outside.
        presetManager->SetCurrentPreset (info);
    }

    justLoaded = false;

    if (dirty.load() != stateDirty)
    {
        dirty = stateDirty;

        if (toolbar != nullptr)
            toolbar->UpdateItemStates();
    }

    if (toolbar != nullptr)
        toolbar->UpdateItemStates();

    auto* processor = core.GetProcessor();

    if (! isShowing() && processor != nullptr && processor->getActiveEditor() != nullptr)
    {
        delayedZoomPending = true;
        triggerAsyncUpdate();
    }
}
