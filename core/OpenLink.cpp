#include "core/OpenLink.h"

#include "core/OxUtils.h"

#include <system_error>
#include <thread>

namespace
{
// How long the background waiter gives "xdg-open" before it lets go of it.
constexpr int launcherWaitMs = 60 * 1000;

bool launchDetached (const juce::StringArray& arguments)
{
    auto process = std::make_shared<juce::ChildProcess>();

    // No stream flags: the child's output goes to /dev/null.
    if (! process->start (arguments, 0))
        return false;

    // Waited for away from the caller's thread, so the finished child is
    // reaped. A detached std::thread rather than juce::Thread::launch: JUCE
    // 7.0.5's self-deleting thread can finish and delete itself (and its
    // lock) while startThread still holds that lock on this thread.
    try
    {
        std::thread ([process] { process->waitForProcessToFinish (launcherWaitMs); }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread to wait on it: the child becomes a zombie until this
        // process ends; the link was opened all the same.
    }

    return true;
}

bool isUrlCharacter (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    return juce::String ("-._~:/?#[]@!$&'()*+,;=%").containsChar (c);
}
} // namespace

bool OpenLink::IsAllowedLink (const juce::String& link)
{
    if (link.isEmpty() || link.length() > maxLinkLength)
        return false;

    for (auto p = link.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isUrlCharacter (*p))
            return false;

    juce::String rest;

    if (link.startsWithIgnoreCase ("https://"))
        rest = link.substring (8);
    else if (link.startsWithIgnoreCase ("http://"))
        rest = link.substring (7);
    else
        return false;

    // A host must follow: not empty, not another slash, not only user info or a port.
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false);
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);
    const auto host = hostAndPort.startsWithChar ('[') ? hostAndPort.upToFirstOccurrenceOf ("]", true, false)
                                                       : hostAndPort.upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty() && ! host.startsWithChar ('-');
}

namespace
{
// Hands the target to xdg-open through the launcher (the default when empty).
bool startOpener (const juce::String& target, const OpenLink::Launcher& launcher)
{
    const juce::StringArray arguments { "xdg-open", target };
    const bool started = launcher != nullptr ? launcher (arguments) : launchDetached (arguments);

    if (! started)
        juce::Logger::writeToLog ("OpenLink: could not start xdg-open for " + target);

    return started;
}
} // namespace

bool OpenLink::Open (const juce::String& link, const Launcher& launcher)
{
    if (! IsAllowedLink (link))
    {
        juce::Logger::writeToLog ("OpenLink: refused to open '" + OxUtils::MakeLogText (link.substring (0, 200))
                                  + "' (only http and https links are opened)");
        return false;
    }

    return startOpener (link, launcher);
}

bool OpenLink::OpenFolder (const juce::File& folder, const Launcher& launcher)
{
    if (! folder.isDirectory())
        return false;

    return startOpener (folder.getFullPathName(), launcher);
}
