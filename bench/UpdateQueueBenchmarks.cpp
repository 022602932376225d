/*
 * Times three things with Google Benchmark: posting control values to the update queue, writing
 * the same values to an array, and draining the queue. Register ties each case to the shared
 * BenchContext, and each run builds its own Controls and a StandInAudioThread on their queue.
 * Loops that must not run on the message thread are handed to that thread as a job, and their
 * results are read once Run returns. A run ends by checking the last values written, so lost
 * updates show up as an error instead of a good time.
 */
#include "UpdateQueueBenchmarks.h"

#include "BenchContext.h"
#include "StandInAudioThread.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "widgets/OxComponent.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace UpdateQueueBenchmarks
{
namespace
{
// A power of two, so the sums stay exact in a double: after three blocks control 499 is given
// exactly 499.0029296875. That lets the checks compare with != and no tolerance.
constexpr double valueStep = 1.0 / 1024.0;

// Has no lock. postValues adds to it after its job has run, not from inside the loop.
AllocationTally tally;

//==============================================================================
/** A value control as the widgets make them: a component of its own, and a
    display that follows the value (a repaint, which costs little here since
    the component is not on screen). Message thread, except the thread-safe
    setters. */
class BenchControl : public juce::Component,
                     public OxComponent
{
public:
    explicit BenchControl (OxCore* ownerCore)
        : OxComponent (ownerCore, this)
    {
        setSize (40, 40);
    }

    void SetValue (double newValue, bool updateDisplay, bool, bool) override
    {
        value = newValue;

        if (updateDisplay)
            repaint();
    }

    double GetValue() override { return value; }

    // Starts at a value that is never posted, since posts are zero or more; a control that no
    // update reached therefore fails AllShow.
    double value = -1.0;
};

/** The 500 controls of one run, owned by the instance's queue. Message thread. */
struct Controls
{
    explicit Controls (OxCore* owner)
    {
        for (int i = 0; i < numControls; ++i)
        {
            auto control = std::make_unique<BenchControl> (owner);
            // Taken before the move below empties control. The pointer stays good when the vectors
            // grow, because only the unique_ptr moves, not the control.
            pointers.push_back (control.get());
            owned.push_back (std::move (control));
        }

        // One queue is taken to stand for all controls, as they share an owner. It may be null,
        // which hasQueue must rule out before use.
        queue = pointers.front()->GetUpdateQueue();
    }

    // The body runs before the members are destroyed, so the controls still exist while their last
    // updates are applied.
    ~Controls()
    {
        // Nothing of this run is left for the instance's own timer.
        if (queue != nullptr)
            queue->timerCallback();
    }

    // Differs per control as well as per block: block value 0.5 gives control 3 the value 3.5, so
    // an update that lands on the wrong control is noticed.
    static double ValueFor (double blockValue, int index) noexcept { return blockValue + index; }

    /** Message thread, after a drain: every control shows its last posted value. */
    bool AllShow (double blockValue) const
    {
        for (int i = 0; i < numControls; ++i)
            if (owned[(size_t) i]->value != ValueFor (blockValue, i))
                return false;

        return true;
    }

    std::vector<std::unique_ptr<BenchControl>> owned;
    std::vector<OxComponent*> pointers;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
};

OxCore* ownerOf (BenchContext& context)
{
    return context.GetOutputProcessor().GetCore();
}

bool hasQueue (benchmark::State& state, const Controls& controls)
{
    // Callers must return on false, because their next step dereferences the queue.
    if (controls.queue == nullptr)
    {
        state.SkipWithError ("the controls have no update queue (no GuiManager?)");
        return false;
    }

    return true;
}

//==============================================================================
// 500 value posts per block on the stand-in audio thread.
void postValues (benchmark::State& state, BenchContext& context)
{
    const int blocksPerDrain = (int) state.range (0);
    Controls controls (ownerOf (context));

    if (! hasQueue (state, controls))
        return;

    // Declared after controls, so it is destroyed first and does not outlive the queue it refers
    // to.
    StandInAudioThread audio (*controls.queue);
    double blockValue = 0.0;
    long long allocations = 0, blocksWithAllocations = 0, blocks = 0;

    // Captures locals by reference, which relies on Run returning only when the job has finished.
    const std::function<void()> job = [&]
    {
        for (auto _ : state)
        {
            blockValue += valueStep;

            {
                // The inner scope ends the count before the drain below, whose heap calls are not
                // part of posting.
                const halden::test::ScopedAllocationCount counted;

                for (int i = 0; i < numControls; ++i)
                    controls.pointers[(size_t) i]->SetValueThreadSafe (Controls::ValueFor (blockValue, i), true, false, false, false);

                if (const auto made = counted.allocations(); made != 0)
                {
                    // Calls and blocks are counted apart: three heap calls in one block and none
                    // in the next give 3 and 1.
                    allocations += made;
                    ++blocksWithAllocations;
                }
            }

            // Counts first, then tests, so with a period of 5 the first drain follows the fifth
            // block.
            if (++blocks % blocksPerDrain == 0)
            {
                state.PauseTiming();
                audio.DrainOnMessageThread();
                state.ResumeTiming();
            }
        }
    };

    audio.Run (job);

    tally.posts += blocks * numControls;
    tally.allocations += allocations;
    tally.blocksWithAllocations += blocksWithAllocations;

    // kAvgIterations divides by the iteration count: 20 heap calls in 10 blocks are reported as 2.
    state.counters["allocs_per_block"] = benchmark::Counter ((double) allocations, benchmark::Counter::kAvgIterations);

    // Applies what came after the last periodic drain. With 12 blocks and a period of 5, two
    // blocks are still waiting here, and AllShow would fail without this.
    controls.queue->timerCallback();

    if (! controls.AllShow (blockValue))
        state.SkipWithError ("a control does not show the last value posted for it");
}

// The same loop writing to a plain array, on the same kind of thread.
void writeArray (benchmark::State& state, BenchContext& context)
{
    Controls controls (ownerOf (context));

    if (! hasQueue (state, controls))
        return;

    StandInAudioThread audio (*controls.queue);
    std::vector<double> values ((size_t) numControls, 0.0);
    double blockValue = 0.0;
    long long allocations = 0;

    const std::function<void()> job = [&]
    {
        for (auto _ : state)
        {
            blockValue += valueStep;

            {
                // Sits inside the timed loop as it does in postValues, so both times include the
                // cost of counting.
                const halden::test::ScopedAllocationCount counted;

                for (int i = 0; i < numControls; ++i)
                    values[(size_t) i] = Controls::ValueFor (blockValue, i);

                allocations += counted.allocations();
            }

            // Makes the compiler treat the array as read here; otherwise it could drop the writes
            // that a later block overwrites.
            benchmark::ClobberMemory();
        }
    };

    audio.Run (job);
    state.counters["allocs_per_block"] = benchmark::Counter ((double) allocations, benchmark::Counter::kAvgIterations);

    if (values.back() != Controls::ValueFor (blockValue, numControls - 1))
        state.SkipWithError ("the array does not hold the last values");
}

// The timer callback applying 500 pending value updates on the message thread.
void drain (benchmark::State& state, BenchContext& context)
{
    Controls controls (ownerOf (context));

    if (! hasQueue (state, controls))
        return;

    StandInAudioThread audio (*controls.queue);
    double blockValue = 0.0;

    const std::function<void()> postAll = [&]
    {
        for (int i = 0; i < numControls; ++i)
            controls.pointers[(size_t) i]->SetValueThreadSafe (Controls::ValueFor (blockValue, i), true, false, false, false);
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        // Changed while the timer is paused and before the posts, so each drain has new values to
        // apply.
        blockValue += valueStep;
        audio.Run (postAll);

        // Repeated posts for a control must leave one entry, so any count other than 500 means the
        // timed work would not be the intended amount.
        if (controls.queue->GetNumPending() != numControls)
        {
            state.SkipWithError ("the queue does not hold one pending update per control");
            break;
        }

        state.ResumeTiming();
        controls.queue->timerCallback();
    }

    // After the break above the posts are still pending and AllShow would fail too; the first test
    // keeps the original error message.
    if (! state.error_occurred() && ! controls.AllShow (blockValue))
        state.SkipWithError ("a control does not show the last value posted for it");
}
} // namespace

juce::String Key (const char* variant, int blocksPerDrain)
{
    juce::String key (variant);

    // Wrapped in a juce::String to compare the text; two const char pointers would compare
    // addresses. The suffix follows Google Benchmark's own naming, as in
    // "updateQueuePost/blocksPerDrain:5".
    if (juce::String (variant) == postVariant)
        key << "/blocksPerDrain:" << blocksPerDrain;

    return key;
}

AllocationTally GetPostingAllocations()
{
    return tally;
}

bool CanCountAllocations()
{
    return halden::test::ScopedAllocationCount::isAvailable();
}

void Register (BenchContext& context, int repetitions)
{
    std::vector<benchmark::internal::Benchmark*> runs;

    // Each period becomes its own benchmark under the same name, and postValues reads it back
    // through state.range (0).
    for (const int blocksPerDrain : drainPeriods)
        runs.push_back (benchmark::RegisterBenchmark (postVariant, [&context] (benchmark::State& s) { postValues (s, context); })
                            ->Arg (blocksPerDrain)
                            ->ArgNames ({ "blocksPerDrain" }));

    runs.push_back (benchmark::RegisterBenchmark (arrayVariant, [&context] (benchmark::State& s) { writeArray (s, context); }));
    runs.push_back (benchmark::RegisterBenchmark (drainVariant, [&context] (benchmark::State& s) { drain (s, context); }));

    for (auto* b : runs)
        b->Unit (benchmark::kNanosecond)
            ->Repetitions (repetitions)
            ->ReportAggregatesOnly (true);
}
} // namespace UpdateQueueBenchmarks
