// The update queue under load: four threads call the thread-safe setters of
// the controls of a real instance while the message thread drains the queue
// and deletes some of the controls. No update may reach a deleted control,
// and after the threads stop one more drain leaves every surviving control
// with the last value, proportion, position and visibility posted for it.
// Meant to run under ThreadSanitizer too (-DHALDEN_SANITIZE=thread).

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
constexpr int numThreads = 4;
constexpr int controlsPerThread = 12;
constexpr int numControls = numThreads * controlsPerThread;

// The message thread deletes a group of controls each time the posting
// threads together pass one of these numbers of posts, and stops them at the last.
constexpr long long deletePhasePosts[] = { 20000, 40000, 60000 };
constexpr long long stopAfterPosts = 80000;
constexpr int deletedPerPhase = 4;
constexpr int timeoutMs = 120000;

//==============================================================================
/** The controls alive right now, by address; message thread only (controls are
    made, deleted and updated there). */
std::set<const void*>& liveControls()
{
    static std::set<const void*> live;
    return live;
}

std::atomic<int> updatesReachingDeadControls { 0 };
std::atomic<int> updatesOffTheMessageThread { 0 };

/** A value control that records what the queue applies to it. Each change
    applied on the message thread first checks that the control is still alive. */
class StressControl : public juce::Component,
                      public OxComponent
{
public:
    explicit StressControl (OxCore* ownerCore)
        : OxComponent (ownerCore, this)
    {
        setSize (30, 20);
        liveControls().insert (this);
    }

    ~StressControl() override
    {
        liveControls().erase (this);
    }

    void SetValue (double newValue, bool updateDisplay, bool notifyModule, bool) override
    {
        if (! reached() || notifyModule)
            return;

        value = newValue;

        if (updateDisplay)
            ++displayUpdates;
    }

    void SetNormalizedValue (double newProportion, bool, bool notifyModule, bool) override
    {
        if (! reached() || notifyModule)
            return;

        proportion = newProportion;
    }

    // Called by the posting threads too (the base then queues the move);
    // the queue applies it on the message thread.
    void SetPosition (int x, int y) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread() || reached())
            OxComponent::SetPosition (x, y);
    }

    double GetValue() override { return value; }

    double value = -1.0;
    double proportion = -1.0;
    int displayUpdates = 0;

private:
    // False (and counted) when the queue reached a deleted control or called
    // from another thread than the message thread.
    bool reached()
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
        {
            ++updatesOffTheMessageThread;
            return false;
        }

        if (liveControls().count (this) == 0)
        {
            ++updatesReachingDeadControls;
            return false;
        }

        return true;
    }
};

//==============================================================================
/** One control as the posting threads see it. A thread enters the gate before
    calling a setter and leaves it after; the message thread closes the gate
    and waits until nobody is inside before it deletes the control, as a
    module stops using a control before it deletes it. */
struct Slot
{
    StressControl* control = nullptr;
    std::atomic<int> inside { 0 };
    std::atomic<bool> closed { false };

    // Written by the owning posting thread only, read after it ended.
    double lastValue = -1.0;
    double lastProportion = -1.0;
    juce::Point<int> lastPosition;
    bool lastVisible = true;
    bool posted = false;

    /** Posting thread: true when the setters may be called, until leave(). */
    bool enter()
    {
        inside.fetch_add (1);

        if (! closed.load())
            return true;

        inside.fetch_sub (1);
        return false;
    }

    void leave() { inside.fetch_sub (1); }

    /** Message thread: no thread calls the control's setters after this. */
    void closeAndWait()
    {
        closed.store (true);

        while (inside.load() != 0)
            std::this_thread::yield();
    }
};

class UpdateQueueStress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_NE (core, nullptr);
        ASSERT_NE (core->GetGuiManager(), nullptr);
        queue = &core->GetGuiManager()->GetUpdateQueue();

        // Whatever the instance itself queued so far is applied first.
        queue->timerCallback();
        registeredBefore = queue->GetNumRegistered();

        for (auto& slot : slots)
        {
            auto control = std::make_unique<StressControl> (core);
            slot.control = control.get();
            ASSERT_EQ (control->GetUpdateQueue(), queue);
            controls.push_back (std::move (control));
        }
    }

    void TearDown() override
    {
        controls.clear();
        updatesReachingDeadControls = 0;
        updatesOffTheMessageThread = 0;
    }

    // One posting thread: value, normalized value, position and visibility of
    // the controls it owns (index % numThreads == thread), and repaints of
    // random areas of any control.
    void post (int thread)
    {
        juce::Random random (1000 + thread);

        for (int round = 1; ! stop.load(); ++round)
        {
            for (int i = thread; i < numControls; i += numThreads)
            {
                auto& slot = slots[(size_t) i];

                if (! slot.enter())
                    continue;

                // Exact in binary, different every round and for every control.
                const double value = round + i / 64.0;
                const double proportion = (round % 1024) / 1024.0;
                const juce::Point<int> position (round % 500, (round + i) % 300);
                const bool visible = (round + i) % 3 != 0;

                slot.control->SetValueThreadSafe (value, true, false, false, false);
                slot.control->SetNormalizedValueThreadSafe (proportion, true, false, false);
                slot.control->SetPosition (position.x, position.y);
                slot.control->SetVisible (visible);
                slot.leave();

                slot.lastValue = value;
                slot.lastProportion = proportion;
                slot.lastPosition = position;
                slot.lastVisible = visible;
                slot.posted = true;
                posts.fetch_add (4);
            }

            auto& other = slots[(size_t) random.nextInt (numControls)];

            if (other.enter())
            {
                // An empty area is the whole control.
                const auto area = random.nextInt (4) == 0 ? juce::Rectangle<int>()
                                                          : juce::Rectangle<int> (random.nextInt (20), random.nextInt (10),
                                                                                  1 + random.nextInt (10), 1 + random.nextInt (10));
                other.control->Repaint (area, false);
                other.leave();
                posts.fetch_add (1);
            }
        }
    }

    // Message thread: posts one of every change for the control from another
    // thread (so they are surely pending), then deletes the control.
    void deleteWithPendingUpdates (int index)
    {
        auto& slot = slots[(size_t) index];
        slot.closeAndWait();

        std::thread ([control = slot.control]
        {
            control->SetValueThreadSafe (-5.0, true, false, false, false);
            control->SetNormalizedValueThreadSafe (0.5, true, false, false);
            control->SetPosition (7, 7);
            control->SetVisible (false);
            control->Repaint ({ 1, 1, 2, 2 }, false);
        }).join();

        // No drain ran since: at least these five wait (the other threads add theirs).
        EXPECT_GE (queue->GetNumPending(), 5);

        for (auto& owned : controls)
            if (owned.get() == slot.control)
                owned.reset();

        ++deleted;
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor = makeProcessor();
    OxCore* core = nullptr;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
    int registeredBefore = 0;

    std::array<Slot, numControls> slots;
    std::vector<std::unique_ptr<StressControl>> controls;
    std::atomic<bool> stop { false };
    std::atomic<long long> posts { 0 };
    int deleted = 0;
};
} // namespace

//==============================================================================
TEST_F (UpdateQueueStress, ConcurrentPostsDrainsAndDeletionsKeepTheLastPostedChanges)
{
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([this, t] { post (t); });

    const auto start = juce::Time::getMillisecondCounter();
    int drains = 0;
    size_t phase = 0;

    // One control in three is deleted, a group per phase, from every
    // thread's set; the owners keep posting to the others.
    std::vector<int> toDelete;

    for (int i = 1; i < numControls; i += 3)
        toDelete.push_back (i);

    // The threads post until every group is deleted and enough posts were made.
    while ((posts.load() < stopAfterPosts || phase < std::size (deletePhasePosts))
           && juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
    {
        queue->timerCallback();
        ++drains;

        // Now and then the real message loop too, so the queue's own timer fires.
        if (drains % 16 == 0)
            pumpMessagesFor (1);

        if (phase < std::size (deletePhasePosts) && posts.load() >= deletePhasePosts[phase])
        {
            for (int k = 0; k < deletedPerPhase && ! toDelete.empty(); ++k)
            {
                deleteWithPendingUpdates (toDelete.back());
                toDelete.pop_back();
            }

            ++phase;
        }
    }

    stop = true;

    for (auto& thread : threads)
        thread.join();

    ASSERT_GE (posts.load(), stopAfterPosts) << "the posting threads did not finish in time";
    ASSERT_EQ (phase, std::size (deletePhasePosts));
    ASSERT_EQ (deleted, (int) std::size (deletePhasePosts) * deletedPerPhase);

    // The last changes posted for every surviving control.
    queue->timerCallback();
    EXPECT_EQ (queue->GetNumPending(), 0);

    EXPECT_EQ (updatesReachingDeadControls.load(), 0);
    EXPECT_EQ (updatesOffTheMessageThread.load(), 0);

    int survivors = 0;

    for (int i = 0; i < numControls; ++i)
    {
        const auto& slot = slots[(size_t) i];

        if (slot.closed.load())
            continue;

        ++survivors;
        const auto& control = *slot.control;
        SCOPED_TRACE ("control " + std::to_string (i));

        ASSERT_TRUE (slot.posted);
        EXPECT_EQ (control.value, slot.lastValue);
        EXPECT_EQ (control.proportion, slot.lastProportion);
        EXPECT_EQ (control.getPosition(), slot.lastPosition);
        EXPECT_EQ (control.isVisible(), slot.lastVisible);
        EXPECT_GT (control.displayUpdates, 0);
    }

    EXPECT_EQ (survivors, numControls - deleted);

    // A deleted control's updates left the queue with it.
    EXPECT_EQ (queue->GetNumRegistered(), registeredBefore + survivors * TSControlUpdates::count);

    // Nothing left to apply: another drain changes nothing.
    queue->timerCallback();
    EXPECT_EQ (queue->GetNumPending(), 0);
    EXPECT_EQ (updatesReachingDeadControls.load(), 0);

    std::printf ("[ stress   ] %lld posts, %d drains, %d controls deleted with updates pending\n",
                 posts.load(), drains, deleted);
}
