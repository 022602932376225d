#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The source of a JUCE widget's juce::Value (a slider's value, a button's
    toggle state, a label's text) whose value other threads may read.

    JUCE keeps those values in a juce::Value that only the message thread may
    touch, and changes them along many paths (user input, setValue with or
    without notification, range changes, radio groups). Once the widget's
    Value refers to this source, every one of those changes passes through
    setValue, which stores it under a spin lock: a host saving the panel state
    on its own thread reads the value with Read instead of touching the
    component. It behaves like JUCE's own simple source otherwise (a change
    message only when the value changes, type included).
*/
class SharedValueSource : public juce::Value::ValueSource
{
public:
    explicit SharedValueSource (const juce::var& initialValue) : current (initialValue) {}

    /** Message thread (JUCE's value calls). Takes the spin lock. */
    juce::var getValue() const override { return Read(); }

    void setValue (const juce::var& newValue) override
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (newValue.equalsWithSameType (current))
                return;

            current = newValue;
        }

        sendChangeMessage (false);
    }

    /** Any thread: a copy of the current value, taken under the spin lock
        (a text is shared, not copied: no heap). */
    juce::var Read() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return current;
    }

    /** Message thread, once, while the widget is built: the value refers to
        a new shared source that holds its current value (listeners stay). */
    static void Share (juce::Value& value)
    {
        if (dynamic_cast<SharedValueSource*> (&value.getValueSource()) == nullptr)
            value.referTo (juce::Value (new SharedValueSource (value.getValue())));
    }

    /** Any thread, for a value Share was given: its current value. A value
        that was not shared is a programming error (asserted); it is then
        read directly, which only the message thread may do. */
    static juce::var Read (juce::Value& value)
    {
        if (auto* shared = dynamic_cast<SharedValueSource*> (&value.getValueSource()))
            return shared->Read();

        jassertfalse;
        return value.getValue();
    }

private:
    mutable juce::SpinLock lock;
    juce::var current;

    JUCE_DECLARE_NON_COPYABLE (SharedValueSource)
};
