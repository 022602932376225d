/*
 * Connects one processor to the machine's audio and MIDI devices for the holder's lifetime. The
 * constructor makes the processor, then opens the devices; from there each audio block passes
 * through this object, which can swap the input for silence, to the player and on to the
 * processor. Teardown goes the other way: devices closed, processor detached, processor deleted,
 * so that no device callback meets a deleted processor. Between set-up and shut-down the
 * processor's core also holds a pointer to the device manager.
 */
#include "app/OxStandalonePluginHolder.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxUtils.h"
#include "core/OxpluginAudioProcessor.h"

OxStandalonePluginHolder::OxStandalonePluginHolder()
{
    shouldMuteInput.addListener (this);
    // Value listeners are told later, from the message loop; muteInput itself starts as true, so
    // muting does not depend on that message.
    shouldMuteInput = true;
    addDeviceTypes();

    createPlugin();

    if (processor != nullptr)
        SetupAudioDevices (*processor, deviceManager, player);
}

OxStandalonePluginHolder::~OxStandalonePluginHolder()
{
    stopTimer();

    // Must come before deletePlugin, because it also takes the device manager's pointer back out
    // of the processor's core.
    if (processor != nullptr)
        ShutdownAudioDevices (deviceManager, player);

    deletePlugin();
    shouldMuteInput.removeListener (this);
}

//==============================================================================
void OxStandalonePluginHolder::createPlugin()
{
    // JUCE's AudioProcessor constructor reads this type, so it is set before the processor is
    // made. Without the reset below, a processor created later would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<OxpluginAudioProcessor>();
    processor->Init();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->disableNonMainBuses();
    // Provisional values only: the player passes on the device's real rate and block size when it
    // prepares the processor.
    processor->setRateAndBufferSizeDetails (44100, 512);
}

void OxStandalonePluginHolder::deletePlugin()
{
    // The player holds a plain pointer, which has to be cleared while the processor still exists.
    stopPlaying();
    processor = nullptr;
}

void OxStandalonePluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
}

void OxStandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

//==============================================================================
void OxStandalonePluginHolder::addDeviceTypes()
{
   #if JUCE_LINUX || JUCE_BSD
    // JACK first: a running JACK server (JACK or PipeWire's) is what Linux
    // musicians play through. Without a server JACK lists no devices and the
    // device manager takes ALSA. Types added before the first scan replace
    // JUCE's own list (ALSA first).
    deviceManager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    deviceManager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
   #endif
}

void OxStandalonePluginHolder::SetupAudioDevices (OxpluginAudioProcessor& p, juce::AudioDeviceManager& manager,
                                                  juce::AudioProcessorPlayer& audioPlayer)
{
    // The holder is the audio callback: it replaces the device's input with
    // silence and hands every block to the player.
    manager.addAudioCallback (this);
    // The empty identifier stands for every enabled MIDI input; ShutdownAudioDevices must pass the
    // same one to undo this.
    manager.addMidiInputDeviceCallback ({}, &audioPlayer);

    const auto* inputBus = p.getBus (true, 0);
    const auto* outputBus = p.getBus (false, 0);
    const int inputChannels = inputBus != nullptr ? inputBus->getNumberOfChannels() : 0;
    const int outputChannels = outputBus != nullptr ? outputBus->getNumberOfChannels() : 0;

    auto* prefs = OxPrefs::getInstance();

    if (auto stored = prefs->GetAudioDeviceSettings())
    {
        juce::Logger::writeToLog ("Audio/MIDI set-up from the settings: type = "
                                  + OxUtils::MakeLogText (stored->getStringAttribute ("deviceType"))
                                  + " output = " + OxUtils::MakeLogText (stored->getStringAttribute ("audioOutputDeviceName")));
        // The argument true lets JUCE fall back to a default device when the stored one cannot be
        // opened. The stored set-up also lists the MIDI inputs to enable, so this branch enables
        // none by hand.
        const auto error = manager.initialise (inputChannels, outputChannels, stored.get(), true, {}, nullptr);
        juce::Logger::writeToLog ("Audio/MIDI init result: " + error);
    }
    else
    {
        const auto error = manager.initialise (inputChannels, outputChannels, nullptr, true, {}, nullptr);
        juce::Logger::writeToLog ("Audio/MIDI init result: " + error);

        lastMidiDevices = juce::MidiInput::getAvailableDevices();

        for (const auto& device : lastMidiDevices)
            manager.setMidiInputDeviceEnabled (device.identifier, true);
    }

    // With a device already open, the player knows its rate and block size and prepares the
    // processor with them here; before this it has nothing to play and puts out silence.
    audioPlayer.setProcessor (&p);

    if (auto* core = p.GetCore())
        core->audioDeviceManager = &manager;

    juce::Logger::writeToLog ("Standalone audio init");

    // Read back from the manager, because the device in use may differ from the stored one.
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    manager.getAudioDeviceSetup (setup);
    juce::Logger::writeToLog ("Output device = " + setup.outputDeviceName + " buffer size = " + juce::String (setup.bufferSize)
                              + " sample rate = " + juce::String (setup.sampleRate));
    juce::Logger::writeToLog ("Input device = " + setup.inputDeviceName);
}

void OxStandalonePluginHolder::ShutdownAudioDevices (juce::AudioDeviceManager& manager, juce::AudioProcessorPlayer& audioPlayer)
{
    manager.removeMidiInputDeviceCallback ({}, &audioPlayer);

    for (const auto& device : juce::MidiInput::getAvailableDevices())
        manager.setMidiInputDeviceEnabled (device.identifier, false);

    // If a device is open, removing the callback also runs audioDeviceStopped() on this object, so
    // the player is released before the device closes.
    manager.removeAudioCallback (this);
    manager.closeAudioDevice();

    if (processor != nullptr)
        if (auto* core = processor->GetCore())
            if (core->audioDeviceManager == &manager)
                core->audioDeviceManager = nullptr;
}

//==============================================================================
void OxStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                 float* const* outputChannelData, int numOutputChannels,
                                                                 int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // The size check keeps the player from reading past emptyBuffer: sized for 2 channels and 512
    // samples, it can stand in for a block of 2 channels and 480 samples. The channel count passed
    // on stays the same.
    if (muteInput && numInputChannels > 0 && emptyBuffer.getNumChannels() >= numInputChannels
        && emptyBuffer.getNumSamples() >= numSamples)
    {
        emptyBuffer.clear();
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                             numOutputChannels, numSamples, context);
}

void OxStandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Sized here so that the audio callback need not allocate. Active channels are a bit set:
    // inputs 0 and 2 in use give 2 buffer channels.
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();

    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
}

void OxStandalonePluginHolder::audioDeviceStopped()
{
    // The MIDI output belongs to the device manager, so the player must not keep it after the
    // stop; audioDeviceAboutToStart fetches it anew.
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
}
