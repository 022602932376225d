/*
 * Opens its own X connection and tells when something has drawn into the leaf windows below a
 * given one. Each Poll walks the window tree, puts a damage object on leaves not seen before, then
 * empties the event queue looking for damage notices. The display pointer stays null when setup
 * fails, and Poll then returns false.
 */
#include "FirstFrameWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace halden::bench
{
namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// Windows that vanish while the tree is read are skipped, not fatal.
int ignoreErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

FirstFrameWatch::FirstFrameWatch (const std::string& displayName, unsigned long window)
    : topLevel (window)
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

    display = d;
}

FirstFrameWatch::~FirstFrameWatch()
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    // A damage object may have gone with its window, and Xlib's default handler would end the
    // process on the resulting error.
    auto* previous = XSetErrorHandler (ignoreErrors);

    for (const auto damage : damages)
        XDamageDestroy (d, (Damage) damage);

    XSync (d, False);
    XSetErrorHandler (previous);
    XCloseDisplay (d);
}

void FirstFrameWatch::watchLeaves (unsigned long window)
{
    auto* d = asDisplay (display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (d, (Window) window, &root, &parent, &children, &numChildren) == 0)
        return;

    for (unsigned int i = 0; i < numChildren; ++i)
        watchLeaves (children[i]);

    if (children != nullptr)
        XFree (children);

    // The top-level window is the host's own; its innermost windows are not.
    if (numChildren == 0 && window != topLevel && watched.insert (window).second)
        damages.insert ((unsigned long) XDamageCreate (d, (Window) window, XDamageReportNonEmpty));
}

bool FirstFrameWatch::Poll()
{
    if (display == nullptr)
        return false;

    auto* d = asDisplay (display);
    auto* previous = XSetErrorHandler (ignoreErrors);
    watchLeaves (topLevel);
    // Errors arrive asynchronously, so the server must answer while the ignoring handler is still
    // installed. This also queues damage notices already sent.
    XSync (d, False);
    XSetErrorHandler (previous);

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        if (event.type == eventBase + XDamageNotify)
            drawn = true;
    }

    return drawn;
}
} // namespace halden::bench
