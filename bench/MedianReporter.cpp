/*
 * Keeps the median aggregates that Google Benchmark reports, converted to nanoseconds and filed by
 * name, for lookup after the run. The free functions around it start the library, read the
 * repetition count and turn medians into milliseconds, ratios and printed lines. Find returns
 * nothing until the runner has passed results to ReportRuns.
 */
#include "MedianReporter.h"

#include <cstdio>
#include <cstdlib>

MedianReporter::MedianReporter (OutputOptions options)
    : ConsoleReporter (options)
{
}

void MedianReporter::ReportRuns (const std::vector<Run>& runs)
{
    for (const auto& run : runs)
    {
        // Google Benchmark computes aggregates only from two repetitions up, so a single
        // repetition files nothing here.
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred)
            continue;

        // The adjusted times are in the run's own unit: for milliseconds the factor is 1e9 / 1e3 =
        // 1e6, so 2.5 ms becomes 2500000 ns.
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

//==============================================================================
namespace BenchSupport
{
bool Initialise (int argc, char** argv, const std::vector<std::string>& defaults)
{
    std::vector<std::string> copies (defaults);
    std::vector<char*> arguments (argv, argv + argc);

    // Inserting backwards at index 1 keeps the defaults in order behind the program name: with
    // defaults A, B and argument X, the list grows to B X, then A B X.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it)
        arguments.insert (arguments.begin() + 1, it->data());

    int argumentCount = (int) arguments.size();
    arguments.push_back (nullptr);

    // Initialize removes the flags it recognises and lowers the count, so whatever is left after
    // the program name is unknown.
    benchmark::Initialize (&argumentCount, arguments.data());
    return ! benchmark::ReportUnrecognizedArguments (argumentCount, arguments.data());
}

int RepetitionsFrom (int argc, char** argv, int defaultRepetitions)
{
    const std::string flag = "--benchmark_repetitions=";
    int repetitions = defaultRepetitions;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument.compare (0, flag.size(), flag) == 0)
        {
            // atoi gives 0 for text that is not a number, so such a value leaves the count alone:
            // 10 followed by abc stays 10.
            const int asked = std::atoi (argument.c_str() + flag.size());

            if (asked > 0)
                repetitions = asked;
        }
    }

    return repetitions;
}

std::optional<double> MedianMs (const MedianReporter& reporter, const std::string& key)
{
    if (const auto median = reporter.Find (key))
        return median->realNs / 1.0e6;

    return std::nullopt;
}

std::optional<double> Ratio (std::optional<double> a, std::optional<double> b)
{
    if (! a || ! b || *b <= 0.0)
        return std::nullopt;

    return *a / *b;
}

void PrintLine (const char* name, std::optional<double> value, const char* unit)
{
    if (value)
        std::printf ("%s: %.3f%s\n", name, *value, unit);
    else
        std::printf ("%s: n/a\n", name);
}
} // namespace BenchSupport
