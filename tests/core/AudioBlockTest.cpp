// The audio block with the demo engine: what the engine reads of the
// transport through the host object, the internal clock, the skipped block
// while the module is reloaded, denormal flushing, the block's buffer after
// the block, and MIDI from the host and the user interface.

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/PresetInfo.h"
#include "editor/GuiManager.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

using namespace halden::test;

namespace
{
// Flush-to-zero and denormals-are-zero in the SSE control register.
constexpr unsigned int noDenormalBits = 0x8040;

// The register belongs to the calling thread, so it must be read on the thread that runs the
// block. Without SSE the answer is a constant 0, and before-and-after comparisons hold trivially.
unsigned int floatControl()
{
   #if defined(__SSE__)
    return _mm_getcsr();
   #else
    return 0;
   #endif
}

void setFloatControl (unsigned int value)
{
   #if defined(__SSE__)
    _mm_setcsr (value);
   #else
    juce::ignoreUnused (value);
   #endif
}

/** Puts the thread's floating-point control back when the test ends. */
struct FloatControlRestorer
{
    ~FloatControlRestorer() { setFloatControl (saved); }
    // Read when the object is made, so the restorer has to be declared before the test changes the
    // register.
    const unsigned int saved = floatControl();
};

/** A play head that reports a fixed position, or none. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Starts out empty, which reports no position at all. The processor holds a pointer to the
    // play head, so a test can change this between blocks without setting the play head again.
    juce::Optional<PositionInfo> position;
};

struct Seen
{
    double tempo;
    int numerator, denominator;
    double seconds, ppq;
    bool playing;
};

Seen seenBy (const HaldenDemoEngineCallRecord& calls)
{
    // The values fill Seen by position. Seconds and beats are both doubles side by side, so
    // swapping them would compile and only show as wrong numbers.
    return { calls.seenTempo, calls.seenTimeSigNumerator, calls.seenTimeSigDenominator,
             calls.seenTimeInSeconds, calls.seenPpqPosition, calls.seenPlaying != 0 };
}

// Gives each test a prepared processor with the demo engine loaded, and the engine's call record
// to read after a block.
class AudioBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file must be in place before the processor is made, since the module is loaded while
        // the processor is being created.
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        host = core->GetHost();
        // Points at the engine's live record: tests fetch it once and read the new values after
        // each block.
        calls = engineCalls (*processor);
        ASSERT_NE (host, nullptr);
        ASSERT_NE (calls, nullptr);
        processor->prepareToPlay (48000.0, blockSize);
    }

    void TearDown() override
    {
        // The play head is declared after the processor and so destroyed before it; without this
        // the processor would keep a dangling pointer. The null check matters because TearDown
        // also runs when SetUp stopped at a failed assertion.
        if (processor != nullptr)
            processor->setPlayHead (nullptr);
    }

    void floatBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    void doubleBlock()
    {
        juce::AudioBuffer<double> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // 480 samples at 48000 Hz are exactly 10 ms, the figure behind the expected times and beats in
    // the clock tests.
    static constexpr int blockSize = 480;

    // Declared first so that it is destroyed last: the home folder outlives the processor that
    // works in it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    HaldenDemoEngineCallRecord* calls = nullptr;
    FixedPlayHead playHead;
};
} // namespace

//==============================================================================
TEST_F (AudioBlock, APlayHeadsPositionReachesTheModule)
{
    struct Case
    {
        const char* what;
        double bpm;
        std::optional<juce::AudioPlayHead::TimeSignature> signature;
        double seconds, ppq;
        bool playing;
        int expectedNumerator, expectedDenominator;
    };

    // Without a time signature the last one stays (4/4 at first, then 7/8).
    const Case cases[] = {
        { "no time signature", 100.0, std::nullopt, 2.5, 4.25, true, 4, 4 },
        { "a time signature", 140.0, juce::AudioPlayHead::TimeSignature { 7, 8 }, 10.0, 23.5, false, 7, 8 },
        { "time signature kept", 90.0, std::nullopt, 0.75, 1.5, true, 7, 8 },
    };

    processor->setPlayHead (&playHead);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Built anew for each case, so the third one really carries no time signature. The 7/8 it
        // expects can only be what was kept from the second case, which makes the order of the
        // cases matter.
        juce::AudioPlayHead::PositionInfo position;
        position.setBpm (c.bpm);
        position.setTimeInSeconds (c.seconds);
        position.setPpqPosition (c.ppq);
        position.setIsPlaying (c.playing);

        if (c.signature.has_value())
            position.setTimeSignature (*c.signature);

        playHead.position = position;
        floatBlock();

        const auto seen = seenBy (*calls);
        // Compared exactly: the values are handed through without arithmetic, so no tolerance is
        // needed.
        EXPECT_EQ (seen.tempo, c.bpm);
        EXPECT_EQ (seen.numerator, c.expectedNumerator);
        EXPECT_EQ (seen.denominator, c.expectedDenominator);
        EXPECT_EQ (seen.seconds, c.seconds);
        EXPECT_EQ (seen.ppq, c.ppq);
        EXPECT_EQ (seen.playing, c.playing);

        // The host's tempo becomes the instance's.
        EXPECT_EQ (core->standaloneTempo.load(), c.bpm);
    }
}

TEST_F (AudioBlock, WithoutAHostTempoTheInternalClockRunsAndTheModuleSeesItBeforeItAdvances)
{
    // No play head, and a play head without a tempo (the standalone
    // program's player has one): both run the internal clock.
    for (const bool withTempolessPlayHead : { false, true })
    {
        SCOPED_TRACE (withTempolessPlayHead ? "play head without a tempo" : "no play head");

        if (withTempolessPlayHead)
        {
            juce::AudioPlayHead::PositionInfo position;
            // 99 is far from anything the internal clock reaches here. If the position of a play
            // head without a tempo were used, the comparisons below would fail at once.
            position.setPpqPosition (99.0);
            position.setTimeInSeconds (99.0);
            playHead.position = position;
            processor->setPlayHead (&playHead);
        }

        // Prepare starts the beats from 0; the elapsed time runs on.
        processor->prepareToPlay (48000.0, blockSize);
        // Not 0 in the second pass: the first pass ran three blocks, and preparing again resets
        // the beats but not this time, so it starts at 30 ms.
        const double startMs = core->elapsedMilliseconds;
        core->SetStandaloneTempo (120.0);

        // 120 bpm at 48000 Hz, 480 samples: 10 ms and 0.02 beats per block.
        for (int block = 0; block < 3; ++block)
        {
            floatBlock();
            const auto seen = seenBy (*calls);
            EXPECT_TRUE (seen.playing);
            EXPECT_EQ (seen.tempo, 120.0);
            // The module sees the clock as it stood before the block: block 0 gets the start time
            // itself, block 2 gets 20 ms more and 0.04 beats.
            EXPECT_NEAR (seen.seconds, (startMs + 10.0 * block) * 0.001, 1e-9) << block;
            EXPECT_NEAR (seen.ppq, 0.02 * block, 1e-9) << block;
        }

        // The clock is now one block ahead of what the module last saw: 30 ms and 0.06 beats after
        // the third block, against 20 ms and 0.04 beats during it.
        EXPECT_NEAR (core->elapsedMilliseconds, startMs + 30.0, 1e-9);
        EXPECT_NEAR (core->beatPosition, 0.06, 1e-9);
    }
}

TEST_F (AudioBlock, TheStandaloneTempoDrivesTheInternalClock)
{
    core->SetStandaloneTempo (90.0);
    floatBlock();
    floatBlock();

    // 90 bpm: a 10 ms block is 0.015 beats.
    EXPECT_EQ (calls->seenTempo, 90.0);
    // 90 / 60 * 0.01 s = 0.015. Two blocks ran, but the second saw the position the first one
    // left, so one block's worth is expected, not 0.03.
    EXPECT_NEAR (calls->seenPpqPosition, 0.015, 1e-9);
}

TEST_F (AudioBlock, TheDoublePrecisionBlockNeverAdvancesTheClockNorTakesOverTheHostTempo)
{
    // One float block moves the clock off 0 first, so that both a clock that runs on and one that
    // is reset would be noticed below.
    floatBlock();
    ASSERT_NEAR (core->elapsedMilliseconds, 10.0, 1e-9);
    const double beats = core->beatPosition;

    // No play head: playing at the standalone tempo, the clock stands still.
    host->timeInSeconds = -1.0;
    // -1 is a marker the running clock would never give. Finding it in the engine's record shows
    // that the double block passed the host object's position on untouched.
    host->ppqPosition = -1.0;
    doubleBlock();
    doubleBlock();
    EXPECT_NEAR (core->elapsedMilliseconds, 10.0, 1e-9);
    EXPECT_EQ (core->beatPosition, beats);
    EXPECT_EQ (calls->seenTimeInSeconds, -1.0);
    EXPECT_EQ (calls->seenPpqPosition, -1.0);
    EXPECT_EQ (calls->seenPlaying, 1);
    EXPECT_EQ (calls->seenTempo, 120.0);

    // A play head's tempo goes into the host object only.
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (75.0);
    position.setPpqPosition (3.0);
    playHead.position = position;
    processor->setPlayHead (&playHead);
    doubleBlock();
    EXPECT_EQ (calls->seenTempo, 75.0);
    EXPECT_EQ (calls->seenPpqPosition, 3.0);
    EXPECT_EQ (host->tempo, 75.0);
    // The float block differs here: it copies the play head's tempo into the standalone tempo, as
    // the play head test above checks.
    EXPECT_EQ (core->standaloneTempo.load(), 120.0);
}

//==============================================================================
TEST_F (AudioBlock, WhileTheModuleIsReloadedTheBlockIsLeftAsTheHostPassedIt)
{
    const FloatControlRestorer restorer;
    // Setting the flag by hand imitates a reload in progress while the module stays loaded, so its
    // call count can still be read.
    host->reloading = true;

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, blockSize);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 5);
    const auto processCalls = calls->processCount;
    const double elapsed = core->elapsedMilliseconds;

    // Starts with both bits cleared, so a skipped block that switched flushing on and left it on
    // would change the register and be caught.
    setFloatControl (floatControl() & ~noDenormalBits);
    const auto controlBefore = floatControl();
    processor->processBlock (buffer, midi);
    EXPECT_EQ (floatControl(), controlBefore);

    EXPECT_EQ (calls->processCount, processCalls);
    EXPECT_EQ (core->elapsedMilliseconds, elapsed);
    // A level other than 0 shows that the block was neither silenced nor processed; the value is
    // copied, never computed, so it must match exactly.
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.7f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.7f);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());

    // The counterpart: with the flag down, the same buffers reach the module exactly once more, so
    // it was the flag that held the block back.
    host->reloading = false;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (calls->processCount, processCalls + 1);
}

TEST_F (AudioBlock, TheModuleRunsWithDenormalsFlushedAndTheThreadsSettingsComeBack)
{
   #if ! defined(__SSE__)
    GTEST_SKIP() << "no SSE control register";
   #endif
    const FloatControlRestorer restorer;

    for (const bool setBefore : { false, true })
    {
        SCOPED_TRACE (setBefore ? "already set" : "cleared");
        // Both starting states are needed. Always clearing the bits after a block would pass the
        // "cleared" case but spoil the settings of a thread that already had them set.
        const auto before = setBefore ? (floatControl() | noDenormalBits) : (floatControl() & ~noDenormalBits);
        setFloatControl (before);

        floatBlock();
        // 0x8040 is 0x8000 plus 0x0040. Comparing with the whole mask demands both bits; a test
        // for non-zero would pass with only one of them set.
        EXPECT_EQ ((unsigned int) calls->seenFloatControl & noDenormalBits, noDenormalBits);
        EXPECT_EQ (floatControl(), before);
    }
}

//==============================================================================
TEST_F (AudioBlock, OutsideTheBlockThePortEntriesTouchNoBuffer)
{
    for (const bool doublePrecision : { false, true })
    {
        SCOPED_TRACE (doublePrecision ? "double" : "float");
        processor->SetQualityFactor (doublePrecision ? 2 : 1);

        // The block's buffer lives on after the block, as a host's does.
        juce::AudioBuffer<float> floats (2, blockSize);
        // Both buffers exist in each pass although only one goes through a block, so a stray write
        // into either would be found.
        juce::AudioBuffer<double> doubles (2, blockSize);
        juce::MidiBuffer midi;

        if (doublePrecision)
            processor->processBlock (doubles, midi);
        else
            processor->processBlock (floats, midi);

        EXPECT_EQ (core->currentFloatBuffer, nullptr);
        EXPECT_EQ (core->currentDoubleBuffer, nullptr);

        // Cleared after the block, so any sound found later can only come from the SetOutputSample
        // call below.
        floats.clear();
        doubles.clear();
        // A copy of the filter's state, not a reference, so it keeps the old values if the filter
        // runs.
        const auto filterBefore = processor->GetOutputFilter (0, 0);

        // As a module timer would call them, after the block.
        host->currentSample = 3;
        host->SetOutputSample (0, 1.0, 1.0);
        // Starting from 42 tells a written 0 from an untouched variable: without a block,
        // GetInputSample must still fill both sides.
        double left = 42.0, right = 42.0;
        host->GetInputSample (0, &left, &right);

        EXPECT_EQ (floats.getMagnitude (0, blockSize), 0.0f);
        EXPECT_EQ (doubles.getMagnitude (0, blockSize), 0.0);
        EXPECT_EQ (left, 0.0) << "no block: no input";
        EXPECT_EQ (right, 0.0);
        EXPECT_EQ (processor->GetOutputFilter (0, 0).x1, filterBefore.x1) << "the output filter did not run";
        EXPECT_EQ (processor->GetOutputFilter (0, 0).y1, filterBefore.y1);
    }
}

//==============================================================================
namespace
{
/** Keeps the MIDI of the last block it processed. */
class MidiRecordingModule final : public NeutralModule
{
public:
    void Process (int, juce::MidiBuffer* midi, int) override
    {
        // Emptied on every call, so notes from an earlier block cannot be mistaken for this one's.
        // The messages are copied out because the buffer belongs to the caller.
        received.clear();

        if (midi != nullptr)
            for (const auto metadata : *midi)
                received.push_back (metadata.getMessage());
    }

    std::vector<juce::MidiMessage> received;
};
} // namespace

namespace
{
/** Makes the manager list that many presets (0 or 2) in its current
    category: two presets of the user collection, hidden by a search that
    matches neither when none are wanted. */
void listPresets (PresetManager& presets, int count)
{
    // A failed assertion here ends only this helper, not the test that called it; the test records
    // the failure and goes on.
    auto db = PresetDB::GetInstance();
    ASSERT_NE (db, nullptr);

    // Both presets are written on every call, even when none are wanted. Repeating this for the
    // same names updates them, so the count stays at 2.
    for (int i = 0; i < 2; ++i)
    {
        PresetInfo info;
        info.name = info.displayName = "Preset " + juce::String (i + 1);
        info.category = "Keys";
        info.collection = "User Presets";
        info.location = presets.GetPresetPath (info.collection, info.category, info.name, false);

        // Only presets whose file exists are listed.
        const juce::File file (info.location);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::MemoryOutputStream out;
        juce::ValueTree ("main").writeToStream (out);
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        db->AddOrUpdatePreset (info);
    }

    // The search text has to be set before the list is rebuilt, since the rebuilt list is what
    // gets counted. An empty text lifts the search of an earlier call.
    presets.SetSearchText (count == 0 ? "matches-no-preset" : "");
    presets.RebuildPresetList ("<All Collections>");
    ASSERT_EQ (presets.GetNumPresetsInCategory(), count);
}
} // namespace

TEST (AudioBlockMidi, ProgramChangesReachTheModuleAndSwitchPresetsOnlyWhenAsked)
{
    TempHome home;
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    ASSERT_TRUE (core->CreateHost (8));
    // Lives on the stack and is only lent to the core, which gets a plain pointer to it.
    MidiRecordingModule module;
    core->module = &module;
    auto* gui = core->GetGuiManager();
    auto* presets = core->GetPresetManager();
    processor->prepareToPlay (48000.0, 64);

    // A switch needs both the preference and at least one listed preset; the second and third
    // cases each take one of these away.
    struct Case { bool preference; int presetsInCategory; bool switches; };
    const Case cases[] = { { true, 2, true }, { false, 2, false }, { true, 0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preference ? "preference on, " : "preference off, ") + juce::String (c.presetsInCategory) + " presets");
        OxPrefs::getInstance()->bProgramChangesChangePresets = c.preference;
        listPresets (*presets, c.presetsInCategory);
        // Reset for each case: otherwise the 9 left by the first case would look like a switch in
        // the next two.
        gui->pendingProgramChange = false;
        gui->pendingProgram = -1;

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (3, 9), 7);
        midi.addEvent (juce::MidiMessage::noteOn (3, 60, 0.5f), 8);
        processor->processBlock (buffer, midi);

        // Two events in every case: the module receives the program change whether or not it also
        // switches presets. An assertion, because the lines below index into the list.
        ASSERT_EQ (module.received.size(), 2u);
        EXPECT_TRUE (module.received[0].isProgramChange());
        EXPECT_EQ (module.received[0].getProgramChangeNumber(), 9);
        EXPECT_EQ (gui->pendingProgramChange.load(), c.switches);
        EXPECT_EQ (gui->pendingProgram.load(), c.switches ? 9 : -1);
    }

    // The module is destroyed before the processor, as it was declared later. Taking the pointer
    // back keeps the core from reaching a dead object while it is torn down.
    core->module = nullptr;
}

//==============================================================================
namespace
{
class GuiMidi : public ::testing::Test
{
protected:
    // Renders one block and answers whether the engine heard a note: it
    // plays every note-on back an octave up.
    bool blockEchoesANote()
    {
        // The MIDI buffer goes in empty, so any event in it afterwards was put there by the engine
        // in answer to a note from the user interface.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return ! midi.isEmpty();
    }

    TempHome home;
    // Made by each test itself, because whether the module file is installed beforehand decides if
    // the processor starts with a module.
    std::unique_ptr<OxpluginAudioProcessor> processor;
};
} // namespace

TEST_F (GuiMidi, NotesPlayedWhileNoModuleIsLoadedAreDropped)
{
    processor = makeProcessor();
    auto* container = processor->GetCore()->GetContainer();
    ASSERT_FALSE (processor->GetCore()->HasModule());
    processor->prepareToPlay (48000.0, 256);

    for (int note = 40; note < 50; ++note)
        processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, note, 0.8f));

    // Installed only now, after the processor was made and the notes were sent. A queue that had
    // kept them would let the first block after loading echo one.
    const auto installed = installModuleFile (home, demoModuleFile());
    ASSERT_TRUE (container->LoadCodeRezFile (installed.getFullPathName()));
    EXPECT_FALSE (blockEchoesANote());

    // Still delivered while a module is loaded.
    processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, 60, 0.8f));
    // Rules out a false pass: the silence before would prove nothing if notes from the user
    // interface never reached the engine at all.
    EXPECT_TRUE (blockEchoesANote());
}

TEST_F (GuiMidi, NotesWaitingWhenTheModuleGoesAreNotPlayedByTheNextOne)
{
    installModuleFile (home, demoModuleFile());
    processor = makeProcessor();
    auto* core = processor->GetCore();
    ASSERT_TRUE (core->HasModule());
    processor->prepareToPlay (48000.0, 256);

    // No block runs before the module goes, so this note is still waiting at that moment.
    processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, 60, 0.8f));
    // Shut down first, while the instance still exists; after the next line there is nothing left
    // to call.
    core->module->ShutDown();
    core->GetContainer()->FreeModuleInstance();
    EXPECT_FALSE (blockEchoesANote()) << "no module: silence";

    ASSERT_TRUE (core->GetContainer()->LoadModule());
    // The freshly loaded engine would echo the old note if it were still queued; an empty buffer
    // shows it was dropped.
    EXPECT_FALSE (blockEchoesANote());
}
