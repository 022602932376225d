// The audio processor without a module: start-up and shut-down, the block,
// oversampling filters, buses, the parameter pool and the host state.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "presets/SavePresetWindow.h"
#include "support/ProcessorFactory.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using halden::test::makeProcessor;
using halden::test::TempHome;

int indexStartingWith (const juce::StringArray& texts, const juce::String& prefix, int from = 0)
{
    for (int i = from; i < texts.size(); ++i)
        if (texts[i].startsWith (prefix))
            return i;
    return -1;
}

int countStartingWith (const juce::StringArray& texts, const juce::String& prefix)
{
    int n = 0;
    for (auto& t : texts)
        if (t.startsWith (prefix))
            ++n;
    return n;
}

class ProcessorTest : public ::testing::Test
{
protected:
    TempHome home;
};
} // namespace

TEST_F (ProcessorTest, FirstAndSecondInstanceLogTheirStartAndEnd)
{
    {
        auto first = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_EQ (OxPrefs::GetReferenceCount(), 1);
        EXPECT_EQ (first->GetCore()->GetInstanceNumber(), 1);

        auto second = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_EQ (OxPrefs::GetReferenceCount(), 2);
        EXPECT_EQ (second->GetCore()->GetInstanceNumber(), 2);

        second.reset();
        first.reset();
    }

    EXPECT_EQ (OxPrefs::GetReferenceCount(), 0);

    const auto texts = halden::test::logTexts (home);
    ASSERT_FALSE (texts.isEmpty()) << "one log file with stamped lines";

    // First instance: the report, then the start-up lines in order.
    const int server = indexStartingWith (texts, "Velmora Server -> ");
    const int type1 = indexStartingWith (texts, "Instance type = VST3");
    const int hostPath1 = indexStartingWith (texts, "Host Path =", type1);
    const int exe1 = indexStartingWith (texts, "Executable Path = ", type1);
    const int start1 = indexStartingWith (texts, "Instance ID = (1) STARTING UP Halden: wrapper type = VST3");
    const int scan = indexStartingWith (texts, "PresetDB::Load() enter");
    ASSERT_GE (type1, 0);
    EXPECT_LT (indexStartingWith (texts, "Halden version = 1.0.13"), type1);
    EXPECT_LT (type1, hostPath1);
    EXPECT_LT (hostPath1, exe1);
    EXPECT_LT (exe1, server);
    EXPECT_LT (server, start1);
    EXPECT_LT (start1, scan);

    // Second instance: its own lines, but no second server line, database load or report.
    const int type2 = indexStartingWith (texts, "Instance type = VST3", type1 + 1);
    const int start2 = indexStartingWith (texts, "Instance ID = (2) STARTING UP Halden: wrapper type = VST3");
    EXPECT_GT (type2, scan);
    EXPECT_GT (start2, type2);
    EXPECT_EQ (countStartingWith (texts, "Velmora Server -> "), 1);
    EXPECT_EQ (countStartingWith (texts, "PresetDB::Load() enter"), 1);
    EXPECT_EQ (countStartingWith (texts, "Halden version = "), 1);

    // Shut-down: the second instance, then the first; the store's line ends the log.
    const int enter2 = indexStartingWith (texts, "~OxpluginAudioProcessor Enter", start2);
    const int down2 = indexStartingWith (texts, "Instance ID = (2) SHUTTING DOWN Halden: wrapper type = VST3");
    const int exit2 = indexStartingWith (texts, "~OxpluginAudioProcessor EXIT", enter2);
    const int enter1 = indexStartingWith (texts, "~OxpluginAudioProcessor Enter", exit2);
    const int down1 = indexStartingWith (texts, "Instance ID = (1) SHUTTING DOWN Halden: wrapper type = VST3");
    ASSERT_GE (enter2, 0);
    EXPECT_LT (enter2, down2);
    EXPECT_LT (down2, exit2);
    EXPECT_LT (exit2, enter1);
    EXPECT_LT (enter1, down1);
    EXPECT_EQ (texts[texts.size() - 2], "~OxpluginAudioProcessor EXIT");
    EXPECT_EQ (texts[texts.size() - 1], "~OxPrefs() Final exit");
}

TEST_F (ProcessorTest, FurtherInstancesStartWhileOtherThreadsReadTheProductFolders)
{
    // The preset scanner and the online client of the first instance read
    // the product's identity and features on their threads while further
    // instances start on the message thread and store them again.
    auto first = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto db = PresetDB::GetInstance();
    ASSERT_NE (db, nullptr);
    auto* prefs = OxPrefs::getInstance();
    const auto factoryFolder = db->GetFactoryPresetFolder();
    const auto userFolder = prefs->GetProductDataFolder ("Presets", false);
    const bool shared = prefs->IsSharedMachineMode();

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, differing { 0 };

    std::thread reader ([&]
    {
        while (! stop.load())
        {
            if (db->GetFactoryPresetFolder() != factoryFolder
                || prefs->GetProductDataFolder ("Presets", false) != userFolder
                || prefs->IsSharedMachineMode() != shared)
                ++differing;

            ++reads;
        }
    });

    while (reads.load() == 0)
        std::this_thread::yield();

    for (int i = 0; i < 3; ++i)
    {
        auto further = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_EQ (further->GetCore()->GetInstanceNumber(), 2);
    }

    stop = true;
    reader.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (differing.load(), 0);
}

TEST_F (ProcessorTest, AfterTheOnlyInstanceEndsTheNextIsAFirstInstanceAgain)
{
    makeProcessor (juce::AudioProcessor::wrapperType_VST3).reset();
    auto again = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 1);
    EXPECT_EQ (again->GetCore()->GetInstanceNumber(), 1);
    again.reset();

    // Two starts of the log: two files.
    EXPECT_EQ (home.getLogFolder().findChildFiles (juce::File::findFiles, false, "Log*.txt").size(), 2);
}

TEST_F (ProcessorTest, WithoutAModuleEveryBlockIsSilentAndMidiIsLeftAlone)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    processor->prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);

    juce::AudioBuffer<float> floats (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (floats.getWritePointer (ch), 0.7f, 256);
    processor->processBlock (floats, midi);
    EXPECT_EQ (floats.getMagnitude (0, 256), 0.0f);

    juce::AudioBuffer<double> doubles (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            doubles.setSample (ch, i, 0.7);
    processor->processBlock (doubles, midi);
    EXPECT_EQ (doubles.getMagnitude (0, 256), 0.0);

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
}

TEST_F (ProcessorTest, PrepareToPlayLogsTheRateAndChannels)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    // The first instance starts the preset scanner, whose lines would land
    // between the ones looked for here.
    if (const auto presets = PresetDB::GetInstance())
    {
        ASSERT_TRUE (halden::test::pumpMessagesUntil ([&] { return ! presets->isThreadRunning(); }, 20000));
    }

    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->GetDeviceSampleRate(), 44100.0);
    processor.reset();

    const auto texts = halden::test::logTexts (home);
    const int rate = texts.indexOf ("Reset: Sample rate = 44100");
    ASSERT_GE (rate, 0) << texts.joinIntoString ("\n");
    EXPECT_EQ (texts[rate + 1], "Reset: Samples per block = 512");
    EXPECT_EQ (texts[rate + 2], "Reset: Number of input channels = 0");
    EXPECT_EQ (texts[rate + 3], "Reset: Number of output channels = 2");
}

TEST_F (ProcessorTest, APluginWithoutAModulePublishesThePoolOf512)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 512);
    EXPECT_EQ (processor->GetCore()->GetContainer()->GetPoolSize(), 512);

    for (auto* p : parameters)
    {
        EXPECT_TRUE (p->getName (100).isEmpty());
        EXPECT_EQ (p->getValue(), 0.0f);
        EXPECT_EQ (p->getDefaultValue(), 0.0f);
        EXPECT_FALSE (p->isDiscrete());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_TRUE (p->isAutomatable());
    }

    // A host change is kept.
    parameters[7]->setValue (0.25f);
    EXPECT_EQ (parameters[7]->getValue(), 0.25f);
}

TEST_F (ProcessorTest, BusLayouts)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output 1");
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());

    struct Case { juce::AudioChannelSet set; bool supported; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), true },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
    };

    for (auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }

    // The port table follows the layout.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));
    EXPECT_EQ (processor->GetCore()->ports.outputChannels[0], 1);
    EXPECT_EQ (processor->GetCore()->ports.totalOutputChannels, 1);
}

TEST_F (ProcessorTest, ProgramQueriesWithAnEmptyCategory)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_EQ (processor->getName(), "Halden");
}

TEST_F (ProcessorTest, PresetTypeChoiceIsHiddenAndTheSearchRowMovesUp)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto* presets = processor->GetCore()->GetPresetManager();
    ASSERT_NE (presets, nullptr);

    // The save window's type row (label and the two choices) is hidden.
    int typeRow = 0;

    for (auto* child : presets->GetSaveWindow().getChildren())
    {
        if (child->getName() == "typeLabel" || child->getName() == "Effect" || child->getName() == "Instrument")
        {
            ++typeRow;
            EXPECT_FALSE (child->isVisible()) << child->getName();
        }
    }

    EXPECT_EQ (typeRow, 3);

    auto& header = presets->GetSearchHeader();
    EXPECT_FALSE (header.allButton.isVisible());
    EXPECT_FALSE (header.fxButton.isVisible());
    EXPECT_FALSE (header.instButton.isVisible());
    EXPECT_EQ (header.textSearch.getY(), header.allButton.getY());
    EXPECT_EQ (header.pinButton.getY(), header.allButton.getY());
    EXPECT_EQ (header.getHeight(), header.textSearch.getBottom() + 1);
}

TEST_F (ProcessorTest, HostStateWithoutAModuleIsHandedBackAndGarbageIsSurvived)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    // Nothing held yet: the chunk is an empty tree.
    juce::MemoryBlock empty;
    processor->getStateInformation (empty);
    auto tree = juce::ValueTree::readFromData (empty.getData(), empty.getSize());
    EXPECT_FALSE (tree.isValid());

    juce::ValueTree incoming ("savedState");
    incoming.setProperty ("quality", 2, nullptr);
    incoming.appendChild (juce::ValueTree ("curpreset"), nullptr);
    juce::MemoryOutputStream out;
    incoming.writeToStream (out);
    processor->setStateInformation (out.getData(), (int) out.getDataSize());

    juce::MemoryBlock back;
    processor->getStateInformation (back);
    auto returned = juce::ValueTree::readFromData (back.getData(), back.getSize());
    EXPECT_TRUE (returned.hasType ("failedState"));
    EXPECT_EQ ((int) returned["quality"], 2);
    EXPECT_TRUE (returned.getChildWithName ("curpreset").isValid());

    // Garbage of every size leaves the held state and the instance working.
    std::mt19937 random (1234);
    for (int size = 0; size < 300; ++size)
    {
        juce::MemoryBlock garbage ((size_t) size);
        for (size_t i = 0; i < garbage.getSize(); ++i)
            garbage[i] = (char) random();
        processor->setStateInformation (garbage.getData(), size);
    }
    processor->setStateInformation (nullptr, 0);

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_TRUE (juce::ValueTree::readFromData (after.getData(), after.getSize()).isValid());

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (OutputFilter, CoefficientsForFactorsTwoAndFour)
{
    struct Case { double factor, b0, b1, b2, a1, a2; };
    const Case cases[] = {
        // Butterworth at a quarter of the rate: K = 1.
        { 2.0, 1.0 / (2.0 + std::sqrt (2.0)), 2.0 / (2.0 + std::sqrt (2.0)), 1.0 / (2.0 + std::sqrt (2.0)),
          0.0, (2.0 - std::sqrt (2.0)) / (2.0 + std::sqrt (2.0)) },
        // At an eighth of the rate the poles give a1 = -2 sqrt(2) / 3 and a2 = 1 / 3.
        { 4.0, 0.0976310729378175, 0.195262145875635, 0.0976310729378175, -0.9428090415820634, 0.3333333333333333 },
    };

    for (auto& c : cases)
    {
        ChannelLevelFilter f;
        f.DesignForOversampling (c.factor);
        EXPECT_NEAR (f.b0, c.b0, 1e-12) << c.factor;
        EXPECT_NEAR (f.b1, c.b1, 1e-12) << c.factor;
        EXPECT_NEAR (f.b2, c.b2, 1e-12) << c.factor;
        EXPECT_EQ (f.a0, 1.0);
        EXPECT_NEAR (f.a1, c.a1, 1e-12) << c.factor;
        EXPECT_NEAR (f.a2, c.a2, 1e-12) << c.factor;

        // Unity gain at DC: a constant input settles to itself.
        double y = 0;
        for (int i = 0; i < 2000; ++i)
            y = f.Process (0.5);
        EXPECT_NEAR (y, 0.5, 1e-9);
    }
}

TEST_F (ProcessorTest, QualityFactorDesignsTheFiltersAndPrepareOnlyClearsTheirState)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    processor->SetQualityFactor (4);
    EXPECT_EQ (processor->GetEffectiveFactor(), 4.0);
    EXPECT_EQ (processor->GetCore()->oversamplingInteger, 4);

    for (int bank = 0; bank < 2; ++bank)
        for (int port = 0; port < 8; ++port)
            EXPECT_NEAR (processor->GetOutputFilter (bank, port).a2, 1.0 / 3.0, 1e-12);

    processor->SetQualityFactor (2);
    processor->SetModuleOversampling (2);
    EXPECT_EQ (processor->GetEffectiveFactor(), 4.0);

    auto& filter = const_cast<ChannelLevelFilter&> (processor->GetOutputFilter (0, 3));
    filter.Process (1.0);
    EXPECT_NE (filter.y1, 0.0);
    processor->prepareToPlay (48000.0, 128);
    EXPECT_EQ (filter.x1, 0.0);
    EXPECT_EQ (filter.y1, 0.0);
    EXPECT_NEAR (filter.a2, 1.0 / 3.0, 1e-12);
}

TEST (InternalClock, AdvancesByTheBlockLength)
{
    // 120 bpm, 48000 Hz, 480 samples: 10 ms and 0.02 beats per block.
    double elapsed = 0.0, beats = 0.0;
    AdvanceInternalClock (elapsed, beats, 480, 48000.0, 120.0);
    EXPECT_NEAR (elapsed, 10.0, 1e-12);
    EXPECT_NEAR (beats, 0.02, 1e-12);

    AdvanceInternalClock (elapsed, beats, 480, 48000.0, 120.0);
    EXPECT_NEAR (elapsed, 20.0, 1e-12);
    EXPECT_NEAR (beats, 0.04, 1e-12);
}

TEST_F (ProcessorTest, TheQualityFactorIsKeptBetweenOneAndFour)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    struct Case { int requested; double expected; };
    const Case cases[] = { { 3, 3.0 }, { 20000, 4.0 }, { 5, 4.0 }, { 0, 1.0 }, { -7, 1.0 }, { 2, 2.0 } };

    for (const auto& c : cases)
    {
        processor->SetQualityFactor (c.requested);
        EXPECT_EQ (processor->GetEffectiveFactor(), c.expected) << c.requested;
        EXPECT_EQ (processor->GetCore()->oversamplingInteger, (int) c.expected) << c.requested;
    }
}

TEST_F (ProcessorTest, TheLastStandaloneQualityFromTheSettingsFileIsKeptInRange)
{
    const halden::test::ScopedStandaloneProgram standalone;

    struct Case { const char* stored; int expected; };
    const Case cases[] = { { "20000", 4 }, { "3", 3 }, { "0", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        juce::StringPairArray settings;
        settings.set ("LastStandaloneQuality", c.stored);
        ASSERT_TRUE (halden::test::writeSettings (home, settings));

        auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_EQ (processor->GetEffectiveFactor(), (double) c.expected);
        EXPECT_EQ (processor->GetCore()->qualityFactor.load(), c.expected);
    }
}
