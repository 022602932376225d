// Deleting presets and categories, and bringing factory presets back, on real
// folders with the real scanner: which files go, which stay, what the nodes
// hold afterwards, and that a later scan keeps it that way.

#include "PresetScannerTestSupport.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace halden::test;
using namespace halden::test::scanner;

namespace
{
class PresetDeleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factoryDeep = writePreset (db.factory(), "Halden Factory", "Bass", "Deep");
        factoryEdited = writePreset (db.factory(), "Halden Factory", "Bass", "Growl");
        writePreset (db.factory(), "Halden Factory", "Pads", "Air");
        ownInFactoryCollection = writePreset (db.user(), "Halden Factory", "Bass", "Mine");
        userSaw = writePreset (db.user(), "Mine", "Lead", "Saw");
        userSquare = writePreset (db.user(), "Mine", "Lead", "Square");
        ASSERT_TRUE (db.scan());

        // The user's edited copy of a factory preset, saved as the product saves it.
        PresetInfo edited;
        ASSERT_TRUE (findByKey ("Halden Factory/Bass/Growl", edited));
        editedCopy = writePreset (db.user(), "Halden Factory", "Bass", "Growl", "Growl Edited");
        edited.location = editedCopy.getFullPathName();
        edited.displayName = edited.name = "Growl Edited";
        db->AddOrUpdatePreset (edited);
        ASSERT_TRUE (db.scan());
        db.recorder.messages.clear();
    }

    bool findByKey (const juce::String& key, PresetInfo& info) const
    {
        const auto nodes = nodesOf (*db);
        const auto found = nodes.find (key);
        return found != nodes.end() && db->FindPresetByID (found->second.id, info);
    }

    Node node (const juce::String& key) const
    {
        const auto nodes = nodesOf (*db);
        const auto found = nodes.find (key);
        return found != nodes.end() ? found->second : Node {};
    }

    bool hasNode (const juce::String& key) const { return nodesOf (*db).count (key) != 0; }

    int countMessages (const juce::String& message)
    {
        pumpMessagesFor (50);
        return (int) std::count (db.recorder.messages.begin(), db.recorder.messages.end(), message);
    }

    Database db;
    juce::File factoryDeep, factoryEdited, ownInFactoryCollection, userSaw, userSquare, editedCopy;
};

TEST_F (PresetDeleteTest, DeletingEachKindOfPresetKeepsFactoryFilesAndHidesFactoryPresets)
{
    struct Row
    {
        const char* key;
        bool factory;               // fake-deleted (node kept) rather than removed
    };

    const Row rows[] = {
        { "Halden Factory/Bass/Deep", true },    // an unedited factory preset
        { "Halden Factory/Bass/Growl", true },   // an edited factory preset
        { "Halden Factory/Bass/Mine", false },   // a user's own preset in a factory collection
        { "Mine/Lead/Saw", false },              // a user's own preset
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.key);
        PresetInfo info;
        ASSERT_TRUE (findByKey (row.key, info));
        const auto id = info.presetID;
        const auto oldLocation = info.location;

        ASSERT_TRUE (db->DeletePreset (info, true));

        EXPECT_FALSE (juce::File (oldLocation).existsAsFile() && juce::File (oldLocation).isAChildOf (db.user()))
            << "a file in the user folder is deleted";

        if (row.factory)
        {
            const auto factoryFile = db.factory().getChildFile (juce::String (row.key) + "." + extension);
            EXPECT_TRUE (factoryFile.existsAsFile()) << "a factory file is never deleted";
            EXPECT_EQ (info.location, factoryFile.getFullPathName());
            EXPECT_TRUE (info.bIsDeletedFactoryPreset);
            EXPECT_EQ (info.presetID, id);
            EXPECT_TRUE (node (row.key).fakeDeleted);
            EXPECT_EQ (node (row.key).location, factoryFile.getFullPathName());
        }
        else
        {
            EXPECT_FALSE (hasNode (row.key));
            EXPECT_FALSE (info.bIsDeletedFactoryPreset);
        }
    }

    EXPECT_FALSE (editedCopy.existsAsFile());
    EXPECT_TRUE (factoryDeep.existsAsFile());
    EXPECT_TRUE (factoryEdited.existsAsFile());
    EXPECT_FALSE (ownInFactoryCollection.existsAsFile());
    EXPECT_FALSE (userSaw.existsAsFile());
    EXPECT_TRUE (userSquare.existsAsFile());
    EXPECT_EQ (countMessages ("pdb_update_everything"), 4);

    // A later scan keeps the deletions: fake-deleted presets stay hidden,
    // the category of a deleted user preset stays while it holds others.
    ASSERT_TRUE (db.scan());
    EXPECT_TRUE (node ("Halden Factory/Bass/Deep").fakeDeleted);
    EXPECT_TRUE (node ("Halden Factory/Bass/Growl").fakeDeleted);
    EXPECT_FALSE (hasNode ("Halden Factory/Bass/Mine"));
    EXPECT_FALSE (hasNode ("Mine/Lead/Saw"));
    EXPECT_TRUE (hasNode ("Mine/Lead/Square"));

    // The record the lists use says so too.
    PresetInfo deep;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Deep", deep));
    EXPECT_TRUE (deep.bIsDeletedFactoryPreset);
}

TEST_F (PresetDeleteTest, DeleteWithoutBroadcastAndOfAPresetNoLongerThereChangeNothingElse)
{
    PresetInfo square;
    ASSERT_TRUE (findByKey ("Mine/Lead/Square", square));
    ASSERT_TRUE (db->DeletePreset (square, false));
    EXPECT_EQ (countMessages ("pdb_update_everything"), 0);
    EXPECT_FALSE (userSquare.existsAsFile());

    // Again: the record is no longer in the database.
    writePreset (db.user(), "Mine", "Lead", "Square");
    const auto before = nodesOf (*db);
    EXPECT_FALSE (db->DeletePreset (square, true));
    EXPECT_TRUE (userSquare.existsAsFile()) << "a file of the same path that the database does not know stays";
    EXPECT_EQ (nodesOf (*db).size(), before.size());
    EXPECT_EQ (countMessages ("pdb_update_everything"), 0);

    // A record whose location names a file outside the preset folders never
    // deletes that file.
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("keep." + extension);
    ASSERT_TRUE (outside.replaceWithText ("x"));
    PresetInfo saw;
    ASSERT_TRUE (findByKey ("Mine/Lead/Saw", saw));
    {
        const juce::ScopedLock sl (db->GetLock());
        auto record = db->GetCollection (db->FindCollection ("Mine"));
        record.presetTree.getChildWithName ("Lead").getChildWithName ("Saw").setProperty ("location", outside.getFullPathName(), nullptr);
        db->SetCollection (db->FindCollection ("Mine"), record);
    }
    ASSERT_TRUE (db->DeletePreset (saw, true));
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (userSaw.existsAsFile());
}

TEST_F (PresetDeleteTest, DeletingCategories)
{
    struct Row
    {
        const char* collection;
        const char* category;
        bool categoryStays;
        juce::StringArray fakeDeleted, removed;
    };

    const Row rows[] = {
        // Only user presets: files and node go.
        { "Mine", "Lead", false, {}, { "Mine/Lead/Saw", "Mine/Lead/Square" } },
        // Factory presets inside (one edited, one the user's own): the node
        // stays with every factory preset fake-deleted.
        { "Halden Factory", "Bass", true, { "Halden Factory/Bass/Deep", "Halden Factory/Bass/Growl" }, { "Halden Factory/Bass/Mine" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.category);
        const int c = db->FindCollection (row.collection);
        const int k = db->FindCategory (c, row.category, false);
        ASSERT_GE (k, 0);
        db.recorder.messages.clear();

        ASSERT_TRUE (db->DeleteCategory (c, k));
        EXPECT_EQ (countMessages ("pdb_update_everything"), 1);
        EXPECT_EQ (db->FindCategory (c, row.category, false) >= 0, row.categoryStays);

        for (const auto& key : row.fakeDeleted)
        {
            EXPECT_TRUE (node (key).fakeDeleted) << key;
            EXPECT_TRUE (db.factory().getChildFile (key + "." + extension).existsAsFile()) << key;
            EXPECT_EQ (node (key).location, db.factory().getChildFile (key + "." + extension).getFullPathName());
        }

        for (const auto& key : row.removed)
        {
            EXPECT_FALSE (hasNode (key)) << key;
            EXPECT_FALSE (db.user().getChildFile (key + "." + extension).exists()) << key;
        }
    }

    EXPECT_FALSE (editedCopy.existsAsFile());
    EXPECT_TRUE (hasNode ("Halden Factory/Pads/Air"));

    // Out of range: a collection index is refused silently, a category index
    // stores the collection back unchanged and still tells the lists.
    db.recorder.messages.clear();
    EXPECT_FALSE (db->DeleteCategory (db->GetNumCollections(), 0));
    EXPECT_EQ (countMessages ("pdb_update_everything"), 0);
    const auto before = nodesOf (*db).size();
    EXPECT_TRUE (db->DeleteCategory (db->FindCollection ("Halden Factory"), 99));
    EXPECT_EQ (countMessages ("pdb_update_everything"), 1);
    EXPECT_EQ (nodesOf (*db).size(), before);
}

TEST_F (PresetDeleteTest, RestoringOnePresetTheCollectionAndEverything)
{
    // One edited factory preset back: the copy goes, the record points at the factory file.
    PresetInfo growl;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Growl", growl));
    ASSERT_TRUE (growl.bIsEditedFactoryPreset);
    db->RestoreFactoryPreset (growl);
    EXPECT_FALSE (editedCopy.existsAsFile());
    EXPECT_TRUE (factoryEdited.existsAsFile());
    EXPECT_EQ (growl.location, factoryEdited.getFullPathName());
    EXPECT_EQ (growl.displayName, "Growl");
    EXPECT_FALSE (growl.bIsEditedFactoryPreset);
    EXPECT_EQ (node ("Halden Factory/Bass/Growl").location, factoryEdited.getFullPathName());

    // Delete two factory presets (one edited again), then restore the collection.
    editedCopy = writePreset (db.user(), "Halden Factory", "Bass", "Growl", "Growl Edited");
    ASSERT_TRUE (db.scan());
    PresetInfo deep, own;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Deep", deep));
    ASSERT_TRUE (db->DeletePreset (deep, true));
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Mine", own));
    const auto ownId = own.presetID;
    EXPECT_TRUE (node ("Halden Factory/Bass/Deep").fakeDeleted);

    ScannerLog log;
    db->RestoreCollectionFromFactory ("Halden Factory", true);
    EXPECT_TRUE (log.contains ("PresetDB::RestoreCollectionFromFactory(Halden Factory)"));
    EXPECT_FALSE (node ("Halden Factory/Bass/Deep").fakeDeleted);
    EXPECT_EQ (node ("Halden Factory/Bass/Deep").location, factoryDeep.getFullPathName());
    EXPECT_FALSE (editedCopy.existsAsFile()) << "the edited copy goes";
    EXPECT_EQ (node ("Halden Factory/Bass/Growl").location, factoryEdited.getFullPathName());
    EXPECT_TRUE (ownInFactoryCollection.existsAsFile()) << "a user's own preset stays";
    EXPECT_EQ (node ("Halden Factory/Bass/Mine").id, ownId);
    ASSERT_TRUE (db.idle());

    // After the scan the restore asked for, the presets are factory presets again.
    EXPECT_TRUE (node ("Halden Factory/Bass/Deep").isFactory);
    EXPECT_TRUE (node ("Halden Factory/Bass/Growl").isFactory);
    PresetInfo restored;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Deep", restored));
    EXPECT_FALSE (restored.bIsDeletedFactoryPreset);

    // Everything: collections last to first, then a scan, also when none ran.
    ASSERT_TRUE (findByKey ("Halden Factory/Pads/Air", deep));
    ASSERT_TRUE (db->DeletePreset (deep, true));
    ASSERT_TRUE (db.idle());
    const int scansBefore = log.count ("Scanning for FACTORY PRESETS");
    db->RestoreAllFromFactory();
    EXPECT_TRUE (log.contains ("PresetDB::RestoreAllFromFactory()"));
    EXPECT_FALSE (node ("Halden Factory/Pads/Air").fakeDeleted);
    ASSERT_TRUE (db.idle());
    EXPECT_GT (log.count ("Scanning for FACTORY PRESETS"), scansBefore);
}

TEST_F (PresetDeleteTest, RestoringKeepsAUserPresetNamedLikeAFactoryPresetInOtherLetterCase)
{
    // The user's own "growl" and "DEEP" in the factory collection's Bass
    // category, saved as the product saves a preset.
    juce::StringArray ids;
    juce::Array<juce::File> own;

    for (const auto* name : { "growl", "DEEP" })
    {
        const auto file = writePreset (db.user(), "Halden Factory", "Bass", name);
        PresetInfo info;
        info.collection = "Halden Factory";
        info.category = "Bass";
        info.name = info.displayName = name;
        info.location = file.getFullPathName();
        info.presetType = 2;
        db->AddOrUpdatePreset (info);
        EXPECT_FALSE (info.bIsEditedFactoryPreset) << name << " is no copy of a factory preset";
        ids.add (info.presetID);
        own.add (file);
    }

    ASSERT_TRUE (db.scan());

    for (const auto* name : { "growl", "DEEP" })
    {
        PresetInfo info;
        ASSERT_TRUE (findByKey (juce::String ("Halden Factory/Bass/") + name, info));
        EXPECT_FALSE (info.bIsEditedFactoryPreset) << name;
    }

    EXPECT_FALSE (db->HasFactoryOriginal (own[0].getFullPathName()));
    EXPECT_EQ (db->MapToFactory (own[1].getFullPathName()), juce::String());

    // Both restores: the edited copy of "Growl" goes, the user's own presets stay.
    db->RestoreCollectionFromFactory ("Halden Factory", true);
    ASSERT_TRUE (db.idle());
    EXPECT_FALSE (editedCopy.existsAsFile());
    EXPECT_TRUE (own[0].existsAsFile());
    EXPECT_TRUE (own[1].existsAsFile());

    editedCopy = writePreset (db.user(), "Halden Factory", "Bass", "Growl", "Growl Edited");
    ASSERT_TRUE (db.scan());
    db->RestoreAllFromFactory();
    ASSERT_TRUE (db.idle());
    EXPECT_FALSE (editedCopy.existsAsFile());
    EXPECT_TRUE (own[0].existsAsFile());
    EXPECT_TRUE (own[1].existsAsFile());

    for (int i = 0; i < 2; ++i)
    {
        const auto key = "Halden Factory/Bass/" + own[i].getFileNameWithoutExtension();
        SCOPED_TRACE (key);
        EXPECT_EQ (node (key).id, ids[i]);
        EXPECT_EQ (node (key).location, own[i].getFullPathName());
        EXPECT_FALSE (node (key).isFactory);
    }

    EXPECT_EQ (node ("Halden Factory/Bass/Growl").location, factoryEdited.getFullPathName());
    EXPECT_EQ (node ("Halden Factory/Bass/Deep").location, factoryDeep.getFullPathName());
}

TEST_F (PresetDeleteTest, RestoringAPresetWhoseFactoryFileIsGoneDeletesNothing)
{
    PresetInfo growl;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Growl", growl));
    ASSERT_TRUE (factoryEdited.deleteFile());
    const auto before = growl;

    db->RestoreFactoryPreset (growl);
    EXPECT_TRUE (editedCopy.existsAsFile());
    EXPECT_EQ (growl.location, before.location);
    EXPECT_EQ (node ("Halden Factory/Bass/Growl").location, editedCopy.getFullPathName());

    // A record that names a factory file itself never deletes it.
    PresetInfo deep;
    ASSERT_TRUE (findByKey ("Halden Factory/Bass/Deep", deep));
    db->RestoreFactoryPreset (deep);
    EXPECT_TRUE (factoryDeep.existsAsFile());
}
} // namespace
