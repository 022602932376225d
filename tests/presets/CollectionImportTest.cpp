// Importing preset collections from zip archives on real folders with the
// real scanner: what the inspections say about an archive, where a good
// collection lands (user and factory folders, imported twice), and hostile
// archives that must leave every folder and the database as they were.

#include "PresetScannerTestSupport.h"
#include "ZipTestSupport.h"

#include "online/Catalog.h"
#include "presets/CollectionArchive.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <set>

using namespace halden::test;
using namespace halden::test::scanner;
using namespace halden::test::zip;

namespace
{
// Builds zip archives in a temporary home, runs them through the inspections and the import, and
// compares files on disk, database nodes and log lines with what is expected. Well-formed archives
// come from the framework's builder; raw entries serve where a name, an attribute or a stated size
// has to be set by hand. An import puts files on disk and a scan enters them, so the tests wait
// for the database before they read its nodes. For refused archives, a listing of the whole home
// taken before is compared with one taken after.
juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** A zip written with the framework's own builder: path -> preset name. */
juce::File buildZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& presets,
                     juce::Time time = juce::Time::getCurrentTime())
{
    juce::ZipFile::Builder builder;

    // The builder takes ownership of the stream, and true makes the stream copy its bytes, because
    // the block from presetBytes is a temporary that is gone before the zip is written.
    for (const auto& [path, presetName] : presets)
        builder.addEntry (new juce::MemoryInputStream (presetBytes (presetName), true), 6, path, time);

    // FileOutputStream appends to a file that exists, so an old archive has to go first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function has
    // to return the file.
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return file;
}

/** Every path below a folder (files, folders and links, links not followed). */
std::set<juce::String> treeOf (const juce::File& root)
{
    // The set is sorted, so two listings compare equal whatever order the folder gives. It holds
    // paths alone: changed content in an existing file does not show.
    std::set<juce::String> paths;

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        paths.insert (entry.getFile().getFullPathName());

    return paths;
}

class CollectionImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One user preset exists before each import, so that a test can see whether others survive
        // it. Files and folders are made before the scan that enters them.
        writePreset (db.user(), "Mine", "Lead", "Saw");
        ASSERT_TRUE (db.factory().createDirectory());
        ASSERT_TRUE (db.scan());
        zips = home().getChildFile ("zips");
        ASSERT_TRUE (zips.createDirectory());
    }

    // Reads the name stored inside the file, which tells two versions under the same file name
    // apart: Pads/Warm holds "Warm One" or "Warm Two".
    juce::String presetName (const juce::File& file) const { return db->ReadPresetDisplayName (file); }

    // A HOME of each test's own, made before the database that works in it:
    // a test leaves no folder behind for the next one in the same process.
    TempHome ownHome;
    // Members are destroyed in reverse order, so the database goes while its home still exists.
    Database db;
    juce::File zips;
};

TEST_F (CollectionImportTest, InspectionsAcceptTwoLayoutsAndExplainRefusals)
{
    struct Row
    {
        const char* zipName;
        std::vector<std::pair<juce::String, juce::String>> presets;
        bool accepted;
        int count;
        const char* proposedName;
        const char* errorStart;
    };

    // One folder above the preset is a category, and the collection is named after the zip; two
    // are collection and category, and the upper one gives the name, cut at its first dot
    // (My.Collection gives My). No folder or three are refused. The extension is matched with its
    // case, so Cold.HALDENPRESET does not count.
    const Row rows[] = {
        { "Strings.zip", { { "Pads/Warm.haldenpreset", "Warm" } }, true, 1, "Strings", "" },
        { "whatever.zip", { { "Strings/Pads/Warm.haldenpreset", "Warm" } }, true, 1, "Strings", "" },
        { "dots.zip", { { "My.Collection/Pads/Warm.haldenpreset", "Warm" } }, true, 1, "My", "" },
        { "back.zip", { { "Strings\\Pads\\Warm.haldenpreset", "Warm" } }, true, 1, "Strings", "" },
        { "top.zip", { { "Warm.haldenpreset", "Warm" } }, false, 1, "", "Zip file has incorrect folder structure" },
        { "deep.zip", { { "A/B/C/Warm.haldenpreset", "Warm" } }, false, 1, "", "Zip file has incorrect folder structure" },
        // Only the first preset entry decides; the count takes every entry
        // whose path contains the extension.
        { "mixed.zip", { { "Pads/Warm.haldenpreset", "Warm" }, { "A/B/C/Deep.haldenpreset", "x" }, { "Pads/Warm.haldenpreset.txt", "x" }, { "readme.txt", "x" } },
          true, 3, "mixed", "" },
        { "none.zip", { { "Pads/Warm.txt", "Warm" }, { "Pads/Cold.HALDENPRESET", "Cold" } }, false, 0, "",
          "Could not find any presets in the imported zip file with file extension 'haldenpreset'." },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.zipName);
        const auto file = buildZip (zips.getChildFile (row.zipName), row.presets);
        // Start values that no row expects, so an output left unwritten fails the checks.
        juce::String error = "stale";
        int count = -1;

        EXPECT_EQ (db->CheckZipStructure (file.getFullPathName(), error, count), row.accepted);
        EXPECT_EQ (count, row.count);
        EXPECT_TRUE (error.startsWith (row.errorStart)) << error;
        EXPECT_EQ (row.accepted, error.isEmpty());
        EXPECT_EQ (db->GetZipCollectionName (file.getFullPathName()), juce::String (row.proposedName));
    }

    // A file that is not an archive, or none at all: the no-presets text.
    const auto junk = zips.getChildFile ("junk.zip");
    ASSERT_TRUE (junk.replaceWithText ("not a zip"));

    for (const auto& path : { junk.getFullPathName(), zips.getChildFile ("missing.zip").getFullPathName(), juce::String ("relative.zip") })
    {
        juce::String error;
        int count = -1;
        EXPECT_FALSE (db->CheckZipStructure (path, error, count));
        EXPECT_TRUE (error.startsWith ("Could not find any presets")) << error;
        EXPECT_EQ (count, 0);
        EXPECT_EQ (db->GetZipCollectionName (path), juce::String());
    }
}

TEST_F (CollectionImportTest, AGoodCollectionImportedTwiceIntoTheUserFolderReplacesItsFiles)
{
    // First without, then with the top collection folder.
    const auto first = buildZip (zips.getChildFile ("Strings.zip"), { { "Pads/Warm.haldenpreset", "Warm One" },
                                                                     { "Pads/Cold.haldenpreset", "Cold" },
                                                                     { "Pads/notes.txt", "x" },
                                                                     { "Keys/Cold.Haldenpreset", "wrong case" } });
    {
        juce::ZipFile zip (first);
        EXPECT_FALSE (db->ZipHasCollectionFolder (zip));
        ASSERT_TRUE (db->ImportCollection (zip, "Strings", false));
    }

    const auto dest = db.user().getChildFile ("Strings");
    EXPECT_EQ (presetName (dest.getChildFile ("Pads/Warm.haldenpreset")), "Warm One");
    EXPECT_TRUE (dest.getChildFile ("Pads/Cold.haldenpreset").existsAsFile());
    EXPECT_FALSE (dest.getChildFile ("Pads/notes.txt").exists()) << "only preset files are written";
    // The one entry under Keys is skipped for the case of its extension, and a skipped entry must
    // not leave an empty folder.
    EXPECT_FALSE (dest.getChildFile ("Keys").exists());
    ASSERT_TRUE (db.idle());
    const auto afterFirst = nodesOf (*db);
    // Fatal, because at() on the next line throws when the node is missing.
    ASSERT_EQ (afterFirst.count ("Strings/Pads/Warm"), 1u);
    EXPECT_EQ (afterFirst.at ("Strings/Pads/Warm").displayName, "Warm One");

    // Both archives are built within moments, so the second gets entries dated a minute ahead; the
    // replacement then differs from the old file in its stored time as well as its content.
    const auto second = buildZip (zips.getChildFile ("second.zip"), { { "Strings/Pads/Warm.haldenpreset", "Warm Two" },
                                                                     { "Strings/Bass/Sub.haldenpreset", "Sub" } },
                                  juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1));
    {
        juce::ZipFile zip (second);
        EXPECT_TRUE (db->ZipHasCollectionFolder (zip));
        ASSERT_TRUE (db->ImportCollection (zip, "Strings", false));
    }

    EXPECT_EQ (presetName (dest.getChildFile ("Pads/Warm.haldenpreset")), "Warm Two");
    EXPECT_TRUE (dest.getChildFile ("Pads/Cold.haldenpreset").existsAsFile()) << "other files of the collection stay";
    EXPECT_TRUE (dest.getChildFile ("Bass/Sub.haldenpreset").existsAsFile());
    // Strings/Pads/Warm from the archive belongs at Strings/Pads/Warm, not at
    // Strings/Strings/Pads/Warm, which is where it would go with the top folder kept.
    EXPECT_FALSE (dest.getChildFile ("Strings").exists()) << "the top folder is dropped";
    ASSERT_TRUE (db.idle());

    const auto afterSecond = nodesOf (*db);
    EXPECT_EQ (afterSecond.at ("Strings/Pads/Warm").displayName, "Warm Two");
    EXPECT_EQ (afterSecond.at ("Strings/Pads/Warm").id, afterFirst.at ("Strings/Pads/Warm").id) << "a replaced file keeps its id";
    EXPECT_EQ (afterSecond.count ("Strings/Bass/Sub"), 1u);
    EXPECT_EQ (afterSecond.count ("Mine/Lead/Saw"), 1u);

    // No temporary folder is left behind.
    for (const auto& path : treeOf (dest))
        EXPECT_FALSE (juce::File (path).getFileName().startsWithChar ('.')) << path;
}

TEST_F (CollectionImportTest, ARunningScanIsStoppedForTheImportAndRunsAgainAfterwards)
{
    // A file still being written keeps the scanner's run waiting to look again.
    const auto pending = db.user().getChildFile ("Mine/Lead/Pending." + extension);
    // The file is created empty and stays so, which stands for a preset whose writing has not
    // finished.
    ASSERT_TRUE (pending.create());
    ASSERT_TRUE (db.pass());
    // Without a running thread the import has nothing to stop, and the line about stopping it
    // could not appear in the log.
    ASSERT_TRUE (db->isThreadRunning());

    const auto file = buildZip (zips.getChildFile ("Strings.zip"), { { "Pads/Warm.haldenpreset", "Warm" } });
    ScannerLog log;
    {
        juce::ZipFile zip (file);
        ASSERT_TRUE (db->ImportCollection (zip, "Strings", false));
    }

    EXPECT_TRUE (log.contains ("PresetDB::ImportCollection thread was running - stopping stopped result:true"));
    // This line is logged when the import succeeds as well, as here; the test takes it as the sign
    // of the restart.
    EXPECT_TRUE (log.contains ("PresetDB::ImportCollection  - failed to unzip - but restarting thread"));
    // db.idle() cannot serve here, because the pending file keeps the scanner waiting, so the new
    // node itself is awaited.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return nodesOf (*db).count ("Strings/Pads/Warm") == 1; }, 20000))
        << "the scan after the import enters the new preset";
    ASSERT_TRUE (pending.deleteFile());
    EXPECT_TRUE (db.idle());
}

TEST_F (CollectionImportTest, AFactoryImportReplacesTheWholeFactoryFolder)
{
    const auto first = buildZip (zips.getChildFile ("v1.zip"), { { "Pads/Warm.haldenpreset", "Warm" },
                                                                { "Pads/Retired.haldenpreset", "Retired" },
                                                                { "readme.txt", "x" } });
    {
        juce::ZipFile zip (first);
        // The last argument picks the factory folder; false in the other tests picks the user
        // folder.
        ASSERT_TRUE (db->ImportCollection (zip, "Downloaded", true));
    }

    const auto folder = db.factory().getChildFile ("Downloaded");
    EXPECT_TRUE (folder.getChildFile ("Pads/Retired.haldenpreset").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("readme.txt").existsAsFile()) << "a factory import writes every entry";
    ASSERT_TRUE (db.idle());
    EXPECT_TRUE (nodesOf (*db).at ("Downloaded/Pads/Retired").isFactory);

    // Retired is missing from this version: a user import would keep the old file, a factory
    // import must drop it from disk and database.
    const auto second = buildZip (zips.getChildFile ("v2.zip"), { { "Pads/Warm.haldenpreset", "Warm 2" } },
                                  juce::Time::getCurrentTime() + juce::RelativeTime::minutes (1));
    {
        juce::ZipFile zip (second);
        ASSERT_TRUE (db->ImportCollection (zip, "Downloaded", true));
    }

    EXPECT_FALSE (folder.getChildFile ("Pads/Retired.haldenpreset").exists());
    EXPECT_EQ (presetName (folder.getChildFile ("Pads/Warm.haldenpreset")), "Warm 2");
    ASSERT_TRUE (db.idle());
    const auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.count ("Downloaded/Pads/Retired"), 0u);
    EXPECT_EQ (nodes.at ("Downloaded/Pads/Warm").displayName, "Warm 2");

    // The whole factory folder is searched and not just Downloaded, so a temporary folder left
    // beside the collection would show as well.
    for (const auto& path : treeOf (db.factory()))
        EXPECT_FALSE (juce::File (path).getFileName().startsWithChar ('.')) << path;
}

TEST_F (CollectionImportTest, TheInstallerImportsADownloadedCollectionThroughTheLiveDatabase)
{
    const auto download = buildZip (zips.getChildFile ("download.zip"), { { "Keys/Tine.haldenpreset", "Tine" } });
    const auto folder = db.factory().getChildFile ("Downloaded");

    // Without a live database nothing is installed.
    ASSERT_EQ (PresetDB::GetInstance(), nullptr);
    // The fixture's own database does not count as the live one: GetInstance gives null until
    // Acquire has been called.
    EXPECT_FALSE (Catalog::InstallPresetCollection (download, "Downloaded"));
    EXPECT_FALSE (folder.exists());

    ActionRecorder listener;
    // Acquire is paired with Release for the same listener at the end, which must come before the
    // listener goes out of scope.
    const auto shared = PresetDB::Acquire (&listener);
    ASSERT_NE (shared, nullptr);
    EXPECT_TRUE (Catalog::InstallPresetCollection (download, "Downloaded"));
    EXPECT_TRUE (folder.getChildFile ("Keys/Tine.haldenpreset").existsAsFile());
    EXPECT_GE (shared->FindCollection ("Downloaded"), 0);

    // A bomb is refused from the archive's own size before anything happens.
    const auto bomb = writeRawZipFile (zips.getChildFile ("bomb.zip"), { zeroBomb ("Keys/Bomb.haldenpreset", (juce::int64) 30 << 20) });
    EXPECT_FALSE (Catalog::InstallPresetCollection (bomb, "Downloaded"));
    // A factory import replaces the whole folder, so Tine still being there shows that the refusal
    // came before the old folder was touched. The bomb unpacks to 30 << 20 = 31,457,280 bytes.
    EXPECT_TRUE (folder.getChildFile ("Keys/Tine.haldenpreset").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Keys/Bomb.haldenpreset").exists());

    shared->StopScanner (-1);
    PresetDB::Release (&listener);
}

TEST_F (CollectionImportTest, HostileArchivesWriteNothingAndLeaveTheDatabaseAlone)
{
    const auto good = presetBytes ("Evil");
    const auto raw = [&] (const juce::String& name, juce::uint32 attributes = 0) {
        RawEntry e;
        e.name = name;
        e.data = good;
        e.externalAttributes = attributes;
        return e;
    };

    struct Case
    {
        juce::String name;
        std::function<juce::File (const juce::File&)> make;
        const char* reason;     // part of the logged reason
        // False for the archive with a false stated size: reading the directory shows nothing
        // wrong, and the excess comes to light while unpacking.
        bool inspectionRefuses = true;  // the inspection before an import sees it too
    };

    // A random part in the name keeps a file left by an earlier run from being taken for an
    // escape.
    const auto escapeName = juce::String ("escaped-") + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));
    const auto absoluteTarget = home().getChildFile ("absolute-" + escapeName + ".haldenpreset");

    // Several cases put a harmless entry ahead of the bad one. An import that checked and wrote
    // entry by entry would already have written Pads/Ok by the time it refused, so the entries
    // have to be checked before the first is written, or what was written has to be removed again.
    std::vector<Case> cases = {
        { "parent steps", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("Pads/Ok.haldenpreset"), raw ("../../" + escapeName + ".haldenpreset") }); }, "Unsafe path" },
        { "parent steps with backslashes", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("Pads\\..\\..\\..\\" + escapeName + ".haldenpreset") }); }, "Unsafe path" },
        { "parent step inside", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("Pads/../../Mine/Lead/Saw.haldenpreset") }); }, "Unsafe path" },
        { "absolute path", [&] (const juce::File& f) { return writeRawZipFile (f, { raw (absoluteTarget.getFullPathName()) }); }, "Unsafe path" },
        { "drive letter", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("C:\\Pads\\Warm.haldenpreset") }); }, "Unsafe path" },
        { "symbolic link", [&] (const juce::File& f) {
              auto link = raw ("Pads/Link.haldenpreset", symlinkAttributes);
              // The data of a link entry is the path it points to.
              link.data = bytesOf ("/etc/passwd");
              return writeRawZipFile (f, { link }); }, "Symbolic link" },
        { "symbolic link, then a file through it", [&] (const juce::File& f) {
              // The first entry alone would turn Pads into a link to the home, and the second,
              // harmless by its own path, would then be written through it.
              auto link = raw ("Pads", symlinkAttributes);
              link.data = bytesOf (home().getFullPathName());
              return writeRawZipFile (f, { link, raw ("Pads/" + escapeName + ".haldenpreset") }); }, "Symbolic link" },
        { "device", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("Pads/Dev.haldenpreset", charDeviceAttributes) }); }, "Special file" },
        { "pipe", [&] (const juce::File& f) { return writeRawZipFile (f, { raw ("Pads/Fifo.haldenpreset", fifoAttributes) }); }, "Special file" },
        { "ten thousand entries", [&] (const juce::File& f) {
              std::vector<RawEntry> many;
              for (int i = 0; i < 10000; ++i)
              {
                  RawEntry e;
                  // The names differ, so the rule against one path twice cannot be what refuses
                  // this archive.
                  e.name = "Pads/P" + juce::String (i) + ".haldenpreset";
                  many.push_back (e);
              }
              return writeRawZipFile (f, many); }, "entries" },
        { "one gigabyte of zeros", [&] (const juce::File& f) {
              return writeRawZipFile (f, { raw ("Pads/Ok.haldenpreset"), zeroBomb ("Pads/Bomb.haldenpreset", (juce::int64) 1 << 30) }); }, "too large" },
        { "a bomb that states a small size", [&] (const juce::File& f) {
              auto bomb = zeroBomb ("Pads/Bomb.haldenpreset", (juce::int64) 64 << 20);
              // 64 << 20 is 67,108,864 bytes of real data against 1000 stated, so a limit on
              // stated sizes lets it pass; the bytes have to be counted as they are unpacked.
              bomb.statedSize = 1000;
              return writeRawZipFile (f, { raw ("Pads/Ok.haldenpreset"), bomb }); }, "longer than stated", false },
        { "truncated archive", [&] (const juce::File& f) {
              const auto whole = buildZip (f.getSiblingFile ("whole.zip"), { { "Pads/Warm.haldenpreset", "Warm" }, { "Pads/Cold.haldenpreset", "Cold" } });
              juce::MemoryBlock bytes;
              whole.loadFileAsData (bytes);
              // A zip ends with a record of at least 22 bytes that locates its directory. Without
              // the last 30 bytes the reader cannot find the entries, although their data is still
              // there.
              f.replaceWithData (bytes.getData(), bytes.getSize() - 30);
              return f; }, "empty or cannot be read" },
    };

    const auto timeStart = juce::Time::getMillisecondCounterHiRes();
    std::vector<juce::File> files;

    // Built once, ahead of the first listing of the home, so the archives themselves are in both
    // listings and serve the user and the factory pass.
    for (size_t i = 0; i < cases.size(); ++i)
        files.push_back (cases[i].make (zips.getChildFile ("evil" + juce::String ((int) i) + ".zip")));

    RecordProperty ("hostile_archives_build_ms", juce::String (juce::Time::getMillisecondCounterHiRes() - timeStart).toStdString());

    for (const bool intoFactory : { false, true })
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            SCOPED_TRACE (c.name + (intoFactory ? " (factory)" : " (user)"));
            const auto& file = files[i];
            const auto beforeFiles = treeOf (home());
            const auto beforeNodes = nodesOf (*db);
            const auto beforeCollections = collectionNames (*db);
            ScannerLog log;

            {
                juce::ZipFile zip (file);
                EXPECT_FALSE (db->ImportCollection (zip, "Evil", intoFactory));
            }

            ASSERT_TRUE (db.idle());
            EXPECT_TRUE (log.contains ("PresetDB::ImportCollection - failed ( Evil )"));
            // Without this check a case could pass for a wrong cause, such as a badly built
            // archive.
            EXPECT_TRUE (log.contains (c.reason)) << "the reason is logged";

            // Nothing written anywhere.
            EXPECT_EQ (treeOf (home()), beforeFiles);
            EXPECT_FALSE (absoluteTarget.exists());
            EXPECT_EQ (collectionNames (*db), beforeCollections);
            EXPECT_EQ (nodesOf (*db).size(), beforeNodes.size());

            // The inspection that comes before an import refuses it too.
            juce::String error;
            int count = 0;
            EXPECT_EQ (db->CheckZipStructure (file.getFullPathName(), error, count), ! c.inspectionRefuses);
            EXPECT_EQ (error.isEmpty(), ! c.inspectionRefuses) << error;
        }
    }

    // Counted from the same start as the first figure, so this one includes the time to build the
    // archives.
    RecordProperty ("hostile_archives_ms", juce::String (juce::Time::getMillisecondCounterHiRes() - timeStart).toStdString());
}

TEST_F (CollectionImportTest, AnArchiveHoldingOnePathTwiceIsRefused)
{
    const auto entry = [] (const juce::String& name, const juce::String& presetName) {
        RawEntry e;
        e.name = name;
        e.data = presetBytes (presetName);
        return e;
    };

    struct Case
    {
        const char* name;
        std::vector<RawEntry> entries;
        bool factoryRefuses;    // a factory import writes the stored paths as they are
    };

    // A user import drops the top folder, so A/Pads/Warm and B/Pads/Warm both become Pads/Warm and
    // clash. A factory import keeps A and B, and the two files have room side by side.
    const Case cases[] = {
        { "the same entry twice", { entry ("Pads/Warm.haldenpreset", "First"), entry ("Pads/Warm.haldenpreset", "Second") }, true },
        { "once with backslashes", { entry ("Pads/Warm.haldenpreset", "First"), entry ("Pads\\Warm.haldenpreset", "Second") }, true },
        { "two top folders, one category", { entry ("A/Pads/Warm.haldenpreset", "First"), entry ("B/Pads/Warm.haldenpreset", "Second") }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeRawZipFile (zips.getChildFile ("twice.zip"), c.entries);

        juce::String error;
        int count = 0;
        // The inspection judges by the rule for user imports, so it refuses the third archive too,
        // which a factory import accepts.
        EXPECT_FALSE (db->CheckZipStructure (file.getFullPathName(), error, count));
        EXPECT_TRUE (error.contains ("more than once")) << error;
        EXPECT_TRUE (error.contains ("Pads/Warm.haldenpreset")) << error;

        for (const bool intoFactory : { false, true })
        {
            const auto before = treeOf (home());
            ScannerLog log;
            {
                juce::ZipFile zip (file);
                // True in one combination: the third archive imported into the factory folder.
                // That pass is left out of the unchanged-tree check below, as its files are
                // written.
                EXPECT_EQ (db->ImportCollection (zip, "Twice", intoFactory), intoFactory && ! c.factoryRefuses);
            }

            ASSERT_TRUE (db.idle());

            if (! intoFactory || c.factoryRefuses)
            {
                EXPECT_TRUE (log.contains ("more than once")) << (intoFactory ? "factory" : "user");
                EXPECT_EQ (treeOf (home()), before) << "nothing written";
            }
        }
    }
}

TEST_F (CollectionImportTest, TheInspectionNamesThePresetsAnImportWouldReplace)
{
    const auto mine = writePreset (db.user(), "User Presets", "Bass", "My First");
    writePreset (db.user(), "User Presets", "Bass", "Kept");
    // Of the four entries just Bass/My First meets an existing file: Bass/New is new, Pads/Kept
    // has its namesake in Bass, and the readme is no preset.
    const auto nested = buildZip (zips.getChildFile ("backup.zip"), { { "User Presets/Bass/My First.haldenpreset", "Theirs" },
                                                                     { "User Presets/Bass/New.haldenpreset", "New" },
                                                                     { "User Presets/Pads/Kept.haldenpreset", "Other category" },
                                                                     { "User Presets/readme.txt", "x" } });
    const auto flat = buildZip (zips.getChildFile ("flat.zip"), { { "Bass/My First.haldenpreset", "Theirs" },
                                                                 { "Bass/Kept.haldenpreset", "Theirs too" } });

    EXPECT_EQ (db->GetZipCollectionName (nested.getFullPathName()), "User Presets");
    EXPECT_EQ (db->PresetsReplacedByImport (nested.getFullPathName(), "User Presets"), juce::StringArray ({ "Bass/My First" }));
    // The list is expected in order of name and not of the archive, where My First stands before
    // Kept.
    EXPECT_EQ (db->PresetsReplacedByImport (flat.getFullPathName(), "User Presets"), juce::StringArray ({ "Bass/Kept", "Bass/My First" }));
    // The question is asked for the folder the import would use, and there is no collection called
    // Another to overwrite.
    EXPECT_EQ (db->PresetsReplacedByImport (nested.getFullPathName(), "Another"), juce::StringArray());
    EXPECT_EQ (db->PresetsReplacedByImport (zips.getChildFile ("missing.zip").getFullPathName(), "User Presets"), juce::StringArray());
    EXPECT_EQ (presetName (mine), "My First") << "asking changes nothing";
}

TEST_F (CollectionImportTest, AnEntryNameThatIsNotUtf8IsReadAsText)
{
    // "Coll/Pad" + a stray continuation byte + "B.haldenpreset", as a Windows
    // archiver in a legacy code page writes it.
    const char stored[] = "Coll/Pad\xaf" "B.haldenpreset";
    RawEntry e;
    e.name = juce::String (juce::CharPointer_UTF8 (stored), juce::CharPointer_UTF8 (stored + sizeof (stored) - 1));
    e.data = presetBytes ("Pad B");
    const auto file = writeRawZipFile (zips.getChildFile ("stray.zip"), { e });
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which stands in for the
    // stray byte. The literal is split because B is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    const auto replaced = juce::String (juce::CharPointer_UTF8 ("Pad\xef\xbf\xbd" "B"));

    {
        juce::ZipFile zip (file);
        std::vector<CollectionArchive::Entry> entries;
        ASSERT_TRUE (CollectionArchive::CheckEntries (zip, entries).wasOk());
        ASSERT_EQ (entries.size(), 1u);
        // The later steps, from the file name on disk to the node's path, have to use this same
        // reading, or the preset would be written under one name and looked up under another.
        EXPECT_EQ (entries[0].path, "Coll/" + replaced + ".haldenpreset");
    }

    juce::String error;
    int count = 0;
    EXPECT_TRUE (db->CheckZipStructure (file.getFullPathName(), error, count)) << error;
    EXPECT_EQ (count, 1);
    EXPECT_EQ (db->GetZipCollectionName (file.getFullPathName()), "stray");
    EXPECT_EQ (db->PresetsReplacedByImport (file.getFullPathName(), "stray"), juce::StringArray());

    {
        juce::ZipFile zip (file);
        EXPECT_FALSE (db->ZipHasCollectionFolder (zip));
        ASSERT_TRUE (db->ImportCollection (zip, "stray", false));
    }

    EXPECT_EQ (presetName (db.user().getChildFile ("stray/Coll/" + replaced + ".haldenpreset")), "Pad B");
    ASSERT_TRUE (db.idle());
    EXPECT_EQ (nodesOf (*db).count ("stray/Coll/" + replaced), 1u);

    // A download reaches the same reading.
    ActionRecorder listener;
    const auto shared = PresetDB::Acquire (&listener);
    EXPECT_TRUE (Catalog::InstallPresetCollection (file, "Downloaded Stray"));
    EXPECT_TRUE (db.factory().getChildFile ("Downloaded Stray/Coll/" + replaced + ".haldenpreset").existsAsFile());
    shared->StopScanner (-1);
    PresetDB::Release (&listener);
}

TEST_F (CollectionImportTest, UnsafeCollectionNamesAreRefused)
{
    const auto file = buildZip (zips.getChildFile ("ok.zip"), { { "Pads/Warm.haldenpreset", "Warm" } });

    // Among these are outer spaces, outer dots and the two names that mean a folder itself and its
    // parent; none of them may become a collection folder.
    for (const auto* name : { "", ".", "..", " Lead", "Trail ", ".hidden", "dots...", "   " })
    {
        SCOPED_TRACE (name);
        const auto before = treeOf (home());
        juce::ZipFile zip (file);
        EXPECT_FALSE (db->ImportCollection (zip, name, true));
        EXPECT_FALSE (db->ImportCollection (zip, name, false));
        EXPECT_EQ (treeOf (home()), before);
    }

    // A factory collection folder that is a symbolic link is not replaced.
    const auto elsewhere = home().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.getChildFile ("Pads").createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("Pads/Keep.haldenpreset").replaceWithText ("keep"));
    ASSERT_TRUE (elsewhere.createSymbolicLink (db.factory().getChildFile ("Linked"), true));
    juce::ZipFile zip (file);
    // A factory import replaces the old folder, and through the link that would be a folder
    // outside the factory tree.
    EXPECT_FALSE (db->ImportCollection (zip, "Linked", true));
    EXPECT_TRUE (elsewhere.getChildFile ("Pads/Keep.haldenpreset").existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("Pads/Warm.haldenpreset").exists());
}

TEST (CollectionArchivePaths, NormalisedOrRefused)
{
    struct Row
    {
        const char* stored;
        const char* normalised;
        bool isFolder;
    };

    // A closing slash marks a folder and is dropped from the result. A path with dot parts, empty
    // parts, a root, a drive letter or a line break is refused and not repaired: Pads//Warm.x does
    // not become Pads/Warm.x.
    const Row rows[] = {
        { "Pads/Warm.x", "Pads/Warm.x", false },
        { "Pads\\Warm.x", "Pads/Warm.x", false },
        { "Pads/", "Pads", true },
        { "Pads/Warm.x/", "Pads/Warm.x", true },
        { "../Warm.x", "", false },
        { "Pads/../../Warm.x", "", false },
        { "Pads/./Warm.x", "", false },
        { "Pads//Warm.x", "", false },
        { "/etc/passwd", "", false },
        { "\\\\server\\share\\x", "", false },
        { "C:/Warm.x", "", false },
        { "Pads/ . /Warm.x", "", false },
        { "Pads/Wa\nrm.x", "", false },
        { "", "", false },
        { "/", "", false },
    };

    for (const auto& row : rows)
    {
        bool isFolder = false;
        EXPECT_EQ (CollectionArchive::NormalisePath (row.stored, isFolder), juce::String (row.normalised)) << row.stored;

        if (juce::String (row.normalised).isNotEmpty())
            EXPECT_EQ (isFolder, row.isFolder) << row.stored;
    }
}
} // namespace

namespace
{
TEST (CollectionArchiveExtraction, NeverWritesThroughALinkOrOverAnExistingFile)
{
    const TempHome h;
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto root = base.getChildFile ("root");
    const auto elsewhere = base.getChildFile ("elsewhere");
    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (elsewhere.createDirectory());

    // Links a hostile process (or an earlier archive) could have left there.
    ASSERT_TRUE (elsewhere.createSymbolicLink (root.getChildFile ("Pads"), true));
    // The link points to a file that does not exist yet, so a writer that merely opened the path
    // would create it in elsewhere.
    ASSERT_TRUE (elsewhere.getChildFile ("target").createSymbolicLink (root.getChildFile ("Keys.haldenpreset"), true));

    const auto archiveFile = writeRawZipFile (base.getChildFile ("a.zip"), { [] { RawEntry e; e.name = "Pads/Warm.haldenpreset"; e.data = bytesOf ("x"); return e; }(),
                                                                             [] { RawEntry e; e.name = "Keys.haldenpreset"; e.data = bytesOf ("y"); return e; }() });
    juce::ZipFile archive (archiveFile);
    std::vector<CollectionArchive::Entry> entries;
    // Names and attributes in the archive are ordinary, so the check passes; the links lie on the
    // disk, and the extraction itself has to notice them.
    ASSERT_TRUE (CollectionArchive::CheckEntries (archive, entries).wasOk());

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.path);
        // One entry at a time, so a failure on the first cannot keep the second from being tried.
        EXPECT_TRUE (CollectionArchive::ExtractAll (archive, { entry }, root).failed());
    }

    EXPECT_FALSE (elsewhere.getChildFile ("Warm.haldenpreset").exists());
    EXPECT_FALSE (elsewhere.getChildFile ("target").exists());

    // A size the data does not match fails and leaves no file.
    auto wrong = entries[1];
    // The entry holds one byte, "y", and now claims five.
    wrong.size = 5;
    const auto fresh = base.getChildFile ("fresh.haldenpreset");
    EXPECT_TRUE (CollectionArchive::WriteEntry (archive, wrong, fresh, 1 << 20).failed());
    EXPECT_FALSE (fresh.exists());
    // The same call with the true size works, so the failure above came from the size and left
    // nothing in the way.
    EXPECT_TRUE (CollectionArchive::WriteEntry (archive, entries[1], fresh, 1 << 20).wasOk());
    EXPECT_EQ (fresh.loadFileAsString(), "y");
}
} // namespace
