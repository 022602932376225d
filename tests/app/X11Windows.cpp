/*
 * Lets a test watch another program through the X server: it finds the program's windows by
 * process id, sends them client messages and reads pixels off the screen. One connection, opened
 * in the constructor and closed in the destructor, carries the requests; while it is missing,
 * queries come back empty or 0 and messages are dropped. Window and image requests run with X
 * errors ignored, because another program's window can vanish between two of them. Captured pixels
 * are brought to 0xRRGGBB through the image's colour masks, so captures can be compared without
 * knowing the screen's pixel format.
 */
#include "X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <set>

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

// Xlib's default handler ends the process on a protocol error, so a window closing at the wrong
// moment would kill the test. The handler belongs to the whole process, not to one connection,
// hence the short scope.
struct ScopedErrorsIgnored
{
    explicit ScopedErrorsIgnored (::Display* d) : display (d), previous (XSetErrorHandler (ignoreErrors)) {}
    ~ScopedErrorsIgnored()
    {
        // Errors arrive later than the requests that caused them. This round trip brings them in
        // while they are still ignored; restoring the handler first would hand them to it.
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
        // Xlib returns 32-bit property items as an array of long, 8 bytes each on 64-bit Linux, so
        // the value is read as unsigned long. A missing or oddly typed property leaves -1.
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

        // Negative results are errors; a positive one counts characters that could not be
        // converted. Success is 0, so a partly converted title is still accepted.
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

// The position of a colour mask's lowest bit and the mask's largest value.
void maskShape (unsigned long mask, int& shift, unsigned long& maximum)
{
    shift = 0;

    // For mask 0xf800 this shifts 11 times and leaves 31 as the maximum. The test for 0 ends the
    // loop on an empty mask, which would otherwise never show a set bit.
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    maximum = mask;
}

// One colour channel of a pixel as 0-255.
unsigned int channelOf (unsigned long pixel, int shift, unsigned long maximum)
{
    // Scales to the full range: with a maximum of 31, 31 becomes 255 and 16 becomes 4080 / 31 =
    // 131. An empty mask gives 0 instead of a division by zero.
    return maximum == 0 ? 0u : (unsigned int) (((pixel >> shift) & maximum) * 255ul / maximum);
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

    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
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

// Walks the root's direct children, which is where top-level windows sit while no window manager
// wraps them in frames.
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

        // A window gone since the tree was read fails here and is skipped like an unmapped one.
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
        // The attributes give a position relative to the parent; translating the window's own 0, 0
        // gives root coordinates, as CaptureScreenArea takes them.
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

X11Capture X11Windows::CaptureScreenArea (int x, int y, int width, int height)
{
    X11Capture capture;

    // XGetImage fails for a rectangle that leaves the root window. On a 1280 pixel wide screen, x
    // 1200 with width 80 passes and width 81 does not.
    if (display == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0
        || x + width > GetScreenWidth() || y + height > GetScreenHeight())
        return capture;

    auto* d = asDisplay (display);
    const ScopedErrorsIgnored errorsIgnored (d);
    XSync (d, False);

    auto* image = XGetImage (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return capture;

    int redShift = 0, greenShift = 0, blueShift = 0;
    unsigned long redMaximum = 0, greenMaximum = 0, blueMaximum = 0;
    maskShape (image->red_mask, redShift, redMaximum);
    maskShape (image->green_mask, greenShift, greenMaximum);
    maskShape (image->blue_mask, blueShift, blueMaximum);

    capture.x = x;
    capture.y = y;
    capture.width = width;
    capture.height = height;
    capture.pixels.reserve ((size_t) (width * height));

    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            capture.pixels.push_back ((channelOf (pixel, redShift, redMaximum) << 16)
                                      | (channelOf (pixel, greenShift, greenMaximum) << 8)
                                      | channelOf (pixel, blueShift, blueMaximum));
        }
    }

    XDestroyImage (image);
    return capture;
}

int X11Capture::CountDifferentPixels (const X11Capture& other) const
{
    // Only sizes and pixels count, not the position on the screen. Against another size, a 200 x
    // 100 capture answers 20000.
    if (width != other.width || height != other.height || pixels.size() != other.pixels.size())
        return width * height;

    int count = 0;

    for (size_t i = 0; i < pixels.size(); ++i)
        count += pixels[i] != other.pixels[i] ? 1 : 0;

    return count;
}

int X11Capture::CountColours (int limit) const
{
    std::set<unsigned int> colours;

    for (auto pixel : pixels)
    {
        colours.insert (pixel);

        // Stops early, so a result equal to the limit means "at least that many".
        if ((int) colours.size() >= limit)
            break;
    }

    return (int) colours.size();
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
