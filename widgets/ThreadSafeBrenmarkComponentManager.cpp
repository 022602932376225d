#include "widgets/ThreadSafeBrenmarkComponentManager.h"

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
    pending.ensureStorageAllocated (registeredCount);
    applying.ensureStorageAllocated (registeredCount);
}

void ThreadSafeBrenmarkComponentManager::Withdraw (TSUpdaterBase& update)
{
    const juce::ScopedLock sl (*this);

    if (update.registeredWith != this)
        return;

    pending.removeFirstMatchingValue (&update);

    // The drain may be applying right now (this runs on the message thread,
    // perhaps inside an Apply): the entry is emptied, not removed.
    for (auto& entry : applying)
        if (entry == &update)
            entry = nullptr;

    update.queued = false;
    update.registeredWith = nullptr;
    --registeredCount;
}

void ThreadSafeBrenmarkComponentManager::enqueue (TSUpdaterBase& update) noexcept
{
    // A newer post of a pending update takes the place at the end.
    if (update.queued)
        pending.removeFirstMatchingValue (&update);

    update.queued = true;
    pending.add (&update);
}

void ThreadSafeBrenmarkComponentManager::timerCallback()
{
    {
        const juce::ScopedLock sl (*this);

        if (pending.isEmpty())
            return;

        pending.swapWith (applying);

        for (auto* update : applying)
        {
            update->queued = false;
            update->Latch();
        }
    }

    // Applied without the lock: other threads post for the next tick meanwhile.
    // An update withdrawn during this loop reads as null.
    for (int i = 0; i < applying.size(); ++i)
        if (auto* update = applying.getUnchecked (i))
            update->Apply();

    {
        const juce::ScopedLock sl (*this);
        applying.clearQuick();
    }

    startTimer (intervalMs);
}

int ThreadSafeBrenmarkComponentManager::GetNumPending() const
{
    const juce::ScopedLock sl (*this);
    return pending.size();
}

int ThreadSafeBrenmarkComponentManager::GetNumRegistered() const
{
    const juce::ScopedLock sl (*this);
    return registeredCount;
}
