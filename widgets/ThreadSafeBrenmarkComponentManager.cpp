#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <algorithm>

ThreadSafeBrenmarkComponentManager::ThreadSafeBrenmarkComponentManager()
{
    startTimer (intervalMs);
}

ThreadSafeBrenmarkComponentManager::~ThreadSafeBrenmarkComponentManager()
{
    stopTimer();

    const juce::ScopedLock sl (*this);

    for (auto* list : { &pending, &applying })
    {
        for (auto* update : *list)
        {
            if (update != nullptr)
            {
                update->registeredWith = nullptr;
                update->queued = false;
            }
        }

        list->clear();
    }
}

void ThreadSafeBrenmarkComponentManager::Register (TSUpdaterBase& update)
{
    const juce::ScopedLock sl (*this);

    if (update.registeredWith == this)
        return;

    jassert (update.registeredWith == nullptr);
    update.registeredWith = this;
    ++registeredCount;

    // Every registered update fits in either list, so a post never grows one.
    pending.reserve ((size_t) registeredCount);
    applying.reserve ((size_t) registeredCount);
}

void ThreadSafeBrenmarkComponentManager::Withdraw (TSUpdaterBase& update)
{
    const juce::ScopedLock sl (*this);

    if (update.registeredWith != this)
        return;

    removeFrom (pending, update);

    // The drain may be applying right now (this runs on the message thread,
    // perhaps inside an Apply): the entry is emptied, not removed.
    for (auto& entry : applying)
        if (entry == &update)
            entry = nullptr;

    update.queued = false;
    update.registeredWith = nullptr;
    --registeredCount;
}

void ThreadSafeBrenmarkComponentManager::Cancel (TSUpdaterBase& update)
{
    const juce::ScopedLock sl (*this);

    if (update.registeredWith != this)
        return;

    removeFrom (pending, update);

    for (auto& entry : applying)
        if (entry == &update)
            entry = nullptr;

    update.queued = false;
}

void ThreadSafeBrenmarkComponentManager::removeFrom (std::vector<TSUpdaterBase*>& list, TSUpdaterBase& update) noexcept
{
    const auto found = std::find (list.begin(), list.end(), &update);

    if (found != list.end())
        list.erase (found);
}

void ThreadSafeBrenmarkComponentManager::enqueue (TSUpdaterBase& update) noexcept
{
    // A newer post of a pending update takes the place at the end.
    if (update.queued)
        removeFrom (pending, update);

    update.queued = true;
    pending.push_back (&update);
}

void ThreadSafeBrenmarkComponentManager::timerCallback()
{
    {
        const juce::ScopedLock sl (*this);

        if (pending.empty())
            return;

        pending.swap (applying);

        for (auto* update : applying)
        {
            update->queued = false;
            update->Latch();
        }
    }

    // Applied without the lock: other threads post for the next tick meanwhile.
    // An update withdrawn during this loop reads as null.
    for (size_t i = 0; i < applying.size(); ++i)
        if (auto* update = applying[i])
            update->Apply();

    {
        const juce::ScopedLock sl (*this);
        applying.clear(); // keeps its capacity
    }

    startTimer (intervalMs);
}

int ThreadSafeBrenmarkComponentManager::GetNumPending() const
{
    const juce::ScopedLock sl (*this);
    return (int) pending.size();
}

int ThreadSafeBrenmarkComponentManager::GetNumRegistered() const
{
    const juce::ScopedLock sl (*this);
    return registeredCount;
}
