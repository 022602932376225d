#include "editor/GuiManager.h"

#include "app/OxStandaloneFilterApp.h"
#include "core/ActionMessages.h"
#include "core/container/OxContainer.h"
#include "core/formats/VarConversion.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/AboutBox.h"
#include "editor/OxToolbar.h"
#include "editor/SafeDialogManager.h"
#include "editor/SafeMsgDialog.h"
#include "mapping/ControlMappingManager.h"
#include "online/OxInternet.h"
#include "presets/PresetManager.h"
#include "widgets/OxComponent.h"
#include "widgets/OxLookAndFeel.h"

namespace
{
// The toolbar offers oversampling up to 4x; a host chunk asking for more is
// not applied (the module would run that many times per sample).
constexpr int maxQualityFactor = 4;

// The module's answer to a question it asked (host entry 232).
constexpr int messageQuestionAnswered = 48;
constexpr int affirmativeButton = 3;

// How much of the remaining way the view moves per tick while it scrolls.
constexpr double viewStepFraction = 0.25;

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

// The standalone program's application object sends its command lines to
// its action listeners; in plug-ins there is none.
juce::ActionBroadcaster* getApplicationBroadcaster()
{
    return dynamic_cast<juce::ActionBroadcaster*> (juce::JUCEApplicationBase::getInstance());
}
} // namespace

GuiManager::GuiManager (OxCore& c)
    : core (c)
{
    messageBox = std::make_unique<SafeMsgDialog> (&core, nullptr, this);
    dialogManager = std::make_unique<SafeDialogManager> (&core);

    if (auto* application = getApplicationBroadcaster())
        application->addActionListener (this);

    startTimer (midiActivityTimerId, midiActivityTimerMs);
}

GuiManager::~GuiManager()
{
    if (auto* application = getApplicationBroadcaster())
        application->removeActionListener (this);

    cancelPendingUpdate();
    stopTimer (viewTimerId);
    stopTimer (midiActivityTimerId);
}

void GuiManager::Init()
{
    // The process-wide look and feel (JUCE's default from its creation on) is
    // also the shell's own.
    setLookAndFeel (OxLookAndFeel::GetInstance());

    container = std::make_unique<OxContainer> (core);
    container->setBounds (0, OxToolbar::height, 700, 450);
    presetManager = std::make_unique<PresetManager> (core);
    toolbar = std::make_unique<OxToolbar>();

    addAndMakeVisible (*toolbar);
    addAndMakeVisible (*container);
    setSize (container->getWidth(), container->getBottom());
}

void GuiManager::OnShutDown()
{
    OxLookAndFeel::GetInstance();

    cancelPendingUpdate();
    stopTimer (viewTimerId);
    containerViewport.setViewedComponent (nullptr, false);
    removeAllChildren();

    // The module is freed through the container before anything it used goes.
    if (container != nullptr)
        container->UnloadModule();

    presetManager.reset();
    container.reset();
    toolbar.reset();
    tabPanel.reset();

    // The last instance takes the process-wide look and feel with it.
    if (OxPrefs::GetReferenceCount() == 1)
    {
        setLookAndFeel (nullptr);
        OxLookAndFeel::DeleteInstance();
    }
}

void GuiManager::OnPluginLoaded()
{
    if (toolbar != nullptr)
        toolbar->UpdateItemStates();

    auto* prefs = OxPrefs::getInstance();

    if (container != nullptr && container->GetThemeNames().size() > 1 && prefs->activeTheme.isNotEmpty())
        container->SetTheme (prefs->activeTheme);

    SetMPEMode (prefs->bMPEMode);

    // A state that arrived before the module is applied now, once.
    if (GetHeldState().isValid())
        replayRequested = true;

    newInstanceMappingsRequested = true;
    triggerAsyncUpdate();
}

namespace
{
/** At a standalone start: loads the file named by "LastPresetLoadedForStandalone"
    and, when that worked, makes the stored "last-preset-" record current; the
    last session's file keeps its unsaved-changes mark. */
void loadLastStandalonePreset (GuiManager& gui, const OxCore& core)
{
    auto* prefs = OxPrefs::getInstance();
    auto* presetManager = gui.GetPresetManager();
    const auto path = prefs->LastPresetLoadedForStandalone;

    if (presetManager == nullptr || ! core.HasModule() || path.isEmpty())
        return;

    if (! presetManager->LoadPresetFile (path, false))
        return;

    presetManager->SetCurrentPreset (prefs->lastPreset);

    if (juce::File::isAbsolutePath (path) && juce::File (path) == PresetManager::GetLastSessionFile())
        gui.dirty = true;

    if (auto* toolbar = gui.GetToolbar())
        toolbar->UpdateItemStates();
}
} // namespace

void GuiManager::SaveLastSessionPreset()
{
    // Standalone program only: remember the current preset for the next
    // start; a patch with unsaved changes is kept in "LastSession.preset".
    auto* prefs = OxPrefs::getInstance();

    if (! IsStandaloneProgram() || ! prefs->LoadLastPresetStandalone || presetManager == nullptr || ! core.HasModule())
        return;

    const auto info = presetManager->GetCurrentPreset();
    prefs->lastPreset = info;

    if (! dirty.load())
    {
        prefs->LastPresetLoadedForStandalone = info.location;
        return;
    }

    const auto lastSession = PresetManager::GetLastSessionFile();
    lastSession.getParentDirectory().createDirectory();
    auto session = info;
    session.location = lastSession.getFullPathName();

    if (presetManager->SavePreset (session, false, false))
        prefs->LastPresetLoadedForStandalone = session.location;
}


std::function<bool (const juce::String&, const juce::String&)> GuiManager::askOkCancel;

bool GuiManager::ConfirmQuitWithDownloads()
{
    auto* internet = OxInternet::GetInstance();

    if (! IsStandaloneProgram() || ! internet->HasDownloadsInProgress())
        return true;

    const juce::String title ("Downloads In Progress");
    const juce::String message ("One or more downloads are in progress. If you exit now, the downloads will be incomplete. "
                                "Are you sure you want to exit?");

    if (askOkCancel != nullptr)
        return askOkCancel (title, message);

   #if JUCE_MODAL_LOOPS_PERMITTED
    return juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr, nullptr);
   #else
    return true;
   #endif
}

void GuiManager::actionListenerCallback (const juce::String& message)
{
    // What the command line asks for comes with the editor shell; so far it is kept.
    if (message == ActionMessages::AppNewCommandLine)
    {
        if (auto* application = dynamic_cast<OxStandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance()))
            receivedCommandLine = application->GetCommandLineTokens();

        ++receivedCommandLines;
    }
}

void GuiManager::NotifyMidiActivity()
{
    // Only the flag: JUCE's asynchronous update posts a message, which on
    // Linux locks the message queue and allocates. The message thread's
    // timer picks the flag up, once per burst.
    midiActivityPending = true;
}

void GuiManager::RequestProgramChange (int program)
{
    // Called on the audio thread: flags only, read by the same timer as the
    // MIDI activity.
    pendingProgramChange = program;
    programChangeRequested = true;
}

void GuiManager::RequestToolbarRefresh()
{
    if (! toolbarRefreshPending.exchange (true))
        triggerAsyncUpdate();
}

void GuiManager::RequestLoadLastStandalonePreset()
{
    loadLastStandalonePresetRequested = true;
    triggerAsyncUpdate();
}

void GuiManager::RequestStartup()
{
    startupRequested = true;
    triggerAsyncUpdate();
}

void GuiManager::handleAsyncUpdate()
{
    if (midiActivityPending.exchange (false))
        ++midiActivityShown;

    if (toolbarRefreshPending.exchange (false) && toolbar != nullptr)
        toolbar->UpdateItemStates();

    // Switching presets and the start-up jobs come with the preset browser
    // and editor subsystems; the requests are consumed here.
    if (programChangeRequested.exchange (false))
        ++servedProgramChanges;

    if (loadLastStandalonePresetRequested.exchange (false))
        loadLastStandalonePreset (*this, core);

    startupRequested = false;

    if (replayRequested.exchange (false))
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
    {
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

    if (delayedZoomRequested.exchange (false))
    {
        // A state restored while the editor was open but not on screen: its
        // side panel and zoom are applied now.
        // The zoom is read first: laying the shell out records the one shown.
        // The side panel comes without its message, whose asynchronous widening
        // would land after the zoom has sized the window for the panel.
        const double restoredZoom = zoom.load();
        juce::Logger::writeToLog ("Doing delayed zoom of " + juce::String (restoredZoom));
        ShowTabWindow (tabPanelShown.load(), lastTab.load(), false);
        SetZoom (restoredZoom, false);
    }

    // Loading the mapping file of new instances comes with the MIDI-learn subsystem.
    if (core.HasModule())
        newInstanceMappingsRequested = false;
}

void GuiManager::SetMPEMode (bool on)
{
    // Without the product's MPE feature the mode stays off.
    const bool value = on && OxPrefs::getInstance()->features.mpe;
    juce::Logger::writeToLog ("MPE Mode = " + juce::String (value ? 1 : 0));
    mpeMode = value;

    if (container != nullptr)
        container->SetMPEMode (value);
}

double GuiManager::GetZoom() const
{
    if (container == nullptr || ! container->isTransformed())
        return 1.0;

    const auto t = container->getTransform();
    return (std::abs ((double) t.mat00) + std::abs ((double) t.mat11)) / 2.0;
}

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
    state.setProperty ("showtab", tabPanelShown.load(), nullptr);
    state.setProperty ("lasttab", lastTab.load(), nullptr);

    if (prefs->features.quality)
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
    newInstanceMappingsRequested = false;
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

        replayRequested = false;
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

    if (prefs->features.quality)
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
    tabPanelShown = stateShowTab;
    lastTab = stateLastTab;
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
        delayedZoomRequested = true;
        triggerAsyncUpdate();
    }
}

void GuiManager::resized()
{
    shownZoom = GetZoom();

    // A plug-in remembers its zoom once the editor has sized it.
    if (editorSized && ! IsStandaloneProgram())
    {
        zoom = shownZoom.load();
        OxPrefs::getInstance()->lastPluginZoom = zoom.load();
    }

    const int top = HasToolbar() ? OxToolbar::height : 0;

    if (toolbar != nullptr)
    {
        toolbar->setVisible (HasToolbar());
        toolbar->setBounds (0, 0, getWidth(), OxToolbar::height);
    }

    const int left = HasTabPanel() ? tabPanelWidth : 0;

    if (tabPanel != nullptr)
        tabPanel->setBounds (0, top, tabPanelWidth, juce::jmax (0, getHeight() - top));

    const juce::Rectangle<int> contentArea (left, top, juce::jmax (0, getWidth() - left), juce::jmax (0, getHeight() - top));

    if (IsContainerInViewport())
        containerViewport.setBounds (contentArea);
    else if (container != nullptr)
        container->setBounds (contentArea);
}

//==============================================================================
void GuiManager::ShowTabWindow (bool show, int tab, bool broadcast)
{
    const bool changed = show != HasTabPanel();

    if (show && tabPanel == nullptr)
    {
        tabPanel = std::make_unique<juce::Component> ("tabPanel");
        addAndMakeVisible (*tabPanel);
    }
    else if (! show && tabPanel != nullptr)
    {
        removeChildComponent (tabPanel.get());
        tabPanel.reset();
    }

    tabPanelShown = show;
    lastTab = tab;
    OxPrefs::getInstance()->lastTabShowing = tab;
    resized();

    // Announced only when the panel came or went: the editor adds or takes
    // away the panel's width each time it hears the message.
    if (broadcast && changed)
        sendActionMessage (show ? ActionMessages::TabPanelShown : ActionMessages::TabPanelHidden);
}

bool GuiManager::HasToolbar() const noexcept
{
    return toolbar != nullptr && toolbarShown.load();
}

int GuiManager::GetDefaultWidth() const
{
    const int designWidth = container != nullptr ? container->GetDesignBounds().getWidth() : 0;
    return designWidth + (HasTabPanel() ? tabPanelWidth : 0);
}

int GuiManager::GetDefaultHeight() const
{
    const int designHeight = container != nullptr ? container->GetDesignBounds().getHeight() : 0;
    return designHeight + (HasToolbar() ? OxToolbar::height : 0);
}

double GuiManager::GetAspectRatio() const
{
    const int height = GetDefaultHeight();
    return height > 0 ? (double) GetDefaultWidth() / (double) height : 0.0;
}

void GuiManager::SetZoom (double newZoom, bool remember)
{
    // The zoom may come from a host's state: anything but a positive number
    // counts as none, and a side stays within what a window can be.
    constexpr double largestSide = 32768.0;
    const double z = std::isfinite (newZoom) && newZoom > 0.0 ? newZoom : 1.0;

    juce::Logger::writeToLog ("GuiManager::SetZoom(" + juce::String (z) + "," + (remember ? "true" : "false") + ")");

    const double aspectRatio = GetAspectRatio();
    double width = z * GetDefaultWidth();
    double height = aspectRatio > 0.0 ? width / aspectRatio : z * GetDefaultHeight();

    if (z >= 0.99 && z <= 1.01)
    {
        width = GetDefaultWidth();
        height = GetDefaultHeight();
    }

    width = juce::jlimit (0.0, largestSide, width);
    height = juce::jlimit (0.0, largestSide, height);

    juce::Logger::writeToLog ("GuiManager::SetZoom updated zoom size = " + juce::String (z));

    auto* processor = core.GetProcessor();

    if (processor != nullptr && processor->getActiveEditor() != nullptr)
    {
        juce::Component* window = findParentComponentOfClass<juce::AudioProcessorEditor>();

        if (window == nullptr)
            window = findParentComponentOfClass<juce::DocumentWindow>();

        auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (window);
        auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;

        if (limits != nullptr)
            limits->setFixedAspectRatio (0.0);

        if (window != nullptr)
            window->setBounds (window->getX(), window->getY(), (int) (width + 0.5), (int) (height + 0.5));

        if (limits != nullptr && core.HasModule())
            limits->setFixedAspectRatio (juce::jmax (GetAspectRatio(), 0.0));
    }

    if (remember && ! IsStandaloneProgram())
        OxPrefs::getInstance()->lastPluginZoom = z;

    juce::Logger::writeToLog ("GuiManager::SetZoom() Exit");
}

juce::Rectangle<int> GuiManager::GetEditorArea() const
{
    if (container == nullptr)
        return {};

    const auto maximum = container->GetMaximumSize();
    return { 0, 0, maximum.x + tabPanelWidth, maximum.y + OxToolbar::height };
}

juce::Rectangle<int> GuiManager::GetContentArea() const
{
    if (container == nullptr)
        return {};

    const auto minimum = container->GetMinimumSize();
    return { 0, 0, minimum.x, minimum.y };
}

void GuiManager::ShowTooltipForControl (OxComponent* control, bool mouseDown, bool doubleClick)
{
    juce::ignoreUnused (control, mouseDown, doubleClick);
    ++tooltipRequests;
}

//==============================================================================
void GuiManager::ShowDialog (const juce::String& dialogId, const juce::String& title, const juce::String& message,
                             int iconType, bool question, const juce::String& payload, bool withDoNotShowAgain,
                             const juce::String& doNotShowAgainText)
{
    // The in-editor boxes come with the editor shell; until then the request
    // is kept, and OnDialogResult stands for the user's answer.
    shownDialogs.add ({ dialogId, title, message, iconType, question, payload, withDoNotShowAgain, doNotShowAgainText });
}

bool GuiManager::OnDialogResult (const juce::String& dialogId, int buttonNumber, const juce::String& payload)
{
    if (dialogId == "ModuleQuestion" && core.module != nullptr)
    {
        const auto value = buttonNumber == affirmativeButton ? 1.0 : 0.0;

        // The tag as zero-terminated UTF-8 owned by the framework, valid for
        // the call; the module hears nothing while it is inside its process call.
        core.CallModule ([value, &payload] (OxModule& module)
        {
            module.Message (nullptr, messageQuestionAnswered, value, 0, 0, 0,
                            const_cast<char*> (payload.toRawUTF8()));
        });
    }

    return true;
}

void GuiManager::ShowAboutBox()
{
    if (aboutBox == nullptr)
        aboutBox = std::make_unique<AboutBox> (*this);

    aboutBox->Show();
}

//==============================================================================
bool GuiManager::IsContainerInViewport() const noexcept
{
    return container != nullptr && containerViewport.getViewedComponent() == container.get();
}

void GuiManager::ShowContainerViewport (bool show)
{
    if (container == nullptr || show == IsContainerInViewport())
        return;

    if (show)
    {
        // The container keeps its size; the viewport takes its place.
        const auto area = container->getBounds();
        removeChildComponent (container.get());
        containerViewport.setBounds (area);
        containerViewport.setViewedComponent (container.get(), false);
        addAndMakeVisible (containerViewport);
    }
    else
    {
        stopTimer (viewTimerId);
        containerViewport.setViewedComponent (nullptr, false);
        removeChildComponent (&containerViewport);
        addAndMakeVisible (*container);
        resized();
    }
}

void GuiManager::MoveViewTo (juce::Point<int> target, bool smoothly)
{
    viewTarget = target;

    if (smoothly)
    {
        startTimer (viewTimerId, viewTimerMs);
        return;
    }

    stopTimer (viewTimerId);
    containerViewport.setViewPosition (target);
}

void GuiManager::timerCallback (int timerId)
{
    if (timerId == midiActivityTimerId)
    {
        if (midiActivityPending.load() || programChangeRequested.load())
            handleAsyncUpdate();

        return;
    }

    if (timerId != viewTimerId)
        return;

    // Eases towards the target; the viewport keeps the view inside the
    // content, so the move also ends when the view cannot go further.
    const auto current = containerViewport.getViewPosition();
    const auto remaining = viewTarget - current;

    const auto stepTowards = [] (int distance)
    {
        if (distance == 0)
            return 0;

        const auto step = (int) (distance * viewStepFraction);
        return step != 0 ? step : (distance > 0 ? 1 : -1);
    };

    containerViewport.setViewPosition (current + juce::Point<int> (stepTowards (remaining.x), stepTowards (remaining.y)));

    if (containerViewport.getViewPosition() == current)
        stopTimer (viewTimerId);
}
