#pragma once

#include "widgets/TSUpdaterBase.h"

#include <vector>

/** The per-instance queue of control changes requested off the message
    thread, drained every 50 ms on the message thread.

    Updates are registered once (on the message thread, by the control that
    owns them) and then posted any number of times from any thread. Posting
    neither allocates nor waits for the drain to apply anything: the pending
    and apply lists are sized at registration, a post only moves pointers
    under the lock, and the drain swaps the two lists under the lock and
    applies outside it. A newer post of an update that is still pending moves
    it to the end of the list, so changes posted in between are applied before
    it and each control gets at most one pending change of each kind.
*/
class ThreadSafeBrenmarkComponentManager : public juce::Timer,
                                           public juce::CriticalSection
{
public:
    static constexpr int intervalMs = 50;

    /** Message thread. Starts the 50 ms timer. */
    ThreadSafeBrenmarkComponentManager();

    /** Message thread. Withdraws every update still registered. */
    ~ThreadSafeBrenmarkComponentManager() override;

    /** Message thread: makes room for the update in both lists. An update
        belongs to one queue at a time. */
    void Register (TSUpdaterBase& update);

    /** Message thread: takes the update out of both lists (it is never
        applied afterwards) and forgets it. */
    void Withdraw (TSUpdaterBase& update);

    /** Any thread: writes the update's posted data through the function while
        holding the lock and queues the update at the end of the pending list.
        An update that is not registered is ignored. */
    template <typename Update, typename Function>
    void Post (Update& update, Function&& writePostedData)
    {
        const juce::ScopedLock sl (*this);

        if (update.registeredWith != this)
            return;

        writePostedData (update);
        enqueue (update);
    }

    /** Message thread: drops the update's pending change (it stays
        registered, so later posts are applied as usual). */
    void Cancel (TSUpdaterBase& update);

    /** Message thread: the 50 ms tick. */
    void timerCallback() override;

    /** Number of updates waiting for the next tick. Any thread. */
    int GetNumPending() const;

    /** Number of registered updates. Any thread. */
    int GetNumRegistered() const;

private:
    void enqueue (TSUpdaterBase& update) noexcept;
    static void removeFrom (std::vector<TSUpdaterBase*>& list, TSUpdaterBase& update) noexcept;

    // std::vector never gives storage back when an entry is removed, so the
    // capacity reserved at registration holds for every post.
    std::vector<TSUpdaterBase*> pending, applying;
    int registeredCount = 0;

    JUCE_DECLARE_NON_COPYABLE (ThreadSafeBrenmarkComponentManager)
};
