#pragma once

#include "editor/OxToolTipManager.h"
#include "editor/SafeDialogListener.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"
#include "widgets/ValueEditListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

class AboutBox;
class GuiManagerViewport;
class NotificationDialog;
class OxCore;
class OxComponent;
class OxContainer;
class OxPreferencePanel;
class OxToolbar;
class PresetManager;
class SafeDialogManager;
class SafeMsgDialog;
class SoftwareUpdater;
class TabbedPanel;
class WebStatusNoticeWindow;

/** The editor shell of one instance, created by the instance core before the
    module loads and deleted when the instance ends, so it outlives every
    opening of the plug-in editor window. The plug-in editor (or the
    standalone window) only shows it: AttachToEditor makes the window its
    child's host and a listener of the shell and the container.

    It owns the control container, the toolbar, the mapping side panel, the
    preset manager, the in-editor message box and dialog registry, the status
    strip, the undo manager and the queue of thread-safe control updates; it
    lays them out, zooms through the transform its window gives it, runs the
    editor commands and serves the requests other threads leave it.
    Message thread only, unless noted.
*/
class GuiManager : public juce::Component,
                   public SafeDialogListener,
                   private juce::ActionListener,
                   public juce::ActionBroadcaster,
                   private juce::AsyncUpdater,
                   private juce::ChangeListener,
                   public juce::ApplicationCommandTarget,
                   private juce::MultiTimer,
                   public juce::FileDragAndDropTarget,
                   public ValueEditListener
{
public:
    /** Width of the mapping side panel at the editor's left. */
    static constexpr int tabPanelWidth = 390;

    /** The side panel's tabs; noTab: none was chosen. */
    static constexpr int midiTab = 0;
    static constexpr int mpeTab = 1;
    static constexpr int noTab = 2;

    /** The editor commands and their ids. */
    enum CommandIds
    {
        cmdNewPreset = 0x7000,
        cmdNewPresetNoPrompt = 0x7001,
        cmdSavePreset = 0x7002,
        cmdSavePresetWithId = 0x7003,
        cmdUndo = 0x7004,
        cmdRedo = 0x7005,
        cmdShowMidiMapping = 0x7006,
        cmdShowMpeMapping = 0x7007,
        cmdZoomDefault = 0x7008,
        cmdZoomIn = 0x7009,
        cmdZoomOut = 0x700A,
        cmdNextPreset = 0x700B,
        cmdPreviousPreset = 0x700C,
        cmdShowQwertyKeyboard = 0x700D,
        cmdShowCables = 0x700E,
        cmdMidiPanic = 0x700F
    };

    explicit GuiManager (OxCore& core);
    ~GuiManager() override;

    /** Called once by the core right after construction: creates the
        container (700 x 450), the preset manager, the commands and their
        keys, the hidden toolbar and the status strip. */
    void Init();

    /** Called once by the core's destructor before the shell is deleted:
        frees the module and every owned window object, in order. */
    void OnShutDown();

    /** After every successful module load: shows the toolbar, applies the
        stored MPE mode and theme, queues the start-up jobs. */
    void OnPluginLoaded();

    /** Loads the module through the container; on success OnPluginLoaded.
        Returns the load result. */
    bool LoadPluginAndInit();

    /** Takes the module out while the instance lives on: dialogs closed, a
        blank preset, MPE cleared, the module shut down and freed while the
        audio thread skips blocks, the module's toolbar items removed and the
        toolbar and side panel hidden. */
    void Unload();

    /** Makes the shell the editor's visible child and the editor a listener
        of the shell and of the container; Detach undoes it. */
    void AttachToEditor (juce::Component* editor);
    void DetachFromEditor (juce::Component* editor);

    /** The unsaved-changes flag. SetDirty also sets whether the next change
        notice of the undo manager is ignored, and refreshes the toolbar when
        the flag changes. */
    bool IsDirty() const noexcept { return dirty.load(); }
    void SetDirty (bool isDirty, bool ignoreNextUndo);

    /** Whether the undo manager is in the middle of an undo or redo. */
    bool IsPerformingUndoRedo() const override;

    //==============================================================================
    // The controls' edits (ValueEditListener). Message thread, unless noted.

    /** Keeps the name as the pending transaction's and begins a new undo
        transaction under it. */
    void BeginEditTransaction (const juce::String& name) override;

    /** Performs an already applied OxComponentUndo step on the undo manager. */
    void RecordEditStep (OxComponent& control, double oldValue, double newValue) override;

    /** Not just loaded any more, and dirty (the toolbar refreshed when that
        is new). */
    void MarkPatchModified() override;

    /** The preset-folder chooser's flag. Any thread. */
    bool IsModalChooserOpen() const override { return modalChooserOpen.load(); }

    /** A blank patch: with unsaved changes and "bAskToSave" on (and skip
        off) asks "Save Your Changes?" first (dialog id "newDoc"). */
    void AskToSaveChanges (bool skip);

    /** A MIDI program change (with "bProgramChangesChangePresets" on and a
        listed category): defer (the audio thread) leaves it to the
        asynchronous update; otherwise the program number modulo the row
        count is loaded, after "Save Your Changes?" (dialog id
        "programChangeSwitchDirty") when the patch has unsaved changes or is
        an edited factory preset and "bAskToSave" is on. */
    void AskToSaveBeforeProgramChange (int program, bool defer);

    /** Standalone program only: saves the current preset as the last session's. */
    void SaveLastSessionPreset();

    /** Whether the standalone program may quit now: true in plug-ins and while
        no download runs; otherwise the user is asked through the instance's
        prompts (OK/Cancel, "Downloads In Progress") and true only for OK.
        Message thread. */
    bool ConfirmQuitWithDownloads();

    /** The standalone program's latest command line as it reached this shell
        ("APP_NEW_COMMAND_LINE"). Message thread. */
    juce::StringArray GetReceivedCommandLine() const { return receivedCommandLine; }

    //==============================================================================
    // Notices for whoever drives this shell, each called on the message
    // thread when set: a command line arrived (its tokens); a control
    // reported a value change (ShowTooltipForControl, before the tooltip
    // preferences apply); the MIDI lamp flashed for input the audio thread
    // flagged; a program change the audio thread asked for was served (the
    // program number); an updated module's reload began (not a deferred
    // request).
    std::function<void (const juce::StringArray& tokens)> onCommandLineReceived;
    std::function<void (OxComponent* control, bool fromMouse)> onValueReport;
    std::function<void()> onMidiActivityShown;
    std::function<void (int program)> onProgramChangeServed;
    std::function<void()> onReloadStarted;

    /** Audio thread, lock-free and without heap: raises a flag that the
        message thread's timer turns into the MIDI activity display. */
    void NotifyMidiActivity();

    /** Audio thread: asks for the preset with that number in the current category. */
    void RequestProgramChange (int program);

    /** Any thread: refreshes the toolbar item states later on the message
        thread. Off the message thread it only raises a flag, without a lock
        or the heap (the audio thread calls it), which the message thread's
        timer picks up. */
    void RequestToolbarRefresh();

    /** Standalone program, first instance: queues the last session's preset
        (when "LoadLastPresetStandalone" is on and one is stored) and the
        global mapping file for the asynchronous update. */
    void QueueStandaloneStartupJobs();

    //==============================================================================
    // The plug-in state chunk ("savedState"; its fields are listed where it is
    // written and read, in GuiManagerState.cpp). While no module is loaded an
    // incoming tree is held as a "failedState" copy, handed back as the saved
    // state, and applied once after a module has loaded.

    /** Fills or replaces the host state tree (type "savedState").
        Message thread or the host's state thread: off the message thread it
        only reads values (the module's state is read under the module lock). */
    void SavePluginStateToValueTree (juce::ValueTree& state);

    /** Applies a host state tree, or holds it while no module is loaded.
        Any thread: off the message thread a copy of the tree is queued and
        applied by the asynchronous update on the message thread (a later
        tree replaces one still waiting). */
    void LoadPluginStateFromValueTree (const juce::ValueTree& state);

    /** Stores the MPE mode (kept off without the product's MPE feature), logs
        it and tells a loaded module (messages 44 and 46). Message thread. */
    void SetMPEMode (bool on);
    bool IsMPEMode() const noexcept { return mpeMode.load(); }

    /** A copy of the held state (invalid when nothing is held). Any thread. */
    juce::ValueTree GetHeldState() const;

    OxContainer* GetContainer() const noexcept { return container.get(); }

    /** The queue of control changes posted off the message thread. */
    ThreadSafeBrenmarkComponentManager& GetUpdateQueue() noexcept { return updateQueue; }

    /** Module undo steps and the controls' mouse changes. Message thread. */
    juce::UndoManager& GetUndoManager() noexcept { return undoManager; }

    //==============================================================================
    // Value tooltips (GuiManagerTooltips.cpp). The tooltip preferences apply
    // while the settings store holds a reference (always, while an editor
    // exists): a report with fromMouse set passes only with
    // "bShowTooltipsOnMouseDown" on, any other only with
    // "bShowTooltipsWhenAdjustingAControl" on, a hover with either on.
    // Message thread.

    /** A control's value changed: its bubble, under the preferences.
        mode 1: the bubble stays until the mouse moves (after a double-click
        reset); 0: it expires once the value settles. */
    void ShowTooltipForControl (OxComponent* control, bool fromMouse, int mode) override;

    /** The mouse rests on a value control: its hover bubble after the delay,
        unless both preferences are off. */
    void RequestHoverTooltip (OxComponent* control);

    /** Opens the inline value editor on the control's bubble. */
    void EditControlValue (OxComponent* control) override;

    /** The control's bubble whatever the preferences say. */
    void ShowControlTip (OxComponent* control, bool fromMouse, int mode) override;

    /** Stores the hover delay in "tooltipDelayMils" and in the bubble manager. */
    void SetTooltipDelay (int milliseconds);

    /** Whether the preferences let a value report (fromMouse or not) or a
        hover show a bubble. */
    static bool TooltipsAllowed (bool fromMouse);
    static bool HoverTooltipsAllowed();

    /** The editor's value bubbles. */
    OxToolTipManager& GetTooltipManager() noexcept { return tooltipManager; }

    // The pending undo transaction (host entries 8 and 9, the widgets' drags).
    juce::String undoTransactionName;
    bool undoTransactionPending = false;
    std::atomic<bool> suspendControlUndo { false }; // read by host entry 18 on any thread
    std::atomic<bool> modalChooserOpen { false };   // the preset-folder chooser is open: switches send nothing to the module
    PresetManager* GetPresetManager() const noexcept { return presetManager.get(); }
    OxToolbar* GetToolbar() const noexcept { return toolbar.get(); }

    /** The registry of this editor's open in-editor dialogs. */
    SafeDialogManager* GetDialogManager() const noexcept { return dialogManager.get(); }

    /** The shell's own message, question and text-input box. */
    SafeMsgDialog* GetMessageBox() const noexcept { return messageBox.get(); }

    //==============================================================================
    // Dialogs: the shell's message box shows every prompt the shell, the
    // preferences or the module ask through it, under a dialog id; the answer
    // comes back by button number (3 Yes, 2 No, 1 OK, 0 Cancel) to
    // OnDialogResult with the request's payload. Message thread.

    /** Shows a message (with the "Do Not Show This Again" tick box when asked)
        or a yes/no question (with the tick box when asked). Icon kinds: 1
        question, 2 warning, 3 information, others none. */
    void ShowDialog (const juce::String& dialogId, const juce::String& title, const juce::String& message,
                     int iconType, bool question, const juce::String& payload, bool withDoNotShowAgain,
                     const juce::String& doNotShowAgainText = {});

    /** The container's largest size grown by the side panel and the toolbar,
        shown or not: the largest content of a resizable dialog. */
    juce::Rectangle<int> GetEditorArea() const override;

    /** The container's smallest size: the smallest content of a resizable dialog. */
    juce::Rectangle<int> GetContentArea() const override;

    /** The box may always close. */
    bool OnDialogClosed (const juce::String& dialogId) override;

    /** Acts on an answer by dialog id: "ModuleQuestion" tells a loaded
        module (message 48: 1.0 for Yes, 0.0 otherwise, the payload text as
        zero-terminated UTF-8); "mpeWarning" stores the tick box. Returns true. */
    bool OnDialogResult (const juce::String& dialogId, int buttonNumber, const juce::var& payload) override;

    /** Message thread: creates the About box on first use and shows it;
        then onAboutBoxShown, when set. */
    void ShowAboutBox();
    std::function<void()> onAboutBoxShown;
    AboutBox* GetAboutBox() const noexcept { return aboutBox.get(); }

    //==============================================================================
    // Toolbar actions, dialog answers and update prompts. Message thread.

    /** True when the catalogue counts a product that needs downloading, a
        newer build of the program exists, or the installed module's revision
        differs from the build it is compatible with. */
    bool IsUpdateAvailable() const;

    /** Adds or removes the toolbar's "Update Available!" item. */
    void SetUpdateIndicator (bool on);

    /** After a module load and when the user's catalogue arrives: under
        "UpdateMode" (0 install automatically, 1 ask first, 2 never check)
        shows the update item and asks "askToUpdate", never twice for the
        same module and installer builds. */
    void AskToUpdate();

    /** The toolbar's "Update Available!" item: asks about the updates again. */
    void OnUpdateButton();

    /** Whether a newer build of the program itself exists, and opening its
        download page: the software updater's, set by Init (tests replace
        them). Empty: no newer build is known, and nothing opens. */
    std::function<bool()> isNewerSoftwareAvailable;
    std::function<void()> openSoftwareDownloadPage;

    /** Shows or hides the side panel on that tab: hides it when it is open
        on the tab, otherwise shows it or switches to the tab (announced). */
    void ToggleTabWindow (int tab);

    /** The module could not be started: logs the title and body and keeps
        them for the asynchronous update, which shows them as the message
        "startupError" (a warning) once the shell is showing. Message thread. */
    void SetStartupError (const juce::String& title, const juce::String& body);

    /** The asynchronous update's part: shows a kept start-up error once and
        forgets it. Nothing while none is kept. */


    void ShowPendingStartupError();

    juce::String startupErrorTitle, startupErrorBody;

    //==============================================================================
    // Layout, zoom and the viewport. The toolbar (37 px high, once a module
    // has loaded) runs across the top, the mapping side panel (390 px wide,
    // while shown) sits at the left under it, the container takes the rest,
    // the status strip lies over the bottom edge (16 px) and the dimming
    // background of modal dialogs over everything. The window that shows the
    // shell realises zoom: it keeps the shell at its default size and scales
    // it with a transform, from which the shell reads its zoom back.
    // Message thread.

    // Timers.
    static constexpr int scrollTimerId = 1;         // animated scroll of the viewport
    static constexpr int scrollTimerMs = 15;
    static constexpr int autoScrollTimerId = 2;     // auto-scroll while a drag nears an edge
    static constexpr int autoScrollTimerMs = 50;
    static constexpr int midiActivityTimerId = 3;   // picks up what the audio thread flagged
    static constexpr int midiActivityTimerMs = 50;

    static constexpr int autoScrollBorder = 30;
    static constexpr int autoScrollSpeed = 40;

    /** Zoom steps of the zoom commands, in whole percent. */
    static constexpr int zoomStepPercent = 10;
    static constexpr int smallestZoomPercent = 50;
    static constexpr int largestZoomPercent = 150;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The container's design width, plus 390 while the side panel is shown. */
    int GetDefaultWidth() const;

    /** The container's design height, plus 37 while the toolbar is attached
        to the shell. */
    int GetDesignHeight() const;

    /** GetDefaultWidth / GetDesignHeight; 0 when the height is not positive. */
    double GetAspectRatio() const;

    /** Mean absolute x and y scale of the shell's own transform (single
        precision); 1.0 without one. */
    double GetZoom() const;

    /** Sizes the window that shows the shell (the plug-in editor, else a
        document window) to the default size times the zoom, keeping its
        position; zooms within 1 % of 1 give the default size exactly. With
        remember, a plug-in stores the zoom as "lastPluginZoom". A zoom that
        is not a positive number counts as 1. */
    void SetZoom (double zoom, bool remember);

    /** Shows or hides the mapping side panel, or switches its tab; with
        notify, a panel that came or went is announced ("TAB_PANEL_SHOWN",
        "TAB_PANEL_HIDDEN") so that the window grows or shrinks by its width.
        Hiding it ends MIDI learn. Tab 2 means none was chosen. */
    void ShowTabWindow (bool show, int tab, bool notify);

    bool HasTabWindow() const noexcept { return tabPanel != nullptr; }
    TabbedPanel* GetTabPanel() const noexcept { return tabPanel.get(); }

    /** 2 without the side panel, else its selected tab (0 "MIDI", 1 "MPE"). */
    int GetCurrentTab() const;

    /** Whether the toolbar is a child of the shell (from Init on). */
    bool IsToolbarAttached() const noexcept;

    /** Whether the toolbar shows (a module is loaded). */
    bool HasToolbar() const noexcept;

    /** Puts the container into the viewport "ccview" (created on demand) or
        takes it out again and deletes the viewport. */
    void ShowContainerViewport (bool show);
    GuiManagerViewport* GetViewport() const noexcept { return viewport.get(); }

    /** Scrolls the viewport's view to (x, y): animated over timer 1, or at
        once. Nothing without a viewport. */
    void ScrollViewportTo (int x, int y, bool animate);
    bool IsScrolling() const { return isTimerRunning (scrollTimerId); }

    /** Starts or stops the viewport's auto-scroll while a drag nears its edge. */
    void SetAutoScroll (bool on);

    /** The status strip over the bottom edge. */
    WebStatusNoticeWindow* GetStatusStrip() const noexcept { return statusStrip.get(); }


    /** Set by the plug-in editor once it has sized itself; from then on a
        plug-in's layout records its zoom (per instance and as "lastPluginZoom"). */
    bool rememberZoom = false;

    //==============================================================================
    // Commands (0x7000 to 0x700F) with their default keys, reached through
    // the command manager's key mappings from anywhere inside the shell.

    juce::ApplicationCommandManager& GetCommandManager() noexcept { return commandManager; }
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // Flags the processor and others read and write (any thread).
    std::atomic<bool> dirty { false };
    std::atomic<bool> justLoaded { false };
    std::atomic<bool> ignoreNextUndoChange { false };
    std::atomic<bool> keepDirtyOnPresetChange { false };
    std::atomic<bool> showingTab { false };          // per instance: the side panel shows (a restored
                                                     // value takes effect when the editor opens)
    std::atomic<int> currentTab { noTab };           // per instance: its selected tab
    std::atomic<double> zoom { 1.0 };                // per instance: applied by the editor when it shows

    // Jobs of the asynchronous update.
    std::atomic<int> pendingProgram { 0 };
    std::atomic<bool> pendingProgramChange { false };
    std::atomic<bool> loadLastSessionPreset { false };
    std::atomic<bool> midiActivityPending { false };
    std::atomic<bool> reloadHeldState { false };
    std::atomic<bool> loadGlobalMappings { false };
    std::atomic<bool> loadPluginMappings { false };
    std::atomic<bool> delayedZoomPending { false };
    bool firstPaintJobPending = false;

    //==============================================================================
    // Preferences (GuiManagerPrefs.cpp): the settings panel of this editor,
    // created by Init and deleted at shut-down. Message thread.

    /** Opens the settings panel over the shell (the toolbar's settings item). */
    void ShowPreferences();

    OxPreferencePanel* GetPreferencePanel() const noexcept { return preferencePanel.get(); }

    //==============================================================================
    // Module hot reload after an update (GuiManagerHotReload.cpp).

    static constexpr int reloadTimerId = 4;          // the deferred reload
    static constexpr int reloadDelayMs = 1000;

    /** Message thread. Swaps an installed module update ("plugindatafile_update")
        into the running instance: the sound is kept in a "curState" preset
        tree, the old module is unloaded while the audio thread skips blocks,
        the update is moved into place (the old file kept as a backup) and
        loaded; the sound is restored and published automation parameters,
        mappings and MPE assignments follow the controls by name before the
        audio thread runs the module again. When the update does not load,
        the backup is put back and loaded with the sound. With defer the
        work is left to timer 4 one second later (a later request restarts
        it: one reload). Without defer, while a modal loop runs on the
        module's behalf (OxCore::ModalLoopScope: the module's code is on the
        stack) the reload waits the same way, until no such loop runs. False
        when nothing was done (a local development module, no container) or
        the update did not load; true for a deferred request or a loaded
        update. */
    bool ReloadUpdatedPlugin (bool defer);

    /** The software updater of this editor (created by Init). */
    SoftwareUpdater* GetUpdater() const noexcept { return updater.get(); }

private:
    // Module hot reload: a module update announced through the command line.
    void handleUpdateCommandLine (const juce::StringArray& tokens);
    std::unique_ptr<SoftwareUpdater> updater;

    void actionListenerCallback (const juce::String& message) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;

    // Applies a state on the message thread (or holds it without a module).
    void loadPluginState (const juce::ValueTree& state);
    void applyPluginState (const juce::ValueTree& state);
    void writePluginState (juce::ValueTree& state);

    // The shell's own message-thread helpers.
    void layOutAgain() { resized(); }
    void stepScrollAnimation();
    void stepAutoScroll();
    void zoomByStep (int stepPercent);
    bool saveCurrentPreset();
    void toggleTab (int tab);

    OxCore& core;

    // Declared before the container: the controls' updates are withdrawn
    // from the queue while the container deletes them.
    ThreadSafeBrenmarkComponentManager updateQueue;
    juce::UndoManager undoManager;
    std::unique_ptr<PresetManager> presetManager;
    OxToolTipManager tooltipManager;
    std::unique_ptr<OxContainer> container;
    std::unique_ptr<SafeMsgDialog> messageBox;
    std::unique_ptr<OxToolbar> toolbar;
    bool showContainer = true;
    std::unique_ptr<WebStatusNoticeWindow> statusStrip;
    std::unique_ptr<TabbedPanel> tabPanel;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<AboutBox> aboutBox;
    std::unique_ptr<SafeDialogManager> dialogManager;

    // Preferences (GuiManagerPrefs.cpp).
    std::unique_ptr<OxPreferencePanel> preferencePanel;
    void createPreferencePanel();
    void deletePreferencePanel();

    // Present only while the container is shown enlarged; emptied before the container goes.
    std::unique_ptr<GuiManagerViewport> viewport;
    juce::Point<int> scrollStart, scrollTarget;
    double scrollProgress = 0.0;

    // Guards the held state and the host state waiting for the message thread.
    mutable juce::CriticalSection stateLock;
    juce::ValueTree heldState;
    juce::ValueTree queuedHostState;
    bool hasQueuedHostState = false;
    juce::ValueTree queuedPatchState; // an earlier waiting tree with a patch, applied before a later one without
    juce::ValueTree applyingPatchState; // the newest tree with a patch the message thread is applying now

    std::atomic<bool> mpeMode { false };
    std::atomic<double> shownZoom { 1.0 }; // GetZoom at the last layout, for other threads

    std::atomic<bool> toolbarRefreshPending { false };
    int seenPatchGeneration = 0; // the preset manager's patch generation at its last change notice

    juce::StringArray receivedCommandLine;

public:
    //==============================================================================
    // Messages, file drops and jobs (GuiManagerMessages.cpp): the shell's
    // reaction to the online client, the preferences and the standalone
    // program's command line; preset files and collection archives dropped on
    // the editor; the work other threads and the start-up leave for the
    // asynchronous update on the message thread.

    /** A preset file ("." + the preset extension) or a ".zip" archive is
        among the paths (extensions compared exactly, letter case included). */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** In order: a preset file is loaded through OnLoadFile (which ends the
        drop when it took the file); a ".zip" archive is checked by the preset
        database and offered for import under a name the user confirms (dialog
        id "importPresetName"), or refused with the reason (dialog id
        "wrongZipFile", which ends the drop); anything else is ignored. An
        import that would replace existing presets names them and asks first
        (dialog id "replaceExistingPresets", the collection name as payload). */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Loads a dropped or opened preset file: first asks "Save Your Changes?"
        (dialog id "droppedPresetFile", the path as payload) while the patch
        is modified or an edited factory preset and "bAskToSave" is on, which
        counts as taken. A file from outside the preset folders offers the
        save window after it has loaded. True when taken or loaded. */
    bool OnLoadFile (const juce::String& path);

    /** Hands the first server notification to the notification box (created
        on first use), which shows it once its picture is there. */
    void ShowServerNotifications();
    NotificationDialog* GetNotificationDialog() const noexcept { return notificationDialog.get(); }

    /** The archive waiting for the user's "Import" answer. */
    juce::String GetPendingZipPath() const { return pendingZipPath; }

    /** The shell is on screen, as the message thread last saw it (read by
        the audio thread's MIDI activity notice). */
    bool IsShowingForAudioThread() const noexcept { return showingSnapshot.load(); }

    std::atomic<bool> loadCommandLinePreset { false };

private:
    void listenToOnlineClient (bool on);
    bool onDropDialogResult (const juce::String& dialogId, int buttonNumber, const juce::var& payload);
    void importCollectionArchive (const juce::String& path, const juce::String& collectionName);
    bool runCommandLineJob();
    void runLastSessionJob();
    void rememberSessionPresetSoon();
    void runHeldStateJobs();
    bool loadPresetFileKeepingPatchOnFailure (const juce::String& path);
    bool isOutsidePresetFolders (const juce::String& path) const;

    std::unique_ptr<NotificationDialog> notificationDialog;
    juce::String pendingZipPath;
    std::atomic<bool> showingSnapshot { false };
    bool listeningToOnlineClient = false;

    JUCE_DECLARE_NON_COPYABLE (GuiManager)
};
