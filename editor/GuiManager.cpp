#include "editor/GuiManager.h"

#include "app/OxStandaloneFilterApp.h"
#include "core/ActionMessages.h"
#include "core/container/OxContainer.h"
#include "core/formats/VarConversion.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/OxUtils.h"
#include "core/ProcessKind.h"
#include "editor/AboutBox.h"
#include "editor/GuiManagerViewport.h"
#include "editor/NotificationDialog.h"
#include "editor/OxPreferencePanel.h"
#include "editor/OxToolbar.h"
#include "editor/SafeDialogManager.h"
#include "editor/SafeMsgDialog.h"
#include "editor/SoftwareUpdater.h"
#include "editor/WebStatusNoticeWindow.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEManager.h"
#include "mapping/TabbedPanel.h"
#include "online/OxInternet.h"
#include "presets/PresetManager.h"
#include "widgets/OxComponent.h"
#include "widgets/OxLookAndFeel.h"

namespace
{
// The module's MIDI panic.
constexpr int messageMidiPanic = 43;

// The standalone program's application object sends its command lines to
// its action listeners; in plug-ins there is none.
juce::ActionBroadcaster* getApplicationBroadcaster()
{
    return dynamic_cast<juce::ActionBroadcaster*> (juce::JUCEApplicationBase::getInstance());
}
} // namespace

GuiManager::GuiManager (OxCore& c)
    : core (c),
      tooltipManager (*this, *c.GetServices().pointer)
{
    setName ("GuiManager");
    toolbar = std::make_unique<OxToolbar> (&core);
    messageBox = std::make_unique<SafeMsgDialog> (&core, this, this);
    dialogManager = std::make_unique<SafeDialogManager> (&core);
    dialogManager->addActionListener (this);

    if (auto* application = getApplicationBroadcaster())
        application->addActionListener (this);

    startTimer (midiActivityTimerId, midiActivityTimerMs);
}

GuiManager::~GuiManager()
{
    if (dialogManager != nullptr)
        dialogManager->removeActionListener (this);

    if (auto* application = getApplicationBroadcaster())
        application->removeActionListener (this);

    cancelPendingUpdate();
    stopTimer (scrollTimerId);
    stopTimer (autoScrollTimerId);
    stopTimer (midiActivityTimerId);

    listenToOnlineClient (false);

    // The boxes close their frames, which report to the dialog manager, so
    // they go first (the updater's box among them).
    deletePreferencePanel();
    updater.reset();
    messageBox.reset();
    aboutBox.reset();
    notificationDialog.reset();
    dialogManager.reset();

    setLookAndFeel (nullptr);

    if (viewport != nullptr)
        viewport->setViewedComponent (nullptr, false);

    viewport.reset();
    tabPanel.reset();
    statusStrip.reset();
}

void GuiManager::Init()
{
    // The process-wide look and feel (made JUCE's default when it is created)
    // is also the shell's own, whatever the default becomes later.
    setLookAndFeel (OxLookAndFeel::GetInstance());

    container = std::make_unique<OxContainer> (core);
    container->setBounds (container->getX(), container->getY(), 700, 450);

    presetManager = std::make_unique<PresetManager> (core);
    presetManager->addChangeListener (this);

    // Every key press inside the shell reaches the matching command.
    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);
    addKeyListener (commandManager.getKeyMappings());

    addAndMakeVisible (*container);

    // Shown once a module has loaded.
    addChildComponent (*toolbar);
    toolbar->BuildItems();

    listenToOnlineClient (true);

    // Hidden until the online services have something to say.
    statusStrip = std::make_unique<WebStatusNoticeWindow> (this);
    addChildComponent (*statusStrip);

    updater = std::make_unique<SoftwareUpdater> (&core, this);
    isNewerSoftwareAvailable = [this] { return updater != nullptr && updater->IsUpdateAvailable(); };
    openSoftwareDownloadPage = [this] { if (updater != nullptr) updater->OpenDownloadPage(); };

    createPreferencePanel();

    // Every undoable edit marks the patch as modified.
    undoManager.addChangeListener (this);
    OxPrefs::getInstance()->addActionListener (this);
    setSize (container->getWidth(), container->getBottom());
}

void GuiManager::OnShutDown()
{
    juce::Logger::writeToLog ("GuiManager::OnShutDown() ENTER");

    // Dialogs closed from here on leave the dimming background alone.
    if (dialogManager != nullptr)
        dialogManager->useBackground = false;

    cancelPendingUpdate();
    stopTimer (scrollTimerId);
    stopTimer (autoScrollTimerId);
    undoManager.removeChangeListener (this);

    if (toolbar != nullptr)
    {
        toolbar->ClearItems();
        toolbar->LayOut();
    }

    if (viewport != nullptr)
        viewport->setViewedComponent (nullptr, false);

    // The module is freed through the container before anything it used goes.
    if (container != nullptr)
        container->UnloadModule();

    if (presetManager != nullptr)
        presetManager->removeChangeListener (this);

    presetManager.reset();

    // No value bubble shows from here on.
    tooltipManager.SetSuspended (true);
    tooltipManager.Clear();

    if (statusStrip != nullptr)
        removeChildComponent (statusStrip.get());

    statusStrip.reset();

    if (container != nullptr)
        removeChildComponent (container.get());

    container.reset();
    updater.reset();
    deletePreferencePanel();
    listenToOnlineClient (false);

    // The last instance takes the process-wide look and feel with it.
    setLookAndFeel (nullptr);

    if (OxPrefs::GetReferenceCount() == 1)
        OxLookAndFeel::DeleteInstance();

    OxPrefs::getInstance()->removeActionListener (this);
    juce::Logger::writeToLog ("GuiManager::OnShutDown() EXIT");
}

void GuiManager::OnPluginLoaded()
{
    if (toolbar != nullptr)
    {
        toolbar->setVisible (true);
        toolbar->UpdateItemStates();
    }

    auto* prefs = OxPrefs::getInstance();
    SetMPEMode (prefs->bMPEMode);

    // A state that arrived before the module is applied now, once.
    if (GetHeldState().isValid())
        reloadHeldState = true;

    // A preset file named on the standalone program's command line.
    if (IsStandaloneProgram())
        loadCommandLinePreset = true;

    if (! IsStandaloneProgram())
        loadPluginMappings = true;

    if (container != nullptr && container->GetThemeNames().size() > 1 && prefs->activeTheme.isNotEmpty())
        container->SetTheme (prefs->activeTheme);

    // A newer program build is asked about once per load in "ask first" mode.
    if (isNewerSoftwareAvailable != nullptr && isNewerSoftwareAvailable())
        OxInternet::GetInstance()->updatePromptPending = true;

    AskToUpdate();

    layOutAgain();
    triggerAsyncUpdate();
}

bool GuiManager::LoadPluginAndInit()
{
    const bool loaded = container != nullptr && container->LoadModule();

    if (loaded)
        OnPluginLoaded();

    return loaded;
}

void GuiManager::Unload()
{
    juce::Logger::writeToLog ("GuiManager::Unload Plugin enter");

    if (dialogManager != nullptr)
        dialogManager->CloseAll();

    // The module's sound goes with it: a blank patch, no MPE assignments.
    if (presetManager != nullptr)
        presetManager->NewPreset();

    if (auto* mpe = core.GetMPEManager())
        mpe->ClearAll (false);

    // No audio block runs the module while it goes.
    auto* host = core.GetHost();

    if (host != nullptr)
    {
        const juce::ScopedLock transport (host->transportLock);
        host->reloading = true;
    }

    core.CallModule ([] (OxModule& module) { module.ShutDown(); });

    if (container != nullptr)
        container->UnloadModule();

    if (toolbar != nullptr)
    {
        toolbar->ClearHostedItems();
        toolbar->setVisible (false);
    }

    if (host != nullptr)
    {
        const juce::ScopedLock transport (host->transportLock);
        host->reloading = false;
    }

    ShowTabWindow (false, noTab, true);
    layOutAgain();
    juce::Logger::writeToLog ("GuiManager::Unload Plugin exit");
}

void GuiManager::AttachToEditor (juce::Component* editor)
{
    if (editor == nullptr)
        return;

    auto* listener = dynamic_cast<juce::ActionListener*> (editor);

    setVisible (true);
    editor->addAndMakeVisible (this);

    if (listener != nullptr)
    {
        addActionListener (listener);

        if (container != nullptr)
            container->addActionListener (listener);
    }
}

void GuiManager::DetachFromEditor (juce::Component* editor)
{
    if (editor == nullptr)
        return;

    if (auto* listener = dynamic_cast<juce::ActionListener*> (editor))
    {
        removeActionListener (listener);

        if (container != nullptr)
            container->removeActionListener (listener);
    }

    editor->removeChildComponent (this);
}

void GuiManager::SetDirty (bool isDirty, bool ignoreNextUndo)
{
    ignoreNextUndoChange = ignoreNextUndo;

    if (dirty.exchange (isDirty) != isDirty && toolbar != nullptr)
        toolbar->UpdateItemStates();
}

bool GuiManager::IsPerformingUndoRedo() const
{
    return undoManager.isPerformingUndoRedo();
}

void GuiManager::BeginEditTransaction (const juce::String& name)
{
    undoTransactionName = name;
    undoTransactionPending = true;
    undoManager.beginNewTransaction (undoTransactionName);
}

void GuiManager::RecordEditStep (OxComponent& control, double oldValue, double newValue)
{
    // The step names the control; its first perform does nothing, the user
    // has made the change already.
    undoManager.perform (new OxComponentUndo (control.GetOwner(), &control, oldValue, newValue, true));
}

void GuiManager::MarkPatchModified()
{
    justLoaded = false;

    if (! dirty.exchange (true))
        RequestToolbarRefresh();
}

void GuiManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &undoManager)
    {
        // The notice of a history cleared by a load or a new patch is not an
        // edit; nor is any notice that finds the history empty (notices are
        // merged and may arrive after the preset manager's).
        if (ignoreNextUndoChange.exchange (false) || (! undoManager.canUndo() && ! undoManager.canRedo()))
            return;

        SetDirty (true, false);
        RequestToolbarRefresh();
        return;
    }

    if (presetManager != nullptr && source == presetManager.get())
    {
        // A patch loaded, saved or started afresh has no unsaved changes,
        // unless the shell keeps the mark (the last session's unsaved sound).
        // Notices that only rebuilt the lists (a rescan) leave the mark alone.
        const int generation = presetManager->GetPatchGeneration();

        if (generation != seenPatchGeneration)
        {
            seenPatchGeneration = generation;

            if (! keepDirtyOnPresetChange.exchange (false))
                SetDirty (false, false);

            rememberSessionPresetSoon();
        }

        RequestToolbarRefresh();
    }
}

void GuiManager::AskToSaveChanges (bool skip)
{
    if (dirty.load() && OxPrefs::getInstance()->bAskToSave && ! skip && messageBox != nullptr)
    {
        messageBox->ShowSaveChanges ("newDoc", "Save Your Changes?",
                                     "Would you like to save your changes before proceeding?");
        return;
    }

    if (presetManager != nullptr)
        presetManager->NewPreset();

    SetDirty (false, true);
}

void GuiManager::AskToSaveBeforeProgramChange (int program, bool defer)
{
    if (! OxPrefs::getInstance()->bProgramChangesChangePresets || presetManager == nullptr)
        return;

    const int count = presetManager->GetNumPresetsInCategory();

    if (count <= 0)
        return;

    pendingProgram = program;

    if (defer)
    {
        pendingProgramChange = true;
        triggerAsyncUpdate();
        return;
    }

    // Reduced to a row of the list and checked: a negative number counts from the end.
    int row = program % count;

    if (row < 0)
        row += count;

    if ((presetManager->IsEditedFactoryPreset() || dirty.load()) && OxPrefs::getInstance()->bAskToSave && messageBox != nullptr)
    {
        messageBox->ShowSaveChanges ("programChangeSwitchDirty", "Save Your Changes?",
                                     "Would you like to save your changes before proceeding?", {}, {}, {}, row);
        return;
    }

    if (juce::isPositiveAndBelow (row, count))
        presetManager->LoadPresetAtIndex (row);
}

bool GuiManager::saveCurrentPreset()
{
    // Over its own file when it has one; otherwise the save window asks where.
    auto info = presetManager->GetCurrentPreset();

    if (info.location.isNotEmpty())
        return presetManager->SavePreset (info, true, true);

    presetManager->ShowSaveDialog();
    return false;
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

    const bool lastSession = juce::File::isAbsolutePath (path) && juce::File (path) == PresetManager::GetLastSessionFile();

    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        prefs->LastPresetLoadedForStandalone = juce::String();
        return;
    }

    // Another preset is still loading (a start-up load of another kind): it
    // is the one the session starts with; the stored one is kept for later.
    if (presetManager->IsLoading())
    {
        juce::Logger::writeToLog ("Last session preset not loaded (" + path + "): another preset is loading");
        return;
    }

    if (! presetManager->LoadPresetFile (path, false))
    {
        juce::Logger::writeToLog ("Last session preset could not be loaded (" + path + "): starting with the default patch");

        if (lastSession)
            prefs->LastPresetLoadedForStandalone = juce::String();

        return;
    }

    // The last session's unsaved sound comes back marked as unsaved, under
    // the name of the preset it came from.
    if (lastSession)
    {
        gui.keepDirtyOnPresetChange = true;
        gui.SetDirty (true, false);
    }

    presetManager->SetCurrentPreset (prefs->lastPreset);

    if (auto* toolbar = gui.GetToolbar())
        toolbar->UpdateItemStates();
}
} // namespace

void GuiManager::runLastSessionJob()
{
    loadLastStandalonePreset (*this, core);
}

void GuiManager::rememberSessionPresetSoon()
{
    // Standalone program only: a preset loaded or saved is what the next
    // start loads, also after a crash, so it reaches the settings file soon
    // rather than at shut-down. A patch with unsaved changes is kept at
    // shut-down only (SaveLastSessionPreset). Nothing is recorded while the
    // start-up's last-session job still has to read what is stored.
    auto* prefs = OxPrefs::getInstance();

    if (! IsStandaloneProgram() || ! prefs->LoadLastPresetStandalone || presetManager == nullptr || ! core.HasModule()
        || dirty.load() || loadLastSessionPreset.load())
        return;

    const auto info = presetManager->GetCurrentPreset();
    prefs->lastPreset = info;
    prefs->LastPresetLoadedForStandalone = info.location;
    prefs->SaveSoon();
}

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


bool GuiManager::ConfirmQuitWithDownloads()
{
    auto* internet = OxInternet::GetInstance();

    if (! IsStandaloneProgram() || ! internet->HasDownloadsInProgress())
        return true;

    return core.GetServices().prompts->AskOkCancel ("Downloads In Progress",
                                                    "One or more downloads are in progress. If you exit now, the downloads "
                                                    "will be incomplete. Are you sure you want to exit?");
}

void GuiManager::RequestProgramChange (int program)
{
    // Called on the audio thread: flags only, read by the same timer as the
    // MIDI activity.
    pendingProgram = program;
    pendingProgramChange = true;
}

void GuiManager::RequestToolbarRefresh()
{
    // Off the message thread (the audio thread when the host's tempo
    // changes) only the flag: posting a message locks the message queue and
    // allocates. The message thread's 50 ms timer picks the flag up.
    if (! toolbarRefreshPending.exchange (true) && OxComponent::IsMessageThread())
        triggerAsyncUpdate();
}

void GuiManager::QueueStandaloneStartupJobs()
{
    auto* prefs = OxPrefs::getInstance();

    if (prefs->LoadLastPresetStandalone && prefs->LastPresetLoadedForStandalone.isNotEmpty())
        loadLastSessionPreset = true;

    loadGlobalMappings = true;
    triggerAsyncUpdate();
}


void GuiManager::paint (juce::Graphics&)
{
    static bool firstPaintInProcess = true;

    if (std::exchange (firstPaintInProcess, false))
    {
        firstPaintJobPending = true;
        triggerAsyncUpdate();
    }
}

void GuiManager::SetMPEMode (bool on)
{
    // Without the product's MPE feature the mode stays off.
    const bool value = on && OxPrefs::getInstance()->features.mpe;
    juce::Logger::writeToLog ("MPE Mode = " + juce::String (value ? "true" : "false"));
    mpeMode = value;

    if (toolbar != nullptr)
    {
        toolbar->ShowMPEItem (value);
        toolbar->UpdateItemStates();
    }

    // The "MPE" tab exists only in MPE mode.
    if (tabPanel != nullptr)
        tabPanel->BuildTabs();

    if (container != nullptr)
        container->SetMPEMode (value);
}

double GuiManager::GetZoom() const
{
    if (! isTransformed())
        return 1.0;

    const auto t = getTransform();
    return (double) ((std::abs (t.mat00) + std::abs (t.mat11)) / 2.0f);
}

void GuiManager::resized()
{
    int w = getWidth(), h = getHeight();

    if (w <= 0)
        return;

    int top = 0, left = 0;

    if (toolbar != nullptr && core.HasModule() && toolbar->isVisible())
    {
        const int t = juce::jmin (h, OxToolbar::height);
        toolbar->setBounds (0, 0, w, t);
        h -= t;
        top = t;
    }

    if (tabPanel != nullptr)
    {
        const int p = juce::jmin (w, tabPanelWidth);
        tabPanel->setBounds (0, top, p, h);
        w -= p;
        left = p;
    }

    if (showContainer)
    {
        if (viewport != nullptr)
            viewport->setBounds (left + 1, top + 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0));
        else if (container != nullptr)
            container->setBounds (left, top, w, h);
    }

    // The strip lies over the container's bottom edge; it does not shorten it.
    if (statusStrip != nullptr)
    {
        const int stripHeight = juce::jmin (getHeight(), WebStatusNoticeWindow::height);
        statusStrip->setBounds (0, getHeight() - stripHeight, getWidth(), stripHeight);
        statusStrip->toFront (false);
    }

    if (dialogManager != nullptr)
        dialogManager->SetBackgroundSize (getWidth(), getHeight());

    shownZoom = GetZoom();

    // A plug-in remembers its zoom once the editor has sized it.
    if (rememberZoom && ! IsStandaloneProgram() && core.HasModule())
    {
        zoom = shownZoom.load();
        OxPrefs::getInstance()->lastPluginZoom = zoom.load();
    }
}

//==============================================================================
void GuiManager::ShowTabWindow (bool show, int tab, bool notify)
{
    if (show != HasTabWindow())
    {
        if (show)
        {
            juce::Logger::writeToLog ("Showing Tab Window + tab =" + juce::String (tab));
            tabPanel = std::make_unique<TabbedPanel> (core);
            addAndMakeVisible (*tabPanel);

            if (notify)
                sendActionMessage (ActionMessages::TabPanelShown);

            if (tab != noTab)
            {
                tabPanel->SetCurrentTab (tab);
                OxPrefs::getInstance()->lastTabShowing = tab;
            }
        }
        else
        {
            juce::Logger::writeToLog ("Hiding Tab Window");
            removeChildComponent (tabPanel.get());
            tabPanel.reset();

            if (auto* mappings = core.GetControlMappingManager(); mappings != nullptr && mappings->IsLearning())
                mappings->SetLearning (false);

            if (notify)
                sendActionMessage (ActionMessages::TabPanelHidden);
        }

        layOutAgain();
    }
    else if (tabPanel != nullptr)
    {
        juce::Logger::writeToLog ("Switching to tab " + juce::String (tab));
        tabPanel->SetCurrentTab (tab);
    }

    showingTab = show;
    currentTab = tab;
}

int GuiManager::GetCurrentTab() const
{
    return tabPanel != nullptr ? tabPanel->GetCurrentTab() : noTab;
}

bool GuiManager::IsToolbarAttached() const noexcept
{
    return toolbar != nullptr && toolbar->getParentComponent() == this;
}

bool GuiManager::HasToolbar() const noexcept
{
    return IsToolbarAttached() && toolbar->isVisible();
}

int GuiManager::GetDefaultWidth() const
{
    const int designWidth = container != nullptr ? container->GetDesignBounds().getWidth() : 0;

    if (! HasTabWindow())
        return designWidth;

    DBG ("GuiManager::GetDefaultWidth() has control tab so adding CONTROLLER_WINDOW_WIDTH");
    return designWidth + tabPanelWidth;
}

int GuiManager::GetDesignHeight() const
{
    const int designHeight = container != nullptr ? container->GetDesignBounds().getHeight() : 0;
    return designHeight + (IsToolbarAttached() ? OxToolbar::height : 0);
}

double GuiManager::GetAspectRatio() const
{
    const int height = GetDesignHeight();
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
    double height = aspectRatio > 0.0 ? width / aspectRatio : z * GetDesignHeight();

    // Near 1 the design size exactly, whatever the ratio gives.
    if (z >= 0.99 && z <= 1.01)
    {
        width = GetDefaultWidth();
        height = GetDesignHeight();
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

//==============================================================================
void GuiManager::ShowDialog (const juce::String& dialogId, const juce::String& title, const juce::String& message,
                             int iconType, bool question, const juce::String& payload, bool withDoNotShowAgain,
                             const juce::String& doNotShowAgainText)
{
    if (messageBox == nullptr)
        return;

    if (question && withDoNotShowAgain)
        messageBox->ShowQuestionWithCheckbox (dialogId, iconType, title, message, doNotShowAgainText, {}, {}, payload);
    else if (question)
        messageBox->ShowQuestion (dialogId, iconType, title, message, {}, {}, payload);
    else if (withDoNotShowAgain)
        messageBox->ShowMessageWithCheckbox (dialogId, iconType, title, message, doNotShowAgainText, {}, payload);
    else
        messageBox->ShowMessage (dialogId, iconType, title, message, {}, payload);
}

bool GuiManager::OnDialogClosed (const juce::String&)
{
    return true;
}

void GuiManager::ShowAboutBox()
{
    if (aboutBox == nullptr)
        aboutBox = std::make_unique<AboutBox> (&core);

    aboutBox->Show();

    if (onAboutBoxShown != nullptr)
        onAboutBoxShown();
}

//==============================================================================
void GuiManager::ShowContainerViewport (bool show)
{
    if (container == nullptr || show == (viewport != nullptr))
        return;

    if (show)
    {
        viewport = std::make_unique<GuiManagerViewport> (&core);
        addAndMakeVisible (*viewport);
        removeChildComponent (container.get());
        viewport->setViewedComponent (container.get(), false);
        viewport->setScrollBarsShown (true, true);
    }
    else
    {
        stopTimer (scrollTimerId);
        stopTimer (autoScrollTimerId);
        viewport->setViewedComponent (nullptr, false);
        removeChildComponent (viewport.get());
        viewport.reset();
        addAndMakeVisible (*container);
    }

    layOutAgain();
}

void GuiManager::ScrollViewportTo (int x, int y, bool animate)
{
    if (viewport == nullptr)
        return;

    if (animate)
    {
        scrollStart = viewport->getViewPosition();
        scrollTarget = { x, y };
        scrollProgress = 0.0;
        startTimer (scrollTimerId, scrollTimerMs);
        return;
    }

    stopTimer (scrollTimerId);
    viewport->setViewPosition (x, y);
}

void GuiManager::SetAutoScroll (bool on)
{
    if (viewport == nullptr)
        return;

    auto& desktop = juce::Desktop::getInstance();

    if (on)
    {
        desktop.beginDragAutoRepeat (autoScrollTimerMs);
        startTimer (autoScrollTimerId, autoScrollTimerMs);
    }
    else
    {
        desktop.beginDragAutoRepeat (0);
        stopTimer (autoScrollTimerId);
    }
}

void GuiManager::stepScrollAnimation()
{
    // Eases in and out; the step never falls below a tenth, and the last
    // twentieth is jumped, so the view arrives within a few ticks.
    const double bend = 2.0 * scrollProgress - 1.0;
    scrollProgress += juce::jlimit (0.1, 1.0, (1.0 - bend * bend) / 12.0);

    if (scrollProgress >= 0.95)
        scrollProgress = 1.0;

    if (viewport == nullptr)
    {
        stopTimer (scrollTimerId);
        return;
    }

    const auto p = (float) scrollProgress;
    viewport->setViewPosition (scrollStart.x + (int) ((float) (scrollTarget.x - scrollStart.x) * p),
                               scrollStart.y + (int) ((float) (scrollTarget.y - scrollStart.y) * p));

    if (scrollProgress >= 1.0)
        stopTimer (scrollTimerId);
}

void GuiManager::stepAutoScroll()
{
    if (viewport == nullptr)
        return;

    auto& desktop = juce::Desktop::getInstance();

    for (auto& source : desktop.getMouseSources())
    {
        if (source.isDragging())
        {
            const auto position = viewport->getLocalPoint (nullptr, source.getScreenPosition()).roundToInt();
            viewport->autoScroll (position.x, position.y, autoScrollBorder, autoScrollSpeed);
            return;
        }
    }
}

void GuiManager::timerCallback (int timerId)
{
    switch (timerId)
    {
        case scrollTimerId:
            stepScrollAnimation();
            break;

        case autoScrollTimerId:
            stepAutoScroll();
            break;

        case midiActivityTimerId:
            // Every 50 ms: without asking the X server whether the window is minimised.
            showingSnapshot = OxUtils::IsShownInWindow (*this);

            if (midiActivityPending.load() || pendingProgramChange.load() || toolbarRefreshPending.load())
                handleAsyncUpdate();
            break;

        case reloadTimerId:
            stopTimer (reloadTimerId);
            ReloadUpdatedPlugin (false);
            break;

        default:
            break;
    }
}

//==============================================================================
juce::ApplicationCommandTarget* GuiManager::getNextCommandTarget()
{
    // The shell is its own next target: commands it does not declare find
    // none, rather than reaching the application object.
    return this;
}

void GuiManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (int id = cmdNewPreset; id <= cmdMidiPanic; ++id)
        commands.add (id);
}

void GuiManager::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    const auto describe = [&result] (const char* name, const char* description, const char* category,
                                     bool enabled, int key, int modifiers)
    {
        result.setInfo (name, description, category, 0);
        result.setActive (enabled);
        result.addDefaultKeypress (key, modifiers);
    };

    const bool canSave = dirty.load();
    const bool hasPresetId = presetManager != nullptr && presetManager->GetCurrentPreset().presetID.isNotEmpty();

    switch (commandID)
    {
        case cmdNewPreset:          describe ("New Preset", "Create a blank preset", "Presets", true, 'n', ctrl); break;
        case cmdNewPresetNoPrompt:  describe ("New Preset", "Create a blank preset", "Presets", true, 'n', ctrl | shift); break;
        case cmdSavePreset:         describe ("Save Preset", "Save the current preset", "Presets", canSave, 's', ctrl); break;
        case cmdSavePresetWithId:   describe ("Save Preset", "Save the current preset", "Presets", canSave && hasPresetId, 's', ctrl | shift); break;
        case cmdUndo:               describe ("Undo", "Undo the last operation", "Application", undoManager.canUndo(), 'z', ctrl); break;
       #if JUCE_MAC
        case cmdRedo:               describe ("Redo", "Redo the last undone operation", "Application", undoManager.canRedo(), 'z', ctrl | shift); break;
       #else
        case cmdRedo:               describe ("Redo", "Redo the last undone operation", "Application", undoManager.canRedo(), 'y', ctrl); break;
       #endif
        case cmdShowMidiMapping:    describe ("Show/Hide MIDI Mapping", "Show/Hide MIDI Mapping.", "Application", true, '2', ctrl); break;
        case cmdShowMpeMapping:     describe ("Show/Hide MPE Mapping", "Show/Hide MPE Mapping", "Application", true, '1', ctrl); break;
        case cmdZoomDefault:        describe ("Zoom to 100%", "Zoom To default of 100%.", "Application", true, '0', 0); break;
        case cmdZoomIn:             describe ("Zoom In", "Zoom in.", "Application", true, '=', ctrl); break;
        case cmdZoomOut:            describe ("Zoom Out", "Zoom out.", "Application", true, '-', ctrl); break;
        case cmdNextPreset:         describe ("Next Preset", "Move to next preset.", "Presets", true, juce::KeyPress::rightKey, ctrl); break;
        case cmdPreviousPreset:     describe ("Previous Preset", "Move to the previous preset.", "Presets", true, juce::KeyPress::leftKey, ctrl); break;
        case cmdShowQwertyKeyboard: describe ("Show/Hide QWERTY Keyboard", "Show/Hide QWERTY Keyboard.", "Application", true, 'k', ctrl); break;
        case cmdShowCables:         describe ("Show/Hide Cables", "Show/Hide all cables.", "Application", true, 'd', ctrl); break;
        case cmdMidiPanic:          describe ("MIDI Panic!", "MIDI Panic!", "Application", true, 'm', ctrl); break;
        default: break;
    }
}

void GuiManager::zoomByStep (int stepPercent)
{
    // Whole percentages, so repeated steps never drift.
    const int current = VarConversion::RoundToInt (GetZoom() * 100.0);
    const int next = juce::jlimit (smallestZoomPercent, largestZoomPercent,
                                   stepPercent > 0 ? juce::jmin (current + stepPercent, largestZoomPercent)
                                                   : juce::jmax (current + stepPercent, smallestZoomPercent));
    SetZoom (next / 100.0, true);
}

void GuiManager::toggleTab (int tab)
{
    const bool show = tabPanel == nullptr || GetCurrentTab() != tab;
    ShowTabWindow (show, tab, true);
}

void GuiManager::ToggleTabWindow (int tab)
{
    toggleTab (tab);
}

bool GuiManager::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case cmdUndo:
            undoManager.undo();
            return true;

        case cmdRedo:
            undoManager.redo();
            return true;

        case cmdShowMidiMapping:
            toggleTab (midiTab);
            return true;

        case cmdShowMpeMapping:
            // Without MPE mode the panel has no "MPE" tab to show.
            if (IsMPEMode())
                toggleTab (mpeTab);

            return true;

        case cmdZoomDefault:
            SetZoom (1.0, true);
            return true;

        case cmdZoomIn:
            zoomByStep (zoomStepPercent);
            return true;

        case cmdZoomOut:
            zoomByStep (-zoomStepPercent);
            return true;

        case cmdShowCables:
            // The product's panels have no cables.
            return false;

        case cmdMidiPanic:
            core.CallModule ([] (OxModule& module) { module.Message (nullptr, messageMidiPanic, 0.0, 0, 0, 0, nullptr); });
            return true;

        case cmdNewPreset:
        case cmdNewPresetNoPrompt:
            AskToSaveChanges (info.commandID == cmdNewPresetNoPrompt);
            return true;

        case cmdSavePreset:
        case cmdSavePresetWithId:
            if (presetManager != nullptr)
                saveCurrentPreset();

            return true;

        case cmdNextPreset:
        case cmdPreviousPreset:
            if (presetManager != nullptr)
                presetManager->StepPreset (info.commandID == cmdNextPreset ? 1 : -1);

            return true;

        case cmdShowQwertyKeyboard:
            // The QWERTY panel comes with the computer-keyboard subsystem.
            return true;

        default:
            return false;
    }
}
