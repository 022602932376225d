#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class OxComponent;

/** A host-automatable parameter that forwards to a control.

    A host change (setValue) moves the weakly referenced control and reaches
    the module through it; a user change of the control is stored here by the
    control and reported to the host (OxComponent::PushValueToParameter).
    Without a living control (an unbound pool parameter, a placeholder, or one
    whose control was deleted) the parameter only keeps its value.

    The processor owns it once it has been added; until then the control that
    made it owns it. getValue and setValue may be called on any thread, the
    audio thread included: the value is one atomic, and the control is read
    under a spin lock that binding holds only to swap it. A control that is
    about to be deleted lets go of its parameter first (ReleaseControl), which
    waits until no call through the parameter is still reaching it, so a host
    change never reaches a control being destroyed. Binding, naming and the
    control queries run on the message thread unless noted.
*/
class AutoParameter : public juce::AudioProcessorParameter
{
public:
    /** Message thread. The control may be null; the parameter counts as a
        button's (values snap to 0 or 1) when the control is a button. */
    AutoParameter (const juce::String& name, const juce::String& displayName, OxComponent* control = nullptr);

    //==============================================================================
    // juce::AudioProcessorParameter

    /** Any thread. */
    float getValue() const override { return value.load(); }

    /** Any thread: stores the value (snapped to 0 or 1 for a button) and hands
        it to the living control's thread-safe setter, with display update and
        module notification. A value equal to the stored one does nothing. The
        host is not notified; the value counts as the host's. */
    void setValue (float newValue) override;

    /** The control's default value as a proportion; 0 without a control. */
    float getDefaultValue() const override;

    /** Any thread: the name, "name (display name)" when the two differ. */
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }

    /** The control's step count when it reports one; JUCE's default otherwise. */
    int getNumSteps() const override;
    bool isDiscrete() const override;

    /** Text entry of values is not supported. */
    float getValueForText (const juce::String&) const override { return 0.0f; }

    /** True while the parameter is bound to a living control. */
    bool isMetaParameter() const override;

    //==============================================================================
    /** Message thread: empties both names, detaches the control (it no longer
        points to this parameter; a control's own parameter is then the
        caller's to delete) and drops it, and clears the value and the button
        flag. */
    virtual void Unbind();

    /** Any thread. */
    virtual void SetDisplayName (const juce::String& newDisplayName);

    //==============================================================================
    /** Any thread: replaces the name. */
    void SetName (const juce::String& newName);

    /** Any thread: the two names as they were given. */
    juce::String GetStoredName() const;
    juce::String GetDisplayName() const;

    /** Any thread: stores a value without passing it on to anything. */
    void StoreValue (float newValue) noexcept { value.store (newValue); }

    /** Any thread: stores a value the host holds already (it reads every
        parameter once it has handed over a state). */
    void StoreValueKnownToHost (float newValue) noexcept
    {
        value.store (newValue);
        hostValue.store (newValue);
    }

    /** Any thread: the value the host holds, the last it set or was told. */
    float GetHostValue() const noexcept { return hostValue.load(); }

    /** Message thread: stores the value and tells the host when it holds
        another one, within a gesture when asked. */
    void StoreValueAndTellHost (float newValue, bool withGesture);

    /** Message thread: refers to this control from now on (null: none) and
        takes the button flag from it. The control's own pointer is the
        caller's business (OxComponent::SetParameter). */
    void BindTo (OxComponent* control);

    /** Message thread: when bound to this control, drops it, then waits
        until no host call through this parameter is still reaching it. */
    void ReleaseControl (const OxComponent* control);

    /** Any thread: the bound control while it lives, else null. */
    OxComponent* GetControl() const;

    bool IsButton() const noexcept { return isButton.load(); }

    /** Whether the control's parameter snaps to 0 or 1: the button widgets
        (and the toggles made from them) are JUCE buttons. */
    static bool IsButtonControl (const OxComponent* control);

private:
    /** Calls the function with the living control (if any); ReleaseControl
        waits while such a call runs on another thread. Any thread, re-entrant. */
    template <typename Function>
    void withControl (Function&& function) const;

    std::atomic<float> value { 0.0f };
    std::atomic<float> hostValue { 0.0f };
    std::atomic<bool> isButton { false };

    mutable juce::SpinLock controlLock;
    juce::WeakReference<OxComponent> control;
    mutable std::atomic<int> callsInFlight { 0 };

    mutable juce::SpinLock nameLock;
    juce::String name, displayName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AutoParameter)
    JUCE_DECLARE_NON_COPYABLE (AutoParameter)
};
