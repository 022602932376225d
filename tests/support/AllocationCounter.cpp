#include "support/AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define HALDEN_COUNT_ALLOCATIONS 0
#else
 #define HALDEN_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local int armed = 0;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;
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
    if (armed) ++allocationCount;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    if (armed) ++allocationCount;
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    if (armed) ++allocationCount;
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    if (armed) ++allocationCount;
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    if (armed) ++allocationCount;
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    if (armed) ++allocationCount;
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

void free (void* p)
{
    if (armed && p != nullptr) ++freeCount;
    __libc_free (p);
}
}
#endif

namespace halden::test
{
ScopedAllocationCount::ScopedAllocationCount()
    : allocationsAtStart (allocationCount), freesAtStart (freeCount)
{
    ++armed;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --armed;
}

long ScopedAllocationCount::allocations() const noexcept { return allocationCount - allocationsAtStart; }
long ScopedAllocationCount::frees() const noexcept { return freeCount - freesAtStart; }
bool ScopedAllocationCount::isAvailable() noexcept { return HALDEN_COUNT_ALLOCATIONS != 0; }
} // namespace halden::test
