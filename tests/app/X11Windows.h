#pragma once

// Kept free of JUCE: Xlib's macros (None, Bool, Status...) clash with it.
#include <string>
#include <vector>

namespace halden::test
{
/** A top-level window of another process, as the X server reports it. */
struct X11WindowInfo
{
    unsigned long id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

/** A rectangle of the screen as the X server holds it: one 0xRRGGBB value
    per pixel, row by row. Empty when it could not be read. */
struct X11Capture
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<unsigned int> pixels;

    bool IsEmpty() const noexcept { return pixels.empty(); }
    unsigned int At (int column, int row) const { return pixels[(size_t) (row * width + column)]; }

    /** Whether both hold the same rectangle with the same pixels. */
    bool operator== (const X11Capture& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height && pixels == other.pixels;
    }

    bool operator!= (const X11Capture& other) const { return ! operator== (other); }

    /** How many pixels differ from the other capture's (of the same size). */
    int CountDifferentPixels (const X11Capture& other) const;

    /** How many different colours the pixels have, up to the limit. */
    int CountColours (int limit) const;
};

/** A connection of the test to an X server (the given display, or $DISPLAY).

    A bare X server (Xvfb without a window manager) lacks the window-manager
    atoms that JUCE looks up without creating them; without them a JUCE
    window ignores the close request of WM_DELETE_WINDOW. Opening this
    connection interns them, and they last while it stays open.
*/
class X11Windows
{
public:
    explicit X11Windows (const std::string& displayName = {});
    ~X11Windows();

    bool IsOpen() const noexcept { return display != nullptr; }

    /** The mapped top-level windows whose _NET_WM_PID is pid. */
    std::vector<X11WindowInfo> WindowsOfProcess (long pid);

    /** Asks the window to close as a window manager's close button does
        (a WM_DELETE_WINDOW client message). */
    void RequestClose (unsigned long window);

    /** Sends the window's program a client message it ignores. Xlib may have
        read an earlier event into its queue during one of the program's
        round trips; JUCE only looks at that queue when its connection has
        more to read, which a window manager's traffic would cause. */
    void Nudge (unsigned long window);

    /** The pixels of a rectangle of the screen (root window coordinates),
        read with XGetImage: what every window shows there. Parts outside
        the screen make the capture empty. */
    X11Capture CaptureScreenArea (int x, int y, int width, int height);

    int GetScreenWidth() const;
    int GetScreenHeight() const;

private:
    void* display = nullptr;
};
} // namespace halden::test
