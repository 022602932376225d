#pragma once

#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

class OxCore;
class OxComponent;
class OxContainer;
class OxToolbar;
class PresetManager;

/** The editor shell of one instance, created by the instance core and shown
    by the plug-in editor or the standalone window.

    So far it owns the container, the preset manager and the toolbar, keeps the
    flags and requests the processor sets, and serves those requests on the
    message thread; the rest of the shell comes with the editor subsystem.
    Message thread only, unless noted.
*/
class GuiManager : public juce::Component,
                   private juce::AsyncUpdater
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

    /** Audio thread: once per burst of MIDI, shows MIDI activity later on the message thread. */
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

    // The pending undo transaction (host entries 8 and 9, the widgets' drags).
    juce::String undoTransactionName;
    bool undoTransactionPending = false;
    bool suspendControlUndo = false;
    PresetManager* GetPresetManager() const noexcept { return presetManager.get(); }
    OxToolbar* GetToolbar() const noexcept { return toolbar.get(); }

    void resized() override;

    // Flags the processor and others read and write.
    std::atomic<bool> dirty { false };
    std::atomic<bool> justLoaded { false };
    std::atomic<bool> tabPanelShown { false };  // per instance: the mapping tab panel shows (390 px wide)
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
    void handleAsyncUpdate() override;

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

    std::unique_ptr<OxContainer> container;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<OxToolbar> toolbar;

    // Guards the held state and the host state waiting for the message thread.
    mutable juce::CriticalSection stateLock;
    juce::ValueTree heldState;
    juce::ValueTree queuedHostState;
    bool hasQueuedHostState = false;

    std::atomic<bool> mpeMode { false };
    std::atomic<double> shownZoom { 1.0 }; // GetZoom at the last layout, for other threads

    std::atomic<bool> midiActivityPending { false };
    std::atomic<bool> toolbarRefreshPending { false };
    int midiActivityShown = 0;
    int servedProgramChanges = 0;

    JUCE_DECLARE_NON_COPYABLE (GuiManager)
};
