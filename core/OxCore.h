#pragma once

#include "core/ChannelLevelFilter.h"
#include "core/InstanceServices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrenmarkGLManager;
class ControlMappingManager;
class GuiManager;
class OxContainer;
class OxHost;
class MPEManager;
class OxModule;
class OxSoundManager;
class OxResources;
class OxpluginAudioProcessor;
class OxToolbar;
class OutputStage;
class PresetManager;

/** Channel layout of the processor's buses 0 to 7, the "ports" the module reads and writes. */
struct PortTable
{
    static constexpr int numPorts = 8;

    int inputChannels[numPorts] {};
    int firstInputChannel[numPorts] {};
    int outputChannels[numPorts] {};
    int firstOutputChannel[numPorts] {};
    int totalInputChannels = 0;
    int totalOutputChannels = 0;
};

/** The per-instance hub, owned by the processor: creates, owns and deletes
    every other per-instance object and holds the instance's references on the
    process-wide singletons. Construction, destruction and the accessors run on
    the message thread; the per-block members are written by the audio thread
    under the host object's transport lock.
*/
class OxCore
{
public:
    /** services: an empty slot gets the native implementation. */
    explicit OxCore (OxpluginAudioProcessor* processor, InstanceServices services = {});
    ~OxCore();

    /** Creates the host object for a module of that API level (kept across reloads). */
    bool CreateHost (int apiLevel);

    /** Stores the tempo; the standalone toolbar shows it. */
    void SetStandaloneTempo (double tempo);

    /** The wrapper type followed by " ID:" and the instance number. */
    juce::String GetInstanceDescription() const;

    GuiManager* GetGuiManager() const noexcept { return guiManager.get(); }
    OxContainer* GetContainer() const noexcept;
    PresetManager* GetPresetManager() const noexcept;
    OxToolbar* GetToolbar() const noexcept;
    ControlMappingManager* GetControlMappingManager() const noexcept { return mappingManager.get(); }
    MPEManager* GetMPEManager() const noexcept { return mpeManager.get(); }
    OxSoundManager* GetSoundManager() const noexcept { return soundManager.get(); }
    OxHost* GetHost() const noexcept { return host.get(); }

    /** The OpenGL texture manager; nullptr unless the product's OpenGL feature
        and "UseOpenGL" were on at start-up. Message thread. */
    BrenmarkGLManager* GetGLManager() const noexcept { return glManager.get(); }

    /** Creates the OpenGL texture manager when there is none and the
        product's OpenGL feature and "UseOpenGL" (read from the file) are on;
        the constructor calls it. Message thread. */
    void CreateGLManager();

    /** Deletes the OpenGL texture manager (the editor's fallback when OpenGL
        fails; its context is detached first). Message thread. */
    void DeleteGLManager();

    OxpluginAudioProcessor* GetProcessor() const noexcept { return processor; }

    /** The instance's services, every slot filled. */
    const InstanceServices& GetServices() const noexcept { return services; }
    int GetInstanceNumber() const noexcept { return instanceNumber; }

    /** The process's tooltip window, owned by the first instance's core, is
        made when an editor of any instance first opens rather than when that
        core is made: from then on it and JUCE's desktop poll the mouse
        position (each poll a round trip to the X server) about eighteen times
        a second, which an instance without an editor has no use for. Nothing
        while the first instance's core does not exist. Message thread. */
    static void EnsureTooltipWindow();

    bool HasModule() const noexcept { return module != nullptr; }

    /** The module's timers (host entries 15 to 17). Each tick calls the
        module's timer operation with the timer's id while a module is loaded,
        under the module lock only: the audio thread's blocks run on meanwhile.
        Message thread. */
    class ModuleTimer : public juce::MultiTimer
    {
    public:
        explicit ModuleTimer (OxCore* owner) noexcept : core (owner) {}

        /** Starts or restarts the module's timer of that id. */
        void Start (int timerId, int intervalMs);
        void Stop (int timerId);

        /** Stops every timer the module started (when the module goes away). */
        void StopAll();

        void timerCallback (int timerId) override;

    private:
        OxCore* core;
        juce::SortedSet<int> startedIds;
        JUCE_DECLARE_NON_COPYABLE (ModuleTimer)
    };

    ModuleTimer& GetModuleTimer() noexcept { return moduleTimer; }

    /** Stops every timer the module started (the module is going away). */
    void StopModuleTimers() { moduleTimer.StopAll(); }

    OxResources* GetResources() const noexcept { return resources.get(); }

    /** Message thread: marks, while it lives, a modal loop run on the
        module's behalf (its popup menu, host entry 229), during which the
        module's code and the control that called it are still on the stack.
        What would free them waits until no such loop runs: the deletion of
        controls the module deleted (OxContainer::RetireControl) and the
        reload of an updated module (GuiManager). */
    class ModalLoopScope
    {
    public:
        explicit ModalLoopScope (OxCore& core) noexcept;
        ~ModalLoopScope();

    private:
        OxCore& core;
        JUCE_DECLARE_NON_COPYABLE (ModalLoopScope)
    };

    /** Message thread: whether a ModalLoopScope lives. */
    bool IsInModalLoop() const noexcept { return modalLoops > 0; }

    /** The module lock: held by every call into the module made off the
        audio thread (CallModule), so no two of them overlap, whatever thread
        makes them (the message thread, a host's state thread). The audio
        thread never takes it: a long call into the module (a timer tick that
        paints, a message, a state restore) never holds up a block. Any
        thread but the audio thread. */
    juce::CriticalSection& GetModuleLock() const noexcept { return moduleLock; }

    /** The audio lock: the processor lock (the core's own when there is no
        processor), held by the audio thread around the module's process
        call. Off the audio thread it is only taken after the module lock,
        and only for what must not overlap a block: the calls into the module
        made through CallModuleBetweenBlocks, setting or clearing the module,
        and the processor's own short updates. */
    juce::CriticalSection& GetAudioLock() const noexcept;

    /** Any thread but the audio thread: calls function (OxModule&) with the
        module under the module lock, so the call never overlaps another call
        into the module from another thread; it may run while the audio
        thread is inside the module's process call. Without a module (looked
        at under the lock) nothing is called and the answer is false. */
    template <typename Function>
    bool CallModule (Function&& function)
    {
        // The module's process call takes no lock but the audio lock.
        jassert (! IsInModuleProcess());
        const juce::ScopedLock sl (moduleLock);

        if (module == nullptr)
            return false;

        function (*module);
        return true;
    }

    /** The same for the calls that must not overlap the module's process
        call (SetSampleRate, the prepare-to-play message, ShutDown when the
        instance goes): the module lock, then the audio lock, so the call
        runs between two blocks. The audio thread waits for it: use it only
        where the host runs no blocks anyway or for calls that return at once. */
    template <typename Function>
    bool CallModuleBetweenBlocks (Function&& function)
    {
        const ScopedBetweenBlocks betweenBlocks (*this);

        if (module == nullptr)
            return false;

        function (*module);
        return true;
    }

    /** Holds the module lock, then the audio lock, while it lives: no call
        into the module and no block is under way meanwhile. Not on the audio
        thread inside the module's process call (IsInModuleProcess), which
        holds the audio lock already. */
    class ScopedBetweenBlocks
    {
    public:
        explicit ScopedBetweenBlocks (const OxCore& core) noexcept
            : moduleCalls (core.GetModuleLock()), blocks (core.GetAudioLock()) {}

    private:
        const juce::ScopedLock moduleCalls;
        const juce::ScopedLock blocks;
        JUCE_DECLARE_NON_COPYABLE (ScopedBetweenBlocks)
    };

    /** Marks, while it lives, the calling thread as the one inside this
        core's module process call (the processor makes it around the call,
        with the audio lock held). */
    class ScopedProcessCall
    {
    public:
        explicit ScopedProcessCall (const OxCore& core) noexcept;
        ~ScopedProcessCall();

    private:
        const OxCore* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedProcessCall)
    };

    /** Any thread, lock-free: whether the calling thread is inside this
        core's module process call (a host entry the module calls from
        there: it holds the audio lock and must take no other). */
    bool IsInModuleProcess() const noexcept;

    /** Message thread (the module loader): sets or clears the module object
        under the module lock and the audio lock, so no call into the module
        and no block is under way meanwhile. */
    void SetModule (OxModule* newModule) noexcept;

    /** The module as SetModule last stored it, read without the module lock
        (the audio thread's look before it takes the lock). Any thread; a
        call into the module still needs the lock. */
    OxModule* PeekModule() const noexcept { return __atomic_load_n (&module, __ATOMIC_ACQUIRE); }

    // The module and its API level, set and cleared by the module loader
    // (SetModule) under both locks. Calls into the module go through
    // CallModule or CallModuleBetweenBlocks, except the process call, which
    // the processor makes under the audio lock.
    OxModule* module = nullptr;
    int moduleApiLevel = 0;

    // Per-block audio data shared by the processor and the host object. The
    // block's buffer is set only during the module's process call (audio
    // thread, processor lock held) and null at every other time.
    juce::AudioBuffer<float>* currentFloatBuffer = nullptr;
    juce::AudioBuffer<double>* currentDoubleBuffer = nullptr;
    int channelCount = 0;
    PortTable ports;

    // Written on the audio or host state thread, read on others.
    std::atomic<double> standaloneTempo { 120.0 };
    double beatPosition = 0.0;
    double elapsedMilliseconds = 0.0;
    double deviceSampleRate = 48000.0;
    std::atomic<int> qualityFactor { 1 };
    int oversamplingInteger = 1;
    ChannelLevelFilter* filterBankL = nullptr;
    ChannelLevelFilter* filterBankR = nullptr;

    /** The processor's oversampled output path, open only during the
        module's process call (host entry 2 keeps its writes there). */
    OutputStage* outputStage = nullptr;

    /** The standalone program's device manager, for the audio preference page. */
    juce::AudioDeviceManager* audioDeviceManager = nullptr;

private:
    juce::String describeWrapper() const;

    OxpluginAudioProcessor* processor = nullptr;
    const int instanceNumber;
    const InstanceServices services;

    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<GuiManager> guiManager;
    std::unique_ptr<ControlMappingManager> mappingManager;
    std::unique_ptr<MPEManager> mpeManager;
    std::unique_ptr<OxSoundManager> soundManager;
    std::unique_ptr<BrenmarkGLManager> glManager;
    std::unique_ptr<OxHost> host;
    std::unique_ptr<OxResources> resources;
    ModuleTimer moduleTimer { this };
    mutable juce::CriticalSection moduleLock;
    mutable juce::CriticalSection ownAudioLock; // only without a processor
    int modalLoops = 0;                          // message thread (ModalLoopScope)

    JUCE_DECLARE_NON_COPYABLE (OxCore)
};
