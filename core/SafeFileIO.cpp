#include "core/SafeFileIO.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result errnoFailure (const juce::String& what, const juce::File& file)
{
    return juce::Result::fail (what + " " + file.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}

bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}

// A temporary entry that another process's cleaning removes in the moment
// between its making and its lock is made (or opened) again, this often.
constexpr int maxLockAttempts = 8;

/** Takes an exclusive lock on the open entry (waiting for a cleaning that
    holds it) and checks the entry still has a name in its folder. */
bool lockAndStillLinked (int fd)
{
    while (::flock (fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;

    struct stat info {};
    return ::fstat (fd, &info) == 0 && info.st_nlink > 0;
}

/** Calls isLeftover for the names in folder (hidden ones only) and removes,
    while holding its lock, each entry it accepts that is a folder (folders)
    or a regular file (otherwise) of this user which no process has locked
    and which is still the entry of that name. */
void forEachUnlockedLeftover (const juce::File& folder, bool folders, const std::function<bool (const juce::String&)>& isLeftover,
                              int& removed)
{
    const auto folderPath = folder.getFullPathName();
    DIR* dir = ::opendir (folderPath.toRawUTF8());

    if (dir == nullptr)
        return;

    juce::StringArray names;

    while (const dirent* entry = ::readdir (dir))
        if (entry->d_name[0] == '.' && std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.add (juce::String::fromUTF8 (entry->d_name));

    const int dirFd = ::dirfd (dir);

    for (const auto& name : names)
    {
        if (! isLeftover (name))
            continue;

        const int fd = ::openat (dirFd, name.toRawUTF8(),
                                 O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folders ? O_DIRECTORY : 0));

        if (fd < 0)
            continue;

        struct stat opened {}, named {};
        const bool kindOk = ::fstat (fd, &opened) == 0 && opened.st_uid == ::geteuid()
                            && (folders ? S_ISDIR (opened.st_mode) : S_ISREG (opened.st_mode));

        // A lock that cannot be taken belongs to a process still using it.
        if (kindOk && ::flock (fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat (dirFd, name.toRawUTF8(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
        {
            const auto entry = folder.getChildFile (name);
            const bool gone = folders ? entry.deleteRecursively (false) : ::unlinkat (dirFd, name.toRawUTF8(), 0) == 0;

            if (gone)
            {
                ++removed;
                juce::Logger::writeToLog ("Removed a temporary " + juce::String (folders ? "folder" : "file")
                                          + " left by an interrupted write: " + entry.getFullPathName());
            }
        }

        ::close (fd);
    }

    ::closedir (dir);
}
} // namespace

namespace SafeFileIO
{
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block)
{
    juce::int64 modifiedMs = 0;
    return ReadFile (file, maxBytes, block, modifiedMs);
}

juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block, juce::int64& modifiedMs)
{
    block.reset();

    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return errnoFailure ("Cannot open", file);

    struct stat info {};

    if (::fstat (fd, &info) != 0)
    {
        const auto failure = errnoFailure ("Cannot read the size of", file);
        ::close (fd);
        return failure;
    }

    modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;

    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return juce::Result::fail ("Not a file: " + file.getFullPathName());
    }

    if ((juce::int64) info.st_size > maxBytes)
    {
        ::close (fd);
        return juce::Result::fail ("File too large (" + juce::String ((juce::int64) info.st_size) + " bytes, at most "
                                   + juce::String (maxBytes) + "): " + file.getFullPathName());
    }

    // Read up to one byte past the cap, so a file that grew since the size
    // was taken is refused rather than cut.
    block.setSize ((size_t) info.st_size);
    size_t total = 0;
    char extra = 0;

    for (;;)
    {
        char* destination = total < block.getSize() ? static_cast<char*> (block.getData()) + total : &extra;
        const size_t wanted = total < block.getSize() ? block.getSize() - total : 1;
        const auto got = ::read (fd, destination, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            const auto failure = errnoFailure ("Cannot read", file);
            ::close (fd);
            block.reset();
            return failure;
        }

        if (got == 0)
            break;

        if (destination == &extra)
        {
            ::close (fd);
            block.reset();
            return juce::Result::fail ("File changed while being read: " + file.getFullPathName());
        }

        total += (size_t) got;
    }

    ::close (fd);
    block.setSize (total);
    return juce::Result::ok();
}

juce::Result ReplaceFile (const juce::File& target, const void* data, size_t numBytes, FileAccess access, WrittenFile* written)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return juce::Result::fail ("No folder for " + target.getFullPathName());

    // The permission bits: a file that may hold a secret is the owner's
    // alone; otherwise the file keeps what it had (a new one is 0644).
    mode_t mode = 0644;

    if (access == FileAccess::ownerOnly)
    {
        mode = 0600;
    }
    else
    {
        struct stat existing {};

        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            mode = existing.st_mode & 0777;
    }

    // Hidden, so folder scans never take it for a file of their own, and
    // locked from the start, so the leftover cleaning of another process
    // (RemoveLeftoverTemporaryFiles) leaves it alone. A file that such a
    // cleaning removed in the moment before the lock has no link left and
    // is made again.
    std::string pattern;
    int fd = -1;

    for (int attempt = 0; attempt < maxLockAttempts && fd < 0; ++attempt)
    {
        pattern = folder.getChildFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
        fd = ::mkostemp (pattern.data(), O_CLOEXEC);

        if (fd < 0)
            return errnoFailure ("Cannot create a temporary file for", target);

        if (! lockAndStillLinked (fd))
        {
            ::close (fd);
            fd = -1;
        }
    }

    if (fd < 0)
        return juce::Result::fail ("Cannot lock a temporary file for " + target.getFullPathName());

    const juce::File temporary { juce::String::fromUTF8 (pattern.c_str()) };

    bool ok = ::fchmod (fd, mode) == 0 && writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    int failureErrno = errno;

    if (ok && written != nullptr)
    {
        struct stat info {};

        if (::fstat (fd, &info) == 0)
        {
            written->inode = (juce::uint64) info.st_ino;
            written->modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
        }
    }

    // Renamed while still locked: no cleaning can take it away before.
    if (ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        failureErrno = errno;
        ::close (fd);
        temporary.deleteFile();
        errno = failureErrno;
        return errnoFailure ("Cannot rename into place", target);
    }

    ::close (fd);

    if (! ok)
    {
        temporary.deleteFile();
        errno = failureErrno;
        return errnoFailure ("Cannot write", target);
    }

    // The rename itself is made durable with the folder.
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    return juce::Result::ok();
}

juce::Result ReplaceFile (const juce::File& target, const std::function<void (juce::OutputStream&)>& write, FileAccess access)
{
    juce::MemoryOutputStream bytes;
    write (bytes);
    return ReplaceFile (target, bytes.getData(), bytes.getDataSize(), access);
}

int RemoveLeftoverTemporaryFiles (const juce::File& folder, const std::function<bool (const juce::String&)>& isOwnTarget)
{
    int removed = 0;

    forEachUnlockedLeftover (folder, false, [&] (const juce::String& name)
    {
        // ".<name>.XXXXXX": mkstemp's six letters and digits after the target's name.
        constexpr int suffixLength = 7;

        if (name.length() < suffixLength + 2 || name[name.length() - suffixLength] != '.')
            return false;

        for (int i = name.length() - suffixLength + 1; i < name.length(); ++i)
        {
            const auto c = name[i];

            if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                return false;
        }

        const auto targetName = name.substring (1, name.length() - suffixLength);
        return targetName.isNotEmpty() && isOwnTarget (targetName);
    }, removed);

    return removed;
}

int RemoveLeftoverTemporaryFolders (const juce::File& folder, const juce::StringArray& prefixes)
{
    int removed = 0;

    forEachUnlockedLeftover (folder, true, [&] (const juce::String& name)
    {
        for (const auto& prefix : prefixes)
            if (prefix.isNotEmpty() && name.startsWith (prefix) && name.length() > prefix.length())
                return true;

        return false;
    }, removed);

    return removed;
}

EntryLock::EntryLock (const juce::File& entry)
{
    const auto path = entry.getFullPathName();

    // An entry renamed or replaced while this waited for the lock is opened
    // again under its name.
    for (int attempt = 0; attempt < maxLockAttempts && fd < 0; ++attempt)
    {
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

        if (fd < 0)
            return;

        struct stat named {}, opened {};

        if (! lockAndStillLinked (fd) || ::lstat (path.toRawUTF8(), &named) != 0 || ::fstat (fd, &opened) != 0
            || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
        {
            ::close (fd);
            fd = -1;
        }
    }
}

EntryLock::~EntryLock()
{
    if (fd >= 0)
        ::close (fd);
}
} // namespace SafeFileIO
