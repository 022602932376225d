// The preset database itself: the shared instance and its references, the
// start, loading and saving the collection files, and the time and id helpers.
#include "presets/PresetDB.h"

#include "core/OxPrefs.h"
#include "core/SafeFileIO.h"
#include "core/formats/SafeValueTreeReader.h"
#include "presets/FolderListing.h"
#include "presets/PresetDBDetail.h"

#include <ctime>
#include <mutex>
#include <vector>

// Collection file ("<name>.presetdb", JUCE's binary ValueTree form, one tree):
//   "Collection" { "Collection_ID", "Collection_Name" }
//     "Collection_PresetTree" -> category nodes -> preset nodes (see PresetDB.h)

using namespace PresetDBDetail;

namespace
{
// Load asks for this collection after reading the files, so it exists even when the folder holds
// none.
const juce::String defaultCollectionName ("User Presets");
const juce::Identifier collectionType ("Collection");

/** Deletes a shared database on the message thread when it can: its action
    messages and their weak references belong to that thread. */
void deleteDatabase (PresetDB* db)
{
    // Asked for without creating one, because the last reference may go when no message manager
    // exists. The database is then deleted on the spot, as it is when the message cannot be
    // posted; otherwise it would leak.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread() || ! juce::MessageManager::callAsync ([db] { delete db; }))
        delete db;
}
} // namespace

//==============================================================================
std::mutex PresetDB::instanceMutex;
std::shared_ptr<PresetDB> PresetDB::instance;

// Returns a shared copy, so the database stays alive while the caller uses it, even if the last
// user releases it meanwhile.
std::shared_ptr<PresetDB> PresetDB::GetInstance()
{
    const std::lock_guard<std::mutex> lock (instanceMutex);
    return instance;
}

std::shared_ptr<PresetDB> PresetDB::Acquire (juce::ActionListener* listener)
{
    std::shared_ptr<PresetDB> db;
    {
        const std::lock_guard<std::mutex> lock (instanceMutex);

        // The deleter runs wherever the last shared copy is dropped, which can be any thread,
        // hence deleteDatabase instead of a plain delete.
        if (instance == nullptr)
            instance = std::shared_ptr<PresetDB> (new PresetDB(), deleteDatabase);

        db = instance;
    }

    // Added before AddReference, so that the newcomer also hears the update message that call may
    // send.
    if (listener != nullptr)
        db->addActionListener (listener);

    db->AddReference();
    return db;
}

void PresetDB::Release (juce::ActionListener* listener)
{
    // This copy keeps the object alive through the final stop and save and past the reset of the
    // shared pointer below.
    auto db = GetInstance();

    if (db == nullptr)
        return;

    if (listener != nullptr)
        db->removeActionListener (listener);

    db->ReleaseReference();

    if (db->GetReferenceCount() == 0)
    {
        const std::lock_guard<std::mutex> lock (instanceMutex);
        // Reset only if it is still this database: another thread may have released it and had a
        // new one made since.
        if (instance == db)
            instance.reset();
    }
}

PresetDB::PresetDB()
    : juce::Thread ("Preset Scanner")
{
    skipFolders.add ("__Module_Presets__");
    presetExtension = OxPrefs::getInstance()->presetFileExtension;
    presetSuffix = "." + presetExtension;
    userPresetFolder = GetDefaultPresetFolder();
}

PresetDB::~PresetDB()
{
    // The scanner checks the request between files and ends with a save of
    // its own; it is waited for, never killed, so no file is cut short.
    StopScanner (-1);
}

void PresetDB::AddReference()
{
    // A further user joining asks the listeners to update. The first user sends nothing, and
    // neither does anyone joining while the scanner runs.
    if (refCount.load() != 0 && ! isThreadRunning())
        sendActionMessage ("pdb_update_everything");

    ++refCount;
}

void PresetDB::ReleaseReference()
{
    int count = refCount.load();

    // Lowers the count without going below zero. A failed exchange reloads count, and on success
    // it still holds the value from before, so exactly one caller sees 1 and does the final save.
    // A release too many finds 0 and changes nothing.
    while (count > 0 && ! refCount.compare_exchange_weak (count, count - 1))
    {
    }

    // The last user: the scanner is stopped first (a stopped run does not
    // save), then everything is saved once.
    if (count == 1)
    {
        StopScanner (-1);
        Save (true);
    }
}

void PresetDB::Start()
{
    if (bLoaded.load())
        return;

    // The cached collections are in place before the scanner starts, and bLoaded is set last;
    // later calls then return at once.
    Load();
    StartScanner();
    bLoaded = true;
}

//==============================================================================
bool PresetDB::Load()
{
    juce::Logger::writeToLog ("PresetDB::Load() enter");

    removeLeftovers();

    const juce::File folder (GetUserPresetFolder());
    FolderListing::Options listing;
    listing.folders = false;
    listing.suffix = collectionFileSuffix;
    juce::Array<juce::File> files;

    for (const auto& entry : FolderListing::List (folder, listing, [this] (const juce::String& shown) { reportUnreadableName (shown); }))
        files.add (folder.getChildFile (entry.name));

    // The listing comes in file system order; sorting gives the collections the same order at each
    // start.
    files.sort();

    // Filled without dbLock, so reading and parsing the files does not hold up lookups; the lock
    // is taken only to append the finished records.
    juce::Array<PresetCollection> loaded;

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        // The first failure stays in result and skips the later steps, so a file that is too
        // large, malformed or incomplete ends in the one branch below.
        auto result = SafeFileIO::ReadFile (file, maxCollectionFileBytes, bytes);
        juce::ValueTree root;

        if (result.wasOk())
        {
            root = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::presetDatabase);

            if (! root.isValid())
                result = juce::Result::fail ("not a readable tree");
            else if (! root.hasType (collectionType))
                result = juce::Result::fail ("not a collection");
        }

        PresetCollection record;

        if (result.wasOk())
        {
            record.collectionID = root["Collection_ID"].toString();
            record.collectionName = root["Collection_Name"].toString();
            record.folderName = LegalName (record.collectionName);
            record.dbFile = file.getFullPathName();
            record.presetTree = root.getChildWithName (presetTreeType);
            record.bDirty = false;

            // The folder name is derived from the collection name and could turn out unusable by
            // itself, so both are checked.
            if (! record.presetTree.isValid())
                result = juce::Result::fail ("no preset tree");
            else if (! IsUsableName (record.collectionName) || ! IsUsableName (record.folderName))
                result = juce::Result::fail ("no usable collection name");
        }

        if (result.failed())
        {
            // The file is a cache of the folders: the next scan rebuilds it.
            juce::Logger::writeToLog ("PresetDB: damaged collection file " + file.getFullPathName() + " ("
                                      + result.getErrorMessage() + "), deleted");
            file.deleteFile();
            continue;
        }

        // Detaches the preset tree from the file's root. The record's own reference keeps it
        // alive, now without a parent.
        root.removeChild (record.presetTree, nullptr);
        loaded.add (record);
    }

    {
        const juce::ScopedLock sl (dbLock);
        collections.addArray (loaded);
    }

    readFavoritesAndRecents();
    GetOrAddCollection (defaultCollectionName);

    juce::Logger::writeToLog ("PresetDB::Load() exit");
    // Tells whether a collection file was loaded; the default collection added above does not
    // count.
    return ! loaded.isEmpty();
}

bool PresetDB::Save (bool saveCollections)
{
    // Held for the whole save, so two saves cannot write the same files at once. It is taken
    // before dbLock, and code that needs both must keep that order to avoid a deadlock.
    const juce::ScopedLock saving (saveLock);

    juce::Logger::writeToLog (juce::String ("PresetDB::Save : saveCollections = ") + (saveCollections ? "true" : "false")
                              + " saveRecentsAndFavs = true");

    bool wroteCollection = false;

    if (saveCollections)
    {
        // The trees are copied under the lock, then turned into bytes and
        // written after it is released: a lookup on the message thread waits
        // for the copy only.
        struct PendingFile
        {
            juce::File file;
            juce::ValueTree root;
            juce::MemoryBlock bytes;
        };

        std::vector<PendingFile> pending;
        {
            const juce::ScopedLock sl (dbLock);
            pending.reserve ((size_t) collections.size());

            for (const auto& record : collections)
            {
                juce::ValueTree root (collectionType);
                root.setProperty ("Collection_ID", record.collectionID, nullptr);
                root.setProperty ("Collection_Name", record.collectionName, nullptr);
                // A ValueTree only refers to shared data, so without createCopy the scanner could
                // change the tree while it is being written out unlocked. A record without a tree
                // gets an empty one, because Load rejects a file that has none.
                root.appendChild (record.presetTree.isValid() ? record.presetTree.createCopy() : juce::ValueTree (presetTreeType),
                                  nullptr);
                pending.push_back ({ cleanFile (record.dbFile), std::move (root), {} });
            }
        }

        for (auto& item : pending)
        {
            // The stream trims the block to the bytes written when it is destroyed, so it has to
            // end before item.bytes is used in the next loop.
            juce::MemoryOutputStream out (item.bytes, false);
            item.root.writeToStream (out);
        }

        for (const auto& item : pending)
        {
            // Load lists only names with this suffix, so a file named otherwise would never be
            // read back.
            if (item.file == juce::File() || ! item.file.getFileName().endsWith (collectionFileSuffix))
                continue;

            item.file.getParentDirectory().createDirectory();
            // A failed write is logged and the remaining files are still tried; the result is true
            // once at least one was written.
            const auto result = SafeFileIO::ReplaceFile (item.file, item.bytes.getData(), item.bytes.getSize());

            if (result.wasOk())
                wroteCollection = true;
            else
                juce::Logger::writeToLog ("PresetDB: cannot write " + item.file.getFullPathName() + ": " + result.getErrorMessage());
        }
    }

    writeFavoritesAndRecents();

    juce::Logger::writeToLog ("PresetDB::Save() exit");
    return wroteCollection;
}


//==============================================================================
juce::String PresetDB::TimeToText (juce::Time time)
{
    // Built from digits, so no locale can change the decimal mark.
    const auto ms = time.toMilliseconds();
    auto seconds = (std::time_t) (ms / 1000);
    auto millis = (int) (ms % 1000);

    // Times before 1970 leave a negative remainder: -1 ms gives 0 s and -1 ms, which becomes -1 s
    // and 999 ms.
    if (millis < 0)
    {
        millis += 1000;
        --seconds;
    }

    std::tm local {};

    // The re-entrant form fills a local struct, so the scanner and the message thread can both
    // call this. A time it cannot convert gives an empty text.
    if (::localtime_r (&seconds, &local) == nullptr)
        return {};

    const auto digits = [] (long value, int width) { return juce::String (value).paddedLeft ('0', width); };

    juce::String text;
    text << digits (local.tm_year + 1900L, 4) << digits (local.tm_mon + 1, 2) << digits (local.tm_mday, 2) << "T"
         << digits (local.tm_hour, 2) << digits (local.tm_min, 2) << digits (local.tm_sec, 2) << "." << digits (millis, 3);

    // Seconds east of UTC, daylight saving included. An offset of -12600 is 210 minutes and is
    // written as -0330; zero is written as Z.
    const long offset = local.tm_gmtoff;

    if (offset == 0)
        return text + "Z";

    const long minutes = std::labs (offset) / 60;
    return text + (offset < 0 ? "-" : "+") + digits (minutes / 60, 2) + digits (minutes % 60, 2);
}

juce::Time PresetDB::TextToTime (const juce::String& text)
{
    // The offset in the text makes the result independent of the local time zone. Text that cannot
    // be parsed gives the zero time.
    return juce::Time::fromISO8601 (text);
}

juce::String PresetDB::NewId()
{
    return juce::Uuid().toString();
}
