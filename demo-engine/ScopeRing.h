#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** The last samples of the engine's output for the scope: a ring written by
    the audio thread (one writer) and read by the message thread. Each sample
    is its own atomic, so a reader that overlaps a write reads some newer
    samples, never torn ones; neither side waits, locks or allocates. */
class ScopeRing
{
public:
    static constexpr std::uint32_t capacity = 4096; // a power of two

    /** Audio thread: appends one sample. */
    void Push (float sample) noexcept
    {
        const auto position = written.load (std::memory_order_relaxed);
        samples[position & (capacity - 1)].store (sample, std::memory_order_relaxed);
        written.store (position + 1, std::memory_order_release);
    }

    /** Any thread but the writer: the latest count samples (at most
        capacity), oldest first; zeros stand for samples never written. */
    void Read (float* destination, std::uint32_t count) const noexcept
    {
        if (count > capacity)
            count = capacity;

        const auto end = written.load (std::memory_order_acquire);
        const auto available = end < count ? end : count;
        const auto missing = count - available;

        for (std::uint32_t i = 0; i < missing; ++i)
            destination[i] = 0.0f;

        for (std::uint32_t i = 0; i < available; ++i)
            destination[missing + i] = samples[(end - available + i) & (capacity - 1)].load (std::memory_order_relaxed);
    }

    /** Samples written so far (wrapping at 2^32). Any thread. */
    std::uint32_t GetWritten() const noexcept { return written.load (std::memory_order_acquire); }

private:
    std::array<std::atomic<float>, capacity> samples {};
    std::atomic<std::uint32_t> written { 0 };
};
