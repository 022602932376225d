#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class OxpluginAudioProcessor;

/** The plug-in editor window: shows the instance's editor shell, which lives
    as long as the processor. Opening and closing the editor neither loads nor
    unloads the module. Message thread only. */
class OxpluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OxpluginAudioProcessorEditor (OxpluginAudioProcessor& processor);
    ~OxpluginAudioProcessorEditor() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    OxpluginAudioProcessor& processor;
    juce::Component::SafePointer<juce::Component> shell;

    JUCE_DECLARE_NON_COPYABLE (OxpluginAudioProcessorEditor)
};
