#pragma once

#include "core/ChannelLevelFilter.h"
#include "core/InstanceServices.h"
#include "core/OxMidiMessageListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OxCore;
class OutputStage;

/** The audio processor of one instance, in every deliverable.

    Created by createPluginFilter, which runs the second construction step
    Init. Owns the instance core, which owns everything else of the instance.
    Runs the module once per audio block. The processor lock (the
    CriticalSection base; the core's audio lock) guards the module's process
    call; other threads take it only after the core's module lock and only
    between two blocks (prepareToPlay, the oversampling setters, setting or
    clearing the module), never around a call into the module that may take
    long.
*/
class OxpluginAudioProcessor : public juce::AudioProcessor,
                               public OxMidiMessageListener,
                               public juce::CriticalSection
{
public:
    static constexpr int numPorts = 8;

    /** services: what the instance asks of the desktop and the outside
        world; an empty slot gets the native implementation. */
    explicit OxpluginAudioProcessor (InstanceServices services = {});
    ~OxpluginAudioProcessor() override;

    /** A new instance with its start-up run, as the plug-in's factory
        function makes it (createPluginFilter hands no services: all native).
        Any thread: the message thread is held during the start-up. */
    static OxpluginAudioProcessor* Create (InstanceServices services);

    /** The instance start-up. Message thread. False only when the local
        development load failed. */
    bool Init();

    // AudioProcessor
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void numChannelsChanged() override { UpdateChannelCounts(); }
    void numBusesChanged() override { UpdateChannelCounts(); }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Halden"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** OxMidiMessageListener, message thread: queues a message from the user
        interface for the next block, under the pending-MIDI lock; dropped
        while no module is loaded. */
    void HandleMidiMessage (const juce::MidiMessage& message) override;

    /** Fills the core's port table from the current buses. */
    void UpdateChannelCounts();

    /** Audio thread, without heap work once warmed up: passes the block's
        MIDI, event by event as raw bytes, through the controller mappings,
        and asks for a preset switch on a program change when the settings
        want one. */
    void FilterIncomingMidi (juce::MidiBuffer& midi);

    /** The oversampling chosen by the user (toolbar, state, last standalone
        value), kept between minQualityFactor and maxQualityFactor. Message
        thread (or the host's state thread); takes the module lock, then the
        processor lock, when the effective factor changes. */
    void SetQualityFactor (int factor);

    static constexpr int minQualityFactor = 1;
    static constexpr int maxQualityFactor = 4;

    /** The largest state chunk setStateInformation reads (a preset of up to
        32 MB, the panel and the rest); a larger one is refused and logged. */
    static constexpr juce::int64 maxStateBytes = (juce::int64) 64 << 20;

    /** The oversampling requested by the module (inside its process call). */
    void SetModuleOversampling (int factor);

    /** The local development load (LocalModuleLoader): a module built and
        tried without a module file. Message thread. */
    bool LoadModuleLocally();

    /** Frees the module through the container, its controls first (the
        module has been told to shut down). Message thread. */
    void FreeModule();

    OxCore* GetCore() const noexcept { return core.get(); }

    double GetEffectiveFactor() const noexcept { return effectiveFactor; }
    double GetDeviceSampleRate() const noexcept { return deviceSampleRate; }
    int GetAppliedIntegerFactor() const noexcept { return appliedIntegerFactor; }
    const ChannelLevelFilter& GetOutputFilter (int bank, int port) const noexcept
    {
        return bank == 0 ? filterBankL[port] : filterBankR[port];
    }

private:
    void applyEffectiveFactor (double newFactor);
    void hidePresetTypeChoice();
    template <typename Sample>
    void processSamples (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);
    void updateTransport (int numSamples, bool floatBlock);
    int getModuleOversamplingArgument() const noexcept;

    double deviceSampleRate = 48000.0;
    int appliedIntegerFactor = 1;

    juce::CriticalSection pendingMidiLock;
    juce::MidiBuffer pendingGuiMidi;
    juce::MidiBuffer filteredMidi; // reused every block by FilterIncomingMidi

    double qualityFactor = 1.0;
    double moduleFactor = 1.0;
    double effectiveFactor = 1.0;

    ChannelLevelFilter filterBankL[numPorts];
    ChannelLevelFilter filterBankR[numPorts];

    // The module's oversampled writes of one process call, filtered a block
    // at a time through the banks above.
    std::unique_ptr<OutputStage> outputStage;

    InstanceServices services; // handed to the core by Init
    std::unique_ptr<OxCore> core;
    bool holdsPrefsReference = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxpluginAudioProcessor)
};
