#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

class OxCore;

/** The "Audio/MIDI" preference page of the standalone program: JUCE's device
    selector for the program's device manager (one stereo output, no inputs,
    the MIDI input list, no MIDI output choice). Every change the manager
    reports while the page exists is stored as "audioDeviceSettings"; the
    program opens that set-up at its next start. Message thread only.
*/
class AudioPrefs : public juce::Component,
                   public juce::ChangeListener
{
public:
    AudioPrefs (juce::AudioDeviceManager& deviceManager, OxCore& core);
    ~AudioPrefs() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The device manager changed: its state is stored as "audioDeviceSettings". */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::AudioDeviceSelectorComponent& GetSelector() noexcept { return *selector; }

private:
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    std::unique_ptr<juce::Viewport> viewport;
    juce::AudioDeviceManager& deviceManager;
    OxCore& core;

    JUCE_DECLARE_NON_COPYABLE (AudioPrefs)
};
