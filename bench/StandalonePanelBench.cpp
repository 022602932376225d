// The standalone program's message thread with the demo panel on the screen
// of a private X server (Xvfb) and its sound going to a private JACK server:
// the share of one core its message thread uses and the frames per second
// the panel's window shows, first with nothing playing (the editor idle,
// the default engine), then with the engine playing a chord over and over
// (meters, the activity light, the voice counter and the oscilloscope all
// moving). Both run side by side in one program run; the summary gives the
// busy figures, the idle ones and their ratio.
//
//   halden_standalone_bench [--seconds=<n>] [--baseline-program=<path>] [--benchmark_... options]
//
// --baseline-program measures another build's standalone program idle as
// well (an earlier version, say), side by side in the same run.

#include "ScreenUpdates.h"
#include "app/DemoPanelOnScreen.h"
#include "support/DemoEngine.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
int measureSeconds = 10;
constexpr int settleMs = 3000;

// Goal: the busy panel costs at most this share of a core and shows at
// least this many frames per second.
constexpr double cpuShareGoal = 0.05;
constexpr double framesPerSecondGoal = 20.0;

struct Figures
{
    double cpuShare = 0.0;
    double framesPerSecond = 0.0;
};

std::map<std::string, Figures> measured;

/** CPU time (user + system) of one thread of a process, in seconds. */
double threadCpuSeconds (pid_t pid, pid_t thread)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (thread) + "/stat");
    std::string line;
    std::getline (stat, line);

    // The command name (in parentheses) may hold blanks: fields count from
    // after its closing parenthesis, where field 3 (the state) begins.
    const auto close = line.rfind (')');

    if (close == std::string::npos)
        return -1.0;

    std::istringstream fields (line.substr (close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;

    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
            user = std::stoull (field);
        else if (index == 15)
            system = std::stoull (field);
    }

    return (double) (user + system) / (double) sysconf (_SC_CLK_TCK);
}

// A standalone program of another build, measured idle side by side with
// this build's (--baseline-program=<path>).
juce::File baselineProgram;

void measurePanel (benchmark::State& state, const juce::File& module, const std::string& name,
                   const juce::File& programFile = {})
{
    const halden::test::TempHome home;
    halden::test::DemoPanelProgram program (home, module, programFile);
    const auto problem = program.Start();

    if (problem.isNotEmpty())
    {
        state.SkipWithError (("the program did not start: " + problem).toRawUTF8());
        std::cerr << program.Describe() << "\n";
        return;
    }

    program.pointer.MoveTo (program.away);
    juce::Thread::sleep (settleMs);

    halden::bench::ScreenUpdates updates (program.xServer.GetDisplayName().toStdString(), program.window.id);

    if (! updates.IsAvailable())
    {
        state.SkipWithError ("the X server has no DAMAGE extension");
        return;
    }

    const auto pid = program.child.GetPid();
    Figures figures;

    for (auto _ : state)
    {
        const auto startCpu = threadCpuSeconds (pid, pid);
        const auto startTime = juce::Time::getMillisecondCounterHiRes();
        updates.Start();
        juce::Thread::sleep (measureSeconds * 1000);
        const auto frames = updates.Stop();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
        const auto cpu = threadCpuSeconds (pid, pid) - startCpu;

        state.SetIterationTime (seconds);
        figures.cpuShare = cpu / seconds;
        figures.framesPerSecond = (double) frames / seconds;
    }

    state.counters["cpu_share_percent"] = figures.cpuShare * 100.0;
    state.counters["frames_per_second"] = figures.framesPerSecond;
    measured[name] = figures;
    program.Quit();
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> benchmarkArguments;

    for (int i = 0; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument.rfind ("--seconds=", 0) == 0)
            measureSeconds = std::max (1, std::atoi (argv[i] + 10));
        else if (argument.rfind ("--baseline-program=", 0) == 0)
            baselineProgram = juce::File (juce::String (argv[i] + 19));
        else
            benchmarkArguments.push_back (argv[i]);
    }

    argc = (int) benchmarkArguments.size();
    argv = benchmarkArguments.data();

    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    benchmark::RegisterBenchmark ("standalone_panel/idle", [] (benchmark::State& s)
    {
        measurePanel (s, halden::test::demoModuleFile(), "idle");
    })->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

    if (baselineProgram != juce::File())
        benchmark::RegisterBenchmark ("standalone_panel/idle_baseline", [] (benchmark::State& s)
        {
            measurePanel (s, halden::test::demoModuleFile(), "idle_baseline", baselineProgram);
        })->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

    benchmark::RegisterBenchmark ("standalone_panel/playing", [] (benchmark::State& s)
    {
        measurePanel (s, halden::test::engineVariantFile ("playing-chord.module"), "playing");
    })->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (measured.count ("idle") == 0 || measured.count ("playing") == 0)
    {
        std::cerr << "standalone panel: a measurement is missing\n";
        return 1;
    }

    const auto& idle = measured["idle"];
    const auto& playing = measured["playing"];
    std::printf ("\nstandalone panel, message thread, %d s each:\n", measureSeconds);
    std::printf ("  idle editor:    %5.2f %% of a core, %5.1f frames/s\n", idle.cpuShare * 100.0, idle.framesPerSecond);
    std::printf ("  playing:        %5.2f %% of a core, %5.1f frames/s (goal: <= %.0f %% at >= %.0f frames/s)\n",
                 playing.cpuShare * 100.0, playing.framesPerSecond, cpuShareGoal * 100.0, framesPerSecondGoal);
    std::printf ("  playing / idle: %5.2f x the CPU time\n",
                 idle.cpuShare > 0.0 ? playing.cpuShare / idle.cpuShare : 0.0);

    if (measured.count ("idle_baseline") != 0)
    {
        const auto& baseline = measured["idle_baseline"];
        std::printf ("  idle, baseline: %5.2f %% of a core, %5.1f frames/s (%s)\n", baseline.cpuShare * 100.0,
                     baseline.framesPerSecond, baselineProgram.getFullPathName().toRawUTF8());
        std::printf ("  idle / baseline: %5.2f x the CPU time, %5.2f x the frames\n",
                     baseline.cpuShare > 0.0 ? idle.cpuShare / baseline.cpuShare : 0.0,
                     baseline.framesPerSecond > 0.0 ? idle.framesPerSecond / baseline.framesPerSecond : 0.0);
    }

    const bool met = playing.cpuShare <= cpuShareGoal && playing.framesPerSecond >= framesPerSecondGoal;
    std::printf ("  goal %s\n", met ? "met" : "NOT met");
    return 0;
}
