// The preset scanner against a plain POSIX walk, side by side in one run, on
// a factory collection of 5,000 presets in 40 categories (files of the size
// the demo engine's factory presets have):
//
//   presetScan/<warm|cold>      one full pass (ScanAll) of a database that has
//                               no trees yet, so every preset file is read
//   posixWalk/<warm|cold>       opendir/readdir over the same folders,
//                               open/read/close of every file
//   presetRescan/warm           one pass over the unchanged folders (no file read)
//   presetSave/warm             the save that ends a run (5,000 preset nodes)
//
// "cold" drops the page cache (and the dentry and inode caches) before every
// repetition: echo 3 > /proc/sys/vm/drop_caches, which needs root; without it
// the cold figures are reported as not measurable.
//
// Then the message thread while the real scanner thread runs a first scan and
// rescans with changed files: the time of every message-thread callback the
// scanner causes, i.e. each "pdb_update_everything" delivery to a listener
// that reads the database's counts, and a 1 ms timer probing a database
// lookup (which waits whenever the scanner holds the database's lock). The
// longest of them is the longest message-thread slice.
//
//   halden_preset_scan_bench [--benchmark_repetitions=<n>] [--benchmark_... options]

#include "BenchFileLog.h"
#include "MedianReporter.h"
#include "core/OxPrefs.h"
#include "presets/PresetDB.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Presets are dealt out by index modulo numCategories, so 5,000 over 40 gives 125 files in each
// category folder.
constexpr int numPresets = 5000;
constexpr int numCategories = 40;
constexpr int defaultRepetitions = 15;
// An upper limit on the cold runs, not a fixed number: asking for 3 repetitions gives 3 cold ones,
// the default of 15 gives 5.
constexpr int coldRepetitions = 5;
constexpr int sliceRescans = 10;

// The three targets affect the printed verdicts alone; a missed one leaves the exit code as it is.
constexpr double warmRatioTarget = 2.5;
constexpr double coldRatioTarget = 1.3;
constexpr double sliceTargetMs = 16.0;

const juce::String collectionName ("Bench Collection");

// Both folders are filled in by main before the benchmarks are run, because the walk and the slice
// measurement build their paths from collectionFolder.
juce::File factoryFolder;
juce::File collectionFolder;
bool canDropCaches = false;

/** A preset file of about the demo factory presets' size (600 bytes). */
juce::MemoryBlock presetBytes (int index)
{
    juce::ValueTree preset ("main");
    preset.setProperty ("presetName", "Bench Preset " + juce::String (index), nullptr);
    preset.setProperty ("presetType", 1, nullptr);
    preset.setProperty ("optionalKeywords", "bench warm", nullptr);
    preset.setProperty ("preset_File_Version", 3, nullptr);

    juce::ValueTree pd ("pd");
    // The values depend on the index, so neighbouring files differ in content: preset 10 runs from
    // ctl0 = 0.010 to ctl23 = 0.033.
    for (int i = 0; i < 24; ++i)
        pd.setProperty ("ctl" + juce::String (i), (index + i) * 0.001, nullptr);
    preset.appendChild (pd, nullptr);

    juce::MemoryOutputStream out;
    preset.writeToStream (out);
    return out.getMemoryBlock();
}

// Preset i goes to category i % 40, with both numbers zero-padded: preset 7 becomes "Category
// 07/Preset 0007.haldenpreset", preset 1234 lands in "Category 34". measureSlices builds the same
// names again to find its files, so the two patterns have to change together.
void writeCollection()
{
    for (int i = 0; i < numPresets; ++i)
    {
        const auto category = collectionFolder.getChildFile ("Category " + juce::String (i % numCategories).paddedLeft ('0', 2));
        // An existing folder counts as success, so this can be repeated for every preset of the
        // category.
        category.createDirectory();
        const auto bytes = presetBytes (i);
        category.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".haldenpreset")
            .replaceWithData (bytes.getData(), bytes.getSize());
    }
}

// The sync comes first because the kernel drops clean pages only; freshly written presets would
// otherwise stay in memory and a cold run would partly read from there. Returns false when the
// control file cannot be opened or does not take both bytes.
bool dropCaches()
{
    ::sync();
    const int fd = ::open ("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool ok = ::write (fd, "3\n", 2) == 2;
    ::close (fd);
    return ok;
}

/** opendir/readdir over the collection's category folders, open/read/close
    of every preset file; the number of files read. */
int posixWalk()
{
    // 64 KiB holds a whole preset of this size. Being static, it is shared by all calls, so the
    // walk must not run on two threads at once.
    static char buffer[1 << 16];
    int files = 0;
    const std::string root = collectionFolder.getFullPathName().toStdString();

    if (DIR* top = ::opendir (root.c_str()))
    {
        while (const dirent* category = ::readdir (top))
        {
            // Skips "." and ".." along with hidden entries; following ".." would lead out of the
            // collection.
            if (category->d_name[0] == '.')
                continue;

            const std::string categoryPath = root + "/" + category->d_name;

            // A plain file lying next to the category folders makes opendir fail and is passed
            // over.
            if (DIR* folder = ::opendir (categoryPath.c_str()))
            {
                while (const dirent* entry = ::readdir (folder))
                {
                    if (entry->d_name[0] == '.')
                        continue;

                    const std::string path = categoryPath + "/" + entry->d_name;
                    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

                    // A file that does not open is left out of the count, so a "files" figure
                    // below 5,000 shows that the walk did less work than the scan is compared
                    // with.
                    if (fd < 0)
                        continue;

                    // Reads up to the end of the file: for a 600-byte preset that is one read with
                    // data and a second one returning 0.
                    while (::read (fd, buffer, sizeof (buffer)) > 0)
                    {
                    }

                    ::close (fd);
                    ++files;
                }

                ::closedir (folder);
            }
        }

        ::closedir (top);
    }

    return files;
}

// Adds up every collection the database lists, so the figure is not limited to the bench
// collection.
int presetCount (const PresetDB& db)
{
    int count = 0;

    for (int c = 0; c < db.GetNumCollections(); ++c)
        count += db.GetNumPresetsInCollection (c);

    return count;
}

// Lets messages already queued for this thread be handled here, outside the timed parts, instead
// of piling up until a later measurement.
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// Each iteration builds a database of its own, and only ScanAll is timed; building, counting and
// destroying it happen while the timer is paused. A cold run without the means to drop the caches
// is marked as failed, so that warm figures are not passed off as cold ones.
void presetScan (benchmark::State& state, bool cold)
{
    if (cold && ! canDropCaches)
    {
        state.SkipWithError ("cannot drop the page cache here (needs root)");
        return;
    }

    int presets = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto db = std::make_unique<PresetDB>();
        // Dropped after the database is built, so that whatever its constructor touched on disk is
        // not left warm for the scan.
        if (cold)
            dropCaches();
        state.ResumeTiming();

        db->ScanAll();

        state.PauseTiming();
        presets = presetCount (*db);
        db.reset();
        pumpMessages();
        state.ResumeTiming();
    }

    state.counters["presets"] = presets;
}

void posixWalkBench (benchmark::State& state, bool cold)
{
    if (cold && ! canDropCaches)
    {
        state.SkipWithError ("cannot drop the page cache here (needs root)");
        return;
    }

    int files = 0;

    for (auto _ : state)
    {
        // The timer is paused just for the cache drop; a warm iteration consists of the walk and
        // nothing else.
        if (cold)
        {
            state.PauseTiming();
            dropCaches();
            state.ResumeTiming();
        }

        files = posixWalk();
        benchmark::DoNotOptimize (files);
    }

    state.counters["files"] = files;
}

// The first ScanAll is outside the loop and fills the trees, so the timed pass meets files the
// database already knows.
void presetRescan (benchmark::State& state)
{
    PresetDB db;
    db.ScanAll();

    for (auto _ : state)
        db.ScanAll();

    state.counters["presets"] = presetCount (db);
    pumpMessages();
}

// The scan beforehand gives the save its 5,000 preset nodes and stays out of the timing.
void presetSave (benchmark::State& state)
{
    PresetDB db;
    db.ScanAll();

    for (auto _ : state)
        db.Save (true);

    pumpMessages();
}

//==============================================================================
/** The message thread while the scanner thread works: the duration of every
    callback the scanner causes there. */
struct SliceProbe : juce::ActionListener,
                    juce::Timer
{
    explicit SliceProbe (PresetDB& database) : db (database) {}

    // The time of every message counts towards longestDelivery, whatever its text, but only
    // "pdb_update_everything" advances the counter that measureSlices waits on.
    void actionListenerCallback (const juce::String& message) override
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        // What an editor needs to rebuild its lists: every count.
        int total = 0;
        for (int c = 0; c < db.GetNumCollections(); ++c)
            for (int k = 0; k < db.GetNumCategories (c); ++k)
                total += db.GetNumPresetsInCategory (c, k);
        lastCount = total;

        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        longestDelivery = std::max (longestDelivery, ms);

        if (message == "pdb_update_everything")
            ++updates;
    }

    void timerCallback() override
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (db.GetNumPresetsInCollection (0));
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        // The maximum is kept rather than a mean, since a single long wait is what a user would
        // notice and an average over many short probes would hide it.
        longestProbe = std::max (longestProbe, ms);
        ++probes;
    }

    // The database must outlive the probe. The figures below need no locking because both
    // callbacks and their reader run on the message thread.
    PresetDB& db;
    double longestDelivery = 0.0;
    double longestProbe = 0.0;
    int updates = 0;
    int probes = 0;
    int lastCount = 0;
};

struct SliceResult
{
    double longestDelivery = 0.0;
    double longestProbe = 0.0;
    int updates = 0;
    int probes = 0;
    int presets = 0;
};

// Runs a first scan and then ten rescans on the scanner thread while this thread keeps dispatching
// messages, and returns the longest callbacks seen. It has to be called on the message thread.
SliceResult measureSlices()
{
    SliceResult result;
    PresetDB db;
    SliceProbe probe (db);
    db.addActionListener (&probe);
    probe.startTimer (1);

    // Waits until the total number of updates since the start reaches count and the scanner thread
    // has ended. Running the dispatch loop is what delivers the updates; a plain sleep would never
    // see one. After 60 seconds it gives up without an error, and the update count in the summary
    // then stays low.
    const auto waitForUpdates = [&] (int count) {
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while ((probe.updates < count || db.isThreadRunning()) && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };

    db.Start();
    waitForUpdates (1);

    for (int i = 0; i < sliceRescans; ++i)
    {
        // A few changed files per rescan, as after saving presets.
        for (int k = 0; k < 20; ++k)
        {
            // With i = 3 and k = 5 this is 291 + 65 = 356, in category 36. The highest value is
            // 873 + 247 = 1120, and no index comes up twice in the ten rounds, so each rescan
            // meets 20 files not changed before.
            const int index = (i * 97 + k * 13) % numPresets;
            const auto file = collectionFolder.getChildFile ("Category " + juce::String (index % numCategories).paddedLeft ('0', 2))
                                  .getChildFile ("Preset " + juce::String (index).paddedLeft ('0', 4) + ".haldenpreset");
            // A time ahead of the clock differs from the one the file got when it was written,
            // even if that was less than a second ago.
            file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10 + i));
        }

        db.Rescan();
        // The first scan accounts for update 1, so rescan 0 waits for a total of 2 and rescan 9
        // for 11.
        waitForUpdates (i + 2);
    }

    probe.stopTimer();
    // The probe is destroyed before the database, so it has to be taken off the listener list
    // first.
    db.removeActionListener (&probe);
    result.longestDelivery = probe.longestDelivery;
    result.longestProbe = probe.longestProbe;
    result.updates = probe.updates;
    result.probes = probe.probes;
    result.presets = probe.lastCount;
    return result;
}

// A value equal to the target still meets it, and an empty one is never reported as missed.
const char* verdict (std::optional<double> value, double target)
{
    return ! value ? "not measured" : (*value <= target ? "met" : "MISSED");
}
} // namespace

int main (int argc, char** argv)
{
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    // Declared outside the inner block, so the temporary home outlives the log, the databases and
    // the JUCE runtime that use it.
    halden::test::TempHome home;

    // Random interleaving mixes the repetitions of all benchmarks, so a slow drift of the machine
    // affects scan and walk alike and distorts their ratio less.
    if (! BenchSupport::Initialise (argc, argv, { "--benchmark_enable_random_interleaving=true" }))
        return 1;

    const int repetitions = BenchSupport::RepetitionsFrom (argc, argv, defaultRepetitions);
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        BenchFileLog log (home.getHome().getChildFile ("scan-bench.log"));
        // Must match the ending writeCollection gives its files, and is set before the first
        // database is built.
        OxPrefs::getInstance()->presetFileExtension = "haldenpreset";

        {
            // This short-lived database serves to ask for the factory folder and is gone before
            // the presets are written.
            PresetDB db;
            factoryFolder = juce::File (db.GetFactoryPresetFolder());
        }

        collectionFolder = factoryFolder.getChildFile (collectionName);
        writeCollection();
        // One trial drop decides for the whole run whether the cold benchmarks are measured.
        canDropCaches = dropCaches();

        std::printf ("# %d presets in %d categories under %s; page cache %s\n", numPresets, numCategories,
                     collectionFolder.getFullPathName().toRawUTF8(),
                     canDropCaches ? "dropped for the cold runs" : "cannot be dropped here (not root): cold runs not measurable");

        // One iteration per repetition makes every repetition a single full pass and thus one
        // sample for the median. Real time is used because waiting for the disk does not show up
        // as CPU time.
        const auto configure = [] (benchmark::internal::Benchmark* b, int reps) {
            b->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1)->Repetitions (reps)->ReportAggregatesOnly (false);
        };

        // The medians are looked up by these names further down, so a renamed benchmark needs its
        // lookup renamed too.
        configure (benchmark::RegisterBenchmark ("presetScan/warm", [] (benchmark::State& s) { presetScan (s, false); }), repetitions);
        configure (benchmark::RegisterBenchmark ("posixWalk/warm", [] (benchmark::State& s) { posixWalkBench (s, false); }), repetitions);
        configure (benchmark::RegisterBenchmark ("presetScan/cold", [] (benchmark::State& s) { presetScan (s, true); }), std::min (repetitions, coldRepetitions));
        configure (benchmark::RegisterBenchmark ("posixWalk/cold", [] (benchmark::State& s) { posixWalkBench (s, true); }), std::min (repetitions, coldRepetitions));
        configure (benchmark::RegisterBenchmark ("presetRescan/warm", presetRescan), repetitions);
        configure (benchmark::RegisterBenchmark ("presetSave/warm", presetSave), repetitions);

        MedianReporter reporter (::isatty (STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                          : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();
        // The summary goes through printf, so the C++ stream is emptied first to keep the output
        // in order.
        std::cout.flush();

        // Runs after the benchmarks, so the scanner thread does not compete with their timings.
        const auto slices = measureSlices();

        const auto scanWarm = BenchSupport::MedianMs (reporter, "presetScan/warm");
        const auto walkWarm = BenchSupport::MedianMs (reporter, "posixWalk/warm");
        const auto scanCold = BenchSupport::MedianMs (reporter, "presetScan/cold");
        const auto walkCold = BenchSupport::MedianMs (reporter, "posixWalk/cold");
        const auto warmRatio = BenchSupport::Ratio (scanWarm, walkWarm);
        const auto coldRatio = BenchSupport::Ratio (scanCold, walkCold);
        // Deliveries and lookups are separate callbacks on the same thread, so the longest slice
        // is the larger of the two, not their sum.
        const auto longestSlice = std::max (slices.longestDelivery, slices.longestProbe);

        std::printf ("\n# medians, wall-clock time; ratio = preset scan / POSIX walk\n");
        BenchSupport::PrintLine ("preset_scan_warm", scanWarm, " ms");
        BenchSupport::PrintLine ("posix_walk_warm", walkWarm, " ms");
        BenchSupport::PrintLine ("preset_scan_cold", scanCold, " ms");
        BenchSupport::PrintLine ("posix_walk_cold", walkCold, " ms");
        BenchSupport::PrintLine ("preset_rescan_unchanged_warm", BenchSupport::MedianMs (reporter, "presetRescan/warm"), " ms");
        BenchSupport::PrintLine ("preset_save_warm", BenchSupport::MedianMs (reporter, "presetSave/warm"), " ms");
        std::printf ("slices: %d scanner updates delivered (%d presets listed), %d lock probes\n",
                     slices.updates, slices.presets, slices.probes);
        BenchSupport::PrintLine ("longest_update_delivery", slices.longestDelivery, " ms");
        BenchSupport::PrintLine ("longest_lookup_probe", slices.longestProbe, " ms");
        BenchSupport::PrintLine ("longest_message_thread_slice", longestSlice, " ms");
        std::printf ("# targets: scan_ratio_warm <= %.1f %s; scan_ratio_cold <= %.1f %s; longest slice <= %.0f ms %s\n",
                     warmRatioTarget, verdict (warmRatio, warmRatioTarget),
                     coldRatioTarget, verdict (coldRatio, coldRatioTarget),
                     sliceTargetMs, verdict (longestSlice, sliceTargetMs));
        BenchSupport::PrintLine ("scan_ratio_warm", warmRatio, "");
        BenchSupport::PrintLine ("scan_ratio_cold", coldRatio, "");
        std::fflush (stdout);

        // Success needs both warm medians and at least one delivered update; missing cold figures
        // do not fail the run, as they depend on root rights.
        result = scanWarm && walkWarm && slices.updates > 0 ? 0 : 1;
    }

    return result;
}
