// Fuzz target: the bytes of a preset collection archive (".zip"), read the
// way an import reads it: every entry checked (CollectionArchive::CheckEntries
// with the archive's size), and an archive that passes extracted into a fresh
// folder. Afterwards everything below that folder must be a real folder or a
// regular file inside it (no link, nothing else), the bytes written must not
// exceed the caps, and a sibling folder must still be empty.

#include "presets/CollectionArchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace
{
juce::File workFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("halden-zip-fuzz-" + juce::String (juce::Time::getCurrentTime().toMilliseconds())
                                    + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
        f.createDirectory();
        return f;
    }();
    return folder;
}

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "halden fuzz: %s\n", what.toRawUTF8());
    std::abort();
}

/** Walks the extraction folder without following links; gives the bytes found. */
juce::int64 checkTree (const juce::File& root)
{
    juce::int64 bytes = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        struct stat info {};

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            fail ("cannot look at " + file.getFullPathName());

        if (! S_ISDIR (info.st_mode) && ! S_ISREG (info.st_mode))
            fail ("not a folder or a regular file: " + file.getFullPathName());

        if (! file.isAChildOf (root))
            fail ("outside the folder: " + file.getFullPathName());

        if (S_ISREG (info.st_mode))
            bytes += (juce::int64) info.st_size;
    }

    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    workFolder();
    std::atexit ([] { workFolder().deleteRecursively (false); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Small caps keep each run fast; the checks are the same.
    CollectionArchive::Limits limits;
    limits.maxEntries = 256;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;

    const auto root = workFolder().getChildFile ("target");
    const auto sibling = workFolder().getChildFile ("sibling");
    root.deleteRecursively (false);
    sibling.deleteRecursively (false);

    if (! root.createDirectory() || ! sibling.createDirectory())
        fail ("cannot make the work folders");

    {
        juce::ZipFile archive (new juce::MemoryInputStream (data, size, false), true);

        for (int i = 0; i < archive.getNumEntries(); ++i)
        {
            bool isFolder = false;
            const auto path = CollectionArchive::NormalisePath (CollectionArchive::EntryName (*archive.getEntry (i)), isFolder, limits);

            if (path.isEmpty())
                continue;

            juce::StringArray steps;
            steps.addTokens (path, "/", {});

            if (path.startsWithChar ('/') || path.containsChar ('\\') || steps.contains ("..") || steps.contains (".") || steps.contains ({}))
                fail ("a normalised path may leave its folder: " + path);
        }

        std::vector<CollectionArchive::Entry> entries;

        if (CollectionArchive::CheckEntries (archive, entries, limits, (juce::int64) size).wasOk())
            (void) CollectionArchive::ExtractAll (archive, entries, root, limits);
    }

    if (checkTree (root) > limits.maxTotalBytes)
        fail ("more bytes written than the cap");

    if (juce::RangedDirectoryIterator (sibling, true, "*", juce::File::findFilesAndDirectories) != juce::RangedDirectoryIterator())
        fail ("something was written next to the folder");

    root.deleteRecursively (false);
    return 0;
}
