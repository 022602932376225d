/*
 * Runs one job at a time on a second thread while the caller of Run waits and drains the queue on
 * request. The job pointer and both flags are guarded by one mutex, and one condition variable
 * announces their changes.
 */
#include "StandInAudioThread.h"

#include "widgets/ThreadSafeBrenmarkComponentManager.h"

// The thread is the last member declared, so the lock and flags exist before threadLoop uses them.
StandInAudioThread::StandInAudioThread (ThreadSafeBrenmarkComponentManager& q)
    : queue (q), thread ([this] { threadLoop(); })
{
}

StandInAudioThread::~StandInAudioThread()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        quit = true;
    }

    changed.notify_all();
    thread.join();
}

void StandInAudioThread::Run (const std::function<void()>& jobToRun)
{
    std::unique_lock<std::mutex> l (lock);
    job = &jobToRun;
    changed.notify_all();

    for (;;)
    {
        changed.wait (l, [this] { return job == nullptr || drainRequested; });

        if (drainRequested)
        {
            l.unlock();
            queue.timerCallback();
            l.lock();
            drainRequested = false;
            changed.notify_all();
            continue;
        }

        return;
    }
}

void StandInAudioThread::DrainOnMessageThread()
{
    std::unique_lock<std::mutex> l (lock);
    drainRequested = true;
    changed.notify_all();
    changed.wait (l, [this] { return ! drainRequested; });
}

void StandInAudioThread::threadLoop()
{
    std::unique_lock<std::mutex> l (lock);

    for (;;)
    {
        changed.wait (l, [this] { return job != nullptr || quit; });

        if (quit)
            return;

        // Unlocked during the job, because DrainOnMessageThread takes the same mutex from inside
        // it.
        l.unlock();
        (*job)();
        l.lock();
        job = nullptr;
        changed.notify_all();
    }
}
