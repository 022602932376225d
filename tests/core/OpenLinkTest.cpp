/*
 * Checks which links and folders OpenLink passes to xdg-open and in what form. Most tests hand in
 * a launcher that records the argument list, so both the decision and the exact arguments can be
 * compared without starting a process. One test keeps the default launcher and puts a script of
 * the same name first on the PATH, so a real start is covered too. A refused link has to return
 * false and leave the recorder empty.
 */
#include "core/OpenLink.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Records what would have been started instead of starting a browser; fn()
// is the launcher handed to OpenLink.
struct RecordingLauncher
{
    // The returned function holds a pointer to this recorder, so the recorder must outlive the
    // Open or OpenFolder call that uses it.
    OpenLink::Launcher fn()
    {
        return [this] (const juce::StringArray& arguments)
        {
            calls.add (arguments);
            return startSucceeds;
        };
    }

    juce::Array<juce::StringArray> calls;
    // False plays a start that fails; the arguments are recorded even then.
    bool startSucceeds = true;
};

struct LinkCase
{
    const char* link;
    bool opened;
};

const LinkCase linkCases[] = {
    { "http://example.com", true },
    { "https://example.com/help/index.html?topic=zoom#top", true },
    { "HTTPS://Example.COM/Docs", true },
    { "https://user@example.com:8443/x", true },
    { "https://[::1]:8080/", true },
    { "https://example.com/a%20b", true },
    { "https://example.com/it's", true },
    { "file:///etc/passwd", false },
    { "javascript:alert(1)", false },
    { "", false },
    { "-x", false },
    { "--help", false },
    { "ftp://example.com/file", false },
    { "mailto:someone@example.com", false },
    { "http://", false },
    { "https:///path-only", false },
    { "https://:80/", false },
    { "https://-oProxyCommand=evil/", false },
    { "https://example.com/a b", false },
    { "https://example.com/\"quoted\"", false },
    { "https://example.com/`id`", false },
    { "https://example.com/$(id)|x", false },
    { "https://example.com/\nrm -rf", false },
    { " https://example.com", false },
    { "httpsx://example.com", false },
    { "https:example.com", false },
};
} // namespace

TEST (OpenLinkTest, OnlyHttpAndHttpsLinksReachTheLauncherAsOneArgument)
{
    for (const auto& c : linkCases)
    {
        // Made anew for each row, so a call or log line from an earlier row cannot satisfy this
        // one.
        RecordingLauncher launcher;
        halden::test::LogCapture log;
        const juce::String link = juce::String::fromUTF8 (c.link);

        EXPECT_EQ (OpenLink::IsAllowedLink (link), c.opened) << c.link;
        EXPECT_EQ (OpenLink::Open (link, launcher.fn()), c.opened) << c.link;

        if (c.opened)
        {
            ASSERT_EQ (launcher.calls.size(), 1) << c.link;
            EXPECT_EQ (launcher.calls[0], juce::StringArray (juce::String ("xdg-open"), link)) << c.link;
        }
        else
        {
            EXPECT_TRUE (launcher.calls.isEmpty()) << c.link;
            EXPECT_TRUE (log.contains ("OpenLink: refused to open")) << c.link;
        }
    }
}

TEST (OpenLinkTest, ALinkLongerThanTheLimitIsRefused)
{
    RecordingLauncher launcher;
    const auto base = juce::String ("https://example.com/");
    // The base has 20 characters, so padding with maxLinkLength - 20 letters gives a link exactly
    // at the limit; one more "a" is one too many.
    const auto fits = base + juce::String::repeatedString ("a", OpenLink::maxLinkLength - base.length());

    EXPECT_TRUE (OpenLink::Open (fits, launcher.fn()));
    EXPECT_FALSE (OpenLink::Open (fits + "a", launcher.fn()));
    EXPECT_EQ (launcher.calls.size(), 1);
}

TEST (OpenLinkTest, ALaunchThatFailsIsLoggedAndReported)
{
    RecordingLauncher launcher;
    launcher.startSucceeds = false;
    halden::test::LogCapture log;

    EXPECT_FALSE (OpenLink::Open ("https://example.com/", launcher.fn()));
    EXPECT_TRUE (log.contains ("OpenLink: could not start xdg-open for https://example.com/"));
}

TEST (OpenLinkTest, TheDefaultLauncherStartsTheProgramFromAnArgumentVector)
{
    // A stand-in "xdg-open" on the PATH writes its arguments to a file, one per
    // line: the link arrives as one argument and no shell expands it.
    auto folder = juce::File::createTempFile ("openlink");
    ASSERT_TRUE (folder.createDirectory());
    const auto out = folder.getChildFile ("args.txt");
    const auto script = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                         + out.getFullPathName() + "'; done\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // Our folder goes first so that its xdg-open is found before an installed one. This changes
    // the environment of the whole test process, hence the restore below.
    setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // A shell would act on the &, $( ) and ; here, so finding them unchanged in the file shows
    // that none was involved.
    const juce::String link ("https://example.com/search?q=a&b=$(touch%20x);c");
    EXPECT_TRUE (OpenLink::Open (link));

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! out.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    // The file exists from the moment the script opens it, which is before the text is in it.
    juce::Thread::sleep (100);
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    EXPECT_EQ (out.loadFileAsString(), link + "\n");
    folder.deleteRecursively();
}

TEST (OpenLinkTest, AFolderGoesToTheOpenerAsOneArgumentAndNothingElseOpens)
{
    RecordingLauncher launcher;
    // createTempFile makes up a path without creating anything; it serves here to find the
    // temporary directory.
    const auto folder = juce::File::createTempFile ("").getSiblingFile ("halden open folder $(id); 'x'");
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_TRUE (OpenLink::OpenFolder (folder, launcher.fn()));
    EXPECT_FALSE (OpenLink::OpenFolder (folder.getChildFile ("missing"), launcher.fn()));

    const auto file = folder.getChildFile ("a.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (OpenLink::OpenFolder (file, launcher.fn())) << "a file is no folder";

    // Three calls were made and one was recorded, so the missing folder and the plain file stopped
    // before the launcher.
    ASSERT_EQ (launcher.calls.size(), 1);
    EXPECT_EQ (launcher.calls[0], juce::StringArray ("xdg-open", folder.getFullPathName()));
    folder.deleteRecursively();
}
