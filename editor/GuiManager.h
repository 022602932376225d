#pragma once

#include "editor/OxToolTipManager.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

class AboutBox;
class OxCore;
class OxComponent;
class OxContainer;
class OxToolbar;
class PresetManager;
class SafeDialogManager;
class SafeMsgDialog;

/** The editor shell of one instance, created by the instance core and shown
    by the plug-in editor or the standalone window.

    So far it owns the container, the preset manager and the toolbar, keeps the
    flags and requests the processor sets, and serves those requests on the
    message thread; the rest of the shell comes with the editor subsystem.
    Message thread only, unless noted.
*/
class GuiManager : public juce::Component,
                   public juce::ActionBroadcaster,
                   private juce::ActionListener,
                   private juce::AsyncUpdater,
                   private juce::MultiTimer
{
public:
    /** Width of the mapping tab panel at the editor's left. */
    static constexpr int tabPanelWidth = 390;

    explicit GuiManager (OxCore& core);
    ~GuiManager() override;

    /** Creates the container, the preset manager and the toolbar. */
    void Init();

    /** Called by the core's destructor before the shell is deleted. */
    void OnShutDown();

    /** After a successful module load. */
    void OnPluginLoaded();

    /** Standalone program only: saves the current preset as the last session's. */
    void SaveLastSessionPreset();

    /** Whether the standalone program may quit now: true in plug-ins and while
        no download runs; otherwise the user is asked (OK/Cancel, "Downloads
        In Progress") and true only for OK. Message thread. */
    bool ConfirmQuitWithDownloads();

    /** Asks an OK/Cancel question and waits for the answer (true for OK).
        The default shows the operating system's modal box; tests replace it.
        Message thread. */
    static std::function<bool (const juce::String& title, const juce::String& message)> askOkCancel;

    /** The standalone program's latest command line as it reached this shell
        ("APP_NEW_COMMAND_LINE"), and how many have. Message thread. */
    juce::StringArray GetReceivedCommandLine() const { return receivedCommandLine; }
    int GetReceivedCommandLineCount() const noexcept { return receivedCommandLines; }

    /** Audio thread, lock-free and without heap: raises a flag that the
        message thread's timer turns into the MIDI activity display. */
    void NotifyMidiActivity();

    /** Audio thread: asks for the preset with that number in the current category. */
    void RequestProgramChange (int program);

    /** Any thread: refreshes the toolbar item states later on the message thread. */
    void RequestToolbarRefresh();

    /** Requests served by the asynchronous update. */
    void RequestLoadLastStandalonePreset();
    void RequestStartup();

    //==============================================================================
    // The plug-in state chunk ("savedState"; its fields are listed where it is
    // written and read, in GuiManager.cpp). While no module is loaded an
    // incoming tree is held as a "failedState" copy, handed back as the saved
    // state, and applied once after a module has loaded.

    /** Fills or replaces the host state tree (type "savedState").
        Message thread or the host's state thread: off the message thread it
        only reads values (the module's state is read under the processor lock). */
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

    /** Mean absolute x and y scale of the container's transform; 1.0 without
        one. Message thread. */
    double GetZoom() const;

    /** A copy of the held state (invalid when nothing is held). Any thread. */
    juce::ValueTree GetHeldState() const;

    OxContainer* GetContainer() const noexcept { return container.get(); }

    /** The queue of control changes posted off the message thread. */
    ThreadSafeBrenmarkComponentManager& GetUpdateQueue() noexcept { return updateQueue; }

    /** Module undo steps and the controls' mouse changes. Message thread. */
    juce::UndoManager& GetUndoManager() noexcept { return undoManager; }

    /** Message thread: the value bubble of a control (tooltip manager of the
        editor subsystem; so far it only counts the requests). */
    void ShowTooltipForControl (OxComponent* control, bool mouseDown, bool doubleClick);
    int GetTooltipRequestCount() const noexcept { return tooltipRequests; }

    /** The editor's value bubbles. Message thread. */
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
    // Dialogs. So far a stand-in for the shell's in-editor boxes: ShowDialog
    // records what it was asked to show, and the answer is given by calling
    // OnDialogResult (as the box will when the user closes it).

    /** What one ShowDialog call asked for. */
    struct ShownDialog
    {
        juce::String dialogId, title, message;
        int iconType = 0;       // 1 question, 2 warning, 3 information, others none
        bool question = false;
        juce::String payload;   // comes back with the answer
        bool withDoNotShowAgain = false;
        juce::String doNotShowAgainText;
    };

    /** Message thread: shows a message, or a yes/no question, inside the editor. */
    void ShowDialog (const juce::String& dialogId, const juce::String& title, const juce::String& message,
                     int iconType, bool question, const juce::String& payload, bool withDoNotShowAgain,
                     const juce::String& doNotShowAgainText = {});

    /** Message thread: the user answered a dialog (button number; 3 is the
        affirmative button of a question). "ModuleQuestion" tells a loaded
        module (message 48: 1.0 for 3, 0.0 otherwise, the payload text as
        zero-terminated UTF-8). Returns true. */
    bool OnDialogResult (const juce::String& dialogId, int buttonNumber, const juce::String& payload);

    /** Every dialog shown so far, in order. */
    const juce::Array<ShownDialog>& GetShownDialogs() const noexcept { return shownDialogs; }

    /** Message thread: creates the About box on first use and shows it. */
    void ShowAboutBox();
    AboutBox* GetAboutBox() const noexcept { return aboutBox.get(); }

    //==============================================================================
    // Zoom onto a control (host entry 12) and module controls in the toolbar
    // (host entry 13). Message thread.

    static constexpr int viewTimerId = 1;
    static constexpr int viewTimerMs = 15;

    /** The timer that looks for MIDI activity flagged by the audio thread. */
    static constexpr int midiActivityTimerId = 2;
    static constexpr int midiActivityTimerMs = 50;

    /** Puts the container into the editor's viewport "ccview" (true) or
        takes it out and back into the editor (false). */
    void ShowContainerViewport (bool show);
    bool IsContainerInViewport() const noexcept;
    juce::Viewport& GetContainerViewport() noexcept { return containerViewport; }

    /** Moves the viewport's view to the target: smoothly (the target is
        stored and timer 1 moves the view towards it every 15 ms), or at once
        (timer 1 stops). */
    void MoveViewTo (juce::Point<int> target, bool smoothly);
    juce::Point<int> GetViewTarget() const noexcept { return viewTarget; }
    bool IsMovingView() const { return isTimerRunning (viewTimerId); }

    /** The next id for a custom toolbar item (the first is 10000). */
    int TakeNextCustomToolbarItemId() noexcept { return nextCustomToolbarItemId++; }

    //==============================================================================
    // Layout. The toolbar (37 px high, while shown) runs across the top, the
    // mapping tab panel (390 px wide, while it exists) sits at the left under
    // it, and the container takes the rest. The plug-in editor keeps the shell
    // at its default size and scales it to the window. Message thread.

    /** Creates (show) or deletes the mapping tab panel, selects the tab,
        stores it as the setting "lastTabShowing" and lays the shell out
        again. With broadcast, and only when the panel came or went, sends
        "TAB_PANEL_SHOWN" or "TAB_PANEL_HIDDEN" (the editor then widens or
        narrows its window by the panel's width). */
    void ShowTabWindow (bool show, int tab, bool broadcast);

    bool HasTabPanel() const noexcept { return tabPanel != nullptr; }
    juce::Component* GetTabPanel() const noexcept { return tabPanel.get(); }

    /** Whether the toolbar exists and shows. */
    bool HasToolbar() const noexcept;

    /** The container's design width, plus 390 while the tab panel exists. */
    int GetDefaultWidth() const;

    /** The container's design height, plus 37 while the toolbar shows. */
    int GetDefaultHeight() const;

    /** GetDefaultWidth / GetDefaultHeight; 0 when the height is not positive. */
    double GetAspectRatio() const;

    /** Sizes the window that shows the shell (the plug-in editor, else a
        document window) to the default size times the zoom, keeping its
        position; zooms within 1 % of 1 give the default size exactly. With
        remember, a plug-in stores the zoom as "lastPluginZoom". A zoom that
        is not a positive number counts as 1. */
    void SetZoom (double zoom, bool remember);

    /** The container's maximum size grown by the tab panel's width and the
        toolbar's height: the editor's largest size. */
    juce::Rectangle<int> GetEditorArea() const;

    /** The container's minimum size: the editor's smallest size. */
    juce::Rectangle<int> GetContentArea() const;

    /** Set once the plug-in editor has sized itself; from then on a plug-in's
        shell records its zoom (per instance and as "lastPluginZoom") whenever
        it is resized. */
    bool editorSized = false;

    void resized() override;

    // Flags the processor and others read and write.
    std::atomic<bool> dirty { false };
    std::atomic<bool> justLoaded { false };
    std::atomic<bool> tabPanelShown { false };  // per instance: the mapping tab panel shows (set by ShowTabWindow;
                                                // a restored value takes effect when the editor opens)
    std::atomic<bool> toolbarShown { true };    // per instance: the toolbar shows (37 px high)
    std::atomic<int> lastTab { 0 };             // per instance: its last selected tab
    std::atomic<double> zoom { 1.0 };           // per instance: applied by the editor when it shows

    // Requests (served by handleAsyncUpdate).
    std::atomic<bool> loadLastStandalonePresetRequested { false };
    std::atomic<bool> startupRequested { false };
    std::atomic<bool> programChangeRequested { false };
    std::atomic<int> pendingProgramChange { 0 };
    std::atomic<bool> replayRequested { false };            // apply the held state
    std::atomic<bool> delayedZoomRequested { false };       // apply the per-instance zoom
    std::atomic<bool> newInstanceMappingsRequested { false }; // load the mapping file of new instances

    int GetMidiActivityCount() const noexcept { return midiActivityShown; }
    int GetServedProgramChangeCount() const noexcept { return servedProgramChanges; }

private:
    void actionListenerCallback (const juce::String& message) override;
    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;

    // Applies a state on the message thread (or holds it without a module).
    void loadPluginState (const juce::ValueTree& state);
    void applyPluginState (const juce::ValueTree& state);
    void writePluginState (juce::ValueTree& state);

    OxCore& core;

    // Declared before the container: the controls' updates are withdrawn
    // from the queue while the container deletes them.
    ThreadSafeBrenmarkComponentManager updateQueue;
    juce::UndoManager undoManager;
    int tooltipRequests = 0;
    OxToolTipManager tooltipManager;

    std::unique_ptr<OxContainer> container;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<OxToolbar> toolbar;
    std::unique_ptr<AboutBox> aboutBox;
    std::unique_ptr<SafeMsgDialog> messageBox;
    std::unique_ptr<SafeDialogManager> dialogManager;
    std::unique_ptr<juce::Component> tabPanel; // stands in for the mapping tab panel
    juce::Array<ShownDialog> shownDialogs;

    // Declared after the container: it is emptied before the container goes.
    juce::Viewport containerViewport { "ccview" };
    juce::Point<int> viewTarget;
    int nextCustomToolbarItemId = 10000;

    // Guards the held state and the host state waiting for the message thread.
    mutable juce::CriticalSection stateLock;
    juce::ValueTree heldState;
    juce::ValueTree queuedHostState;
    bool hasQueuedHostState = false;
    juce::ValueTree queuedPatchState; // an earlier waiting tree with a patch, applied before a later one without
    juce::ValueTree applyingPatchState; // the newest tree with a patch the message thread is applying now

    std::atomic<bool> mpeMode { false };
    std::atomic<double> shownZoom { 1.0 }; // GetZoom at the last layout, for other threads

    std::atomic<bool> midiActivityPending { false };
    std::atomic<bool> toolbarRefreshPending { false };
    int midiActivityShown = 0;
    int servedProgramChanges = 0;

    juce::StringArray receivedCommandLine;
    int receivedCommandLines = 0;

    JUCE_DECLARE_NON_COPYABLE (GuiManager)
};
