#pragma once

#include "support/TempHome.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace halden::test
{
/** Runs the message loop until the predicate holds or the time-out passes.
    Returns the predicate's last answer. Message thread only. */
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs = 5000);

/** Runs the message loop for a while (lets async updates and timers fire). */
void pumpMessagesFor (int milliseconds);

/** The text after the "HH:MM:SS.mmm " stamp of every stamped line of the
    HOME's log; empty unless there is exactly one log file. */
juce::StringArray logTexts (const TempHome& home);

/** The names of a tree's properties, in order. */
juce::StringArray propertyNames (const juce::ValueTree& tree);

/** The types of a tree's children, in order. */
juce::StringArray childTypes (const juce::ValueTree& tree);

/** Writes the HOME's settings file with these keys and values (replacing
    it), as the product reads it at start-up. False when it cannot be written. */
bool writeSettings (const TempHome& home, const juce::StringPairArray& values);

/** Records every action message sent by the broadcasters it listens to. */
class ActionRecorder : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    bool waitFor (const juce::String& message, int timeoutMs = 5000);

    juce::StringArray messages;
};
} // namespace halden::test
