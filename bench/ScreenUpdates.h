#pragma once

// Kept free of JUCE: Xlib's macros (None, Bool, Status...) clash with it.
#include <atomic>
#include <string>
#include <thread>

namespace halden::bench
{
/** Counts how often a window's pixels change on an X server, through the
    DAMAGE extension: each burst of drawing the program sends (one painted
    frame) shows up as one damage event, which is then cleared. Counting runs
    on a thread of its own between Start and Stop. */
class ScreenUpdates
{
public:
    ScreenUpdates (const std::string& displayName, unsigned long window);
    ~ScreenUpdates();

    /** Whether the display opened and has the DAMAGE extension. */
    bool IsAvailable() const noexcept { return display != nullptr; }

    void Start();
    /** Stops counting: the number of frames since Start. */
    long Stop();

private:
    void run();

    void* display = nullptr;
    unsigned long window = 0;
    unsigned long damage = 0;
    int eventBase = 0;
    std::atomic<bool> counting { false };
    std::atomic<long> frames { 0 };
    std::thread thread;
};
} // namespace halden::bench
