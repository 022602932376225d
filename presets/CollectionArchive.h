#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Reading preset collection archives (".zip") that come from outside: a
    dropped file or a download.

    Nothing here trusts the archive. An entry's stored name is outside text
    in whatever encoding the archiver used: it is read through the validating
    UTF-8 conversion (EntryName) before anything else looks at it. Every
    entry is checked before anything is written: its path ("\\" read as "/")
    must be relative, without "", "." or ".." steps, drive letters or control
    characters, and no two entries may have the same path; symbolic links,
    devices, pipes and sockets are refused; the number of entries, each
    entry's size, the total size and the compression ratio are capped, and
    the data actually read is counted against the sizes the archive states.
    Files are written below a fresh folder only, created here, never through
    a symbolic link and never over an existing file.

    Any thread; one archive is used by one thread at a time.
*/
namespace CollectionArchive
{
struct Limits
{
    int maxEntries = 5000;
    juce::int64 maxEntryBytes = (juce::int64) 32 << 20;     // a preset file is read up to 32 MB
    juce::int64 maxTotalBytes = (juce::int64) 512 << 20;
    juce::int64 ratioCheckFromBytes = (juce::int64) 1 << 20; // smaller entries may compress as well as they like
    juce::int64 maxRatio = 200;                               // uncompressed : compressed
    int maxPathBytes = 1024;
    int maxNameBytes = 255;
};

/** One checked entry. */
struct Entry
{
    int index = -1;             // in the archive
    juce::String path;          // normalised: "/" between names, no trailing "/"
    bool isFolder = false;
    juce::int64 size = 0;       // uncompressed, as stated by the archive
    juce::Time time;
};

/** The entry's stored name as well-formed UTF-8: JUCE keeps the archive's
    bytes as they are, and its String functions misread (and write past the
    end of) bytes that are not UTF-8, so no other code looks at
    ZipEntry::filename. Each ill-formed sequence becomes U+FFFD, a zero byte
    ends the name. */
juce::String EntryName (const juce::ZipFile::ZipEntry& entry);

/** The entry's stored path with "\\" read as "/", or "" when it is not a
    safe relative path (absolute, a drive letter, an empty, "." or ".." step,
    a step made only of dots or blanks, control characters, too long). A
    trailing "/" (a folder entry) is removed and reported through isFolder. */
juce::String NormalisePath (const juce::String& stored, bool& isFolder, const Limits& limits = {});

/** Checks every entry of the archive and lists them in archive order.
    Fails with a reason naming the first entry refused; an archive that
    holds one path twice (as written, or once with "\\") is refused. With the archive's
    size in bytes (archiveBytes > 0) the stated sizes are also checked
    against it: an archive that claims far more than it could hold (a zip
    bomb) is refused before any entry is read. */
juce::Result CheckEntries (juce::ZipFile& archive, std::vector<Entry>& entries, const Limits& limits = {},
                           juce::int64 archiveBytes = -1);

/** Writes the entry's data to a new file at target, which must not exist,
    in a folder that exists. Fails (removing what it wrote) when the data
    cannot be read, differs in length from the stated size or exceeds
    maxBytes. Keeps the entry's time stamp. */
juce::Result WriteEntry (juce::ZipFile& archive, const Entry& entry, const juce::File& target, juce::int64 maxBytes);

/** Makes a fresh folder with an unused hidden name inside parent (which
    must exist and be a real folder). An invalid File when it cannot. */
juce::File MakeTemporaryFolder (const juce::File& parent, const juce::String& prefix);

/** Creates the folders of relativePath below root one by one, refusing any
    step that exists as something other than a real folder (a symbolic link
    included). True when root/relativePath is then a real folder. */
bool MakeFoldersInside (const juce::File& root, const juce::String& relativePath);

/** The path exists as a symbolic link (not followed). */
bool IsSymbolicLink (const juce::File& file);

/** Extracts the checked entries (every file and folder, with its path)
    below the fresh folder root. Stops at the first failure. */
juce::Result ExtractAll (juce::ZipFile& archive, const std::vector<Entry>& entries, const juce::File& root, const Limits& limits = {});
} // namespace CollectionArchive
