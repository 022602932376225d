// Host calls the module makes from its process call (entries 5, 10, 19 and
// 25 to 28) while the message thread saves the instance's state over and over:
// they neither wait for the save nor touch the heap, and what they set
// reaches the panel. The demo engine's realtime-calls variant makes the calls
// (demo-engine/RealtimeCallRecord.h) across the real library boundary.
// Under ThreadSanitizer the counts are not available; the test then checks
// the calls and their effect only, with the threads racing as they do here.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "demo-engine/RealtimeCallRecord.h"
#include "mapping/MPEAssignment.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WaitCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
constexpr int numControls = 200;     // a panel that takes a while to save
constexpr int numTargets = 16;       // of which the engine changes these
constexpr int numAutomatable = 4;    // the first targets have parameters
constexpr int blockSize = 256;
constexpr int warmUpBlocks = 100;
constexpr int countedBlocks = 2000;

const char* const dialSkinName = "realtime-winter";

/** A value control whose proportion is a tenth of its value. */
class TenthsControl : public TestControl
{
public:
    using TestControl::TestControl;

    double ValueToProportion (double v) override { return v / 10.0; }
};

HaldenRealtimeCallRecord* realtimeCalls (OxpluginAudioProcessor& processor)
{
    const auto path = processor.GetCore()->GetContainer()->GetLoadedLibraryFile();

    if (path.isEmpty())
        return nullptr;

    // The image is already loaded: RTLD_NOLOAD only finds it.
    void* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return nullptr;

    auto function = reinterpret_cast<HaldenRealtimeCallsFunction> (dlsym (handle, "HaldenRealtimeCalls"));
    auto* record = function != nullptr ? function() : nullptr;
    dlclose (handle);
    return record;
}

//==============================================================================
// What the audio thread's host calls did, counted between the engine's hooks
// (only the audio thread runs them, and the totals are read after it ended).
struct CallCounts
{
    bool counting = false;
    long allocations = 0, frees = 0, waits = 0;
    const void* lockWaitedFor = nullptr;
    std::optional<ScopedAllocationCount> allocationScope;
    std::optional<ScopedWaitCount> waitScope;
};

CallCounts callCounts;

void beforeCalls()
{
    callCounts.allocationScope.emplace();
    callCounts.waitScope.emplace();
}

void afterCalls()
{
    if (callCounts.counting)
    {
        callCounts.allocations += callCounts.allocationScope->allocations();
        callCounts.frees += callCounts.allocationScope->frees();
        const auto waits = callCounts.waitScope->waits();
        callCounts.waits += waits;

        if (waits > 0)
            callCounts.lockWaitedFor = ScopedWaitCount::lastLockWaitedFor();
    }

    callCounts.waitScope.reset();
    callCounts.allocationScope.reset();
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (HostRealtime, CallsFromTheProcessCallNeitherWaitForASaveNorAllocate)
{
    const bool counted = ScopedAllocationCount::isAvailable() && ScopedWaitCount::isAvailable();

    TempHome home;
    installModuleFile (home, engineVariantFile ("realtime-calls.module"));
    auto processor = makeProcessor();
    auto* record = realtimeCalls (*processor);
    ASSERT_NE (record, nullptr);

    auto* core = processor->GetCore();
    auto* container = core->GetContainer();
    ASSERT_NE (container, nullptr);

    // The skin names the engine sends, listed for the controls' skin type
    // ("knob"): one gives the demo module's dial, the other its light panel.
    const auto dialSkin = container->TranslateThroughLookup ("knob", "dial");
    const auto lightSkin = container->TranslateThroughLookup ("background-light", "module");
    ASSERT_FALSE (dialSkin.isNull());
    ASSERT_FALSE (lightSkin.isNull());
    container->AddLookupEntry (dialSkin.toString(), dialSkinName, "knob");
    container->AddLookupEntry (lightSkin.toString(), utf8 (HaldenRealtimeSkin (0, 1)), "knob");
    ASSERT_NE (utf8 (HaldenRealtimeSkin (0, 0)), utf8 (HaldenRealtimeSkin (0, 1)));
    ASSERT_EQ (utf8 (HaldenRealtimeSkin (0, 0)), dialSkinName);

    // The panel: every control saves its value; the targets have module
    // control objects assigned to MPE dimension 1.
    std::vector<std::unique_ptr<RecordingModuleControl>> moduleControls;
    std::vector<TenthsControl*> targets;
    MPEAssignment expression;
    expression.dimension = 1;

    for (int i = 0; i < numControls; ++i)
    {
        auto* control = new TenthsControl (core);
        control->SetName ("control" + juce::String (i));
        control->setBounds (0, 0, 20, 20);

        if (i < numTargets)
        {
            moduleControls.push_back (std::make_unique<RecordingModuleControl>());
            control->SetModuleControl (moduleControls.back().get());
            control->SetMPEAssignment (&expression);

            if (i < numAutomatable)
                control->MakeAutomatable (i);

            targets.push_back (control);
            record->targets[i] = control->GetId();
        }

        container->AddControl (control);
        container->addAndMakeVisible (control);
    }

    for (int k = 0; k < numAutomatable; ++k)
        ASSERT_NE (targets[(size_t) k]->GetParameter(), nullptr);

    record->numTargets = numTargets;
    record->beforeCalls = beforeCalls;
    record->afterCalls = afterCalls;

    processor->prepareToPlay (48000.0, blockSize);

    // The audio thread warms up, waits until the message thread is saving,
    // then plays its counted blocks while the saves go on.
    std::atomic<bool> saving { false }, finished { false };
    long blockAllocations = 0, blockFrees = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < warmUpBlocks; ++i)
            processor->processBlock (buffer, midi);

        while (! saving)
            std::this_thread::yield();

        callCounts.counting = true;

        for (int i = 0; i < countedBlocks; ++i)
        {
            ScopedAllocationCount count;
            processor->processBlock (buffer, midi);
            blockAllocations += count.allocations();
            blockFrees += count.frees();
        }

        callCounts.counting = false;
        finished = true;
    });

    int saves = 0;

    while (! finished)
    {
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        ++saves;
        saving = true;
    }

    audio.join();

    record->beforeCalls = nullptr;
    record->afterCalls = nullptr;
    const auto blocks = __atomic_load_n (&record->blocks, __ATOMIC_ACQUIRE);
    ASSERT_EQ (blocks, warmUpBlocks + countedBlocks);
    EXPECT_GT (saves, 0);

    if (counted)
    {
        EXPECT_EQ (callCounts.waits, 0) << "the last lock waited for: " << callCounts.lockWaitedFor
                                        << " (the container's registry lock: "
                                        << static_cast<const void*> (static_cast<juce::CriticalSection*> (container)) << ")";
        EXPECT_EQ (callCounts.allocations, 0);
        EXPECT_EQ (callCounts.frees, 0);
        EXPECT_EQ (blockAllocations, 0);
        EXPECT_EQ (blockFrees, 0);
    }

    // What the last block sent reaches the panel with the next drains.
    pumpMessagesFor (200);
    const auto last = blocks - 1;

    for (int k = 0; k < numTargets; ++k)
    {
        SCOPED_TRACE ("target " + std::to_string (k));
        auto* control = targets[(size_t) k];
        EXPECT_EQ (control->value.load(), HaldenRealtimeValue (last, k));
        EXPECT_EQ (control->isEnabled(), HaldenRealtimeEnabled (last, k) != 0);
        EXPECT_EQ (control->isVisible(), HaldenRealtimeVisible (last, k) != 0);
        EXPECT_EQ (control->getPosition(), juce::Point<int> (HaldenRealtimeX (last, k), HaldenRealtimeY (last, k)));

        const auto skinName = utf8 (HaldenRealtimeSkin (last, k));
        EXPECT_EQ (control->GetCurrentSkinName(), skinName);
        EXPECT_EQ (control->GetSkin().GetId(), container->TranslateThroughLookup (skinName, "knob"));

        const int channel = HaldenRealtimeExpressionChannel (last);
        EXPECT_EQ (moduleControls[(size_t) k]->mpeValues[channel], HaldenRealtimeExpression (last));

        if (k < numAutomatable)
        {
            EXPECT_EQ (control->GetParameter()->getValue(), (float) (HaldenRealtimeValue (last, k) / 10.0));
        }
    }

    EXPECT_EQ (container->GetSkin().GetId(), container->TranslateThroughLookup (HaldenRealtimePanelSkin (last), "module"));
}
