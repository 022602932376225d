#include "core/AutoParameter.h"

AutoParameter::AutoParameter (const juce::String& n, const juce::String& d)
    : name (n), displayName (d)
{
}

void AutoParameter::setValue (float newValue)
{
    if (isButton.load())
        newValue = newValue >= 0.5f ? 1.0f : 0.0f;

    value.store (newValue);
}

juce::String AutoParameter::getName (int maximumStringLength) const
{
    const juce::ScopedLock sl (nameLock);
    juce::String result;

    if (displayName.isEmpty())
        result = name;
    else if (displayName == name)
        result = displayName;
    else
        result = name + " (" + displayName + ")";

    return result.substring (0, maximumStringLength);
}

void AutoParameter::Unbind()
{
    {
        const juce::ScopedLock sl (nameLock);
        name = {};
        displayName = {};
    }

    value = 0.0f;
    isButton = false;
}

void AutoParameter::SetDisplayName (const juce::String& newDisplayName)
{
    const juce::ScopedLock sl (nameLock);
    displayName = newDisplayName;
}
