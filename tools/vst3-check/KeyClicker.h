#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Clicks keys of the demo engine's on-screen keyboard in a plug-in editor
    shown on the screen, with real pointer events through the X server's
    XTEST extension (as a person's mouse would), so the plug-in sees them
    through its own window. Message thread. */
class KeyClicker
{
public:
    /** editor: the host's editor component, showing the plug-in's editor at
        its top left; the demo panel fills its width under the toolbar. */
    explicit KeyClicker (juce::Component& editor);
    ~KeyClicker();

    /** Whether the X server answers XTEST and the editor is on the screen. */
    bool isAvailable() const noexcept;

    /** Presses (or releases) the left button over the white key whose
        number (0 the lowest, C2) is given, after moving the pointer there. */
    bool press (int whiteKey);
    bool release();

    /** Moves the pointer to the screen's far corner, off the editor. */
    void moveAway();

    static constexpr int numWhiteKeys = 36;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    juce::Component& editor;
};
