/*
 * Keeps one ordered, process-wide list of flushes and renames, from which a test can tell whether
 * a file was replaced durably. The C functions defined here append to it while recording is on; a
 * ScopedFileSyncRecord turns recording on and off with its own lifetime. One mutex guards the
 * list, and the queries work on a copy taken under it. Files are matched by device and inode,
 * which a rename leaves unchanged, so a flush under a temporary name still counts for the final
 * one.
 */
#include "support/FileSyncRecorder.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::mutex eventsLock;
std::vector<halden::test::ScopedFileSyncRecord::Event> recorded;
std::atomic<bool> recording { false };

void recordFlush (int fd)
{
    // Tested before the lock, so that calls made outside a record cost no more than an atomic
    // read.
    if (! recording.load())
        return;

    struct stat info {};

    if (::fstat (fd, &info) != 0)
        return;

    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.push_back ({ false, (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, {} });
}

void recordRename (const char* from, const char* to)
{
    if (! recording.load() || from == nullptr || to == nullptr)
        return;

    struct stat info {};

    // Must run before the rename, while the old name still exists. lstat, because rename moves a
    // symbolic link itself and not the file it points to.
    if (::lstat (from, &info) != 0)
        return;

    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.push_back ({ true, (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, juce::File (juce::String::fromUTF8 (to)).getFullPathName() });
}
} // namespace

// The process's own fsync, fdatasync and rename: recorded, then done by the
// system calls themselves.
extern "C"
{
int fsync (int fd)
{
    recordFlush (fd);
    return (int) ::syscall (SYS_fsync, fd);
}

int fdatasync (int fd)
{
    recordFlush (fd);
    return (int) ::syscall (SYS_fdatasync, fd);
}

int rename (const char* from, const char* to) noexcept
{
    recordRename (from, to);
    // AT_FDCWD on both sides resolves relative paths against the current directory, just as rename
    // does.
    return (int) ::syscall (SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
}
}

namespace halden::test
{
ScopedFileSyncRecord::ScopedFileSyncRecord()
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.clear();
    recording = true;
}

ScopedFileSyncRecord::~ScopedFileSyncRecord()
{
    recording = false;
    const std::lock_guard<std::mutex> lock (eventsLock);
    recorded.clear();
}

std::vector<ScopedFileSyncRecord::Event> ScopedFileSyncRecord::Events() const
{
    const std::lock_guard<std::mutex> lock (eventsLock);
    return recorded;
}

int ScopedFileSyncRecord::RenamesOnto (const juce::File& target) const
{
    int count = 0;

    for (const auto& event : Events())
        if (event.rename && event.target == target.getFullPathName())
            ++count;

    return count;
}

bool ScopedFileSyncRecord::EveryRenameOntoWasDurable (const juce::File& target, juce::String& why) const
{
    const auto events = Events();
    struct stat folder {};

    if (::stat (target.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0)
    {
        why = "no folder";
        return false;
    }

    int renames = 0;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& event = events[i];

        if (! event.rename || event.target != target.getFullPathName())
            continue;

        ++renames;
        bool flushedBefore = false, folderFlushedAfter = false;

        // Any earlier flush of the same inode counts. For the events flush A, rename A onto
        // target, flush folder, the rename has i = 1: j = 0 sets flushedBefore and j = 2 sets
        // folderFlushedAfter.
        for (size_t j = 0; j < i; ++j)
            flushedBefore = flushedBefore
                            || (! events[j].rename && events[j].device == event.device && events[j].inode == event.inode);

        for (size_t j = i + 1; j < events.size(); ++j)
            folderFlushedAfter = folderFlushedAfter
                                 || (! events[j].rename && events[j].device == (juce::uint64) folder.st_dev
                                     && events[j].inode == (juce::uint64) folder.st_ino);

        if (! flushedBefore)
        {
            why = "rename " + juce::String (renames) + " onto " + target.getFileName() + " moved a file never flushed to disk";
            return false;
        }

        if (! folderFlushedAfter)
        {
            why = "the folder was not flushed after rename " + juce::String (renames) + " onto " + target.getFileName();
            return false;
        }
    }

    // Without this, a test whose code never replaced the file would pass.
    if (renames == 0)
    {
        why = "nothing was renamed onto " + target.getFileName();
        return false;
    }

    return true;
}
} // namespace halden::test
