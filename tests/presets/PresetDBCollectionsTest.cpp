// Collections and their ".presetdb" files: the round trip through Save and
// Load, damaged files, lookups and record updates.
#include "PresetDBFixture.h"

#include "core/SafeFileIO.h"
#include "core/formats/SafeValueTreeReader.h"
#include "support/LogCapture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using halden::test::LogCapture;

// Gives a 32-digit lower-case hex id, the length of the ids the database makes for new
// collections. idOf (10) is thirty zeros followed by "0a", so different numbers give different
// ids.
juce::String idOf (int n)
{
    return juce::String::toHexString (n).paddedLeft ('0', 32);
}

// Adds two helpers to the shared fixture: one puts a preset both on disk and in the database, the
// other reads a file back for byte comparison. The tests set up records with the first and then
// look at the database, the folders or the log.
class PresetDBCollections : public halden::test::PresetDBFixture
{
protected:
    /** Writes a user preset file and records it as a save does. */
    PresetInfo addUserPreset (PresetDB& db, const juce::String& collection, const juce::String& category,
                              const juce::String& name, const juce::String& id, int type = 1)
    {
        // The file is written before the record is handed over, because the record needs the
        // file's path and the node's date is later compared with the file's modification time. The
        // returned record is the one AddOrUpdatePreset has had its hands on, and that call can
        // change it.
        PresetInfo info;
        info.collection = collection;
        info.category = category;
        info.name = info.displayName = name;
        info.presetID = id;
        info.presetType = type;
        info.keywords = "warm";
        // The folder takes the legal form of the collection name, so "Shared: Set" lands in
        // "Shared Set". The database derives its folder name the same way; a folder with another
        // spelling would not belong to the collection.
        info.location = writePreset (userFolder, juce::File::createLegalFileName (collection), category, name, name, type)
                            .getFullPathName();
        db.AddOrUpdatePreset (info);
        return info;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }
};

// One database writes, a second one loads from the same folders, and the records of both are
// compared. Only what reached the disk can make them equal.
TEST_F (PresetDBCollections, RoundTripThroughSaveAndLoad)
{
    auto first = makeDB();
    addUserPreset (*first, "Mine", "Bass", "Deep", idOf (1));
    addUserPreset (*first, "Mine", "Bass", "Round", idOf (2), 0);
    addUserPreset (*first, "Mine", "Lead", "Saw", idOf (3));
    addUserPreset (*first, "Shared: Set", "Pad", "Air", idOf (4));
    // Four presets give two collections, since three of them share "Mine".
    ASSERT_EQ (first->GetNumCollections(), 2);

    EXPECT_TRUE (first->Save (true));
    EXPECT_TRUE (userFolder.getChildFile ("Mine.presetdb").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Shared Set.presetdb").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Favorites-And-Recents.xml").existsAsFile());

    // The file holds the one tree of the collection.
    const auto bytes = bytesOf (userFolder.getChildFile ("Mine.presetdb"));
    // Reads the file with the tree reader directly rather than through PresetDB, so the layout on
    // disk is checked apart from the loading code.
    const auto root = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::presetDatabase);
    ASSERT_TRUE (root.hasType ("Collection"));
    EXPECT_EQ (root.getNumProperties(), 2);
    EXPECT_EQ (root.getPropertyName (0).toString(), "Collection_ID");
    EXPECT_EQ (root.getPropertyName (1).toString(), "Collection_Name");
    EXPECT_EQ (root["Collection_Name"].toString(), "Mine");
    ASSERT_EQ (root.getNumChildren(), 1);
    EXPECT_TRUE (root.getChild (0).hasType ("Collection_PresetTree"));

    // A fresh database knows nothing of the first one's memory. The log capture has to exist
    // before Load, or the enter line would be missed.
    auto second = makeDB();
    LogCapture log;
    EXPECT_TRUE (second->Load());
    EXPECT_TRUE (log.contains ("PresetDB::Load() enter"));
    EXPECT_TRUE (log.contains ("PresetDB::Load() exit"));

    for (const auto* name : { "Mine", "Shared: Set" })
    {
        // The index is looked up by name in each database, because the order after a load need not
        // be the order in which the collections were added.
        SCOPED_TRACE (name);
        const auto a = first->GetCollection (first->FindCollection (name));
        const int index = second->FindCollection (name);
        ASSERT_GE (index, 0);
        const auto b = second->GetCollection (index);
        EXPECT_EQ (b.collectionID, a.collectionID);
        EXPECT_EQ (b.folderName, a.folderName);
        EXPECT_EQ (b.dbFile, a.dbFile);
        EXPECT_FALSE (b.bDirty);
        EXPECT_TRUE (b.presetTree.isEquivalentTo (a.presetTree));
        // The preset tree must come out detached from the "Collection" root it was read under. A
        // ValueTree has one parent at a time, so a tree still attached could not be placed under
        // another root cleanly.
        EXPECT_FALSE (b.presetTree.getParent().isValid());
    }

    // "User Presets" always exists after a load, with its folder.
    EXPECT_GE (second->FindCollection ("User Presets"), 0);
    EXPECT_TRUE (userFolder.getChildFile ("User Presets").isDirectory());

    // Save without collections leaves their files alone.
    const auto before = bytesOf (userFolder.getChildFile ("Mine.presetdb"));
    // Deleting the favorites file first makes its return proof that Save (false) wrote it.
    userFolder.getChildFile ("Favorites-And-Recents.xml").deleteFile();
    // Blanks the record in memory, so that a save which did write collections would be noticed as
    // changed bytes in "Mine.presetdb".
    second->SetCollection (second->FindCollection ("Mine"), {});
    // The result is false here even though the favorites file is written, so it can't be read as
    // "nothing was saved".
    EXPECT_FALSE (second->Save (false));
    EXPECT_EQ (bytesOf (userFolder.getChildFile ("Mine.presetdb")), before);
    EXPECT_TRUE (userFolder.getChildFile ("Favorites-And-Recents.xml").existsAsFile());
}

// Puts one good file among several damaged ones and loads them together. Each damaged file must be
// logged by its full path and removed, without stopping the load or costing the good collection
// its preset.
TEST_F (PresetDBCollections, DamagedCollectionFilesAreLoggedAndDeleted)
{
    {
        // The inner block ends the writer's life before the damaged files are laid down, so its
        // save can't mix with them.
        auto writer = makeDB();
        addUserPreset (*writer, "Good", "Bass", "Deep", idOf (1));
        ASSERT_TRUE (writer->Save (true));
    }

    const auto good = bytesOf (userFolder.getChildFile ("Good.presetdb"));

    const auto treeBytes = [] (const juce::ValueTree& tree)
    {
        // Gives the tree's plain binary form, so the cases below are well-formed streams and fail
        // for their content alone.
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };

    // Builds a collection that is right except for what the caller changes: an unusable name, or
    // the missing preset tree when withTree is false.
    const auto collection = [] (const juce::String& name, bool withTree)
    {
        juce::ValueTree root ("Collection");
        root.setProperty ("Collection_ID", idOf (9), nullptr);
        root.setProperty ("Collection_Name", name, nullptr);

        if (withTree)
            root.appendChild (juce::ValueTree ("Collection_PresetTree"), nullptr);

        return root;
    };

    // Has a usable name and a preset tree, which leaves the root's type as the only thing to
    // object to.
    juce::ValueTree wrongRoot ("main");
    wrongRoot.setProperty ("Collection_Name", "Wrong", nullptr);
    wrongRoot.appendChild (juce::ValueTree ("Collection_PresetTree"), nullptr);

    const unsigned char hugeCount[] = { 'C', 'o', 'l', 'l', 'e', 'c', 't', 'i', 'o', 'n', 0, 4, 0xff, 0xff, 0xff, 0x7f };

    struct Case
    {
        const char* file;
        juce::MemoryBlock bytes;
    };

    // Each entry fails for its own reason, from cut-off bytes to content that parses but can't be
    // a collection. The name ".." matters because, used as a folder name, it would lead to the
    // parent of the user folder.
    const Case cases[] = {
        { "Truncated.presetdb", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "Empty.presetdb", {} },
        { "Huge.presetdb", juce::MemoryBlock (hugeCount, sizeof (hugeCount)) },
        { "Wrong.presetdb", treeBytes (wrongRoot) },
        { "NoTree.presetdb", treeBytes (collection ("NoTree", false)) },
        { "NoName.presetdb", treeBytes (collection ("", true)) },
        { "DotDot.presetdb", treeBytes (collection ("..", true)) },
        { "Text.presetdb", juce::MemoryBlock ("hello", 5) },
    };

    for (const auto& c : cases)
    {
        // (replaceWithData deletes the file for no bytes)
        const auto file = userFolder.getChildFile (c.file);
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        ASSERT_TRUE (file.existsAsFile());
    }

    const auto folderLikeAFile = userFolder.getChildFile ("Folder.presetdb");
    // createDirectory makes missing parents too, so this one call creates "Folder.presetdb" as a
    // folder with something in it. It matches the file suffix but must survive the clean-up.
    ASSERT_TRUE (folderLikeAFile.getChildFile ("inside").createDirectory());

    auto db = makeDB();
    LogCapture log;
    EXPECT_TRUE (db->Load());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        EXPECT_FALSE (userFolder.getChildFile (c.file).exists());
        EXPECT_TRUE (log.contains ("damaged collection file " + userFolder.getChildFile (c.file).getFullPathName()));
    }

    EXPECT_TRUE (folderLikeAFile.isDirectory());
    // What remains is "Good" and the "User Presets" collection that a load adds after the
    // collections it read.
    EXPECT_EQ (db->GetNumCollections(), 2);
    EXPECT_EQ (db->GetCollectionName (0), "Good");
    EXPECT_EQ (db->GetNumPresetsInCollection (0), 1);
    EXPECT_EQ (db->GetCollectionName (1), "User Presets");
}

// Loads two files that both stay under the byte cap. The large but ordinary library must come
// through whole, while the smaller-looking one with too many trees must be refused, which shows
// that the two limits work separately.
TEST_F (PresetDBCollections, AFileOverItsBudgetIsRefusedAndTensOfThousandsOfPresetsLoad)
{
    const auto treeBytes = [] (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };

    // A library of 60,000 presets in 120 categories, as the database writes it.
    constexpr int numPresets = 60000;
    // The finished library has 60,122 trees: the root, the preset tree, 120 categories and 60,000
    // presets. That total has to stay within the reader's tree budget for the load to succeed.
    juce::ValueTree library ("Collection");
    library.setProperty ("Collection_ID", idOf (7), nullptr);
    library.setProperty ("Collection_Name", "Library", nullptr);
    juce::ValueTree presets ("Collection_PresetTree");

    // 60000 / 500 gives 120 categories. The running number is c * 500 + i, so c = 3 and i = 7 make
    // "Preset 1507", and no name occurs twice in the library.
    for (int c = 0; c < numPresets / 500; ++c)
    {
        juce::ValueTree category ("Category " + juce::String (c));

        for (int i = 0; i < 500; ++i)
        {
            const auto name = "Preset " + juce::String (c * 500 + i);
            juce::ValueTree preset (name);
            // Starting at 1000 keeps the preset ids clear of idOf (7) and idOf (8), which the two
            // collections use.
            preset.setProperty ("id", idOf (1000 + c * 500 + i), nullptr);
            preset.setProperty ("presetType", 1, nullptr);
            preset.setProperty ("optionalKeywords", "warm", nullptr);
            preset.setProperty ("displayName", name, nullptr);
            preset.setProperty ("preset_File_Version", 3, nullptr);
            // None of these preset files is written. The count expected after the load therefore
            // rests on the database file alone.
            preset.setProperty ("location", userFolder.getChildFile ("Library").getChildFile (category.getType().toString())
                                                .getChildFile (name + ".haldenpreset").getFullPathName(), nullptr);
            preset.setProperty ("file_date", "20260115T101010.000+0100", nullptr);
            preset.setProperty ("isfactorypreset", false, nullptr);
            category.appendChild (preset, nullptr);
        }

        presets.appendChild (category, nullptr);
    }

    library.appendChild (presets, nullptr);
    const auto libraryBytes = treeBytes (library);
    // Makes sure the library is below the byte cap; otherwise a failed load would say nothing
    // about the number of presets.
    ASSERT_LT ((juce::int64) libraryBytes.getSize(), PresetDB::maxCollectionFileBytes);
    ASSERT_TRUE (userFolder.getChildFile ("Library.presetdb").replaceWithData (libraryBytes.getData(), libraryBytes.getSize()));

    // One category of as many empty presets as the budget has trees: a few
    // MB, far inside the size cap.
    juce::MemoryOutputStream wide;
    // Writes the stream field by field instead of building that many ValueTree objects. Each tree
    // is its type, the number of properties, the properties, the number of children and then the
    // children, so a count must match what follows it.
    wide.writeString ("Collection");
    wide.writeCompressedInt (2);
    wide.writeString ("Collection_ID");
    juce::var (idOf (8)).writeToStream (wide);
    wide.writeString ("Collection_Name");
    juce::var ("Wide").writeToStream (wide);
    wide.writeCompressedInt (1);
    wide.writeString ("Collection_PresetTree");
    wide.writeCompressedInt (0);
    wide.writeCompressedInt (1);
    wide.writeString ("Cat");
    wide.writeCompressedInt (0);
    // The root, the preset tree and "Cat" count as well, so the file holds maxTrees + 3 trees and
    // goes over the budget by three.
    const auto numWide = (int) SafeValueTreeReader::Budgets::presetDatabase.maxTrees;
    wide.writeCompressedInt (numWide);

    for (int i = 0; i < numWide; ++i)
    {
        // An empty preset takes four bytes: "a" with its terminating zero, then one byte each for
        // no properties and no children.
        wide.writeString ("a");
        wide.writeCompressedInt (0);
        wide.writeCompressedInt (0);
    }

    const auto wideFile = userFolder.getChildFile ("Wide.presetdb");
    // Being below the byte cap is what ties the refusal to the number of trees, as the log line
    // checked after the load confirms.
    ASSERT_LT ((juce::int64) wide.getDataSize(), PresetDB::maxCollectionFileBytes);
    ASSERT_TRUE (wideFile.replaceWithData (wide.getData(), wide.getDataSize()));

    auto db = makeDB();
    LogCapture log;
    EXPECT_TRUE (db->Load());

    EXPECT_TRUE (log.contains ("Refused to read a preset database: it holds more than "
                               + juce::String (SafeValueTreeReader::Budgets::presetDatabase.maxTrees) + " trees"));
    EXPECT_TRUE (log.contains ("damaged collection file " + wideFile.getFullPathName()));
    EXPECT_FALSE (wideFile.exists());

    ASSERT_EQ (db->GetNumCollections(), 2);
    EXPECT_EQ (db->GetCollectionName (0), "Library");
    EXPECT_EQ (db->GetNumPresetsInCollection (0), numPresets);
    EXPECT_EQ (db->GetCollectionName (1), "User Presets");
}

// Contrasts the two ways to get or add a collection: GetOrAddCollection treats names with the same
// folder form as one collection, while GetOrAddCollectionByName compares the names themselves.
TEST_F (PresetDBCollections, CollectionsByFolderNameAndByName)
{
    auto db = makeDB();
    const int withColon = db->GetOrAddCollection ("Pads: Soft");
    ASSERT_EQ (withColon, 0);
    // "Pads: Soft" and "Pads Soft" share the folder "Pads Soft", so the first collection is
    // returned and keeps its name. A second one would have to share its folder and database file.
    EXPECT_EQ (db->GetOrAddCollection ("Pads Soft"), withColon);
    EXPECT_EQ (db->GetCollectionName (withColon), "Pads: Soft");

    const auto record = db->GetCollection (withColon);
    EXPECT_EQ (record.folderName, "Pads Soft");
    EXPECT_EQ (record.dbFile, userFolder.getChildFile ("Pads Soft.presetdb").getFullPathName());
    EXPECT_TRUE (record.bDirty);
    EXPECT_TRUE (record.presetTree.hasType ("Collection_PresetTree"));
    EXPECT_EQ (record.collectionID.length(), 32);
    EXPECT_TRUE (record.collectionID.containsOnly ("0123456789abcdef"));
    EXPECT_TRUE (userFolder.getChildFile ("Pads Soft").isDirectory());

    // By name the exact collection name counts.
    EXPECT_EQ (db->GetOrAddCollectionByName ("Pads: Soft"), withColon);
    EXPECT_EQ (db->GetOrAddCollectionByName ("Keys"), 1);

    // Records handed out and stored back are copies.
    auto copy = db->GetCollection (1);
    // Copying a ValueTree object only copies a reference to shared data. The database must
    // therefore copy the tree in depth when handing it out, or this append would already show up
    // as a category.
    copy.presetTree.appendChild (juce::ValueTree ("Cat"), nullptr);
    EXPECT_EQ (db->GetNumCategories (1), 0);
    db->SetCollection (1, copy);
    // The same holds on the way in: the count stays at 1 because the stored tree no longer shares
    // data with copy.
    copy.presetTree.appendChild (juce::ValueTree ("Other"), nullptr);
    EXPECT_EQ (db->GetNumCategories (1), 1);

    // The save puts "Keys.presetdb" on disk, so that its removal together with the collection can
    // be seen.
    ASSERT_TRUE (db->Save (true));
    EXPECT_TRUE (userFolder.getChildFile ("Keys.presetdb").existsAsFile());
    db->RemoveCollection ("Keys");
    EXPECT_EQ (db->GetNumCollections(), 1);
    EXPECT_FALSE (userFolder.getChildFile ("Keys.presetdb").exists());
}

// Works on a small fixed layout: collection A has Bass with Deep and Round, and Lead with Saw;
// collection B has Bass with Twin. Indices follow the order of adding, and the later steps edit
// Deep's node to exercise the search for its file.
TEST_F (PresetDBCollections, LookupsAndRecords)
{
    auto db = makeDB();
    addUserPreset (*db, "A", "Bass", "Deep", idOf (1));
    addUserPreset (*db, "A", "Bass", "Round", idOf (2), 0);
    addUserPreset (*db, "A", "Lead", "Saw", idOf (3));
    // Twin deliberately gets the same id as Saw, for the check on which collection wins.
    addUserPreset (*db, "B", "Bass", "Twin", idOf (3));

    EXPECT_EQ (db->FindCollection ("A"), 0);
    // Collection names are compared with case.
    EXPECT_EQ (db->FindCollection ("a"), -1);
    EXPECT_EQ (db->GetNumCategories (0), 2);
    EXPECT_EQ (db->GetCategoryName (0, 1), "Lead");
    EXPECT_EQ (db->FindCategory (0, "Lead", false), 1);
    EXPECT_EQ (db->FindCategory (0, "Keys", false), -1);
    EXPECT_EQ (db->GetNumPresetsInCategory (0, 0), 2);
    EXPECT_EQ (db->GetNumPresetsInCollection (0), 3);
    EXPECT_EQ (db->FindPresetIndexByID (0, 0, idOf (2)), 1);
    EXPECT_EQ (db->FindPresetIndexByName (0, 0, "Round"), 1);
    EXPECT_EQ (db->GetCategoryFolder (0, 1), userFolder.getChildFile ("A/Lead").getFullPathName());

    // Anything out of range gives nothing.
    for (const int bad : { -1, 2, 100 })
    {
        // The value 2 is exactly one past the end in each place it is used: there are two
        // collections, two categories in A and two presets in A's Bass.
        SCOPED_TRACE (bad);
        EXPECT_EQ (db->GetCollectionName (bad), "");
        EXPECT_EQ (db->GetNumCategories (bad), 0);
        EXPECT_EQ (db->GetCategoryName (bad, 0), "");
        EXPECT_EQ (db->GetCategoryName (0, bad), "");
        EXPECT_EQ (db->GetNumPresetsInCategory (0, bad), 0);
        EXPECT_EQ (db->GetNumPresetsInCollection (bad), 0);
        EXPECT_EQ (db->FindCategory (bad, "Bass", true), -1);
        EXPECT_EQ (db->FindPresetIndexByID (0, bad, idOf (1)), -1);
        EXPECT_EQ (db->GetCategoryFolder (bad, 0), "");
        EXPECT_EQ (db->GetCategoryFolder (0, bad), "");
        PresetInfo info;
        EXPECT_FALSE (db->FillPresetInfo (0, 0, bad, info));
        EXPECT_FALSE (db->FillPresetInfo (bad, 0, 0, info));
        // Failed calls must leave the caller's record as it was, here still equal to a new one.
        EXPECT_TRUE (info == PresetInfo());
    }

    // The lower collection wins for a shared id.
    PresetInfo info;
    ASSERT_TRUE (db->FindPresetByID (idOf (3), info));
    EXPECT_EQ (info.collection, "A");
    EXPECT_EQ (info.category, "Lead");
    EXPECT_EQ (info.name, "Saw");
    EXPECT_EQ (info.keywords, "warm");
    EXPECT_EQ (info.location, userFolder.getChildFile ("A/Lead/Saw.haldenpreset").getFullPathName());
    EXPECT_FALSE (info.bIsEditedFactoryPreset);
    EXPECT_FALSE (db->FindPresetByID (idOf (77), info));
    // A failed search also leaves the earlier result in place, so callers have to go by the
    // returned bool and not by the record's content.
    EXPECT_EQ (info.name, "Saw");

    // Type 0 reads as 2.
    ASSERT_TRUE (db->FillPresetInfo (0, 0, 1, info));
    EXPECT_EQ (info.presetType, 2);

    // A node without a display name, with a stale location: the user file of
    // its name, else the factory twin, else nothing.
    auto record = db->GetCollection (0);
    // node refers to the data inside record, so changes to it show in record.presetTree. The
    // database sees them only once SetCollection stores the record again.
    auto node = record.presetTree.getChild (0).getChild (0);
    node.removeProperty ("displayName", nullptr);
    node.setProperty ("location", "/nowhere/Deep.haldenpreset", nullptr);
    db->SetCollection (0, record);

    ASSERT_TRUE (db->FillPresetInfo (0, 0, 0, info));
    EXPECT_EQ (info.name, "Deep");
    EXPECT_EQ (info.displayName, "Deep");
    EXPECT_EQ (info.location, userFolder.getChildFile ("A/Bass/Deep.haldenpreset").getFullPathName());

    // With the user file gone, the search moves on to the factory folder. The user file has to go
    // first because it takes precedence.
    ASSERT_TRUE (userFolder.getChildFile ("A/Bass/Deep.haldenpreset").deleteFile());
    const auto factoryTwin = writePreset (factoryFolder, "A", "Bass", "Deep", "Deep");
    ASSERT_TRUE (db->FillPresetInfo (0, 0, 0, info));
    EXPECT_EQ (info.location, factoryTwin.getFullPathName());
    EXPECT_FALSE (info.bIsEditedFactoryPreset);

    ASSERT_TRUE (factoryTwin.deleteFile());
    // The preset is still reported when no file is found; an empty location is the only sign of
    // it.
    ASSERT_TRUE (db->FillPresetInfo (0, 0, 0, info));
    EXPECT_EQ (info.location, "");

    // A stored location outside both preset folders is not taken.
    const auto outside = writePreset (home.getHome(), "A", "Bass", "Deep", "Deep");
    node.setProperty ("location", outside.getFullPathName(), nullptr);
    db->SetCollection (0, record);
    ASSERT_TRUE (db->FillPresetInfo (0, 0, 0, info));
    EXPECT_EQ (info.location, "");
}

TEST_F (PresetDBCollections, AddOrUpdatePreset)
{
    auto db = makeDB();

    // New collection and category, appended at the end.
    const auto first = addUserPreset (*db, "Mine", "Bass", "Deep", idOf (1));
    addUserPreset (*db, "Mine", "Keys", "Bell", idOf (2));
    ASSERT_EQ (db->FindCollection ("Mine"), 0);
    EXPECT_EQ (db->GetCategoryName (0, 1), "Keys");

    const auto record = db->GetCollection (0);
    EXPECT_TRUE (record.bDirty);
    const auto node = record.presetTree.getChild (0).getChild (0);
    EXPECT_EQ (node.getType().toString(), "Deep");

    const char* order[] = { "presetType", "optionalKeywords", "id", "preset_File_Version", "displayName", "isfactorypreset",
                            "location", "file_date" };
    // This has to stop the test on a mismatch, because the loop below indexes order by the node's
    // own property count.
    ASSERT_EQ (node.getNumProperties(), (int) std::size (order));

    for (int i = 0; i < node.getNumProperties(); ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), order[i]);

    EXPECT_EQ (node["location"].toString(), first.location);
    // Both times are cut to whole seconds: 12,345 ms and 12,000 ms both become 12 and count as
    // equal.
    EXPECT_EQ (PresetDB::TextToTime (node["file_date"].toString()).toMilliseconds() / 1000,
               juce::File (first.location).getLastModificationTime().toMilliseconds() / 1000);

    // Saving over a known preset with a record that carries another id keeps
    // the node's id, and hands it back in the record.
    PresetInfo again = first;
    again.presetID = idOf (50);
    again.keywords = "cold";
    db->AddOrUpdatePreset (again);
    EXPECT_EQ (again.presetID, idOf (1));
    EXPECT_EQ (db->GetNumPresetsInCategory (0, 0), 1);
    PresetInfo found;
    ASSERT_TRUE (db->FindPresetByID (idOf (1), found));
    EXPECT_EQ (found.keywords, "cold");

    // A new file name whose name is an existing node's type updates that node.
    PresetInfo renamed = first;
    // Only the location changes; the record's name is still "Deep". The match goes by that name,
    // so the category keeps one preset instead of gaining a second.
    renamed.location = writePreset (userFolder, "Mine", "Bass", "Deep 2", "Deep").getFullPathName();
    db->AddOrUpdatePreset (renamed);
    EXPECT_EQ (db->GetNumPresetsInCategory (0, 0), 1);
    EXPECT_EQ (db->FindPresetIndexByName (0, 0, "Deep"), 0);

    // A fake-deleted node comes back.
    auto copy = db->GetCollection (0);
    // A fake deletion is only a property on the node. The preset keeps its place and index, and
    // FillPresetInfo reports it through bIsDeletedFactoryPreset.
    copy.presetTree.getChild (0).getChild (0).setProperty ("bFakeDeleted", true, nullptr);
    db->SetCollection (0, copy);
    ASSERT_TRUE (db->FillPresetInfo (0, 0, 0, found));
    EXPECT_TRUE (found.bIsDeletedFactoryPreset);
    PresetInfo restored = first;
    restored.bIsDeletedFactoryPreset = true;
    db->AddOrUpdatePreset (restored);
    EXPECT_FALSE (restored.bIsDeletedFactoryPreset);
    // The property must be removed altogether, not set to false.
    EXPECT_FALSE (db->GetCollection (0).presetTree.getChild (0).getChild (0).hasProperty ("bFakeDeleted"));

    // An edited factory preset is flagged.
    writePreset (factoryFolder, "Mine", "Keys", "Bell", "Bell");
    PresetInfo edited;
    ASSERT_TRUE (db->FindPresetByID (idOf (2), edited));
    // Clears the flag first, since the lookup may already have set it. The true expected below
    // then comes from AddOrUpdatePreset.
    edited.bIsEditedFactoryPreset = false;
    db->AddOrUpdatePreset (edited);
    EXPECT_TRUE (edited.bIsEditedFactoryPreset);
}

// Builds one collection with a user preset, two kinds of factory preset and an empty category,
// then checks that only the user preset's category is left.
TEST_F (PresetDBCollections, ForgetFactoryPresetsKeepsUserPresets)
{
    auto db = makeDB();
    addUserPreset (*db, "Mine", "Bass", "User", idOf (1));

    const auto factoryFile = writePreset (factoryFolder, "Mine", "Lead", "Factory", "Factory");
    auto record = db->GetCollection (0);
    juce::ValueTree lead ("Lead");
    juce::ValueTree node ("Factory");
    node.setProperty ("id", idOf (2), nullptr);
    node.setProperty ("location", factoryFile.getFullPathName(), nullptr);
    node.setProperty ("isfactorypreset", true, nullptr);
    lead.appendChild (node, nullptr);

    // Without a location the node is matched to its factory twin by name.
    writePreset (factoryFolder, "Mine", "Keys", "Bell", "Bell");
    juce::ValueTree keys ("Keys");
    juce::ValueTree unplaced ("Bell");
    // Only an id is set: with neither a location nor the isfactorypreset property, the file in the
    // factory folder is all that marks this node as a factory preset.
    unplaced.setProperty ("id", idOf (3), nullptr);
    keys.appendChild (unplaced, nullptr);

    record.presetTree.appendChild (lead, nullptr);
    record.presetTree.appendChild (keys, nullptr);
    // The collection now has four categories: Bass, Lead, Keys and Empty. Just Bass remains
    // afterwards, so categories without presets go too.
    record.presetTree.appendChild (juce::ValueTree ("Empty"), nullptr);
    db->SetCollection (0, record);

    db->ForgetFactoryPresets ("Mine");
    const auto after = db->GetCollection (0);
    EXPECT_TRUE (after.bDirty);
    ASSERT_EQ (db->GetNumCategories (0), 1);
    EXPECT_EQ (db->GetCategoryName (0, 0), "Bass");
    EXPECT_EQ (db->GetNumPresetsInCategory (0, 0), 1);
}
} // namespace

// Plants leftovers of interrupted work beside names that merely resemble them, and two entries
// locked as if in use. One load must remove the first group and leave the others alone.
TEST_F (PresetDBCollections, WhatInterruptedSavesAndImportsLeftGoesAtTheNextLoad)
{
    {
        auto writer = makeDB();
        addUserPreset (*writer, "Mine", "Lead", "Saw", idOf (1));
        ASSERT_TRUE (writer->Save (true));
    }

    const auto make = [] (const juce::File& file)
    {
        // EXPECT is used because gtest's ASSERT macros return without a value and so can't stand
        // in a lambda that returns a file.
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("half written"));
        return file;
    };

    // A kill during a save, and imports cut short, left these behind.
    const juce::File gone[] = {
        make (userFolder.getChildFile (".Halden Factory.presetdb.k3Jx9Q")),
        make (userFolder.getChildFile (".Mine.presetdb.Ab3dE9")),
        make (userFolder.getChildFile (".Favorites-And-Recents.xml.Zq0Zq0")),
        make (userFolder.getChildFile ("Mine").getChildFile (".import-0123456789ab").getChildFile ("Lead").getChildFile ("Saw.haldenpreset")).getParentDirectory().getParentDirectory(),
        make (factoryFolder.getChildFile (".import-0123456789ab").getChildFile ("Pads").getChildFile ("Warm.haldenpreset")).getParentDirectory().getParentDirectory(),
        make (factoryFolder.getChildFile (".replaced-0123456789ab").getChildFile ("Pads").getChildFile ("Old.haldenpreset")).getParentDirectory().getParentDirectory(),
    };

    // Not the program's temporary names, or in use by a running process.
    const auto writing = make (userFolder.getChildFile (".Other.presetdb.Wr1t3s"));
    // Apart from the locked file, these are near misses: an unrelated file name, no leading dot, a
    // suffix of seven characters instead of six, an import name one level too deep, and a hidden
    // folder with another name. A looser name match in the clean-up would delete some of them.
    const juce::File kept[] = {
        writing,
        make (userFolder.getChildFile (".notes.txt.Ab3dE9")),
        make (userFolder.getChildFile ("Mine.presetdb.Ab3dE9")),
        make (userFolder.getChildFile (".Mine.presetdb.toolong")),
        make (userFolder.getChildFile ("Mine").getChildFile ("Lead").getChildFile (".import-0123456789ab")),
        make (userFolder.getChildFile ("Mine").getChildFile (".hidden").getChildFile ("file")),
    };
    const auto importing = userFolder.getChildFile ("Mine").getChildFile (".import-ba9876543210");
    ASSERT_TRUE (importing.createDirectory());
    // The lock stays held until the end of the test, so the load finds this import folder in use.
    // Its name has the same form as the abandoned ones, which leaves the lock as the reason to
    // keep it.
    const SafeFileIO::EntryLock importLock (importing);
    ASSERT_TRUE (importLock.IsHeld());

    const int fd = ::open (writing.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    // An flock lock belongs to this one opening of the file, so a separate open conflicts with it
    // even within the same process. The descriptor must stay open until Load has returned, as
    // closing it gives up the lock.
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);

    auto db = makeDB();
    LogCapture log;
    EXPECT_TRUE (db->Load());
    ::close (fd);

    // For imports and replacements the entry is the temporary folder itself, two levels above the
    // file that was made in it, so the whole folder must be gone and not just its content.
    for (const auto& f : gone)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();

    for (const auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();

    EXPECT_TRUE (importing.isDirectory());
    EXPECT_TRUE (log.contains ("Removed a temporary file left by an interrupted write: "
                               + userFolder.getChildFile (".Halden Factory.presetdb.k3Jx9Q").getFullPathName()));

    // The collection file itself is read as ever.
    EXPECT_GE (db->FindCollection ("Mine"), 0);
}
