// Faults the VST3 host check (tools/vst3-check) found in the processor, kept
// here as cases at the processor's level: a chunk with another root, unbound
// parameters after a restore, a hostile chunk right after a real one on a
// host thread, MIDI activity and program changes from the audio thread, and
// the C locale.

#include "core/AutoParameter.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <thread>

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

    struct Request
    {
        const char* name;
        std::function<void()> make;
        std::function<int()> served;
    };

    const Request requests[] = {
        { "MIDI activity", [gui] { gui->NotifyMidiActivity(); }, [gui] { return gui->GetMidiActivityCount(); } },
        { "program change", [gui] { gui->RequestProgramChange (5); }, [gui] { return gui->GetServedProgramChangeCount(); } },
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

    // A host thread reads the state back at the moment the message thread
    // starts restoring the patch, before the module has the new sound.
    struct ReadWhileApplying : public juce::Logger
    {
        explicit ReadWhileApplying (OxpluginAudioProcessor& p) : processor (p) {}

        void logMessage (const juce::String& message) override
        {
            if (! message.contains ("LoadPreset() ENTER") || read)
                return;

            read = true;
            std::thread host ([this] { processor.getStateInformation (handedBack); });
            host.join();
        }

        OxpluginAudioProcessor& processor;
        bool read = false;
        juce::MemoryBlock handedBack;
    };

    std::thread host ([&]
    {
        setState (*processor, real);
        setState (*processor, unreadable);
    });
    host.join();

    ReadWhileApplying reader (*processor);
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&reader);
    const bool applied = pumpMessagesUntil ([&] { return moduleSound (*processor) == wanted; });
    juce::Logger::setCurrentLogger (previous);

    ASSERT_TRUE (applied);
    ASSERT_TRUE (reader.read);
    EXPECT_EQ (soundInChunk (reader.handedBack), wanted) << "read back while the message thread applied it";
}
