// The built standalone program, run as a child process with a private HOME
// on an X server of the test's own: its window, title and position, its close
// button, the hand-over of a second start's command line, the privacy of its
// socket, and its audio through a real JACK server.
#include "ChildProgram.h"
#include "PrivateJackServer.h"
#include "PrivateXServer.h"
#include "X11Windows.h"

#include "support/DemoEngine.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using halden::test::ChildProgram;
using halden::test::PrivateJackServer;
using halden::test::PrivateXServer;
using halden::test::TempHome;
using halden::test::X11WindowInfo;
using halden::test::X11Windows;

namespace
{
constexpr int startTimeoutMs = 15000;
constexpr int exitTimeoutMs = 10000;

const juce::String windowTitle ("Halden 1.0.13");
const juce::String tokenLinePrefix ("Command line token: ");

// Polls until the predicate holds or the time-out passes.
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        juce::Thread::sleep (20);
    }

    return true;
}

int countTokenLines (const juce::StringArray& lines)
{
    int count = 0;

    for (auto& line : lines)
        if (line.startsWith (tokenLinePrefix))
            ++count;

    return count;
}

//==============================================================================
class StandaloneProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (xServer.IsRunning() && x11.IsOpen()) << "Xvfb did not start (install xvfb: tools/setup-debian.sh)";
        ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    }

    /** The program's environment: the private HOME and X server, no runtime
        folder (the program then meets its other copies in the product
        folder), and a JACK server name that no server has (a test with a
        JACK server of its own passes that one's to start()). */
    ChildProgram::Environment environment (const TempHome& h) const
    {
        return { { "HOME", h.getHome().getFullPathName().toStdString() },
                 { "DISPLAY", xServer.GetDisplayName().toStdString() },
                 { "XDG_RUNTIME_DIR", std::nullopt },
                 { "XDG_CONFIG_HOME", std::nullopt },
                 { "JACK_DEFAULT_SERVER", jackServerName.toStdString() },
                 { "JACK_NO_START_SERVER", "1" } };
    }

    /** Starts the program; the extra variables replace the environment's. */
    std::unique_ptr<ChildProgram> start (const TempHome& h, const juce::StringArray& arguments = {},
                                         const ChildProgram::Environment& extra = {})
    {
        auto child = std::make_unique<ChildProgram>();
        juce::StringArray argv (program.getFullPathName());
        argv.addArray (arguments);

        auto variables = environment (h);

        for (const auto& [name, value] : extra)
            variables[name] = value;

        EXPECT_TRUE (child->Start (argv, variables, h.getHome().getChildFile ("program-output.txt")));
        return child;
    }

    /** The program's one window once its title is complete (it starts as the
        bare product name). */
    std::optional<X11WindowInfo> waitForWindow (ChildProgram& child)
    {
        std::optional<X11WindowInfo> window;

        waitUntil ([&]
        {
            const auto windows = x11.WindowsOfProcess (child.GetPid());

            if (windows.size() == 1 && juce::String (windows[0].title).startsWith (windowTitle))
                window = windows[0];

            return window.has_value() || ! child.IsRunning();
        }, startTimeoutMs);

        return window;
    }

    static void writeSettings (const TempHome& h, const juce::StringPairArray& values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (auto& key : values.getAllKeys())
        {
            auto* value = root.createNewChildElement ("VALUE");
            value->setAttribute ("name", key);
            value->setAttribute ("val", values[key]);
        }

        h.getSettingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (root.writeTo (h.getSettingsFile()));
    }

    static juce::StringPairArray readSettings (const TempHome& h)
    {
        juce::StringPairArray values;

        if (auto xml = juce::XmlDocument::parse (h.getSettingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

        return values;
    }

    /** What the program printed and logged, for a failure message. */
    static std::string describe (const TempHome& h)
    {
        return ("program output:\n" + h.getHome().getChildFile ("program-output.txt").loadFileAsString()
                + "\nlog:\n" + halden::test::logTexts (h).joinIntoString ("\n")).toStdString();
    }

    static juce::File socketFile (const TempHome& h)
    {
        return h.getProductFolder().getChildFile ("Run").getChildFile ("Velmora-Halden.socket");
    }

    const juce::File program { HALDEN_STANDALONE_PROGRAM };
    const juce::String jackServerName { "halden-test-" + juce::String (::getpid()) + "-"
                                        + juce::String (juce::Random::getSystemRandom().nextInt (1000000)) };
    PrivateXServer xServer;
    X11Windows x11 { xServer.GetDisplayName().toStdString() };
};

//==============================================================================
TEST_F (StandaloneProgramTest, TitleShowsVersionModuleBuildAndTestServer)
{
    struct Case
    {
        bool withModule;
        const char* useTestServer;
        juce::String expected;
    };

    const juce::String build (" (B" + juce::String (HALDEN_DEMO_BUILD_NUMBER) + ")");
    const Case cases[] = {
        { false, nullptr, windowTitle },
        { true, nullptr, windowTitle + build },
        { true, "1", windowTitle + build + " (TEST SERVER!)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        const TempHome h;

        if (c.withModule)
            halden::test::installModuleFile (h, halden::test::demoModuleFile());

        if (c.useTestServer != nullptr)
        {
            juce::StringPairArray values;
            values.set ("UseTestServer", c.useTestServer);
            writeSettings (h, values);
        }

        auto child = start (h);
        const auto window = waitForWindow (*child);
        ASSERT_TRUE (window.has_value()) << describe (h);

        // The title settles right after the window shows.
        waitUntil ([&]
        {
            const auto windows = x11.WindowsOfProcess (child->GetPid());
            return ! windows.empty() && juce::String (windows[0].title) == c.expected;
        }, 2000);

        const auto windows = x11.WindowsOfProcess (child->GetPid());
        ASSERT_EQ (windows.size(), 1u);
        EXPECT_EQ (juce::String (windows[0].title), c.expected);

        child->Signal (SIGINT);
        EXPECT_EQ (child->WaitForExit (exitTimeoutMs), std::optional<int> (0));
    }
}

TEST_F (StandaloneProgramTest, CloseButtonQuitsAndTheWindowPositionIsKept)
{
    struct Case
    {
        const char* name;
        std::optional<juce::Point<int>> stored;
        bool centred;
    };

    const Case cases[] = {
        { "first start: centred", std::nullopt, true },
        { "stored position", juce::Point<int> (30, 40), false },
        { "x of -1: centred", juce::Point<int> (-1, 200), true },
        { "beyond every screen: used as it is", juce::Point<int> (x11.GetScreenWidth() + 300, x11.GetScreenHeight() + 200), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempHome h;
        halden::test::installModuleFile (h, halden::test::demoModuleFile());

        if (c.stored.has_value())
        {
            juce::StringPairArray values;
            values.set ("WindowX", juce::String (c.stored->x));
            values.set ("WindowY", juce::String (c.stored->y));
            writeSettings (h, values);
        }

        auto child = start (h);
        const auto window = waitForWindow (*child);
        ASSERT_TRUE (window.has_value()) << describe (h);

        if (c.centred)
        {
            EXPECT_NEAR (window->x, (x11.GetScreenWidth() - window->width) / 2, 1);
            EXPECT_NEAR (window->y, (x11.GetScreenHeight() - window->height) / 2, 1);
        }
        else
        {
            EXPECT_EQ (window->x, c.stored->x);
            EXPECT_EQ (window->y, c.stored->y);
        }

        // No download runs: the close button quits at once.
        x11.RequestClose (window->id);
        waitUntil ([&]
        {
            x11.Nudge (window->id);
            return child->WaitForExit (200).has_value();
        }, exitTimeoutMs);

        ASSERT_EQ (child->WaitForExit (0), std::optional<int> (0)) << describe (h);

        const auto settings = readSettings (h);
        EXPECT_EQ (settings["WindowX"], juce::String (window->x));
        EXPECT_EQ (settings["WindowY"], juce::String (window->y));
    }
}

TEST_F (StandaloneProgramTest, TerminationSignalsQuitLikeTheCloseButton)
{
    struct Case
    {
        const char* name;
        int signalNumber;
    };

    const Case cases[] = {
        { "SIGTERM (logout, kill, service managers)", SIGTERM },
        { "SIGHUP (the terminal went away)", SIGHUP },
        { "SIGINT (Ctrl+C)", SIGINT },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempHome h;
        halden::test::installModuleFile (h, halden::test::demoModuleFile());

        juce::StringPairArray values;
        values.set ("WindowX", "50");
        values.set ("WindowY", "60");
        writeSettings (h, values);

        auto child = start (h);
        const auto window = waitForWindow (*child);
        ASSERT_TRUE (window.has_value()) << describe (h);

        child->Signal (c.signalNumber);
        ASSERT_EQ (child->WaitForExit (exitTimeoutMs), std::optional<int> (0)) << describe (h);

        // The settings were saved and the log closed as on any quit.
        const auto settings = readSettings (h);
        EXPECT_EQ (settings["WindowX"], juce::String (window->x));
        EXPECT_EQ (settings["WindowY"], juce::String (window->y));
        EXPECT_TRUE (settings.containsKey ("LoggingOn"));

        const auto lines = halden::test::logTexts (h);
        ASSERT_GE (lines.size(), 2);
        EXPECT_EQ (lines[lines.size() - 2], "~OxpluginAudioProcessor EXIT");
        EXPECT_EQ (lines[lines.size() - 1], "~OxPrefs() Final exit");
    }
}

TEST_F (StandaloneProgramTest, SecondStartHandsItsCommandLineToTheFirstAndEnds)
{
    const TempHome h;
    halden::test::installModuleFile (h, halden::test::demoModuleFile());

    auto first = start (h);
    ASSERT_TRUE (waitForWindow (*first).has_value());

    auto second = start (h, { "a", "b c" });
    bool secondShowedAWindow = false;

    const bool secondEnded = waitUntil ([&]
    {
        secondShowedAWindow = secondShowedAWindow || ! x11.WindowsOfProcess (second->GetPid()).empty();
        return ! second->IsRunning();
    }, exitTimeoutMs);

    ASSERT_TRUE (secondEnded);
    EXPECT_EQ (second->WaitForExit (0), std::optional<int> (0));
    EXPECT_FALSE (secondShowedAWindow);
    EXPECT_EQ (x11.WindowsOfProcess (first->GetPid()).size(), 1u);

    // The first copy receives the tokens (the double-quoted part is one token, quotes included).
    ASSERT_TRUE (waitUntil ([&] { return countTokenLines (halden::test::logTexts (h)) >= 2; }, 5000));
    auto lines = halden::test::logTexts (h);
    EXPECT_TRUE (lines.contains (tokenLinePrefix + "a"));
    EXPECT_TRUE (lines.contains (tokenLinePrefix + "\"b c\""));
    EXPECT_EQ (countTokenLines (lines), 2);

    // A start without a command line also ends, and hands over nothing.
    auto third = start (h);
    EXPECT_EQ (third->WaitForExit (exitTimeoutMs), std::optional<int> (0));
    juce::Thread::sleep (300);
    EXPECT_EQ (countTokenLines (halden::test::logTexts (h)), 2);

    first->Signal (SIGINT);
    EXPECT_EQ (first->WaitForExit (exitTimeoutMs), std::optional<int> (0));

    // Once the first has ended, a new start is the running copy again.
    auto fourth = start (h, { "again" });
    ASSERT_TRUE (waitForWindow (*fourth).has_value());
    fourth->Signal (SIGINT);
    EXPECT_EQ (fourth->WaitForExit (exitTimeoutMs), std::optional<int> (0));
}

//==============================================================================
namespace
{
/** Every stamped text of every log file in the HOME (a program that starts
    after another has ended writes a second log). */
juce::StringArray allLogTexts (const TempHome& h)
{
    juce::StringArray texts;

    for (const auto& file : h.getLogFolder().findChildFiles (juce::File::findFiles, false, "Log*.txt"))
    {
        juce::StringArray lines;
        lines.addTokens (file.loadFileAsString(), "\r\n", {});

        for (auto& line : lines)
            if (line.length() > 13 && line[2] == ':' && line[8] == '.' && line[12] == ' ')
                texts.add (line.substring (13));
    }

    return texts;
}

int connectTo (const juce::File& socket)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    const int handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (handle >= 0 && ::connect (handle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (handle);
        return -1;
    }

    return handle;
}

/** The command-line message of the hand-over: a 4-byte length, then the text. */
std::string handOverMessage (const std::string& text)
{
    const auto size = (juce::uint32) text.size();
    std::string bytes (reinterpret_cast<const char*> (&size), sizeof (size));
    return bytes + text;
}

/** Waits up to timeoutMs for the one answer byte; true when it is the
    confirmation. */
bool readConfirmation (int handle, int timeoutMs)
{
    pollfd request { handle, POLLIN, 0 };

    if (::poll (&request, 1, timeoutMs) <= 0)
        return false;

    char answer = 0;
    return ::recv (handle, &answer, 1, 0) == 1 && answer == 6;
}
} // namespace

TEST_F (StandaloneProgramTest, AStartWhileTheRunningCopyQuitsIsNeverLost)
{
    const TempHome h;
    halden::test::installModuleFile (h, halden::test::demoModuleFile());

    auto first = start (h);
    ASSERT_TRUE (waitForWindow (*first).has_value()) << describe (h);

    // A start that connected before the quit began and whose command line
    // arrives while the running copy shuts down: it trickles in, one byte at
    // a time, until the copy's shut-down has begun.
    const int handle = connectTo (socketFile (h));
    ASSERT_GE (handle, 0);
    const auto message = handOverMessage ("trickled-in" + std::string (200, ' '));
    size_t sent = 0;
    ASSERT_EQ (::send (handle, message.data(), 1, MSG_NOSIGNAL), 1);
    ++sent;

    first->Signal (SIGINT);

    // A real second start at the same time.
    auto second = start (h, { "second-start" });

    waitUntil ([&]
    {
        if (allLogTexts (h).contains ("~OxpluginAudioProcessor Enter") || ! first->IsRunning())
            return true;

        if (sent + 1 < message.size() && ::send (handle, message.data() + sent, 1, MSG_NOSIGNAL) == 1)
            ++sent;

        juce::Thread::sleep (100);
        return false;
    }, exitTimeoutMs);

    const bool rest = ::send (handle, message.data() + sent, message.size() - sent, MSG_NOSIGNAL) == (ssize_t) (message.size() - sent);
    const bool confirmed = rest && readConfirmation (handle, 5000);
    ::close (handle);

    EXPECT_EQ (first->WaitForExit (exitTimeoutMs), std::optional<int> (0)) << describe (h);

    // A confirmed command line was taken by the program, not dropped on its way out.
    if (confirmed)
    {
        EXPECT_TRUE (allLogTexts (h).contains (tokenLinePrefix + "trickled-in")) << describe (h);
    }

    // The second start either handed its command line over before the quit
    // began, or waited for the quitting copy and runs in its place.
    bool secondRuns = false;
    waitUntil ([&]
    {
        secondRuns = ! x11.WindowsOfProcess (second->GetPid()).empty();
        return secondRuns || ! second->IsRunning();
    }, startTimeoutMs + exitTimeoutMs);

    const bool handedOver = allLogTexts (h).contains (tokenLinePrefix + "second-start");
    EXPECT_TRUE (secondRuns || handedOver) << describe (h);
    EXPECT_FALSE (secondRuns && handedOver);

    if (secondRuns)
    {
        second->Signal (SIGINT);
        EXPECT_EQ (second->WaitForExit (exitTimeoutMs), std::optional<int> (0));
    }
    else
    {
        EXPECT_EQ (second->WaitForExit (exitTimeoutMs), std::optional<int> (0));
    }
}

TEST_F (StandaloneProgramTest, ASlowClientDoesNotKeepASecondStartFromHandingOver)
{
    const TempHome h;
    halden::test::installModuleFile (h, halden::test::demoModuleFile());

    auto first = start (h);
    ASSERT_TRUE (waitForWindow (*first).has_value()) << describe (h);

    // Another process of the user connects first and sends a byte now and
    // then, never the whole message.
    const int slow = connectTo (socketFile (h));
    ASSERT_GE (slow, 0);
    std::atomic<bool> stop { false };
    std::thread trickle ([&]
    {
        const auto message = handOverMessage (std::string (1000, 'x'));

        for (size_t i = 0; ! stop && i + 1 < message.size(); ++i)
        {
            if (::send (slow, message.data() + i, 1, MSG_NOSIGNAL) != 1)
                break;

            juce::Thread::sleep (300);
        }
    });

    juce::Thread::sleep (100);
    auto second = start (h, { "behind-a-slow-one" });
    const auto secondExit = second->WaitForExit (30000);

    stop = true;
    trickle.join();
    ::close (slow);

    EXPECT_EQ (secondExit, std::optional<int> (0)) << describe (h);
    EXPECT_TRUE (waitUntil ([&] { return halden::test::logTexts (h).contains (tokenLinePrefix + "behind-a-slow-one"); }, 5000))
        << describe (h);

    first->Signal (SIGINT);
    EXPECT_EQ (first->WaitForExit (exitTimeoutMs), std::optional<int> (0));
}

//==============================================================================
TEST_F (StandaloneProgramTest, CommandLineTokensAreLoggedAsCleanLinesOfBoundedSize)
{
    const TempHome h;

    // A blank makes JUCE quote the argument, so the line break stays inside one token.
    const juce::String forged ("x\n12:00:00.000 forged line");
    const juce::String escape (juce::CharPointer_UTF8 ("\x1b[2Jcleared\xc2\x9b" "1m"));
    const auto longToken = juce::String::repeatedString ("L", 5000);

    juce::StringArray arguments { forged, escape, longToken };

    for (int i = 0; i < 200; ++i)
        arguments.add ("t" + juce::String (i));

    // Handed over by a second start (the first start's own command line comes
    // before its log starts).
    auto first = start (h);
    ASSERT_TRUE (waitForWindow (*first).has_value()) << describe (h);
    auto second = start (h, arguments);
    EXPECT_EQ (second->WaitForExit (exitTimeoutMs), std::optional<int> (0));

    waitUntil ([&] { return countTokenLines (halden::test::logTexts (h)) > 0; }, 5000);
    first->Signal (SIGINT);
    ASSERT_EQ (first->WaitForExit (exitTimeoutMs), std::optional<int> (0));

    const auto lines = halden::test::logTexts (h);
    const auto whole = lines.joinIntoString ("\n");

    EXPECT_TRUE (lines.contains (tokenLinePrefix + "\"x 12:00:00.000 forged line\"")) << whole;
    EXPECT_TRUE (lines.contains (tokenLinePrefix + "[2Jcleared1m")) << whole;
    EXPECT_TRUE (lines.contains (tokenLinePrefix + juce::String::repeatedString ("L", 1024) + "..."));

    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.startsWith ("forged")) << "a line forged by a token: " << line;
        EXPECT_FALSE (line.containsChar (0x1b) || line.containsChar (0x9b)) << line;
        EXPECT_LE (line.length(), 1200) << line.substring (0, 40);
    }

    // Many tokens: the first ones are logged, then how many more there were.
    EXPECT_LT (countTokenLines (lines), 100);
    EXPECT_TRUE (lines.contains (tokenLinePrefix + "t0"));
    EXPECT_FALSE (lines.contains (tokenLinePrefix + "t199"));
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [] (const juce::String& line)
    {
        return line.startsWith ("Command line: ") && line.endsWith (" more tokens not logged");
    })) << whole;
}

//==============================================================================
// A process of another user tries the running copy's socket: the socket's
// folder keeps it out; when the test opens folder and socket to everyone, the
// program itself drops the connection (its peer is another user).
namespace
{
enum AttemptResult
{
    attemptCouldNotConnect = 10,
    attemptDropped = 11,
    attemptAccepted = 12,
    attemptFailed = 13
};

int tryAsAnotherUser (const sockaddr_un& address, const char* text)
{
    const pid_t child = ::fork();

    if (child == 0)
    {
        // Only async-signal-safe calls from here on.
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (attemptFailed);

        const int handle = ::socket (AF_UNIX, SOCK_STREAM, 0);

        if (handle < 0)
            ::_exit (attemptFailed);

        if (::connect (handle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            ::_exit (attemptCouldNotConnect);

        const auto length = (unsigned int) ::strlen (text);
        char answer = 0;

        // The program may close the connection at once: no SIGPIPE then.
        if (::send (handle, &length, sizeof (length), MSG_NOSIGNAL) != (ssize_t) sizeof (length)
            || ::send (handle, text, length, MSG_NOSIGNAL) != (ssize_t) length)
            ::_exit (attemptDropped);

        ::_exit (::read (handle, &answer, 1) == 1 ? attemptAccepted : attemptDropped);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

TEST_F (StandaloneProgramTest, SocketIsClosedToOtherUsers)
{
    const TempHome h;
    auto first = start (h);
    ASSERT_TRUE (waitForWindow (*first).has_value());

    const auto socket = socketFile (h);
    const auto folder = socket.getParentDirectory();
    struct stat socketInfo {}, folderInfo {};
    ASSERT_EQ (::lstat (socket.getFullPathName().toRawUTF8(), &socketInfo), 0) << socket.getFullPathName();
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &folderInfo), 0);

    EXPECT_TRUE (S_ISSOCK (socketInfo.st_mode));
    EXPECT_EQ (socketInfo.st_mode & 0777, 0600u);
    EXPECT_EQ (socketInfo.st_uid, ::geteuid());
    EXPECT_TRUE (S_ISDIR (folderInfo.st_mode));
    EXPECT_EQ (folderInfo.st_mode & 0777, 0700u);
    EXPECT_EQ (folderInfo.st_uid, ::geteuid());

    if (::geteuid() == 0)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

        // The test's HOME is private too: let the other user reach the folder.
        for (auto f = folder.getParentDirectory(); f != h.getHome().getParentDirectory(); f = f.getParentDirectory())
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);

        EXPECT_EQ (tryAsAnotherUser (address, "intruder"), attemptCouldNotConnect);

        ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
        ::chmod (socket.getFullPathName().toRawUTF8(), 0777);
        EXPECT_EQ (tryAsAnotherUser (address, "intruder"), attemptDropped);

        juce::Thread::sleep (300);
        EXPECT_FALSE (halden::test::logTexts (h).contains (tokenLinePrefix + "intruder"));
    }

    first->Signal (SIGINT);
    EXPECT_EQ (first->WaitForExit (exitTimeoutMs), std::optional<int> (0));
}

//==============================================================================
namespace
{
/** The peak of each 10 ms stretch of the recording, over its channels. */
std::vector<float> peaksPer10Ms (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const int stretch = (int) (sampleRate / 100.0);
    std::vector<float> peaks;

    for (int start = 0; start + stretch <= samples.getNumSamples(); start += stretch)
    {
        float peak = 0.0f;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            peak = juce::jmax (peak, samples.getMagnitude (channel, start, stretch));

        peaks.push_back (peak);
    }

    return peaks;
}
} // namespace

// No note can reach the running program from outside yet: JUCE 7.0.5 has no
// JACK MIDI on Linux, containers have no ALSA sequencer, and the on-screen and
// computer keyboards that feed the editor's MIDI do not exist yet. So the
// sounding half plays a build of the demo engine that plays a note by itself
// every 1.5 s ("pulsing-note.module"): what the recording hears went through
// the installed module, the program's processor and JACK.
TEST_F (StandaloneProgramTest, PlaysThroughJackConnectedToSystemPlaybackSoundingOnlyWhileANotePlays)
{
    // A JACK server of this test only, without realtime priority.
    const TempHome serverHome;
    const PrivateJackServer jack (serverHome.getHome().getChildFile ("jackd-output.txt"));
    ASSERT_TRUE (jack.IsRunning()) << jack.GetProblem();

    struct Case
    {
        const char* name;
        juce::File module;
        bool playsNotes;
        int recordSeconds;
    };

    const Case cases[] = {
        { "the demo engine without notes: silence", halden::test::demoModuleFile(), false, 1 },
        { "an engine that plays a note now and then: sound, then silence",
          halden::test::engineVariantFile ("pulsing-note.module"), true, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.module.existsAsFile()) << c.module.getFullPathName();
        const TempHome h;
        halden::test::installModuleFile (h, c.module);

        auto child = start (h, {}, jack.GetEnvironment());
        ASSERT_TRUE (waitForWindow (*child).has_value()) << describe (h);

        const auto listing = h.getHome().getChildFile ("ports.txt");
        std::map<juce::String, juce::StringArray> connections;

        const bool connected = waitUntil ([&]
        {
            connections = jack.ReadConnections (listing);
            return connections["Halden:out_1"].contains ("system:playback_1")
                && connections["Halden:out_2"].contains ("system:playback_2");
        }, 10000);

        EXPECT_TRUE (connected) << listing.loadFileAsString();
        EXPECT_EQ (connections["Halden:out_1"], juce::StringArray ("system:playback_1"));
        EXPECT_EQ (connections["Halden:out_2"], juce::StringArray ("system:playback_2"));

        // The program's outputs as JACK carries them (48 kHz, one channel per port).
        const auto recording = h.getHome().getChildFile ("outputs.wav");
        const auto samples = jack.Record ({ "Halden:out_1", "Halden:out_2" }, c.recordSeconds, recording);
        ASSERT_EQ (samples.getNumChannels(), 2) << recording.withFileExtension ("txt").loadFileAsString();
        ASSERT_GE (samples.getNumSamples(), 40000 * c.recordSeconds);

        if (! c.playsNotes)
        {
            for (int channel = 0; channel < samples.getNumChannels(); ++channel)
                EXPECT_LT (samples.getMagnitude (channel, 0, samples.getNumSamples()), 1.0e-5f) << "channel " << channel;
        }
        else
        {
            // Both channels carry the note.
            for (int channel = 0; channel < samples.getNumChannels(); ++channel)
                EXPECT_GT (samples.getMagnitude (channel, 0, samples.getNumSamples()), 0.01f) << "channel " << channel;

            // Somewhere a stretch that sounds is followed by at least 200 ms
            // of silence: the note ended, and with it the sound.
            const auto peaks = peaksPer10Ms (samples, PrivateJackServer::sampleRate);
            const auto firstSound = std::find_if (peaks.begin(), peaks.end(), [] (float p) { return p > 0.01f; });
            ASSERT_NE (firstSound, peaks.end()) << "no sound at all";

            int longestSilence = 0, silence = 0;

            for (auto p = firstSound; p != peaks.end(); ++p)
            {
                silence = *p < 1.0e-5f ? silence + 1 : 0;
                longestSilence = juce::jmax (longestSilence, silence);
            }

            EXPECT_GE (longestSilence, 20) << "no silence after the note";
        }

        child->Signal (SIGINT);
        EXPECT_EQ (child->WaitForExit (exitTimeoutMs), std::optional<int> (0));
    }
}
} // namespace
