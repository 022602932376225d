#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class ThreadSafeBrenmarkComponentManager;

/** A thread standing in for the audio thread: Run hands it a job and waits
    until the job ends; while it waits, it drains the queue on the message
    thread whenever the job asks for it (DrainOnMessageThread). */
class StandInAudioThread
{
public:
    explicit StandInAudioThread (ThreadSafeBrenmarkComponentManager& q);
    ~StandInAudioThread();

    /** Message thread. */
    void Run (const std::function<void()>& jobToRun);

    /** Stand-in thread, inside a job: the message thread drains the queue now. */
    void DrainOnMessageThread();

private:
    void threadLoop();

    ThreadSafeBrenmarkComponentManager& queue;
    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* job = nullptr;
    bool drainRequested = false, quit = false;
    std::thread thread;
};
