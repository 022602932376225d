// Faults the VST3 host check (tools/vst3-check) found in the processor, kept
// here as cases at the processor's level: a chunk with another root, unbound
// parameters after a restore, a hostile chunk right after a real one on a
// host thread, MIDI activity and program changes from the audio thread, the
// C locale, and a bound parameter left out of step with its control by
// changes applied later on the message thread.

#include "core/AutoParameter.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
juce::MemoryBlock soundInChunk (const juce::MemoryBlock& chunk)
{
    const auto state = readChunk (chunk);
    const auto* blob = state.getChildWithName ("pt").getChildWithName ("pd")["ModuleStateData"].getBinaryData();
    return blob != nullptr ? *blob : juce::MemoryBlock();
}

// A tree of the given root type with a patch that carries the sound.
juce::ValueTree stateWithSound (const juce::String& rootType, const juce::MemoryBlock& blob)
{
    juce::ValueTree state (rootType);
    juce::ValueTree patch ("pt");
    juce::ValueTree panel ("pd");
    panel.setProperty ("ModuleStateData", juce::var (blob), nullptr);
    patch.appendChild (panel, nullptr);
    state.appendChild (patch, nullptr);
    return state;
}

// What a host holds for each parameter: the values it set itself or read
// back, and every value the plug-in reported since.
class HostView : public juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (p)
    {
        readBack();
        processor.addListener (this);
    }

    ~HostView() override { processor.removeListener (this); }

    // What a VST3 host does once it has handed over a state.
    void readBack()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        values.clear();

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
    }

    // A host's automation: the parameter is set, nothing is reported back.
    void set (int index, float value)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            values[(size_t) index] = value;
        }

        processor.getParameters()[index]->setValue (value);
    }

    float get (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return values[(size_t) index];
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        values[(size_t) index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<float> values;
};

class HostCheckFindingsTest : public ::testing::Test
{
protected:
    std::unique_ptr<OxpluginAudioProcessor> makeWithEngine()
    {
        installModuleFile (home, demoModuleFile());
        auto processor = makeProcessor();

        if (processor->GetCore()->module == nullptr)
            ADD_FAILURE() << "the demo engine did not load";

        return processor;
    }

    TempHome home;
};
} // namespace

TEST_F (HostCheckFindingsTest, OnlyThePluginsOwnRootTypesAreStates)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    const auto kept = soundBlob (2, 900.0f);
    setState (*processor, chunkOf (stateWithSound ("savedState", kept)));
    ASSERT_EQ (moduleSound (*processor), kept);

    for (auto* type : { "preset", "SAVEDSTATE", "pt", "PARAMETERS" })
    {
        setState (*processor, chunkOf (stateWithSound (type, soundBlob (1, 3000.0f))));
        EXPECT_EQ (moduleSound (*processor), kept) << type;
    }

    // The copy an instance without a module hands back is a state.
    const auto held = soundBlob (3, 1500.0f);
    setState (*processor, chunkOf (stateWithSound ("failedState", held)));
    EXPECT_EQ (moduleSound (*processor), held);
}

TEST_F (HostCheckFindingsTest, UnboundParametersAreAtTheirDefaultAfterARestore)
{
    auto processor = makeProcessor();
    ASSERT_EQ (processor->GetCore()->module, nullptr);
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 512);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    for (auto* parameter : parameters)
        parameter->setValue (0.7f);

    setState (*processor, saved);

    for (auto* parameter : parameters)
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getParameterIndex();
}

TEST_F (HostCheckFindingsTest, AnUnreadableChunkRightAfterARealOneOnAHostThreadKeepsItsSound)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    const auto wanted = soundBlob (1, 2500.0f);
    const auto real = chunkOf (stateWithSound ("savedState", wanted));
    const juce::MemoryBlock unreadable ("\x01\x02\x03\x04", 4);
    juce::MemoryBlock handedBack;

    // The message thread (this one) applies neither before both have arrived.
    std::thread host ([&]
    {
        setState (*processor, real);
        setState (*processor, unreadable);
        processor->getStateInformation (handedBack);
    });
    host.join();

    EXPECT_EQ (soundInChunk (handedBack), wanted) << "read back before the message thread ran";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return moduleSound (*processor) == wanted; }));

    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_EQ (soundInChunk (after), wanted);
}

TEST_F (HostCheckFindingsTest, RequestsFromTheAudioThreadNeedNoHeapAndAreServedOncePerBurst)
{
    auto processor = makeWithEngine();
    auto* gui = processor->GetCore()->GetGuiManager();

    // MIDI activity is shown only while the editor is on screen.
    juce::AudioProcessorEditor* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([gui] { return gui->IsShowingForAudioThread(); }));

    struct Request
    {
        const char* name;
        std::function<void()> make;
        std::function<int()> served;
    };

    const auto midiShown = std::make_shared<int> (0);
    const auto programsServed = std::make_shared<int> (0);
    gui->onMidiActivityShown = [midiShown] { ++*midiShown; };
    gui->onProgramChangeServed = [programsServed] (int) { ++*programsServed; };

    const Request requests[] = {
        { "MIDI activity", [gui] { gui->NotifyMidiActivity(); }, [midiShown] { return *midiShown; } },
        { "program change", [gui] { gui->RequestProgramChange (5); }, [programsServed] { return *programsServed; } },
    };

    for (const auto& request : requests)
    {
        // Bursts of blocks, each served before the next begins.
        for (int burst = 0; burst < 5; ++burst)
        {
            const int servedBefore = request.served();
            long allocations = 0, frees = 0;

            std::thread audio ([&]
            {
                const ScopedAllocationCount count;

                for (int block = 0; block < 3; ++block)
                    request.make();

                allocations = count.allocations();
                frees = count.frees();
            });
            audio.join();

            if (ScopedAllocationCount::isAvailable())
            {
                EXPECT_EQ (allocations, 0) << request.name << ", burst " << burst;
                EXPECT_EQ (frees, 0) << request.name << ", burst " << burst;
            }

            EXPECT_TRUE (pumpMessagesUntil ([&] { return request.served() == servedBefore + 1; }))
                << request.name << ", burst " << burst << " served once";
            pumpMessagesFor (60);
            EXPECT_EQ (request.served(), servedBefore + 1) << request.name << ", burst " << burst;
        }
    }

    closeEditor (*processor, editor);
}

TEST_F (HostCheckFindingsTest, StartingAnInstanceLeavesTheCLocaleAlone)
{
    // The environment names a locale of its own; the host runs in "C".
    const juce::String language (std::getenv ("LANG") != nullptr ? std::getenv ("LANG") : "");
    ::setenv ("LANG", "C.UTF-8", 1);
    const juce::String before (std::setlocale (LC_ALL, "C"));

    {
        auto processor = makeProcessor(); // the first instance writes the machine report
    }

    const juce::String after (std::setlocale (LC_ALL, nullptr));

    if (language.isEmpty())
        ::unsetenv ("LANG");
    else
        ::setenv ("LANG", language.toRawUTF8(), 1);

    EXPECT_EQ (after, before);
}

TEST_F (HostCheckFindingsTest, AStateReadWhileTheMessageThreadAppliesOneIsTheOneBeingApplied)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    const auto wanted = soundBlob (1, 2500.0f);
    const auto real = chunkOf (stateWithSound ("savedState", wanted));
    const juce::MemoryBlock unreadable ("\x01\x02\x03\x04", 4);

    std::thread host ([&]
    {
        setState (*processor, real);
        setState (*processor, unreadable);
    });
    host.join();

    // A host thread reads the state back at the moment the message thread
    // starts restoring the patch, before the module has the new sound.
    std::atomic<bool> read { false };
    juce::MemoryBlock handedBack;
    bool applied = false;

    {
        LogCapture reader ([&] (const juce::String& line)
        {
            if (! line.contains ("LoadPreset() ENTER") || read.exchange (true))
                return;

            std::thread stateReader ([&] { processor->getStateInformation (handedBack); });
            stateReader.join();
        });

        applied = pumpMessagesUntil ([&] { return moduleSound (*processor) == wanted; });
    }

    ASSERT_TRUE (applied);
    ASSERT_TRUE (read.load());
    EXPECT_EQ (soundInChunk (handedBack), wanted) << "read back while the message thread applied it";
}

// The waveform switch (parameter 0) is changed on the audio thread by the
// module (MIDI controller 70) and by host automation; the switch follows on
// the message thread when the queued changes are applied. Afterwards the
// switch shows what the module plays, and the parameter and the value the
// host holds are the switch's own, whichever came last and whatever the
// switch rounded. A value the host sets on the message thread, or a state
// restored there, before the queued changes were applied supersedes them.
TEST_F (HostCheckFindingsTest, QueuedChangesLeaveTheParameterAndTheHostOnTheSwitchsValue)
{
    struct Case
    {
        const char* name;
        int controllerValue;   // MIDI controller 70 first (-1: none): the module shows waveform value / 32
        float hostValue;       // then host automation (-1: none)
        float laterHostValue;  // then host automation on the message thread (-1: none)
        int restoredWaveform;  // then a state restored on the message thread (-1: none)
        int expected;
    };

    const Case cases[] = {
        { "the module's waveform, then a host value the switch rounds", 40, 0.07f, -1.0f, -1, 0 },
        { "the module's waveform alone", 100, -1.0f, -1.0f, -1, 3 },
        { "a host value the switch rounds", -1, 0.4f, -1.0f, -1, 1 },
        { "a host value, then another on the message thread", -1, 0.4f, 1.0f, -1, 3 },
        { "a host value on the message thread the switch rounds", -1, -1.0f, 0.4f, -1, 1 },
        { "a host value, then a state restored before the switch followed", -1, 0.9f, -1.0f, 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeWithEngine();
        ASSERT_NE (processor->GetCore()->module, nullptr);
        processor->prepareToPlay (48000.0, 64);

        auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
        ASSERT_NE (parameter, nullptr);
        auto* control = parameter->GetControl();
        ASSERT_NE (control, nullptr);
        ASSERT_EQ (control->GetName(), "waveform");
        ASSERT_EQ (control->GetValue(), 0.0);

        auto state = getState (*processor);
        HostView host (*processor);

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;

            if (c.controllerValue >= 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 70, c.controllerValue), 0);

            processor->processBlock (buffer, midi);

            if (c.hostValue >= 0.0f)
                host.set (0, c.hostValue);
        });
        audio.join();

        if (c.laterHostValue >= 0.0f)
            host.set (0, c.laterHostValue);

        if (c.restoredWaveform >= 0)
        {
            DemoSound sound;
            sound.waveform = c.restoredWaveform;
            auto panel = state.getChildWithName ("pt").getChildWithName ("pd");
            panel.setProperty ("waveform", c.restoredWaveform, nullptr);
            panel.setProperty ("ModuleStateData", juce::var (soundBlob (sound)), nullptr);
            setState (*processor, state);
            host.readBack();
        }

        // Every queued change applied.
        auto& queue = processor->GetCore()->GetGuiManager()->GetUpdateQueue();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return queue.GetNumPending() == 0; }));
        pumpMessagesFor (2 * ThreadSafeBrenmarkComponentManager::intervalMs + 20);

        DemoSound playing;
        ASSERT_TRUE (readSoundBlob (moduleSound (*processor), playing));
        EXPECT_EQ (playing.waveform, c.expected) << "the module";
        EXPECT_EQ (control->GetValue(), (double) c.expected) << "the switch";

        const auto shown = (float) control->GetNormalizedValue();
        EXPECT_EQ (parameter->getValue(), shown) << "the parameter";
        EXPECT_EQ (host.get (0), shown) << "the host";
        processor->releaseResources();
    }
}
