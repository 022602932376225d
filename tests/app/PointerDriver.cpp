/*
 * Turns pointer and keyboard actions into xdotool command chains. The public methods build an
 * argument list, and run() puts the program's path in front and starts one process for the whole
 * chain with DISPLAY set to the chosen server. The object keeps only that display name and the
 * path found at construction.
 */
#include "PointerDriver.h"

namespace halden::test
{
namespace
{
// Limits a whole chain, not one command: at 50 ms a character, 400 typed characters would use all
// of it.
constexpr int xdotoolTimeoutMs = 20000;

juce::StringArray moveCommand (juce::Point<int> position)
{
    // --sync: xdotool returns once the server has moved the pointer.
    return { "mousemove", "--sync", juce::String (position.x), juce::String (position.y) };
}
} // namespace

PointerDriver::PointerDriver (const juce::String& displayName)
    : display (displayName),
      xdotool (ChildProgram::FindProgram ("xdotool"))
{
}

bool PointerDriver::MoveTo (juce::Point<int> position)
{
    return run (moveCommand (position));
}

bool PointerDriver::Drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    // One chain of commands, so the server gets press, moves and release in
    // this order and nothing of the test's own comes between them.
    auto commands = moveCommand (from);
    commands.addArray ({ "mousedown", "1" });

    // Starts at 1 because the pointer is already at from; the last step has t = 1 and so lands on
    // to. From x = 10 to 20 in 5 steps gives 12, 14, 16, 18, 20.
    for (int step = 1; step <= juce::jmax (1, steps); ++step)
    {
        const auto t = (float) step / (float) juce::jmax (1, steps);
        commands.addArray (moveCommand ({ juce::roundToInt ((float) from.x + t * (float) (to.x - from.x)),
                                          juce::roundToInt ((float) from.y + t * (float) (to.y - from.y)) }));
    }

    commands.addArray ({ "mouseup", "1" });
    return run (commands);
}

bool PointerDriver::Click (juce::Point<int> position, int clicks)
{
    auto commands = moveCommand (position);
    commands.addArray ({ "click", "--repeat", juce::String (juce::jmax (1, clicks)), "--delay", "80", "1" });
    return run (commands);
}

bool PointerDriver::RightClick (juce::Point<int> position)
{
    auto commands = moveCommand (position);
    commands.addArray ({ "click", "3" });
    return run (commands);
}

bool PointerDriver::Type (const juce::String& text, const juce::StringArray& keys)
{
    juce::StringArray commands;

    if (text.isNotEmpty())
        commands.addArray ({ "type", "--delay", "50", text });

    if (! keys.isEmpty())
    {
        commands.addArray ({ "key", "--delay", "50" });
        commands.addArray (keys);
    }

    // With neither text nor keys this succeeds without starting xdotool.
    return commands.isEmpty() || run (commands);
}

bool PointerDriver::run (const juce::StringArray& commands)
{
    if (! IsAvailable())
        return false;

    juce::StringArray argv (xdotool.getFullPathName());
    argv.addArray (commands);
    // An empty result compares unequal to 0, so it counts as failure like a non-zero exit code.
    return ChildProgram::Run (argv, { { "DISPLAY", display.toStdString() } }, xdotoolTimeoutMs) == std::optional<int> (0);
}
} // namespace halden::test
