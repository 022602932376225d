#include "presets/PresetDB.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Deleting presets and bringing factory presets back.
//
// A factory preset's file is never deleted here: deleting it marks its node
// with "bFakeDeleted" (the lists leave it out) and a restore clears the mark.
// A user's own preset and a user's edited copy of a factory preset are files
// in the user preset folder, and only such files are ever deleted.
//
// Locking: decisions that look at files are made without the lock; the
// changes are applied to the live tree under dbLock, finding each node again
// by its id. The scanner sees such a change and scans that folder again on a
// fresh copy, so neither side loses the other's work.

namespace
{
constexpr int scannerStopTimeoutMs = 10000;

const juce::Identifier propId ("id");
const juce::Identifier propLocation ("location");
const juce::Identifier propFakeDeleted ("bFakeDeleted");
const juce::Identifier propIsFactory ("isfactorypreset");
const juce::Identifier propFileDate ("file_date");

int childIndexByType (const juce::ValueTree& parent, const juce::String& type)
{
    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i).getType().toString() == type)
            return i;

    return -1;
}

int childIndexById (const juce::ValueTree& parent, const juce::String& id)
{
    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i)[propId].toString() == id)
            return i;

    return -1;
}

/** What is to happen to one preset node. */
struct NodeChange
{
    juce::String type, id;
    bool fakeDelete = false;    // else: remove the node
    juce::String location;      // the factory file, for a fake deletion
};
} // namespace

//==============================================================================
// Deletes a preset's file only when it is a file (or link) in the user preset
// folder that is not a factory file: a location from a collection file is
// outside input, and a factory file is never deleted.
static bool deleteUserFile (const PresetDB& db, const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! db.IsInUserFolder (path) || db.IsFactoryPresetFile (path))
        return false;

    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0 || S_ISDIR (info.st_mode))
        return false;

    return ::unlink (path.toRawUTF8()) == 0;
}

bool PresetDB::DeletePreset (PresetInfo& info, bool broadcast)
{
    juce::Logger::writeToLog (" PresetDB::DeletePreset - enter for " + info.location + " for collection " + info.collection
                              + " category = " + info.category);

    const auto finish = [] (bool result)
    {
        juce::Logger::writeToLog (" PresetDB::DeletePreset finished result=" + juce::String (result ? "true" : "false"));
        return result;
    };

    const int collection = FindCollection (info.collection);
    const int category = collection >= 0 ? FindCategory (collection, info.category, false) : -1;
    const int preset = category >= 0 ? FindPresetIndexByID (collection, category, info.presetID) : -1;

    if (preset < 0 || ! FillPresetInfo (collection, category, preset, info))
        return finish (false);

    // The file: a user preset's or an edited copy; a factory file stays.
    const auto location = info.location;

    if (location.isNotEmpty() && (info.bIsEditedFactoryPreset || ! HasFactoryOriginal (location)))
        deleteUserFile (*this, location);

    bool isFactory = IsFactoryPresetFile (location);

    if (! isFactory && HasFactoryOriginal (location))
    {
        isFactory = true;
        info.location = MapToFactory (location);
    }

    {
        const juce::ScopedLock sl (dbLock);

        // Found again by id: another thread may have moved it meanwhile.
        const int c = FindCollection (info.collection);
        const int k = c >= 0 ? FindCategory (c, info.category, false) : -1;

        if (k < 0)
            return finish (false);

        auto& record = collections.getReference (c);
        auto categoryTree = record.presetTree.getChild (k);
        const int p = childIndexById (categoryTree, info.presetID);

        if (p < 0)
            return finish (false);

        if (isFactory)
        {
            auto node = categoryTree.getChild (p);
            node.setProperty (propFakeDeleted, true, nullptr);
            node.setProperty (propLocation, info.location, nullptr);
            info.bIsDeletedFactoryPreset = true;
            info.bIsEditedFactoryPreset = false;
        }
        else
        {
            // The category node stays, even when it is empty now.
            categoryTree.removeChild (p, nullptr);
        }

        record.bDirty = true;
    }

    if (broadcast)
        sendActionMessage ("pdb_update_everything");

    return finish (true);
}

bool PresetDB::DeleteCategory (int collection, int category)
{
    juce::String categoryName, collectionID;
    std::vector<NodeChange> changes;

    {
        const juce::ScopedLock sl (dbLock);

        if (! juce::isPositiveAndBelow (collection, collections.size()))
            return false;

        const auto& record = collections.getReference (collection);
        collectionID = record.collectionID;
        const auto categoryTree = record.presetTree.isValid() ? record.presetTree.getChild (category) : juce::ValueTree();
        categoryName = categoryTree.isValid() ? categoryTree.getType().toString() : juce::String();

        for (int p = categoryTree.getNumChildren(); --p >= 0;)
        {
            const auto node = categoryTree.getChild (p);
            changes.push_back ({ node.getType().toString(), node[propId].toString(), false, {} });
        }
    }

    // The decisions look at files: without the lock.
    const auto folder = categoryName.isNotEmpty() ? GetCategoryFolder (collection, category) : juce::String();

    for (auto& change : changes)
    {
        const auto fileName = change.type + presetSuffix;
        const auto path = folder.isNotEmpty() && IsUsableName (change.type) ? folder + "/" + fileName : juce::String();
        juce::String target;

        if (path.isNotEmpty() && IsFactoryPresetFile (path))
        {
            target = path;
        }
        else
        {
            target = HasFactoryOriginal (path) ? MapToFactory (path) : juce::String();
            deleteUserFile (*this, path);
        }

        if (target.isNotEmpty() && juce::File (target).existsAsFile())
        {
            change.fakeDelete = true;
            change.location = target;
        }
    }

    {
        const juce::ScopedLock sl (dbLock);
        int c = collection;

        if (! juce::isPositiveAndBelow (c, collections.size()) || collections.getReference (c).collectionID != collectionID)
        {
            c = -1;

            for (int i = 0; i < collections.size(); ++i)
                if (collections.getReference (i).collectionID == collectionID)
                    c = i;
        }

        if (c >= 0)
        {
            auto& record = collections.getReference (c);
            const int k = categoryName.isNotEmpty() && record.presetTree.isValid() ? childIndexByType (record.presetTree, categoryName) : -1;

            if (k >= 0)
            {
                auto categoryTree = record.presetTree.getChild (k);

                for (const auto& change : changes)
                {
                    const int p = childIndexById (categoryTree, change.id);

                    if (p < 0 || categoryTree.getChild (p).getType().toString() != change.type)
                        continue;

                    if (change.fakeDelete)
                    {
                        auto node = categoryTree.getChild (p);
                        node.setProperty (propFakeDeleted, true, nullptr);
                        node.setProperty (propLocation, change.location, nullptr);
                    }
                    else
                    {
                        categoryTree.removeChild (p, nullptr);
                    }
                }

                if (categoryTree.getNumChildren() == 0)
                    record.presetTree.removeChild (k, nullptr);
            }

            record.bDirty = true;
        }
    }

    sendActionMessage ("pdb_update_everything");
    return true;
}

void PresetDB::RestoreFactoryPreset (PresetInfo& info)
{
    if (info.location.isEmpty() || ! juce::File::isAbsolutePath (info.location) || ! juce::File (info.location).exists())
        return;

    const auto factory = MapToFactory (info.location);

    if (factory.isNotEmpty() && juce::File (factory).existsAsFile())
    {
        const auto oldPath = info.location;
        info.displayName = ReadPresetDisplayName (juce::File (factory));
        info.name = info.displayName;
        info.location = factory;
        info.bIsEditedFactoryPreset = false;
        info.bIsDeletedFactoryPreset = false;

        // The user's edited copy goes; the factory file itself never does.
        if (juce::File (oldPath) != juce::File (factory) && ! deleteUserFile (*this, oldPath))
            juce::Logger::writeToLog ("Failed to restore factory preset by deleting file " + oldPath);
    }

    AddOrUpdatePreset (info);
}

void PresetDB::RestoreCollectionFromFactory (const juce::String& name, bool stopAndRescan)
{
    juce::Logger::writeToLog ("PresetDB::RestoreCollectionFromFactory(" + name + ")");

    if (stopAndRescan && isThreadRunning())
    {
        const bool stopped = StopScanner (scannerStopTimeoutMs);
        juce::Logger::writeToLog ("PresetDB::RestoreCollectionFromFactory - scanner stopped: " + juce::String (stopped ? "true" : "false"));
    }

    struct Restore
    {
        juce::String category;
        NodeChange node;
        juce::String fileDate;
    };

    const int collection = FindCollection (name);
    std::vector<Restore> restores;
    juce::String collectionID;

    if (collection >= 0)
    {
        const auto copy = GetCollection (collection);
        collectionID = copy.collectionID;

        for (int k = 0; k < copy.presetTree.getNumChildren(); ++k)
        {
            const auto categoryTree = copy.presetTree.getChild (k);

            for (int p = categoryTree.getNumChildren(); --p >= 0;)
            {
                const auto node = categoryTree.getChild (p);
                PresetInfo info;

                // The record of exactly this node (ids are not trusted to be
                // unique across collection files).
                const int live = FindPresetIndexByID (collection, k, node[propId].toString());

                if (live < 0 || ! FillPresetInfo (collection, k, live, info))
                    info = {};

                if (IsFactoryPresetFile (info.location) && ! info.bIsDeletedFactoryPreset)
                    continue;

                const auto factory = MapToFactory (info.location);

                if (factory.isEmpty())
                    continue; // a user's own preset, or a factory file that is gone

                if (! info.bIsDeletedFactoryPreset)
                {
                    // Only a file the node itself records as the user's copy
                    // of that factory preset (same collection, category and
                    // file name, exactly) is ever deleted.
                    const auto recorded = node[propLocation].toString();

                    if (recorded != info.location || MapToUserFolder (factory) != recorded
                        || juce::File (recorded).getFileNameWithoutExtension() != node.getType().toString())
                        continue;

                    deleteUserFile (*this, recorded);
                }

                const juce::File factoryFile (factory);
                const auto time = factoryFile.existsAsFile() ? factoryFile.getLastModificationTime() : juce::Time();
                restores.push_back ({ categoryTree.getType().toString(),
                                      { node.getType().toString(), node[propId].toString(), false, factory },
                                      TimeToText (time) });
            }
        }
    }

    if (! restores.empty())
    {
        const juce::ScopedLock sl (dbLock);

        for (int c = 0; c < collections.size(); ++c)
        {
            auto& record = collections.getReference (c);

            if (record.collectionID != collectionID || ! record.presetTree.isValid())
                continue;

            for (const auto& restore : restores)
            {
                auto categoryTree = record.presetTree.getChild (childIndexByType (record.presetTree, restore.category));
                auto node = categoryTree.getChild (childIndexById (categoryTree, restore.node.id));

                if (! node.isValid() || node.getType().toString() != restore.node.type)
                    continue;

                node.setProperty (propIsFactory, false, nullptr);
                node.removeProperty (propFakeDeleted, nullptr);
                node.setProperty (propLocation, restore.node.location, nullptr);
                node.setProperty (propFileDate, restore.fileDate, nullptr);
            }

            record.bDirty = true;
        }
    }

    if (stopAndRescan)
        Rescan();
}

void PresetDB::RestoreAllFromFactory()
{
    juce::Logger::writeToLog ("PresetDB::RestoreAllFromFactory()");

    if (isThreadRunning())
    {
        const bool stopped = StopScanner (scannerStopTimeoutMs);
        juce::Logger::writeToLog ("PresetDB::RestoreAllFromFactory - scanner stopped: " + juce::String (stopped ? "true" : "false"));
    }

    for (int i = GetNumCollections(); --i >= 0;)
    {
        const auto name = GetCollectionName (i);

        if (name.isNotEmpty())
            RestoreCollectionFromFactory (name, false);
    }

    Rescan();
}
