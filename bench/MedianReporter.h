#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

/** The console report, plus the median of every benchmark's repetitions kept
    for the summary the program prints last. Results are filed under the
    benchmark's name and arguments ("processBlock/samples:64/events:0"),
    without the repetition suffix. Message thread (the benchmark runner's).
*/
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    struct Median
    {
        double realNs = 0.0;  // wall-clock nanoseconds per iteration
        double cpuNs = 0.0;   // CPU nanoseconds per iteration
        std::map<std::string, double> counters; // the median of each user counter
    };

    explicit MedianReporter (OutputOptions options);

    void ReportRuns (const std::vector<Run>& runs) override;

    /** The median of that benchmark; empty when it did not run or failed. */
    std::optional<Median> Find (const std::string& key) const;

private:
    std::map<std::string, Median> medians;
};

/** What the benchmark programs share around Google Benchmark. */
namespace BenchSupport
{
/** Initialises Google Benchmark with the defaults placed before the command
    line's own arguments (which come later and win). False when the command
    line holds an argument Google Benchmark does not know. */
bool Initialise (int argc, char** argv, const std::vector<std::string>& defaults);

/** The repetition count a --benchmark_repetitions=<n> argument asks for
    (the last one wins), or the default. The benchmarks set their count
    themselves, which Google Benchmark would otherwise prefer to the flag. */
int RepetitionsFrom (int argc, char** argv, int defaultRepetitions);

/** The median wall-clock time of that benchmark in milliseconds. */
std::optional<double> MedianMs (const MedianReporter& reporter, const std::string& key);

/** a / b; nothing when either is missing or b is not positive. */
std::optional<double> Ratio (std::optional<double> a, std::optional<double> b);

/** "name: value unit", or "name: n/a". */
void PrintLine (const char* name, std::optional<double> value, const char* unit);
} // namespace BenchSupport
