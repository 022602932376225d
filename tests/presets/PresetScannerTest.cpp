// The preset scanner on real folders with its real thread: what one pass
// brings into the database (new, changed, renamed and deleted files, folders
// and collections, factory and user), edited factory presets, files still
// being written, damaged files, rescans asked for during a pass, stopping,
// two databases on one HOME, and hostile folder trees.

#include "PresetScannerTestSupport.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <limits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace halden::test;
using namespace halden::test::scanner;

namespace
{
// GoogleTest builds a new fixture object for each test, so each one starts on a TempHome of its
// own. The member outlives the test body's locals, which means a Database declared in a test has
// stopped its scanner thread before the home goes away.
class PresetScannerTest : public ::testing::Test
{
protected:
    TempHome home;
};

/** Writes bytes to a path given as raw bytes (a name JUCE would misread). */
bool writeRaw (const std::string& path, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (fd < 0)
        return false;

    // A short write counts as failure, since a preset cut off here would test something other than
    // its name.
    const bool ok = ::write (fd, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
    // close stands left of the && so that the descriptor is released even after a failed write.
    return ::close (fd) == 0 && ok;
}

// Hands the bytes to the system unchanged, because a juce::File would need the path as a
// juce::String first.
bool existsRaw (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0;
}

/** The bytes are well-formed UTF-8 (checked here byte by byte, not by JUCE). */
bool isUtf8 (const juce::String& text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());

    while (*p != 0)
    {
        // The lead byte tells how many continuation bytes must follow, and -1 marks a byte that
        // cannot lead. In "Gr\xfcn" the byte 0xfc gives -1 and the text fails at once. In
        // "B\xe4sse" the byte 0xe4 asks for two more, and the "s" after it fails the mask test
        // below.
        int more = *p < 0x80 ? 0 : (*p >= 0xc2 && *p <= 0xdf) ? 1 : (*p >= 0xe0 && *p <= 0xef) ? 2 : (*p >= 0xf0 && *p <= 0xf4) ? 3 : -1;

        if (more < 0)
            return false;

        // The terminating zero fails the mask test too, so a sequence cut off by the end of the
        // text returns false before p can run past it.
        for (++p; more > 0; --more, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}

TEST_F (PresetScannerTest, OnePassBringsEveryChangeOnDiskIntoTheDatabase)
{
    // Making the Database scans nothing yet. The first scan() calls Start and later ones call
    // Rescan, so the files written below are all in place for the first pass.
    Database db;
    const auto factory = db.factory();
    const auto user = db.user();

    writePreset (factory, "Halden Factory", "Bass", "Deep");
    const auto factoryGone = writePreset (factory, "Halden Factory", "Bass", "Old Sub");
    writePreset (factory, "Retired", "Pad", "Dust");
    const auto changed = writePreset (user, "Mine", "Lead", "Saw", "Saw One");
    const auto renamed = writePreset (user, "Mine", "Lead", "Square");
    const auto deleted = writePreset (user, "Mine", "Keys", "Tine");
    writePreset (user, "Scratch", "Fx", "Noise");
    ASSERT_TRUE (db.scan());

    // Not const, because the checks index it with [], which adds an empty Node for a missing key.
    // The size is therefore checked first: three factory presets and four user presets make seven.
    auto before = nodesOf (*db);
    ASSERT_EQ (before.size(), 7u);
    EXPECT_TRUE (before["Halden Factory/Bass/Deep"].isFactory);
    EXPECT_FALSE (before["Mine/Lead/Saw"].isFactory);
    EXPECT_EQ (before["Mine/Lead/Saw"].displayName, "Saw One");
    EXPECT_EQ (before["Mine/Lead/Saw"].location, changed.getFullPathName());
    EXPECT_TRUE (collectionNames (*db).contains ("Retired"));
    EXPECT_TRUE (user.getChildFile ("Retired").isDirectory()) << "a factory collection gets its user-side folder";

    // Every kind of change at once, then one pass.
    writePreset (factory, "Halden Factory", "Bass", "Wobble");                 // new factory file
    writePreset (factory, "Halden Factory", "Strings", "Bows");                // new factory category
    ASSERT_TRUE (factoryGone.deleteFile());                                     // factory file deleted: its node stays
    ASSERT_TRUE (factory.getChildFile ("Retired").deleteRecursively());         // factory collection deleted
    ASSERT_TRUE (user.getChildFile ("Retired").deleteRecursively());
    changed.replaceWithData (presetBytes ("Saw Two").getData(), presetBytes ("Saw Two").getSize());
    // "Saw One" and "Saw Two" are equally long, so both versions of the file have the same size.
    // The modification time, moved five seconds on, is what shows the change without reading the
    // file.
    touchLater (changed);                                                       // user file changed
    ASSERT_TRUE (renamed.moveFileTo (renamed.getSiblingFile ("Square Wave." + extension)));  // renamed
    ASSERT_TRUE (deleted.deleteFile());                                         // user file deleted (category left empty)
    ASSERT_TRUE (user.getChildFile ("Scratch").moveFileTo (user.getChildFile ("Sketches")));  // collection folder renamed
    writePreset (user, "Mine", "Pads", "Glass");                                // new user category

    ASSERT_TRUE (db.scan());
    const auto after = nodesOf (*db);

    juce::StringArray keys;
    for (const auto& [key, node] : after)
        keys.add (key);

    // The map gives its keys in sorted order, so one string states the whole expected content and
    // a surplus node fails as surely as a missing one. Old Sub is still listed although its file
    // is gone, while the user's Tine has left together with its category.
    EXPECT_EQ (keys.joinIntoString (", "),
               "Halden Factory/Bass/Deep, Halden Factory/Bass/Old Sub, Halden Factory/Bass/Wobble, Halden Factory/Strings/Bows, "
               "Mine/Lead/Saw, Mine/Lead/Square Wave, Mine/Pads/Glass, Sketches/Fx/Noise");

    const auto& saw = after.at ("Mine/Lead/Saw");
    EXPECT_EQ (saw.displayName, "Saw Two");
    EXPECT_EQ (saw.id, before["Mine/Lead/Saw"].id) << "a re-read file keeps its id";
    // A preset is known by its collection, category and file name, so a renamed file counts as a
    // new preset and gets a new id, unlike the file that was only rewritten.
    EXPECT_NE (after.at ("Mine/Lead/Square Wave").id, before["Mine/Lead/Square"].id);
    EXPECT_EQ (after.at ("Halden Factory/Bass/Deep").id, before["Halden Factory/Bass/Deep"].id);

    const auto names = collectionNames (*db);
    EXPECT_FALSE (names.contains ("Retired"));
    EXPECT_FALSE (names.contains ("Scratch"));
    EXPECT_TRUE (names.contains ("Sketches"));
    EXPECT_FALSE (user.getChildFile ("Retired.presetdb").exists()) << "a removed collection's file goes with it";
    EXPECT_TRUE (user.getChildFile ("Sketches.presetdb").existsAsFile()) << "the run ends with a save";
    EXPECT_TRUE (user.getChildFile ("Mine").getChildFile ("Keys").isDirectory()) << "folders are never deleted";

    // A pass over unchanged folders changes nothing and still reports.
    ASSERT_TRUE (db.scan());
    const auto again = nodesOf (*db);
    // Equal sizes, together with every old key being found below, mean that the two passes hold
    // exactly the same set of presets.
    ASSERT_EQ (again.size(), after.size());
    for (const auto& [key, node] : after)
        EXPECT_EQ (again.at (key).id, node.id) << key;
}

TEST_F (PresetScannerTest, NumbersOfAPresetFileBecomeIntsClampedIntoTheirRange)
{
    Database db;
    const auto user = db.user();

    // The type and version a preset node takes, as any value the file holds.
    struct Case { const char* name; juce::var stored; int expected; };
    // Values outside the int range stop at its ends: 1 << 40 is far above 2147483647 and becomes
    // that maximum, and the text -99999999999 is below -2147483648 and becomes that minimum.
    // Fractions are cut, not rounded, so 2.75 gives 2.
    const Case cases[] = {
        { "Huge", 1.0e300, std::numeric_limits<int>::max() },
        { "Tiny", -1.0e300, std::numeric_limits<int>::min() },
        { "Wide", (juce::int64) 1 << 40, std::numeric_limits<int>::max() },
        { "Text", "-99999999999", std::numeric_limits<int>::min() },
        { "Half", 2.75, 2 },
        { "Plain", 3, 3 },
    };

    for (const auto& c : cases)
    {
        // Built by hand because presetBytes takes the type as an int and always writes version 3,
        // so it cannot store a double, a 64-bit number or a text here.
        juce::ValueTree preset ("main");
        preset.setProperty ("presetName", c.name, nullptr);
        preset.setProperty ("presetType", c.stored, nullptr);
        preset.setProperty ("preset_File_Version", c.stored, nullptr);
        preset.appendChild (juce::ValueTree ("pd"), nullptr);

        const auto file = user.getChildFile ("Numbers").getChildFile ("Odd").getChildFile (juce::String (c.name) + "." + extension);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // The stream lives for one turn of the loop, and its destructor flushes and closes the
        // file, so all six files are complete before the scan starts.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        preset.writeToStream (out);
    }

    ASSERT_TRUE (db.scan());

    // nodesOf does not copy the type and version, so the trees are walked here directly, under the
    // same lock that nodesOf takes.
    const juce::ScopedLock sl (db->GetLock());
    int found = 0;

    for (int c = 0; c < db->GetNumCollections(); ++c)
    {
        const auto record = db->GetCollection (c);

        if (record.collectionName != "Numbers")
            continue;

        // If the category were missing, getChildWithName would give an invalid tree without
        // children. The loop would then check nothing and the count after it would fail.
        for (const auto& preset : record.presetTree.getChildWithName ("Odd"))
        {
            for (const auto& expected : cases)
            {
                if (preset.getType().toString() != expected.name)
                    continue;

                SCOPED_TRACE (expected.name);
                ++found;
                // The cast below would also accept a double or a text that converts to the right
                // number, so the stored kind is checked on its own.
                EXPECT_TRUE (preset["presetType"].isInt());
                EXPECT_EQ ((int) preset["presetType"], expected.expected);
                EXPECT_EQ ((int) preset["preset_File_Version"], expected.expected);
            }
        }
    }

    // Without this count the test would pass even if no node had matched any of the cases.
    EXPECT_EQ (found, (int) std::size (cases));
}

TEST_F (PresetScannerTest, CollectionsStoredByTheScannerSurviveARestart)
{
    juce::StringArray ids;

    {
        // Lives only in this block, so its destructor has stopped the scanner before the second
        // database starts on the same home.
        Database db;
        writePreset (db.factory(), "Halden Factory", "Keys", "Rhodes");
        writePreset (db.user(), "User Presets", "Keys", "Mine");
        ASSERT_TRUE (db.scan());
        for (const auto& [key, node] : nodesOf (*db))
            ids.add (key + "=" + node.id);
    }

    Database second;
    ScannerLog log;
    ASSERT_TRUE (second.scan());
    juce::StringArray again;
    for (const auto& [key, node] : nodesOf (*second))
        again.add (key + "=" + node.id);

    // Both lists follow the sorted order of the map, so they can be compared as a whole. An id
    // made anew after the restart would show up here.
    EXPECT_EQ (again, ids);
    EXPECT_TRUE (log.contains ("Scan folder Keys 1 preset(s) found"));
}

TEST_F (PresetScannerTest, APartialPassScansOnlyTheQueuedFoldersAndRemovesNothing)
{
    Database db;
    writePreset (db.user(), "Mine", "Lead", "Saw");
    writePreset (db.user(), "Other", "Pad", "Air");
    ASSERT_TRUE (db.scan());

    // An import put new files into a user and a factory collection; meanwhile
    // another collection changed and one went away.
    writePreset (db.user(), "Mine", "Lead", "Square");
    writePreset (db.factory(), "Imported", "Bass", "Deep");
    writePreset (db.user(), "Other", "Pad", "Glass");
    ASSERT_TRUE (db.user().getChildFile ("Other").getChildFile ("Pad").getChildFile ("Air." + extension).deleteFile());

    ScannerLog log;
    db->AddFolderToScan (db.user().getChildFile ("Mine").getFullPathName());
    db->AddFolderToScan (db.factory().getChildFile ("Imported").getFullPathName());
    db->AddFolderToScan (home.getHome().getFullPathName());                              // not a collection folder
    db->AddFolderToScan (db.user().getChildFile ("Mine").getChildFile ("Lead").getFullPathName());
    // Checked before the scan is asked for: the refusal has to be in the log by the time
    // AddFolderToScan returns.
    EXPECT_TRUE (log.contains ("Not a collection folder, not scanned: " + home.getHome().getFullPathName()));
    ASSERT_TRUE (db.scan());

    auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.count ("Mine/Lead/Square"), 1u);
    ASSERT_EQ (nodes.count ("Imported/Bass/Deep"), 1u);
    EXPECT_TRUE (nodes.at ("Imported/Bass/Deep").isFactory) << "a queued factory folder makes factory nodes";
    EXPECT_EQ (nodes.count ("Other/Pad/Air"), 1u) << "folders not queued are left as they were";
    EXPECT_EQ (nodes.count ("Other/Pad/Glass"), 0u);
    // This line in the log marks a full pass over the user presets. The same log stays open for
    // the next scan, where the line must appear, and so tells the two kinds of pass apart.
    EXPECT_FALSE (log.contains ("Scanning for USER PRESETS"));

    // The queue is empty again: the next pass is a full one.
    ASSERT_TRUE (db.scan());
    nodes = nodesOf (*db);
    EXPECT_EQ (nodes.count ("Other/Pad/Air"), 0u);
    EXPECT_EQ (nodes.count ("Other/Pad/Glass"), 1u);
    EXPECT_TRUE (log.contains ("Scanning for USER PRESETS"));
}

TEST_F (PresetScannerTest, AnEditedFactoryPresetTakesTheFactoryPlaceAndStaysThere)
{
    Database db;
    const auto factoryFile = writePreset (db.factory(), "Halden Factory", "Pad", "Air", "Air");
    ASSERT_TRUE (db.scan());
    // The node is copied out of a temporary map. Had the preset been missing, [] would give a
    // default Node with isFactory false, and the assert below would end the test.
    const auto factoryNode = nodesOf (*db)["Halden Factory/Pad/Air"];
    ASSERT_TRUE (factoryNode.isFactory);

    // The user's edited copy: same collection, category and file name.
    const auto edited = writePreset (db.user(), "Halden Factory", "Pad", "Air", "Air (mine)");
    ASSERT_TRUE (db.scan());
    auto node = nodesOf (*db)["Halden Factory/Pad/Air"];
    EXPECT_FALSE (node.isFactory);
    EXPECT_EQ (node.id, factoryNode.id);
    EXPECT_EQ (node.location, edited.getFullPathName());
    EXPECT_EQ (node.displayName, "Air (mine)");

    // A newer factory file (an update) does not take the place back, and
    // passes after it change nothing.
    touchLater (factoryFile, 60);
    // Several passes, because a place that swaps between the two files from one pass to the next
    // could look right after a single one.
    for (int pass = 0; pass < 3; ++pass)
    {
        ASSERT_TRUE (db.scan());
        const auto now = nodesOf (*db)["Halden Factory/Pad/Air"];
        EXPECT_EQ (now.location, edited.getFullPathName()) << "pass " << pass;
        EXPECT_EQ (now.id, factoryNode.id);
    }

    // Without the copy the factory preset comes back, with the same id, in one pass.
    ASSERT_TRUE (edited.deleteFile());
    ASSERT_TRUE (db.scan());
    node = nodesOf (*db)["Halden Factory/Pad/Air"];
    EXPECT_TRUE (node.isFactory);
    EXPECT_EQ (node.location, factoryFile.getFullPathName());
    EXPECT_EQ (node.id, factoryNode.id);
}

TEST_F (PresetScannerTest, AFileBeingWrittenIsNeverRemovedNorDeleted)
{
    Database db;
    const auto existing = writePreset (db.user(), "User Presets", "Bass", "Growing", "Growing v1");
    ASSERT_TRUE (db.scan());
    const auto id = nodesOf (*db)["User Presets/Bass/Growing"].id;
    ASSERT_FALSE (id.isEmpty());

    const auto fresh = db.user().getChildFile ("User Presets").getChildFile ("Bass").getChildFile ("Fresh." + extension);
    // Four thousand doubles of eight bytes each are over 32,000 bytes. At 256 bytes and at least 2
    // ms a step, the writing takes more than 125 steps, or a quarter of a second, so that passes
    // fall into the middle of it.
    const auto finalBytes = presetBytes ("Growing v2", 1, "warm", 4000);
    const auto freshBytes = presetBytes ("Fresh", 1, "warm", 4000);

    // Another thread rewrites one file and writes a new one, a few bytes at a
    // time, in place (not through a temporary file), while passes run.
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        juce::FileOutputStream a (existing), b (fresh);
        // A FileOutputStream opens an existing file at its end. Without going back to the start
        // and truncating, the new bytes would follow the old ones.
        a.setPosition (0);
        a.truncate();
        const size_t step = 256;

        // The two files differ in size by a few bytes because of their names, so the loop runs
        // until the longer one is done and each write checks its own end.
        for (size_t at = 0; at < finalBytes.getSize() || at < freshBytes.getSize(); at += step)
        {
            if (at < finalBytes.getSize())
                a.write (static_cast<const char*> (finalBytes.getData()) + at, juce::jmin (step, finalBytes.getSize() - at));
            if (at < freshBytes.getSize())
                b.write (static_cast<const char*> (freshBytes.getData()) + at, juce::jmin (step, freshBytes.getSize() - at));
            // The streams buffer what they are given. Flushing after each step puts every partial
            // state on disk, where the scanner can meet it.
            a.flush();
            b.flush();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        done = true;
    });

    int passes = 0;
    while (! done)
    {
        // pass() and not scan(): the run may stay alive to look at unfinished files again, and
        // scan() would wait for the thread to end.
        ASSERT_TRUE (db.pass());
        ++passes;
        const auto nodes = nodesOf (*db);
        ASSERT_EQ (nodes.count ("User Presets/Bass/Growing"), 1u) << "pass " << passes;
        EXPECT_EQ (nodes.at ("User Presets/Bass/Growing").id, id);
        EXPECT_TRUE (existing.existsAsFile());
        EXPECT_TRUE (fresh.existsAsFile());
    }

    // done is set while both streams are still open. Joining waits until the lambda has returned
    // and closed them, so the pass after this meets finished files.
    writer.join();
    // Guards the test itself: with fewer than two passes the loop would have seen next to nothing
    // of the writing.
    EXPECT_GE (passes, 2);

    ASSERT_TRUE (db.pass());
    ASSERT_TRUE (db.idle());
    const auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.at ("User Presets/Bass/Growing").displayName, "Growing v2");
    EXPECT_EQ (nodes.at ("User Presets/Bass/Growing").id, id);
    EXPECT_EQ (nodes.count ("User Presets/Bass/Fresh"), 1u);
}

TEST_F (PresetScannerTest, AnEmptyNewFileIsLookedAtAgainOnceItIsWritten)
{
    Database db;
    const auto file = db.user().getChildFile ("User Presets").getChildFile ("Lead").getChildFile ("Later." + extension);
    file.getParentDirectory().createDirectory();
    // Empty and made just now, so the scanner has to take it for a file still to be written and
    // not report it as corrupted. The damaged-file test gives an equally empty file an older time
    // and expects the opposite.
    ASSERT_TRUE (file.create());

    ScannerLog log;
    ASSERT_TRUE (db.pass());
    EXPECT_EQ (nodesOf (*db).count ("User Presets/Lead/Later"), 0u);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (log.contains ("Corrupted preset"));

    // The scanner wakes up by itself to look again; no rescan is asked for.
    const auto bytes = presetBytes ("Later");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return nodesOf (*db).count ("User Presets/Lead/Later") == 1; }, 10000));
    EXPECT_TRUE (db.idle());
}

TEST_F (PresetScannerTest, ADamagedFileIsLoggedSkippedAndKept)
{
    Database db;
    const auto folder = db.user().getChildFile ("User Presets").getChildFile ("Keys");
    folder.createDirectory();

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    juce::MemoryBlock notATree ("this is not a preset", 20);
    auto truncated = presetBytes ("Cut");
    // The root's properties come first in the bytes and the 64 payload values after them. The half
    // that remains therefore holds the name and type whole and breaks off inside the payload, so
    // readable properties alone must not make it a preset.
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryOutputStream wrongRoot;
    // A well-formed tree that reads without error but whose root is not "main".
    juce::ValueTree ("Collection").writeToStream (wrongRoot);

    const Case cases[] = { { "Text", notATree }, { "Truncated", truncated }, { "WrongRoot", wrongRoot.getMemoryBlock() }, { "Empty", {} } };
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5);

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + "." + extension);
        ASSERT_TRUE (file.create());
        // replaceWithData deletes the file when it is given no bytes, so the empty case keeps the
        // file that create() has just made.
        ASSERT_TRUE (c.bytes.isEmpty() || file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Set last, since writing the content renews the time. Five minutes back, the files no
        // longer look as if someone were still writing them, and the scanner has to judge them in
        // this run.
        file.setLastModificationTime (old);
    }

    writePreset (db.user(), "User Presets", "Keys", "Good");

    ScannerLog log;
    ASSERT_TRUE (db.scan());
    const auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.size(), 1u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Good"), 1u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name) + "." + extension);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (log.contains ("Corrupted preset. Skipping Filename =  " + file.getFullPathName()));
    }

    // Nothing is left waiting for them: the run has ended.
    EXPECT_TRUE (db.idle (2000));
}

TEST_F (PresetScannerTest, AnEmptyOrTinyFileIsNoPreset)
{
    Database db;
    const auto folder = db.user().getChildFile ("User Presets").getChildFile ("Keys");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // No byte at all, a single zero byte, and the first letter of the root name "main" with
    // nothing after it.
    const Case cases[] = { { "Empty", {} }, { "Zero", juce::MemoryBlock (1, true) }, { "Letter", juce::MemoryBlock ("m", 1) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name) + "." + extension);
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (c.bytes.isEmpty() || file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // Asked directly, without any pass. When the file holds no readable preset, the answer is
        // its file name without the extension.
        EXPECT_EQ (db->ReadPresetDisplayName (file), juce::String (c.name));
    }
}

TEST_F (PresetScannerTest, NamesThatAreNotUtf8AreSkippedLoggedOnceAndKept)
{
    Database db;
    writePreset (db.user(), "User Presets", "Keys", "Good");

    // Latin-1 names, as unzip makes them from archives written on Windows:
    // a category folder, a collection folder and a preset file.
    const std::string user = db.user().getFullPathName().toStdString();
    const auto bytes = presetBytes ("Inside");
    const std::string category = user + "/User Presets/B\xe4sse";
    const std::string collection = user + "/Kl\xe4nge";
    // A hex escape in a literal takes in every hex digit that follows. The letters after the
    // escapes here are s, n and n, so each one ends after two digits; a name going on with a
    // letter from a to f would need the literal split.
    const std::string file = user + "/User Presets/Keys/Gr\xfcn." + extension.toStdString();

    ASSERT_EQ (::mkdir (category.c_str(), 0755), 0);
    ASSERT_TRUE (writeRaw (category + "/Deep." + extension.toStdString(), bytes));
    ASSERT_EQ (::mkdir (collection.c_str(), 0755), 0);
    ASSERT_EQ (::mkdir ((collection + "/Pads").c_str(), 0755), 0);
    ASSERT_TRUE (writeRaw (collection + "/Pads/Warm." + extension.toStdString(), bytes));
    ASSERT_TRUE (writeRaw (file, bytes));

    ScannerLog log;
    ASSERT_TRUE (db.scan());

    const auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.size(), 1u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Good"), 1u);

    for (const auto& name : collectionNames (*db))
        EXPECT_TRUE (isUtf8 (name));

    const auto skipped = [&log]
    {
        int lines = 0;

        for (const auto& line : log.snapshot())
            lines += line.contains ("not valid UTF-8") ? 1 : 0;

        return lines;
    };

    // One line for each bad name: the category folder, the collection folder and the preset file.
    // The presets inside the two folders add none, because a skipped folder is not entered.
    EXPECT_EQ (skipped(), 3) << log.snapshot().joinIntoString ("\n");

    // A skipped name has to be reported in a form that is valid text itself, not with its raw
    // bytes copied into the log.
    for (const auto& line : log.snapshot())
        EXPECT_TRUE (isUtf8 (line));

    // Never followed, never deleted, and not reported again.
    ASSERT_TRUE (db.scan());
    EXPECT_EQ (nodesOf (*db).size(), 1u);
    EXPECT_EQ (skipped(), 3);
    EXPECT_TRUE (existsRaw (category + "/Deep." + extension.toStdString()));
    EXPECT_TRUE (existsRaw (collection + "/Pads/Warm." + extension.toStdString()));
    EXPECT_TRUE (existsRaw (file));

    // The lookups that take such paths as text answer without looking further.
    const auto latin1Path = juce::String (juce::CharPointer_UTF8 (category.c_str()), juce::CharPointer_UTF8 (category.c_str() + category.size()));
    // The file exists and does lie below the user folder, as existsRaw has just shown. It is the
    // name that must lead to false and to an empty path here.
    EXPECT_FALSE (db->IsInUserFolder (latin1Path + "/Deep." + extension));
    EXPECT_FALSE (db->HasFactoryOriginal (latin1Path + "/Deep." + extension));
    EXPECT_EQ (db->MapToUserFolder (latin1Path + "/Deep." + extension), juce::String());
}

TEST_F (PresetScannerTest, RescansAskedForDuringAPassAreNeverLost)
{
    Database db;

    // Fifty presets in each of eight categories give a pass enough work for a request to arrive
    // while it is running.
    for (int i = 0; i < 400; ++i)
        writePreset (db.user(), "User Presets", "Cat" + juce::String (i % 8), "P" + juce::String (i));

    ASSERT_TRUE (db.scan());
    // The fixed seed repeats the same waits of 0 to 29 ms in every run of the test, though the
    // threads' own timing still varies.
    juce::Random random (42);

    // A new file followed by a rescan request at random moments of a run,
    // its end included: every file is in the database once the runs end.
    for (int round = 0; round < 40; ++round)
    {
        db->Rescan();
        juce::Thread::sleep (random.nextInt (30));
        writePreset (db.user(), "User Presets", "Late", "L" + juce::String (round));
        // Asked for after the file is written. A pass that has already gone by the Late folder
        // must be followed by another one, and a request that arrives just as the thread is ending
        // must not be dropped, or the file would be missing below.
        db->Rescan();

        ASSERT_TRUE (db.idle());
        EXPECT_EQ (nodesOf (*db).count ("User Presets/Late/L" + juce::String (round)), 1u) << "round " << round;
    }

    // Several requests during one pass make one more pass.
    ScannerLog log;
    db->Rescan();
    for (int i = 0; i < 5; ++i)
        db->Rescan();
    ASSERT_TRUE (db.idle());
    const int passes = log.count ("Scanning for USER PRESETS");
    // Six requests are made. If they all arrive before the pass begins, one pass can serve them;
    // if the first has begun, the other five share a second.
    EXPECT_GE (passes, 1);
    EXPECT_LE (passes, 2) << "requests during one pass make one more pass, not one each";
}

TEST_F (PresetScannerTest, StopEndsAPassQuicklyAndLeavesTheSaveToTheStopper)
{
    Database db;

    for (int i = 0; i < 3000; ++i)
        writePreset (db.user(), "Big", "Cat" + juce::String (i % 30), "P" + juce::String (i));

    ASSERT_TRUE (db.scan());
    // Gives the next pass a lot to do: 3000 presets to read under a new collection name, and an
    // old collection to remove at the end.
    ASSERT_TRUE (db.user().getChildFile ("Big").moveFileTo (db.user().getChildFile ("Big2")));

    ScannerLog log;
    db->Rescan();
    // Long enough for the thread to get going and far too short for it to finish, so that the stop
    // falls into the pass.
    juce::Thread::sleep (5);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (db->StopScanner (5000));
    // The 5000 ms above are only the longest wait allowed. Ending within one second shows that the
    // thread heeds the stop between files and does not finish its pass first.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);

    EXPECT_TRUE (collectionNames (*db).contains ("Big")) << "a stopped pass removes no collection";
    EXPECT_FALSE (log.contains ("PresetDB::Save : saveCollections = true")) << "shut-down saves once, after the stop";
    // Action messages are delivered through the message loop, so it has to run for a moment before
    // the count can show that none came. The one message expected is that of the first scan.
    pumpMessagesFor (50);
    EXPECT_EQ (db.recorder.messages.size(), 1) << "a stopped pass sends no message";

    // Started again, it finishes the work.
    db->StartScanner();
    ASSERT_TRUE (db.idle());
    EXPECT_FALSE (collectionNames (*db).contains ("Big"));
    EXPECT_TRUE (collectionNames (*db).contains ("Big2"));
}

TEST_F (PresetScannerTest, TwoDatabasesOnOneHomeConverge)
{
    Database a;
    writePreset (a.factory(), "Halden Factory", "Bass", "Deep");
    writePreset (a.user(), "User Presets", "Lead", "Saw");
    ASSERT_TRUE (a.scan());

    Database b;
    ASSERT_TRUE (b.scan());

    // Changes made while both scan, over and over.
    for (int round = 0; round < 10; ++round)
    {
        writePreset (a.user(), "User Presets", "Lead", "R" + juce::String (round));
        // Rounds 3, 6 and 9 delete R0, R3 and R6, while round 0 names a file that never existed,
        // which does no harm. Seven of the ten presets remain, and with Saw and Deep each database
        // should end with nine.
        if (round % 3 == 0)
            a.user().getChildFile ("User Presets").getChildFile ("Lead").getChildFile ("R" + juce::String (round - 3) + "." + extension).deleteFile();
        a->Rescan();
        b->Rescan();
    }

    ASSERT_TRUE (a.idle());
    ASSERT_TRUE (b.idle());
    // Both threads have ended by now and the files no longer change, so one more pass each, one
    // after the other, brings both databases to the same state on disk.
    ASSERT_TRUE (a.scan());
    ASSERT_TRUE (b.scan());

    const auto nodesA = nodesOf (*a);
    const auto nodesB = nodesOf (*b);
    ASSERT_EQ (nodesA.size(), nodesB.size());

    for (const auto& [key, node] : nodesA)
    {
        ASSERT_EQ (nodesB.count (key), 1u) << key;
        // Ids are not compared in this loop. Only the two presets stored before the second
        // database started are held to a common id, below.
        EXPECT_EQ (nodesB.at (key).location, node.location);
        EXPECT_EQ (nodesB.at (key).displayName, node.displayName);
    }

    // Presets both knew from the start have one id in both.
    EXPECT_EQ (nodesA.at ("Halden Factory/Bass/Deep").id, nodesB.at ("Halden Factory/Bass/Deep").id);
    EXPECT_EQ (nodesA.at ("User Presets/Lead/Saw").id, nodesB.at ("User Presets/Lead/Saw").id);

    // What they left on disk loads whole into a third one.
    Database c;
    ASSERT_TRUE (c.scan());
    EXPECT_EQ (nodesOf (*c).size(), nodesA.size());
}

TEST_F (PresetScannerTest, HostileFolderTreesAreSurvived)
{
    Database db;
    const auto user = db.user();
    const auto factory = db.factory();
    const auto keys = user.getChildFile ("User Presets").getChildFile ("Keys");
    writePreset (user, "User Presets", "Keys", "Good");

    // Symbolic link loops: a category that is its own collection folder, a
    // collection that leads back to the preset folder, a file linked to itself.
    ASSERT_TRUE (user.getChildFile ("User Presets").createSymbolicLink (user.getChildFile ("User Presets").getChildFile ("Loop"), true));
    // Both loops shift the folder levels by one. Seen through them, the place where preset files
    // belong holds only folders, so following a link adds no presets.
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("Around"), true));
    // The target is relative to the link's own folder, so the link names itself and following it
    // never reaches a file.
    ASSERT_EQ (::symlink ("Self.haldenpreset", keys.getChildFile ("Self.haldenpreset").getFullPathName().toRawUTF8()), 0);

    // Hidden files and folders, non-preset files, a folder and a pipe named like presets.
    writePreset (user, "User Presets", ".Hidden", "InHiddenCategory");
    writePreset (user, ".HiddenCollection", "Keys", "InHiddenCollection");
    writePreset (user, "User Presets", "Keys", ".Secret");
    const auto bytes = presetBytes ("Not a preset name");
    keys.getChildFile ("Notes.txt").replaceWithData (bytes.getData(), bytes.getSize());
    keys.getChildFile ("Good." + extension + ".bak").replaceWithData (bytes.getData(), bytes.getSize());
    keys.getChildFile ("Folder." + extension).createDirectory();
    // Opening a pipe for reading blocks until someone opens it for writing, so a scanner that
    // tried to read this one would hang and the scan below would time out.
    ASSERT_EQ (::mkfifo (keys.getChildFile ("Pipe." + extension).getFullPathName().toRawUTF8(), 0600), 0);

    // The module presets' folder is skipped in both preset folders.
    writePreset (user, "__Module_Presets__", "Keys", "Module");
    writePreset (factory, "__Module_Presets__", "Keys", "Module");

    // A folder that cannot be read (as long as the tests do not run as root).
    writePreset (user, "Locked", "Keys", "Inside");
    ::chmod (user.getChildFile ("Locked").getChildFile ("Keys").getFullPathName().toRawUTF8(), 0);

    // Ten thousand presets in one folder.
    const auto crowd = presetBytes ("Crowd", 1, "", 4);
    const auto crowded = user.getChildFile ("Crowd").getChildFile ("Many");
    crowded.createDirectory();
    for (int i = 0; i < 10000; ++i)
        crowded.getChildFile ("P" + juce::String (i) + "." + extension).replaceWithData (crowd.getData(), crowd.getSize());

    ScannerLog log;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (db.scan (60000));
    const auto firstPassMs = juce::Time::getMillisecondCounterHiRes() - started;

    const auto nodes = nodesOf (*db);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Good"), 1u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Self"), 0u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Pipe"), 0u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/Folder"), 0u);
    EXPECT_EQ (nodes.count ("User Presets/.Hidden/InHiddenCategory"), 0u);
    EXPECT_EQ (nodes.count ("User Presets/Keys/.Secret"), 0u);
    EXPECT_FALSE (collectionNames (*db).contains (".HiddenCollection"));
    EXPECT_FALSE (collectionNames (*db).contains ("__Module_Presets__"));
    EXPECT_EQ (nodes.count ("Crowd/Many/P9999"), 1u);

    int crowdCount = 0;
    for (const auto& [key, node] : nodes)
        crowdCount += key.startsWith ("Crowd/Many/") ? 1 : 0;
    // All of these files carry the same preset name, "Crowd". They stay apart because nodes are
    // keyed by file name, so a smaller count would mean that some had been merged or left out.
    EXPECT_EQ (crowdCount, 10000);

    // The links lead through the user folder's own files: what they show is
    // inside it, and nothing is listed twice under one key.
    EXPECT_TRUE (keys.getChildFile ("Pipe." + extension).exists()) << "nothing is deleted";
    EXPECT_TRUE (keys.getChildFile ("Notes.txt").existsAsFile());

    // The second pass over the same tree reads no file: much quicker.
    const auto again = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (db.scan (60000));
    const auto secondPassMs = juce::Time::getMillisecondCounterHiRes() - again;
    EXPECT_EQ (nodesOf (*db).size(), nodes.size());
    // The times depend on the machine, so they go into the test report and are not checked against
    // a limit.
    RecordProperty ("first_pass_ms", juce::String (firstPassMs, 1).toStdString());
    RecordProperty ("second_pass_ms", juce::String (secondPassMs, 1).toStdString());

    ::chmod (user.getChildFile ("Locked").getChildFile ("Keys").getFullPathName().toRawUTF8(), 0700);
}
} // namespace
