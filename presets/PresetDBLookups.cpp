// The preset database's lookups: counts, names and indexes of collections,
// categories and presets, a preset's record by place or id, and adding or
// updating a preset's node.
#include "presets/PresetDB.h"

#include "core/formats/VarConversion.h"
#include "presets/PresetDBDetail.h"

using namespace PresetDBDetail;

namespace
{
/** What a preset node holds, copied under the lock; turned into a PresetInfo
    (with the file checks) after the lock is released. */
struct NodeCopy
{
    // The category and type strings hold the type names of their nodes, the collection string
    // comes from the collection record, and the rest are the preset node's own properties, apart
    // from categoryFolder, which copyNode works out from the user folder.
    juce::String category, collection, keywords, displayName, type, location, id, categoryFolder;
    int presetType = 0;
    bool fakeDeleted = false;
};

// Reads the collections directly, so the caller must hold dbLock. On a bad index it returns false
// and leaves the copy untouched, because every check comes before the first assignment.
bool copyNode (const juce::Array<PresetCollection>& collections, const juce::String& userFolder,
               int collection, int category, int preset, NodeCopy& copy)
{
    // Also turns away the -1 that the Find methods return for "not found", so their results can be
    // passed on unchecked.
    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return false;

    const auto& record = collections.getReference (collection);
    const auto categoryTree = categoryNode (record, category);

    if (! categoryTree.isValid() || ! juce::isPositiveAndBelow (preset, categoryTree.getNumChildren()))
        return false;

    const auto node = categoryTree.getChild (preset);
    copy.category = categoryTree.getType().toString();
    copy.collection = record.collectionName;
    // A property the node does not have reads as an empty string here, so older or partial nodes
    // are copied without an error.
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

// Linear search in collection, category, preset order; the first match wins. The three indexes are
// written only on a match, and they hold only as long as the caller keeps dbLock.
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
} // namespace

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

// The comparison is exact, including case, and the first match wins; -1 means there is no such
// collection.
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
    // A category has no separate name property: the type of its node is its name.
    return node.isValid() ? node.getType().toString() : juce::String();
}

int PresetDB::FindCategory (int collection, const juce::String& name, bool create)
{
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return -1;

    // A ValueTree is a handle to shared data, so this copy refers to the collection's own tree and
    // the append below changes the collection itself.
    auto tree = collections.getReference (collection).presetTree;

    if (! tree.isValid())
        return -1;

    if (const int found = findChildByType (tree, name); found >= 0)
        return found;

    // The name becomes a node type, so it has to pass IsUsableName before an Identifier is made
    // from it.
    if (! create || ! IsUsableName (name))
        return -1;

    tree.appendChild (juce::ValueTree (juce::Identifier (name)), nullptr);
    // The new category is appended last: with three categories before the call, the new one gets
    // index 3.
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
    // Held across the whole sum so that the categories cannot change between two counts. The
    // methods called below take the same lock again, which works because a juce::CriticalSection
    // is re-entrant. A bad collection index gives no categories and so a total of 0.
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

    // An invalid category node has no children, so the loop is skipped and the result is -1.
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
        // The inner scope gives the lock back before FillPresetInfo is called; as the lock is
        // re-entrant, it would otherwise stay held during the file checks there.
        const juce::ScopedLock sl (dbLock);

        if (! findNodeById (collections, id, collection, category, preset))
            return false;
    }

    return FillPresetInfo (collection, category, preset, info);
}

// Works in two stages: the node is copied under the lock, then the location and the factory flags
// are worked out from the copy and the disk. When it returns false, info has not been changed.
bool PresetDB::FillPresetInfo (int collection, int category, int preset, PresetInfo& info) const
{
    NodeCopy node;
    juce::String userFolder;
    {
        const juce::ScopedLock sl (dbLock);
        // Fetched once, so the category folder and the later check of the stored location are
        // based on the same user folder.
        userFolder = GetUserPresetFolder();

        if (! copyNode (collections, userFolder, collection, category, preset, node))
            return false;
    }

    // The file checks run without the lock.
    info.category = node.category;
    info.collection = node.collection;
    info.keywords = node.keywords;
    // A node without a display name is shown under its node type, which AddOrUpdatePreset takes
    // from the file name.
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
        // Rebuilds the path from the names: category folder "/U/Bank/Lead" and name "Pad" give
        // "/U/Bank/Lead/Pad.haldenpreset" when the suffix is ".haldenpreset". The candidate stays
        // empty if the folder is empty or the file name is not usable.
        const auto fileName = info.name + presetSuffix;
        const auto candidate = node.categoryFolder.isNotEmpty() && IsUsableName (fileName)
                                   ? juce::File (node.categoryFolder).getChildFile (fileName).getFullPathName()
                                   : juce::String();

        // A file in the user's category folder wins; MapToFactory is asked only when there is
        // none.
        info.location = candidate.isNotEmpty() && juce::File (candidate).existsAsFile() ? candidate : MapToFactory (candidate);
    }

    info.presetID = node.id;
    // A stored 0 is reported as 2; other values pass through unchanged.
    info.presetType = node.presetType == 0 ? 2 : node.presetType;
    // Edited means that the file is not itself a factory file but has a factory original. It
    // depends on info.location, so it must come after the location is settled.
    info.bIsEditedFactoryPreset = ! IsFactoryPresetFile (info.location) && HasFactoryOriginal (info.location);
    info.bIsDeletedFactoryPreset = node.fakeDeleted;
    return true;
}

// Records a preset under its file name, creating the collection, category and node where they are
// missing. info is also an output: its collection, presetID and factory flags are updated, so
// callers should use it afterwards. On an early return nothing is recorded for the preset.
void PresetDB::AddOrUpdatePreset (PresetInfo& info)
{
    // What the files say, before the lock.
    const auto location = info.location;
    const juce::File file = cleanFile (location);
    const bool edited = ! IsFactoryPresetFile (location) && HasFactoryOriginal (location);
    // A missing file is recorded with the default juce::Time, which is the epoch.
    const auto fileDate = TimeToText (file != juce::File() && file.existsAsFile() ? file.getLastModificationTime() : juce::Time());

    // The node is named after the file, not after info.name: "/U/Bank/Lead/Pad.v2.haldenpreset"
    // gives "Pad.v2.haldenpreset" and then "Pad.v2", as only the last extension is cut.
    auto base = location.fromLastOccurrenceOf ("/", false, false);
    if (base.containsChar ('.'))
        base = base.upToLastOccurrenceOf (".", false, false);

    // Both strings become node types further down, so they are checked before anything is added.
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

    // Held to the end of the method, as the indexes, the record reference and the node handles
    // below are only valid while no other thread changes the collections.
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

    // A failed search gives a negative index, for which getChild returns an invalid tree; the
    // checks below rely on this.
    auto node = categoryTree.getChild (findChildByType (categoryTree, base));

    // Second try, by the preset's name. A node found this way keeps its type; only its properties
    // are updated.
    if (! node.isValid())
        node = categoryTree.getChild (findChildByType (categoryTree, info.name));

    // The new node has no parent until it is appended below, and that is how the later steps tell
    // a new node from a known one.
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
    // Recording a preset again takes back its deleted mark, so FillPresetInfo no longer reports it
    // as deleted.
    node.removeProperty ("bFakeDeleted", nullptr);

    info.bIsDeletedFactoryPreset = false;
    info.bIsEditedFactoryPreset = edited;

    node.setProperty ("location", location, nullptr);
    node.setProperty ("file_date", fileDate, nullptr);

    // A new node joins the category only after its properties are set; a known one has been
    // changed in place and keeps its index.
    if (! node.getParent().isValid())
        categoryTree.appendChild (node, nullptr);

    record.bDirty = true;
}
