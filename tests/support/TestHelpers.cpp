#include "support/TestHelpers.h"

namespace halden::test
{
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool ActionRecorder::waitFor (const juce::String& message, int timeoutMs)
{
    return pumpMessagesUntil ([&] { return messages.contains (message); }, timeoutMs);
}
} // namespace halden::test
