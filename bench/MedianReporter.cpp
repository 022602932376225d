#include "MedianReporter.h"

MedianReporter::MedianReporter (OutputOptions options)
    : ConsoleReporter (options)
{
}

void MedianReporter::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred)
            continue;

        const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier (run.time_unit);
        auto key = run.run_name.function_name;

        if (! run.run_name.args.empty())
            key += "/" + run.run_name.args;

        Median median { run.GetAdjustedRealTime() * toNs, run.GetAdjustedCPUTime() * toNs, {} };

        for (const auto& counter : run.counters)
            median.counters[counter.first] = counter.second.value;

        medians[key] = median;
    }

    ConsoleReporter::ReportRuns (runs);
}

std::optional<MedianReporter::Median> MedianReporter::Find (const std::string& key) const
{
    const auto found = medians.find (key);

    if (found == medians.end())
        return std::nullopt;

    return found->second;
}
