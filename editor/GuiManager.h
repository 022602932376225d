#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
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

    /** Fills the host state tree (type "savedState"). Any thread the host uses. */
    void SavePluginStateToValueTree (juce::ValueTree& state);

    /** Applies a host state tree; an invalid tree is ignored. While no module
        is loaded the state is held and handed back unchanged. */
    void LoadPluginStateFromValueTree (const juce::ValueTree& state);

    OxContainer* GetContainer() const noexcept { return container.get(); }
    PresetManager* GetPresetManager() const noexcept { return presetManager.get(); }
    OxToolbar* GetToolbar() const noexcept { return toolbar.get(); }

    void resized() override;

    // Flags the processor and others read and write.
    std::atomic<bool> dirty { false };
    std::atomic<bool> justLoaded { false };
    bool tabPanelShown = false;
    int lastTab = 0;
    double zoom = 1.0;

    // Requests (served by handleAsyncUpdate).
    std::atomic<bool> loadLastStandalonePresetRequested { false };
    std::atomic<bool> startupRequested { false };
    std::atomic<bool> programChangeRequested { false };
    std::atomic<int> pendingProgramChange { 0 };

    int GetMidiActivityCount() const noexcept { return midiActivityShown; }
    int GetServedProgramChangeCount() const noexcept { return servedProgramChanges; }

private:
    void handleAsyncUpdate() override;

    OxCore& core;
    std::unique_ptr<OxContainer> container;
    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<OxToolbar> toolbar;

    juce::CriticalSection stateLock;
    juce::ValueTree heldState;

    std::atomic<bool> midiActivityPending { false };
    std::atomic<bool> toolbarRefreshPending { false };
    int midiActivityShown = 0;
    int servedProgramChanges = 0;

    JUCE_DECLARE_NON_COPYABLE (GuiManager)
};
