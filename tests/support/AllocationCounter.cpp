/*
 * Replaces the malloc family for the whole program with wrappers that forward to glibc and, on a
 * thread where counting is armed, update that thread's counters. A ScopedAllocationCount notes the
 * totals when it is built, arms its thread and later reports the differences. The counters are
 * thread-local, so a count has to be created, read and destroyed on the same thread.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define HALDEN_COUNT_ALLOCATIONS 0
#else
 #define HALDEN_COUNT_ALLOCATIONS 1
#endif

namespace
{
// A depth and not a flag, so the end of an inner count leaves an outer one still counting.
thread_local int armed = 0;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

// Live heap bytes of the calling thread (as malloc_usable_size counts them)
// relative to some start, and the highest value reached.
thread_local long liveBytes = 0;
thread_local long peakLiveBytes = 0;

void countAllocated (void* p) noexcept
{
    if (p != nullptr)
    {
        liveBytes += (long) malloc_usable_size (p);
        peakLiveBytes = std::max (peakLiveBytes, liveBytes);
    }
}

void countFreed (void* p) noexcept
{
    if (p != nullptr)
        liveBytes -= (long) malloc_usable_size (p);
}
} // namespace

#if HALDEN_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    auto* p = __libc_malloc (size);
    if (armed) { ++allocationCount; countAllocated (p); }
    return p;
}

void* calloc (size_t count, size_t size)
{
    auto* p = __libc_calloc (count, size);
    if (armed) { ++allocationCount; countAllocated (p); }
    return p;
}

void* realloc (void* p, size_t size)
{
    // The old block's size has to be read before the call, since the block may be gone afterwards.
    // If the call fails, p is still allocated and is added back below: a 64-byte block goes down
    // by 64 and up by 64.
    if (armed) countFreed (p);
    auto* result = __libc_realloc (p, size);
    if (armed) { ++allocationCount; countAllocated (result != nullptr || size == 0 ? result : p); }
    return result;
}

void* memalign (size_t alignment, size_t size)
{
    auto* p = __libc_memalign (alignment, size);
    if (armed) { ++allocationCount; countAllocated (p); }
    return p;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    auto* p = __libc_memalign (alignment, size);
    if (armed) { ++allocationCount; countAllocated (p); }
    return p;
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    *result = __libc_memalign (alignment, size);
    if (armed) { ++allocationCount; countAllocated (*result); }
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void free (void* p)
{
    if (armed && p != nullptr) { ++freeCount; countFreed (p); }
    __libc_free (p);
}
}
#endif

namespace halden::test
{
ScopedAllocationCount::ScopedAllocationCount()
    : allocationsAtStart (allocationCount), freesAtStart (freeCount)
{
    // Live bytes restart at zero, so freeing older blocks can take them negative while the peak
    // stays at zero or above.
    liveBytes = 0;
    peakLiveBytes = 0;
    ++armed;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --armed;
}

long ScopedAllocationCount::allocations() const noexcept { return allocationCount - allocationsAtStart; }
long ScopedAllocationCount::frees() const noexcept { return freeCount - freesAtStart; }
long ScopedAllocationCount::peakBytes() const noexcept { return peakLiveBytes; }
bool ScopedAllocationCount::isAvailable() noexcept { return HALDEN_COUNT_ALLOCATIONS != 0; }
} // namespace halden::test
