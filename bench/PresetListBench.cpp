// The preset manager's lists on the message thread, with 5,000 presets of
// one collection in 40 categories in the live preset database (real files in
// the user preset folder, the scanner stopped):
//
//   listRebuild/empty           the full rebuild with no search (every row
//                               listed): the baseline
//   listSearch/firstChar        one typed character: "" -> "p" (every preset
//                               matches, the largest lists)
//   listSearch/nextChar         one more character: "war" -> "warm" (half of
//                               the presets match)
//   listSearch/noMatch          one more character that leaves nothing: "warm"
//                               -> "warmz"
//   listSearch/cleared          the last character deleted: "p" -> "" (every
//                               preset listed again)
//   browserColumns/firstChar    "" -> "p" as the browser shows it: the search,
//                               then the preset columns rebuilt (740 x 600, the
//                               preset area of the 900-pixel browser) and one
//                               screen of rows painted
//   browserColumns/paint        one screen of rows painted (every preset listed)
//
// The summary prints the medians, the ratio of each search step to the
// baseline and the verdict against the 16 ms goal for one typed character.
//
//   halden_preset_list_bench [--benchmark_repetitions=<n>] [--benchmark_... options]

#include "BenchFileLog.h"
#include "MedianReporter.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "presets/MultiColumnListBox.h"
#include "presets/PresetDB.h"
#include "presets/PresetListBoxModel.h"
#include "presets/PresetManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Spread over numCategories by remainder, this puts 125 presets in each category.
constexpr int numPresets = 5000;
constexpr int numCategories = 40;
// Each repetition runs a single iteration, so this is also the number of samples behind each
// median.
constexpr int defaultRepetitions = 15;
constexpr double typedCharTargetMs = 16.0;

const juce::String collectionName ("User Presets");

// The registered functions receive only the benchmark state, so main hands them the manager and
// the columns through these pointers. They are valid from their assignment in main until main
// clears them after the summary.
PresetManager* manager = nullptr;
MultiColumnListBox* columns = nullptr;
int listedRows = 0;

/** Writes the preset files and records them in the database. */
void fillDatabase (PresetDB& db)
{
    const juce::File collectionFolder = juce::File (db.GetUserPresetFolder()).getChildFile (collectionName);

    for (int i = 0; i < numPresets; ++i)
    {
        PresetInfo info;
        info.collection = collectionName;
        // Padding to two digits makes text order equal number order: preset 47 goes to "Category
        // 07", which sorts before "Category 10".
        info.category = "Category " + juce::String (i % numCategories).paddedLeft ('0', 2);
        info.name = info.displayName = "Preset " + juce::String (i);
        // Even presets carry the word "warm", so 2500 of them match it. Because numCategories is
        // even too, a category holds either warm presets only or none: "Category 06" is all warm,
        // "Category 07" has none. Changing either number changes how many rows and categories the
        // search steps leave.
        info.keywords = (i % 2 == 0) ? "warm analog" : "bright digital";
        info.presetType = 1 + i % 2;

        // The folders mirror the record, collection then category, so preset 47 lands in "User
        // Presets/Category 07/Preset 47.haldenpreset".
        const auto file = collectionFolder.getChildFile (info.category).getChildFile (info.name + ".haldenpreset");
        file.getParentDirectory().createDirectory();

        // The properties repeat the values of the database record, so file and record agree; the
        // "pd" child is left empty.
        juce::ValueTree tree ("main");
        tree.setProperty ("presetName", info.name, nullptr);
        tree.setProperty ("presetType", info.presetType, nullptr);
        tree.setProperty ("optionalKeywords", info.keywords, nullptr);
        tree.setProperty ("preset_File_Version", 1, nullptr);
        tree.appendChild (juce::ValueTree ("pd"), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        file.replaceWithData (out.getData(), out.getDataSize());

        info.location = file.getFullPathName();
        // The record is entered directly, with its own new ID, because the scanner is stopped and
        // does not pick the file up.
        info.presetID = PresetDB::NewId();
        db.AddOrUpdatePreset (info);
    }
}

void rebuildEmpty (benchmark::State& state)
{
    // Clearing the search before the loop keeps its cost out of the baseline, which times
    // RebuildPresetList alone.
    manager->SetSearchText ({});

    for (auto _ : state)
        manager->RebuildPresetList ("<All Collections>");

    listedRows = manager->GetCategoryCount ("<All Presets>");
    state.counters["rows"] = listedRows;
}

/** From the text before (untimed) to the text after: one typed character. */
void typedChar (benchmark::State& state, const juce::String& before, const juce::String& after)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        // The starting text is set again in each iteration; otherwise a second pass would go from
        // the text after to the same text and measure no typed character.
        manager->SetSearchText (before);
        state.ResumeTiming();

        manager->SetSearchText (after);
    }

    // The rows are counted while the text after is still set. Clearing the search first would
    // report the full list for each step.
    state.counters["rows"] = manager->GetCategoryCount ("<All Presets>");
    manager->SetSearchText ({});
}

/** Paints the preset columns as the screen shows them. */
void paintScreen()
{
    // A new cleared image is made for each paint, so its allocation is part of the measured time.
    juce::Image image (juce::Image::ARGB, columns->getWidth(), columns->getHeight(), true);
    juce::Graphics g (image);
    columns->paintEntireComponent (g, false);
}

void browserFirstChar (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        manager->SetSearchText ({});
        // The columns are brought back to the full list untimed, so the timed part starts from
        // what the browser shows before the key press.
        columns->RebuildColumns();
        state.ResumeTiming();

        manager->SetSearchText ("p");
        // The search changes the manager's lists; the columns are rebuilt from them afterwards,
        // and painting comes last so that it shows the new rows.
        columns->RebuildColumns();
        columns->RefreshColumns();
        paintScreen();
    }

    state.counters["columns"] = columns->GetNumColumns();
    manager->SetSearchText ({});
}

void browserPaint (benchmark::State& state)
{
    // The list and the columns are prepared once, outside the loop, which leaves only painting in
    // the measured time.
    manager->SetSearchText ({});
    manager->RebuildPresetList ("<All Collections>");
    columns->RebuildColumns();

    for (auto _ : state)
        paintScreen();

    state.counters["columns"] = columns->GetNumColumns();
}

} // namespace

int main (int argc, char** argv)
{
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    // The XDG variables take precedence over folders derived from the home directory, so they are
    // removed first. All of this comes before the processor and the database are created, since
    // the bench writes thousands of files into the user preset folder.
    halden::test::TempHome home;

    // Random interleaving mixes the repetitions of different benchmarks, so slow drift of the
    // machine is spread over all of them. It also means that a benchmark can follow any other,
    // which is why each one sets its own search text before measuring.
    if (! BenchSupport::Initialise (argc, argv, { "--benchmark_enable_random_interleaving=true" }))
        return 1;

    const int repetitions = BenchSupport::RepetitionsFrom (argc, argv, defaultRepetitions);
    int result = 0;

    {
        // Declared first in this block, the initialiser is destroyed last, after the processor,
        // the columns and their model. The exit code lives outside the block so that it can be
        // returned after that.
        const juce::ScopedJuceInitialiser_GUI juceInit;
        BenchFileLog log (home.getHome().getChildFile ("list-bench.log"));

        auto processor = halden::test::makeProcessor();
        manager = processor->GetCore()->GetPresetManager();
        auto db = PresetDB::GetInstance();

        // The scanner has to be stopped before the files are written, or it could work on the same
        // folder during the fill and the measurements. If it does not stop, the run ends here with
        // exit code 1.
        if (manager == nullptr || db == nullptr || ! db->StopScanner (60000))
        {
            std::printf ("no preset manager or database\n");
            return 1;
        }

        fillDatabase (*db);
        // The presets went straight into the database, so the manager's lists are rebuilt before
        // the count is printed.
        manager->RebuildPresetList ("<All Collections>");

        MultiColumnListBox presetColumns;
        PresetListBoxModel presetModel (processor->GetCore(), &presetColumns);
        presetColumns.SetModel (&presetModel);
        presetColumns.SetInset (1);
        // No window lays the component out, and paintScreen takes its image size from these
        // bounds.
        presetColumns.setSize (740, 600);
        columns = &presetColumns;
        std::printf ("# %d presets in %d categories, %d listed\n", numPresets, numCategories,
                     manager->GetCategoryCount ("<All Presets>"));

        // One iteration per repetition makes each sample a single key press or rebuild rather than
        // an average. Real time is used because the goal is the wait a user sees, and the single
        // repetitions are reported along with the aggregates.
        const auto configure = [] (benchmark::internal::Benchmark* b, int reps) {
            b->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1)->Repetitions (reps)->ReportAggregatesOnly (false);
        };

        configure (benchmark::RegisterBenchmark ("listRebuild/empty", rebuildEmpty), repetitions);
        configure (benchmark::RegisterBenchmark ("listSearch/firstChar", [] (benchmark::State& s) { typedChar (s, {}, "p"); }), repetitions);
        configure (benchmark::RegisterBenchmark ("listSearch/nextChar", [] (benchmark::State& s) { typedChar (s, "war", "warm"); }), repetitions);
        configure (benchmark::RegisterBenchmark ("listSearch/noMatch", [] (benchmark::State& s) { typedChar (s, "warm", "warmz"); }), repetitions);
        configure (benchmark::RegisterBenchmark ("listSearch/cleared", [] (benchmark::State& s) { typedChar (s, "p", {}); }), repetitions);
        configure (benchmark::RegisterBenchmark ("browserColumns/firstChar", browserFirstChar), repetitions);
        configure (benchmark::RegisterBenchmark ("browserColumns/paint", browserPaint), repetitions);

        // Colour codes are written only to a terminal, so redirected output stays plain text.
        MedianReporter reporter (::isatty (STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                          : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();
        // The reporter writes through std::cout and the summary through printf; flushing here
        // keeps the two in order.
        std::cout.flush();

        // The names must match the registered ones. A result may be empty, for instance when a
        // filter option leaves that benchmark out.
        const auto baseline = BenchSupport::MedianMs (reporter, "listRebuild/empty");
        const auto first = BenchSupport::MedianMs (reporter, "listSearch/firstChar");
        const auto next = BenchSupport::MedianMs (reporter, "listSearch/nextChar");
        const auto none = BenchSupport::MedianMs (reporter, "listSearch/noMatch");
        const auto cleared = BenchSupport::MedianMs (reporter, "listSearch/cleared");
        const auto browserChar = BenchSupport::MedianMs (reporter, "browserColumns/firstChar");
        const auto browserPaintMs = BenchSupport::MedianMs (reporter, "browserColumns/paint");
        std::optional<double> worst;
        // The verdict rests on the slowest typed step, with the baseline and the plain paint left
        // out. Medians of 4, 3, 2, 5 and 12 ms give 12, which meets the goal of 16; empty ones are
        // skipped.
        for (const auto& v : { first, next, none, cleared, browserChar })
            if (v && (! worst || *v > *worst))
                worst = v;

        std::printf ("\n# medians, wall-clock time; ratio = search step / full rebuild without search\n");
        BenchSupport::PrintLine ("list_rebuild_empty", baseline, " ms");
        BenchSupport::PrintLine ("list_search_first_char", first, " ms");
        BenchSupport::PrintLine ("list_search_next_char", next, " ms");
        BenchSupport::PrintLine ("list_search_no_match", none, " ms");
        BenchSupport::PrintLine ("list_search_cleared", cleared, " ms");
        BenchSupport::PrintLine ("browser_columns_first_char", browserChar, " ms");
        BenchSupport::PrintLine ("browser_columns_paint", browserPaintMs, " ms");
        BenchSupport::PrintLine ("ratio_first_char", BenchSupport::Ratio (first, baseline), "");
        BenchSupport::PrintLine ("ratio_next_char", BenchSupport::Ratio (next, baseline), "");
        BenchSupport::PrintLine ("ratio_no_match", BenchSupport::Ratio (none, baseline), "");
        BenchSupport::PrintLine ("ratio_cleared", BenchSupport::Ratio (cleared, baseline), "");
        std::printf ("# target: one typed character <= %.0f ms: %s\n", typedCharTargetMs,
                     ! worst ? "not measured" : (*worst <= typedCharTargetMs ? "met" : "MISSED"));
        std::fflush (stdout);

        // The shared pointers are cleared before the processor that owns the manager goes, and the
        // database handle is released while JUCE is still initialised.
        columns = nullptr;
        manager = nullptr;
        db.reset();
        processor.reset();
        // The exit code tells whether the baseline and the first character were measured, not
        // whether the goal was met: a missed goal still returns 0, while a filtered run without
        // either of the two returns 1.
        result = baseline && first ? 0 : 1;
    }

    return result;
}
