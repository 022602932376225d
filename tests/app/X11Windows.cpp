#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace halden::test
{
namespace
{
::Display* asDisplay (void* d)
{
    return static_cast<::Display*> (d);
}

// Errors about windows that vanished meanwhile are expected here. The
// process's previous handler (JUCE's, perhaps) comes back afterwards.
int ignoreErrors (::Display*, XErrorEvent*)
{
    return 0;
}

struct ScopedErrorsIgnored
{
    explicit ScopedErrorsIgnored (::Display* d) : display (d), previous (XSetErrorHandler (ignoreErrors)) {}
    ~ScopedErrorsIgnored()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    ::Display* display;
    XErrorHandler previous;
};

long readPid (::Display* d, ::Window w, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = (long) *reinterpret_cast<unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

std::string readTitle (::Display* d, ::Window w)
{
    std::string title;
    XTextProperty property {};

    if (XGetWMName (d, w, &property) != 0 && property.value != nullptr)
    {
        char** list = nullptr;
        int count = 0;

        if (Xutf8TextPropertyToTextList (d, &property, &list, &count) >= Success && list != nullptr)
        {
            if (count > 0 && list[0] != nullptr)
                title = list[0];

            XFreeStringList (list);
        }

        XFree (property.value);
    }

    return title;
}

// A client message of the given type to a window, as a window manager or a
// test driver sends it.
void sendClientMessage (::Display* d, unsigned long window, const char* type, long data0, long data1)
{
    const ScopedErrorsIgnored errorsIgnored (d);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;

    XSendEvent (d, window, False, NoEventMask, &event);
    XSync (d, False);
}
} // namespace

X11Windows::X11Windows (const std::string& displayName)
{
    if (displayName.empty() && std::getenv ("DISPLAY") == nullptr)
        return;

    display = XOpenDisplay (displayName.empty() ? nullptr : displayName.c_str());

    if (display == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_PID" })
        XInternAtom (asDisplay (display), name, False);

    XSync (asDisplay (display), False);
}

X11Windows::~X11Windows()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

std::vector<X11WindowInfo> X11Windows::WindowsOfProcess (long pid)
{
    std::vector<X11WindowInfo> found;

    if (display == nullptr)
        return found;

    auto* d = asDisplay (display);
    const ScopedErrorsIgnored errorsIgnored (d);
    const auto root = DefaultRootWindow (d);
    const auto pidAtom = XInternAtom (d, "_NET_WM_PID", False);

    ::Window rootReturn = 0, parentReturn = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    XSync (d, False);

    if (XQueryTree (d, root, &rootReturn, &parentReturn, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        const auto w = children[i];
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        if (readPid (d, w, pidAtom) != pid)
            continue;

        X11WindowInfo info;
        info.id = w;
        info.title = readTitle (d, w);
        info.width = attributes.width;
        info.height = attributes.height;

        ::Window child = 0;
        XTranslateCoordinates (d, w, root, 0, 0, &info.x, &info.y, &child);
        found.push_back (info);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

void X11Windows::RequestClose (unsigned long window)
{
    if (display != nullptr)
    {
        auto* d = asDisplay (display);
        sendClientMessage (d, window, "WM_PROTOCOLS", (long) XInternAtom (d, "WM_DELETE_WINDOW", False), CurrentTime);
    }
}

void X11Windows::Nudge (unsigned long window)
{
    if (display != nullptr)
        sendClientMessage (asDisplay (display), window, "HALDEN_TEST_NUDGE", 0, 0);
}

int X11Windows::GetScreenWidth() const
{
    return display != nullptr ? DisplayWidth (asDisplay (display), DefaultScreen (asDisplay (display))) : 0;
}

int X11Windows::GetScreenHeight() const
{
    return display != nullptr ? DisplayHeight (asDisplay (display), DefaultScreen (asDisplay (display))) : 0;
}
} // namespace halden::test
