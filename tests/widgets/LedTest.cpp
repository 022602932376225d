// The LED: its host block (entries 98 to 101), its value through the generic
// value entry, blinking and flashing on the shared millisecond counter, the
// pictures it paints for a brightness, the drawn LED, pictures from memory and
// the mouse.
//
// LEDs are made through the host object of a real processor. The blink clock
// is replaced by one the test moves, and the blink timer's tick is called by
// the test; the update queue is drained by hand.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxLED.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"
#include "LedCounterSkins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace halden::test;
using namespace halden::test::skins;

namespace
{
// Each test builds a real processor, makes an LED through the host object and then reaches it by
// two paths: calls on the message thread act at once, while calls from a short-lived second thread
// wait until drain() runs the update queue. Time passes only when a test writes fakeNow, so every
// toggle happens at an exact, repeatable millisecond. Results are read from the LED's getters,
// from whether its blink timer runs, and from pixels of a snapshot. The clock is set through a
// static function of the LED class, so the fixture installs it before any LED is made and takes it
// out again after each test.
std::atomic<juce::uint32> fakeNow { 0 };

juce::uint32 fakeClock()
{
    return fakeNow.load();
}

// Any two of these four colours differ by the full 255 in at least one channel, so isColour() with
// its tolerance of 30 cannot take one picture for another.
const juce::Colour onColour (0xffff0000);
const juce::Colour offColour (0xff0000ff);
const juce::Colour firstLevelColour (0xff00ff00);
const juce::Colour secondLevelColour (0xffffff00);

class LedTest : public ::testing::Test
{
protected:
    // CreateHost must succeed before GetHost() is used. If it fails, the assertion leaves SetUp
    // early with host, container and queue still null, and the test framework then skips the test
    // body but still runs TearDown.
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        queue = &core->GetGuiManager()->GetUpdateQueue();
        // With the timer running, a queued change could be applied between two checks, and the
        // tests that expect nothing to happen before drain() would depend on timing.
        queue->stopTimer(); // drained by hand
        OxLED::SetClock (fakeClock);
        fakeNow = 0;
    }

    void TearDown() override
    {
        OxLED::SetClock (nullptr);
    }

    // The cast gives null when the id belongs to a control that is not an LED, which is why tests
    // assert on the pointer before using it. The pointer does not own the LED.
    OxLED* ledWithId (int id) { return dynamic_cast<OxLED*> (container->FindControlById (id).get()); }

    /** An LED made through entry 98, 40 pixels square. */
    OxLED* makeLed (int& id)
    {
        // The id goes back through the parameter because tests need both: host entries take the
        // id, while state is read through the pointer.
        id = host->CreateLED (&module);
        auto* led = ledWithId (id);

        if (led != nullptr)
            led->setBounds (0, 0, 40, 40);

        return led;
    }

    /** Sets the clock and runs one blink tick. */
    static void tickAt (OxLED& led, juce::uint32 now)
    {
        // The time must be stored before the callback runs, because the callback decides about
        // toggling from the clock. The clock stays at this value afterwards, so a later blink or
        // flash starts from the last tick unless the test sets fakeNow again.
        fakeNow = now;
        led.timerCallback (OxLED::blinkTimerId);
    }

    // Any brightness above zero counts as on, so a dim 0.3 is on just like 1.0. Tests that care
    // about the brightness itself compare GetLevel().
    static bool isOn (const OxLED& led) { return led.GetLevel() != 0.0; }

    // Runs one tick of the queue on the calling thread. A change posted during that tick needs a
    // second call.
    void drain() { queue->timerCallback(); }

    TempHome home;
    // Declared before the processor so that it is destroyed after it: LEDs in the processor's
    // container point to this object, and members are destroyed in reverse order.
    RecordingModuleControl module { "lamp", "Lamp" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
};

juce::Colour centrePixel (OxLED& led)
{
    return snapshot (led).getPixelAt (led.getWidth() / 2, led.getHeight() / 2);
}
} // namespace

//==============================================================================
TEST_F (LedTest, CreateBindsTheModuleControlAndShowsADrawnLedThatIsOff)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    EXPECT_EQ (led->GetId(), id);
    EXPECT_EQ (led->GetModuleControl(), &module);
    EXPECT_EQ (led->GetName(), "lamp");
    EXPECT_EQ (led->GetDisplayName(), "Lamp");
    EXPECT_EQ (led->GetSkinType(), "led");
    EXPECT_TRUE (led->isVisible());
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), led) << "the last child";

    EXPECT_EQ (led->GetLevel(), 0.0);
    // The brightness used when lit is kept apart from the present level, so a new LED is dark but
    // would blink or flash at full brightness.
    EXPECT_EQ (led->GetOnLevel(), 1.0);
    EXPECT_EQ (led->GetOnTime(), 10);
    EXPECT_EQ (led->GetBlinkPeriod(), 20);
    EXPECT_TRUE (led->IsDrawn());
    EXPECT_EQ (led->GetDrawnColour(), 0xffff0000u);
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    EXPECT_EQ (host->CreateLED (nullptr), -1) << "no module control object, no LED";

    // Starts at 0 so that the -1 below can only have come from the call in the other thread.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateLED (&module); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
}

TEST_F (LedTest, TheGenericValueEntrySetsTheBrightnessWithinZeroToOne)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    struct Case { double value, level, onLevel; };
    // The order of the rows matters, because the on-level carries over from one to the next. The
    // 0.25 row sets it, the rows for 0.0, -2.0 and NaN all give level 0 and leave it at 0.25, and
    // infinity is clamped to 1.0 and replaces it.
    const Case cases[] = {
        { 0.7, 0.7, 0.7 },
        { 1.5, 1.0, 1.0 },
        { 0.25, 0.25, 0.25 },
        { 0.0, 0.0, 0.25 },   // off keeps the brightness blinking uses
        { -2.0, 0.0, 0.25 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0, 0.25 },
        { std::numeric_limits<double>::infinity(), 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        host->SetControlValue (id, c.value, true);
        EXPECT_EQ (led->GetLevel(), c.level) << c.value;
        EXPECT_EQ (led->GetOnLevel(), c.onLevel) << c.value;
    }

    // From another thread the value waits for the update queue.
    std::thread ([&] { host->SetControlValue (id, 0.5, true); }).join();
    // The 1.0 is left over from the infinity row, which shows that the posted 0.5 has not been
    // applied yet.
    EXPECT_EQ (led->GetLevel(), 1.0);
    drain();
    EXPECT_EQ (led->GetLevel(), 0.5);
    EXPECT_EQ (module.setValueCount.load(), 0) << "the module is not called back";
}

TEST_F (LedTest, LedsOfOnePeriodStartedAtDifferentTimesBlinkInStep)
{
    int idA = -1, idB = -1;
    auto* a = makeLed (idA);
    auto* b = makeLed (idB);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // 10030 is 30 ms into the period that began at 10000. The switch-off is therefore due at 10000
    // + 200 = 10200, not at 10030 + 200, and the next period starts at 10500. Tying periods to
    // multiples of their length is what keeps separately started LEDs together.
    fakeNow = 10030;
    host->BlinkLED (idA, 500, 200);
    EXPECT_TRUE (isOn (*a)) << "on at once";
    EXPECT_TRUE (a->isTimerRunning (OxLED::blinkTimerId));
    EXPECT_EQ (a->GetNextToggleTime(), 10200u) << "the period started at a multiple of 500";
    EXPECT_EQ (a->GetNextPeriodStart(), 10500u);

    // The ticks miss 10200 exactly: the one at 10190 is too early and the one at 10230 switches
    // off. Toggle times are thresholds to be passed, not moments that must be hit.
    for (juce::uint32 t = 10070; t <= 10310; t += 40)
        tickAt (*a, t);

    EXPECT_FALSE (isOn (*a));

    // The on part of this period is already over, so the toggle time computed for the second LED
    // lies in the past. Its next tick, at 10350, turns it off and brings it into step with the
    // first.
    fakeNow = 10330;
    host->BlinkLED (idB, 500, 200);
    EXPECT_EQ (b->GetNextToggleTime(), 10200u);
    EXPECT_EQ (b->GetNextPeriodStart(), 10500u);

    // From the first tick after the second start on, both show the same.
    int switches = 0;
    bool last = false;

    for (juce::uint32 t = 10350; t <= 12350; t += 40)
    {
        tickAt (*a, t);
        tickAt (*b, t);
        ASSERT_EQ (isOn (*a), isOn (*b)) << "at " << t;

        // Each period: on from its start until 200 ms into it.
        const auto intoPeriod = t % 500;
        EXPECT_EQ (isOn (*a), intoPeriod < 200) << "at " << t;

        switches += isOn (*a) != last ? 1 : 0;
        last = isOn (*a);
    }

    // Guards against both LEDs agreeing merely because neither blinks. These ticks give 8
    // switches: on at 10510, 11030, 11510 and 12030, off at 10710, 11230, 11710 and 12230.
    EXPECT_GE (switches, 7);
}

TEST_F (LedTest, AnOnTimeLongerThanThePeriodIsOneLessAndLaterBlinksStayOnAtLeast100Ms)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    struct Case { int period, on, onTime; };
    // An on-time above the period becomes the period less one, so 300 and 500 give 299, and 1 and
    // 5 give 0. An on-time equal to the period is kept, as is a short one such as 20.
    const Case cases[] = { { 300, 500, 299 }, { 1, 5, 0 }, { 300, 300, 300 }, { 300, 20, 20 } };

    for (const auto& c : cases)
    {
        host->BlinkLED (id, c.period, c.on);
        EXPECT_EQ (led->GetOnTime(), c.onTime) << c.period << ", " << c.on;
        EXPECT_EQ (led->GetBlinkPeriod(), c.period);
    }

    // A 20 ms on-time in a 1000 ms period: the first blink is short, the
    // following ones last 100 ms.
    fakeNow = 5000;
    host->BlinkLED (id, 1000, 20);
    EXPECT_TRUE (isOn (*led));
    // The blink starts on a multiple of 1000, so its first switch-off is due at 5020 and this tick
    // is already past it. The 100 ms minimum applies from the period starting at 6000, which stays
    // on at 6099 and goes off at 6100.
    tickAt (*led, 5040);
    EXPECT_FALSE (isOn (*led)) << "the first blink ends at its on-time";

    for (int period = 0; period < 3; ++period)
    {
        const auto start = 6000u + 1000u * (juce::uint32) period;
        tickAt (*led, start - 40);
        EXPECT_FALSE (isOn (*led));
        tickAt (*led, start);
        EXPECT_TRUE (isOn (*led)) << start;
        tickAt (*led, start + 99);
        EXPECT_TRUE (isOn (*led)) << "still on 99 ms into the period " << start;
        tickAt (*led, start + 100);
        EXPECT_FALSE (isOn (*led)) << start;
    }
}

TEST_F (LedTest, AFlashIsOnForItsTimeThenOffAndStops)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);
    // Setting 0.6 and then 0.0 leaves the LED dark with an on-level of 0.6, so the flash must take
    // its brightness from the on-level rather than from the present level or the default 1.0.
    host->SetControlValue (id, 0.6, true);
    host->SetControlValue (id, 0.0, true);

    fakeNow = 1000;
    host->FlashLED (id, 100);
    EXPECT_EQ (led->GetLevel(), 0.6) << "on at the last brightness";
    EXPECT_TRUE (led->IsFlashing());
    EXPECT_TRUE (led->isTimerRunning (OxLED::blinkTimerId));

    tickAt (*led, 1099);
    EXPECT_EQ (led->GetLevel(), 0.6);
    // The end time itself counts as over: 1000 + 100 = 1100 is dark, while 1099 was still lit.
    tickAt (*led, 1100);
    EXPECT_EQ (led->GetLevel(), 0.0);
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    // A flash replaces a blink.
    host->BlinkLED (id, 500, 200);
    fakeNow = 2000;
    host->FlashLED (id, 50);
    tickAt (*led, 2050);
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
}

TEST_F (LedTest, AFlashFollowedByAValueEndsOffAtTheFlashTime)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    // A value set during a flash shows at once but does not cancel the flash. The 0.0 case matters
    // most: if the end of the flash inverted the present level instead of setting it to off, the
    // LED would light up at the tick at 1120 and stay lit.
    for (const double value : { 0.0, 0.3, 1.0 })
    {
        fakeNow = 1000;
        host->FlashLED (id, 100);
        host->SetControlValue (id, value, true);
        EXPECT_EQ (led->GetLevel(), value);

        for (juce::uint32 t = 1040; t <= 1400; t += 40)
            tickAt (*led, t);

        EXPECT_EQ (led->GetLevel(), 0.0) << "after the flash with the value " << value;
        EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
    }
}

TEST_F (LedTest, BlinkWithInvalidArgumentsDuringAFlashLeavesTheFlashToEndOff)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    const std::pair<int, int> invalid[] = { { 0, 100 }, { 100, 0 }, { -5, 10 }, { 10, -1 }, { 0, 0 } };

    for (const auto& [period, on] : invalid)
    {
        fakeNow = 1000;
        host->FlashLED (id, 100);
        host->BlinkLED (id, period, on);
        EXPECT_TRUE (isOn (*led));
        // The 100 was set by the flash, as a new LED has a period of 20. A rejected blink must not
        // overwrite any of the flash's timing.
        EXPECT_EQ (led->GetBlinkPeriod(), 100) << "nothing else changes";

        tickAt (*led, 1100);
        EXPECT_FALSE (isOn (*led)) << period << ", " << on;
        EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId)) << period << ", " << on;

        // Keeps ticking well past the end, since a flash wrongly turned into a repeating blink
        // would only show up in a later period.
        for (juce::uint32 t = 1140; t <= 3000; t += 40)
            tickAt (*led, t);

        EXPECT_FALSE (isOn (*led)) << "the flash does not turn into a blink";
    }

    // While nothing runs they change nothing at all.
    host->BlinkLED (id, 0, 100);
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
}

TEST_F (LedTest, StopTurnsTheLedOffAndStopsTheTimer)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    host->StopLED (id);
    EXPECT_FALSE (isOn (*led)) << "stop while nothing runs just leaves it off";

    host->SetControlValue (id, 0.8, true);
    host->StopLED (id);
    EXPECT_FALSE (isOn (*led)) << "and turns a lit LED off";
    // Stopping clears the level but not the on-level, so a later blink or flash lights the LED at
    // 0.8 again.
    EXPECT_EQ (led->GetOnLevel(), 0.8);

    fakeNow = 1000;
    host->BlinkLED (id, 500, 200);
    host->StopLED (id);
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    host->FlashLED (id, 300);
    host->StopLED (id);
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
}

TEST_F (LedTest, ToggleTimesAreComparedAcrossTheClockWrap)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    // This is 16 ms before the 32-bit counter wraps, so a 100 ms flash ends 84 ms after it, at
    // 0x54. A plain test for now >= end would already be true at 0xfffffff8 and cut the flash off
    // after 8 ms; the comparison has to use the wrapped difference.
    fakeNow = 0xfffffff0u;
    host->FlashLED (id, 100); // ends at 0x54 after the wrap
    tickAt (*led, 0xfffffff8u);
    EXPECT_TRUE (isOn (*led)) << "8 ms into a 100 ms flash";
    tickAt (*led, 0x40u);
    EXPECT_TRUE (isOn (*led));
    tickAt (*led, 0x54u);
    EXPECT_FALSE (isOn (*led));
}

TEST_F (LedTest, EntriesFromAnotherThreadChangeTheLedOnTheMessageThread)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);
    fakeNow = 1000;

    const auto fromThread = [] (const std::function<void()>& call)
    {
        long allocations = 0;

        std::thread ([&]
        {
            // The count starts inside the new thread and is read before the object goes out of
            // scope, so it covers the host call and not the creation of the thread.
            ScopedAllocationCount count;
            call();
            allocations = count.allocations();
        }).join();

        return allocations;
    };

    // Where allocations cannot be counted, the zero checks are skipped and the rest of the test
    // still holds.
    const bool counted = ScopedAllocationCount::isAvailable();

    auto allocations = fromThread ([&] { host->FlashLED (id, 100); });
    EXPECT_FALSE (isOn (*led)) << "not before the queue's tick";
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
    drain();
    EXPECT_TRUE (isOn (*led));
    EXPECT_TRUE (led->IsFlashing());
    EXPECT_TRUE (led->isTimerRunning (OxLED::blinkTimerId));

    if (counted)
    {
        EXPECT_EQ (allocations, 0);
    }

    allocations = fromThread ([&] { host->StopLED (id); });
    EXPECT_TRUE (isOn (*led));
    drain();
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    if (counted)
    {
        EXPECT_EQ (allocations, 0);
    }

    allocations = fromThread ([&] { host->BlinkLED (id, 500, 200); });
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));
    drain();
    EXPECT_TRUE (isOn (*led));
    EXPECT_TRUE (led->isTimerRunning (OxLED::blinkTimerId));
    EXPECT_EQ (led->GetBlinkPeriod(), 500);

    if (counted)
    {
        EXPECT_EQ (allocations, 0);
    }

    // The newest pending change wins; a stop on the message thread
    // supersedes one still queued.
    fromThread ([&] { host->FlashLED (id, 100); host->StopLED (id); });
    drain();
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    fromThread ([&] { host->BlinkLED (id, 500, 200); });
    // The stop acts immediately and also has to discard the blink still waiting in the queue.
    // Otherwise the drain below would apply the older blink after the newer stop and leave the LED
    // blinking.
    host->StopLED (id);
    drain();
    EXPECT_FALSE (isOn (*led));
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    // Invalid blink arguments from another thread leave a pending flash alone.
    fromThread ([&] { host->FlashLED (id, 100); host->BlinkLED (id, 0, 0); });
    drain();
    EXPECT_TRUE (led->IsFlashing());
    tickAt (*led, 1100);
    EXPECT_FALSE (isOn (*led));
}

TEST_F (LedTest, AChangePostedWhileTheQueueAppliesAnOlderOneIsKept)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);
    fakeNow = 1000;

    /** An update whose application runs a function (here: another thread
        posting a stop while the queue applies the flash latched with it). */
    class RunWhileApplying : public TSUpdaterBase
    {
    public:
        using TSUpdaterBase::TSUpdaterBase;
        int GetKind() const override { return 99; }
        bool Apply() override { action(); return true; }
        std::function<void()> action;

    private:
        void Latch() override {}
    };

    RunWhileApplying runner (led);
    // The join makes sure the stop has been posted before Apply() returns. It also means that
    // posting must not wait for a lock the queue holds while applying, or this test would hang.
    runner.action = [&] { std::thread ([&] { host->StopLED (id); }).join(); };
    queue->Register (runner);
    // The empty function changes nothing; posting it just makes the runner pending, ahead of the
    // flash posted next, so both belong to the same tick.
    queue->Post (runner, [] (RunWhileApplying&) {});
    std::thread ([&] { host->FlashLED (id, 500); }).join();

    drain(); // the flash, then the stop posted meanwhile waits for the next tick
    EXPECT_TRUE (isOn (*led));
    drain();
    EXPECT_FALSE (isOn (*led)) << "the stop came after the flash";
    EXPECT_FALSE (led->isTimerRunning (OxLED::blinkTimerId));

    // The runner is a local object and the queue outlives it, so it has to be taken out before the
    // test returns.
    queue->Withdraw (runner);
}

TEST_F (LedTest, EntriesForIdsOfNoLedDoNothing)
{
    auto* other = new TestControl (core);
    container->AddControl (other);
    container->addChildComponent (other);

    // Covers both ways a lookup can fail: an id that exists but belongs to another kind of
    // control, and an id that is not in use.
    for (const int id : { other->GetId(), 99999 })
    {
        host->FlashLED (id, 100);
        host->BlinkLED (id, 500, 100);
        host->StopLED (id);
    }

    EXPECT_EQ (other->displayUpdates.load(), 0);
}

TEST_F (LedTest, IntermediatePicturesDivideTheBrightnessEvenly)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    const auto skinId = SkinBuilder (1)
                            .image ("led", solidPng (40, 40, onColour))
                            .image ("ledOff", solidPng (40, 40, offColour))
                            .image ("led_1", solidPng (40, 40, firstLevelColour))
                            .image ("led_2", solidPng (40, 40, secondLevelColour))
                            .importInto (*container);
    ASSERT_TRUE (led->ApplySkinId (skinId));
    EXPECT_FALSE (led->IsDrawn());
    EXPECT_EQ (led->GetNumLevelImages(), 2);

    // Two intermediate pictures plus off and on make four equal steps of 0.25. The picture index
    // is the whole part of level x 4, capped at 3: 0.2499 gives 0 (off), 0.49 gives 1, 0.74 gives
    // 2, 0.75 gives 3 (on), and 1.0 would give 4 but stays at 3.
    const std::pair<double, juce::Colour> cases[] = {
        { 0.0, offColour },          { 0.2, offColour },          { 0.2499, offColour },
        { 0.25, firstLevelColour },  { 0.49, firstLevelColour },
        { 0.5, secondLevelColour },  { 0.74, secondLevelColour },
        { 0.75, onColour },          { 0.99, onColour },          { 1.0, onColour },
    };

    for (const auto& [level, colour] : cases)
    {
        host->SetControlValue (id, level, true);
        EXPECT_TRUE (isColour (centrePixel (*led), colour))
            << level << ": " << centrePixel (*led).toDisplayString (true);
    }
}

TEST_F (LedTest, WithoutIntermediatePicturesABrightnessBetweenCrossFadesOffAndOn)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);

    const auto skinId = SkinBuilder (2)
                            .image ("led", solidPng (40, 40, onColour))
                            .image ("ledOff", solidPng (40, 40, offColour))
                            .importInto (*container);
    ASSERT_TRUE (led->ApplySkinId (skinId));
    EXPECT_EQ (led->GetNumLevelImages(), 0);

    host->SetControlValue (id, 0.0, true);
    EXPECT_TRUE (isColour (centrePixel (*led), offColour));
    host->SetControlValue (id, 1.0, true);
    EXPECT_TRUE (isColour (centrePixel (*led), onColour));

    // Off in a layer of half opacity, then on in another: premultiplied
    // (0, 0, 127.5, 127.5), then red at half over it gives (127.5, 0, 63.75)
    // at alpha 191.25, that is (170, 0, 85) unpremultiplied.
    host->SetControlValue (id, 0.5, true);
    const auto mixed = centrePixel (*led);
    // isColour() cannot be used here because it requires an alpha above 220 and the mix has about
    // 191. The margin of 6 leaves room for rounding in the two layers.
    EXPECT_NEAR (mixed.getRed(), 170, 6) << mixed.toDisplayString (true);
    EXPECT_NEAR (mixed.getGreen(), 0, 6);
    EXPECT_NEAR (mixed.getBlue(), 85, 6);
    EXPECT_NEAR (mixed.getAlpha(), 191, 6);
}

TEST_F (LedTest, ADrawnLedShowsItsColourFromABrightnessOf04AndGreysBelow)
{
    int id = -1;
    auto* led = makeLed (id); // made at size 0, sized afterwards
    ASSERT_NE (led, nullptr);
    EXPECT_FLOAT_EQ (led->GetOutlineThickness(), 6.0f) << "0.15 x 40";

    // The centre shows the first stop: the colour at saturation 0.36 and
    // brightness 0.95, or grey at brightness 0.45.
    const auto litCentre = juce::Colour (0xffff0000).withSaturation (0.36f).withBrightness (0.95f);
    // 0x73 is 115, which is 0.45 x 255 rounded. The lit centre comes out near (242, 155, 155), so
    // the tolerance of 8 used below tells the two apart easily.
    const juce::Colour unlitCentre (0xff737373);

    const std::pair<double, juce::Colour> cases[] = {
        { 0.0, unlitCentre }, { 0.39, unlitCentre }, { 0.4, litCentre }, { 1.0, litCentre },
    };

    for (const auto& [level, colour] : cases)
    {
        host->SetControlValue (id, level, true);
        const auto image = snapshot (*led);
        EXPECT_TRUE (isColour (image.getPixelAt (20, 20), colour, 8))
            << level << ": " << image.getPixelAt (20, 20).toDisplayString (true);

        // The outline: black, 6 pixels wide, on the ellipse's edge.
        EXPECT_TRUE (isColour (image.getPixelAt (6, 20), juce::Colours::black, 8)) << level;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "outside the ellipse";
    }

    // More saturated away from the centre, towards the last stop at the top-left corner.
    host->SetControlValue (id, 1.0, true);
    const auto image = snapshot (*led);
    // The point lies 6 pixels up and left of the centre, still inside the outline, where the
    // gradient has moved measurably towards its last stop.
    EXPECT_GT (image.getPixelAt (14, 14).getSaturation(), image.getPixelAt (20, 20).getSaturation() + 0.1f);

    led->SetColour (0xff00ff00);
    EXPECT_TRUE (isColour (centrePixel (*led), juce::Colour (0xff00ff00).withSaturation (0.36f).withBrightness (0.95f), 8));
    // These two lines pin down how JUCE rounds brightness to a byte: 0.5 x 255 = 127.5 becomes
    // 0x80, and 0.38 x 255 = 96.9 becomes 0x61.
    EXPECT_EQ (juce::Colour (0xff808080).withSaturation (0.0f).withBrightness (0.5f), juce::Colour (0xff808080));
    EXPECT_EQ (juce::Colour (0xff808080).withSaturation (0.0f).withBrightness (0.38f), juce::Colour (0xff616161));
}

TEST_F (LedTest, PicturesFromMemoryReplaceTheSkinAndSizeTheLed)
{
    // Made directly, without a host, container or module control, so this also shows that an LED
    // works with a null module.
    OxLED led (nullptr);
    led.setBounds (7, 9, 100, 100);

    const auto off = solidPng (30, 20, offColour);
    const auto on = solidPng (30, 20, onColour);
    led.SetImageData (off.getData(), (int) off.getSize(), on.getData(), (int) on.getSize());

    EXPECT_FALSE (led.IsDrawn());
    EXPECT_EQ (led.getBounds(), juce::Rectangle<int> (7, 9, 30, 20)) << "keeps its position, takes the off picture's size";
    EXPECT_TRUE (isColour (centrePixel (led), offColour));

    led.Flash (100);
    EXPECT_TRUE (isColour (centrePixel (led), onColour));

    // SVG text is recognised as such.
    static const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"12\" viewBox=\"0 0 16 12\">"
                              "<rect x=\"0\" y=\"0\" width=\"16\" height=\"12\" fill=\"#00ff00\"/></svg>";
    // The length leaves out the terminating zero of the string. The flash is still lit at this
    // point, so the new off picture becomes visible only after StopBlinking().
    led.SetImageData (svg, (int) sizeof (svg) - 1, on.getData(), (int) on.getSize());
    EXPECT_EQ (led.getBounds(), juce::Rectangle<int> (7, 9, 16, 12));
    led.StopBlinking();
    EXPECT_TRUE (isColour (centrePixel (led), firstLevelColour)) << centrePixel (led).toDisplayString (true);
}

TEST_F (LedTest, MouseEventsReachTheModuleWhileForwardingIsOn)
{
    int id = -1;
    auto* led = makeLed (id);
    ASSERT_NE (led, nullptr);
    const auto interceptsClicks = [led]
    {
        bool self = false, children = false;
        led->getInterceptsMouseClicks (self, children);
        return self;
    };

    EXPECT_FALSE (interceptsClicks()) << "clicks pass through while not forwarding";

    FakeMouse mouse (*led);
    mouse.move ({ 5.0f, 6.0f });
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty());

    led->SetMouseForwarding (true);
    EXPECT_TRUE (interceptsClicks());
    mouse.move ({ 5.0f, 6.0f });
    mouse.click ({ 5.0f, 6.0f });
    mouse.doubleClick ({ 5.0f, 6.0f });
    mouse.exit ({ 50.0f, 6.0f });

    const auto entries = module.Entries();
    ASSERT_FALSE (entries.empty());
    EXPECT_EQ (entries.front(), 35);
    EXPECT_EQ (entries[1], 37);
    EXPECT_EQ (entries[2], 38);
    // Searched for rather than checked at a fixed index, so the test does not depend on what else
    // the double click records around it.
    EXPECT_NE (std::find (entries.begin(), entries.end(), 41), entries.end());
    EXPECT_EQ (entries.back(), 36);

    module.Clear();
    // Forwarding is still switched on, so being disabled must suppress the entries by itself. The
    // record was cleared first so that earlier entries cannot hide a failure.
    led->setEnabled (false);
    mouse.move ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty()) << "nothing while disabled";
}
