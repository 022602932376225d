/*
 * Turns an untrusted zip archive into files below a given folder in two passes. CheckEntries reads
 * just the directory of the archive and builds a list of normalised entries, refusing the whole
 * archive at the first bad one. ExtractAll then walks that list, creates the parent folders step
 * by step and has WriteEntry copy the data. The list holds indexes into the archive, so both
 * passes need the same open ZipFile. The writing pass checks paths, links and lengths again on
 * disk, because the directory's claims need not match the data or the state of the folder.
 */
#include "presets/CollectionArchive.h"

#include "core/formats/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CollectionArchive
{
namespace
{
// Unix file types in the upper half of an entry's external attributes.
constexpr juce::uint32 typeMask = 0170000;
// For example, attributes of 0x81A40000 shifted down by 16 give 0100644, and the mask leaves
// 0100000, a regular file.
constexpr juce::uint32 typeRegular = 0100000;
constexpr juce::uint32 typeFolder = 0040000;

// One character that is neither a dot nor white space is enough, so "..a" passes while ".." and ".
// ." do not.
bool isUsableStep (const juce::String& step)
{
    if (step.isEmpty())
        return false;

    for (auto p = step.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != '.' && ! juce::CharacterFunctions::isWhitespace (*p))
            return true;

    return false; // "", ".", "..", "...", blanks only
}

// lstat does not follow a link in the last step, so a symbolic link to a folder is not a real
// folder here. Links earlier in the path are still followed, which is why MakeFoldersInside tests
// each step.
bool isRealFolder (const juce::File& folder)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

// A dangling symbolic link counts as existing, which a check that follows links would miss.
bool pathExists (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::String EntryName (const juce::ZipFile::ZipEntry& entry)
{
    return Utf8Text::Repair (entry.filename);
}

juce::String NormalisePath (const juce::String& stored, bool& isFolder, const Limits& limits)
{
    isFolder = false;
    // Backslashes are converted before any test, so the checks for absolute paths, empty steps and
    // ".." see both spellings alike.
    auto path = stored.replaceCharacter ('\\', '/');

    if (path.isEmpty() || path.getNumBytesAsUTF8() > (size_t) limits.maxPathBytes || path.startsWithChar ('/'))
        return {};

    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f || *p == ':')   // control characters; drive letters and streams
            return {};

    // One trailing slash marks a folder: "Bank\Pads\" becomes "Bank/Pads" with isFolder true. A
    // second one leaves an empty last step, which is refused below, as is the empty step in
    // "a//b".
    if (path.endsWithChar ('/'))
    {
        isFolder = true;
        path = path.dropLastCharacters (1);
    }

    juce::StringArray steps;
    steps.addTokens (path, "/", {});

    if (steps.isEmpty())
        return {};

    for (const auto& step : steps)
        if (! isUsableStep (step) || step.getNumBytesAsUTF8() > (size_t) limits.maxNameBytes)
            return {};

    return steps.joinIntoString ("/");
}

// On failure the list holds the entries accepted before the bad one, so it may be used only when
// the result is ok.
juce::Result CheckEntries (juce::ZipFile& archive, std::vector<Entry>& entries, const Limits& limits, juce::int64 archiveBytes)
{
    entries.clear();
    const int count = archive.getNumEntries();

    if (count > limits.maxEntries)
        return juce::Result::fail ("The archive has " + juce::String (count) + " entries; at most "
                                   + juce::String (limits.maxEntries) + " are read");

    juce::int64 total = 0;
    std::map<juce::String, bool> seen; // path -> is a folder

    for (int i = 0; i < count; ++i)
    {
        const auto* zipEntry = archive.getEntry (i);

        if (zipEntry == nullptr)
            return juce::Result::fail ("Unreadable entry " + juce::String (i));

        const auto stored = EntryName (*zipEntry);
        const auto type = (zipEntry->externalFileAttributes >> 16) & typeMask;

        if (zipEntry->isSymbolicLink)
            return juce::Result::fail ("Symbolic link refused: " + stored);

        // Type 0 is let through because archives made without Unix modes leave these bits empty.
        if (type != 0 && type != typeRegular && type != typeFolder)
            return juce::Result::fail ("Special file refused: " + stored);

        Entry entry;
        entry.index = i;
        entry.path = NormalisePath (stored, entry.isFolder, limits);

        if (entry.path.isEmpty())
            return juce::Result::fail ("Unsafe path refused: " + stored);

        // Some archives mark a folder by its mode alone, without a trailing slash.
        if (type == typeFolder)
            entry.isFolder = true;

        entry.size = zipEntry->uncompressedSize;
        entry.time = zipEntry->fileTime;

        if (entry.isFolder && entry.size != 0)
            return juce::Result::fail ("Folder entry with data refused: " + stored);

        // The same path twice would let one entry silently replace the other.
        if (const auto [at, added] = seen.emplace (entry.path, entry.isFolder); ! added && ! (at->second && entry.isFolder))
            return juce::Result::fail ("The same path is in the archive more than once: " + entry.path);

        if (entry.size < 0 || entry.size > limits.maxEntryBytes)
            return juce::Result::fail ("Entry too large: " + stored + " (" + juce::String (entry.size) + " bytes)");

        // The size is already known to be between 0 and maxEntryBytes, and the sum is tested after
        // each addition, so it can pass the limit by at most one entry.
        total += entry.size;

        if (total > limits.maxTotalBytes)
            return juce::Result::fail ("The archive's contents exceed " + juce::String (limits.maxTotalBytes) + " bytes");

        entries.push_back (entry);
    }

    // The division drops the remainder, so the ratio has to reach 201 to be refused with the
    // default of 200. For example, 10,000,000 bytes stated by a 40,000 byte archive give 250 and
    // fail. Without a known archive size this check is skipped.
    if (archiveBytes > 0 && total > limits.ratioCheckFromBytes && total / archiveBytes > limits.maxRatio)
        return juce::Result::fail ("The archive claims " + juce::String (total) + " bytes in " + juce::String (archiveBytes)
                                   + ": compressed beyond belief");

    return juce::Result::ok();
}

juce::Result WriteEntry (juce::ZipFile& archive, const Entry& entry, const juce::File& target, juce::int64 maxBytes)
{
    if (entry.size > maxBytes)
        return juce::Result::fail ("Entry too large: " + entry.path);

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (entry.index));

    if (in == nullptr)
        return juce::Result::fail ("Cannot read entry " + entry.path);

    // A new file only: no link is followed, nothing existing is replaced.
    const auto path = target.getFullPathName();
    // O_EXCL makes the existence test and the creation one step, so nothing can slip in between.
    // It also means that the file removed after a failure is one created here.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);

    if (fd < 0)
        return juce::Result::fail ("Cannot create " + path + ": " + juce::String (std::strerror (errno)));

    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;
    juce::String failure;

    for (;;)
    {
        // One byte beyond the stated size is asked for, to see data the
        // archive did not declare.
        const auto wanted = (int) juce::jmin ((juce::int64) 65536, entry.size + 1 - written);

        if (wanted <= 0)
        {
            failure = "Entry longer than stated: " + entry.path;
            break;
        }

        const int got = in->read (buffer.getData(), wanted);

        // The end of the data and a read error both stop the loop here; the comparison of written
        // with the stated size tells a short entry from a complete one.
        if (got <= 0)
            break;

        if (written + got > entry.size)
        {
            failure = "Entry longer than stated: " + entry.path;
            break;
        }

        // write may take fewer bytes than offered or be interrupted by a signal, so it is repeated
        // until the whole block is out.
        for (int done = 0; done < got;)
        {
            const auto n = ::write (fd, buffer.getData() + done, (size_t) (got - done));

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                failure = "Cannot write " + path;
                break;
            }

            done += (int) n;
        }

        if (failure.isNotEmpty())
            break;

        written += got;
    }

    if (failure.isEmpty() && written != entry.size)
        failure = "Entry cut short: " + entry.path + " (" + juce::String (written) + " of " + juce::String (entry.size) + " bytes)";

    // Errors that the system reports late, such as a full disk, can surface here, while the file
    // can still be removed and the failure returned.
    if (failure.isEmpty() && ::fsync (fd) != 0)
        failure = "Cannot write " + path;

    ::close (fd);

    if (failure.isNotEmpty())
    {
        ::unlink (path.toRawUTF8());
        return juce::Result::fail (failure);
    }

    // The time is set after the last write, since writing would change it again.
    target.setLastModificationTime (entry.time);
    return juce::Result::ok();
}

juce::File MakeTemporaryFolder (const juce::File& parent, const juce::String& prefix)
{
    if (! isRealFolder (parent))
        return {};

    // mkdir itself finds out whether the name is free, so there is no gap between test and
    // creation. A taken name is retried with new random digits; another error would recur and ends
    // the attempt at once.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto folder = parent.getChildFile ("." + prefix + "-" + juce::Uuid().toString().substring (0, 12));

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0755) == 0)
            return folder;

        if (errno != EEXIST)
            return {};
    }

    return {};
}

bool IsSymbolicLink (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

bool MakeFoldersInside (const juce::File& root, const juce::String& relativePath)
{
    if (! isRealFolder (root))
        return false;

    auto folder = root;
    juce::StringArray steps;
    steps.addTokens (relativePath, "/", {});

    // An existing folder is accepted, but EEXIST is also reported for a file or a link, so the
    // type is tested after mkdir in either case. Folders made before a failing step stay in place.
    // An empty relativePath has no steps and succeeds.
    for (const auto& step : steps)
    {
        if (! isUsableStep (step))
            return false;

        folder = folder.getChildFile (step);

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0755) != 0 && errno != EEXIST)
            return false;

        if (! isRealFolder (folder))
            return false;
    }

    return true;
}

// A failure leaves the files and folders of earlier entries below root, so the caller has to
// discard root as a whole.
juce::Result ExtractAll (juce::ZipFile& archive, const std::vector<Entry>& entries, const juce::File& root, const Limits& limits)
{
    juce::int64 total = 0;

    for (const auto& entry : entries)
    {
        if (entry.isFolder)
        {
            if (! MakeFoldersInside (root, entry.path))
                return juce::Result::fail ("Cannot create folder " + entry.path);

            continue;
        }

        // An archive need not list its folders, so the parents are derived from the file's path:
        // "Bank/Pads/a.txt" gives "Bank/Pads". A name without a slash gives -1, raised to 0, hence
        // an empty folder, and the file goes straight into root.
        const auto folder = entry.path.substring (0, juce::jmax (0, entry.path.lastIndexOfChar ('/')));

        if (folder.isNotEmpty() && ! MakeFoldersInside (root, folder))
            return juce::Result::fail ("Cannot create folder " + folder);

        const auto target = root.getChildFile (entry.path);

        if (! target.isAChildOf (root))
            return juce::Result::fail ("Outside the folder: " + entry.path);

        // CheckEntries refuses an archive holding a path twice; a file that
        // is in the way anyway is replaced, never written through.
        if (pathExists (target))
        {
            struct stat info {};

            if (::lstat (target.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
                || ::unlink (target.getFullPathName().toRawUTF8()) != 0)
                return juce::Result::fail ("Cannot replace " + entry.path);
        }

        // The size is added before the entry is written, so the entry that would pass the limit
        // never reaches the disk.
        total += entry.size;

        if (total > limits.maxTotalBytes)
            return juce::Result::fail ("The archive's contents exceed " + juce::String (limits.maxTotalBytes) + " bytes");

        const auto written = WriteEntry (archive, entry, target, limits.maxEntryBytes);

        if (written.failed())
            return written;
    }

    return juce::Result::ok();
}
} // namespace CollectionArchive
