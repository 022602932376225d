#pragma once

#include <juce_core/juce_core.h>

namespace halden::test
{
/** Records every log line while it exists, then puts the previous logger
    back. Message thread; for tests that check what a refusal logs. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    bool contains (const juce::String& text) const
    {
        for (const auto& line : lines)
            if (line.contains (text))
                return true;

        return false;
    }

    juce::StringArray lines;

private:
    juce::Logger* previous;
};
} // namespace halden::test
