#pragma once

#include <juce_core/juce_core.h>

class BenchContext;

/** The audio-block benchmarks: the processor's processBlock against the demo
    engine's process call made directly with the same host object and
    buffers, at 64 and 512 samples, 8 voices sounding, 0 and 12 MIDI events
    per block.

    Names: "processBlock/samples:<n>/events:<e>" and
    "moduleProcess/samples:<n>/events:<e>". Message thread.
*/
namespace ProcessBenchmarks
{
    constexpr const char* processorVariant = "processBlock";
    constexpr const char* directVariant = "moduleProcess";

    /** The key the median reporter files a result under. */
    juce::String Key (const char* variant, int numSamples, int numEvents);

    /** Registers every block benchmark; context must outlive the run. */
    void Register (BenchContext& context, int repetitions);
} // namespace ProcessBenchmarks
