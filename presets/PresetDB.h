#pragma once

#include "core/PresetInfo.h"

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

/** One collection of the preset database, copied by value.

    presetTree ("Collection_PresetTree") holds one child per category (its
    type is the category folder's name), and each category one child per
    preset (its type is the file name without extension) with the
    properties, in this order: "id", "presetType", "optionalKeywords",
    "displayName", "preset_File_Version", "location", "file_date",
    "isfactorypreset" and, on a deleted factory preset only, "bFakeDeleted".
    A juce::ValueTree copy shares its tree: a record handed out by
    PresetDB::GetCollection holds a tree of its own.
*/
struct PresetCollection
{
    juce::ValueTree presetTree;
    juce::String folderName;        // collectionName made a legal file name: the folder in both preset folders
    juce::String collectionName;    // "Collection_Name"
    juce::String dbFile;            // full path of the collection's ".presetdb" file
    juce::String collectionID;      // "Collection_ID": 32 lower-case hex digits
    bool bDirty = true;             // changed since it was loaded
};

/** One entry of the recents: a preset id and when it was last used
    (milliseconds since 1970-01-01 00:00 UTC). */
struct RecentPresetEntry
{
    juce::String presetID;
    juce::int64 timeUsed = 0;
};

/** The process-wide preset database: which preset files exist, grouped into
    collections of categories, cached in one ".presetdb" file per collection
    in the user preset folder, with the favourites and the recents
    ("Favorites-And-Recents.xml"). The "Preset Scanner" thread keeps it in
    step with the factory and user preset folders.

    Threads: the message thread (every editor), the scanner thread and the
    online worker thread (collection imports through GetInstance) use it.
    The collections, their trees, the favourites and the recents are read
    and changed only under GetLock() (a recursive lock, so a caller may hold
    it across several calls for a consistent view); every public function
    takes it itself. No one holds it while reading or writing files. Two
    Save calls never write at once. Records handed out are copies.

    Paths: a preset file lies at preset folder + collection folder + "/" +
    category folder + "/" + name + ".haldenpreset"; both preset folders end
    with a separator. Every path built from a name (collection, category,
    preset) is checked to lie inside its preset folder, and "", ".", ".."
    and names made only of dots or blanks are refused as names.

    Every file written (".presetdb", "Favorites-And-Recents.xml") goes to a
    temporary file in the same folder and is renamed into place; every file
    read goes through the bounded reader with the caps below, and a damaged
    file is reported in the log and skipped.
*/
class PresetDB : public juce::Thread,
                 public juce::ActionBroadcaster
{
public:
    // Largest files read (larger ones are reported and skipped).
    static constexpr juce::int64 maxPresetFileBytes = (juce::int64) 32 << 20;
    static constexpr juce::int64 maxCollectionFileBytes = (juce::int64) 64 << 20;
    static constexpr juce::int64 maxFavoritesFileBytes = (juce::int64) 4 << 20;
    static constexpr int maxRecents = 20;
    // Most favourites taken from the file (the rest are left out).
    static constexpr int maxFavorites = 10000;

    PresetDB();
    ~PresetDB() override;

    //==============================================================================
    // The instance.

    /** The live database or null. Any thread: the reference keeps it alive
        while the caller uses it, even if the last editor closes meanwhile. */
    static std::shared_ptr<PresetDB> GetInstance();

    /** A preset manager starts using the database: creates it when none
        exists, adds the listener for its action messages, then AddReference.
        Message thread. */
    static std::shared_ptr<PresetDB> Acquire (juce::ActionListener* listener);

    /** A preset manager stops using it: removes the listener, then
        ReleaseReference; at zero references the database is saved and the
        process-wide pointer cleared (the object goes with the last shared
        reference). Message thread. */
    static void Release (juce::ActionListener* listener);

    /** With users already and no scan running, sends "pdb_update_everything";
        then counts one more user. */
    void AddReference();

    /** Counts one user less; at zero stops the scanner (waiting for it), then
        saves everything once (Save (true)). */
    void ReleaseReference();

    int GetReferenceCount() const noexcept { return refCount.load(); }

    /** Load, then start the scanner, then marks the database loaded. Run once
        by the first processor instance, after SetUserPresetFolder. */
    void Start();

    bool IsLoaded() const noexcept { return bLoaded.load(); }

    //==============================================================================
    // Files.

    /** Removes what interrupted writes and imports left in the preset
        folders, reads every "*.presetdb" directly in the user preset folder
        (a file that cannot be read, is no "Collection" tree, lacks the tree
        child or has an empty "Collection_Name" is reported and deleted),
        then the favourites and recents, then makes sure "User Presets"
        exists. True when a collection file was read.

        Favourites and recents whose preset is not in the trees yet (a
        damaged or missing collection file, a collection folder missing for
        now) are kept, in the lists and in the file, and looked for again
        after each scan pass; a full pass drops those whose collection it
        found without them. A favourites file that cannot be read is moved
        aside to "Favorites-And-Recents.xml.bad" before anything is written. */
    bool Load();

    /** With saveCollections writes every collection's file; always brings
        "Favorites-And-Recents.xml" up to date (written only when its content
        changes). True when a collection file was written. */
    bool Save (bool saveCollections);

    //==============================================================================
    // Folders and paths.

    /** Sets the user preset folder: refuses "" and the factory preset folder
        or any folder inside it (case ignored, logged); accepts only a folder
        (a path naming a file is refused); a folder that does not exist gives
        the default folder. Stores the result as "UserPresetFolder" (ending
        with "/") and asks for a scan once the database is loaded. True when
        accepted. */
    bool SetUserPresetFolder (juce::String path);

    /** <user product data folder>/Presets/ */
    juce::String GetDefaultPresetFolder() const;

    /** <product data folder, machine-wide in shared mode>/Factory Presets/ */
    juce::String GetFactoryPresetFolder() const;

    /** The user preset folder (the default when none is set); ends with "/". */
    juce::String GetUserPresetFolder() const;

    /** The folder three levels up from the file exists and is named exactly
        "Factory Presets". */
    bool IsFactoryPresetFile (const juce::String& path) const;

    /** The factory twin (same collection, category and file names below the
        factory preset folder, compared exactly as the file system compares
        them) exists as a file. */
    bool HasFactoryOriginal (const juce::String& path) const;

    /** The factory twin's path when it exists as a file, else "". */
    juce::String MapToFactory (const juce::String& path) const;

    /** The user twin's path (existence not checked). */
    juce::String MapToUserFolder (const juce::String& path) const;

    /** A file or folder of that name exists in the factory preset folder. */
    bool FactoryCollectionExists (const juce::String& collectionFolderName) const;

    /** The file lies inside the user preset folder at any depth. */
    bool IsInUserFolder (const juce::String& path) const;

    /** The category's folder in the user preset folder; "" for an index out of range. */
    juce::String GetCategoryFolder (int collection, int category) const;

    /** False for "", ".", "..", names made only of dots or blanks, and names
        with a path separator: such a name is never used for a collection,
        category or preset. */
    static bool IsUsableName (const juce::String& name);

    /** The one name a collection folder, a category (its folder and its
        node) and a preset file are given: the framework's legal file name
        (characters file names cannot hold removed, at most 128 characters)
        without leading dots, so that nothing saved is hidden. May be
        unusable ("" for "..."). */
    static juce::String LegalName (const juce::String& name);

    /** The preset extension with and without its dot ("haldenpreset"). */
    juce::String GetPresetSuffix() const { return presetSuffix; }
    juce::String GetPresetExtension() const { return presetExtension; }

    //==============================================================================
    // Collections.

    /** Index of the collection whose folderName is the legal file name of
        name; otherwise a new one (with its folder in the user preset folder).
        -1 for a name that is not usable. */
    int GetOrAddCollection (const juce::String& name);

    /** Index of the collection whose collectionName is name, else of the
        one whose folder is name's legal name (one folder, one record);
        otherwise a new one. */
    int GetOrAddCollectionByName (const juce::String& name);

    /** Removes the collection and deletes its ".presetdb" file. */
    void RemoveCollection (const juce::String& name);

    /** Removes the factory presets of a collection (before an import of new
        factory files), and categories left empty. */
    void ForgetFactoryPresets (const juce::String& name);

    /** Asks for a scan: one more pass when one runs, else starts the scanner
        once the database is loaded. */
    void Rescan();

    /** A copy of the record, its tree copied too; a default record for an
        index out of range. */
    PresetCollection GetCollection (int index) const;

    /** Stores a record back at its index (ignored out of range). */
    void SetCollection (int index, const PresetCollection& collection);

    //==============================================================================
    // Lookups (-1 or "" or 0 for anything out of range).

    int GetNumCollections() const;
    juce::String GetCollectionName (int collection) const;
    int FindCollection (const juce::String& name) const;
    int GetNumCategories (int collection) const;
    juce::String GetCategoryName (int collection, int category) const;
    int FindCategory (int collection, const juce::String& name, bool create);
    int GetNumPresetsInCategory (int collection, int category) const;
    int GetNumPresetsInCollection (int collection) const;
    int FindPresetIndexByID (int collection, int category, const juce::String& id) const;
    int FindPresetIndexByName (int collection, int category, const juce::String& name) const;
    bool FindPresetByID (const juce::String& id, PresetInfo& info) const;
    bool FillPresetInfo (int collection, int category, int preset, PresetInfo& info) const;

    /** Writes a saved preset's record into its node (created with its
        collection and category when missing); updates the record's flags,
        and its collection to the name of the collection it was stored in. */
    void AddOrUpdatePreset (PresetInfo& info);

    //==============================================================================
    // Favourites and recents.

    bool IsFavorite (const juce::String& id) const;
    void SetFavorite (const juce::String& id, bool on);
    int GetNumFavorites() const;
    bool GetFavoriteInfo (int index, PresetInfo& info) const;
    void AddToRecents (const juce::String& id, bool notify);
    int GetNumRecents() const;
    bool GetRecentInfo (int index, PresetInfo& info) const;

    /** Copies of the lists (tests, the browser). */
    juce::StringArray GetFavorites() const;
    juce::Array<RecentPresetEntry> GetRecents() const;

    //==============================================================================
    // Time texts ("file_date", "timeUsed"): local time as yyyymmddThhmmss.mmm
    // followed by "Z" or the offset as +hhmm; independent of the locale.
    static juce::String TimeToText (juce::Time time);
    /** Reads that form, and the ISO 8601 form with dividers; time zero when it does not parse. */
    static juce::Time TextToTime (const juce::String& text);

    /** A new preset or collection id: 32 lower-case hex digits. */
    static juce::String NewId();

    //==============================================================================
    // The scanner (PresetScanner.cpp).

    /** The thread's body: passes until no rescan is pending, then Save (true). */
    void run() override;

    /** One pass over the folders (partial when foldersToScan holds any). */
    void ScanAll();

    /** Brings a copy of one collection folder's tree up to date; true when it changed. */
    bool ScanFolder (const juce::File& folder, PresetCollection& collection, bool isFactory);

    /** Removes nodes of vanished user presets and empty categories; true when a preset node went. */
    bool PruneCollection (PresetCollection& collection);

    /** The file's "presetName", else its name without extension. */
    juce::String ReadPresetDisplayName (const juce::File& file) const;

    /** What the scanner takes from a preset file's bytes: a "main" tree with
        the root's "presetType" and "preset_File_Version" as ints (any value
        from the file made an int safely), "optionalKeywords" as text and
        "presetName" when the file has one. Only the root's properties are
        read, through the bounded reader, once the whole file has the shape
        of a tree. An invalid tree when the bytes are no preset. Any thread. */
    static juce::ValueTree ReadPresetSummary (const juce::MemoryBlock& bytes);

    /** Queues a collection folder for a partial pass. */
    void AddFolderToScan (const juce::String& folder);

    /** Asks the scanner to stop and waits for it (never kills it); false when
        it was still running after timeoutMs (it stops at its next check). */
    bool StopScanner (int timeoutMs);

    /** Starts the scanner when it is not running. */
    void StartScanner();

    /** The lock of the collections, trees, favourites and recents. */
    const juce::CriticalSection& GetLock() const noexcept { return dbLock; }

    //==============================================================================
    // Deletion and factory restore (PresetDBDelete.cpp).

    /** Deletes the preset of the record (found by collection, category and
        id; the record is filled again from its node): a user preset loses
        its file and node, a factory preset keeps its file and its node gets
        "bFakeDeleted" (an edited copy in the user folder is deleted). With
        broadcast sends "pdb_update_everything". False when the preset is not
        in the database (nothing changes then). */
    bool DeletePreset (PresetInfo& info, bool broadcast);

    /** Deletes every preset of the category as DeletePreset does, and the
        category node when no preset is left in it; sends
        "pdb_update_everything". False only for a collection index out of range. */
    bool DeleteCategory (int collection, int category);

    /** Brings back the factory version of an edited factory preset: the
        user's copy is deleted and the record points at the factory file. */
    void RestoreFactoryPreset (PresetInfo& info);

    /** Restores the factory state of every factory preset of the collection
        (edited copies deleted, fake deletions undone); user presets stay.
        With stopAndRescan the scanner is stopped first and a scan requested after. */
    void RestoreCollectionFromFactory (const juce::String& name, bool stopAndRescan);

    /** RestoreCollectionFromFactory for every collection, last to first, then a scan. */
    void RestoreAllFromFactory();

    //==============================================================================
    // Collection import (PresetDBImport.cpp).

    /** Inspects an archive before it is offered for import: counts its
        preset entries and checks the depth of the first. False with a text
        for the user in error when it cannot be imported. */
    bool CheckZipStructure (const juce::String& path, juce::String& error, int& count) const;

    /** The collection name proposed for an archive ("" when none fits). */
    juce::String GetZipCollectionName (const juce::String& path) const;

    /** The archive's first preset entry lies below a collection folder. */
    bool ZipHasCollectionFolder (juce::ZipFile& archive) const;

    /** The presets ("Category/Name") that a user import of the archive as
        the named collection would replace: preset files that exist where
        the archive's presets would be written. Empty when there are none or
        the archive cannot be imported. */
    juce::StringArray PresetsReplacedByImport (const juce::String& archivePath, const juce::String& collectionName) const;

    /** Imports the archive as the named collection, into the user preset
        folder or (intoFactory) the factory preset folder, replacing files of
        the same path. The scanner is stopped meanwhile and a scan requested
        after. False when nothing could be imported (unusable name, an
        archive refused as unsafe or unreadable, a folder that cannot be
        written); nothing outside the collection's folder is ever written. */
    bool ImportCollection (juce::ZipFile& archive, const juce::String& name, bool intoFactory);

private:
    /** Where the preset of a favourite or a recent was last seen (for a
        favourite read from the file, what the file says). */
    struct PresetPlace
    {
        juce::String name, category, collection, location;
    };

    enum class FavoritesFileState
    {
        notRead,    // Load has not looked at it: an existing file is not replaced
        read,       // read, or there was none
        refused     // unreadable and could not be moved aside: never replaced
    };

    bool readFavoritesAndRecents();
    bool writeFavoritesAndRecents();
    juce::File favoritesFile() const;
    void removeLeftovers();
    /** After a scan pass: finds favourites and recents whose id is unknown
        by their place again; after a full pass, forgets those whose
        collection was found without them. */
    void resolveUnknownEntries (bool afterFullPass);
    /** Lookups only (nothing is created): the collection whose folder has
        that name's legal file name; the id of the preset at a place ("" when
        none, or a deleted factory preset). Under dbLock. */
    int findCollectionByFolderName (const juce::String& name) const;
    juce::String findIdByPlace (const PresetPlace& place) const;
    bool placeCanComeBack (const PresetPlace& place) const;
    int addCollectionRecord (const juce::String& name, const juce::String& legalName, bool logFolderFailure);
    int getOrAddCollectionRecord (const juce::String& name, bool matchByName);

    mutable juce::CriticalSection dbLock;   // the data below, unless noted
    juce::CriticalSection saveLock;         // one Save at a time

    juce::Array<RecentPresetEntry> recentPresets;   // newest first
    juce::StringArray favorites;
    juce::StringArray skipFolders;                  // "__Module_Presets__"
    juce::Array<PresetCollection> collections;
    std::atomic<bool> bRescanRequested { false };
    std::atomic<bool> bLoaded { false };
    juce::String userPresetFolder;                  // ends with "/"
    juce::StringArray foldersToScan;
    std::atomic<int> refCount { 0 };
    juce::String presetSuffix;                      // ".haldenpreset"
    juce::String presetExtension;                   // "haldenpreset"
    std::map<juce::String, PresetPlace> lastKnownPlaces;    // id -> where its preset was last seen
    bool fullPassEnded = false;                     // a full scan pass ended since Load
    FavoritesFileState favoritesFileState = FavoritesFileState::notRead;

    static std::mutex instanceMutex;
    static std::shared_ptr<PresetDB> instance;

    //==============================================================================
    // The scanner's own state (PresetScanner.cpp).
    juce::CriticalSection scannerLock;  // orders Rescan and StartScanner against the end of a run
    bool scannerFinishing = false;      // under scannerLock: run has made its last check and is ending
    int filesBeingWritten = 0;          // scanner thread: files skipped in this run because they were being written

    bool scanCollectionFolder (const juce::File& folder, int index, bool isFactory);
    void startScannerThread();

    // Names in the preset folders that are not valid UTF-8: skipped, and
    // logged once each (any thread).
    void reportUnreadableName (const juce::String& shownPath);
    std::mutex unreadableLock;
    juce::StringArray unreadableNames;

    JUCE_DECLARE_NON_COPYABLE (PresetDB)
};
