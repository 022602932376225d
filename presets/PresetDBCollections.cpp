// The preset database's collections: records added (with their folders),
// found, removed, copied out and stored back.
#include "presets/PresetDB.h"

#include "presets/PresetDBDetail.h"

#include <vector>

using namespace PresetDBDetail;

namespace
{
// Builds the record in memory and touches no file. The display name stays as given while folder
// and file take the legal name: "Pads: Soft" keeps its colon in collectionName but gets the folder
// "Pads Soft".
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

    // A name that leads out of the user preset folder gets no folder, and this is not logged.
    if (! liesInside (folder.getFullPathName(), userFolder))
        return;

    // createDirectory also succeeds for a folder that already exists, so that case logs nothing.
    if (! folder.createDirectory() && logFailure)
        juce::Logger::writeToLog ("Failed to create folder  = " + folder.getFullPathName());
}
} // namespace

//==============================================================================
int PresetDB::addCollectionRecord (const juce::String& name, const juce::String& legalName, bool logFolderFailure)
{
    // No search for an existing record happens here: the caller must know that the folder has none
    // yet.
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

    // Disk work waits until dbLock is released, so that a slow folder does not hold up other
    // threads.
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

        // The display name goes first. If it is unknown, the folder decides: "Bass:" finds the
        // record of "Bass", since both have the folder "Bass".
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

// Drops the record under the lock, then deletes its file outside it. The preset files stay on
// disk, and the indexes of later collections move down by one.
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

    // dbFile is a plain string that SetCollection can replace, so the suffix is checked before
    // anything is deleted.
    if (dbFile != juce::File() && dbFile.getFileName().endsWith (collectionFileSuffix) && dbFile.existsAsFile())
        dbFile.deleteFile();
}

// Adds the collection when it is missing, as GetOrAddCollection does. Files are looked at without
// the lock, so the record is checked again before nodes are removed.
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

            // Without a stored location the place is worked out: a file in the user folder leaves
            // it empty, otherwise the factory twin's path is used if there is one.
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

    // The lock was free during the file checks, so this index may now belong to another
    // collection; the ID tells.
    if (! juce::isPositiveAndBelow (index, collections.size())
        || collections.getReference (index).collectionID != copy.collectionID)
        return;

    auto& record = collections.getReference (index);
    // This ValueTree shares its nodes with the record, so removals through it change the
    // collection itself.
    auto tree = record.presetTree;

    for (const auto& f : forget)
    {
        auto category = tree.getChild (findChildByType (tree, f.category));

        for (int p = category.getNumChildren(); --p >= 0;)
        {
            const auto node = category.getChild (p);

            // Name and id must both match, so a node given another id meanwhile stays.
            if (node.getType().toString() == f.preset && node["id"].toString() == f.id)
                category.removeChild (p, nullptr);
        }
    }

    // Counting down keeps the remaining indexes valid after a removal. Categories that were empty
    // before go too.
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
    // Copying the struct alone would share the live tree, which the caller would then read without
    // the lock.
    copy.presetTree = copy.presetTree.createCopy();
    return copy;
}

// Replaces the whole record. Changes made by others since the matching GetCollection are lost
// unless the caller holds GetLock() across both calls, which also keeps the index valid.
void PresetDB::SetCollection (int index, const PresetCollection& collection)
{
    auto copy = collection;
    copy.presetTree = copy.presetTree.createCopy();

    const juce::ScopedLock sl (dbLock);

    if (juce::isPositiveAndBelow (index, collections.size()))
        collections.set (index, copy);
}
