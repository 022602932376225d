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
