#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A host-automatable parameter that forwards to a control.

    The processor owns it once added. So far only the unbound form exists (the
    pool published while no module is loaded); binding to controls comes with
    the controls. getValue and setValue may be called on any thread.
*/
class AutoParameter : public juce::AudioProcessorParameter
{
public:
    AutoParameter (const juce::String& name, const juce::String& displayName);

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    int getNumSteps() const override { return AudioProcessorParameter::getNumSteps(); }
    bool isDiscrete() const override { return false; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    bool isMetaParameter() const override { return false; }

    /** Any thread: stores a value without passing it on to anything. */
    void StoreValue (float newValue) noexcept { value.store (newValue); }

    /** Empties the names and the value; the parameter no longer belongs to a control. */
    void Unbind();

    void SetDisplayName (const juce::String& newDisplayName);

private:
    std::atomic<float> value { 0.0f };
    std::atomic<bool> isButton { false };

    juce::CriticalSection nameLock;
    juce::String name, displayName;
};
