#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Sees the heap calls and lock acquisitions a thread makes while it is armed.

    The program defines its own malloc family (malloc, calloc, realloc, the
    aligned forms and free, so every operator new and delete) and its own
    pthread_mutex_lock, pthread_mutex_trylock and pthread rwlock locks, all
    forwarding to glibc's. The plug-in's library and the engine library it
    loads resolve these names to the program's copies, so their calls are
    seen too. On an armed thread every call is recorded with the calling
    stack and, for locks, the lock's address; unarmed threads only pay for
    one thread-local test. Spin locks (juce::SpinLock, atomics) are not seen,
    but the yields (sched_yield) an armed thread makes while it spins are
    counted.

    On an armed thread a lock first tries to take the lock; only when another
    thread holds it does it block, and the time it waited (from the failed
    try to the acquisition, on the monotonic clock) is added to the site.

    Not available in sanitizer builds, where the sanitizer owns malloc and the
    lock calls: isAvailable() says so.
*/
namespace AudioThreadProbe
{
enum class Kind
{
    allocation,
    release,
    lock
};

constexpr int maxFrames = 24;

/** Calls from one place: the same kind, object (the lock; null for heap
    calls) and calling stack. */
struct Site
{
    Kind kind = Kind::allocation;
    const void* object = nullptr;
    void* frames[maxFrames] {};
    int numFrames = 0;
    long count = 0;

    // Locks only: the acquisitions that found the lock held by another
    // thread, and how long they waited for it.
    long numWaits = 0;
    juce::int64 longestWaitNs = 0;
    juce::int64 totalWaitNs = 0;
};

/** One frame of a site's stack, made readable. */
struct Frame
{
    juce::String objectFile; // the library or program the code is in
    juce::String function;   // innermost function, inlined ones included
    juce::String sourceFile;
    int line = 0;
};

bool isAvailable() noexcept;

/** Loads what stack capture needs (the unwinder), so that its own first-use
    allocations do not land on an armed thread. Message thread, at start-up. */
void warmUp();

/** Forgets every site. Only while no thread is armed. */
void reset();

/** Counts the calls of the constructing thread until destruction. */
class ScopedArm
{
public:
    ScopedArm() noexcept;
    ~ScopedArm() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ScopedArm)
};

/** The sites recorded since the last reset, and calls that found the table full. */
std::vector<Site> getSites();
long getNumUnrecorded() noexcept;

/** Yields (sched_yield) made by armed threads since the last reset: a
    juce::SpinLock that finds its lock held spins, then yields. */
long getNumYields() noexcept;

/** Makes the stacks of sites readable (addr2line on the libraries' debug
    information), one list per site, innermost call first; an inlined call
    gives a frame of its own. The probe's own frames are left out. */
std::vector<std::vector<Frame>> describe (const std::vector<Site>& sites);
} // namespace AudioThreadProbe
