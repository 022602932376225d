#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Turns the signals that ask a program to end into a quit request on the
    message thread: SIGTERM (logout, kill, service managers), SIGHUP (the
    terminal went away) and SIGINT (Ctrl+C). The program then quits as it does
    for any request of the operating system: settings saved, log closed, exit
    code 0.

    The signal handler only writes one byte into a pipe, which is
    async-signal-safe; the message loop watches the pipe's other end and runs
    the callback there. The pipe is made once per process and never closed,
    so a handler running on any thread never writes into a closed or reused
    descriptor. While the message loop no longer runs (during the program's
    shut-down) a signal is only noted in the pipe, so it cannot end the
    process halfway through saving.

    Message thread only: construction, destruction and the callback. Only one
    object may exist at a time.
*/
class QuitSignals
{
public:
    /** Installs the handlers and starts watching the pipe. */
    explicit QuitSignals (std::function<void()> onQuitRequested);

    /** Puts the previous handlers back and stops watching the pipe. */
    ~QuitSignals();

    /** False when the pipe or a handler could not be set up. */
    bool IsActive() const noexcept { return active; }

private:
    void drainAndNotify (int readHandle);

    std::function<void()> callback;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
