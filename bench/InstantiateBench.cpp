// How long a host waits for Halden's VST3, against a bare JUCE synthesizer
// plug-in built alongside it (bench/bare-synth), side by side in one run:
// the first instance of a process (cold), later instances (warm, each made
// after the previous one was destroyed), and the editor opened until its
// first picture reaches the screen. Halden is measured with the demo engine
// installed and, for reference, without a module.
//
// Each measurement is a fresh host process (this program with --probe) with
// a fresh HOME, so every first instance is the first of its process; the
// plug-ins take turns, and the summary gives the medians and their ratios.
//
//   halden_instantiate_bench [--runs=<n>] [--baseline-vst3=<bundle>]
//   halden_instantiate_bench --probe <bundle>      (one host process)
//
// --baseline-vst3 measures another build's Halden.vst3 (an earlier version,
// say) with the demo engine as well, in the same run.
//
// Needs an X server (DISPLAY); tools/run-bench.sh starts a virtual one.

#include "FirstFrameWatch.h"
#include "support/WindowManagerAtoms.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace
{
constexpr int defaultRuns = 7;
constexpr int numWarmInstances = 5;
constexpr double ratioGoal = 2.0;
constexpr int firstFrameTimeoutMs = 10000;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

//==============================================================================
// One host process: scans the bundle (which loads its library, as a host's
// scan does), then times the instances and the editor.
int probe (const juce::File& bundle)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat().findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        std::printf ("error: no plug-in in %s\n", bundle.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto create = [&]
    {
        juce::String error;
        auto instance = formats.createPluginInstance (*types[0], 48000.0, 512, error);

        if (instance == nullptr)
        {
            std::printf ("error: %s\n", error.toRawUTF8());
            std::fflush (stdout);
            std::_Exit (1);
        }

        return instance;
    };

    auto start = now();
    auto instance = create();
    const double first = now() - start;
    instance.reset();
    pump (20);

    std::vector<double> warm;

    for (int i = 0; i < numWarmInstances; ++i)
    {
        start = now();
        instance = create();
        warm.push_back (now() - start);
        instance.reset();
        pump (20);
    }

    // The editor: made, put in a window of the host and shown, until the
    // plug-in's first drawing reaches the X server.
    instance = create();
    pump (50);

    auto window = std::make_unique<juce::DocumentWindow> ("host", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->addToDesktop();
    std::optional<halden::bench::FirstFrameWatch> watch;
    watch.emplace (juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0").toStdString(),
                   (unsigned long) window->getWindowHandle());

    start = now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    double editorMs = -1.0;

    if (editor != nullptr && watch->IsAvailable())
    {
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);

        while (now() - start < firstFrameTimeoutMs)
        {
            if (watch->Poll())
            {
                editorMs = now() - start;
                break;
            }

            pump (1);
        }
    }

    watch.reset();
    window->clearContentComponent();
    window.reset();
    editor.reset();
    instance.reset();
    pump (20);

    std::printf ("first=%.3f warm=%.3f editor=%.3f\n", first, median (warm), editorMs);
    std::fflush (stdout);
    return 0;
}

//==============================================================================
struct Figures
{
    std::vector<double> first, warm, editor;
};

// Runs one probe process with a HOME of its own (with the demo engine
// installed when a module file is given).
bool runProbe (const juce::File& bundle, const juce::File& moduleFile, Figures& figures)
{
    const auto home = juce::File::createTempFile ("halden-instantiate-home");
    home.createDirectory();

    if (moduleFile != juce::File())
    {
        const auto plugin = home.getChildFile (".config/Velmora/Halden/Plugin");
        plugin.createDirectory();
        moduleFile.copyFileTo (plugin.getChildFile ("plugindatafile"));
    }

    // The child gets its own HOME (JUCE reads ~/.config from it, or from
    // XDG_CONFIG_HOME, which must not point elsewhere).
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const juce::StringArray command { "env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME",
                                      "HOME=" + home.getFullPathName(), self, "--probe", bundle.getFullPathName() };
    juce::ChildProcess child;
    bool ok = child.start (command, juce::ChildProcess::wantStdOut);
    juce::String output;

    if (ok)
    {
        output = child.readAllProcessOutput();
        ok = child.waitForProcessToFinish (60000) && child.getExitCode() == 0;
    }

    home.deleteRecursively();

    const auto line = juce::StringArray::fromLines (output).joinIntoString (" ");
    const auto value = [&line] (const char* key)
    {
        return line.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    };

    if (! ok || ! line.contains ("first="))
    {
        std::fprintf (stderr, "probe of %s failed: %s\n", bundle.getFileName().toRawUTF8(), output.trim().toRawUTF8());
        return false;
    }

    figures.first.push_back (value ("first="));
    figures.warm.push_back (value ("warm="));

    if (const auto editor = value ("editor="); editor > 0.0)
        figures.editor.push_back (editor);

    return true;
}

int drive (int runs, const juce::File& baselineBundle)
{
    const juce::File halden (HALDEN_VST3_BUNDLE), bare (HALDEN_BARE_SYNTH_BUNDLE), module (HALDEN_DEMO_MODULE_FILE);

    for (const auto& file : { halden, bare })
    {
        if (! file.exists())
        {
            std::fprintf (stderr, "halden_instantiate_bench: %s is missing\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }

    struct Variant
    {
        const char* name;
        juce::File bundle, module;
    };

    std::vector<Variant> variants { { "bare_synth", bare, {} },
                                    { "halden", halden, module },
                                    { "halden_no_engine", halden, {} } };

    if (baselineBundle != juce::File())
        variants.push_back ({ "halden_baseline", baselineBundle, module });

    std::map<std::string, Figures> figures;
    const int numVariants = (int) variants.size();

    for (int run = 0; run < runs; ++run)
    {
        // The order turns every run, so neither side always goes first.
        for (int i = 0; i < numVariants; ++i)
        {
            const auto& v = variants[(size_t) ((i + run) % numVariants)];

            if (! runProbe (v.bundle, v.module, figures[v.name]))
                return 1;
        }
    }

    std::printf ("# medians of %d host processes each, milliseconds; editor = made, shown and first drawn\n", runs);

    for (const auto& v : variants)
    {
        auto& f = figures[v.name];
        std::printf ("instantiate_%s: first %.1f ms, warm %.1f ms, editor %s\n", v.name, median (f.first), median (f.warm),
                     f.editor.empty() ? "n/a" : (juce::String (median (f.editor), 1) + " ms").toRawUTF8());
    }

    const auto& h = figures["halden"];
    const auto& b = figures["bare_synth"];
    const auto ratio = [] (const std::vector<double>& a, const std::vector<double>& base) -> std::optional<double>
    {
        if (a.empty() || base.empty() || median (base) <= 0.0)
            return std::nullopt;

        return median (a) / median (base);
    };

    if (baselineBundle != juce::File())
    {
        const auto& base = figures["halden_baseline"];
        std::printf ("# the baseline build over the bare synth: first %.3f, warm %.3f, editor %.3f\n",
                     ratio (base.first, b.first).value_or (0.0), ratio (base.warm, b.warm).value_or (0.0),
                     ratio (base.editor, b.editor).value_or (0.0));
    }

    const std::pair<const char*, std::optional<double>> ratios[] = {
        { "instantiate_ratio_first", ratio (h.first, b.first) },
        { "instantiate_ratio_warm", ratio (h.warm, b.warm) },
        { "instantiate_ratio_editor", ratio (h.editor, b.editor) },
    };

    std::printf ("# targets: Halden with the demo engine over the bare synth <= %.1f for each\n", ratioGoal);
    bool complete = true;

    for (const auto& [name, value] : ratios)
    {
        if (value)
            std::printf ("%s: %.3f (%s)\n", name, *value, *value <= ratioGoal ? "met" : "MISSED");
        else
            std::printf ("%s: n/a\n", name);

        complete = complete && value.has_value();
    }

    std::fflush (stdout);
    return complete ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    int runs = defaultRuns;
    juce::File baselineBundle;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        if (argument == "--probe" && i + 1 < argc)
            return probe (juce::File (juce::String (argv[i + 1])));

        if (argument.startsWith ("--runs="))
            runs = juce::jmax (1, argument.fromFirstOccurrenceOf ("=", false, false).getIntValue());
        else if (argument.startsWith ("--baseline-vst3="))
            baselineBundle = juce::File (argument.fromFirstOccurrenceOf ("=", false, false));
        else if (! argument.startsWith ("--benchmark"))
        {
            std::fprintf (stderr, "usage: halden_instantiate_bench [--runs=<n>] [--baseline-vst3=<bundle>] | --probe <bundle>\n");
            return 2;
        }
    }

    // The driver needs no GUI; JUCE's strings and files do without initialising.
    // Its own connection to the display interns the window-manager atoms a
    // bare X server lacks (JUCE's windows need them) and keeps the server
    // from resetting between the probes.
    halden::test::internWindowManagerAtoms();
    return drive (runs, baselineBundle);
}
