#pragma once

namespace halden::test
{
/** Counts the waits of the calling thread while a ScopedWaitCount lives on
    it: a pthread mutex or read-write lock that another thread holds (the
    test program's own pthread_mutex_lock and rwlock locks try first and
    count a failed try), a yield (juce::SpinLock yields once it has spun for
    a while) and a sleep (nanosleep, clock_nanosleep, usleep). The functions
    forward to glibc's, so locks taken inside the product's library and the
    engine library are seen too. A spin lock that comes free within its
    first spins is not seen.

    Not available in sanitizer builds (the sanitizers own these functions
    there): isAvailable() says so. */
class ScopedWaitCount
{
public:
    ScopedWaitCount();
    ~ScopedWaitCount();

    long waits() const noexcept;

    /** The lock of the last counted lock wait on this thread (null when none). */
    static const void* lastLockWaitedFor() noexcept;

    static bool isAvailable() noexcept;

private:
    long waitsAtStart;
};
} // namespace halden::test
