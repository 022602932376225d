// The per-user channel of the standalone program, in this process: two
// channels on one folder stand for two copies of the program.
#include "app/SingleInstanceChannel.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using halden::test::TempHome;
using Role = SingleInstanceChannel::Role;

namespace
{
const juce::String channelName ("Velmora-Halden");

/** Collects what the channel's thread hands over. */
struct Received
{
    void add (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        texts.add (text);
        arrived.signal();
    }

    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return texts;
    }

    bool waitForCount (int count, int timeoutMs = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (get().size() < count && juce::Time::getMillisecondCounter() < end)
            arrived.wait (10);

        return get().size() >= count;
    }

    juce::CriticalSection lock;
    juce::StringArray texts;
    juce::WaitableEvent arrived;
};

mode_t modeOf (const juce::File& f)
{
    struct stat info {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Sends raw bytes and says whether the answer byte came back.
bool sendRaw (const juce::File& socketFile, const void* bytes, size_t size)
{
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
    char answer = 0;
    const bool answered = ::recv (handle, &answer, 1, 0) == 1 && answer == SingleInstanceChannel::ackByte;
    ::close (handle);
    return answered;
}

class SingleInstanceChannelTest : public ::testing::Test
{
protected:
    TempHome home;
    juce::File folder { home.getHome().getChildFile ("run") };
};

//==============================================================================
TEST_F (SingleInstanceChannelTest, SecondCopyFindsTheOwnerAndHandsItsCommandLineOver)
{
    Received received;
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner) << owner.GetLastError();
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { received.add (text); }));

    EXPECT_EQ (modeOf (folder), 0700u);
    EXPECT_EQ (modeOf (owner.GetSocketFile()), 0600u);
    EXPECT_EQ (modeOf (owner.GetLockFile()), 0600u);

    const juce::String commandLine (juce::CharPointer_UTF8 ("a \"b c\" \xc3\xa9t\xc3\xa9"));
    SingleInstanceChannel second (folder, channelName);
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (second.SendToRunningInstance (commandLine, 2000)) << second.GetLastError();
    EXPECT_TRUE (second.SendToRunningInstance ({}, 2000)) << second.GetLastError();

    ASSERT_TRUE (received.waitForCount (2));
    ASSERT_EQ (received.get().size(), 2);
    EXPECT_EQ (received.get()[0], commandLine);
    EXPECT_EQ (received.get()[1], juce::String());
}

TEST_F (SingleInstanceChannelTest, MalformedMessagesAreDroppedAndTheOwnerKeepsServing)
{
    Received received;
    SingleInstanceChannel owner (folder, channelName);
    ASSERT_EQ (owner.Claim(), Role::owner);
    ASSERT_TRUE (owner.StartListening ([&] (const juce::String& text) { received.add (text); }));

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    auto withLength = [] (juce::uint32 length, const char* text)
    {
        juce::MemoryBlock block (&length, sizeof (length));
        block.append (text, std::strlen (text));
        return block;
    };

    const Case cases[] = {
        { "longer than allowed", withLength (SingleInstanceChannel::maxCommandLineBytes + 1, "x") },
        { "length far beyond the text", withLength (1000, "short") },
        { "half a length", juce::MemoryBlock ("\x05\x00", 2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (sendRaw (owner.GetSocketFile(), c.bytes.getData(), c.bytes.getSize()));
    }

    EXPECT_EQ (owner.GetRejectedConnectionCount(), 3);
    EXPECT_TRUE (received.get().isEmpty());

    SingleInstanceChannel second (folder, channelName);
    ASSERT_EQ (second.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (second.SendToRunningInstance ("still serving", 2000));
    ASSERT_TRUE (received.waitForCount (1));
    EXPECT_EQ (received.get()[0], "still serving");
}

TEST_F (SingleInstanceChannelTest, TheNextOwnerTakesOverOnceTheFirstHasGoneAndReplacesALeftoverSocket)
{
    {
        SingleInstanceChannel first (folder, channelName);
        ASSERT_EQ (first.Claim(), Role::owner);
    }

    // A copy that crashed leaves its socket file behind; the lock goes with the process.
    folder.getChildFile (channelName + ".socket").replaceWithText ("left over");

    Received received;
    SingleInstanceChannel next (folder, channelName);
    ASSERT_EQ (next.Claim(), Role::owner) << next.GetLastError();
    ASSERT_TRUE (next.StartListening ([&] (const juce::String& text) { received.add (text); }));

    SingleInstanceChannel later (folder, channelName);
    ASSERT_EQ (later.Claim(), Role::otherInstanceRunning);
    EXPECT_TRUE (later.SendToRunningInstance ("hello", 2000)) << later.GetLastError();
    ASSERT_TRUE (received.waitForCount (1));
    EXPECT_EQ (received.get()[0], "hello");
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
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 250u);
    EXPECT_TRUE (second.GetLastError().isNotEmpty());
}

TEST_F (SingleInstanceChannelTest, FolderIsMadePrivateAndOthersFoldersAreRefused)
{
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
    EXPECT_FALSE (elsewhere.getChildFile (channelName + ".lock").exists());
}

TEST_F (SingleInstanceChannelTest, RuntimeFolderIsUsedOnlyWhenPrivate)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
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

    if (hadPrevious)
        ::setenv ("XDG_RUNTIME_DIR", previous.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
}
} // namespace
