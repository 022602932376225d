// The benchmark program: a private HOME with the demo engine installed,
// JUCE started on this (the message) thread, then the audio-block,
// output-stage, update-queue and panel benchmarks with random interleaving of
// their repetitions.
// The summary comes last; its final lines are the ratios: the output stage's
// block pass over its filtering at every write, the processor's
// block over the engine's process call (8 voices, no events), the panel's
// cold paint at display scale 2 over scale 1, and 50 ms of value updates to
// the panel (drain and repaint) over the same repaint with nothing pending.
//
//   halden_bench [--benchmark_repetitions=<n>] [--benchmark_... options]
//
// Every benchmark runs 25 repetitions unless --benchmark_repetitions says
// otherwise.

#include "BenchContext.h"
#include "MedianReporter.h"
#include "OutputStageBenchmarks.h"
#include "PanelBenchmarks.h"
#include "ProcessBenchmarks.h"
#include "UpdateQueueBenchmarks.h"
#include "support/DemoEngine.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int defaultRepetitions = 25;

constexpr double ratioTarget64 = 1.10;
constexpr double ratioTarget512 = 1.02;
constexpr double outputStageTargetNs = 2.0;
constexpr double panelPaintTargetMs = 4.0;
constexpr double panelPaintScaleRatioTarget = 4.5;

struct Summary
{
    const MedianReporter& medians;
    bool complete = true;

    std::optional<double> ratio (int numSamples, int numEvents)
    {
        const auto withFramework = medians.Find (ProcessBenchmarks::Key (ProcessBenchmarks::processorVariant, numSamples, numEvents).toStdString());
        const auto direct = medians.Find (ProcessBenchmarks::Key (ProcessBenchmarks::directVariant, numSamples, numEvents).toStdString());

        if (! withFramework || ! direct || direct->realNs <= 0.0)
            return std::nullopt;

        std::printf ("block_%d_events_%d: processBlock %.1f ns, direct %.1f ns, overhead %.1f ns, ratio %.4f (cpu time: %.4f)\n",
                     numSamples, numEvents, withFramework->realNs, direct->realNs,
                     withFramework->realNs - direct->realNs, withFramework->realNs / direct->realNs,
                     direct->cpuNs > 0.0 ? withFramework->cpuNs / direct->cpuNs : 0.0);
        return withFramework->realNs / direct->realNs;
    }

    std::optional<double> nsPerRecordSample (const char* variant, int factor)
    {
        const auto median = medians.Find (OutputStageBenchmarks::Key (variant, factor).toStdString());

        if (! median)
            return std::nullopt;

        return median->realNs / OutputStageBenchmarks::RecordSamplesPerIteration (variant, factor);
    }

    // Nanoseconds per control of one update-queue benchmark iteration (500 controls).
    std::optional<double> nsPerControl (const char* variant, int blocksPerDrain = 0)
    {
        const auto median = medians.Find (UpdateQueueBenchmarks::Key (variant, blocksPerDrain).toStdString());

        if (! median)
            return std::nullopt;

        return median->realNs / UpdateQueueBenchmarks::numControls;
    }

    // Milliseconds of wall-clock time per iteration of a benchmark.
    std::optional<double> ms (const juce::String& key)
    {
        const auto median = medians.Find (key.toStdString());

        if (! median)
            return std::nullopt;

        return median->realNs / 1.0e6;
    }

    // The median of a benchmark's user counter.
    std::optional<double> counter (const juce::String& key, const char* name)
    {
        const auto median = medians.Find (key.toStdString());

        if (! median)
            return std::nullopt;

        const auto found = median->counters.find (name);

        if (found == median->counters.end())
            return std::nullopt;

        return found->second;
    }

    static std::optional<double> quotient (std::optional<double> a, std::optional<double> b)
    {
        if (! a || ! b || *b <= 0.0)
            return std::nullopt;

        return *a / *b;
    }

    // "name: value" with the value, or "n/a" when the benchmark did not run.
    void line (const char* name, std::optional<double> value, const char* format)
    {
        if (value)
        {
            std::printf ("%s: ", name);
            std::printf (format, *value);
            std::printf ("\n");
        }
        else
        {
            std::printf ("%s: n/a\n", name);
            complete = false;
        }
    }

    static const char* verdict (std::optional<double> value, double target)
    {
        return ! value ? "not measured" : (*value <= target ? "met" : "MISSED");
    }
};
} // namespace

int main (int argc, char** argv)
{
    // A private HOME before JUCE starts: JUCE resolves ~/.config from HOME
    // (or XDG_CONFIG_HOME, which must not point elsewhere).
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    halden::test::TempHome home;

    const auto moduleFile = halden::test::demoModuleFile();

    if (! moduleFile.existsAsFile())
    {
        std::fprintf (stderr, "halden_bench: %s is missing (build halden_demo_module)\n",
                      moduleFile.getFullPathName().toRawUTF8());
        return 1;
    }

    halden::test::installModuleFile (home, moduleFile);

    // Random interleaving of the repetitions is part of the method, and each
    // repetition runs at least 0.1 s after a short warm-up. Flags given on
    // the command line come later and win.
    if (! BenchSupport::Initialise (argc, argv, { "--benchmark_enable_random_interleaving=true",
                                                  "--benchmark_min_time=0.1",
                                                  "--benchmark_min_warmup_time=0.02" }))
        return 1;

    const int repetitions = BenchSupport::RepetitionsFrom (argc, argv, defaultRepetitions);
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        BenchContext context;
        juce::String error;

        if (! context.Open (error))
        {
            std::fprintf (stderr, "halden_bench: %s\n", error.toRawUTF8());
            return 1;
        }

        ProcessBenchmarks::Register (context, repetitions);
        OutputStageBenchmarks::Register (context, repetitions);
        UpdateQueueBenchmarks::Register (context, repetitions);
        PanelBenchmarks::Register (context, repetitions);

        MedianReporter reporter (::isatty (STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                          : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();
        std::cout.flush();

        Summary summary { reporter };
        std::printf ("\n# medians of %d repetitions, wall-clock time; output stage ratio = block pass / filtering at every write; "
                     "overhead ratio = processBlock / direct engine call; "
                     "panel paint ratio = display scale 2 / scale 1; panel update ratio = drain and repaint / the repaint alone\n",
                     repetitions);

        summary.ratio (64, 12);
        summary.ratio (512, 12);
        const auto ratio64 = summary.ratio (64, 0);
        const auto ratio512 = summary.ratio (512, 0);

        std::optional<double> stage[2], filter[2], perWrite[2];

        for (int i = 0; i < 2; ++i)
        {
            const int factor = i == 0 ? 2 : 4;
            filter[i] = summary.nsPerRecordSample (OutputStageBenchmarks::filterVariant, factor);
            stage[i] = summary.nsPerRecordSample (OutputStageBenchmarks::stageVariant, factor);
            perWrite[i] = summary.nsPerRecordSample (OutputStageBenchmarks::perWriteVariant, factor);
        }

        summary.line ("output_filter_ns_per_sample_x2", filter[0], "%.3f");
        summary.line ("output_filter_ns_per_sample_x4", filter[1], "%.3f");
        summary.line ("output_stage_ns_per_sample_x2", stage[0], "%.3f");
        summary.line ("output_stage_ns_per_sample_x4", stage[1], "%.3f");
        summary.line ("output_stage_per_write_ns_per_sample_x2", perWrite[0], "%.3f");
        summary.line ("output_stage_per_write_ns_per_sample_x4", perWrite[1], "%.3f");

        // The update queue: a value post per control per block on a thread
        // standing in for the audio thread, against plain array writes.
        const auto arrayWrite = summary.nsPerControl (UpdateQueueBenchmarks::arrayVariant);
        summary.line ("plain_array_ns_per_write", arrayWrite, "%.3f");

        for (const int blocksPerDrain : UpdateQueueBenchmarks::drainPeriods)
        {
            const auto post = summary.nsPerControl (UpdateQueueBenchmarks::postVariant, blocksPerDrain);
            const auto name = std::to_string (blocksPerDrain);
            summary.line (("update_queue_ns_per_post_drain_every_" + name).c_str(), post, "%.2f");
            summary.line (("update_queue_post_ratio_drain_every_" + name).c_str(),
                          post && arrayWrite && *arrayWrite > 0.0 ? std::optional<double> (*post / *arrayWrite) : std::nullopt,
                          "%.1f");
        }

        summary.line ("update_queue_drain_ns_per_update", summary.nsPerControl (UpdateQueueBenchmarks::drainVariant), "%.2f");

        const auto postingAllocations = UpdateQueueBenchmarks::GetPostingAllocations();
        const bool countsAllocations = UpdateQueueBenchmarks::CanCountAllocations() && postingAllocations.posts > 0;

        if (countsAllocations)
            std::printf ("update_queue_posting_allocations: %lld in %lld posts (%lld blocks allocated); target 0 %s\n",
                         postingAllocations.allocations, postingAllocations.posts, postingAllocations.blocksWithAllocations,
                         postingAllocations.allocations == 0 ? "met" : "MISSED");
        else
            std::printf ("update_queue_posting_allocations: not counted\n");

        // The panel: its whole paint at display scale 1 and 2, cold (every
        // control moved) and warm; 50 ms of updates against the same repaint
        // with nothing pending.
        std::optional<double> coldPaint[2], warmPaint[2];

        for (int i = 0; i < 2; ++i)
        {
            const int scale = PanelBenchmarks::scales[i];
            coldPaint[i] = summary.ms (PanelBenchmarks::PaintKey (scale, true));
            warmPaint[i] = summary.ms (PanelBenchmarks::PaintKey (scale, false));
            summary.line (("panel_paint_cold_ms_x" + std::to_string (scale)).c_str(), coldPaint[i], "%.3f");
            summary.line (("panel_paint_warm_ms_x" + std::to_string (scale)).c_str(), warmPaint[i], "%.3f");
        }

        const auto dirtyPaint = summary.ms (PanelBenchmarks::DirtyPaintKey());
        summary.line ("panel_dirty_paint_ms", dirtyPaint, "%.3f");

        std::optional<double> updateRatio[2];

        for (int i = 0; i < 2; ++i)
        {
            const int blockSize = PanelBenchmarks::blockSizes[i];
            const auto key = PanelBenchmarks::UpdateKey (blockSize);
            const auto name = std::to_string (blockSize);
            const auto update = summary.ms (key);
            const auto drain = summary.counter (key, PanelBenchmarks::drainCounter);
            summary.line (("panel_update_ms_" + name + "_x" + std::to_string (PanelBenchmarks::BlocksPerDrain (blockSize))).c_str(),
                          update, "%.3f");
            summary.line (("panel_update_drain_ms_" + name).c_str(),
                          drain ? std::optional<double> (*drain / 1000.0) : std::nullopt, "%.3f");
            updateRatio[i] = summary.quotient (update, dirtyPaint);
        }

        const auto paintScaleRatio = summary.quotient (coldPaint[1], coldPaint[0]);
        const auto warmScaleRatio = summary.quotient (warmPaint[1], warmPaint[0]);

        std::printf ("# targets: overhead_ratio_64 <= %.2f %s; overhead_ratio_512 <= %.2f %s; "
                     "output stage <= %.1f ns x2 %s, x4 %s; "
                     "panel cold paint x1 <= %.1f ms %s; panel_paint_ratio_x2 <= %.1f %s\n",
                     ratioTarget64, Summary::verdict (ratio64, ratioTarget64),
                     ratioTarget512, Summary::verdict (ratio512, ratioTarget512),
                     outputStageTargetNs, Summary::verdict (stage[0], outputStageTargetNs),
                     Summary::verdict (stage[1], outputStageTargetNs),
                     panelPaintTargetMs, Summary::verdict (coldPaint[0], panelPaintTargetMs),
                     panelPaintScaleRatioTarget, Summary::verdict (paintScaleRatio, panelPaintScaleRatioTarget));

        summary.line ("output_stage_ratio_x2", summary.quotient (stage[0], perWrite[0]), "%.3f");
        summary.line ("output_stage_ratio_x4", summary.quotient (stage[1], perWrite[1]), "%.3f");
        summary.line ("overhead_ratio_64", ratio64, "%.4f");
        summary.line ("overhead_ratio_512", ratio512, "%.4f");
        summary.line ("panel_paint_ratio_x2", paintScaleRatio, "%.3f");
        summary.line ("panel_paint_ratio_x2_warm", warmScaleRatio, "%.3f");
        summary.line ("panel_update_ratio_512", updateRatio[0], "%.3f");
        summary.line ("panel_update_ratio_64", updateRatio[1], "%.3f");
        std::fflush (stdout);

        result = summary.complete ? 0 : 1;
    }

    return result;
}
