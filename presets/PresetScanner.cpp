#include "presets/PresetDB.h"

#include "core/SafeFileIO.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/VarConversion.h"
#include "presets/FolderListing.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

// The "Preset Scanner" thread: brings the collections' trees in line with the
// preset files in the factory and user preset folders.
//
// Locking: the collections and their trees are touched only under dbLock, and
// only briefly: a pass copies a collection's record, brings the copy up to
// date without the lock (listing folders, reading files), and stores it back
// under the lock, unless the record was changed meanwhile, in which case the
// folder is scanned again on a fresh copy. scannerLock orders the end of a
// run against Rescan and StartScanner, so a scan asked for while a run ends
// is never lost.

namespace
{
// A file that does not read as a preset but was modified this recently (an
// empty one, or one cut short) is taken to be still being written: it is
// skipped, kept, and tried again once it has settled.
constexpr juce::int64 settleMs = 3000;

// How long the thread waits before it looks again at files that were being
// written (a Rescan wakes it earlier).
constexpr int retryDelayMs = (int) settleMs + 500;

// How often a collection folder is scanned again on a fresh copy when its
// record changed while the copy was being brought up to date.
constexpr int maxStoreAttempts = 3;

const juce::Identifier collectionTreeType ("Collection_PresetTree");
const juce::Identifier presetRootType ("main");

namespace Prop
{
const juce::Identifier id ("id");
const juce::Identifier presetType ("presetType");
const juce::Identifier optionalKeywords ("optionalKeywords");
const juce::Identifier displayName ("displayName");
const juce::Identifier presetFileVersion ("preset_File_Version");
const juce::Identifier location ("location");
const juce::Identifier fileDate ("file_date");
const juce::Identifier isFactoryPreset ("isfactorypreset");
const juce::Identifier fakeDeleted ("bFakeDeleted");
const juce::Identifier presetName ("presetName");
} // namespace Prop

enum class ReadOutcome
{
    preset,        // a preset tree
    vanished,      // the file is gone (deleted or renamed after the listing)
    beingWritten,  // does not read as a preset, but is empty or freshly modified
    damaged        // does not read as a preset
};

struct PresetRead
{
    ReadOutcome outcome = ReadOutcome::damaged;
    juce::ValueTree tree;
    juce::String reason;
    juce::int64 modifiedMs = -1;    // of the opened file; -1 when it could not be opened
};

/** Milliseconds since 1970 of a stat's modification time. */
juce::int64 modifiedMsOf (const struct stat& info)
{
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

bool isSettling (juce::int64 modifiedMs)
{
    return std::abs (juce::Time::currentTimeMillis() - modifiedMs) < settleMs;
}

/** Walks JUCE's binary tree form without building anything: type name,
    property count, properties (a name, then a value that starts with its own
    length), child count, children. Only skips bytes, within the data and
    within a nesting limit. Gives where the root's properties end, or 0 when
    the data is cut short or a count or length makes no sense. */
class TreeShape
{
public:
    TreeShape (const juce::uint8* bytes, size_t numBytes) : data (bytes), size (numBytes) {}

    size_t RootPropertiesEnd()
    {
        return skipTree (0) ? rootPropertiesEnd : 0;
    }

private:
    bool skipString (bool mustHaveText)
    {
        if (at >= size)
            return false; // nothing left (an empty file has no data at all)

        const auto* end = static_cast<const juce::uint8*> (std::memchr (data + at, 0, size - at));

        if (end == nullptr || (mustHaveText && end == data + at))
            return false;

        at = (size_t) (end - data) + 1;
        return true;
    }

    bool readCount (juce::int64& value)
    {
        if (at >= size)
            return false;

        const int sizeByte = data[at++];
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4 || (sizeByte & 0x80) != 0 || size - at < (size_t) numBytes)
            return false;

        value = 0;

        for (int i = 0; i < numBytes; ++i)
            value |= (juce::int64) data[at++] << (8 * i);

        return value <= (juce::int64) (size - at);
    }

    bool skipTree (int depth)
    {
        if (depth > SafeValueTreeReader::defaultMaxDepth || ! skipString (true))
            return false;

        juce::int64 count = 0;

        if (! readCount (count))
            return false;

        for (juce::int64 i = 0; i < count; ++i)
        {
            juce::int64 valueBytes = 0;

            if (! skipString (true) || ! readCount (valueBytes))
                return false;

            at += (size_t) valueBytes;
        }

        if (depth == 0)
            rootPropertiesEnd = at;

        if (! readCount (count))
            return false;

        for (juce::int64 i = 0; i < count; ++i)
            if (! skipTree (depth + 1))
                return false;

        return true;
    }

    const juce::uint8* data;
    size_t size;
    size_t at = 0;
    size_t rootPropertiesEnd = 0;
};

/** The root of a preset file with its properties only (the scanner needs
    no more), once the whole file has the shape of a tree: the bytes up to
    the end of the root's properties, then a child count of zero, read by
    the bounded reader. An invalid tree for anything cut short or malformed. */
juce::ValueTree readRootProperties (const juce::MemoryBlock& bytes)
{
    // An empty block has no data pointer for the walk to search.
    if (bytes.isEmpty())
        return {};

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto end = TreeShape (data, bytes.getSize()).RootPropertiesEnd();

    if (end == 0)
        return {};

    juce::MemoryBlock root (end + 1, true);
    root.copyFrom (data, 0, end);
    return SafeValueTreeReader::ReadFromData (root.getData(), root.getSize(), SafeValueTreeReader::Budgets::preset);
}

/** What a preset node takes from a preset's root (PresetDB::ReadPresetSummary).
    The numbers come from outside: any value becomes an int safely. */
juce::ValueTree summaryOf (const juce::ValueTree& root)
{
    juce::ValueTree summary (presetRootType);
    summary.setProperty (Prop::presetType, VarConversion::ToInt (root.getProperty (Prop::presetType, 0)), nullptr);
    summary.setProperty (Prop::optionalKeywords, root.getProperty (Prop::optionalKeywords, juce::String()).toString(), nullptr);
    summary.setProperty (Prop::presetFileVersion, VarConversion::ToInt (root.getProperty (Prop::presetFileVersion, 0)), nullptr);

    if (root.hasProperty (Prop::presetName))
        summary.setProperty (Prop::presetName, root[Prop::presetName].toString(), nullptr);

    return summary;
}

/** Reads a preset file: capped, root "main" through the bounded reader, and
    summed up as its node needs it. */
PresetRead readPresetFile (const juce::File& file)
{
    PresetRead read;
    juce::MemoryBlock bytes;
    const auto result = SafeFileIO::ReadFile (file, PresetDB::maxPresetFileBytes, bytes, read.modifiedMs);

    if (result.wasOk())
    {
        auto tree = readRootProperties (bytes);

        if (tree.hasType (presetRootType))
        {
            read.outcome = ReadOutcome::preset;
            read.tree = summaryOf (tree);
            return read;
        }

        read.reason = tree.isValid() ? "not a preset tree" : "not a readable tree";
    }
    else
    {
        read.reason = result.getErrorMessage();
    }

    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
    {
        read.outcome = ReadOutcome::vanished;
        return read;
    }

    // Only a regular file can still be on its way; anything else (a pipe, a
    // device) never becomes a preset.
    read.outcome = S_ISREG (info.st_mode) && isSettling (modifiedMsOf (info))
                       ? ReadOutcome::beingWritten
                       : ReadOutcome::damaged;
    return read;
}

juce::String displayNameOf (const juce::ValueTree& preset, const juce::File& file)
{
    if (preset.isValid() && preset.hasProperty (Prop::presetName))
        return preset[Prop::presetName].toString();

    return file.getFileNameWithoutExtension();
}

/** Sees every change made to a collection's live tree while the scanner works
    on its copy. Its callbacks run on the changing thread, which holds dbLock. */
struct TreeChangeWatch : juce::ValueTree::Listener
{
    bool changed = false;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed = true; }
    void valueTreeRedirected (juce::ValueTree&) override { changed = true; }
};

struct ListedFile
{
    juce::String path;          // full path
    juce::String stem;          // the name without the suffix looked for
    juce::int64 modifiedMs = -1;  // -1: not asked yet (a plain file the folder listing typed itself)
};

/** Milliseconds since 1970 of a file's last modification; 0 when it cannot be read. */
juce::int64 modifiedMsAt (const juce::String& path)
{
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 ? modifiedMsOf (info) : 0;
}

/** The entries of a folder that are folders (wantFolders) or regular files
    whose names end with suffix, links followed, hidden ones (".name") left
    out, in the order the file system lists them. Entries the file system
    types itself are not looked at further (a file's time is asked for only
    when it is needed); links and untyped entries get one stat each. A name
    that is not valid UTF-8 is reported and left out. */
std::vector<ListedFile> listFolder (const juce::File& folder, bool wantFolders, const juce::String& suffix,
                                    const FolderListing::UnreadableName& onUnreadable)
{
    FolderListing::Options options;
    options.folders = wantFolders;
    options.files = ! wantFolders;
    options.suffix = wantFolders ? juce::String() : suffix;

    const auto path = folder.getFullPathName();
    const auto prefix = path.endsWithChar ('/') ? path : path + "/";
    std::vector<ListedFile> listed;

    for (const auto& entry : FolderListing::List (folder, options, onUnreadable))
        listed.push_back ({ prefix + entry.name,
                            wantFolders ? entry.name : entry.name.dropLastCharacters (suffix.length()),
                            wantFolders ? (juce::int64) -1 : entry.modifiedMs });

    return listed;
}

/** The direct sub-folders of a folder, hidden ones left out. */
juce::Array<juce::File> subFolders (const juce::File& folder, const FolderListing::UnreadableName& onUnreadable)
{
    juce::Array<juce::File> folders;

    for (const auto& entry : listFolder (folder, true, {}, onUnreadable))
        folders.add (juce::File (entry.path));

    return folders;
}

/** The preset files listed so far in the pass that runs on this thread:
    PruneCollection takes them as existing without asking the file system
    again. Only while ScanAll runs; empty otherwise. */
struct PassListing
{
    const PresetDB* db = nullptr;
    // Paths compared and hashed as their UTF-8 bytes (JUCE's own hash and
    // comparison walk the text one code point at a time).
    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept
        {
            return std::hash<std::string_view>() ({ path.toRawUTF8(), path.getNumBytesAsUTF8() });
        }
    };

    struct PathEqual
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept
        {
            return std::string_view (a.toRawUTF8(), a.getNumBytesAsUTF8()) == std::string_view (b.toRawUTF8(), b.getNumBytesAsUTF8());
        }
    };

    std::unordered_set<juce::String, PathHash, PathEqual> files;
};

thread_local PassListing* currentPass = nullptr;

/** Makes the listing of a pass current on this thread for its lifetime. */
struct ScopedPassListing
{
    explicit ScopedPassListing (const PresetDB* db) : previous (currentPass)
    {
        listing.db = db;
        currentPass = &listing;
    }

    ~ScopedPassListing() { currentPass = previous; }

    PassListing listing;
    PassListing* previous;
};

PassListing* passListingOf (const PresetDB* db)
{
    return currentPass != nullptr && currentPass->db == db ? currentPass : nullptr;
}

/** The path names a regular file (links followed). */
bool isRegularFile (const juce::String& path)
{
    struct stat info {};
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

//==============================================================================
void PresetDB::run()
{
    juce::Logger::writeToLog ("Scanning presets from folder : " + GetUserPresetFolder());
    filesBeingWritten = 0;

    for (;;)
    {
        bRescanRequested = false;
        filesBeingWritten = 0;
        ScanAll();

        while (bRescanRequested && ! threadShouldExit())
        {
            bRescanRequested = false;
            ScanAll();
        }

        // A stopped run leaves the save to whoever stopped it: shut-down
        // saves once after the stop, an import or restore restarts the
        // scanner, whose run ends with a save.
        if (! threadShouldExit())
            Save (true);

        bool retryLater = false;

        {
            // The last look at the request flag, under the lock Rescan takes:
            // a request that comes after it finds the run ending and starts
            // a new one.
            const juce::ScopedLock sl (scannerLock);

            if (! threadShouldExit() && bRescanRequested)
                continue;

            if (threadShouldExit() || filesBeingWritten == 0)
            {
                scannerFinishing = true;
                return;
            }

            retryLater = true;
        }

        // Files were being written: look at them again once they have
        // settled, or earlier when a rescan is asked for (notify).
        if (retryLater)
        {
            wait (retryDelayMs);

            if (threadShouldExit())
            {
                const juce::ScopedLock sl (scannerLock);
                scannerFinishing = true;
                return;
            }
        }
    }
}

void PresetDB::Rescan()
{
    {
        const juce::ScopedLock sl (scannerLock);

        if (isThreadRunning() && ! scannerFinishing && ! threadShouldExit())
        {
            bRescanRequested = true;
            notify();
            return;
        }
    }

    if (bLoaded)
        startScannerThread();
}

void PresetDB::StartScanner()
{
    startScannerThread();
}

void PresetDB::startScannerThread()
{
    // A run that is still stopping is waited for first (without any lock it
    // might need for its last Save); it ends at its next check.
    for (;;)
    {
        bool stopping = false;

        {
            const juce::ScopedLock sl (scannerLock);

            if (! isThreadRunning())
            {
                scannerFinishing = false;
                startThread();
                return;
            }

            if (scannerFinishing)
            {
                // Past its last look at anything: only returning remains.
                waitForThreadToExit (-1);
                scannerFinishing = false;
                startThread();
                return;
            }

            if (! threadShouldExit())
                return; // running: nothing to do

            stopping = true;
        }

        if (stopping)
            waitForThreadToExit (-1);
    }
}

bool PresetDB::StopScanner (int timeoutMs)
{
    signalThreadShouldExit();
    notify();
    return waitForThreadToExit (timeoutMs);
}

void PresetDB::AddFolderToScan (const juce::String& folder)
{
    // Only collection folders of the two preset folders are scanned.
    const juce::File collectionFolder (folder);
    const auto parent = collectionFolder.getParentDirectory();

    if (! IsUsableName (collectionFolder.getFileName())
        || (parent != juce::File (GetUserPresetFolder()) && parent != juce::File (GetFactoryPresetFolder())))
    {
        juce::Logger::writeToLog ("Not a collection folder, not scanned: " + folder);
        return;
    }

    const juce::ScopedLock sl (dbLock);
    foldersToScan.addIfNotAlreadyThere (collectionFolder.getFullPathName());
}

//==============================================================================
void PresetDB::ScanAll()
{
    const ScopedPassListing passListing (this);
    juce::StringArray queued;

    {
        const juce::ScopedLock sl (dbLock);
        queued = foldersToScan;
    }

    if (! queued.isEmpty())
    {
        // Partial pass: the queued collection folders only.
        const juce::File factoryRoot (GetFactoryPresetFolder());

        for (int i = queued.size(); --i >= 0;)
        {
            if (threadShouldExit())
                break;

            const juce::File folder (queued[i]);
            const int index = GetOrAddCollection (folder.getFileName());

            if (index >= 0)
                scanCollectionFolder (folder, index, folder.isAChildOf (factoryRoot));

            if (! threadShouldExit())
            {
                const juce::ScopedLock sl (dbLock);
                foldersToScan.removeString (queued[i]);
            }
        }
    }
    else
    {
        // Full pass: every collection folder of the factory, then the user
        // preset folder; collections found in neither go.
        juce::StringArray scannedNames;
        juce::StringArray skipped;

        {
            const juce::ScopedLock sl (dbLock);
            skipped = skipFolders;
        }

        for (const bool isFactory : { true, false })
        {
            const juce::File root (isFactory ? GetFactoryPresetFolder() : GetUserPresetFolder());
            const auto folders = subFolders (root, [this] (const juce::String& shown) { reportUnreadableName (shown); });
            juce::Logger::writeToLog (isFactory ? "Scanning for FACTORY PRESETS" : "Scanning for USER PRESETS");

            for (const auto& folder : folders)
            {
                if (threadShouldExit())
                    break;

                const auto name = folder.getFileName();

                if (skipped.contains (name))
                    continue;

                juce::Logger::writeToLog ("Scanning for db file = " + folder.getFullPathName());
                const int index = GetOrAddCollection (name);

                if (index < 0)
                    continue;

                juce::String folderName, collectionName;

                {
                    const juce::ScopedLock sl (dbLock);

                    if (! juce::isPositiveAndBelow (index, collections.size()))
                        continue;

                    folderName = collections.getReference (index).folderName;
                    collectionName = collections.getReference (index).collectionName;
                }

                const auto collectionFolder = root.getChildFile (folderName);

                if (collectionFolder.isDirectory())
                {
                    scannedNames.addIfNotAlreadyThere (collectionName);
                    scanCollectionFolder (collectionFolder, index, isFactory);
                }
            }
        }

        if (! threadShouldExit())
        {
            const juce::File factoryRoot (GetFactoryPresetFolder());
            const juce::File userRoot (GetUserPresetFolder());
            juce::StringArray gone;

            {
                const juce::ScopedLock sl (dbLock);

                for (int i = collections.size(); --i >= 0;)
                {
                    const auto& record = collections.getReference (i);

                    if (scannedNames.contains (record.collectionName))
                        continue;

                    // A collection made while this pass ran (a preset saved
                    // into a new collection) has its folder already.
                    if (record.folderName.isNotEmpty()
                        && (userRoot.getChildFile (record.folderName).isDirectory()
                            || factoryRoot.getChildFile (record.folderName).isDirectory()))
                        continue;

                    gone.add (record.collectionName);
                }
            }

            for (const auto& name : gone)
                RemoveCollection (name);
        }
    }

    if (! threadShouldExit())
    {
        // Favourites and recents not found so far are looked for again.
        resolveUnknownEntries (queued.isEmpty());
        sendActionMessage ("pdb_update_everything");
    }
}

bool PresetDB::scanCollectionFolder (const juce::File& folder, int index, bool isFactory)
{
    for (int attempt = 0; attempt < maxStoreAttempts; ++attempt)
    {
        PresetCollection copy;
        juce::ValueTree live;
        TreeChangeWatch watch;

        {
            const juce::ScopedLock sl (dbLock);

            if (! juce::isPositiveAndBelow (index, collections.size()))
                return false;

            copy = collections.getReference (index);
            live = copy.presetTree;

            if (! live.isValid())
                live = collections.getReference (index).presetTree = juce::ValueTree (collectionTreeType);

            copy.presetTree = live.createCopy();
            live.addListener (&watch);
        }

        const bool changed = ScanFolder (folder, copy, isFactory);

        {
            const juce::ScopedLock sl (dbLock);
            live.removeListener (&watch);

            if (! changed)
                return false;

            // The record may have moved (a collection removed meanwhile).
            int at = index;

            if (! juce::isPositiveAndBelow (at, collections.size())
                || collections.getReference (at).folderName != copy.folderName)
            {
                at = -1;

                for (int i = 0; i < collections.size(); ++i)
                    if (collections.getReference (i).folderName == copy.folderName)
                        at = i;
            }

            if (at >= 0 && collections.getReference (at).presetTree == live && ! watch.changed)
            {
                auto& record = collections.getReference (at);
                record.presetTree = copy.presetTree;
                record.bDirty = true;
                return true;
            }

            if (at < 0)
                return false;

            index = at;
        }
    }

    // Changed under the scanner's feet every time: once more on the next pass.
    bRescanRequested = true;
    return false;
}

bool PresetDB::ScanFolder (const juce::File& folder, PresetCollection& collection, bool isFactory)
{
    bool changed = false;

    if (! collection.presetTree.isValid())
        collection.presetTree = juce::ValueTree (collectionTreeType);

    auto& tree = collection.presetTree;
    const auto suffix = GetPresetSuffix();

    const auto report = [this] (const juce::String& shown) { reportUnreadableName (shown); };

    for (const auto& categoryFolder : subFolders (folder, report))
    {
        if (threadShouldExit())
            break;

        const auto category = categoryFolder.getFileName();

        if (! IsUsableName (category))
            continue;

        auto categoryNode = tree.getChildWithName (category);

        if (! categoryNode.isValid())
        {
            categoryNode = juce::ValueTree (juce::Identifier (category));
            tree.appendChild (categoryNode, nullptr);
        }

        const auto files = listFolder (categoryFolder, false, suffix, report);

        if (auto* pass = passListingOf (this))
            for (const auto& listed : files)
                pass->files.insert (listed.path);

        juce::Logger::writeToLog ("Scan folder " + category + " " + juce::String ((int) files.size()) + " preset(s) found");

        for (const auto& listed : files)
        {
            if (threadShouldExit())
                break;

            auto time = listed.modifiedMs;
            const auto& name = listed.stem;

            if (! IsUsableName (name))
                continue;

            const juce::Identifier type (name);
            auto node = categoryNode.getChildWithName (type);
            juce::String id;

            if (node.isValid())
            {
                bool reread = false;

                // An existing node needs the file's time, a new file gets it
                // from its read.
                if (time < 0)
                    time = modifiedMsAt (listed.path);

                const bool dateTest = TextToTime (node[Prop::fileDate].toString()).toMilliseconds() < time;

                if (isFactory)
                {
                    if ((bool) node[Prop::fakeDeleted])
                        reread = false;
                    else if (! (bool) node[Prop::isFactoryPreset])
                    {
                        // The user's edited copy takes the factory preset's
                        // place while it exists, even when the factory file
                        // is newer; once it is gone the factory file comes back.
                        const auto location = node[Prop::location].toString();
                        reread = ! isRegularFile (location)
                                 || IsFactoryPresetFile (location);
                    }
                    else
                        reread = dateTest;
                }
                else if ((bool) node[Prop::isFactoryPreset])
                    reread = IsFactoryPresetFile (node[Prop::location].toString());
                else
                    reread = dateTest;

                if (! reread)
                    continue;

                id = node[Prop::id].toString();
            }

            const juce::File file (listed.path);
            const auto read = readPresetFile (file);
            time = juce::jmax ((juce::int64) 0, read.modifiedMs >= 0 ? read.modifiedMs : time);

            if (read.outcome == ReadOutcome::beingWritten)
            {
                // Kept as it is (with its node, if it has one) until it settles.
                juce::Logger::writeToLog ("Preset being written, tried again later: " + file.getFullPathName());
                ++filesBeingWritten;
                continue;
            }

            if (read.outcome == ReadOutcome::vanished)
                continue; // its node, if any, goes with the prune below

            if (node.isValid())
            {
                categoryNode.removeChild (node, nullptr);
                changed = true;
            }

            if (read.outcome == ReadOutcome::damaged)
            {
                juce::Logger::writeToLog ("Corrupted preset. Skipping Filename =  " + file.getFullPathName()
                                          + " (" + read.reason + ")");
                continue;
            }

            if (id.isEmpty())
                id = NewId();

            juce::ValueTree presetNode { type };
            presetNode.setProperty (Prop::id, id, nullptr);
            presetNode.setProperty (Prop::presetType, read.tree[Prop::presetType], nullptr);
            presetNode.setProperty (Prop::optionalKeywords, read.tree[Prop::optionalKeywords], nullptr);
            presetNode.setProperty (Prop::displayName, displayNameOf (read.tree, file), nullptr);
            presetNode.setProperty (Prop::presetFileVersion, read.tree[Prop::presetFileVersion], nullptr);
            presetNode.setProperty (Prop::location, listed.path, nullptr);
            presetNode.setProperty (Prop::fileDate, TimeToText (juce::Time (time)), nullptr);
            presetNode.setProperty (Prop::isFactoryPreset, isFactory, nullptr);
            categoryNode.appendChild (presetNode, nullptr);
            changed = true;
        }
    }

    if (PruneCollection (collection))
        changed = true;

    return changed;
}

bool PresetDB::PruneCollection (PresetCollection& collection)
{
    auto& tree = collection.presetTree;

    if (! tree.isValid())
        return false;

    // Factory nodes are never removed here, even when their file is gone:
    // only user presets vanish with their files.
    bool changed = false;

    // Whether a path is a factory preset file, and whether it lies in the
    // user preset folder, follow from its folder: asked once per folder.
    struct FolderFacts
    {
        bool factory = false;
        bool inUserFolder = false;
    };

    juce::String lastFolder;
    FolderFacts lastFacts;

    const auto factsOf = [&] (const juce::String& location) -> const FolderFacts& {
        const int slash = location.lastIndexOfChar ('/');

        if (lastFolder.isEmpty() || lastFolder.length() != slash + 1 || ! location.startsWith (lastFolder))
        {
            // Any name stands for the file: only its folder counts.
            lastFolder = location.substring (0, slash + 1);
            const auto probe = lastFolder + "x";
            lastFacts = { IsFactoryPresetFile (probe), IsInUserFolder (probe) };
        }

        return lastFacts;
    };

    const auto* pass = passListingOf (this);

    for (int c = tree.getNumChildren(); --c >= 0;)
    {
        auto category = tree.getChild (c);

        // A user preset's file lies in its own category's folder of its own
        // collection's folder: a node under another name (a category saved
        // once under a name its folder does not have) lists the file twice.
        const auto ownFolder = "/" + collection.folderName + "/" + category.getType().toString() + "/";

        for (int p = category.getNumChildren(); --p >= 0;)
        {
            const auto node = category.getChild (p);

            if ((bool) node[Prop::isFactoryPreset])
                continue;

            const auto location = node[Prop::location].toString();
            const auto& facts = factsOf (location);

            if (facts.factory)
                continue;

            const bool exists = location.isNotEmpty()
                                && ((pass != nullptr && pass->files.count (location) != 0) || isRegularFile (location));
            const int slash = location.lastIndexOfChar ('/');
            const bool inOwnFolder = slash >= 0 && location.substring (0, slash + 1).endsWith (ownFolder);

            if (! (exists && facts.inUserFolder && inOwnFolder))
            {
                category.removeChild (p, nullptr);
                changed = true;
            }
        }

        if (category.getNumChildren() == 0)
            tree.removeChild (c, nullptr);
    }

    return changed;
}

juce::ValueTree PresetDB::ReadPresetSummary (const juce::MemoryBlock& bytes)
{
    const auto root = readRootProperties (bytes);
    return root.hasType (presetRootType) ? summaryOf (root) : juce::ValueTree();
}

juce::String PresetDB::ReadPresetDisplayName (const juce::File& file) const
{
    const auto read = readPresetFile (file);
    return displayNameOf (read.tree, file);
}
