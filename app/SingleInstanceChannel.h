#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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
    (at most maxCommandLineBytes); the running copy answers with one byte
    (ackByte) once it has the whole text.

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

    static constexpr juce::uint32 maxCommandLineBytes = 64 * 1024;
    static constexpr char ackByte = 6;

    /** A channel meeting in the given folder under the given base name. */
    SingleInstanceChannel (const juce::File& folder, const juce::String& name);

    /** Stops listening, removes the socket file and releases the lock. */
    ~SingleInstanceChannel() override;

    /** The folder this user's copies meet in: $XDG_RUNTIME_DIR when it is set,
        absolute, owned by the user and closed to others; otherwise the product
        folder's "Run" folder (<app data>/Velmora/<product>/Run). Any thread. */
    static juce::File GetDefaultFolder (const juce::String& productFolderName);

    /** Takes the lock (without waiting) and, when that works, opens the
        listening socket. Message thread. */
    Role Claim();

    /** Owner only: starts the listener thread. Each command line received is
        passed to the callback on that thread. False when not the owner. */
    bool StartListening (std::function<void (const juce::String&)> onCommandLine);

    /** Not the owner: sends the command line to the running copy and waits for
        its answer. The running copy may still be starting, so connecting is
        retried, and its answer awaited, until timeoutMs have passed. True
        when the running copy confirmed. Message thread. */
    bool SendToRunningInstance (const juce::String& commandLine, int timeoutMs);

    juce::File GetSocketFile() const { return socketFile; }
    juce::File GetLockFile() const { return lockFile; }

    /** What went wrong last, for the log; empty when nothing did. */
    juce::String GetLastError() const { return lastError; }

    /** Connections dropped because the peer ran as another user or sent a
        malformed message. Any thread. */
    int GetRejectedConnectionCount() const noexcept { return rejectedConnections.load(); }

private:
    void run() override;
    void serveConnection (int connection);
    bool ensurePrivateFolder();
    void closeListeningSocket();

    juce::File folder, socketFile, lockFile;
    int lockHandle = -1;
    int listenHandle = -1;
    bool boundSocket = false;
    std::function<void (const juce::String&)> commandLineCallback;
    juce::String lastError;
    std::atomic<int> rejectedConnections { 0 };

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceChannel)
};
