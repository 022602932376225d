// The demo engine's factory presets: the collection the build writes from the
// writer's tables (tools/factory-presets), its files' trees, each preset
// loaded into a real instance with the real demo engine, the sound each one
// makes, the writer itself, and the script that installs the collection
// (tools/install-demo-content.sh) for the standalone program.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/SafeFileIO.h"
#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"

#include "FactoryPresetWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#if defined(HALDEN_FACTORY_PRESETS_DIR) && defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
using FactoryPresets::PresetRow;
using halden::test::DemoSound;

const juce::String defaultStateLine ("Loading default state for control");

juce::File builtPresets()
{
    return juce::File (HALDEN_FACTORY_PRESETS_DIR);
}

juce::File builtCollection()
{
    return builtPresets().getChildFile (FactoryPresets::collectionName);
}

/** Every file and folder under a folder (hidden ones included), sorted by path. */
juce::Array<juce::File> filesUnder (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    files.sort();
    return files;
}

/** The relative paths and bytes of every file under a folder. */
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    for (const auto& file : filesUnder (folder))
    {
        juce::MemoryBlock bytes;

        if (file.existsAsFile())
            file.loadFileAsData (bytes);

        contents[file.getRelativePathFrom (folder)] = bytes;
    }

    return contents;
}

/** A preset file read as the product reads one: capped, then the bounded reader. */
juce::ValueTree readPreset (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (SafeFileIO::ReadFile (file, (juce::int64) 1 << 20, bytes).failed())
        return {};

    return SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::preset);
}

size_t numCategories()
{
    std::set<juce::String> categories;

    for (const auto& row : FactoryPresets::GetRows())
        categories.insert (row.category);

    return categories.size();
}

juce::File presetFileOf (const PresetRow& row)
{
    return FactoryPresets::GetPresetFile (builtPresets(), row);
}

/** What a row's setting sets in the engine's sound, by the setting's name. */
bool applySetting (DemoSound& sound, const juce::String& name, double value)
{
    const auto whole = (int) std::lround (value);
    const auto number = (float) value;

    if (name == "waveform")        sound.waveform = whole;
    else if (name == "fineTune")   sound.fineTune = number;
    else if (name == "cutoff")     sound.cutoff = number;
    else if (name == "resonance")  sound.resonance = number;
    else if (name == "attack")     sound.attack = std::max (number, 0.001f);
    else if (name == "decay")      sound.decay = std::max (number, 0.001f);
    else if (name == "sustain")    sound.sustain = number;
    else if (name == "release")    sound.release = std::max (number, 0.001f);
    else if (name == "drive")      sound.drive = number;
    else if (name == "volume")     sound.gain = number;
    else if (name == "mono")       sound.voiceMode = whole;
    else if (name == "voiceCount") sound.voiceCount = whole;
    else if (name == "octave")     sound.octave = whole;
    else if (name == "filterMode") sound.filterMode = whole;
    else if (name == "waveTable")  sound.waveTable = whole;
    else return false;

    return true;
}

void expectSameSound (const DemoSound& actual, const DemoSound& expected)
{
    EXPECT_EQ (actual.waveform, expected.waveform);
    EXPECT_EQ (actual.cutoff, expected.cutoff);
    EXPECT_EQ (actual.resonance, expected.resonance);
    EXPECT_EQ (actual.attack, expected.attack);
    EXPECT_EQ (actual.decay, expected.decay);
    EXPECT_EQ (actual.sustain, expected.sustain);
    EXPECT_EQ (actual.release, expected.release);
    EXPECT_EQ (actual.gain, expected.gain);
    EXPECT_EQ (actual.fineTune, expected.fineTune);
    EXPECT_EQ (actual.drive, expected.drive);
    EXPECT_EQ (actual.octave, expected.octave);
    EXPECT_EQ (actual.voiceMode, expected.voiceMode);
    EXPECT_EQ (actual.filterMode, expected.filterMode);
    EXPECT_EQ (actual.voiceCount, expected.voiceCount);
    EXPECT_EQ (actual.waveTable, expected.waveTable);
}

juce::String typeOf (const juce::var& v)
{
    return v.isDouble() ? "double" : v.isBool() ? "bool" : v.isInt() ? "int" : v.isString() ? "String"
         : v.isBinaryData() ? "binary" : "other";
}

/** Whether two values have the same type and, bit for bit, the same value. */
bool sameValue (const juce::var& a, const juce::var& b)
{
    if (typeOf (a) != typeOf (b))
        return false;

    if (a.isDouble())
        return (double) a == (double) b;

    if (a.isBinaryData())
        return *a.getBinaryData() == *b.getBinaryData();

    return a.toString() == b.toString();
}

juce::String describe (const juce::var& v)
{
    return typeOf (v) + " " + (v.isDouble() ? juce::String ((double) v, 17) : v.toString());
}

/** An instance with the demo engine installed in a private HOME. */
class FactoryPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halden::test::installModuleFile (home, halden::test::demoModuleFile());
        processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        ASSERT_NE (processor, nullptr);
        ASSERT_TRUE (processor->GetCore()->HasModule());
        container = processor->GetCore()->GetContainer();
        ASSERT_NE (container, nullptr);

        if (container->FindControlByName ("cutoff") == nullptr)
            GTEST_SKIP() << "the framework makes no controls yet";
    }

    juce::WeakReference<OxComponent> control (const char* name) { return container->FindControlByName (name); }

    /** The text a label shows; empty without the label. */
    juce::String labelText (const char* name)
    {
        auto c = control (name);
        auto* label = c != nullptr ? dynamic_cast<juce::Label*> (c->GetComponent()) : nullptr;
        return label != nullptr ? label->getText() : juce::String();
    }

    /** Applies a preset's panel state as loading a preset does, and waits for
        the labels, which take a restored text asynchronously. */
    void restore (const juce::ValueTree& panelState, const juce::String& patchName)
    {
        container->RestoreState (panelState);
        EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return labelText ("patchName") == patchName; }))
            << labelText ("patchName");
        halden::test::pumpMessagesFor (150); // the engine's timer reads the voice-count editor
    }

    DemoSound engineSound()
    {
        DemoSound sound;
        EXPECT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), sound));
        return sound;
    }

    /** Holds middle C (note 60) for half a second at 48 kHz: the mono output. */
    std::vector<float> renderNote() { return halden::test::renderNote (*processor, 50); }

    halden::test::TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxContainer* container = nullptr;
};

double rms (const std::vector<float>& samples, size_t from = 0)
{
    double sum = 0.0;

    for (size_t i = from; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];

    return samples.size() > from ? std::sqrt (sum / (double) (samples.size() - from)) : 0.0;
}

//==============================================================================
TEST (FactoryPresets, TheBuildWritesAtLeastTwelvePresetsInAtLeastThreeCategories)
{
    const auto& rows = FactoryPresets::GetRows();
    ASSERT_GE (rows.size(), 12u);

    // Exactly one file per row, at collection/category/name.haldenpreset,
    // and nothing else (hidden files included).
    std::set<juce::String> expected, categories;

    for (const auto& row : rows)
    {
        expected.insert (presetFileOf (row).getFullPathName());
        categories.insert (row.category);
    }

    EXPECT_GE (categories.size(), 3u);
    EXPECT_EQ (expected.size(), rows.size()) << "no two rows share a file";

    std::set<juce::String> found;

    for (const auto& file : filesUnder (builtPresets()))
        if (! file.isDirectory())
            found.insert (file.getFullPathName());

    EXPECT_EQ (found, expected);

    for (const auto& category : categories)
        EXPECT_TRUE (builtCollection().getChildFile (category).isDirectory()) << category;

    EXPECT_EQ (builtPresets().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "the collection's folder and nothing beside it";
}

TEST (FactoryPresets, EachFileHoldsThePresetTreeWithItsPropertiesAndChildrenInOrder)
{
    for (const auto& row : FactoryPresets::GetRows())
    {
        SCOPED_TRACE (row.name);
        const auto file = presetFileOf (row);
        const auto tree = readPreset (file);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getType().toString(), "main");

        // The whole file is the one tree, nothing before or after it.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        juce::MemoryOutputStream again;
        tree.writeToStream (again);
        EXPECT_EQ (again.getMemoryBlock(), bytes);

        // The five properties in order, with their types.
        const std::pair<const char*, const char*> properties[] = {
            { "preset_File_Version", "int" }, { "presetName", "String" }, { "presetType", "int" },
            { "optionalKeywords", "String" }, { "standaloneTempo", "double" }
        };
        ASSERT_EQ (tree.getNumProperties(), 5);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (tree.getPropertyName (i).toString(), properties[i].first);
            EXPECT_EQ (typeOf (tree[tree.getPropertyName (i)]), properties[i].second) << properties[i].first;
        }

        EXPECT_EQ ((int) tree["preset_File_Version"], 1);
        EXPECT_EQ (tree["presetName"].toString(), row.name);
        EXPECT_EQ ((int) tree["presetType"], 2) << "every factory preset is an instrument's";
        EXPECT_EQ ((int) tree["presetType"], row.type);
        EXPECT_EQ (tree["optionalKeywords"].toString(), row.keywords);
        EXPECT_TRUE (tree["optionalKeywords"].toString().isNotEmpty());
        const double tempo = tree["standaloneTempo"];
        EXPECT_TRUE (tempo >= 1.0 && tempo <= 450.0) << tempo;

        // "pd", "mpe", "mappings": no "cables", the product has no cable manager.
        ASSERT_EQ (tree.getNumChildren(), 3);
        EXPECT_EQ (tree.getChild (0).getType().toString(), "pd");
        EXPECT_EQ (tree.getChild (1).getType().toString(), "mpe");
        EXPECT_EQ (tree.getChild (2).getType().toString(), "mappings");

        const auto pd = tree.getChild (0);
        ASSERT_GT (pd.getNumProperties(), 0);
        EXPECT_EQ (pd.getPropertyName (pd.getNumProperties() - 1).toString(), "ModuleStateData");
        const auto* blob = pd["ModuleStateData"].getBinaryData();
        ASSERT_NE (blob, nullptr);
        DemoSound sound;
        EXPECT_TRUE (halden::test::readSoundBlob (*blob, sound)) << "the engine's own blob";
        EXPECT_EQ (blob->getSize(), 68u) << "the blob the engine writes today";
        EXPECT_EQ (pd.getNumChildren(), 0);

        const auto mpe = tree.getChild (1);
        ASSERT_EQ (mpe.getNumProperties(), 2);
        EXPECT_EQ (mpe.getPropertyName (0).toString(), "pitchBendRange");
        EXPECT_EQ (mpe.getPropertyName (1).toString(), "usesPitchBend");
        EXPECT_TRUE (mpe["pitchBendRange"].isInt());
        EXPECT_EQ ((int) mpe["pitchBendRange"], 48);
        EXPECT_TRUE (mpe["usesPitchBend"].isBool());
        EXPECT_TRUE ((bool) mpe["usesPitchBend"]);
        ASSERT_EQ (mpe.getNumChildren(), 1);
        EXPECT_EQ (mpe.getChild (0).getType().toString(), "controls");
        EXPECT_EQ (mpe.getChild (0).getNumChildren(), 0);

        const auto mappings = tree.getChild (2);
        EXPECT_EQ (mappings.getNumChildren(), 0);
        EXPECT_EQ (mappings.getNumProperties(), 0);
    }
}

//==============================================================================
TEST_F (FactoryPresetsTest, EachPresetRestoresOnARealInstanceWithTheValuesOfItsRow)
{
    // The extension the files carry is the one the processor gives the framework.
    EXPECT_EQ (OxPrefs::getInstance()->presetFileExtension, FactoryPresets::presetExtension);

    // The log line a preset that lacks a control's value causes is heard here.
    {
        halden::test::LogCapture log;
        auto lacking = readPreset (presetFileOf (FactoryPresets::GetRows().front())).getChild (0).createCopy();
        lacking.removeProperty ("cutoff", nullptr);
        container->RestoreState (lacking);
        EXPECT_TRUE (log.contains (defaultStateLine + " 'cutoff'")) << log.snapshot().joinIntoString ("\n");
    }

    const char* const filterToggles[] = { "filterLowPass", "filterBandPass", "filterHighPass" };

    for (const auto& row : FactoryPresets::GetRows())
    {
        SCOPED_TRACE (row.name);
        const auto tree = readPreset (presetFileOf (row));
        const auto pd = tree.getChildWithName ("pd");
        ASSERT_TRUE (pd.isValid());

        halden::test::LogCapture log;
        restore (pd, row.name);

        for (const auto& line : log.snapshot())
            EXPECT_FALSE (line.contains (defaultStateLine)) << line;

        // The engine's own state: its defaults with the row's settings.
        DemoSound expected;

        for (const auto& setting : row.settings)
            EXPECT_TRUE (applySetting (expected, setting.name, setting.value)) << setting.name;

        expectSameSound (engineSound(), expected);

        // The controls: each setting that names one shows its value.
        for (const auto& setting : row.settings)
        {
            const juce::String name (setting.name);

            if (name == "filterMode")
            {
                for (int mode = 0; mode < 3; ++mode)
                    EXPECT_EQ (control (filterToggles[mode])->GetValue(), mode == (int) setting.value ? 1.0 : 0.0)
                        << filterToggles[mode];
            }
            else if (name == "voiceCount")
            {
                EXPECT_EQ (labelText ("voiceCount"), juce::String ((int) setting.value));
            }
            else if (auto c = control (setting.name))
            {
                EXPECT_NEAR (c->GetValue(), setting.value, 1.0e-6 * std::max (1.0, std::abs (setting.value))) << name;
            }
            else
            {
                EXPECT_TRUE (name == "octave" || name == "waveTable") << name << " names no control";
            }
        }

        EXPECT_EQ (labelText ("patchName"), row.name) << "the panel's title names the preset";

        // The panel saves the same state again: the file holds it in the
        // controls' own form (names, order, types and values).
        juce::ValueTree saved ("pd");
        container->SaveState (saved);
        ASSERT_EQ (saved.getNumProperties(), pd.getNumProperties());

        for (int i = 0; i < pd.getNumProperties(); ++i)
        {
            const auto name = pd.getPropertyName (i);
            EXPECT_EQ (saved.getPropertyName (i), name) << i;
            EXPECT_TRUE (sameValue (saved[name], pd[name]))
                << name.toString() << ": saved " << describe (saved[name]) << ", in the file " << describe (pd[name]);
        }
    }
}

TEST_F (FactoryPresetsTest, EachPresetSoundsAndSoundsUnlikeEveryOther)
{
    const auto& rows = FactoryPresets::GetRows();
    std::vector<std::vector<float>> sounds;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        restore (readPreset (presetFileOf (row)).getChildWithName ("pd"), row.name);
        sounds.push_back (renderNote());

        const auto& s = sounds.back();
        const auto peak = std::abs (*std::max_element (s.begin(), s.end(), [] (float a, float b)
                                                      { return std::abs (a) < std::abs (b); }));
        // Heard (the slowest pads have risen a quarter of their way after
        // half a second), and a single note far from clipping.
        EXPECT_GT (peak, 0.02f);
        EXPECT_GT (rms (s), 0.002);
        EXPECT_LT (peak, 0.5f);
    }

    // Every pair differs by a good part of the louder one's level.
    for (size_t a = 0; a < sounds.size(); ++a)
    {
        for (size_t b = a + 1; b < sounds.size(); ++b)
        {
            std::vector<float> difference (sounds[a].size());

            for (size_t i = 0; i < difference.size(); ++i)
                difference[i] = sounds[a][i] - sounds[b][i];

            EXPECT_GT (rms (difference), 0.25 * std::max (rms (sounds[a]), rms (sounds[b])))
                << rows[a].name << " and " << rows[b].name;
        }
    }
}

//==============================================================================
/** Runs a program with the given extra environment; its output and its exit
    status (a shell reports the status of the command it ran, 128 + the
    signal for a killed one). */
struct Run
{
    int status = -1;
    juce::String output;
};

Run runWithEnvironment (const juce::StringArray& environment, const juce::StringArray& command)
{
    juce::StringArray args { "/usr/bin/env" };
    args.addArray (environment);
    args.addArray ({ "bash", "-c", "\"$@\"; echo \"exit status $?\"", "run" });
    args.addArray (command);

    juce::ChildProcess child;
    Run run;

    if (! child.start (args))
        return run;

    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    const auto last = run.output.fromLastOccurrenceOf ("exit status ", false, false).trim();

    if (last.containsOnly ("0123456789") && last.isNotEmpty())
        run.status = last.getIntValue();

    return run;
}

TEST (FactoryPresetWriter, WritesTheSameBytesEveryRunWithoutADisplay)
{
    halden::test::TempHome home;
    const auto first = home.getHome().getChildFile ("first"), second = home.getHome().getChildFile ("second");

    // Without any display variables: the writer opens no window.
    const juce::StringArray noDisplay { "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XAUTHORITY" };
    const auto one = runWithEnvironment (noDisplay, { HALDEN_FACTORY_PRESET_WRITER, "--output", first.getFullPathName() });
    const auto two = runWithEnvironment (noDisplay, { HALDEN_FACTORY_PRESET_WRITER, "--output", second.getFullPathName() });
    ASSERT_EQ (one.status, 0) << one.output;
    ASSERT_EQ (two.status, 0) << two.output;

    const auto contents = contentsOf (first);
    EXPECT_EQ (contents.size(), FactoryPresets::GetRows().size() + numCategories() + 1)
        << "the files, their categories and the collection";
    EXPECT_TRUE (contents == contentsOf (second));
    EXPECT_TRUE (contents == contentsOf (builtPresets())) << "the build's collection is the same";

    // A second run into the same folder replaces what it holds: nothing of
    // an earlier table stays, and nothing is left beside it.
    ASSERT_TRUE (first.getChildFile ("Old Collection").createDirectory().wasOk());
    ASSERT_TRUE (first.getChildFile (FactoryPresets::collectionName).getChildFile ("Bass/Gone.haldenpreset").create().wasOk());
    const auto three = runWithEnvironment (noDisplay, { HALDEN_FACTORY_PRESET_WRITER, "--output", first.getFullPathName() });
    ASSERT_EQ (three.status, 0) << three.output;
    EXPECT_TRUE (contentsOf (first) == contents);
    EXPECT_EQ (home.getHome().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".first*"), 0)
        << "no staging folder left";
}

TEST (FactoryPresetWriter, RefusesRowsItCannotWriteFaithfully)
{
    using FactoryPresets::Setting;

    struct Case
    {
        const char* why;
        PresetRow row;
    };

    const Case refused[] = {
        { "an unknown value", { "A", "Bass", 2, "k", { { "cutof", 100 } } } },
        { "a button", { "A", "Bass", 2, "k", { { "panic", 1 } } } },
        { "a value given twice", { "A", "Bass", 2, "k", { { "cutoff", 100 }, { "cutoff", 200 } } } },
        { "below the range", { "A", "Bass", 2, "k", { { "cutoff", 19 } } } },
        { "above the range", { "A", "Bass", 2, "k", { { "sustain", 1.01 } } } },
        { "not a number", { "A", "Bass", 2, "k", { { "drive", std::nan ("") } } } },
        { "a fraction of a whole value", { "A", "Bass", 2, "k", { { "octave", 0.5 } } } },
        { "a dot name", { "..", "Bass", 2, "k", {} } },
        { "a blank name", { " ", "Bass", 2, "k", {} } },
        { "a hidden name", { ".A", "Bass", 2, "k", {} } },
        { "a separator", { "A/B", "Bass", 2, "k", {} } },
        { "an empty category", { "A", "", 2, "k", {} } },
        { "an unknown type", { "A", "Bass", 3, "k", {} } }
    };

    for (const auto& c : refused)
    {
        const auto result = FactoryPresets::CheckRows ({ c.row });
        EXPECT_TRUE (result.failed()) << c.why;
    }

    // Two presets of one name in a category, in any letter case.
    EXPECT_TRUE (FactoryPresets::CheckRows ({ { "Deep", "Bass", 2, "", {} }, { "deep", "bass", 2, "", {} } }).failed());
    EXPECT_TRUE (FactoryPresets::CheckRows ({ { "Deep", "Bass", 2, "", {} }, { "Deep", "Pad", 2, "", {} } }).wasOk());

    // A range's end is the control's end: 0.001 s is the attack knob's minimum.
    SoundParameters sound;
    ASSERT_TRUE (FactoryPresets::MakeSound ({ "A", "Bass", 2, "", { { "attack", 0.001 } } }, sound).wasOk());
    juce::ValueTree pd ("pd");
    ASSERT_TRUE (FactoryPresets::MakePanelState ({ "A", "Bass", 2, "", { { "attack", 0.001 } } }, pd).wasOk());
    EXPECT_EQ ((double) pd["attack"], (double) SoundParameters::GetRange (SoundParameters::Field::attack).minimum);

    EXPECT_TRUE (FactoryPresets::CheckRows (FactoryPresets::GetRows()).wasOk());
}

//==============================================================================
/** A config folder (what $HOME/.config is to JUCE) and the script's paths in it. */
struct InstallTarget
{
    explicit InstallTarget (const juce::File& folder) : config (folder.getChildFile (".config")) {}

    juce::File product() const { return config.getChildFile ("Velmora/Halden"); }
    juce::File factory() const { return product().getChildFile ("Factory Presets"); }
    juce::File collection() const { return factory().getChildFile (FactoryPresets::collectionName); }
    juce::File module() const { return product().getChildFile ("Plugin/plugindatafile"); }

    Run install (const juce::StringArray& environment = {}) const
    {
        return runWithEnvironment (environment, { HALDEN_INSTALL_DEMO_CONTENT, HALDEN_BINARY_DIR,
                                                  config.getFullPathName() });
    }

    juce::File config;
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

TEST (InstallDemoContent, InstallsTheCollectionAndTheModuleIntoAnEmptyProductFolder)
{
    halden::test::TempHome home;
    const InstallTarget target (home.getHome());

    const auto run = target.install();
    ASSERT_EQ (run.status, 0) << run.output;

    EXPECT_TRUE (contentsOf (target.collection()) == contentsOf (builtCollection()));
    EXPECT_EQ (contentsOf (target.collection()).size(), FactoryPresets::GetRows().size() + numCategories());
    EXPECT_EQ (target.factory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "the collection and nothing else, no temporary copy either";
    EXPECT_EQ (bytesOf (target.module()), bytesOf (halden::test::demoModuleFile()));
    EXPECT_EQ (target.module().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Every file as the product reads it.
    for (const auto& row : FactoryPresets::GetRows())
        EXPECT_TRUE (readPreset (FactoryPresets::GetPresetFile (target.factory(), row)).hasType ("main")) << row.name;
}

TEST (InstallDemoContent, LeavesAnInstalledCollectionAndModuleAlone)
{
    halden::test::TempHome home;
    const InstallTarget target (home.getHome());

    // An installed collection the user changed, another collection, a module.
    const auto edited = target.collection().getChildFile ("Bass/Deep Sub.haldenpreset");
    ASSERT_TRUE (edited.create().wasOk());
    ASSERT_TRUE (edited.replaceWithText ("the user's own"));
    const auto other = target.factory().getChildFile ("Other Collection/Pad/Wide.haldenpreset");
    ASSERT_TRUE (other.create().wasOk());
    ASSERT_TRUE (target.module().create().wasOk());
    ASSERT_TRUE (target.module().replaceWithText ("another module"));
    const auto before = contentsOf (target.product());

    const auto run = target.install();
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_TRUE (contentsOf (target.product()) == before) << run.output;
}

TEST (InstallDemoContent, AnInterruptedCopyNeverShowsUnderTheFinalName)
{
    halden::test::TempHome home;
    const InstallTarget target (home.getHome());

    // A cp that copies a folder only in part and then fails, or kills the
    // script that called it, and records whether the final name was there
    // while it copied. Copies of single files (the module) it leaves to cp.
    const auto bin = home.getHome().getChildFile ("bin");
    const auto record = home.getHome().getChildFile ("record");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const auto cp = bin.getChildFile ("cp");
    ASSERT_TRUE (cp.replaceWithText ("#!/bin/bash\n"
                                     "if [ \"$1\" != \"-R\" ]; then exec /bin/cp \"$@\"; fi\n"
                                     "if [ -e \"$FINAL\" ]; then echo visible >> \"$RECORD\"; else echo absent >> \"$RECORD\"; fi\n"
                                     "first=\"$(ls \"$3\" | head -n 1)\"\n"
                                     "/bin/cp -R -- \"$3/$first\" \"$4/\"\n"
                                     "if [ \"$MODE\" = kill ]; then kill -KILL \"$PPID\"; fi\n"
                                     "exit 1\n",
                                     false, false, "\n"));
    ASSERT_TRUE (cp.setExecutePermission (true));

    const auto environment = [&] (const char* mode)
    {
        return juce::StringArray { "PATH=" + bin.getFullPathName() + ":/usr/bin:/bin", "FINAL=" + target.collection().getFullPathName(),
                                   "RECORD=" + record.getFullPathName(), juce::String ("MODE=") + mode };
    };

    const auto visibleEntries = [&]
    {
        return target.factory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                            | juce::File::ignoreHiddenFiles, "*");
    };

    // A copy that fails: the script fails, nothing shows and its copy is gone.
    auto run = target.install (environment ("fail"));
    EXPECT_NE (run.status, 0) << run.output;
    EXPECT_FALSE (target.collection().exists());
    EXPECT_EQ (visibleEntries(), 0);
    EXPECT_EQ (target.factory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
    EXPECT_TRUE (target.module().existsAsFile()) << "the module went in before";

    // A script killed while it copies: nothing shows under the final name
    // (its half copy stays hidden), and the next run installs it whole.
    run = target.install (environment ("kill"));
    EXPECT_EQ (run.status, 128 + 9) << run.output;
    EXPECT_FALSE (target.collection().exists());
    EXPECT_EQ (visibleEntries(), 0);

    EXPECT_EQ (record.loadFileAsString(), "absent\nabsent\n");

    run = target.install();
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_TRUE (contentsOf (target.collection()) == contentsOf (builtCollection()));
    EXPECT_EQ (visibleEntries(), 1);
}
} // namespace

#else

TEST (FactoryPresets, NeedTheFactoryPresetBuild)
{
    GTEST_SKIP() << "built without the factory presets";
}

#endif
