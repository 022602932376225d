#include "presets/PresetDB.h"

#include "core/OxPrefs.h"
#include "core/SafeFileIO.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Utf8Text.h"
#include "core/formats/VarConversion.h"
#include "core/formats/XmlTextCheck.h"
#include "presets/FolderListing.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

// Collection file ("<name>.presetdb", JUCE's binary ValueTree form, one tree):
//   "Collection" { "Collection_ID", "Collection_Name" }
//     "Collection_PresetTree" -> category nodes -> preset nodes (see PresetDB.h)
//
// "Favorites-And-Recents.xml" (UTF-8 XML as XmlElement writes it by default,
// followed by one zero byte):
//   <Stuff>
//     <Favorites> <f<i> id name category collection location/> ... </Favorites>
//     <RecentPresets> <r<i> presetID timeUsed/> ... </RecentPresets>
//   </Stuff>

namespace
{
const juce::String collectionFileSuffix (".presetdb");
const juce::String favoritesFileName ("Favorites-And-Recents.xml");
const juce::String defaultCollectionName ("User Presets");
const juce::Identifier collectionType ("Collection");
const juce::Identifier presetTreeType ("Collection_PresetTree");

juce::String withTrailingSlash (const juce::String& path)
{
    return path.endsWithChar ('/') ? path : path + "/";
}

/** The absolute path with "." and ".." steps and repeated separators removed
    (text only, links are not followed); an invalid File for a relative path
    and for text that is not valid UTF-8 (JUCE's path functions misread it). */
juce::File cleanFile (const juce::String& path)
{
    const auto* bytes = path.toRawUTF8();

    if (! Utf8Text::IsValid (bytes, std::strlen (bytes)) || ! path.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    juce::StringArray kept;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            kept.remove (kept.size() - 1);
        else
            kept.add (part);
    }

    return juce::File ("/" + kept.joinIntoString ("/"));
}

/** The file lies below the folder at any depth: the cleaned paths compared
    as bytes, the folder's path followed by a separator starting the file's. */
bool liesInside (const juce::String& path, const juce::String& folder)
{
    const auto file = cleanFile (path);
    const auto root = cleanFile (folder);

    if (file == juce::File() || root == juce::File())
        return false;

    const std::string_view filePath (file.getFullPathName().toRawUTF8());
    std::string_view rootPath (root.getFullPathName().toRawUTF8());

    if (rootPath == "/")
        rootPath = {};

    return filePath.size() > rootPath.size() + 1 && filePath.compare (0, rootPath.size(), rootPath) == 0
           && filePath[rootPath.size()] == '/';
}

/** The existing child of folder named exactly name (names differing in
    letter case are other files, as the file system has it); an invalid File
    when there is none of the wanted kind. */
juce::File existingChild (const juce::File& folder, const juce::String& name, int whatToLookFor)
{
    if (folder == juce::File() || ! PresetDB::IsUsableName (name))
        return {};

    const bool wantFiles = (whatToLookFor & juce::File::findFiles) != 0;
    const bool wantFolders = (whatToLookFor & juce::File::findDirectories) != 0;
    const auto child = folder.getChildFile (name);

    return (wantFiles && child.existsAsFile()) || (wantFolders && child.isDirectory()) ? child : juce::File();
}

/** The collection, category and file names of a preset path, when all three are usable. */
struct PresetPathParts
{
    juce::String collection, category, file;
    bool valid = false;
};

PresetPathParts splitPresetPath (const juce::String& path)
{
    PresetPathParts parts;
    const auto file = cleanFile (path);

    if (file == juce::File())
        return parts;

    parts.file = file.getFileName();
    parts.category = file.getParentDirectory().getFileName();
    parts.collection = file.getParentDirectory().getParentDirectory().getFileName();
    parts.valid = PresetDB::IsUsableName (parts.file) && PresetDB::IsUsableName (parts.category)
                  && PresetDB::IsUsableName (parts.collection);
    return parts;
}

/** What a preset node holds, copied under the lock; turned into a PresetInfo
    (with the file checks) after the lock is released. */
struct NodeCopy
{
    juce::String category, collection, keywords, displayName, type, location, id, categoryFolder;
    int presetType = 0;
    bool fakeDeleted = false;
};

juce::ValueTree categoryNode (const PresetCollection& collection, int category)
{
    return collection.presetTree.isValid() ? collection.presetTree.getChild (category) : juce::ValueTree();
}

int findChildByType (const juce::ValueTree& parent, const juce::String& type)
{
    if (type.isEmpty())
        return -1;

    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i).getType().toString() == type)
            return i;

    return -1;
}

/** The folder of a category in the user preset folder, or "" when a name is
    not usable or the path would leave the folder. */
juce::String categoryFolderOf (const juce::String& userFolder, const juce::String& folderName, const juce::String& category)
{
    if (! PresetDB::IsUsableName (folderName) || ! PresetDB::IsUsableName (category))
        return {};

    const auto folder = juce::File (userFolder).getChildFile (folderName).getChildFile (category);
    return liesInside (folder.getFullPathName(), userFolder) ? folder.getFullPathName() : juce::String();
}

bool copyNode (const juce::Array<PresetCollection>& collections, const juce::String& userFolder,
               int collection, int category, int preset, NodeCopy& copy)
{
    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return false;

    const auto& record = collections.getReference (collection);
    const auto categoryTree = categoryNode (record, category);

    if (! categoryTree.isValid() || ! juce::isPositiveAndBelow (preset, categoryTree.getNumChildren()))
        return false;

    const auto node = categoryTree.getChild (preset);
    copy.category = categoryTree.getType().toString();
    copy.collection = record.collectionName;
    copy.keywords = node["optionalKeywords"].toString();
    copy.displayName = node["displayName"].toString();
    copy.type = node.getType().toString();
    copy.location = node["location"].toString();
    copy.id = node["id"].toString();
    copy.presetType = VarConversion::ToInt (node["presetType"]);
    copy.fakeDeleted = (bool) node["bFakeDeleted"];
    copy.categoryFolder = categoryFolderOf (userFolder, record.folderName, copy.category);
    return true;
}

bool findNodeById (const juce::Array<PresetCollection>& collections, const juce::String& id,
                   int& collection, int& category, int& preset)
{
    for (int c = 0; c < collections.size(); ++c)
    {
        const auto& tree = collections.getReference (c).presetTree;

        if (! tree.isValid())
            continue;

        for (int k = 0; k < tree.getNumChildren(); ++k)
        {
            const auto categoryTree = tree.getChild (k);

            for (int p = 0; p < categoryTree.getNumChildren(); ++p)
            {
                if (categoryTree.getChild (p)["id"].toString() == id)
                {
                    collection = c;
                    category = k;
                    preset = p;
                    return true;
                }
            }
        }
    }

    return false;
}

PresetCollection newRecord (const juce::String& name, const juce::String& legalName, const juce::String& userFolder)
{
    PresetCollection record;
    record.folderName = legalName;
    record.collectionName = name;
    record.dbFile = juce::File (userFolder).getChildFile (legalName + collectionFileSuffix).getFullPathName();
    record.presetTree = juce::ValueTree (presetTreeType);
    record.collectionID = PresetDB::NewId();
    record.bDirty = true;
    return record;
}

void createCollectionFolder (const juce::String& userFolder, const juce::String& legalName, bool logFailure)
{
    const auto folder = juce::File (userFolder).getChildFile (legalName);

    if (! liesInside (folder.getFullPathName(), userFolder))
        return;

    if (! folder.createDirectory() && logFailure)
        juce::Logger::writeToLog ("Failed to create folder  = " + folder.getFullPathName());
}

/** The part of the bytes before the first zero byte. */
size_t textLength (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* zero = data != nullptr ? static_cast<const char*> (std::memchr (data, 0, bytes.getSize())) : nullptr;
    return zero != nullptr ? (size_t) (zero - data) : bytes.getSize();
}

/** Deletes a shared database on the message thread when it can: its action
    messages and their weak references belong to that thread. */
void deleteDatabase (PresetDB* db)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread() || ! juce::MessageManager::callAsync ([db] { delete db; }))
        delete db;
}
} // namespace

//==============================================================================
std::mutex PresetDB::instanceMutex;
std::shared_ptr<PresetDB> PresetDB::instance;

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

        if (instance == nullptr)
            instance = std::shared_ptr<PresetDB> (new PresetDB(), deleteDatabase);

        db = instance;
    }

    if (listener != nullptr)
        db->addActionListener (listener);

    db->AddReference();
    return db;
}

void PresetDB::Release (juce::ActionListener* listener)
{
    auto db = GetInstance();

    if (db == nullptr)
        return;

    if (listener != nullptr)
        db->removeActionListener (listener);

    db->ReleaseReference();

    if (db->GetReferenceCount() == 0)
    {
        const std::lock_guard<std::mutex> lock (instanceMutex);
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
    if (refCount.load() != 0 && ! isThreadRunning())
        sendActionMessage ("pdb_update_everything");

    ++refCount;
}

void PresetDB::ReleaseReference()
{
    int count = refCount.load();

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

    files.sort();

    juce::Array<PresetCollection> loaded;

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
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
    return ! loaded.isEmpty();
}

bool PresetDB::Save (bool saveCollections)
{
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
                root.appendChild (record.presetTree.isValid() ? record.presetTree.createCopy() : juce::ValueTree (presetTreeType),
                                  nullptr);
                pending.push_back ({ cleanFile (record.dbFile), std::move (root), {} });
            }
        }

        for (auto& item : pending)
        {
            juce::MemoryOutputStream out (item.bytes, false);
            item.root.writeToStream (out);
        }

        for (const auto& item : pending)
        {
            if (item.file == juce::File() || ! item.file.getFileName().endsWith (collectionFileSuffix))
                continue;

            item.file.getParentDirectory().createDirectory();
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
bool PresetDB::SetUserPresetFolder (juce::String path)
{
    if (path.isEmpty())
        return false;

    const auto target = cleanFile (path);

    if (target == juce::File())
    {
        juce::Logger::writeToLog ("Error: The user preset folder must be an absolute path: " + path);
        return false;
    }

    // Case ignored, as on the systems whose file systems ignore it; the
    // real path (links followed) is compared too.
    const auto factory = cleanFile (GetFactoryPresetFolder());
    const auto forms = [] (const juce::File& file)
    {
        juce::StringArray texts { file.getFullPathName().toLowerCase() };

        if (char* real = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
        {
            texts.addIfNotAlreadyThere (Utf8Text::FromBytes (real, std::strlen (real)).toLowerCase());
            ::free (real);
        }

        return texts;
    };

    const auto targetForms = forms (target);
    const auto factoryForms = forms (factory);

    for (const auto& t : targetForms)
    {
        for (const auto& f : factoryForms)
        {
            if (t == f)
            {
                juce::Logger::writeToLog ("Error: Cannot set user preset path to the factory preset folder!");
                return false;
            }

            if (t.startsWith (withTrailingSlash (f)))
            {
                juce::Logger::writeToLog ("Error: Cannot set user preset folder to be inside of the factory preset folder!");
                return false;
            }
        }
    }

    if (target.existsAsFile())
    {
        juce::Logger::writeToLog ("Error: The user preset folder must be a folder: " + path);
        return false;
    }

    const auto folder = target.isDirectory() ? withTrailingSlash (target.getFullPathName()) : GetDefaultPresetFolder();

    {
        const juce::ScopedLock sl (dbLock);
        userPresetFolder = folder;
    }

    OxPrefs::getInstance()->SetUserPresetFolder (folder);
    Rescan();
    return true;
}

juce::String PresetDB::GetDefaultPresetFolder() const
{
    return withTrailingSlash (OxPrefs::getInstance()->GetProductDataFolder ("Presets", false));
}

juce::String PresetDB::GetFactoryPresetFolder() const
{
    auto* prefs = OxPrefs::getInstance();
    return withTrailingSlash (prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()));
}

juce::String PresetDB::GetUserPresetFolder() const
{
    const juce::ScopedLock sl (dbLock);
    return userPresetFolder.isNotEmpty() ? userPresetFolder : GetDefaultPresetFolder();
}

bool PresetDB::IsFactoryPresetFile (const juce::String& path) const
{
    const auto file = cleanFile (path);

    if (file == juce::File())
        return false;

    const auto top = file.getParentDirectory().getParentDirectory().getParentDirectory();
    return top.getFileName() == "Factory Presets" && top.isDirectory();
}

bool PresetDB::HasFactoryOriginal (const juce::String& path) const
{
    return MapToFactory (path).isNotEmpty();
}

juce::String PresetDB::MapToFactory (const juce::String& path) const
{
    const auto parts = splitPresetPath (path);

    if (! parts.valid)
        return {};

    const juce::File factory (GetFactoryPresetFolder());
    const auto collection = existingChild (factory, parts.collection, juce::File::findDirectories);
    const auto category = existingChild (collection, parts.category, juce::File::findDirectories);
    const auto file = existingChild (category, parts.file, juce::File::findFiles);

    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

juce::String PresetDB::MapToUserFolder (const juce::String& path) const
{
    const auto parts = splitPresetPath (path);

    if (! parts.valid)
        return {};

    const auto userFolder = GetUserPresetFolder();
    const auto twin = userFolder + parts.collection + "/" + parts.category + "/" + parts.file;
    return liesInside (twin, userFolder) ? twin : juce::String();
}

bool PresetDB::FactoryCollectionExists (const juce::String& collectionFolderName) const
{
    return existingChild (juce::File (GetFactoryPresetFolder()), collectionFolderName,
                          juce::File::findFilesAndDirectories)
        .exists();
}

bool PresetDB::IsInUserFolder (const juce::String& path) const
{
    return liesInside (path, GetUserPresetFolder());
}

juce::String PresetDB::GetCategoryFolder (int collection, int category) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return {};

    const auto& record = collections.getReference (collection);
    const auto node = categoryNode (record, category);

    if (! node.isValid())
        return {};

    return categoryFolderOf (GetUserPresetFolder(), record.folderName, node.getType().toString());
}

bool PresetDB::IsUsableName (const juce::String& name)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != '.' && ! juce::CharacterFunctions::isWhitespace (*p))
            return true;

    return false;
}

juce::String PresetDB::LegalName (const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name);

    while (legal.startsWithChar ('.'))
        legal = legal.substring (1);

    return legal;
}

void PresetDB::reportUnreadableName (const juce::String& shownPath)
{
    {
        const std::lock_guard<std::mutex> lock (unreadableLock);

        if (unreadableNames.contains (shownPath))
            return;

        unreadableNames.add (shownPath);
    }

    juce::Logger::writeToLog ("Preset folder entry skipped, its name is not valid UTF-8: " + shownPath);
}

//==============================================================================
int PresetDB::addCollectionRecord (const juce::String& name, const juce::String& legalName, bool logFolderFailure)
{
    if (! IsUsableName (name) || ! IsUsableName (legalName))
        return -1;

    int index = -1;
    juce::String userFolder;
    {
        const juce::ScopedLock sl (dbLock);
        userFolder = GetUserPresetFolder();
        collections.add (newRecord (name, legalName, userFolder));
        index = collections.size() - 1;
    }

    createCollectionFolder (userFolder, legalName, logFolderFailure);
    return index;
}

int PresetDB::GetOrAddCollection (const juce::String& name)
{
    return getOrAddCollectionRecord (name, false);
}

int PresetDB::GetOrAddCollectionByName (const juce::String& name)
{
    return getOrAddCollectionRecord (name, true);
}

int PresetDB::getOrAddCollectionRecord (const juce::String& name, bool matchByName)
{
    const auto legal = LegalName (name);

    if (! IsUsableName (name) || ! IsUsableName (legal))
        return -1;

    int index = -1;
    juce::String userFolder;
    {
        const juce::ScopedLock sl (dbLock);

        if (matchByName)
            if (const int found = FindCollection (name); found >= 0)
                return found;

        // One folder, one record: a second record of the same folder would
        // share its files and its ".presetdb".
        for (int i = 0; i < collections.size(); ++i)
            if (collections.getReference (i).folderName == legal)
                return i;

        // Added under the same lock as the search, so two threads never add
        // the same collection twice.
        userFolder = GetUserPresetFolder();
        collections.add (newRecord (name, legal, userFolder));
        index = collections.size() - 1;
    }

    // A folder that cannot be made is logged when the collection is found by
    // its folder name (a scan or a save needs it).
    createCollectionFolder (userFolder, legal, ! matchByName);
    return index;
}

void PresetDB::RemoveCollection (const juce::String& name)
{
    juce::File dbFile;
    {
        const juce::ScopedLock sl (dbLock);
        const int index = FindCollection (name);

        if (index < 0)
            return;

        dbFile = cleanFile (collections.getReference (index).dbFile);
        collections.remove (index);
    }

    if (dbFile != juce::File() && dbFile.getFileName().endsWith (collectionFileSuffix) && dbFile.existsAsFile())
        dbFile.deleteFile();
}

void PresetDB::ForgetFactoryPresets (const juce::String& name)
{
    const int index = GetOrAddCollection (name);

    if (index < 0)
        return;

    // Decide on a copy (the decisions look at files), then apply them under the lock.
    struct Forget
    {
        juce::String category, preset, id;
    };

    const auto copy = GetCollection (index);
    std::vector<Forget> forget;

    for (int c = copy.presetTree.getNumChildren(); --c >= 0;)
    {
        const auto category = copy.presetTree.getChild (c);
        const auto folder = categoryFolderOf (GetUserPresetFolder(), copy.folderName, category.getType().toString());

        for (int p = category.getNumChildren(); --p >= 0;)
        {
            const auto node = category.getChild (p);
            auto location = node["location"].toString();

            if (location.isEmpty())
            {
                const auto fileName = node.getType().toString() + presetSuffix;
                const auto userPath = folder.isNotEmpty() && IsUsableName (fileName)
                                          ? juce::File (folder).getChildFile (fileName).getFullPathName()
                                          : juce::String();

                if (userPath.isEmpty() || ! juce::File (userPath).existsAsFile())
                    location = MapToFactory (userPath);
            }

            if (IsFactoryPresetFile (location))
                forget.push_back ({ category.getType().toString(), node.getType().toString(), node["id"].toString() });
        }
    }

    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (index, collections.size())
        || collections.getReference (index).collectionID != copy.collectionID)
        return;

    auto& record = collections.getReference (index);
    auto tree = record.presetTree;

    for (const auto& f : forget)
    {
        auto category = tree.getChild (findChildByType (tree, f.category));

        for (int p = category.getNumChildren(); --p >= 0;)
        {
            const auto node = category.getChild (p);

            if (node.getType().toString() == f.preset && node["id"].toString() == f.id)
                category.removeChild (p, nullptr);
        }
    }

    for (int c = tree.getNumChildren(); --c >= 0;)
        if (tree.getChild (c).getNumChildren() == 0)
            tree.removeChild (c, nullptr);

    record.bDirty = true;
}

PresetCollection PresetDB::GetCollection (int index) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (index, collections.size()))
        return {};

    auto copy = collections.getReference (index);
    copy.presetTree = copy.presetTree.createCopy();
    return copy;
}

void PresetDB::SetCollection (int index, const PresetCollection& collection)
{
    auto copy = collection;
    copy.presetTree = copy.presetTree.createCopy();

    const juce::ScopedLock sl (dbLock);

    if (juce::isPositiveAndBelow (index, collections.size()))
        collections.set (index, copy);
}

//==============================================================================
int PresetDB::GetNumCollections() const
{
    const juce::ScopedLock sl (dbLock);
    return collections.size();
}

juce::String PresetDB::GetCollectionName (int collection) const
{
    const juce::ScopedLock sl (dbLock);
    return juce::isPositiveAndBelow (collection, collections.size()) ? collections.getReference (collection).collectionName
                                                                     : juce::String();
}

int PresetDB::FindCollection (const juce::String& name) const
{
    const juce::ScopedLock sl (dbLock);

    for (int i = 0; i < collections.size(); ++i)
        if (collections.getReference (i).collectionName == name)
            return i;

    return -1;
}

int PresetDB::GetNumCategories (int collection) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return 0;

    const auto& tree = collections.getReference (collection).presetTree;
    return tree.isValid() ? tree.getNumChildren() : 0;
}

juce::String PresetDB::GetCategoryName (int collection, int category) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return {};

    const auto node = categoryNode (collections.getReference (collection), category);
    return node.isValid() ? node.getType().toString() : juce::String();
}

int PresetDB::FindCategory (int collection, const juce::String& name, bool create)
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return -1;

    auto tree = collections.getReference (collection).presetTree;

    if (! tree.isValid())
        return -1;

    if (const int found = findChildByType (tree, name); found >= 0)
        return found;

    if (! create || ! IsUsableName (name))
        return -1;

    tree.appendChild (juce::ValueTree (juce::Identifier (name)), nullptr);
    return tree.getNumChildren() - 1;
}

int PresetDB::GetNumPresetsInCategory (int collection, int category) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return 0;

    const auto node = categoryNode (collections.getReference (collection), category);
    return node.isValid() ? node.getNumChildren() : 0;
}

int PresetDB::GetNumPresetsInCollection (int collection) const
{
    const juce::ScopedLock sl (dbLock);
    int total = 0;

    for (int c = 0; c < GetNumCategories (collection); ++c)
        total += GetNumPresetsInCategory (collection, c);

    return total;
}

int PresetDB::FindPresetIndexByID (int collection, int category, const juce::String& id) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return -1;

    const auto node = categoryNode (collections.getReference (collection), category);

    for (int p = 0; p < node.getNumChildren(); ++p)
        if (node.getChild (p)["id"].toString() == id)
            return p;

    return -1;
}

int PresetDB::FindPresetIndexByName (int collection, int category, const juce::String& name) const
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return -1;

    return findChildByType (categoryNode (collections.getReference (collection), category), name);
}

bool PresetDB::FindPresetByID (const juce::String& id, PresetInfo& info) const
{
    int collection = -1, category = -1, preset = -1;
    {
        const juce::ScopedLock sl (dbLock);

        if (! findNodeById (collections, id, collection, category, preset))
            return false;
    }

    return FillPresetInfo (collection, category, preset, info);
}

bool PresetDB::FillPresetInfo (int collection, int category, int preset, PresetInfo& info) const
{
    NodeCopy node;
    juce::String userFolder;
    {
        const juce::ScopedLock sl (dbLock);
        userFolder = GetUserPresetFolder();

        if (! copyNode (collections, userFolder, collection, category, preset, node))
            return false;
    }

    // The file checks run without the lock.
    info.category = node.category;
    info.collection = node.collection;
    info.keywords = node.keywords;
    info.name = node.displayName.isNotEmpty() ? node.displayName : node.type;
    info.displayName = info.name;

    // A stored location is taken only when it is a preset file in one of the
    // two preset folders.
    const bool storedIsUsable = node.location.endsWith (presetSuffix)
                                && (liesInside (node.location, userFolder) || liesInside (node.location, GetFactoryPresetFolder()))
                                && juce::File (node.location).existsAsFile();

    if (storedIsUsable)
    {
        info.location = node.location;
    }
    else
    {
        const auto fileName = info.name + presetSuffix;
        const auto candidate = node.categoryFolder.isNotEmpty() && IsUsableName (fileName)
                                   ? juce::File (node.categoryFolder).getChildFile (fileName).getFullPathName()
                                   : juce::String();

        info.location = candidate.isNotEmpty() && juce::File (candidate).existsAsFile() ? candidate : MapToFactory (candidate);
    }

    info.presetID = node.id;
    info.presetType = node.presetType == 0 ? 2 : node.presetType;
    info.bIsEditedFactoryPreset = ! IsFactoryPresetFile (info.location) && HasFactoryOriginal (info.location);
    info.bIsDeletedFactoryPreset = node.fakeDeleted;
    return true;
}

void PresetDB::AddOrUpdatePreset (PresetInfo& info)
{
    // What the files say, before the lock.
    const auto location = info.location;
    const juce::File file = cleanFile (location);
    const bool edited = ! IsFactoryPresetFile (location) && HasFactoryOriginal (location);
    const auto fileDate = TimeToText (file != juce::File() && file.existsAsFile() ? file.getLastModificationTime() : juce::Time());

    auto base = location.fromLastOccurrenceOf ("/", false, false);
    if (base.containsChar ('.'))
        base = base.upToLastOccurrenceOf (".", false, false);

    if (! IsUsableName (base) || ! IsUsableName (info.category))
    {
        juce::Logger::writeToLog ("PresetDB: preset not recorded, unusable name in " + location);
        return;
    }

    int collection = FindCollection (info.collection);

    if (collection < 0)
        collection = GetOrAddCollectionByName (info.collection);

    if (collection < 0)
        return;

    const juce::ScopedLock sl (dbLock);

    // Another thread may have moved it meanwhile.
    if (! juce::isPositiveAndBelow (collection, collections.size())
        || collections.getReference (collection).collectionName != info.collection)
        collection = FindCollection (info.collection);

    if (collection < 0)
        return;

    const int category = FindCategory (collection, info.category, true);

    if (category < 0)
        return;

    auto& record = collections.getReference (collection);
    auto categoryTree = record.presetTree.getChild (category);
    info.collection = record.collectionName;

    auto node = categoryTree.getChild (findChildByType (categoryTree, base));

    if (! node.isValid())
        node = categoryTree.getChild (findChildByType (categoryTree, info.name));

    if (! node.isValid())
        node = juce::ValueTree (juce::Identifier (base));

    // Saving over a preset that is already known keeps its id, so the
    // favourites and recents that refer to it stay valid.
    if (const auto known = node["id"].toString(); node.getParent().isValid() && known.isNotEmpty())
        info.presetID = known;
    else if (info.presetID.isEmpty())
        info.presetID = NewId();

    node.setProperty ("presetType", info.presetType, nullptr);
    node.setProperty ("optionalKeywords", info.keywords, nullptr);
    node.setProperty ("id", info.presetID, nullptr);
    node.setProperty ("preset_File_Version", 1, nullptr);
    node.setProperty ("displayName", info.displayName, nullptr);
    node.setProperty ("isfactorypreset", false, nullptr);
    node.removeProperty ("bFakeDeleted", nullptr);

    info.bIsDeletedFactoryPreset = false;
    info.bIsEditedFactoryPreset = edited;

    node.setProperty ("location", location, nullptr);
    node.setProperty ("file_date", fileDate, nullptr);

    if (! node.getParent().isValid())
        categoryTree.appendChild (node, nullptr);

    record.bDirty = true;
}

//==============================================================================
bool PresetDB::IsFavorite (const juce::String& id) const
{
    const juce::ScopedLock sl (dbLock);
    return favorites.contains (id);
}

void PresetDB::SetFavorite (const juce::String& id, bool on)
{
    {
        const juce::ScopedLock sl (dbLock);

        if (on)
            favorites.addIfNotAlreadyThere (id);
        else
            favorites.removeString (id);
    }

    Save (false);
    sendActionMessage ("pdb_update_everything");
}

int PresetDB::GetNumFavorites() const
{
    const juce::ScopedLock sl (dbLock);
    return favorites.size();
}

bool PresetDB::GetFavoriteInfo (int index, PresetInfo& info) const
{
    juce::String id;
    {
        const juce::ScopedLock sl (dbLock);

        if (! juce::isPositiveAndBelow (index, favorites.size()))
            return false;

        id = favorites[index];
    }

    return FindPresetByID (id, info);
}

void PresetDB::AddToRecents (const juce::String& id, bool notify)
{
    const auto now = juce::Time::currentTimeMillis();
    {
        const juce::ScopedLock sl (dbLock);

        for (int i = 0; i < recentPresets.size(); ++i)
        {
            if (recentPresets.getReference (i).presetID == id)
            {
                recentPresets.remove (i);
                recentPresets.insert (0, { id, now });
                return;
            }
        }

        recentPresets.insert (0, { id, now });

        if (recentPresets.size() > maxRecents)
            recentPresets.removeRange (maxRecents, recentPresets.size() - maxRecents);
    }

    Save (false);

    if (notify)
        sendActionMessage ("pdb_update_recent");
}

int PresetDB::GetNumRecents() const
{
    const juce::ScopedLock sl (dbLock);
    return recentPresets.size();
}

bool PresetDB::GetRecentInfo (int index, PresetInfo& info) const
{
    juce::String id;
    {
        const juce::ScopedLock sl (dbLock);

        if (! juce::isPositiveAndBelow (index, recentPresets.size()))
            return false;

        id = recentPresets.getReference (index).presetID;
    }

    return FindPresetByID (id, info);
}

juce::StringArray PresetDB::GetFavorites() const
{
    const juce::ScopedLock sl (dbLock);
    return favorites;
}

juce::Array<RecentPresetEntry> PresetDB::GetRecents() const
{
    const juce::ScopedLock sl (dbLock);
    return recentPresets;
}

juce::File PresetDB::favoritesFile() const
{
    return juce::File (GetUserPresetFolder()).getChildFile (favoritesFileName);
}

void PresetDB::removeLeftovers()
{
    // What a process that ended while writing (a kill during a save) or
    // importing left behind: only the names this program gives its own
    // temporary files and folders, only in its preset folders, and only
    // what no running process still uses (SafeFileIO's locks).
    const juce::File user (GetUserPresetFolder());

    SafeFileIO::RemoveLeftoverTemporaryFiles (user, [] (const juce::String& target)
    {
        return target == favoritesFileName || (target.endsWith (collectionFileSuffix) && target.length() > collectionFileSuffix.length());
    });

    for (const auto& collectionFolder : user.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*",
                                                             juce::File::FollowSymlinks::no))
        SafeFileIO::RemoveLeftoverTemporaryFolders (collectionFolder, { ".import-" });

    SafeFileIO::RemoveLeftoverTemporaryFolders (juce::File (GetFactoryPresetFolder()), { ".import-", ".replaced-" });
}

int PresetDB::findCollectionByFolderName (const juce::String& name) const
{
    const auto legal = juce::File::createLegalFileName (name);

    if (! IsUsableName (name) || ! IsUsableName (legal))
        return -1;

    const juce::ScopedLock sl (dbLock);

    for (int i = 0; i < collections.size(); ++i)
        if (collections.getReference (i).folderName == legal)
            return i;

    return -1;
}

juce::String PresetDB::findIdByPlace (const PresetPlace& place) const
{
    const juce::ScopedLock sl (dbLock);
    const int collection = findCollectionByFolderName (place.collection);

    if (collection < 0 || place.name.isEmpty())
        return {};

    const auto& record = collections.getReference (collection);
    const auto category = record.presetTree.getChild (findChildByType (record.presetTree, place.category));

    if (! category.isValid())
        return {};

    // The node's type is its file name: the name, else the file name the
    // location ends in; then a node that shows the name.
    auto fileStem = place.location.fromLastOccurrenceOf ("/", false, false);

    if (fileStem.containsChar ('.'))
        fileStem = fileStem.upToLastOccurrenceOf (".", false, false);

    auto node = category.getChild (findChildByType (category, place.name));

    if (! node.isValid())
        node = category.getChild (findChildByType (category, fileStem));

    for (int p = 0; p < category.getNumChildren() && ! node.isValid(); ++p)
        if (category.getChild (p)["displayName"].toString() == place.name)
            node = category.getChild (p);

    if (! node.isValid() || (bool) node["bFakeDeleted"])
        return {};

    return node["id"].toString();
}

bool PresetDB::placeCanComeBack (const PresetPlace& place) const
{
    // Before a full pass the trees may lack what is on disk; after one, only
    // a collection that was not found may still come back.
    const juce::ScopedLock sl (dbLock);
    return ! fullPassEnded || findCollectionByFolderName (place.collection) < 0;
}

namespace
{
/** Every preset node's id with its indices, the first node of an id kept
    (the order FindPresetByID searches in). Under the lock. */
struct IndexedNode
{
    int collection = -1, category = -1, preset = -1;
    bool fakeDeleted = false;
};

std::map<juce::String, IndexedNode> indexNodes (const juce::Array<PresetCollection>& collections)
{
    std::map<juce::String, IndexedNode> nodes;

    for (int c = collections.size(); --c >= 0;)
    {
        const auto& tree = collections.getReference (c).presetTree;

        for (int k = tree.getNumChildren(); --k >= 0;)
        {
            const auto category = tree.getChild (k);

            for (int p = category.getNumChildren(); --p >= 0;)
            {
                const auto node = category.getChild (p);
                // Walking backwards leaves the first match in the map.
                nodes[node["id"].toString()] = { c, k, p, (bool) node["bFakeDeleted"] };
            }
        }
    }

    return nodes;
}
} // namespace

bool PresetDB::readFavoritesAndRecents()
{
    const auto file = favoritesFile();

    const auto setState = [this] (FavoritesFileState state)
    {
        const juce::ScopedLock sl (dbLock);
        favoritesFileState = state;
    };

    if (! file.existsAsFile())
    {
        setState (FavoritesFileState::read);
        return false;
    }

    juce::MemoryBlock bytes;
    auto result = SafeFileIO::ReadFile (file, maxFavoritesFileBytes, bytes);
    const auto length = textLength (bytes);

    if (result.wasOk())
        result = XmlTextCheck::Check (static_cast<const char*> (bytes.getData()), length);

    juce::ValueTree root;

    if (result.wasOk())
    {
        if (auto xml = juce::parseXML (Utf8Text::FromBytes (bytes.getData(), length)))
            root = juce::ValueTree::fromXml (*xml);

        if (! root.isValid())
            result = juce::Result::fail ("no tree");
    }

    if (result.failed())
    {
        // Moved aside before anything is written: the next save writes a new
        // file instead of replacing this one with empty lists.
        const auto keptAs = file.getSiblingFile (file.getFileName() + ".bad");
        const bool moved = file.moveFileTo (keptAs);

        juce::Logger::writeToLog ("PresetDB: favourites and recents not read from " + file.getFullPathName() + " ("
                                  + result.getErrorMessage() + "); "
                                  + (moved ? "the file is kept as " + keptAs.getFileName()
                                           : juce::String ("it cannot be moved aside, so it is not written either")));
        setState (moved ? FavoritesFileState::read : FavoritesFileState::refused);
        return false;
    }

    std::map<juce::String, IndexedNode> known;
    {
        const juce::ScopedLock sl (dbLock);
        known = indexNodes (collections);
    }

    const auto placeOfNode = [this] (const IndexedNode& node)
    {
        PresetInfo info;
        FillPresetInfo (node.collection, node.category, node.preset, info);
        return PresetPlace { info.name, info.category, info.collection, info.location };
    };

    // Reading looks presets up only, and takes at most a list's worth. An
    // entry whose preset is not in the trees yet is kept with what is known
    // of its place; the scan passes decide about it.
    std::map<juce::String, PresetPlace> places;
    juce::Array<RecentPresetEntry> recents;
    juce::StringArray recentIds;

    for (const auto& child : root.getChildWithName ("RecentPresets"))
    {
        if (recents.size() >= maxRecents)
            break;

        const auto id = child["presetID"].toString();
        const auto time = child["timeUsed"].toString();

        if (id.isEmpty() || time.isEmpty() || recentIds.contains (id))
            continue;

        if (const auto found = known.find (id); found != known.end())
        {
            if (found->second.fakeDeleted)
                continue;

            places[id] = placeOfNode (found->second);
        }

        recentIds.add (id);
        recents.add ({ id, TextToTime (time).toMilliseconds() });
    }

    juce::StringArray favs;
    std::set<juce::String> favIds;
    const auto addFavorite = [&] (const juce::String& id)
    {
        if (! favIds.insert (id).second)
            return false;

        favs.add (id);
        return true;
    };

    for (const auto& child : root.getChildWithName ("Favorites"))
    {
        if (favs.size() >= maxFavorites)
            break;

        const auto id = child["id"].toString();
        const PresetPlace filePlace { child["name"].toString(), child["category"].toString(), child["collection"].toString(),
                                      child["location"].toString() };

        if (const auto found = known.find (id); id.isNotEmpty() && found != known.end())
        {
            if (addFavorite (id))
                places[id] = placeOfNode (found->second);

            continue;
        }

        // The preset may have a new id: found by collection, category and name.
        if (const auto resolved = findIdByPlace (filePlace); resolved.isNotEmpty())
        {
            if (addFavorite (resolved))
                places[resolved] = filePlace;

            continue;
        }

        if (id.isNotEmpty() && filePlace.collection.isNotEmpty() && filePlace.name.isNotEmpty() && addFavorite (id))
            places[id] = filePlace;
    }

    const juce::ScopedLock sl (dbLock);
    favorites.addArray (favs);
    recentPresets.addArray (recents);

    for (const auto& [id, place] : places)
        lastKnownPlaces[id] = place;

    favoritesFileState = FavoritesFileState::read;
    return true;
}

void PresetDB::resolveUnknownEntries (bool afterFullPass)
{
    const juce::ScopedLock sl (dbLock);

    if (afterFullPass)
        fullPassEnded = true;

    const auto known = indexNodes (collections);
    const auto isKnown = [&known] (const juce::String& id) { return known.find (id) != known.end(); };

    std::set<juce::String> favoriteIds (favorites.begin(), favorites.end());

    for (int i = 0; i < favorites.size(); ++i)
    {
        const auto id = favorites[i];
        const auto place = lastKnownPlaces.find (id);

        if (isKnown (id) || place == lastKnownPlaces.end())
            continue;

        if (const auto found = findIdByPlace (place->second); found.isNotEmpty())
        {
            // Found again under a new id (its collection file was rebuilt).
            const auto foundPlace = place->second;
            lastKnownPlaces[found] = foundPlace;

            if (favoriteIds.insert (found).second)
                favorites.set (i, found);
            else
                favorites.remove (i--);
        }
        else if (! placeCanComeBack (place->second))
        {
            // Its collection was scanned without it: gone from the file (the
            // id stays in memory, as for any favourite whose preset goes).
            lastKnownPlaces.erase (place);
        }
    }

    for (int i = 0; i < recentPresets.size(); ++i)
    {
        auto& entry = recentPresets.getReference (i);

        if (isKnown (entry.presetID))
            continue;

        const auto place = lastKnownPlaces.find (entry.presetID);
        const auto found = place != lastKnownPlaces.end() ? findIdByPlace (place->second) : juce::String();

        if (found.isNotEmpty())
        {
            lastKnownPlaces[found] = place->second;
            bool twice = false;

            for (const auto& other : recentPresets)
                twice = twice || other.presetID == found;

            if (twice)
                recentPresets.remove (i--);
            else
                entry.presetID = found;
        }
        else if (afterFullPass && (place == lastKnownPlaces.end() || ! placeCanComeBack (place->second)))
        {
            recentPresets.remove (i--);
        }
    }

    // Places only of the entries still listed.
    std::set<juce::String> listed (favorites.begin(), favorites.end());

    for (const auto& entry : recentPresets)
        listed.insert (entry.presetID);

    for (auto it = lastKnownPlaces.begin(); it != lastKnownPlaces.end();)
        it = listed.count (it->first) != 0 ? std::next (it) : lastKnownPlaces.erase (it);
}

bool PresetDB::writeFavoritesAndRecents()
{
    const auto file = favoritesFile();
    juce::StringArray favs;
    juce::Array<RecentPresetEntry> recents;
    std::map<juce::String, PresetPlace> places;
    std::map<juce::String, IndexedNode> known;
    bool passEnded = false;
    {
        const juce::ScopedLock sl (dbLock);

        // A file that was not read (yet) is never replaced.
        if (favoritesFileState == FavoritesFileState::refused
            || (favoritesFileState == FavoritesFileState::notRead && file.exists()))
            return false;

        favs = favorites;
        recents = recentPresets;
        places = lastKnownPlaces;
        known = indexNodes (collections);
        passEnded = fullPassEnded;
    }

    // The record of a known id (the indices checked, as the trees may have
    // changed since they were taken).
    const auto findPreset = [&] (const juce::String& id, PresetInfo& info)
    {
        const auto node = known.find (id);

        if (node == known.end())
            return false;

        if (FillPresetInfo (node->second.collection, node->second.category, node->second.preset, info) && info.presetID == id)
            return true;

        return FindPresetByID (id, info);
    };

    std::map<juce::String, PresetPlace> seen;
    juce::ValueTree root ("Stuff");

    if (! favs.isEmpty())
    {
        juce::ValueTree list ("Favorites");

        for (int i = 0; i < favs.size(); ++i)
        {
            PresetInfo info;
            PresetPlace place;

            if (findPreset (favs[i], info))
            {
                place = { info.name, info.category, info.collection, info.location };
                seen[favs[i]] = place;
            }
            else if (const auto last = places.find (favs[i]); last != places.end() && placeCanComeBack (last->second))
            {
                // Not in the trees for now: kept as it was last seen.
                place = last->second;
            }
            else
            {
                continue;
            }

            juce::ValueTree entry ("f" + juce::String (i));
            entry.setProperty ("id", favs[i], nullptr);
            entry.setProperty ("name", place.name, nullptr);
            entry.setProperty ("category", place.category, nullptr);
            entry.setProperty ("collection", place.collection, nullptr);
            entry.setProperty ("location", place.location, nullptr);
            list.appendChild (entry, nullptr);
        }

        root.appendChild (list, nullptr);
    }

    if (! recents.isEmpty())
    {
        juce::ValueTree list ("RecentPresets");
        int written = 0;

        for (const auto& recent : recents)
        {
            PresetInfo info;

            if (findPreset (recent.presetID, info))
            {
                seen[recent.presetID] = { info.name, info.category, info.collection, info.location };
            }
            else
            {
                const auto last = places.find (recent.presetID);
                const bool keep = last != places.end() ? placeCanComeBack (last->second) : ! passEnded;

                if (! keep)
                    continue;
            }

            juce::ValueTree entry ("r" + juce::String (written++));
            entry.setProperty ("presetID", recent.presetID, nullptr);
            entry.setProperty ("timeUsed", TimeToText (juce::Time (recent.timeUsed)), nullptr);
            list.appendChild (entry, nullptr);
        }

        root.appendChild (list, nullptr);
    }

    {
        // Where the listed presets are now, for when their ids go.
        const juce::ScopedLock sl (dbLock);

        for (const auto& [id, place] : seen)
            lastKnownPlaces[id] = place;
    }

    const auto xml = root.createXml();
    const auto text = xml != nullptr ? xml->toString() : juce::String();

    // The text and its terminating zero byte, written only when they differ
    // from the file's.
    const auto numBytes = text.getNumBytesAsUTF8() + 1;
    juce::MemoryBlock current;

    if (SafeFileIO::ReadFile (file, (juce::int64) numBytes, current).wasOk() && current.getSize() == numBytes
        && std::memcmp (current.getData(), text.toRawUTF8(), numBytes) == 0)
        return true;

    file.getParentDirectory().createDirectory();
    const auto result = SafeFileIO::ReplaceFile (file, text.toRawUTF8(), numBytes);

    if (result.failed())
        juce::Logger::writeToLog ("PresetDB: cannot write " + file.getFullPathName() + ": " + result.getErrorMessage());

    return result.wasOk();
}

//==============================================================================
juce::String PresetDB::TimeToText (juce::Time time)
{
    // Built from digits, so no locale can change the decimal mark.
    const auto ms = time.toMilliseconds();
    auto seconds = (std::time_t) (ms / 1000);
    auto millis = (int) (ms % 1000);

    if (millis < 0)
    {
        millis += 1000;
        --seconds;
    }

    std::tm local {};

    if (::localtime_r (&seconds, &local) == nullptr)
        return {};

    const auto digits = [] (long value, int width) { return juce::String (value).paddedLeft ('0', width); };

    juce::String text;
    text << digits (local.tm_year + 1900L, 4) << digits (local.tm_mon + 1, 2) << digits (local.tm_mday, 2) << "T"
         << digits (local.tm_hour, 2) << digits (local.tm_min, 2) << digits (local.tm_sec, 2) << "." << digits (millis, 3);

    const long offset = local.tm_gmtoff;

    if (offset == 0)
        return text + "Z";

    const long minutes = std::labs (offset) / 60;
    return text + (offset < 0 ? "-" : "+") + digits (minutes / 60, 2) + digits (minutes % 60, 2);
}

juce::Time PresetDB::TextToTime (const juce::String& text)
{
    return juce::Time::fromISO8601 (text);
}

juce::String PresetDB::NewId()
{
    return juce::Uuid().toString();
}
