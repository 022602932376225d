#pragma once

#include <juce_core/juce_core.h>

/** While it lives, the product's log lines go to a file (each with the time
    of day), not to the console the benchmark reports on. Any thread. */
struct BenchFileLog : juce::Logger
{
    explicit BenchFileLog (const juce::File& file) : out (file) { juce::Logger::setCurrentLogger (this); }
    ~BenchFileLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        out << juce::Time::getCurrentTime().formatted ("%H:%M:%S ") << message << "\n";
        out.flush();
    }

    juce::CriticalSection lock;
    juce::FileOutputStream out;
};
