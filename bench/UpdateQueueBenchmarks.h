#pragma once

#include <juce_core/juce_core.h>

class BenchContext;

/** The thread-safe update queue as the module's audio thread uses it: 500
    controls of a real instance (a small control class with its own
    component, registered with the instance's queue), each given a new value
    every block through SetValueThreadSafe (value, true, false, false, false)
    on a thread that is not the message thread.

    "updateQueuePost/blocksPerDrain:<d>": one iteration is one block of 500
    posts on the stand-in audio thread; every d blocks the message thread
    drains the queue (outside the measured time). With d = 1 every post
    appends to an empty pending list; with d = 5 (about 50 ms of 512-sample
    blocks at 48 kHz) four blocks of five replace updates still pending.

    "plainArrayWrite": the same loop on the same thread writing the values to
    a plain array instead, the baseline.

    "updateQueueDrain": one iteration is the queue's timer callback on the
    message thread applying 500 pending value updates (posted beforehand by
    the stand-in audio thread, outside the measured time).

    The heap calls the posting thread makes while it posts are counted (only
    that thread's, only inside the posting loop).

    Message thread.
*/
namespace UpdateQueueBenchmarks
{
    constexpr const char* postVariant = "updateQueuePost";
    constexpr const char* arrayVariant = "plainArrayWrite";
    constexpr const char* drainVariant = "updateQueueDrain";

    constexpr int numControls = 500;

    /** The key the median reporter files a result under; blocksPerDrain is
        only used for the post variant. */
    juce::String Key (const char* variant, int blocksPerDrain = 0);

    /** The blocks-per-drain cases of the post variant. */
    constexpr int drainPeriods[] = { 1, 5 };

    struct AllocationTally
    {
        long long posts = 0;        // posts made in counted loops, every run
        long long allocations = 0;  // heap calls the posting thread made in them
        long long blocksWithAllocations = 0;
    };

    /** What the post variant counted over all its runs so far. */
    AllocationTally GetPostingAllocations();

    /** True when the program's malloc family is counted (not a sanitizer build). */
    bool CanCountAllocations();

    /** Registers the benchmarks; context must outlive the run. */
    void Register (BenchContext& context, int repetitions);
} // namespace UpdateQueueBenchmarks
