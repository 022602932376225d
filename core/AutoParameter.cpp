/*
 * Carries a value between the host and a control. Host changes enter at setValue and reach the
 * control through withControl, while control changes leave through StoreValueAndTellHost;
 * hostValue records what the host holds, so it is not told the same value twice. controlLock and
 * callsInFlight work together so that ReleaseControl can wait for calls on other threads. The
 * names have a lock of their own.
 */
#include "core/AutoParameter.h"

#include "widgets/OxComponent.h"

AutoParameter::AutoParameter (const juce::String& n, const juce::String& d, OxComponent* c)
    : name (n), displayName (d)
{
    BindTo (c);
}

//==============================================================================
template <typename Function>
void AutoParameter::withControl (Function&& function) const
{
    // Controls are deleted on the message thread, so only calls from other
    // threads can still be running when one goes. A call on the message
    // thread may even lead to its control's deletion (through the module):
    // it is not counted, or the deletion would wait for itself.
    const bool counted = ! OxComponent::IsMessageThread();
    OxComponent* target = nullptr;

    {
        // Counted under the lock: a ReleaseControl that swaps the control out
        // afterwards sees this call and waits for it.
        const juce::SpinLock::ScopedLockType sl (controlLock);
        target = control.get();

        if (target == nullptr)
            return;

        if (counted)
            ++callsInFlight;
    }

    // Runs with the lock released, since the spin lock is not re-entrant and the control may call
    // back into this parameter.
    function (*target);

    if (counted)
        --callsInFlight;
}

OxComponent* AutoParameter::GetControl() const
{
    const juce::SpinLock::ScopedLockType sl (controlLock);
    // The pointer is not counted as a call in flight, so ReleaseControl does not wait for its
    // user. Off the message thread, use withControl to reach the control.
    return control.get();
}

void AutoParameter::ReleaseControl (const OxComponent* c)
{
    {
        const juce::SpinLock::ScopedLockType sl (controlLock);

        if (c == nullptr || control.get() != c)
            return;

        // The lock is given up before the wait below; a running call that needs it again could
        // otherwise never finish.
        control = nullptr;
    }

    // A host change from another thread that found the control before the
    // swap finishes first.
    while (callsInFlight.load() > 0)
        juce::Thread::yield();
}

bool AutoParameter::IsButtonControl (const OxComponent* c)
{
    return c != nullptr && dynamic_cast<const juce::Button*> (c->GetComponent()) != nullptr;
}

void AutoParameter::BindTo (OxComponent* c)
{
    // Declared before the lock, so the old reference swapped into it is released only after the
    // lock is free.
    juce::WeakReference<OxComponent> newControl (c);
    isButton = IsButtonControl (c);

    const juce::SpinLock::ScopedLockType sl (controlLock);
    std::swap (control, newControl);
}

//==============================================================================
void AutoParameter::setValue (float newValue)
{
    // Recorded before snapping: a button sent 0.7 stores 1.0 but keeps 0.7 as the host's value, so
    // a later StoreValueAndTellHost (1.0) still informs the host.
    hostValue.store (newValue);

    if (newValue == value.load())
        return;

    if (isButton.load())
    {
        newValue = newValue >= 0.5f ? 1.0f : 0.0f;

        // A button already at 1.0 that is sent 0.7 ends here, without touching its control.
        if (newValue == value.load())
            return;
    }

    value.store (newValue);

    withControl ([newValue] (OxComponent& c) { c.SetNormalizedValueThreadSafe (newValue, true, true, false); });
}

void AutoParameter::StoreValueAndTellHost (float newValue, bool withGesture)
{
    value.store (newValue);

    // exchange returns the previous value: if the host holds 0.2, storing 0.5 informs it, and
    // storing 0.5 again does not.
    if (hostValue.exchange (newValue) == newValue)
        return;

    if (withGesture)
        beginChangeGesture();

    // Notifies listeners without calling setValue, so the change is not sent back to the control
    // from here.
    sendValueChangedMessageToListeners (newValue);

    if (withGesture)
        endChangeGesture();
}

float AutoParameter::getDefaultValue() const
{
    float result = 0.0f;
    withControl ([&result] (OxComponent& c) { result = (float) c.ValueToProportion (c.defaultValue); });
    return result;
}

juce::String AutoParameter::getName (int maximumStringLength) const
{
    juce::String n, d;

    {
        // Both names are copied under one lock, so they belong together, and the text is built
        // after it is released.
        const juce::SpinLock::ScopedLockType sl (nameLock);
        n = name;
        d = displayName;
    }

    juce::String result;

    if (d.isEmpty())
        result = n;
    else if (d == n)
        result = d;
    else
        result = n + " (" + d + ")";

    // "Cut" and "Cutoff" with a limit of 6 give "Cut (C"; a negative limit gives an empty text.
    return result.substring (0, juce::jmax (0, maximumStringLength));
}

int AutoParameter::getNumSteps() const
{
    int steps = 0;
    withControl ([&steps] (OxComponent& c) { steps = c.GetNumSteps(); });
    // Also covers the case without a control, where steps is still 0.
    return steps > 0 ? steps : AudioProcessorParameter::getNumSteps();
}

bool AutoParameter::isDiscrete() const
{
    bool discrete = false;
    withControl ([&discrete] (OxComponent& c) { discrete = c.IsDiscrete(); });
    return discrete;
}

bool AutoParameter::isMetaParameter() const
{
    return GetControl() != nullptr;
}

//==============================================================================
void AutoParameter::Unbind()
{
    SetName ({});
    SetDisplayName ({});

    if (auto* c = GetControl())
        if (c->GetParameter() == this)
            c->ReleaseParameter();

    BindTo (nullptr);
    value = 0.0f;
    hostValue = 0.0f;
    isButton = false;
}

void AutoParameter::SetDisplayName (const juce::String& newDisplayName)
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    displayName = newDisplayName;
}

void AutoParameter::SetName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    name = newName;
}

juce::String AutoParameter::GetStoredName() const
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    return name;
}

juce::String AutoParameter::GetDisplayName() const
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    return displayName;
}
