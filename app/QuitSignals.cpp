#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
constexpr int quitSignalNumbers[] = { SIGTERM, SIGHUP, SIGINT };
constexpr int numQuitSignals = (int) (sizeof (quitSignalNumbers) / sizeof (quitSignalNumbers[0]));

// The pipe's ends; made once, never closed. The write end is what the handler
// reads, through a lock-free atomic (async-signal-safe).
int readHandle = -1;
std::atomic<int> writeHandle { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

struct sigaction previousActions[numQuitSignals];
bool installed[numQuitSignals] = {};

void onQuitSignal (int)
{
    const int savedErrno = errno;
    const int handle = writeHandle.load (std::memory_order_relaxed);

    if (handle >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (handle, &byte, 1);
    }

    errno = savedErrno;
}

bool makePipeOnce()
{
    if (readHandle >= 0)
        return true;

    int handles[2] = { -1, -1 };

    // Non-blocking both ways: a full pipe drops the byte (one is enough), and
    // draining stops when it is empty.
    if (::pipe2 (handles, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    readHandle = handles[0];
    writeHandle.store (handles[1]);
    return true;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : callback (std::move (onQuitRequested))
{
    if (! makePipeOnce())
        return;

    // Bytes left from signals of an earlier object are not this one's.
    char bytes[64];

    while (::read (readHandle, bytes, sizeof (bytes)) > 0) {}

    juce::LinuxEventLoop::registerFdCallback (readHandle, [this] (int handle) { drainAndNotify (handle); }, POLLIN);

    active = true;

    for (int i = 0; i < numQuitSignals; ++i)
    {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;

        installed[i] = ::sigaction (quitSignalNumbers[i], &action, &previousActions[i]) == 0;
        active = active && installed[i];
    }
}

QuitSignals::~QuitSignals()
{
    for (int i = 0; i < numQuitSignals; ++i)
    {
        if (installed[i])
            ::sigaction (quitSignalNumbers[i], &previousActions[i], nullptr);

        installed[i] = false;
    }

    if (readHandle >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (readHandle);
}

void QuitSignals::drainAndNotify (int handle)
{
    char bytes[64];
    bool any = false;

    while (::read (handle, bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && callback != nullptr)
        callback();
}
