#include "KeyClicker.h"

#include "demo-engine/PanelLayout.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// A connection of its own: JUCE's is the host's, and what is sent here
// reaches the server at once (XFlush), wherever JUCE's queue stands.
struct KeyClicker::Connection
{
    Display* display = nullptr;
    bool hasXTest = false;

    Connection()
    {
        display = ::XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            hasXTest = ::XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
        }
    }

    ~Connection()
    {
        if (display != nullptr)
            ::XCloseDisplay (display);
    }
};

KeyClicker::KeyClicker (juce::Component& editorComponent)
    : connection (std::make_unique<Connection>()),
      editor (editorComponent)
{
}

KeyClicker::~KeyClicker() = default;

bool KeyClicker::isAvailable() const noexcept
{
    return connection->display != nullptr && connection->hasXTest && editor.isShowing();
}

bool KeyClicker::press (int whiteKey)
{
    if (! isAvailable())
        return false;

    // The panel fills the editor's width under the toolbar, the whole
    // editor scaled by its zoom: the toolbar is what the height leaves.
    const double scale = editor.getWidth() / (double) PanelLayout::width;
    const double toolbar = editor.getHeight() / scale - PanelLayout::height;
    const auto& box = PanelLayout::keyboardBox;

    // Low on the white key, where no black key reaches.
    const double x = box.x + (juce::jlimit (0, numWhiteKeys - 1, whiteKey) + 0.5) * PanelLayout::keyboardKeyWidth;
    const double y = toolbar + box.y + box.height * 0.85;
    const auto onScreen = editor.getScreenPosition() + juce::Point<int> ((int) (x * scale), (int) (y * scale));

    auto* display = connection->display;
    ::XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
    ::XTestFakeButtonEvent (display, 1, True, CurrentTime);
    ::XFlush (display);
    return true;
}

bool KeyClicker::release()
{
    if (! isAvailable())
        return false;

    ::XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    ::XFlush (connection->display);
    return true;
}

void KeyClicker::moveAway()
{
    if (connection->display == nullptr)
        return;

    auto* display = connection->display;
    const int screen = DefaultScreen (display);
    ::XTestFakeMotionEvent (display, -1, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1, CurrentTime);
    ::XFlush (display);
}
