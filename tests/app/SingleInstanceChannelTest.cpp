// The per-user channel of the standalone program, in this process: two
// channels on one folder stand for two copies of the program.
#include "app/SingleInstanceChannel.h"
#include "core/formats/Utf8Text.h"

#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using halden::test::TempHome;
using Role = SingleInstanceChannel::Role;

namespace
{
const juce::String channelName ("Velmora-Halden");

/** Collects the command lines the owner takes (on the message thread). */
struct Received
{
    bool add (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        texts.add (text);
        return true;
    }

    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return texts;
    }

    juce::CriticalSection lock;
    juce::StringArray texts;
};

/** Runs the call on a thread of its own while this thread, the message
    thread, runs the message loop: the owner takes command lines there. */
template <typename Call>
auto whilePumping (Call&& call)
{
    // The call blocks until the owner answers, and the owner needs the message thread to take a
    // text. Made on this thread, the call would wait for a callback that cannot run.
    auto result = std::async (std::launch::async, std::forward<Call> (call));
    halden::test::pumpMessagesUntil ([&] { return result.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                     60000);
    // If the call outlasts the 60 s of pumping, get() still waits for it to return.
    return result.get();
}

mode_t modeOf (const juce::File& f)
{
    struct stat info {};
    // lstat reports on a link itself and not on its target. The mask keeps the permission bits
    // only, and a missing file gives 0, which equals none of the modes the tests expect.
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Sends raw bytes and says whether the answer byte came back.
bool sendRaw (const juce::File& socketFile, const void* bytes, size_t size)
{
    // Cleared first and filled to one byte less than its size, so the path in sun_path ends with a
    // zero.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

    const int handle = ::socket (AF_UNIX, SOCK_STREAM, 0);

    if (::connect (handle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (handle);
        return false;
    }

    ::send (handle, bytes, size, MSG_NOSIGNAL);
    ::shutdown (handle, SHUT_WR);
    // The writing side is shut by now, which tells the owner that no more bytes follow, while an
    // answer can still come back. When the owner closes without answering, recv does not return 1
    // and the result is false.
    char answer = 0;
    const bool answered = ::recv (handle, &answer, 1, 0) == 1 && answer == SingleInstanceChannel::ackByte;
    ::close (handle);
    return answered;
}

// Gives each test a temporary home of its own. folder is only a path in it that the fixture does
// not create, and home must stay declared first because folder is initialised from it.
class SingleInstanceChannelTest : public ::testing::Test
{
protected:
    TempHome home;
    juce::File folder { home.getHome().getChildFile ("run") };
};

//==============================================================================
TEST_F (SingleInstanceChannelTest, SecondCopyFindsTheOwnerAndHandsItsCommandLineOver)
{
    // Declared before the channel, here and in the tests below: the callback refers to it, so the
    // channel has to be destroyed first.
    Received received;
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner) << owner.GetLastError();
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { return received.add (text); }));

    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (modeOf (owner.GetSocketFile()), 0600u);
    EXPECT_EQ (modeOf (owner.GetLockFile()), 0600u);

    // Quotes, a space inside them and two-byte UTF-8 characters have to arrive unchanged.
    const juce::String commandLine (juce::CharPointer_UTF8 ("a \"b c\" \xc3\xa9t\xc3\xa9"));
    SingleInstanceChannel second (folder, channelName);
    // Both channels live in one process, so the lock has to tell two openings of the file apart. A
    // POSIX record lock (fcntl) belongs to the whole process and would let this second claim
    // succeed.
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (whilePumping ([&] { return second.SendToRunningInstance (commandLine, 2000); })) << second.GetLastError();
    // An empty command line is a message like any other: it is confirmed and arrives as an empty
    // string.
    EXPECT_TRUE (whilePumping ([&] { return second.SendToRunningInstance ({}, 2000); })) << second.GetLastError();

    // Confirmed means taken: both are there already.
    ASSERT_EQ (received.get().size(), 2);
    EXPECT_EQ (received.get()[0], commandLine);
    EXPECT_EQ (received.get()[1], juce::String());
}

TEST_F (SingleInstanceChannelTest, MalformedMessagesAreDroppedAndTheOwnerKeepsServing)
{
    Received received;
    std::atomic<int> rejected { 0 }; // connections the owner dropped
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { return received.add (text); }, [&] { ++rejected; }));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // A message is a 32-bit length in the machine's own byte order, then that many bytes of text.
    // The length is passed separately here so that it can disagree with the text.
    auto withLength = [] (juce::uint32 length, const char* text)
    {
        juce::MemoryBlock block (&length, sizeof (length));
        block.append (text, std::strlen (text));
        return block;
    };

    // The first announces one byte more than the limit, the second announces 1000 bytes but brings
    // 5, and the third ends after two of the four length bytes.
    const Case cases[] = {
        { "longer than allowed", withLength (SingleInstanceChannel::maxCommandLineBytes + 1, "x") },
        { "length far beyond the text", withLength (1000, "short") },
        { "half a length", juce::MemoryBlock ("\x05\x00", 2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sent from the message thread itself without pumping, so the owner has to drop these
        // messages without help from the message loop.
        EXPECT_FALSE (sendRaw (owner.GetSocketFile(), c.bytes.getData(), c.bytes.getSize()));
    }

    EXPECT_EQ (rejected.load(), 3);
    EXPECT_TRUE (received.get().isEmpty());

    SingleInstanceChannel second (folder, channelName);
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (whilePumping ([&] { return second.SendToRunningInstance ("still serving", 2000); }));
    ASSERT_EQ (received.get().size(), 1);
    EXPECT_EQ (received.get()[0], "still serving");
}

TEST_F (SingleInstanceChannelTest, ACommandLineThatIsNotWellFormedUtf8ArrivesRepaired)
{
    Received received;
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { return received.add (text); }));

    // A stray byte, an overlong zero and a cut sequence: each becomes U+FFFD.
    const char text[] = "a\xff b\xc0\x80 c\xc3";
    // Nine bytes without the closing zero: a, FF, space, b, C0, 80, space, c, C3.
    const auto length = (juce::uint32) (sizeof (text) - 1);
    juce::MemoryBlock message (&length, sizeof (length));
    message.append (text, length);

    EXPECT_TRUE (whilePumping ([&] { return sendRaw (owner.GetSocketFile(), message.getData(), message.getSize()); }));
    ASSERT_EQ (received.get().size(), 1);

    const auto arrived = received.get()[0];
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    EXPECT_TRUE (Utf8Text::IsValid (arrived.toRawUTF8(), arrived.getNumBytesAsUTF8()));
    // Four replacements in all: one for FF, one each for C0 and 80, and one for C3, whose second
    // byte is absent.
    EXPECT_EQ (arrived, "a" + replacement + " b" + replacement + replacement + " c" + replacement);
}

TEST_F (SingleInstanceChannelTest, TheNextOwnerTakesOverOnceTheFirstHasGoneAndReplacesALeftoverSocket)
{
    {
        // The inner scope destroys this channel, which gives up the lock before the next one
        // claims it.
        SingleInstanceChannel first (folder, channelName);
        ASSERT_EQ (first.Claim(), Role::owner);
    }

    // A copy that crashed leaves its socket file behind; the lock goes with the process.
    folder.getChildFile (channelName + ".socket").replaceWithText ("left over");

    Received received;
    SingleInstanceChannel next (folder, channelName);
    ASSERT_EQ (next.Claim(), Role::owner) << next.GetLastError();
    // The path of the socket is occupied by the plain file written above. Binding a Unix socket to
    // an existing path fails, so the owner has to clear it away first.
    ASSERT_TRUE (next.StartListening ([&] (const juce::String& text) { return received.add (text); }));

    SingleInstanceChannel later (folder, channelName);
    ASSERT_EQ (later.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (whilePumping ([&] { return later.SendToRunningInstance ("hello", 2000); })) << later.GetLastError();
    ASSERT_EQ (received.get().size(), 1);
    EXPECT_EQ (received.get()[0], "hello");
}

TEST_F (SingleInstanceChannelTest, ASlowOrIdleClientHoldsTheOwnerOnlyBriefly)
{
    Received received;
    std::atomic<int> rejected { 0 }; // connections the owner dropped
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { return received.add (text); }, [&] { ++rejected; }));

    struct Case
    {
        const char* name;
        int byteIntervalMs;     // 0: sends nothing at all
    };

    const Case cases[] = {
        { "idle: connects and sends nothing", 0 },
        { "trickling: one byte now and then, never the whole message", 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The counter runs on through both cases, so each case compares with its own starting
        // value.
        const int rejectedBefore = rejected.load();

        // Connected first, so the owner serves it first.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, owner.GetSocketFile().getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        const int slow = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ (::connect (slow, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);

        std::atomic<bool> stop { false };
        std::thread slowClient ([&]
        {
            // Announces 1000 bytes of text. The trickling client spends its first four rounds on
            // the length and has at most 196 rounds left for one "x" each, so the message stays
            // incomplete however long the owner listens.
            const juce::uint32 length = 1000;
            const auto* bytes = reinterpret_cast<const char*> (&length);

            for (int i = 0; ! stop && i < 200; ++i)
            {
                // A send that fails means the owner has closed the connection, and the client has
                // nothing left to do.
                if (c.byteIntervalMs > 0 && ::send (slow, i < 4 ? bytes + i : "x", 1, MSG_NOSIGNAL) != 1)
                    break;

                juce::Thread::sleep (c.byteIntervalMs > 0 ? c.byteIntervalMs : 50);
            }
        });

        // Time for the slow client's connection to reach the owner ahead of the one made below.
        juce::Thread::sleep (100);
        SingleInstanceChannel second (folder, channelName);
        ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
        const juce::String text ("behind a slow one");

        // Not confirmed only after the slow one's whole time has passed, and
        // within what a start waits for its answer.
        EXPECT_TRUE (whilePumping ([&] { return second.SendToRunningInstance (text, SingleInstanceChannel::answerWaitMs); }))
            << second.GetLastError();

        // The thread still uses the socket, so it has to end before the socket is closed.
        stop = true;
        slowClient.join();
        ::close (slow);

        EXPECT_TRUE (received.get().contains (text));
        // Exactly one more: the slow connection was dropped, the one behind it was not.
        EXPECT_EQ (rejected.load(), rejectedBefore + 1);
    }
}

TEST_F (SingleInstanceChannelTest, ACommandLineTheProgramDoesNotTakeIsNotConfirmed)
{
    // The program refuses while it shuts down; its message thread may also be
    // busy for longer than the channel waits.
    std::atomic<bool> refusing { true };
    Received received;
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    // False from the callback means the text was not taken, so the sender gets no confirmation.
    // While refusing is set, the && also keeps the text out of received.
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { return ! refusing && received.add (text); }));

    SingleInstanceChannel second (folder, channelName);
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
    EXPECT_FALSE (whilePumping ([&] { return second.SendToRunningInstance ("refused", 500); }));
    EXPECT_TRUE (received.get().isEmpty());

    // A message thread that is busy: the first try is given up, a later one
    // is taken, and the one given up is not taken late as well.
    refusing = false;
    // The sender may try for three times takeTimeMs. This thread first sleeps for one takeTimeMs
    // and 500 ms more without running messages, so the first try runs out while there is still
    // time for another.
    auto sending = std::async (std::launch::async, [&] { return second.SendToRunningInstance ("once", 3 * SingleInstanceChannel::takeTimeMs); });
    juce::Thread::sleep (SingleInstanceChannel::takeTimeMs + 500);
    halden::test::pumpMessagesUntil ([&] { return sending.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 20000);
    EXPECT_TRUE (sending.get()) << second.GetLastError();
    // Had the abandoned try stayed queued, it would be delivered during these 200 ms and "once"
    // would be in the list twice.
    halden::test::pumpMessagesFor (200);
    EXPECT_EQ (received.get(), juce::StringArray ("once"));
}

TEST_F (SingleInstanceChannelTest, AStartWaitsForAnOwnerThatStoppedAcceptingAndRunsInItsPlace)
{
    Received received;
    // Held by pointer so that the test can destroy it midway, which is the moment the lock becomes
    // free.
    auto owner = std::make_unique<SingleInstanceChannel> (folder, channelName);
    ASSERT_EQ (owner->Claim(), Role::owner);
    ASSERT_TRUE (owner->StartListening ([&] (const juce::String& text) { return received.add (text); }));

    // A start while the owner runs hands its command line over.
    {
        SingleInstanceChannel second (folder, channelName);
        EXPECT_EQ (whilePumping ([&] { return second.ClaimOrHandOver ("while running", 5000); }),
                   SingleInstanceChannel::Outcome::handedOver) << second.GetLastError();
        EXPECT_EQ (received.get(), juce::StringArray ("while running"));
    }

    // Quitting: the owner takes nothing more but holds the lock a while longer.
    owner->StopAccepting();
    // With the socket file gone a new start cannot reach this owner, yet it cannot become owner
    // either while the lock is held.
    EXPECT_FALSE (owner->GetSocketFile().exists());

    SingleInstanceChannel third (folder, channelName);
    // On a thread of its own, because this thread has to release the owner while the call is still
    // waiting.
    auto starting = std::async (std::launch::async, [&] { return third.ClaimOrHandOver ("while quitting", 10000); });
    EXPECT_EQ (starting.wait_for (std::chrono::milliseconds (500)), std::future_status::timeout);

    owner = nullptr;
    EXPECT_EQ (starting.get(), SingleInstanceChannel::Outcome::becameOwner) << third.GetLastError();
    // The third start became the owner itself, so "while quitting" was handed to nobody and the
    // list is unchanged.
    EXPECT_EQ (received.get(), juce::StringArray ("while running"));

    // Nobody answering at all: no answer once the time is up.
    SingleInstanceChannel fourth (folder, channelName);
    // The third channel now holds the lock but has not started to listen, so the fourth can
    // neither claim nor deliver and its 300 ms run out.
    EXPECT_EQ (fourth.ClaimOrHandOver ("unheard", 300), SingleInstanceChannel::Outcome::noAnswer);
    EXPECT_TRUE (fourth.GetLastError().isNotEmpty());
}

TEST_F (SingleInstanceChannelTest, NobodyAnsweringMeansFailureAfterTheTimeout)
{
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    // The owner holds the lock but never listens.

    SingleInstanceChannel second (folder, channelName);
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (second.SendToRunningInstance ("lost", 300));
    // The bound lies 50 ms below the time-out, which leaves room for coarse clocks. The unsigned
    // difference stays right even when the millisecond counter wraps round.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 250u);
    EXPECT_TRUE (second.GetLastError().isNotEmpty());
}

TEST_F (SingleInstanceChannelTest, FolderIsMadePrivateAndOthersFoldersAreRefused)
{
    // The folder exists already and is open to others, so Claim has to tighten the mode of a
    // folder it did not create.
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

    {
        SingleInstanceChannel owner (folder, channelName);
        EXPECT_EQ (owner.Claim(), Role::owner);
        EXPECT_EQ (modeOf (folder), 0700u);
    }

    // A link in place of the folder is not followed.
    const auto elsewhere = home.getHome().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto link = home.getHome().getChildFile ("linked");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));

    SingleInstanceChannel throughLink (link, channelName);
    EXPECT_EQ (throughLink.Claim(), Role::unavailable);
    // The refusal has to come before anything is written: no lock file may appear in the folder
    // the link points to.
    EXPECT_FALSE (elsewhere.getChildFile (channelName + ".lock").exists());
}

TEST_F (SingleInstanceChannelTest, RuntimeFolderIsUsedOnlyWhenPrivate)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    // Kept apart from the value, because an empty string above can mean either a variable that is
    // not set or one that is set to nothing.
    const bool hadPrevious = std::getenv ("XDG_RUNTIME_DIR") != nullptr;
    const auto fallback = home.getProductFolder().getChildFile ("Run");

    const auto runtime = home.getHome().getChildFile ("runtime");
    runtime.createDirectory();

    struct Case
    {
        const char* name;
        std::optional<juce::String> value;
        mode_t mode;
        juce::File expected;
    };

    // The first two cases use the same path and differ only in the mode, so the mode alone decides
    // between the runtime folder and the fallback. The last two keep mode 0700, so there it is the
    // value that leads to the fallback.
    const Case cases[] = {
        { "private runtime folder", runtime.getFullPathName(), 0700, runtime },
        { "runtime folder open to others", runtime.getFullPathName(), 0755, fallback },
        { "relative path", juce::String ("runtime"), 0700, fallback },
        { "not set", std::nullopt, 0700, fallback },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ::chmod (runtime.getFullPathName().toRawUTF8(), c.mode);

        if (c.value.has_value())
            ::setenv ("XDG_RUNTIME_DIR", c.value->toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");

        EXPECT_EQ (SingleInstanceChannel::GetDefaultFolder ("Halden"), c.expected);
    }

    // The environment belongs to the whole process, so tests that run later would otherwise see
    // the value of the last case.
    if (hadPrevious)
        ::setenv ("XDG_RUNTIME_DIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
}
} // namespace
