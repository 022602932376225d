/*
 * Counts the frames drawn in one X window, using a connection of its own and a thread that
 * collects damage events. Start creates the damage object before the thread, and Stop joins the
 * thread before destroying the object. The connection is thus used by one thread at a time and
 * needs no Xlib locking.
 */
#include "ScreenUpdates.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <poll.h>

namespace halden::bench
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }
} // namespace

ScreenUpdates::ScreenUpdates (const std::string& displayName, unsigned long w)
    : window (w)
{
    auto* d = XOpenDisplay (displayName.c_str());

    if (d == nullptr)
        return;

    int errorBase = 0;

    if (! XDamageQueryExtension (d, &eventBase, &errorBase))
    {
        XCloseDisplay (d);
        return;
    }

    // Set last, so a null display stands for either failure and turns Start into a no-op.
    display = d;
}

ScreenUpdates::~ScreenUpdates()
{
    Stop();

    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void ScreenUpdates::Start()
{
    if (display == nullptr || thread.joinable())
        return;

    auto* d = asDisplay (display);
    damage = XDamageCreate (d, (Window) window, XDamageReportNonEmpty);
    XSync (d, False);
    frames = 0;
    counting = true;
    thread = std::thread ([this] { run(); });
}

long ScreenUpdates::Stop()
{
    if (! thread.joinable())
        return frames.load();

    counting = false;
    thread.join();

    auto* d = asDisplay (display);
    XDamageDestroy (d, (Damage) damage);
    XSync (d, False);
    return frames.load();
}

void ScreenUpdates::run()
{
    auto* d = asDisplay (display);
    pollfd descriptor { ConnectionNumber (d), POLLIN, 0 };

    // One painted frame may reach the server as several pictures (one per
    // changed area); damage closer together than this counts once.
    constexpr auto sameFrame = std::chrono::milliseconds (4);
    auto lastFrame = std::chrono::steady_clock::time_point();

    while (counting.load())
    {
        if (XPending (d) == 0)
        {
            // The 20 ms limit lets the loop notice a cleared counting flag even when nothing is
            // drawn.
            poll (&descriptor, 1, 20);
            continue;
        }

        XEvent event;
        XNextEvent (d, &event);

        if (event.type == eventBase + XDamageNotify)
        {
            // Clearing the damage makes the next drawing report again.
            XDamageSubtract (d, (Damage) damage, 0, 0);
            const auto now = std::chrono::steady_clock::now();

            if (now - lastFrame >= sameFrame)
                ++frames;

            // Moves on with every event, counted or not: damage at 0, 3 and 6 ms is one frame, at
            // 0, 3 and 8 ms two.
            lastFrame = now;
        }
    }
}
} // namespace halden::bench
