#include "presets/PresetDB.h"

#include "presets/CollectionArchive.h"
#include "presets/FolderListing.h"

#include "core/SafeFileIO.h"

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include <sys/stat.h>

// Importing preset collections from zip archives: a dropped archive into the
// user preset folder, a downloaded one into the factory preset folder.
//
// The archive comes from outside. Every entry is checked before anything is
// written (CollectionArchive), the entries are extracted into a fresh hidden
// folder and moved into place only once all of them were written; a refused
// or failed import leaves the preset folders and the database as they were.

namespace
{
constexpr int scannerStopTimeoutMs = 10000;

/** The entry's normalised path split into its steps; empty for an unsafe path. */
juce::StringArray stepsOf (const juce::String& stored)
{
    bool isFolder = false;
    juce::StringArray steps;
    steps.addTokens (CollectionArchive::NormalisePath (stored, isFolder), "/", {});
    return steps;
}

/** A collection folder name that may be created and, in the factory preset
    folder, replaced: not empty, not "." or "..", no leading or trailing dots
    or blanks, no separators. */
bool isSafeFolderName (const juce::String& name)
{
    if (! PresetDB::IsUsableName (name))
        return false;

    const auto first = name[0];
    const auto last = name.getLastCharacter();
    return first != '.' && last != '.' && ! juce::CharacterFunctions::isWhitespace (first)
           && ! juce::CharacterFunctions::isWhitespace (last);
}

juce::int64 fileSize (const juce::String& path)
{
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) ? (juce::int64) info.st_size : -1;
}

bool isRealFolder (const juce::File& folder)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool exists (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** Removes a folder this import made, never following a link out of it. */
void removeTemporary (const juce::File& folder)
{
    if (folder != juce::File() && isRealFolder (folder) && folder.getFileName().startsWithChar ('.'))
        FolderListing::DeleteTree (folder);
}

/** One preset file a user import writes: the entry, and its path below the
    collection folder ("Category/Name.haldenpreset"). */
struct Planned
{
    const CollectionArchive::Entry* entry;
    juce::String relative;
};

/** What a user import writes: the preset files only (extension exactly the
    preset suffix), each at its category folder below the collection folder
    (a top collection folder in the archive dropped). Fails when two entries
    would be written to one path. */
juce::Result planUserImport (const std::vector<CollectionArchive::Entry>& entries, bool collectionFolder,
                             const juce::String& presetSuffix, const juce::String& folderName, std::vector<Planned>& planned)
{
    planned.clear();
    std::set<juce::String> targets;

    for (const auto& entry : entries)
    {
        if (entry.isFolder)
            continue;

        juce::StringArray steps;
        steps.addTokens (entry.path, "/", {});
        const auto fileName = steps[steps.size() - 1];

        if (! fileName.containsChar ('.') || fileName.fromLastOccurrenceOf (".", true, false) != presetSuffix)
            continue;

        const auto relative = collectionFolder ? (steps.size() >= 2 ? steps[steps.size() - 2] : folderName) + "/" + fileName
                                               : entry.path;

        if (! targets.insert (relative).second)
            return juce::Result::fail ("The same path is in the archive more than once: " + relative);

        planned.push_back ({ &entry, relative });
    }

    return juce::Result::ok();
}
} // namespace

//==============================================================================
/** The first preset entry of an archive, by its steps: an entry whose stored
    path contains the preset suffix (every entry when the suffix is empty). */
static bool firstPresetEntry (juce::ZipFile& archive, const juce::String& suffix, juce::StringArray& steps)
{
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);

        if (entry == nullptr)
            continue;

        if (const auto name = CollectionArchive::EntryName (*entry); suffix.isEmpty() || name.contains (suffix))
        {
            steps = stepsOf (name);
            return true;
        }
    }

    return false;
}

bool PresetDB::CheckZipStructure (const juce::String& path, juce::String& error, int& count) const
{
    error = {};
    count = 0;

    const auto archiveBytes = juce::File::isAbsolutePath (path) ? fileSize (path) : -1;
    std::unique_ptr<juce::ZipFile> archive;

    if (archiveBytes > 0)
        archive = std::make_unique<juce::ZipFile> (juce::File (path));

    const int numEntries = archive != nullptr ? archive->getNumEntries() : 0;
    bool acceptable = false;
    bool sawPreset = false;

    for (int i = 0; i < numEntries; ++i)
    {
        const auto* entry = archive->getEntry (i);

        if (entry == nullptr)
            continue;

        const auto name = CollectionArchive::EntryName (*entry);

        if (! (presetSuffix.isEmpty() || name.contains (presetSuffix)))
            continue;

        ++count;

        if (sawPreset)
            continue;

        sawPreset = true;
        const auto steps = stepsOf (name);

        if (steps.size() == 2 || steps.size() == 3)
            acceptable = true;
        else
            error = "Zip file has incorrect folder structure for presets! Ensure that the category folders are at the top level of the zip file. Presets should be in the category folders.";
    }

    if (! acceptable)
    {
        if (error.isEmpty())
            error = "Could not find any presets in the imported zip file with file extension '" + presetExtension + "'.";

        return false;
    }

    // Offered only when it can be imported safely.
    std::vector<CollectionArchive::Entry> entries;
    auto checked = CollectionArchive::CheckEntries (*archive, entries, {}, archiveBytes);
    std::vector<Planned> planned;

    // A dropped archive is imported into the user preset folder.
    if (checked.wasOk())
        checked = planUserImport (entries, ZipHasCollectionFolder (*archive), presetSuffix, {}, planned);

    if (checked.failed())
    {
        juce::Logger::writeToLog ("PresetDB::CheckZipStructure - archive refused: " + path + ": " + checked.getErrorMessage());
        error = "The zip file cannot be imported safely: " + checked.getErrorMessage();
        return false;
    }

    return true;
}

juce::StringArray PresetDB::PresetsReplacedByImport (const juce::String& archivePath, const juce::String& collectionName) const
{
    const auto archiveBytes = juce::File::isAbsolutePath (archivePath) ? fileSize (archivePath) : -1;
    const auto folderName = LegalName (collectionName);

    if (archiveBytes <= 0 || ! IsUsableName (folderName))
        return {};

    juce::ZipFile archive (juce::File { archivePath });
    std::vector<CollectionArchive::Entry> entries;
    std::vector<Planned> planned;

    if (CollectionArchive::CheckEntries (archive, entries, {}, archiveBytes).failed()
        || planUserImport (entries, ZipHasCollectionFolder (archive), presetSuffix, folderName, planned).failed())
        return {};

    const auto dest = juce::File (GetUserPresetFolder()).getChildFile (folderName);
    juce::StringArray replaced;

    for (const auto& plan : planned)
    {
        const auto target = dest.getChildFile (plan.relative);

        if (target.isAChildOf (dest) && fileSize (target.getFullPathName()) >= 0)
            replaced.add (plan.relative.dropLastCharacters (presetSuffix.length()));
    }

    replaced.sortNatural();
    return replaced;
}

juce::String PresetDB::GetZipCollectionName (const juce::String& path) const
{
    if (! juce::File::isAbsolutePath (path) || fileSize (path) <= 0)
        return {};

    const juce::File file (path);
    juce::ZipFile archive (file);
    juce::StringArray steps;

    if (! firstPresetEntry (archive, presetSuffix, steps))
        return {};

    if (steps.size() == 2)
        return file.getFileNameWithoutExtension();

    if (steps.size() == 3)
        return steps[0].containsChar ('.') ? steps[0].upToLastOccurrenceOf (".", false, false) : steps[0];

    return {};
}

bool PresetDB::ZipHasCollectionFolder (juce::ZipFile& archive) const
{
    juce::StringArray steps;
    return firstPresetEntry (archive, presetSuffix, steps) && steps.size() == 3;
}

bool PresetDB::ImportCollection (juce::ZipFile& archive, const juce::String& name, bool intoFactory)
{
    juce::Logger::writeToLog ("PresetDB::ImportCollection - enter ( " + name + " ) ");

    const auto refuse = [&name] (const juce::String& why)
    {
        juce::Logger::writeToLog ("PresetDB::ImportCollection - failed ( " + name + " ): " + why);
        return false;
    };

    const auto folderName = juce::File::createLegalFileName (name);

    if (! IsUsableName (name) || ! isSafeFolderName (folderName))
        return refuse ("not a usable collection name");

    std::vector<CollectionArchive::Entry> entries;
    const CollectionArchive::Limits limits;
    const auto checked = CollectionArchive::CheckEntries (archive, entries, limits);

    if (checked.failed())
        return refuse ("archive refused: " + checked.getErrorMessage());

    if (entries.empty())
        return refuse ("the archive is empty or cannot be read");

    // What a user import writes: preset files only, at their place below
    // the collection folder (a top collection folder in the archive dropped).
    std::vector<Planned> planned;

    if (! intoFactory)
    {
        const bool collectionFolder = ZipHasCollectionFolder (archive);
        juce::Logger::writeToLog ("PresetDB::ImportCollection zip contains collection = " + juce::String (collectionFolder ? "true" : "false"));

        if (const auto plan = planUserImport (entries, collectionFolder, presetSuffix, folderName, planned); plan.failed())
            return refuse ("archive refused: " + plan.getErrorMessage());

        if (planned.empty())
            return refuse ("no preset files with the extension '" + presetExtension + "'");
    }

    // The scanner does not run while files are written and the collection is added.
    const bool wasRunning = isThreadRunning();

    if (wasRunning)
    {
        const bool stopped = StopScanner (scannerStopTimeoutMs);
        juce::Logger::writeToLog ("PresetDB::ImportCollection thread was running - stopping stopped result:" + juce::String (stopped ? "true" : "false"));
    }

    const auto resume = [this, wasRunning]
    {
        if (wasRunning)
            StartScanner();
    };

    juce::File temporary;
    juce::String failure;

    // The temporary folder is locked while it is used, so the start-up
    // cleaning of another process does not take it for a leftover.
    std::optional<SafeFileIO::EntryLock> temporaryLock;
    const auto lockTemporary = [&temporaryLock] (const juce::File& folder)
    {
        temporaryLock.emplace (folder);
        return temporaryLock->IsHeld();
    };

    if (intoFactory)
    {
        const juce::File root (GetFactoryPresetFolder());
        const auto folder = root.getChildFile (folderName);

        if (! root.createDirectory() || ! root.isDirectory())
            failure = "cannot create " + root.getFullPathName();
        else if (folder.getParentDirectory() != root || (exists (folder) && ! isRealFolder (folder)))
            failure = "the collection's factory folder is not a real folder: " + folder.getFullPathName();
        else if ((temporary = CollectionArchive::MakeTemporaryFolder (root, "import")) == juce::File() || ! lockTemporary (temporary))
            failure = "cannot create a temporary folder in " + root.getFullPathName();
        else if (const auto extracted = CollectionArchive::ExtractAll (archive, entries, temporary, limits); extracted.failed())
            failure = extracted.getErrorMessage();

        if (failure.isEmpty())
        {
            // The scan that follows enters the new files again.
            GetOrAddCollection (name);
            ForgetFactoryPresets (folderName);

            // The old folder is moved aside, the new one into its place, and
            // the old one deleted, without following any link inside it.
            juce::File old;
            std::optional<SafeFileIO::EntryLock> oldLock;

            if (isRealFolder (folder))
            {
                // Locked before it takes its temporary name, for the same reason.
                oldLock.emplace (folder);
                old = root.getChildFile (".replaced-" + juce::Uuid().toString().substring (0, 12));

                if (std::rename (folder.getFullPathName().toRawUTF8(), old.getFullPathName().toRawUTF8()) != 0)
                    failure = "cannot replace " + folder.getFullPathName();
            }

            if (failure.isEmpty() && std::rename (temporary.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()) != 0)
            {
                failure = "cannot move the new files to " + folder.getFullPathName();

                if (old != juce::File())
                    std::rename (old.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8());

                old = juce::File();
            }

            if (old != juce::File())
                removeTemporary (old);

            if (failure.isEmpty())
                juce::Logger::writeToLog ("PresetDB::ImportCollection [factory] - Extracted to folder " + folder.getFullPathName());
        }
    }
    else
    {
        const juce::File root (GetUserPresetFolder());
        const auto dest = root.getChildFile (folderName);
        const bool madeDest = ! exists (dest);

        if (! isRealFolder (root))
            failure = "the user preset folder is missing: " + root.getFullPathName();
        else if (dest.getParentDirectory() != root || ! CollectionArchive::MakeFoldersInside (root, folderName))
            failure = "cannot use the collection folder " + dest.getFullPathName();
        else if ((temporary = CollectionArchive::MakeTemporaryFolder (dest, "import")) == juce::File() || ! lockTemporary (temporary))
            failure = "cannot create a temporary folder in " + dest.getFullPathName();

        for (size_t i = 0; failure.isEmpty() && i < planned.size(); ++i)
        {
            const auto& plan = planned[i];
            const auto folder = plan.relative.substring (0, juce::jmax (0, plan.relative.lastIndexOfChar ('/')));
            const auto target = temporary.getChildFile (plan.relative);

            if (folder.isNotEmpty() && ! CollectionArchive::MakeFoldersInside (temporary, folder))
                failure = "cannot create folder " + folder;
            else if (exists (target) && ! target.deleteFile())
                failure = "cannot replace " + plan.relative;
            else if (const auto written = CollectionArchive::WriteEntry (archive, *plan.entry, target, limits.maxEntryBytes); written.failed())
                failure = written.getErrorMessage();
        }

        if (failure.isEmpty())
        {
            GetOrAddCollection (name);
            AddFolderToScan (dest.getFullPathName());

            // Into place one by one, each replacing a file of the same path.
            juce::StringArray moved;

            for (const auto& plan : planned)
            {
                if (moved.contains (plan.relative))
                    continue;

                const auto folder = plan.relative.substring (0, juce::jmax (0, plan.relative.lastIndexOfChar ('/')));
                const auto from = temporary.getChildFile (plan.relative);
                const auto to = dest.getChildFile (plan.relative);

                if ((folder.isNotEmpty() && ! CollectionArchive::MakeFoldersInside (dest, folder))
                    || ! to.isAChildOf (dest) || isRealFolder (to)
                    || std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
                {
                    failure = "cannot move " + plan.relative + " into " + dest.getFullPathName();
                    break;
                }

                moved.add (plan.relative);
            }

            juce::Logger::writeToLog ("PresetDB::ImportCollection - Extracted to folder : " + dest.getFullPathName());
            juce::Logger::writeToLog ("PresetDB::ImportCollection - " + juce::String (moved.size()) + " preset file(s) written");
        }

        removeTemporary (temporary);
        temporary = juce::File();

        // A collection folder made for an import that wrote nothing goes again.
        if (madeDest && failure.isNotEmpty() && isRealFolder (dest))
            dest.deleteFile(); // only when empty
    }

    removeTemporary (temporary);

    Rescan();

    if (wasRunning)
        juce::Logger::writeToLog ("PresetDB::ImportCollection  - failed to unzip - but restarting thread");

    resume();
    return failure.isEmpty() ? true : refuse (failure);
}
