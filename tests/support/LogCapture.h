#pragma once

#include <juce_core/juce_core.h>

namespace halden::test
{
/** Records every log line while it exists, then puts the previous logger
    back. For tests that check what a refusal logs; other threads may log
    meanwhile, so a test that runs beside them reads snapshot(). */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::StringArray snapshot() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

    bool contains (const juce::String& text) const
    {
        for (const auto& line : snapshot())
            if (line.contains (text))
                return true;

        return false;
    }

    juce::StringArray lines;

private:
    juce::CriticalSection lock;
    juce::Logger* previous;
};
} // namespace halden::test
