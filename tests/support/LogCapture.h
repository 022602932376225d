#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

namespace halden::test
{
class LogCapture;

namespace detail
{
/** The logger every capture installs, and which is never deleted. Other
    threads (the preset scanner, the online client) read the current logger
    and call it without a lock, so a capture must never be that logger
    itself: a thread that has just read it would call into a capture the test
    has already destroyed. The router hands each line to the newest capture
    under its lock, and a capture leaves the router under the same lock. */
class CaptureRouter final : public juce::Logger
{
public:
    static CaptureRouter& Get()
    {
        static auto* router = new CaptureRouter(); // lives as long as the process
        return *router;
    }

    void Add (LogCapture* capture)
    {
        const juce::ScopedLock sl (lock);

        if (captures.isEmpty())
        {
            outer = juce::Logger::getCurrentLogger();
            juce::Logger::setCurrentLogger (this);
        }

        captures.add (capture);
    }

    void Remove (LogCapture* capture)
    {
        const juce::ScopedLock sl (lock);
        captures.removeFirstMatchingValue (capture);

        // The logger from before the first capture comes back, unless
        // something installed its own meanwhile.
        if (captures.isEmpty() && juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (outer);
    }

    void logMessage (const juce::String& message) override;

private:
    CaptureRouter() = default;

    juce::CriticalSection lock;
    juce::Array<LogCapture*> captures;
    juce::Logger* outer = nullptr;
};
} // namespace detail

/** Records every log line while it exists, then puts the previous logger
    back. For tests that check what a refusal logs; other threads may log
    meanwhile, so a test that runs beside them reads snapshot(). When two
    captures exist, the newer one gets the lines. */
class LogCapture
{
public:
    LogCapture() { detail::CaptureRouter::Get().Add (this); }
    virtual ~LogCapture() { detail::CaptureRouter::Get().Remove (this); }

    LogCapture (const LogCapture&) = delete;
    LogCapture& operator= (const LogCapture&) = delete;

    void Record (const juce::String& message)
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

    /** How many recorded lines are exactly this line. */
    int count (const juce::String& line) const
    {
        const auto all = snapshot();
        return (int) std::count (all.begin(), all.end(), line);
    }

    juce::StringArray lines;

private:
    juce::CriticalSection lock;
};

inline void detail::CaptureRouter::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);

    // A line from a thread that read this router just before the last
    // capture left has nowhere to go.
    if (auto* newest = captures.getLast())
        newest->Record (message);
}
} // namespace halden::test
