// HostCheck: how long instances take to come up, cold and warm.

#include "HostCheck.h"

namespace
{
constexpr int numWarmInstances = 5;

// Goals with the engine installed; measured and reported, not enforced.
constexpr double firstInstanceGoalMs = 50.0;
constexpr double laterInstanceGoalMs = 10.0;
} // namespace

void HostCheck::checkInstantiateTimes()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();

    // The first instance of the process is the cold one: the bundle's library
    // is loaded already (the scan opened it), but nothing of the product runs
    // yet. Each instance is destroyed before the next is made.
    juce::Array<double> times;
    juce::String error;

    for (int i = 0; i <= numWarmInstances && error.isEmpty(); ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto created = createInstanceNow (sampleRate, blockSize, error);
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;

        if (created == nullptr)
        {
            error = "instance " + juce::String (i + 1) + ": " + (error.isEmpty() ? juce::String ("nothing created") : error);
            break;
        }

        times.add (took);
        created.reset();
        pumpMessages (10);
    }

    if (times.isEmpty())
    {
        report (false, "instantiate times", error);
        return;
    }

    double slowestWarm = 0.0;
    juce::StringArray warm;

    for (int i = 1; i < times.size(); ++i)
    {
        slowestWarm = juce::jmax (slowestWarm, times[i]);
        warm.add (juce::String (times[i], 1));
    }

    juce::String goals;

    if (withEngine)
        goals = juce::String ("; goals ") + juce::String (firstInstanceGoalMs, 0) + " / " + juce::String (laterInstanceGoalMs, 0)
                + " ms: first " + (times[0] <= firstInstanceGoalMs ? "met" : "missed") + ", later "
                + (slowestWarm <= laterInstanceGoalMs ? "met" : "missed");

    report (error.isEmpty(), "instantiate times",
            "first (cold) " + juce::String (times[0], 1) + " ms, then create/destroy warm "
                + warm.joinIntoString (", ") + " ms" + goals + (error.isEmpty() ? juce::String() : "; " + error));
}
