#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web links in the user's default browser, safely.

    Links may come from outside (the server's catalogue, a module, a server
    notification), so only absolute http and https addresses with a host are
    opened, and they are handed to "xdg-open" as one element of an argument
    vector: no shell ever sees them. Anything else is refused and logged.
    Any thread. */
namespace OpenLink
{
/** Starts a program from an argument vector (element 0 is the program);
    returns whether it started. */
using Launcher = std::function<bool (const juce::StringArray& arguments)>;

/** The longest link that is opened. */
constexpr int maxLinkLength = 2048;

/** Whether the text is a link that may be opened: "http://" or "https://"
    (either case) followed by a host, at most maxLinkLength characters, and
    only the characters a URL may hold (letters, digits and
    -._~:/?#[]@!$&'()*+,;=%), so no blanks, quotes, control characters or
    non-ASCII text. */
bool IsAllowedLink (const juce::String& link);

/** Opens the link through the launcher with { "xdg-open", link } and returns
    true when it started; a refused link or a launch that fails is logged and
    returns false. An empty launcher is the default one, which runs the
    program with juce::ChildProcess and waits for it on a background thread
    so that no finished child is left behind. */
bool Open (const juce::String& link, const Launcher& launcher = {});

/** Shows a folder of this machine in the desktop's file manager, through
    the launcher with { "xdg-open", path }; false when it is no folder or the
    launch fails (logged). */
bool OpenFolder (const juce::File& folder, const Launcher& launcher = {});
} // namespace OpenLink
