#pragma once

#include "ChildProgram.h"

#include <juce_graphics/juce_graphics.h>

namespace halden::test
{
/** The pointer of an X server moved and pressed as a person would, through
    xdotool (the XTEST extension): the events go through the server to the
    window under the pointer, like a real mouse's. Message thread. */
class PointerDriver
{
public:
    /** The server's display name (":<n>"). */
    explicit PointerDriver (const juce::String& displayName);

    /** Whether xdotool is installed (tools/setup-debian.sh). */
    bool IsAvailable() const { return xdotool.existsAsFile(); }

    /** Moves the pointer to a screen position and waits until it is there. */
    bool MoveTo (juce::Point<int> position);

    /** Presses the left button at from, moves in steps of whole pixels to
        to, and releases it there: a drag. */
    bool Drag (juce::Point<int> from, juce::Point<int> to, int steps);

    /** Moves the pointer to a screen position and clicks the left button
        there once (clicks: 1), or several times as one multiple click. */
    bool Click (juce::Point<int> position, int clicks = 1);

    /** Moves the pointer to a screen position and clicks the right button
        there once (a context menu's click). */
    bool RightClick (juce::Point<int> position);

    /** Types the text's characters, then presses the named keys (X key
        names: "Return"...), into the window that has the keyboard focus. */
    bool Type (const juce::String& text, const juce::StringArray& keys = {});

private:
    bool run (const juce::StringArray& commands);

    juce::String display;
    juce::File xdotool;

    JUCE_DECLARE_NON_COPYABLE (PointerDriver)
};
} // namespace halden::test
