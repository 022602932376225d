#include "app/SingleInstanceChannel.h"

#include "core/OxUtils.h"
#include "core/formats/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr int pollIntervalMs = 100;
constexpr int retryIntervalMs = 50;
constexpr int minimumAnswerWaitMs = 100;

/** A command line on its way to the message thread. The listener gives up
    waiting at some point; whichever side comes first decides, so a command
    line is either taken by the program (and confirmed) or not at all. */
struct PendingCommandLine
{
    enum State { waiting, running, taken, refused, abandoned };

    PendingCommandLine (const juce::String& t, std::function<bool (const juce::String&)> c)
        : text (t), callback (std::move (c))
    {
    }

    /** Message thread. */
    void take()
    {
        int expected = waiting;

        if (state.compare_exchange_strong (expected, running))
        {
            bool result = false;

            if (callback != nullptr)
                result = callback (text);

            state = result ? taken : refused;
        }

        finished.signal();
    }

    /** Listener thread: true when the message thread will now never take it. */
    bool abandon()
    {
        int expected = waiting;
        return state.compare_exchange_strong (expected, abandoned);
    }

    const juce::String text;
    const std::function<bool (const juce::String&)> callback;
    std::atomic<int> state { waiting };
    juce::WaitableEvent finished { true };
};

juce::String errnoText (const juce::String& what)
{
    return what + ": " + juce::String::fromUTF8 (std::strerror (errno));
}

// A folder only this user can enter: a real directory (not a link), owned by
// the user, with no rights for group or others.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};

    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();

    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void setTimeouts (int handle, int milliseconds)
{
    timeval tv {};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt (handle, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
    ::setsockopt (handle, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
}

bool peerIsThisUser (int handle)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);

    if (::getsockopt (handle, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof (credentials))
        return false;

    return credentials.uid == ::geteuid();
}

bool readExactly (int handle, void* destination, size_t size)
{
    auto* bytes = static_cast<char*> (destination);

    while (size > 0)
    {
        const auto got = ::recv (handle, bytes, size, 0);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        bytes += got;
        size -= (size_t) got;
    }

    return true;
}

bool writeExactly (int handle, const void* source, size_t size)
{
    const auto* bytes = static_cast<const char*> (source);

    while (size > 0)
    {
        const auto sent = ::send (handle, bytes, size, MSG_NOSIGNAL);

        if (sent < 0 && errno == EINTR)
            continue;

        if (sent <= 0)
            return false;

        bytes += sent;
        size -= (size_t) sent;
    }

    return true;
}
} // namespace

//==============================================================================
SingleInstanceChannel::SingleInstanceChannel (const juce::File& f, const juce::String& name)
    : juce::Thread ("Instance Channel"),
      folder (f),
      socketFile (f.getChildFile (name + ".socket")),
      lockFile (f.getChildFile (name + ".lock"))
{
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    // The socket goes before the lock, so that the next owner never finds
    // its own socket removed by this one.
    StopAccepting();

    if (lockHandle >= 0)
        ::close (lockHandle);
}

void SingleInstanceChannel::StopAccepting()
{
    accepting = false;

    // Every wait of the listener looks at the exit flag at least every
    // pollIntervalMs; the time-out is only a bound.
    signalThreadShouldExit();
    stopThread (connectionReadTimeMs + takeTimeMs + 10 * pollIntervalMs);
    closeListeningSocket();

    if (boundSocket)
    {
        ::unlink (socketFile.getFullPathName().toRawUTF8());
        boundSocket = false;
    }
}

juce::File SingleInstanceChannel::GetDefaultFolder (const juce::String& productFolderName)
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto text = juce::String::fromUTF8 (runtime);

        if (juce::File::isAbsolutePath (text) && isPrivateFolder (juce::File (text)))
            return juce::File (text);
    }

    return juce::File (OxUtils::GetAppDataFolder (false, true)).getChildFile (productFolderName).getChildFile ("Run");
}

bool SingleInstanceChannel::ensurePrivateFolder()
{
    const auto path = folder.getFullPathName();

    if (! folder.isDirectory())
    {
        folder.getParentDirectory().createDirectory();

        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        {
            lastError = errnoText ("Cannot create " + path);
            return false;
        }
    }

    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
    {
        lastError = "Not a folder of this user: " + path;
        return false;
    }

    // Our own folder with rights for others is closed again.
    if ((info.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
    {
        lastError = errnoText ("Cannot make private " + path);
        return false;
    }

    return true;
}

SingleInstanceChannel::Role SingleInstanceChannel::Claim()
{
    lastError = {};

    if (lockHandle >= 0)
        return Role::owner;

    if (! ensurePrivateFolder())
        return Role::unavailable;

    sockaddr_un address;

    if (! fillAddress (socketFile, address))
    {
        lastError = "Socket path too long: " + socketFile.getFullPathName();
        return Role::unavailable;
    }

    const int handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (handle < 0)
    {
        lastError = errnoText ("Cannot open " + lockFile.getFullPathName());
        return Role::unavailable;
    }

    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        const bool taken = errno == EWOULDBLOCK;

        if (! taken)
            lastError = errnoText ("Cannot lock " + lockFile.getFullPathName());

        ::close (handle);
        return taken ? Role::otherInstanceRunning : Role::unavailable;
    }

    lockHandle = handle;

    // A socket file left by a copy that ended without cleaning up.
    ::unlink (socketFile.getFullPathName().toRawUTF8());

    listenHandle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (listenHandle < 0)
    {
        lastError = errnoText ("Cannot create socket");
        return Role::owner;
    }

    if (::bind (listenHandle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        lastError = errnoText ("Cannot bind " + socketFile.getFullPathName());
        closeListeningSocket();
        return Role::owner;
    }

    boundSocket = true;

    // The folder already keeps others out; the socket is closed to them too.
    if (::chmod (socketFile.getFullPathName().toRawUTF8(), 0600) != 0 || ::listen (listenHandle, 8) != 0)
    {
        lastError = errnoText ("Cannot listen on " + socketFile.getFullPathName());
        closeListeningSocket();
    }

    return Role::owner;
}

void SingleInstanceChannel::closeListeningSocket()
{
    if (listenHandle >= 0)
    {
        ::close (listenHandle);
        listenHandle = -1;
    }
}

bool SingleInstanceChannel::StartListening (std::function<bool (const juce::String&)> onCommandLine,
                                            std::function<void()> onRejected)
{
    if (lockHandle < 0 || listenHandle < 0)
        return false;

    commandLineCallback = std::move (onCommandLine);
    rejectedCallback = std::move (onRejected);
    accepting = true;
    return startThread();
}

void SingleInstanceChannel::run()
{
    while (! threadShouldExit())
    {
        pollfd request { listenHandle, POLLIN, 0 };
        const int ready = ::poll (&request, 1, pollIntervalMs);

        if (ready <= 0 || (request.revents & POLLIN) == 0)
            continue;

        const int connection = ::accept4 (listenHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

        if (connection < 0)
            continue;

        serveConnection (connection);
        ::close (connection);
    }
}

bool SingleInstanceChannel::readWithin (int connection, void* destination, size_t size, juce::uint32 deadline)
{
    auto* bytes = static_cast<char*> (destination);

    while (size > 0)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline || threadShouldExit())
            return false;

        pollfd request { connection, POLLIN, 0 };
        const int ready = ::poll (&request, 1, (int) juce::jmin ((juce::uint32) pollIntervalMs, deadline - now));

        if (ready < 0 && errno != EINTR)
            return false;

        if (ready <= 0)
            continue;

        const auto got = ::recv (connection, bytes, size, MSG_DONTWAIT);

        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        if (got <= 0)
            return false;

        bytes += got;
        size -= (size_t) got;
    }

    return true;
}

void SingleInstanceChannel::connectionRejected()
{
    if (rejectedCallback != nullptr)
        rejectedCallback();
}

void SingleInstanceChannel::serveConnection (int connection)
{
    if (! peerIsThisUser (connection))
    {
        connectionRejected();
        return;
    }

    // The whole message within one deadline: a client that sends slowly, or
    // not at all, holds the listener no longer than this.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) connectionReadTimeMs;
    juce::uint32 size = 0;

    if (! readWithin (connection, &size, sizeof (size), deadline) || size > maxCommandLineBytes)
    {
        connectionRejected();
        return;
    }

    juce::MemoryBlock text (size, true);

    if (size > 0 && ! readWithin (connection, text.getData(), size, deadline))
    {
        connectionRejected();
        return;
    }

    // Bytes from another process: converted with the check, never trusted.
    const auto commandLine = Utf8Text::FromBytes (text.getData(), size);

    // Confirmed only once the program has it; otherwise the sender tries
    // again (or, once this copy has gone, runs in its place).
    if (! handToMessageThread (commandLine))
        return;

    // The answer is one byte into an empty socket buffer: it does not block.
    const char answer = ackByte;
    [[maybe_unused]] const auto sent = ::send (connection, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool SingleInstanceChannel::handToMessageThread (const juce::String& commandLine)
{
    // Once quit has begun nothing more is taken: a message posted now could
    // land behind the loop's end and be lost.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (! accepting || messageManager == nullptr || messageManager->hasStopMessageBeenSent())
        return false;

    auto pending = std::make_shared<PendingCommandLine> (commandLine, commandLineCallback);

    if (! juce::MessageManager::callAsync ([pending] { pending->take(); }))
        return false;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) takeTimeMs;

    while (! pending->finished.wait (pollIntervalMs))
    {
        if (! threadShouldExit() && accepting && juce::Time::getMillisecondCounter() < deadline)
            continue;

        if (pending->abandon())
            return false;

        // The message thread is taking it right now: its answer counts.
        pending->finished.wait (-1);
        break;
    }

    return pending->state.load() == PendingCommandLine::taken;
}

//==============================================================================
SingleInstanceChannel::Outcome SingleInstanceChannel::ClaimOrHandOver (const juce::String& commandLine, int timeoutMs)
{
    const auto utf8 = commandLine.toStdString();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        switch (Claim())
        {
            case Role::owner:
                return Outcome::becameOwner;

            case Role::unavailable:
                return Outcome::unavailable;

            case Role::otherInstanceRunning:
            default:
                break;
        }

        if (utf8.size() > maxCommandLineBytes)
        {
            lastError = "Command line too long";
            return Outcome::noAnswer;
        }

        // Not taken: the running copy may be starting, or quitting (then its
        // lock is free soon).
        if (sendOnce (utf8, deadline))
            return Outcome::handedOver;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return Outcome::noAnswer;

        juce::Thread::sleep (retryIntervalMs);
    }
}

bool SingleInstanceChannel::SendToRunningInstance (const juce::String& commandLine, int timeoutMs)
{
    lastError = {};
    const auto utf8 = commandLine.toStdString();

    if (utf8.size() > maxCommandLineBytes)
    {
        lastError = "Command line too long";
        return false;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (sendOnce (utf8, deadline))
            return true;

        // The running copy may not be listening yet, or not ready to take it.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (retryIntervalMs);
    }
}

bool SingleInstanceChannel::sendOnce (const std::string& utf8, juce::uint32 deadline)
{
    sockaddr_un address;

    if (! fillAddress (socketFile, address))
    {
        lastError = "Socket path too long: " + socketFile.getFullPathName();
        return false;
    }

    const int handle = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (handle < 0)
    {
        lastError = errnoText ("Cannot create socket");
        return false;
    }

    if (::connect (handle, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        lastError = errnoText ("Cannot connect to " + socketFile.getFullPathName());
        ::close (handle);
        return false;
    }

    bool confirmed = false;

    // Only a copy run by this user gets the command line.
    if (peerIsThisUser (handle))
    {
        // Longer than the running copy spends on a connection (this one and
        // one before it), but not beyond the deadline (briefly at least).
        const auto left = (int) (deadline - juce::jmin (deadline, juce::Time::getMillisecondCounter()));
        setTimeouts (handle, juce::jlimit (minimumAnswerWaitMs, answerWaitMs, left));
        const auto size = (juce::uint32) utf8.size();
        char answer = 0;

        confirmed = writeExactly (handle, &size, sizeof (size))
                 && writeExactly (handle, utf8.data(), utf8.size())
                 && readExactly (handle, &answer, 1)
                 && answer == ackByte;

        if (! confirmed)
            lastError = "The running copy did not take the command line";
    }
    else
    {
        lastError = "The socket belongs to another user: " + socketFile.getFullPathName();
    }

    ::close (handle);
    return confirmed;
}
