#pragma once

#include <juce_core/juce_core.h>

/** Reading files that may come from outside, and writing files that other
    instances or a crash must never see half-written.

    Any thread.
*/
namespace SafeFileIO
{
/** Reads a whole regular file into block when it is at most maxBytes long.
    Fails (with a reason for a log line) for a missing file, a folder or
    anything else that is not a regular file, a larger file, or a read error.
    The size is checked on the open file, so a file growing meanwhile cannot
    make the read run past the cap. */
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block);

/** The same, also giving the opened file's last modification time in
    milliseconds since 1970 (set whenever the file could be opened). */
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block, juce::int64& modifiedMs);

/** Who may read a file that ReplaceFile writes. */
enum class FileAccess
{
    keepOrShared,   // an existing file keeps its permission bits; a new one gets 0644
    ownerOnly       // 0600 whatever the file had (it may hold a secret)
};

/** What ReplaceFile wrote: the new file's identity and modification time
    (milliseconds since 1970), taken before the rename, which keeps both. */
struct WrittenFile
{
    juce::uint64 inode = 0;
    juce::int64 modifiedMs = 0;
};

/** Writes the bytes to a hidden temporary file in the target's folder
    (".<name>.XXXXXX", locked while it is written), flushes it to disk and
    renames it over the target, then flushes the folder, so a reader (or the
    target after a crash, a kill or a power loss) sees the old file or the
    new one, never a part. The old file stays untouched when anything fails.
    The folder must exist. */
juce::Result ReplaceFile (const juce::File& target, const void* data, size_t numBytes,
                          FileAccess access = FileAccess::keepOrShared, WrittenFile* written = nullptr);

/** The same, taking the bytes from a function that writes to a stream (a
    tree's writeToStream, for example). */
juce::Result ReplaceFile (const juce::File& target, const std::function<void (juce::OutputStream&)>& write,
                          FileAccess access = FileAccess::keepOrShared);

/** Removes the temporary files that ReplaceFile left in folder when a
    process ended while writing (".<name>.XXXXXX" for a name that
    isOwnTarget accepts): only regular files of this user that no process is
    writing (their lock can be taken). Not recursive, links never followed.
    Each removal is logged. Gives the number removed. */
int RemoveLeftoverTemporaryFiles (const juce::File& folder, const std::function<bool (const juce::String& targetName)>& isOwnTarget);

/** Removes the folders of folder whose names start with one of the prefixes
    (temporary folders a process made, ".import-" for example) when no
    process holds their lock (EntryLock): what a process that ended while
    using them left behind. Their contents go with them; links inside are
    removed, never followed. Each removal is logged. Gives the number removed. */
int RemoveLeftoverTemporaryFolders (const juce::File& folder, const juce::StringArray& prefixes);

/** An exclusive advisory lock on a file or folder, held while the object
    lives (also when the entry is renamed meanwhile). A process that locks a
    temporary entry of its own keeps RemoveLeftoverTemporaryFolders and
    RemoveLeftoverTemporaryFiles of other processes away from it. IsHeld is
    false when the entry could not be opened or was removed before it was
    locked. */
class EntryLock
{
public:
    explicit EntryLock (const juce::File& entry);
    ~EntryLock();

    bool IsHeld() const noexcept { return fd >= 0; }

private:
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (EntryLock)
};
} // namespace SafeFileIO
