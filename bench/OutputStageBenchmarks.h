#pragma once

#include <juce_core/juce_core.h>

class BenchContext;

/** The oversampling output stage at factors 2 and 4, per filter-record
    sample (one ChannelLevelFilter step):

    "outputFilter/factor:<f>": one filter record designed for the factor,
    run over a block's worth of module samples (512 x f).

    "outputStage/factor:<f>": the output stage as the processor's block runs
    it: the stage opened on the block's buffer, host entry 2
    (OxHost::SetOutputSample, called through the host object's table as the
    engine calls it) on a stereo port of a processor set to quality factor f,
    a 512-sample block written f times per sample, then the stage closed,
    which runs the left and the right record over the kept writes.

    "outputStagePerWrite/factor:<f>": the same writes with no stage open, so
    each host call runs both records and writes at once (what every write
    did before the block pass; the baseline measured in the same run).

    Message thread.
*/
namespace OutputStageBenchmarks
{
    constexpr const char* filterVariant = "outputFilter";
    constexpr const char* stageVariant = "outputStage";
    constexpr const char* perWriteVariant = "outputStagePerWrite";

    /** The key the median reporter files a result under. */
    juce::String Key (const char* variant, int factor);

    /** Filter-record samples one iteration of that benchmark processes. */
    int RecordSamplesPerIteration (const char* variant, int factor);

    /** Registers the benchmarks for factors 2 and 4; context must outlive the run. */
    void Register (BenchContext& context, int repetitions);
} // namespace OutputStageBenchmarks
