// The registry read from other threads without a lock: a control (and a
// parameter it gives up) goes only once no such reader holds it, readers
// never see a deleted control, and the lookups the module's audio thread
// makes (tables, resource ids, skins by name) touch no heap.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
// How long a reader keeps its control once the message thread has started
// to take it away: long enough that a change which did not wait would have
// returned meanwhile. The test passes either way when the change does wait.
constexpr auto holdTime = std::chrono::milliseconds (150);

class ControlRegistryTest : public ::testing::Test
{
protected:
    void start (bool withEngine = false)
    {
        if (withEngine)
            installModuleFile (home, demoModuleFile());

        processor = makeProcessor();
        core = processor->GetCore();
        container = core->GetContainer();
    }

    TestControl* addControl (const juce::String& controlName)
    {
        auto* control = new TestControl (core);
        control->SetName (controlName);
        container->AddControl (control);
        container->addAndMakeVisible (control);
        return control;
    }

    /** On another thread, inside WithControlById: calls onEnter, holds the
        control until the message thread has begun its change and then for
        holdTime or until the change returned, then calls afterHold; tells
        whether the change returned while the control was held. */
    struct Holder
    {
        std::atomic<bool> holding { false }, changing { false }, changed { false };
        std::atomic<bool> changeReturnedWhileHeld { false };
        std::thread thread;

        template <typename OnEnter, typename AfterHold>
        void start (OxContainer& container, int id, OnEnter onEnter, AfterHold afterHold)
        {
            thread = std::thread ([this, &container, id, onEnter, afterHold]
            {
                container.WithControlById (id, [&] (OxComponent& control)
                {
                    onEnter (control);
                    holding = true;

                    while (! changing)
                        std::this_thread::yield();

                    const auto until = std::chrono::steady_clock::now() + holdTime;

                    while (! changed && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();

                    changeReturnedWhileHeld = changed.load();
                    afterHold (control);
                });
            });

            while (! holding)
                std::this_thread::yield();
        }

        /** Message thread: runs the change while the control is held. */
        template <typename Change>
        void change (Change&& changeFunction)
        {
            changing = true;
            changeFunction();
            changed = true;
            thread.join();
        }
    };

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxContainer* container = nullptr;
};
} // namespace

TEST_F (ControlRegistryTest, ADeletionWaitsForTheHostCallHoldingTheControl)
{
    start();
    auto* control = addControl ("held");
    std::atomic<bool> deletedWhileHeld { true };

    Holder holder;
    holder.start (*container, control->GetId(), [] (OxComponent&) {},
                  [&] (OxComponent& held) { deletedWhileHeld = TestControl::WasDeleted (&held); });
    holder.change ([&] { container->DeleteControl (control); });

    EXPECT_FALSE (holder.changeReturnedWhileHeld.load());
    EXPECT_FALSE (deletedWhileHeld.load());
    EXPECT_TRUE (TestControl::WasDeleted (control));
    EXPECT_EQ (container->GetNumControls(), 0);
}

TEST_F (ControlRegistryTest, AParameterGivenUpOutlivesTheHostCallHoldingIt)
{
    start();
    auto* control = addControl ("automated");
    control->MakeAutomatable (0);

    if (control->GetParameter() == nullptr)
        GTEST_SKIP() << "no parameters in this kind of program";

    control->GetParameter()->StoreValue (0.25f);
    AutoParameter* parameter = nullptr;
    std::atomic<float> readWhileHeld { -1.0f };

    // As entry 19: the parameter is read from the control during the call,
    // and used after the control's own parameter was given up.
    Holder holder;
    holder.start (*container, control->GetId(),
                  [&] (OxComponent& held) { parameter = held.GetParameter(); },
                  [&] (OxComponent&) { readWhileHeld = parameter->getValue(); });
    holder.change ([&] { control->SetParameter (nullptr); }); // deletes the control's own

    EXPECT_FALSE (holder.changeReturnedWhileHeld.load());
    EXPECT_EQ (readWhileHeld.load(), 0.25f);
    EXPECT_EQ (control->GetParameter(), nullptr);
}

TEST_F (ControlRegistryTest, ReadersNeverMeetADeletedControl)
{
    start();

    std::atomic<bool> stop { false };
    std::atomic<int> firstId { addControl ("anchor")->GetId() };
    std::atomic<int> deadSeen { 0 }, visits { 0 };

    const auto check = [&] (OxComponent& control)
    {
        if (TestControl::WasDeleted (&control))
            ++deadSeen;

        juce::ignoreUnused (control.GetName().length());
        ++visits;
    };

    std::vector<std::thread> readers;

    readers.emplace_back ([&]
    {
        while (! stop)
            container->ForEachControl (check);
    });

    readers.emplace_back ([&]
    {
        while (! stop)
        {
            const int base = firstId.load();

            for (int id = base; id < base + 6; ++id)
                container->WithControlById (id, check);
        }
    });

    // At least 300 rounds, and on until both readers have been running (a
    // loaded machine may not schedule them before the first 300 are over).
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

    for (int round = 0; round < 300 || (visits.load() < 1000 && juce::Time::getMillisecondCounter() < giveUpAt); ++round)
    {
        std::vector<TestControl*> added;

        for (int i = 0; i < 4; ++i)
            added.push_back (addControl ("c" + juce::String (i)));

        firstId = added.front()->GetId();

        for (auto* control : added)
            container->DeleteControl (control);

        if (round % 50 == 0)
        {
            for (int i = 0; i < 4; ++i)
                addControl ("bulk" + juce::String (i));

            container->DeleteAllControls();
            addControl ("anchor");
        }
    }

    stop = true;

    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (deadSeen.load(), 0);
    EXPECT_GT (visits.load(), 0);
    EXPECT_EQ (container->GetNumControls(), 1);
}

//==============================================================================
TEST (ResourceIdTextTest, ReadAsJuceReadsAUuid)
{
    const char* const texts[] = {
        "",
        "0123456789abcdef0123456789abcdef",
        "0123456789ABCDEF0123456789ABCDEF",
        "{01234567-89ab-cdef-0123-456789abcdef}",
        "abc",                                          // a last single digit is dropped
        "0123456789abcdef0123456789abcdef0123456789",   // beyond sixteen bytes
        "ghijklmnopqrstuvwxyz",                         // letters beyond f, as JUCE reads them
        "\xc3\xa9" "12\xe2\x82\xac" "34",               // other characters are skipped
        " 12 34 ",
    };

    for (const auto* text : texts)
        EXPECT_EQ (OxContainer::ResourceIdFromText (text), juce::Uuid (juce::String (juce::CharPointer_UTF8 (text)))) << text;

    EXPECT_TRUE (OxContainer::ResourceIdFromText (nullptr).isNull());
}

TEST_F (ControlRegistryTest, LookupsAndSkinsByNameOffTheMessageThreadUseNoHeap)
{
    start (true);
    const auto dial = container->TranslateThroughLookup ("knob", "dial");
    const auto panel = container->TranslateThroughLookup ("background", "module");
    ASSERT_FALSE (dial.isNull());
    container->AddLookupEntry (dial.toString(), "Dial Face", "knob");
    container->AddLookupEntry (panel.toString(), "Panel Face", "knob");

    auto* control = addControl ("knob1");
    const juce::String* spelled = nullptr;
    juce::Uuid found, foundAny, translated;
    long allocations = 0, frees = 0;

    std::thread module ([&]
    {
        // Once to settle what a thread sets up on its first calls.
        control->SetSkin ("Panel Face");
        control->SetSkin ("Dial Face");

        ScopedAllocationCount count;
        translated = container->TranslateThroughLookup ("BACKGROUND", "module");
        spelled = container->FindLookupEntry ("dial face", "knob", found);
        container->FindLookupEntry ("dial face", {}, foundAny);

        for (int i = 0; i < 10; ++i)
            control->SetSkin ((i & 1) != 0 ? "Dial Face" : "panel face");

        allocations = count.allocations();
        frees = count.frees();
    });

    module.join();

    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0);
    }

    EXPECT_EQ (translated, panel);
    EXPECT_EQ (found, dial);
    EXPECT_EQ (foundAny, dial);
    ASSERT_NE (spelled, nullptr);
    EXPECT_EQ (*spelled, "Dial Face") << "the table's own spelling";

    // The name kept is the table's; the skin itself follows on the message thread.
    EXPECT_EQ (control->GetCurrentSkinName(), "Dial Face");
    EXPECT_EQ (control->GetDefaultSkinName(), "Panel Face");
    pumpMessagesFor (120);
    EXPECT_EQ (control->GetSkin().GetId(), dial);
}
