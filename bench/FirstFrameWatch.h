#pragma once

// Kept free of JUCE: Xlib's macros (None, Bool, Status...) clash with it.
#include <set>
#include <string>

namespace halden::bench
{
/** Sees the first drawing into the innermost windows below a top-level
    window on an X server, through the DAMAGE extension: for a hosted
    plug-in's editor these are the plug-in's own windows, embedded in the
    host's. Windows that appear later are watched from the next Poll on.
    Same thread throughout (the caller's). */
class FirstFrameWatch
{
public:
    FirstFrameWatch (const std::string& displayName, unsigned long topLevelWindow);
    ~FirstFrameWatch();

    /** Whether the display opened and has the DAMAGE extension. */
    bool IsAvailable() const noexcept { return display != nullptr; }

    /** Watches the innermost windows not watched yet, then reads what the
        server reported: true once any watched window was drawn into. */
    bool Poll();

private:
    void watchLeaves (unsigned long window);

    void* display = nullptr;
    unsigned long topLevel = 0;
    int eventBase = 0;
    std::set<unsigned long> watched;
    std::set<unsigned long> damages;
    bool drawn = false;
};
} // namespace halden::bench
