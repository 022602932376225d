// A host's own threads against the instance's message thread: the state read
// on a host thread while the message thread moves the panel's controls, and
// parameter values set on a host thread while the message thread reads them.
// The sanitizer builds run these under ThreadSanitizer, which reports any
// access the two threads make to the same data without ordering.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
class HostThreadStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor();
        ASSERT_NE (processor->GetCore()->module, nullptr) << "the demo engine did not load";

        for (auto* parameter : processor->getParameters())
            if (auto* automation = dynamic_cast<AutoParameter*> (parameter); automation != nullptr && automation->GetControl() != nullptr)
                bound.push_back (automation);

        ASSERT_FALSE (bound.empty());
    }

    // The panel's stateful value controls (knobs, sliders, switches, toggles).
    std::vector<OxComponent*> valueControls() const
    {
        std::vector<OxComponent*> controls;
        auto* container = processor->GetCore()->GetContainer();

        for (int i = 0;; ++i)
        {
            auto control = container->GetControlAt (i);

            if (control == nullptr)
                break;

            if (control->SavesState() && control->IsValueControl() && control->GetName().isNotEmpty())
                controls.push_back (control.get());
        }

        return controls;
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    std::vector<AutoParameter*> bound;
};
} // namespace

// The message thread moves every bound control (as host automation on that
// thread and a user's changes do) while a host thread reads the state again
// and again. Every state read holds a value for each control, and once the
// message thread stops, the state holds exactly the values the controls show.
TEST_F (HostThreadStateTest, TheStateReadOnAHostThreadWhileTheControlsMoveHoldsTheirValues)
{
    const auto controls = valueControls();
    ASSERT_FALSE (controls.empty());

    constexpr int numReads = 30;
    std::atomic<bool> hostDone { false };
    std::vector<juce::MemoryBlock> reads ((size_t) numReads);

    std::thread host ([&]
    {
        for (auto& chunk : reads)
            processor->getStateInformation (chunk);

        hostDone = true;
    });

    juce::Random random (0x5afe);
    int rounds = 0;

    while (! hostDone.load() || rounds < 10)
    {
        for (auto* parameter : bound)
            parameter->setValue (random.nextFloat());

        ++rounds;
    }

    host.join();

    for (const auto& chunk : reads)
    {
        const auto panel = readChunk (chunk).getChildWithName ("pt").getChildWithName ("pd");
        ASSERT_TRUE (panel.isValid());

        for (auto* control : controls)
            EXPECT_TRUE (panel.hasProperty (juce::Identifier (control->GetName()))) << control->GetName();
    }

    juce::MemoryBlock last;
    std::thread lastRead ([&] { processor->getStateInformation (last); });
    lastRead.join();

    const auto panel = readChunk (last).getChildWithName ("pt").getChildWithName ("pd");
    ASSERT_TRUE (panel.isValid());

    for (auto* control : controls)
        EXPECT_EQ ((double) panel[juce::Identifier (control->GetName())], control->GetValue()) << control->GetName();
}
