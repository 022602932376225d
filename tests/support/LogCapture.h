#pragma once

#include "core/TimeStampLogger.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>

namespace halden::test
{
class LogCapture;

namespace detail
{
/** JUCE's logger for the whole test program. The test main installs it once,
    before JUCE starts and before any other thread runs, and it is never
    replaced or deleted: JUCE's logger pointer is a plain pointer that every
    thread reads without a lock when it logs (the preset scanner, the online
    client, timers), so it must not change while tests run. A capture joins
    and leaves the router under its write lock; each line goes to the newest
    capture under the read lock, then on to the product's log router, which
    was JUCE's logger before (the log file keeps getting every line). */
class CaptureRouter final : public juce::Logger
{
public:
    static CaptureRouter& Get()
    {
        static auto* router = new CaptureRouter(); // lives as long as the process
        return *router;
    }

    /** Puts the router in front of the product's log router. The test main,
        once, while it is the only thread. */
    static void InstallForProcess()
    {
        auto& router = Get();
        jassert (juce::Logger::getCurrentLogger() != &router);

        // The product installs its router once per process; installed now,
        // the settings store that comes later leaves this one in place.
        TimeStampLogger::InstallRouter();
        router.next = juce::Logger::getCurrentLogger();
        juce::Logger::setCurrentLogger (&router);
    }

    void Add (LogCapture* capture)
    {
        // A capture records nothing unless the test main installed the router.
        jassert (juce::Logger::getCurrentLogger() == this);
        const juce::ScopedWriteLock wl (lock);
        captures.add (capture);
    }

    /** Once it returns, no thread is handing the capture a line. */
    void Remove (LogCapture* capture)
    {
        const juce::ScopedWriteLock wl (lock);
        captures.removeFirstMatchingValue (capture);
    }

    void logMessage (const juce::String& message) override;

private:
    CaptureRouter() = default;

    /** Logger::logMessage is protected: reached through a member pointer
        named from a derived class. */
    struct PassOn : juce::Logger
    {
        static void to (juce::Logger& logger, const juce::String& message)
        {
            auto call = &PassOn::logMessage;
            (logger.*call) (message);
        }
    };

    juce::ReadWriteLock lock;
    juce::Array<LogCapture*> captures;
    juce::Logger* next = nullptr;   // set once, before any other thread runs
};
} // namespace detail

/** Records every log line while it exists. For tests that check what a
    refusal logs; other threads may log meanwhile, so a test reads what was
    recorded through snapshot(), contains() or count(). When two captures
    exist, the newer one gets the lines. onLine, when given, is called with
    every recorded line on the thread that logged it, after it was recorded
    (a test uses it to act at the moment something is logged). */
class LogCapture
{
public:
    explicit LogCapture (std::function<void (const juce::String&)> onLine = {})
        : lineHandler (std::move (onLine))
    {
        detail::CaptureRouter::Get().Add (this);
    }

    ~LogCapture() { detail::CaptureRouter::Get().Remove (this); }

    LogCapture (const LogCapture&) = delete;
    LogCapture& operator= (const LogCapture&) = delete;

    void Record (const juce::String& message)
    {
        {
            const juce::ScopedLock sl (lock);
            recorded.add (message);
        }

        if (lineHandler)
            lineHandler (message);
    }

    juce::StringArray snapshot() const
    {
        const juce::ScopedLock sl (lock);
        return recorded;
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

private:
    const std::function<void (const juce::String&)> lineHandler;
    juce::CriticalSection lock;
    juce::StringArray recorded;
};

inline void detail::CaptureRouter::logMessage (const juce::String& message)
{
    {
        // Read lock: a capture's line handler may wait for another thread
        // that logs too.
        const juce::ScopedReadLock rl (lock);

        if (auto* newest = captures.getLast())
            newest->Record (message);
    }

    if (next != nullptr)
        PassOn::to (*next, message);
}
} // namespace halden::test
