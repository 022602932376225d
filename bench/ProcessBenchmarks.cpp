#include "ProcessBenchmarks.h"

#include "BenchContext.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"

#include <benchmark/benchmark.h>

namespace ProcessBenchmarks
{
namespace
{
struct Block
{
    juce::AudioBuffer<float>* buffer = nullptr;
    const juce::MidiBuffer* events = nullptr;
    int numSamples = 0;
};

// Starts the voices and picks the block's buffer and events; false (and the
// run marked as failed) when the engine does not sound as it should.
bool setUp (benchmark::State& state, BenchContext& context, Block& block)
{
    block.numSamples = (int) state.range (0);
    block.buffer = &context.GetBuffer (block.numSamples);
    block.events = &context.GetEvents (block.numSamples, (int) state.range (1));

    if (! context.StartVoices())
    {
        state.SkipWithError ("the demo engine does not sound 8 voices");
        return false;
    }

    return true;
}

void finish (benchmark::State& state, BenchContext& context, const Block& block)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * block.numSamples);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) block.numSamples,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
    state.counters["voices"] = context.GetActiveVoices();

    if (context.GetActiveVoices() != BenchContext::numVoices)
        state.SkipWithError ("the voice count changed during the run");
}

// The framework's audio block, as a host calls it.
void processorBlock (benchmark::State& state, BenchContext& context)
{
    Block block;

    if (! setUp (state, context, block))
        return;

    auto& processor = context.GetProcessor();
    auto& midi = context.GetMidi();

    // The engine sees flushed denormals inside the processor's block; the
    // direct variant runs in the same mode, so only the switching differs.
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        BenchContext::LoadEvents (midi, *block.events);
        processor.processBlock (*block.buffer, midi);
        benchmark::ClobberMemory();
    }

    finish (state, context, block);
}

// The engine's process entry called directly with the same host object and
// buffers: only what the processor's block must do for the call to work
// (the block's buffer and channel counts in, the engine's MIDI output out).
void moduleProcess (benchmark::State& state, BenchContext& context)
{
    Block block;

    if (! setUp (state, context, block))
        return;

    auto& processor = context.GetProcessor();
    auto& midi = context.GetMidi();
    auto* core = processor.GetCore();
    auto* host = core->GetHost();
    auto* module = core->module;
    const int inputs = processor.getTotalNumInputChannels();
    const int outputs = processor.getTotalNumOutputChannels();

    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        BenchContext::LoadEvents (midi, *block.events);
        host->numInputChannels = inputs;
        host->numOutputChannels = outputs;
        core->currentFloatBuffer = block.buffer;
        core->channelCount = juce::jmax (inputs, outputs);
        module->Process (block.numSamples, &midi, 1);

        // The engine's MIDI output goes back in the block's buffer, as the
        // processor hands it to the host (otherwise it would pile up).
        midi.clear();

        if (! host->midiOutput->isEmpty())
            midi.swapWith (*host->midiOutput);

        benchmark::ClobberMemory();
    }

    finish (state, context, block);
}
} // namespace

juce::String Key (const char* variant, int numSamples, int numEvents)
{
    return juce::String (variant) + "/samples:" + juce::String (numSamples) + "/events:" + juce::String (numEvents);
}

void Register (BenchContext& context, int repetitions)
{
    for (const int numSamples : { 64, BenchContext::maxBlockSize })
    {
        for (const int numEvents : { 0, 12 })
        {
            // The two variants of one case are registered next to each other;
            // random interleaving mixes their repetitions.
            auto* processorRun = benchmark::RegisterBenchmark (processorVariant,
                                                               [&context] (benchmark::State& s) { processorBlock (s, context); });
            auto* directRun = benchmark::RegisterBenchmark (directVariant,
                                                            [&context] (benchmark::State& s) { moduleProcess (s, context); });

            for (auto* b : { processorRun, directRun })
                b->Args ({ numSamples, numEvents })
                    ->ArgNames ({ "samples", "events" })
                    ->Unit (benchmark::kNanosecond)
                    ->Repetitions (repetitions)
                    ->ReportAggregatesOnly (true);
        }
    }
}
} // namespace ProcessBenchmarks
