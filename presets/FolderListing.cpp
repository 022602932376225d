/*
 * Lists one folder's entries and deletes whole folder trees with direct POSIX calls. List reads
 * names as raw bytes, filters them cheaply by name and type, and converts to text just those it
 * returns or reports. DeleteTree opens the top folder and lets deleteInside work downwards through
 * open descriptors, so symbolic links inside the tree are removed as links and their targets stay
 * untouched. The listing keeps the order in which the system delivers the names.
 */
#include "presets/FolderListing.h"

#include "core/formats/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Folders nested deeper than this are not deleted (the recursion stays small).
constexpr int maxDeleteDepth = 256;

bool isDotOrDotDot (const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// For example, 5 seconds and 250,000,000 nanoseconds give 5250.
juce::int64 modifiedMsOf (const struct stat& info)
{
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

/** Deletes everything inside the open folder; true when all of it went. */
bool deleteInside (int folderFd, int depth)
{
    // closedir also closes the descriptor that the stream was made from. The duplicate is given up
    // for that, and folderFd stays open for the calls below.
    const int listFd = ::dup (folderFd);

    if (listFd < 0)
        return false;

    DIR* dir = ::fdopendir (listFd);

    if (dir == nullptr)
    {
        ::close (listFd);
        return false;
    }

    // The names are collected first because deleting while readdir is under way may make it skip
    // or repeat entries.
    std::vector<std::string> names;

    while (const dirent* entry = ::readdir (dir))
        if (! isDotOrDotDot (entry->d_name))
            names.emplace_back (entry->d_name);

    ::closedir (dir);
    bool ok = true;

    for (const auto& name : names)
    {
        struct stat info {};

        if (::fstatat (folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            ok = false;
            continue;
        }

        if (! S_ISDIR (info.st_mode))
        {
            // The removal stands before "&& ok" so that it still runs after an earlier failure; as
            // much as possible is deleted, and the result still reports false.
            ok = ::unlinkat (folderFd, name.c_str(), 0) == 0 && ok;
            continue;
        }

        // If the folder was swapped for a link after the type test, O_NOFOLLOW makes this fail
        // instead of leading outside the tree.
        const int child = ::openat (folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        if (child < 0)
        {
            ok = false;
            continue;
        }

        // A subfolder at the depth limit is not entered, which counts as not emptied, so it and
        // its parents remain and the result is false.
        const bool emptied = depth < maxDeleteDepth && deleteInside (child, depth + 1);
        ::close (child);
        ok = emptied && ::unlinkat (folderFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    }

    return ok;
}
} // namespace

namespace FolderListing
{
std::vector<Entry> List (const juce::File& folder, const Options& options, const UnreadableName& onUnreadable)
{
    std::vector<Entry> listed;
    const auto path = folder.getFullPathName();
    const auto prefix = path.endsWithChar ('/') ? path : path + "/";
    DIR* dir = ::opendir (path.toRawUTF8());

    // A folder that cannot be opened gives the same empty list as one with no matching entries.
    if (dir == nullptr)
        return listed;

    const int dirFd = ::dirfd (dir);
    const std::string suffix = options.suffix.toStdString();

    while (const dirent* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;

        if (isDotOrDotDot (name) || (name[0] == '.' && ! options.hidden))
            continue;

        const size_t length = std::strlen (name);
        // The last bytes are compared exactly, including case: for "a.txt" and ".txt" the
        // comparison starts at byte 1. The length test keeps that start from falling before the
        // name.
        const bool suffixMatches = length >= suffix.size() && std::memcmp (name + length - suffix.size(), suffix.data(), suffix.size()) == 0;

        // Files only: the name decides before the file system is asked anything.
        if (! options.folders && ! suffixMatches)
            continue;

        Entry listedEntry;
        // The type from readdir saves a stat call for ordinary files and folders. modifiedMs is
        // filled in just for the entries that need the call below.
        listedEntry.isFolder = entry->d_type == DT_DIR;
        listedEntry.isFile = entry->d_type == DT_REG;

        if (! listedEntry.isFolder && ! listedEntry.isFile)
        {
            // Links and untyped entries: what they are (a dangling link or a
            // link loop is neither).
            struct stat info {};

            // Flag 0 follows links, so a link to a folder is listed as a folder.
            if (::fstatat (dirFd, name, &info, 0) != 0)
                continue;

            listedEntry.isFolder = S_ISDIR (info.st_mode);
            listedEntry.isFile = S_ISREG (info.st_mode);
            listedEntry.modifiedMs = modifiedMsOf (info);
        }

        const bool wanted = (listedEntry.isFolder && options.folders)
                            || (listedEntry.isFile && options.files && suffixMatches);

        if (! wanted)
            continue;

        // This comes after the filter, so a badly encoded name is reported only if the entry would
        // have been listed.
        if (! Utf8Text::IsValid (name, length))
        {
            if (onUnreadable)
                onUnreadable (prefix + Utf8Text::FromBytes (name, length));

            continue;
        }

        listedEntry.name = Utf8Text::FromBytes (name, length);
        listed.push_back (std::move (listedEntry));
    }

    ::closedir (dir);
    return listed;
}

bool DeleteTree (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info {};

    // A path that is already gone counts as deleted. An empty path is a failure, and it is tested
    // first so that errno is read only after lstat has set it.
    if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0)
        return path.isNotEmpty() && errno == ENOENT;

    // A file or a symbolic link at the path itself is removed without touching what the link
    // points to.
    if (! S_ISDIR (info.st_mode))
        return ::unlink (path.toRawUTF8()) == 0;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    const bool emptied = deleteInside (fd, 0);
    ::close (fd);
    return emptied && ::rmdir (path.toRawUTF8()) == 0;
}
} // namespace FolderListing
