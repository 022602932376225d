/*
 * Times the output path's filter alone and the output stage driven through the host entry, and
 * reports both as time per filter-record sample so that they can be compared. Register binds the
 * variants to one shared context at factors 2 and 4, and each run reads its factor back from the
 * benchmark state. The stage runs prepare the context's output processor, check its oversampling
 * and port, lend its core the context's buffer and then write block after block.
 * RecordSamplesPerIteration supplies the sample count that setRate divides the time by.
 */
#include "OutputStageBenchmarks.h"

#include "BenchContext.h"
#include "core/ChannelLevelFilter.h"
#include "core/module/OutputStage.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace OutputStageBenchmarks
{
namespace
{
constexpr int blockSize = BenchContext::maxBlockSize;

void setRate (benchmark::State& state, int recordSamples)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * recordSamples);
    // The inverted rate turns samples per second into time per sample: an iteration of 2048 record
    // samples that takes 20.48 microseconds comes out as 10 ns.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) recordSamples,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}

// One filter record over a block of module samples.
void filterRecord (benchmark::State& state, BenchContext& context)
{
    const int factor = (int) state.range (0);
    // The signal must hold this many samples, 2048 at factor 4 with blocks of 512.
    const int length = blockSize * factor;
    const double* input = context.GetSignal().data();

    ChannelLevelFilter filter;
    filter.DesignForOversampling (factor);
    double sum = 0.0;

    for (auto _ : state)
    {
        for (int i = 0; i < length; ++i)
            sum += filter.Process (input[i]);

        benchmark::DoNotOptimize (sum);
    }

    setRate (state, RecordSamplesPerIteration (filterVariant, factor));
}

// Host entry 2 as the engine calls it inside its process call; with
// blockPass the stage is opened and closed around the writes as the
// processor's block does.
void hostEntry (benchmark::State& state, BenchContext& context, bool blockPass)
{
    const int factor = (int) state.range (0);
    auto& processor = context.GetOutputProcessor();
    auto* core = processor.GetCore();
    auto* host = core->GetHost();
    const double* input = context.GetSignal().data();
    auto& buffer = context.GetBuffer (blockSize);

    // The factor is set before prepareToPlay, and the check below reads from the core what came of
    // it.
    processor.SetQualityFactor (factor);
    processor.prepareToPlay (BenchContext::sampleRate, blockSize);

    if (core->oversamplingInteger != factor || core->ports.outputChannels[0] != 2)
    {
        state.SkipWithError ("the output processor is not oversampling on a stereo port");
        return;
    }

    // Without a blockPass there is no Open call to pass the buffer, so the core's own pointer has
    // to name it.
    core->currentFloatBuffer = &buffer;
    core->currentDoubleBuffer = nullptr;
    auto* stage = core->outputStage;

    if (stage == nullptr)
    {
        state.SkipWithError ("the processor has no output stage");
        return;
    }

    // Through the table, by position, as the separately built engine calls it.
    void (OxHost::*setOutputSample) (int, double, double) = &OxHost::SetOutputSample;
    // Hiding the pointer's value from the optimiser keeps it from turning the call into a direct
    // or inlined one.
    benchmark::DoNotOptimize (setOutputSample);

    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        const double* in = input;

        if (blockPass)
            stage->Open (core->ports, buffer);

        for (int i = 0; i < blockSize; ++i)
        {
            // The position stays put for factor writes while the input moves on: at factor 2,
            // position 3 takes inputs 6 and 7.
            host->currentSample = i;

            for (int k = 0; k < factor; ++k, ++in)
                (host->*setOutputSample) (0, *in, -0.5 * *in);
        }

        // Close stays inside the timed loop because the kept writes are filtered there.
        if (blockPass)
            stage->Close();

        benchmark::ClobberMemory();
    }

    // The buffer belongs to the context, so the core gives up the pointer once the loop is done.
    core->currentFloatBuffer = nullptr;
    setRate (state, RecordSamplesPerIteration (stageVariant, factor));
}
} // namespace

// The argument has to be spelled as Register names it, as in "outputFilter/factor:2".
juce::String Key (const char* variant, int factor)
{
    return juce::String (variant) + "/factor:" + juce::String (factor);
}

// Any name other than filterVariant counts two records, which is why the per-write run can pass
// stageVariant: at factor 4 that is 512 x 4 x 2 = 4096.
int RecordSamplesPerIteration (const char* variant, int factor)
{
    // The host entry runs two records (left and right) per write.
    return blockSize * factor * (std::strcmp (variant, filterVariant) == 0 ? 1 : 2);
}

void Register (BenchContext& context, int repetitions)
{
    for (const int factor : { 2, 4 })
    {
        auto* filterRun = benchmark::RegisterBenchmark (filterVariant,
                                                        [&context] (benchmark::State& s) { filterRecord (s, context); });
        auto* stageRun = benchmark::RegisterBenchmark (stageVariant,
                                                       [&context] (benchmark::State& s) { hostEntry (s, context, true); });
        auto* perWriteRun = benchmark::RegisterBenchmark (perWriteVariant,
                                                          [&context] (benchmark::State& s) { hostEntry (s, context, false); });

        for (auto* b : { filterRun, stageRun, perWriteRun })
            b->Arg (factor)
                ->ArgName ("factor")
                ->Unit (benchmark::kNanosecond)
                ->Repetitions (repetitions)
                ->ReportAggregatesOnly (true);
    }
}
} // namespace OutputStageBenchmarks
