#pragma once

namespace halden::test
{
/** Counts heap calls (malloc, calloc, realloc, aligned allocations and free,
    and so every operator new and delete) made by the calling thread while a
    ScopedAllocationCount lives on it. The test program's own malloc family
    forwards to glibc's, so calls from inside the product's shared library
    and the engine library are counted too. Not available in sanitizer
    builds (the sanitizers own malloc there): isAvailable() says so. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long allocations() const noexcept;
    long frees() const noexcept;

    /** The largest growth of the calling thread's live heap bytes since this
        count started: what it allocated and had not yet freed, at the worst
        moment. Freeing blocks made before the count lowers it. Not for nested
        counts. */
    long peakBytes() const noexcept;

    static bool isAvailable() noexcept;

private:
    long allocationsAtStart, freesAtStart;
};
} // namespace halden::test
