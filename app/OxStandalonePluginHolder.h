#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

class OxpluginAudioProcessor;

/** Owns the standalone program's one processor and plays it through the
    machine's audio and MIDI devices (JUCE's AudioDeviceManager and
    AudioProcessorPlayer), like JUCE's StandalonePluginHolder, but: the device
    set-up comes from the settings store ("audioDeviceSettings"), every MIDI
    input present at start-up is enabled when none is stored, the set-up is
    logged, no plug-in state is stored, and MIDI devices plugged in later are
    not opened (the timer never starts).

    On Linux the device types are JACK, then ALSA: with a JACK server running
    (JACK itself or PipeWire's) and nothing stored, the program plays through
    JACK, whose output ports JUCE connects to the system playback ports.

    Message thread, except the device callbacks, which run on the audio
    device's thread and only hand buffers to the player.
*/
class OxStandalonePluginHolder : public juce::AudioIODeviceCallback,
                                 private juce::Timer,
                                 private juce::Value::Listener
{
public:
    /** One channel configuration the processor may be constrained to. */
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    /** Mutes the input, creates the processor and, when it exists, opens the devices. */
    OxStandalonePluginHolder();

    /** Stops the timer, closes the devices and deletes the processor. */
    ~OxStandalonePluginHolder() override;

    // AudioIODeviceCallback: audio device thread (start and stop: the thread
    // that opens or closes the device).
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Creates the processor as a standalone instance (its start-up loads the
        module), disables its non-main buses and prepares it for 44100 Hz and
        512 samples. */
    virtual void createPlugin();

    /** Detaches the processor from the player, then deletes it. */
    virtual void deletePlugin();

    /** Registers the player for audio and every MIDI input, opens the stored
        device set-up (or the defaults, enabling every MIDI input present),
        attaches the processor to the player, hands the device manager to the
        instance core and logs the set-up. */
    void SetupAudioDevices (OxpluginAudioProcessor& processor, juce::AudioDeviceManager& manager,
                            juce::AudioProcessorPlayer& player);

    /** Unregisters the player, disables every MIDI input and closes the audio device. */
    void ShutdownAudioDevices (juce::AudioDeviceManager& manager, juce::AudioProcessorPlayer& player);

    /** Attaches or detaches the processor (playing starts or stops). */
    void startPlaying();
    void stopPlaying();

    OxpluginAudioProcessor* GetProcessor() const noexcept { return processor.get(); }
    juce::Value& getMuteInputValue() noexcept { return shouldMuteInput; }

    std::unique_ptr<OxpluginAudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<PluginInOuts> channelConfiguration;

private:
    void timerCallback() override {}
    void valueChanged (juce::Value& value) override { muteInput = (bool) value.getValue(); }
    void addDeviceTypes();

    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxStandalonePluginHolder)
};
