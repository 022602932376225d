#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>

/** Keeps the standalone program to one running copy per user and carries a
    later start's command line to the running copy.

    The running copy holds an exclusive lock on "<name>.lock" and listens on
    the Unix domain socket "<name>.socket", both in a folder that only the
    user can enter (mode 0700, owned by the user): $XDG_RUNTIME_DIR when it is
    such a folder, otherwise the folder "Run" of the product folder. The
    socket itself has mode 0600, and the running copy also drops every
    connection whose peer process runs as another user (SO_PEERCRED).

    A later start finds the lock taken, connects and sends its command line:
    a 4-byte length in host byte order followed by that many bytes of UTF-8
    (at most maxCommandLineBytes). The running copy hands the text to its
    message thread and answers with one byte (ackByte) only once the program
    took it there; otherwise it closes the connection without an answer and
    the later start tries again.

    Each connection has connectionReadTimeMs to deliver its whole message and
    the message thread takeTimeMs to take it, so a slow or idle client holds
    the running copy for a bounded time; a sender waits answerWaitMs for the
    answer, longer than the running copy may spend on its own connection and
    on one before it.

    Once the program's quit has begun (its message loop was told to stop, or
    StopAccepting was called), nothing more is taken: a later start then
    waits for the lock, which the quitting copy holds until it has ended, and
    runs in its place.

    JUCE's own single-instance check cannot do this on Linux: its lock file
    lies in /var/tmp, shared by all users, and its hand-over (a broadcast
    message) is not implemented there.
*/
class SingleInstanceChannel : private juce::Thread
{
public:
    enum class Role
    {
        owner,                  ///< this process is the user's running copy
        otherInstanceRunning,   ///< another process of this user holds the lock
        unavailable             ///< no private folder or socket: the check cannot be made
    };

    /** What a start does after ClaimOrHandOver. */
    enum class Outcome
    {
        becameOwner,    ///< this process holds the lock: it runs
        handedOver,     ///< the running copy took the command line: this one ends
        unavailable,    ///< the check cannot be made: this one runs unchecked
        noAnswer        ///< another copy holds the lock but took nothing in time
    };

    static constexpr juce::uint32 maxCommandLineBytes = 64 * 1024;
    static constexpr char ackByte = 6;

    static constexpr int connectionReadTimeMs = 1000;
    static constexpr int takeTimeMs = 2000;
    static constexpr int answerWaitMs = 2 * (connectionReadTimeMs + takeTimeMs) + 1000;

    /** A channel meeting in the given folder under the given base name. */
    SingleInstanceChannel (const juce::File& folder, const juce::String& name);

    /** Stops accepting, removes the socket file and releases the lock. Any
        thread. */
    ~SingleInstanceChannel() override;

    /** The folder this user's copies meet in: $XDG_RUNTIME_DIR when it is set,
        absolute, owned by the user and closed to others; otherwise the product
        folder's "Run" folder (<app data>/Velmora/<product>/Run). Any thread. */
    static juce::File GetDefaultFolder (const juce::String& productFolderName);

    /** Takes the lock (without waiting) and, when that works, opens the
        listening socket. Message thread. */
    Role Claim();

    /** A start's whole check: takes the lock when it is free, otherwise hands
        the command line to the running copy; a running copy that does not
        take it (it is still starting or is quitting) is asked again, and the
        lock tried again, until timeoutMs have passed. Blocks the calling
        thread meanwhile: the message thread at start-up, before the message
        loop runs; not the message thread of a process that is the owner. */
    Outcome ClaimOrHandOver (const juce::String& commandLine, int timeoutMs);

    /** Owner only: starts the listener thread. Each command line received is
        passed to the callback on the message thread; the sender is confirmed
        only when the callback returns true. onRejected (when given) is called
        on the listener thread for each connection dropped because the peer
        ran as another user or did not send a well-formed message in time.
        False when not the owner. */
    bool StartListening (std::function<bool (const juce::String&)> onCommandLine,
                         std::function<void()> onRejected = {});

    /** Owner: takes no more command lines from now on and closes the socket;
        the lock stays held until the object goes, so a later start waits for
        it. Waits for the listener thread to end. Message thread. */
    void StopAccepting();

    /** Not the owner: sends the command line to the running copy and waits for
        its confirmation. The running copy may still be starting, so
        connecting and sending are retried until timeoutMs have passed. True
        when the running copy confirmed. Any thread but the message thread of
        a process that is the owner itself. */
    bool SendToRunningInstance (const juce::String& commandLine, int timeoutMs);

    juce::File GetSocketFile() const { return socketFile; }
    juce::File GetLockFile() const { return lockFile; }

    /** What went wrong last, for the log; empty when nothing did. */
    juce::String GetLastError() const { return lastError; }

private:
    void run() override;
    void serveConnection (int connection);
    void connectionRejected();
    bool readWithin (int connection, void* destination, size_t size, juce::uint32 deadline);
    bool handToMessageThread (const juce::String& commandLine);
    bool sendOnce (const std::string& utf8, juce::uint32 deadline);
    bool ensurePrivateFolder();
    void closeListeningSocket();

    juce::File folder, socketFile, lockFile;
    int lockHandle = -1;
    int listenHandle = -1;
    bool boundSocket = false;
    std::function<bool (const juce::String&)> commandLineCallback;
    std::atomic<bool> accepting { false };
    juce::String lastError;
    std::function<void()> rejectedCallback; // set before the listener thread starts

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceChannel)
};
