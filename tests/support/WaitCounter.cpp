/*
 * Replaces the pthread lock, yield and sleep functions for the program with versions that count,
 * then forward to the next definition that dlsym finds. Counting happens while the calling thread
 * is armed, which a ScopedWaitCount does for its lifetime. The state is thread-local, so threads
 * do not disturb each other's counts and need no lock here.
 */
#include "support/WaitCounter.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define HALDEN_COUNT_WAITS 0
#else
 #define HALDEN_COUNT_WAITS 1
#endif

namespace
{
// A depth, not a flag: when an inner scope ends, an outer one on the same thread keeps counting.
thread_local int armed = 0;
thread_local long waitCount = 0;
thread_local const void* lastLock = nullptr;

// glibc's own function of that name, found once.
template <typename Function>
Function real (std::atomic<Function>& cache, const char* name)
{
    auto function = cache.load (std::memory_order_acquire);

    // Two threads may both find the cache empty; they look up the same name and store the same
    // pointer, so the race is harmless.
    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }

    return function;
}

void countLockWait (const void* lock) noexcept
{
    ++waitCount;
    lastLock = lock;
}
} // namespace

#if HALDEN_COUNT_WAITS
// C linkage gives these definitions the unmangled names that callers of the C library bind to.
extern "C"
{
using MutexFunction = int (*) (pthread_mutex_t*);
using RwLockFunction = int (*) (pthread_rwlock_t*);

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static std::atomic<MutexFunction> lock { nullptr }, tryLock { nullptr };

    if (armed != 0)
    {
        // A free lock is taken by the try itself and returns 0 uncounted. Errors other than EBUSY
        // go straight back to the caller; EBUSY counts one wait and falls through to the blocking
        // call.
        const int result = real (tryLock, "pthread_mutex_trylock") (mutex);

        if (result != EBUSY)
            return result;

        countLockWait (mutex);
    }

    return real (lock, "pthread_mutex_lock") (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* rwlock)
{
    static std::atomic<RwLockFunction> lock { nullptr }, tryLock { nullptr };

    if (armed != 0)
    {
        // A read try succeeds beside other readers, so shared reading is not counted as a wait.
        const int result = real (tryLock, "pthread_rwlock_tryrdlock") (rwlock);

        if (result != EBUSY)
            return result;

        countLockWait (rwlock);
    }

    return real (lock, "pthread_rwlock_rdlock") (rwlock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* rwlock)
{
    static std::atomic<RwLockFunction> lock { nullptr }, tryLock { nullptr };

    if (armed != 0)
    {
        const int result = real (tryLock, "pthread_rwlock_trywrlock") (rwlock);

        if (result != EBUSY)
            return result;

        countLockWait (rwlock);
    }

    return real (lock, "pthread_rwlock_wrlock") (rwlock);
}

int sched_yield()
{
    static std::atomic<int (*)()> yield { nullptr };

    if (armed != 0)
        ++waitCount;

    return real (yield, "sched_yield")();
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    static std::atomic<int (*) (const struct timespec*, struct timespec*)> sleep { nullptr };

    if (armed != 0)
        ++waitCount;

    return real (sleep, "nanosleep") (duration, remaining);
}

int clock_nanosleep (clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining)
{
    static std::atomic<int (*) (clockid_t, int, const struct timespec*, struct timespec*)> sleep { nullptr };

    if (armed != 0)
        ++waitCount;

    return real (sleep, "clock_nanosleep") (clock, flags, request, remaining);
}

int usleep (useconds_t microseconds)
{
    static std::atomic<int (*) (useconds_t)> sleep { nullptr };

    if (armed != 0)
        ++waitCount;

    return real (sleep, "usleep") (microseconds);
}
}
#endif

namespace halden::test
{
ScopedWaitCount::ScopedWaitCount()
    : waitsAtStart (waitCount)
{
    ++armed;
}

ScopedWaitCount::~ScopedWaitCount()
{
    --armed;
}

// The counter is not reset when a scope starts, so the difference gives each nested scope its own
// total.
long ScopedWaitCount::waits() const noexcept { return waitCount - waitsAtStart; }
const void* ScopedWaitCount::lastLockWaitedFor() noexcept { return lastLock; }
bool ScopedWaitCount::isAvailable() noexcept { return HALDEN_COUNT_WAITS != 0; }
} // namespace halden::test
