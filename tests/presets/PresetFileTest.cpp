// Preset files: the tree a preset file holds, the standalone tempo it
// carries, the current preset named in the plug-in state, a preset saved by
// one instance with the real demo engine and loaded by another, files from
// outside that must be refused without touching the patch, and saves killed
// half-way.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/SafeFileIO.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/formats/SafeValueTreeReader.h"
#include "editor/GuiManager.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEAssignment.h"
#include "mapping/MPEManager.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <random>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
using halden::test::DemoSound;

using halden::test::childTypes;
using halden::test::propertyNames;

// This is the same form ReplacePresetFile puts on disk, so its result can be compared with a file
// byte for byte or written out as one.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The channel and range are fixed, so two mappings from this helper differ only in control, scope
// and number and can be compared as whole values.
ControlMapping mapping (const juce::String& control, bool global, int number)
{
    ControlMapping m;
    m.controlName = control;
    m.global = global;
    m.type = ControlMapping::controller;
    m.channel = 1;
    m.number = number;
    m.minimum = 0.25;
    m.maximum = 0.75;
    return m;
}

// An undo step that changes nothing. It exists so that the history has an entry whose survival or
// removal can be seen.
struct NoteAction : public juce::UndoableAction
{
    bool perform() override { return true; }
    bool undo() override { return true; }
};

/** An instance with the demo engine installed in a private HOME. */
class PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine must be installed before make(), since the core is expected to have its
        // module as soon as the processor exists.
        halden::test::installModuleFile (home, halden::test::demoModuleFile());
        processor = make();
        ASSERT_NE (processor, nullptr);
        ASSERT_TRUE (processor->GetCore()->HasModule());
        core = processor->GetCore();
        presets = core->GetPresetManager();
        ASSERT_NE (presets, nullptr);

        // Skipping inside SetUp also keeps the test body from running, so the tests can look up
        // "cutoff" and the other controls directly.
        if (core->GetContainer()->FindControlByName ("cutoff") == nullptr)
            GTEST_SKIP() << "the framework makes no controls yet";
    }

    void TearDown() override
    {
        // The processor is destroyed after TearDown, along with the fixture's members, so messages
        // still waiting are handled while it is alive.
        halden::test::pumpMessagesFor (20);
    }

    // The instance is made as a VST3 plug-in. A test about the standalone program has to switch
    // that on itself.
    static std::unique_ptr<OxpluginAudioProcessor> make()
    {
        auto p = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        halden::test::pumpMessagesFor (50);
        return p;
    }

    juce::File userFolder() const
    {
        return juce::File (PresetDB::GetInstance()->GetUserPresetFolder());
    }

    juce::File factoryFolder() const
    {
        return juce::File (PresetDB::GetInstance()->GetFactoryPresetFolder());
    }

    /** Gives the instance a sound of its own through the engine. */
    void setSound (OxpluginAudioProcessor& p, const DemoSound& sound)
    {
        // The sound enters through the module's own RestoreState, so what the tests read back
        // later has passed through the real engine.
        const auto blob = halden::test::soundBlob (sound);
        p.GetCore()->module->RestoreState (blob.getData(), (int) blob.getSize());
        halden::test::pumpMessagesFor (50);
    }

    /** An MPE assignment on a control of the panel. */
    void assignMpe (OxCore& c, const char* control, int dimension)
    {
        MPEAssignment assignment;
        assignment.dimension = dimension;
        assignment.minimum = 0.1;
        assignment.maximum = 0.9;
        assignment.amount = 0.5;
        assignment.polarity = 1;
        assignment.curve = 0.25f;
        auto target = c.GetContainer()->FindControlByName (control);
        // A failure here ends only this helper, not the calling test; the check keeps the next
        // line from using a null control.
        ASSERT_NE (target, nullptr);
        target->SetMPEAssignment (&assignment);
    }

    // What is written is read back with the same reader and limits as a preset, so a test sees the
    // tree as a loader would. A failed write is reported, but the read is still tried.
    juce::ValueTree writtenTree (const PresetInfo& info)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (presets->WritePresetFile (out, info));
        return SafeValueTreeReader::ReadFromData (out.getData(), out.getDataSize(), SafeValueTreeReader::Budgets::preset);
    }

    // The order of the members matters: they are destroyed from the bottom up, so the processor
    // goes before the home folder its files lie in. The two raw pointers belong to the processor.
    halden::test::TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    PresetManager* presets = nullptr;
};

TEST_F (PresetFileTest, TheFileHoldsTheFivePropertiesAndThePanelMpeAndPresetMappingsInOrder)
{
    core->standaloneTempo = 133.5;
    assignMpe (*core, "cutoff", 2);
    auto* mappings = core->GetControlMappingManager();
    mappings->AddMapping (mapping ("cutoff", true, 7));       // global: position 0
    mappings->AddMapping (mapping ("resonance", false, 21));  // the preset's: position 1

    PresetInfo info;
    info.name = "Glass";
    info.presetType = 2;
    info.keywords = "bright warm";
    const auto tree = writtenTree (info);

    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "main");
    // The properties are compared in order as well as by name, so a new or moved property in the
    // file format shows up here.
    EXPECT_EQ (propertyNames (tree),
               juce::StringArray ("preset_File_Version", "presetName", "presetType", "optionalKeywords", "standaloneTempo"));
    // The stored type counts too. A "1" kept as text would convert to the same number, but would
    // fail this check.
    EXPECT_TRUE (tree["preset_File_Version"].isInt());
    EXPECT_EQ ((int) tree["preset_File_Version"], 1);
    EXPECT_EQ (tree["presetName"].toString(), "Glass");
    EXPECT_TRUE (tree["presetType"].isInt());
    EXPECT_EQ ((int) tree["presetType"], 2);
    EXPECT_EQ (tree["optionalKeywords"].toString(), "bright warm");
    EXPECT_TRUE (tree["standaloneTempo"].isDouble());
    EXPECT_EQ ((double) tree["standaloneTempo"], 133.5);

    // No cable manager: three children, "mappings" the third.
    EXPECT_EQ (childTypes (tree), juce::StringArray ("pd", "mpe", "mappings"));

    const auto pd = tree.getChildWithName ("pd");
    ASSERT_NE (pd["ModuleStateData"].getBinaryData(), nullptr);
    // The panel's blob must equal the module's state exactly, byte for byte.
    EXPECT_EQ (*pd["ModuleStateData"].getBinaryData(), halden::test::moduleSound (*processor));

    const auto mpe = tree.getChildWithName ("mpe");
    EXPECT_EQ (propertyNames (mpe), juce::StringArray ("pitchBendRange", "usesPitchBend"));
    // No test step has set the pitch bend range, so 48 is the default.
    EXPECT_EQ ((int) mpe["pitchBendRange"], 48);
    const auto controls = mpe.getChildWithName ("controls");
    ASSERT_EQ (controls.getNumChildren(), 1);
    EXPECT_EQ (controls.getChild (0)["control"].toString(), "cutoff");
    EXPECT_EQ ((int) controls.getChild (0)["dimension"], 2);

    // A preset file never carries the global mappings: the preset's keeps
    // its position in the list.
    const auto written = tree.getChildWithName ("mappings");
    // The child's name comes from the mapping's index in the full list, not from its place among
    // those written. The global mapping held index 0 and is left out, so the file starts with
    // "c_1".
    EXPECT_EQ (childTypes (written), juce::StringArray ("c_1"));
    EXPECT_EQ (written.getChild (0)["control"].toString(), "resonance");
    EXPECT_EQ ((int) written.getChild (0)["number"], 21);

    // The plug-in state's "pt" carries all of them.
    const auto state = halden::test::getState (*processor);
    // Taken together with the check above, this shows that global mappings stay with the session
    // and do not travel with a preset.
    EXPECT_EQ (childTypes (state.getChildWithName ("pt").getChildWithName ("mappings")), juce::StringArray ("c_0", "c_1"));
}

TEST_F (PresetFileTest, AWrittenFileReadBackRestoresItsPropertiesMpeAndMappingsButKeepsGlobalMappings)
{
    assignMpe (*core, "resonance", 1);
    auto* mappings = core->GetControlMappingManager();
    mappings->AddMapping (mapping ("cutoff", false, 74));

    PresetInfo info;
    info.name = "Round Trip";
    info.presetType = 1;
    info.keywords = "one two";
    juce::MemoryOutputStream out;
    ASSERT_TRUE (presets->WritePresetFile (out, info));

    // Another state in between: a global mapping, no MPE, another preset mapping.
    core->GetMPEManager()->ClearAll (false);
    // The list is emptied first, so "cutoff" can return only from the written data. The global
    // "drive" should survive the load and the preset's "volume" should be replaced.
    mappings->ClearMappings();
    mappings->AddMapping (mapping ("drive", true, 1));
    mappings->AddMapping (mapping ("volume", false, 2));
    // An empty current record makes sure that the name, type and keywords checked below come from
    // the stream.
    presets->SetCurrentPreset ({});

    // The last argument tells the stream not to copy the data, so out has to stay alive and
    // unchanged while in is read.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (presets->ReadPresetStream (in, false));

    const auto current = presets->GetCurrentPreset();
    EXPECT_EQ (current.name, "Round Trip");
    // The file holds no display name of its own, so it is taken from the preset's name.
    EXPECT_EQ (current.displayName, "Round Trip");
    EXPECT_EQ (current.presetType, 1);
    EXPECT_EQ (current.keywords, "one two");

    EXPECT_EQ (core->GetMPEManager()->GetNumAssignments(), 1);
    auto resonance = core->GetContainer()->FindControlByName ("resonance");
    ASSERT_NE (resonance, nullptr);
    ASSERT_NE (resonance->GetMPEAssignment(), nullptr);
    EXPECT_EQ (resonance->GetMPEAssignment()->dimension, 1);
    EXPECT_EQ (resonance->GetMPEAssignment()->curve, 0.25f);

    juce::Array<ControlMapping> expected;
    // The surviving global mapping keeps its place and the file's mapping follows it. "volume" was
    // a preset mapping and is gone.
    expected.add (mapping ("drive", true, 1), mapping ("cutoff", false, 74));
    EXPECT_EQ (mappings->GetMappings(), expected);
}

TEST_F (PresetFileTest, UnusableMpeEntriesAndMappingsInAFileAreLoggedAndSkipped)
{
    auto tree = writtenTree ({});
    auto mpe = tree.getChildWithName ("mpe");
    // A range far too large is limited to the maximum and the rest of the file is still read,
    // whereas the unusable entries below are dropped one by one.
    mpe.setProperty ("pitchBendRange", 100000, nullptr);
    auto controls = mpe.getChildWithName ("controls");

    // Builds an entry that is valid apart from the one property given, so a skipped entry has a
    // single cause. The name is counted on from the children already there.
    const auto entry = [&controls] (const juce::var& control, const char* key, const juce::var& value)
    {
        juce::ValueTree e ("a_" + juce::String (controls.getNumChildren()));
        e.setProperty ("control", control, nullptr);
        e.setProperty ("dimension", 1, nullptr);
        e.setProperty (key, value, nullptr);
        controls.appendChild (e, nullptr);
    };

    entry ("cutoff", "curve", 0.5);                                        // kept
    entry ("no such control", "curve", 0.5);
    entry ("", "curve", 0.5);
    // NaN fails every ordinary comparison, so a plain range test written the wrong way round would
    // let it through.
    entry ("resonance", "min", std::numeric_limits<double>::quiet_NaN());
    entry ("drive", "amount", "a text");

    auto mappings = tree.getChildWithName ("mappings");

    // The number starts at 10 and key is set last, so a case such as "number" 128 replaces the
    // valid value and does not add a second one.
    const auto child = [&mappings] (const juce::var& control, const char* key, const juce::var& value)
    {
        juce::ValueTree c ("c_" + juce::String (mappings.getNumChildren()));
        c.setProperty ("control", control, nullptr);
        c.setProperty ("number", 10, nullptr);
        c.setProperty (key, value, nullptr);
        mappings.appendChild (c, nullptr);
    };

    // Channels run from 1 to 16. The highest is kept here and 17 is refused below, which fixes the
    // limit from both sides.
    child ("cutoff", "channel", 16);                                       // kept
    child ("", "channel", 1);
    child ("cutoff", "channel", 17);
    child ("cutoff", "type", 9);
    child ("cutoff", "number", 128);
    child ("cutoff", "min", -0.5);
    child ("cutoff", "max", std::numeric_limits<double>::infinity());
    child ("cutoff", "channel", "one");
    mappings.appendChild (juce::ValueTree ("other"), nullptr);            // not a mapping

    halden::test::LogCapture log;
    // Unusable entries do not make the load fail; the rest of the preset is applied.
    ASSERT_TRUE (presets->LoadPreset (tree, false));

    EXPECT_EQ (core->GetMPEManager()->GetPitchBendRange(), MPEManager::maxPitchBendRange);
    EXPECT_EQ (core->GetMPEManager()->GetNumAssignments(), 1);
    // One assignment is left, and it sits on "cutoff", the single valid entry of the five.
    EXPECT_NE (core->GetContainer()->FindControlByName ("cutoff")->GetMPEAssignment(), nullptr);
    EXPECT_TRUE (log.contains ("MPE assignment skipped: 'no such control'")) << log.snapshot().joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("MPE assignment skipped: 'resonance'"));
    EXPECT_TRUE (log.contains ("MPE assignment skipped: 'drive'"));

    const auto kept = core->GetControlMappingManager()->GetMappings();
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].channel, 16);
    // Seven are counted: the empty control, channel 17, type 9, number 128, the negative minimum,
    // the infinite maximum and the channel given as text. The child called "other" is passed over
    // without being counted.
    EXPECT_TRUE (log.contains ("ReadMappings: skipped 7 unusable mapping(s)")) << log.snapshot().joinIntoString ("\n");
}

//==============================================================================
struct TempoCase
{
    // These texts contain spaces, so they serve as messages for a failed check and not as test
    // names.
    const char* what;
    juce::var tempo;        // void: no property
    bool standalone;
    double expected;        // the tempo after the load (it starts at 99)
};

class PresetTempoTest : public PresetFileTest, public ::testing::WithParamInterface<TempoCase> {};

TEST_P (PresetTempoTest, OnlyTheStandaloneProgramAppliesATempoFrom1To450)
{
    const auto& c = GetParam();
    // The pointer keeps the standalone setting in force until the test ends. In the plug-in cases
    // it stays null.
    std::unique_ptr<halden::test::ScopedStandaloneProgram> standalone;

    if (c.standalone)
        standalone = std::make_unique<halden::test::ScopedStandaloneProgram>();

    auto tree = writtenTree ({});
    // The tree was just written with a tempo of its own. Removing it first makes a void case a
    // file that really lacks the property.
    tree.removeProperty ("standaloneTempo", nullptr);

    if (! c.tempo.isVoid())
        tree.setProperty ("standaloneTempo", c.tempo, nullptr);

    // None of the cases uses 99, so finding it after the load means the tempo was left alone.
    core->standaloneTempo = 99.0;
    EXPECT_TRUE (presets->LoadPreset (tree, false)) << c.what;
    EXPECT_EQ (core->standaloneTempo.load(), c.expected) << c.what;
}

// Both ends belong to the range: 1.0 and 450.0 are applied, while 0.5 and 451.0 leave 99. An
// integer 140 is accepted as 140.0, but the text "120" is not converted. The plug-in cases use
// valid tempos, so only the kind of program can be the reason they are ignored.
INSTANTIATE_TEST_SUITE_P (Tempi, PresetTempoTest, ::testing::Values (
    TempoCase { "0.5 below the range", 0.5, true, 99.0 },
    TempoCase { "1.0 the lowest", 1.0, true, 1.0 },
    TempoCase { "450.0 the highest", 450.0, true, 450.0 },
    TempoCase { "451.0 above the range", 451.0, true, 99.0 },
    TempoCase { "an integer tempo", 140, true, 140.0 },
    TempoCase { "a text", "120", true, 99.0 },
    TempoCase { "no tempo", juce::var(), true, 99.0 },
    TempoCase { "a plug-in, in range", 150.0, false, 99.0 },
    TempoCase { "a plug-in, the lowest", 1.0, false, 99.0 }));

//==============================================================================
struct CurrentPresetCase
{
    const char* what;
    const char* fileLocation;   // nullptr: the property is missing
    // Here too nullptr leaves the property out, which differs from an empty string: the field then
    // keeps its earlier value.
    const char* location;
    const char* expected;
};

class CurrentPresetChunkTest : public PresetFileTest, public ::testing::WithParamInterface<CurrentPresetCase> {};

TEST_P (CurrentPresetChunkTest, LocationIsReadAfterFileLocationAndWins)
{
    const auto& c = GetParam();

    PresetInfo before;
    before.name = "Before";
    before.location = "/before/Before.haldenpreset";
    before.presetID = "0123456789abcdef0123456789abcdef";
    before.category = "Bass";
    // The record is set before the state is taken, so the "curpreset" child is written from known
    // values.
    presets->SetCurrentPreset (before);

    auto state = halden::test::getState (*processor);
    auto current = state.getChildWithName ("curpreset");
    ASSERT_TRUE (current.isValid());
    // "file_location" stands before "location", the order the reading test relies on.
    EXPECT_EQ (propertyNames (current),
               juce::StringArray ("file_location", "preset_ID", "displayName", "name", "category", "collection",
                                  "keywords", "location", "presetType", "bIsDeletedFactoryPreset", "bIsEditedFactoryPreset"));

    // Both locations are removed before either is set again, so "file_location" comes first when
    // both are present. The category is removed in all four cases to test a missing field.
    current.removeProperty ("file_location", nullptr);
    current.removeProperty ("location", nullptr);
    current.removeProperty ("category", nullptr);

    if (c.fileLocation != nullptr)
        current.setProperty ("file_location", c.fileLocation, nullptr);

    if (c.location != nullptr)
        current.setProperty ("location", c.location, nullptr);

    // A state restored into the same instance: fields the chunk lacks keep their value.
    presets->SetCurrentPreset (before);
    halden::test::setState (*processor, state);
    halden::test::pumpMessagesFor (50);

    const auto after = presets->GetCurrentPreset();
    // With both properties present, "/a/File.haldenpreset" is read first and then replaced by
    // "/b/Location.haldenpreset". With neither, the path set before the restore remains.
    EXPECT_EQ (after.location, juce::String (c.expected)) << c.what;
    // The ID was left in the chunk, so it comes back unchanged next to the altered location.
    EXPECT_EQ (after.presetID, before.presetID);
    // "pt" is applied first and gives the record the browser's category; a
    // property the chunk lacks keeps that value.
    ASSERT_NE (presets->GetCurrentCategoryName (false), before.category);
    EXPECT_EQ (after.category, presets->GetCurrentCategoryName (false)) << "a missing property keeps the field";
}

INSTANTIATE_TEST_SUITE_P (Locations, CurrentPresetChunkTest, ::testing::Values (
    CurrentPresetCase { "both", "/a/File.haldenpreset", "/b/Location.haldenpreset", "/b/Location.haldenpreset" },
    CurrentPresetCase { "file_location only", "/a/File.haldenpreset", nullptr, "/a/File.haldenpreset" },
    CurrentPresetCase { "location only", nullptr, "/b/Location.haldenpreset", "/b/Location.haldenpreset" },
    CurrentPresetCase { "neither", nullptr, nullptr, "/before/Before.haldenpreset" }));

//==============================================================================
TEST_F (PresetFileTest, APresetSavedByOneInstanceSoundsTheSameInANewInstance)
{
    // The sound is set field by field so that it differs from what a new instance starts with; the
    // check after the second make() confirms that it does.
    DemoSound sound;
    sound.waveform = 2;
    sound.cutoff = 1234.5f;
    sound.resonance = 0.61f;
    sound.attack = 0.02f;
    sound.release = 0.9f;
    sound.drive = 0.3f;
    sound.octave = -1;
    sound.filterMode = 1;
    setSound (*processor, sound);
    assignMpe (*core, "cutoff", 2);
    core->GetControlMappingManager()->AddMapping (mapping ("cutoff", false, 74));

    PresetInfo info;
    info.collection = "User Presets";
    info.category = "Keys";
    info.name = "Glass Bell";
    info.presetType = 2;
    info.keywords = "bell";
    // SavePreset completes the record passed in: location and presetID are empty before the call
    // and are checked after it.
    ASSERT_TRUE (presets->SavePreset (info, true, true));

    const auto file = juce::File (info.location);
    // The path is built as collection, category and name below the user folder.
    EXPECT_EQ (file, userFolder().getChildFile ("User Presets/Keys/Glass Bell.haldenpreset"));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (info.presetID.length(), 32);
    EXPECT_FALSE (info.bIsEditedFactoryPreset);
    // The third argument is true here, and the saved record has become the current preset.
    EXPECT_EQ (presets->GetCurrentPreset(), info);

    const auto soundBefore = halden::test::moduleSound (*processor);
    // The audio is rendered from the first instance before the second exists, so both notes are
    // played from the same saved sound, one before the round trip and one after it.
    const auto heardBefore = halden::test::renderNote (*processor, 25);

    auto second = make();
    ASSERT_TRUE (second->GetCore()->HasModule());
    // If a new instance already had this sound, finding it after the load would prove nothing.
    ASSERT_NE (halden::test::moduleSound (*second), soundBefore) << "a new instance starts with another sound";

    auto* secondPresets = second->GetCore()->GetPresetManager();
    ASSERT_TRUE (secondPresets->LoadPresetFile (info.location, false));
    halden::test::pumpMessagesFor (150);

    EXPECT_EQ (halden::test::moduleSound (*second), soundBefore);
    DemoSound loaded;
    // The blob is also decoded. Two equal blobs could both lack the intended values, so cutoff and
    // waveform are compared with what was set at the start.
    ASSERT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*second), loaded));
    EXPECT_EQ (loaded.cutoff, sound.cutoff);
    EXPECT_EQ (loaded.waveform, sound.waveform);
    EXPECT_EQ (second->GetCore()->GetMPEManager()->GetNumAssignments(), 1);
    EXPECT_EQ (second->GetCore()->GetControlMappingManager()->GetMappings().size(), 1);

    const auto current = secondPresets->GetCurrentPreset();
    EXPECT_EQ (current.name, "Glass Bell");
    EXPECT_EQ (current.location, info.location);

    const auto heardAfter = halden::test::renderNote (*second, 25);
    // The loop below indexes both renders with one counter, so their lengths have to match first.
    ASSERT_EQ (heardAfter.size(), heardBefore.size());
    double energy = 0.0;

    for (size_t i = 0; i < heardBefore.size(); ++i)
    {
        // The tolerance allows for tiny rounding differences between two renders, far below
        // anything audible.
        ASSERT_NEAR (heardAfter[i], heardBefore[i], 1.0e-6f) << "sample " << i;
        energy += (double) heardBefore[i] * heardBefore[i];
    }

    // Two silent renders would agree sample for sample as well, so the energy shows that there was
    // a note to compare.
    EXPECT_GT (energy, 0.01) << "the note was heard";
    second.reset();
}

TEST_F (PresetFileTest, SavingOverAPresetKeepsItsId)
{
    PresetInfo info;
    info.collection = "User Presets";
    info.category = "Pads";
    info.name = "Slow";
    ASSERT_TRUE (presets->SavePreset (info, true, true));
    const auto firstId = info.presetID;
    PresetInfo found;
    // The database is asked straight after the save, without waiting for a scan, so saving itself
    // has to make the preset known.
    ASSERT_TRUE (PresetDB::GetInstance()->FindPresetByID (firstId, found));
    EXPECT_EQ (found.location, info.location);

    // The second record carries neither ID nor location, so the ID it ends up with must come from
    // the preset already at that path.
    PresetInfo again;
    again.collection = "User Presets";
    again.category = "Pads";
    again.name = "Slow";
    ASSERT_TRUE (presets->SavePreset (again, true, false));
    EXPECT_EQ (again.location, info.location);
    EXPECT_EQ (again.presetID, firstId) << "the file keeps its id, so favourites and recents keep it";
}

TEST_F (PresetFileTest, AFactoryPresetIsSavedAsItsUserTwinAndTheFactoryFileIsNotTouched)
{
    // A factory preset's file is never written: its twin in the user folder is.
    const auto factoryFile = factoryFolder().getChildFile ("Demo Factory/Bass/Deep.haldenpreset");
    ASSERT_TRUE (factoryFile.getParentDirectory().createDirectory().wasOk());
    // The factory file is written through ReplacePresetFile because SavePreset would send it to
    // the user folder.
    ASSERT_TRUE (PresetManager::ReplacePresetFile (factoryFile, writtenTree ({})).wasOk());
    juce::MemoryBlock factoryBytes;
    ASSERT_TRUE (factoryFile.loadFileAsData (factoryBytes));

    const auto userTwin = userFolder().getChildFile ("Demo Factory/Bass/Deep.haldenpreset");
    // With true, the lookup returns a factory file as long as there is no user file. With false,
    // it gives the user path whether or not a file is there yet.
    EXPECT_EQ (presets->GetPresetPath ("Demo Factory", "Bass", "Deep", true), factoryFile.getFullPathName())
        << "without a user file the factory file is the path";
    EXPECT_EQ (presets->GetPresetPath ("Demo Factory", "Bass", "Deep", false), userTwin.getFullPathName());

    PresetInfo factory;
    factory.collection = "Demo Factory";
    factory.category = "Bass";
    factory.name = "Deep";
    factory.location = factoryFile.getFullPathName();
    ASSERT_TRUE (presets->SavePreset (factory, false, false));
    // The record went in with the factory path and comes out with the twin's, so the caller's copy
    // has changed.
    EXPECT_EQ (juce::File (factory.location), userTwin);
    EXPECT_TRUE (userTwin.existsAsFile());
    EXPECT_TRUE (factory.bIsEditedFactoryPreset);
    juce::MemoryBlock after;
    ASSERT_TRUE (factoryFile.loadFileAsData (after));
    // The bytes are compared because a file rewritten with an equal preset could otherwise pass
    // unnoticed.
    EXPECT_EQ (after, factoryBytes);

    // The same call gave the factory path before the save; now that the twin exists, the user's
    // file takes precedence.
    EXPECT_EQ (presets->GetPresetPath ("Demo Factory", "Bass", "Deep", true), userTwin.getFullPathName());
    presets->SetCurrentPreset (factory);
    EXPECT_TRUE (presets->IsEditedFactoryPreset());

    // Loading tells the edited twin from the factory file itself.
    ASSERT_TRUE (presets->LoadPresetFile (userTwin.getFullPathName(), false));
    EXPECT_TRUE (presets->GetCurrentPreset().bIsEditedFactoryPreset);
    ASSERT_TRUE (presets->LoadPresetFile (factoryFile.getFullPathName(), false));
    // Both files share collection, category and name, so the path alone tells them apart.
    EXPECT_FALSE (presets->GetCurrentPreset().bIsEditedFactoryPreset);
    EXPECT_EQ (presets->GetCurrentPreset().location, factoryFile.getFullPathName());
    EXPECT_FALSE (presets->IsEditedFactoryPreset()) << "the factory file itself is no edited copy";

    // Without a user copy a factory preset is never an edited one.
    ASSERT_TRUE (userTwin.deleteFile());
    EXPECT_FALSE (presets->IsEditedFactoryPreset());
}

TEST_F (PresetFileTest, NamesThatLeaveTheirFolderAreRefusedAndNothingIsWritten)
{
    // The list holds an empty name, names made only of dots, also with spaces around them, and
    // names with a folder separator. Joined to a path they would mean the folder itself, its
    // parent or some other folder.
    const juce::StringArray badNames { "", ".", "..", "...", " . ", "../escape", "a/b" };

    for (const auto& bad : badNames)
    {
        // Each bad name takes its turn as collection, category and preset name, with the other two
        // valid. Seven names in three places make 21 attempts.
        for (int part = 0; part < 3; ++part)
        {
            PresetInfo info;
            info.collection = part == 0 ? bad : juce::String ("User Presets");
            info.category = part == 1 ? bad : juce::String ("Bass");
            info.name = part == 2 ? bad : juce::String ("Fine");
            // A new capture for each attempt keeps the refusal logged by an earlier one from
            // satisfying the check.
            halden::test::LogCapture log;

            // The path lookup reports a refusal as an empty string, not as some corrected path.
            EXPECT_EQ (presets->GetPresetPath (info.collection, info.category, info.name, false), juce::String())
                << "\"" << bad << "\" in part " << part;
            EXPECT_FALSE (presets->SavePreset (info, true, true)) << "\"" << bad << "\" in part " << part;
            EXPECT_TRUE (log.contains ("SavePreset: refused")) << log.snapshot().joinIntoString ("\n");
        }
    }

    // A location from outside (a host's chunk, a dropped file) is never written to.
    PresetInfo outside;
    outside.collection = "User Presets";
    outside.category = "Bass";
    outside.name = "Fine";
    // The text begins with the user folder, but the two ".." steps lead to the folder above it.
    // Comparing only the beginning of the path would accept it.
    outside.location = userFolder().getFullPathName() + "/User Presets/../../escaped.haldenpreset";
    EXPECT_FALSE (presets->SavePreset (outside, true, true));
    EXPECT_FALSE (userFolder().getParentDirectory().getChildFile ("escaped.haldenpreset").exists());
    outside.location = home.getHome().getChildFile ("elsewhere.haldenpreset").getFullPathName();
    EXPECT_FALSE (presets->SavePreset (outside, true, true));

    EXPECT_FALSE (home.getHome().getChildFile ("elsewhere.haldenpreset").exists());
    // The whole private home is searched, so a preset written to some unexpected place would also
    // be found.
    EXPECT_EQ (home.getHome().findChildFiles (juce::File::findFiles, true, "*.haldenpreset").size(), 0);
}

//==============================================================================
// Files from outside

struct HostileCase
{
    const char* what;
    std::function<juce::File (const juce::File& folder, const juce::MemoryBlock& good)> make;
    const char* logged;
};

juce::File writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (data, size);
    return file;
}

juce::File writeTree (const juce::File& file, const juce::ValueTree& tree)
{
    const auto bytes = bytesOf (tree);
    return writeBytes (file, bytes.getData(), bytes.getSize());
}

// Only the named child is taken out and the rest stays valid, so the refusal can have no other
// cause.
juce::ValueTree goodTreeWithout (const juce::MemoryBlock& good, const char* child)
{
    auto tree = SafeValueTreeReader::ReadFromData (good.getData(), good.getSize(), SafeValueTreeReader::Budgets::preset);
    tree.removeChild (tree.getChildWithName (child), nullptr);
    return tree;
}

const std::vector<HostileCase>& hostileCases()
{
    // The table is built once, on the first call, and the reference returned stays valid for the
    // rest of the run.
    static const std::vector<HostileCase> cases {
        { "truncated", [] (const juce::File& f, const juce::MemoryBlock& good)
          { return writeBytes (f.getChildFile ("Truncated.haldenpreset"), good.getData(), good.getSize() / 2); },
          "not a readable preset tree" },
        { "empty", [] (const juce::File& f, const juce::MemoryBlock&)
          { auto file = f.getChildFile ("Empty.haldenpreset");
            EXPECT_TRUE (file.create().wasOk());
            return file; },
          "not a readable preset tree" },
        { "huge property count", [] (const juce::File& f, const juce::MemoryBlock&)
          { const unsigned char bytes[] = { 'm', 'a', 'i', 'n', 0, 4, 0xff, 0xff, 0xff, 0x7f, 0 };
            return writeBytes (f.getChildFile ("Huge.haldenpreset"), bytes, sizeof (bytes)); },
          "not a readable preset tree" },
        { "huge child count", [] (const juce::File& f, const juce::MemoryBlock&)
          { const unsigned char bytes[] = { 'm', 'a', 'i', 'n', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f, 'p', 'd', 0, 0, 0 };
            return writeBytes (f.getChildFile ("Children.haldenpreset"), bytes, sizeof (bytes)); },
          "not a readable preset tree" },
        { "wrong root", [] (const juce::File& f, const juce::MemoryBlock& good)
          { auto tree = SafeValueTreeReader::ReadFromData (good.getData(), good.getSize(), SafeValueTreeReader::Budgets::preset);
            // The content is the valid preset's and only the type of the root differs, so the root
            // check itself has to refuse it.
            juce::ValueTree other ("Collection");
            other.copyPropertiesAndChildrenFrom (tree, nullptr);
            return writeTree (f.getChildFile ("Root.haldenpreset"), other); },
          "not \"main\"" },
        { "missing pd", [] (const juce::File& f, const juce::MemoryBlock& good)
          { return writeTree (f.getChildFile ("NoPanel.haldenpreset"), goodTreeWithout (good, "pd")); },
          "no \"pd\" child" },
        { "a folder named like a preset", [] (const juce::File& f, const juce::MemoryBlock&)
          { auto folder = f.getChildFile ("Folder.haldenpreset");
            folder.createDirectory();
            return folder; },
          "Preset file refused" },
        { "a file named only by its extension", [] (const juce::File& f, const juce::MemoryBlock& good)
          { return writeBytes (f.getChildFile (".haldenpreset"), good.getData(), good.getSize()); },
          "the file has no name" },
        { "larger than the cap", [] (const juce::File& f, const juce::MemoryBlock& good)
          { auto file = writeBytes (f.getChildFile ("Large.haldenpreset"), good.getData(), good.getSize());
            // truncate lengthens the file here, to one byte over the cap, without writing the
            // added part out. The valid preset still stands at its start, so size is the one thing
            // wrong with it.
            EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) PresetDB::maxPresetFileBytes + 1), 0);
            return file; },
          "Preset file refused" },
        { "a path with ../ to a missing file", [] (const juce::File& f, const juce::MemoryBlock&)
          { return juce::File (f.getFullPathName() + "/../../../missing.haldenpreset"); },
          "Preset file refused" },
        { "more trees than a preset may hold, far inside the size cap", [] (const juce::File& f, const juce::MemoryBlock&)
          { // "main" with its panel "pd" holding empty children of four bytes each.
            juce::MemoryOutputStream out;
            out.writeString ("main");
            out.writeCompressedInt (1);
            out.writeString ("presetName");
            juce::var ("Wide").writeToStream (out);
            out.writeCompressedInt (1);
            out.writeString ("pd");
            out.writeCompressedInt (0);
            // The children alone use up the whole allowance of 100000 trees; "main" and "pd" bring
            // the total to 100002.
            const auto numChildren = (int) SafeValueTreeReader::Budgets::preset.maxTrees;
            out.writeCompressedInt (numChildren);
            for (int i = 0; i < numChildren; ++i)
            {
                // One child is two bytes of name with its terminator, one for no properties and
                // one for no children. At four bytes each, the 100000 children take about 400 KB.
                out.writeString ("a");
                out.writeCompressedInt (0);
                out.writeCompressedInt (0);
            }
            // If the data were over the size cap, the file would be refused for its size and the
            // limit on trees would go untested.
            EXPECT_LT ((juce::int64) out.getDataSize(), PresetDB::maxPresetFileBytes);
            return writeBytes (f.getChildFile ("Wide.haldenpreset"), out.getData(), out.getDataSize()); },
          "Refused to read a preset: it holds more than 100000 trees" },
    };

    return cases;
}

TEST_F (PresetFileTest, HostileFilesAreLoggedAndRefusedWithThePatchUnchanged)
{
    // The patch in force: its own sound, an MPE assignment, a preset mapping,
    // an undo step and a current record.
    DemoSound sound;
    sound.cutoff = 777.0f;
    sound.waveform = 3;
    setSound (*processor, sound);
    assignMpe (*core, "cutoff", 2);
    core->GetControlMappingManager()->AddMapping (mapping ("resonance", false, 5));
    PresetInfo currentBefore;
    currentBefore.name = "Mine";
    // The record names a file that does not exist, which is enough here, as it is only compared
    // afterwards.
    currentBefore.location = userFolder().getChildFile ("User Presets/Keys/Mine.haldenpreset").getFullPathName();
    presets->SetCurrentPreset (currentBefore);

    auto& undo = core->GetGuiManager()->GetUndoManager();
    undo.beginNewTransaction();
    // A successful load empties the undo history, so a step that is still there shows that the
    // refused file was turned away before that point.
    undo.perform (new NoteAction());
    ASSERT_TRUE (undo.canUndo());

    const auto soundBefore = halden::test::moduleSound (*processor);
    const auto mappingsBefore = core->GetControlMappingManager()->GetMappings();
    juce::MemoryBlock good;
    {
        // The stream writes into good and trims it to its real size when destroyed, so the block
        // has to end before the bytes are used.
        juce::MemoryOutputStream out (good, false);
        PresetInfo other;
        other.name = "Other";
        presets->WritePresetFile (out, other);
    }

    const auto folder = userFolder().getChildFile ("User Presets/Hostile");
    folder.createDirectory();

    for (const auto& c : hostileCases())
    {
        // The file is made before the log capture starts, so the message found below comes from
        // the load and not from the preparation.
        const auto file = c.make (folder, good);
        halden::test::LogCapture log;

        EXPECT_FALSE (presets->LoadPresetFile (file.getFullPathName(), true)) << c.what;
        EXPECT_TRUE (log.contains (c.logged)) << c.what << "\n" << log.snapshot().joinIntoString ("\n");
        // A loading flag left set by a refused file would block later loads, as the check on the
        // good file further down shows.
        EXPECT_FALSE (presets->IsLoading()) << c.what;

        // The patch is compared after each file and not once at the end, so a failure names the
        // file that changed it.
        EXPECT_EQ (halden::test::moduleSound (*processor), soundBefore) << c.what;
        EXPECT_EQ (core->GetMPEManager()->GetNumAssignments(), 1) << c.what;
        EXPECT_EQ (core->GetControlMappingManager()->GetMappings(), mappingsBefore) << c.what;
        EXPECT_TRUE (undo.canUndo()) << c.what << ": the undo history stays";
        EXPECT_EQ (presets->GetCurrentPreset(), currentBefore) << c.what;
    }

    // The good file itself loads (and ends with the delayed clear).
    const auto goodFile = writeBytes (folder.getChildFile ("Good.haldenpreset"), good.getData(), good.getSize());
    EXPECT_TRUE (presets->LoadPresetFile (goodFile.getFullPathName(), true));
    // The flag outlasts the call: a load ends only after a delayed step in the message loop, and a
    // second load is refused until then.
    EXPECT_TRUE (presets->IsLoading());
    EXPECT_FALSE (presets->LoadPresetFile (goodFile.getFullPathName(), true)) << "refused while the first is still loading";
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    EXPECT_EQ (presets->GetCurrentPreset().name, "Other");
    EXPECT_EQ (presets->GetCurrentPreset().location, goodFile.getFullPathName());
    // Here the history is emptied, which shows that the checks in the loop would have noticed a
    // load that went through.
    EXPECT_FALSE (undo.canUndo());
}

//==============================================================================
// A save killed at any moment leaves the old file or the new one.

TEST_F (PresetFileTest, ASaveKilledAtRandomMomentsLeavesTheOldOrTheNewFileNeverAPart)
{
    // Two presets large enough that a write takes a while.
    auto makeTree = [this] (const char* name, char fill)
    {
        auto tree = writtenTree ({});
        tree.setProperty ("presetName", name, nullptr);
        // 2 << 20 is 2,097,152 bytes, or 2 MiB. The two presets are filled with different letters,
        // so a file mixed from both matches neither.
        juce::MemoryBlock blob (2u << 20);
        blob.fillWith ((juce::uint8) fill);
        tree.getChildWithName ("pd").setProperty ("ModuleStateData", blob, nullptr);
        return tree;
    };

    const std::vector<juce::ValueTree> trees { makeTree ("Old", 'a'), makeTree ("New", 'b') };
    // The full bytes are worked out before any child runs, so after a kill a file can be compared
    // directly, with no parsing.
    const std::vector<juce::MemoryBlock> expected { bytesOf (trees[0]), bytesOf (trees[1]) };

    const auto target = userFolder().getChildFile ("User Presets/Killed/Preset.haldenpreset");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    // A complete file is in place from the start, so even a kill before the first save is done
    // leaves something valid to read.
    ASSERT_TRUE (PresetManager::ReplacePresetFile (target, trees[0]).wasOk());

    // The kills land within the time of about four saves of this build on
    // this machine (at least 40 ms), counted from when the child starts
    // saving: a sanitizer build saves many times slower.
    const auto before = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (PresetManager::ReplacePresetFile (target, trees[(size_t) (i + 1) % 2]).wasOk());

    // The clock gives milliseconds and the delay is in microseconds: four saves in 60 ms give
    // 60000, while four saves in 5 ms give the lower limit of 40000.
    const auto windowUs = juce::jmax (40000, (int) ((juce::Time::getMillisecondCounterHiRes() - before) * 1000.0));

    // The fixed seed repeats the same delays relative to the window. Where a kill lands in a save
    // still depends on the machine.
    std::mt19937 random (20261217);
    std::uniform_int_distribution<int> delayUs (0, windowUs);
    int seen[2] = { 0, 0 };
    constexpr int kills = 220;

    for (int round = 0; round < kills; ++round)
    {
        // The pipe carries one byte from the child to say that it is running. The delay starts
        // only then, so the time fork takes does not use it up.
        int ready[2];
        ASSERT_EQ (::pipe (ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child says it is running, then saves the two presets in
            // turn until it is killed.
            ::close (ready[0]);
            const char byte = 1;
            // _exit leaves without running the destructors and exit handlers the child inherited,
            // which could otherwise touch the parent's files. The codes differ: 4 for the pipe, 3
            // for a failed save.
            if (::write (ready[1], &byte, 1) != 1)
                ::_exit (4);

            // The loop has no end of its own. Adding the round makes the child begin with the
            // other preset each time, so both are met as the first save.
            for (int i = 0;; ++i)
                if (PresetManager::ReplacePresetFile (target, trees[(size_t) ((i + round) % 2)]).failed())
                    ::_exit (3);
        }

        ::close (ready[1]);
        char byte = 0;
        // The parent has closed its own write end by now. If the child dies early, the read
        // therefore returns 0 and does not wait forever.
        const auto started = ::read (ready[0], &byte, 1);
        ::close (ready[0]);
        ASSERT_EQ (started, 1) << "round " << round;

        ::usleep ((useconds_t) delayUs (random));
        ::kill (child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure it is gone before the file is read, so no save
        // can still be under way.
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        // A child that left through _exit has ended normally and not by a signal, so a failed save
        // in the child stops the test here.
        ASSERT_TRUE (WIFSIGNALED (status)) << "the child ended on its own in round " << round;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (SafeFileIO::ReadFile (target, PresetDB::maxPresetFileBytes, bytes).wasOk()) << "round " << round;
        const bool isOld = bytes == expected[0], isNew = bytes == expected[1];
        // Comparing all the bytes catches a shortened file as well as one mixed from both presets;
        // either would match neither block.
        ASSERT_TRUE (isOld || isNew) << "round " << round << ": " << bytes.getSize() << " bytes, neither file";
        // Index 1 counts the new file and index 0 the old one.
        ++seen[isNew ? 1 : 0];
    }

    // Both presets must turn up among the 220 rounds. If one never did, the kills would not have
    // met the saves at different stages.
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);
    RecordProperty ("killsLeavingTheOldFile", seen[0]);
    RecordProperty ("killsLeavingTheNewFile", seen[1]);

    // The file still loads as a preset.
    EXPECT_TRUE (presets->LoadPresetFile (target.getFullPathName(), false));

    // Killed writes leave their hidden temporary files behind, never a preset;
    // there are some, so kills did land in the middle of writes.
    int leftOver = 0;

    for (const auto& f : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*"))
    {
        // The temporary files begin with a dot, which tells them from presets. Any other name
        // besides the target would be a stray file.
        EXPECT_TRUE (f == target || f.getFileName().startsWithChar ('.')) << f.getFullPathName();
        leftOver += f != target ? 1 : 0;
    }

    // If nothing were left over, each kill might have fallen between two saves, and the comparison
    // above would say little about interrupted writes.
    EXPECT_GT (leftOver, 0);
    RecordProperty ("killsDuringAWrite", leftOver);
}
} // namespace

#endif
