// The shared database: editors taking and dropping references, and other
// threads using it while the last editor closes.
#include "PresetDBFixture.h"

#include "PresetScannerTestSupport.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <thread>

namespace
{
using halden::test::ActionRecorder;

// Exercises the process-wide PresetDB, whose life is set by paired Acquire and Release calls, and
// then a private database used from several threads. The first two tests follow the shared
// instance from the first Acquire to the last Release, which stops the scanner, saves and clears
// the instance. The third lets a worker call GetInstance while that last Release runs. The fourth
// saves and edits one makeDB database at the same time. Saved files are checked by a second
// PresetDB that loads them, and messages to listeners arrive only while the test pumps the message
// loop.
class PresetDBInstance : public halden::test::PresetDBFixture
{
};

TEST_F (PresetDBInstance, EditorsShareOneDatabase)
{
    ASSERT_EQ (PresetDB::GetInstance(), nullptr);

    ActionRecorder first, second;
    auto db = PresetDB::Acquire (&first);
    ASSERT_NE (db, nullptr);
    EXPECT_EQ (PresetDB::GetInstance(), db);
    // The count is of editors, not of pointers: the local db also holds the object, yet the count
    // stays 1 here and reaches 0 below while db still points to it.
    EXPECT_EQ (db->GetReferenceCount(), 1);
    halden::test::pumpMessagesFor (50);
    EXPECT_TRUE (first.messages.isEmpty());   // the first editor gets no message

    EXPECT_EQ (PresetDB::Acquire (&second), db);
    EXPECT_EQ (db->GetReferenceCount(), 2);
    EXPECT_TRUE (second.waitFor ("pdb_update_everything"));
    // The editor that was already there is told too, and exactly once: the whole array must equal
    // this one entry.
    EXPECT_EQ (first.messages, juce::StringArray ("pdb_update_everything"));

    // The last release saves everything, whatever the dirty flags say.
    const int index = db->GetOrAddCollection ("Mine");
    // GetCollection hands back a record by value here, so the cleared flag reaches the database
    // only through SetCollection.
    auto record = db->GetCollection (index);
    record.bDirty = false;
    db->SetCollection (index, record);

    PresetDB::Release (&second);
    EXPECT_EQ (PresetDB::GetInstance(), db);
    // With one editor left nothing is written, so the file seen after the next release can only
    // come from that release.
    EXPECT_FALSE (userFolder.getChildFile ("Mine.presetdb").exists());

    PresetDB::Release (&first);
    // The instance is gone for new callers, but db keeps the object alive, which lets the test
    // read its count and release it once more.
    EXPECT_EQ (PresetDB::GetInstance(), nullptr);
    EXPECT_EQ (db->GetReferenceCount(), 0);
    EXPECT_TRUE (userFolder.getChildFile ("Mine.presetdb").existsAsFile());
    EXPECT_TRUE (userFolder.getChildFile ("Favorites-And-Recents.xml").existsAsFile());

    // A release too many changes nothing.
    db->ReleaseReference();
    EXPECT_EQ (db->GetReferenceCount(), 0);
    db.reset();

    // A later editor gets a new, empty database.
    auto fresh = PresetDB::Acquire (nullptr);
    EXPECT_EQ (fresh->GetNumCollections(), 0);
    fresh.reset();
    PresetDB::Release (nullptr);
    EXPECT_EQ (PresetDB::GetInstance(), nullptr);
}

TEST_F (PresetDBInstance, TheLastEditorClosingDuringAScanStopsTheScannerThenSavesOnce)
{
    // The remainder spreads the presets over 20 categories of 100 each, so P41 goes to Cat1. The
    // number is large to keep the scanner busy until the release below.
    for (int i = 0; i < 2000; ++i)
        writePreset (userFolder, "Many", "Cat" + juce::String (i % 20), "P" + juce::String (i), "P" + juce::String (i));

    halden::test::scanner::ScannerLog log;
    auto db = PresetDB::Acquire (nullptr);
    db->Start();

    // The scanner adds the collection when it reaches its folder, then reads
    // its 2000 presets: it closes while that goes on.
    ASSERT_TRUE (halden::test::pumpMessagesUntil ([&db] { return db->FindCollection ("Many") >= 0; }, 60000));
    // If the scan had already ended, the release would have no running thread to stop and the rest
    // would prove nothing.
    ASSERT_TRUE (db->isThreadRunning()) << "the pass ended too early for this check";

    PresetDB::Release (nullptr);
    EXPECT_FALSE (db->isThreadRunning());

    // One save, after the scanner stopped; the file it wrote is complete.
    EXPECT_EQ (log.count ("PresetDB::Save : saveCollections = true saveRecentsAndFavs = true"), 1);
    const auto saved = userFolder.getChildFile ("Many.presetdb");
    EXPECT_TRUE (saved.existsAsFile());
    // This database is loaded but never scanned, so it can know "Many" only from the saved file
    // and not from the preset folders.
    auto reader = makeDB();
    reader->Load();
    EXPECT_GE (reader->FindCollection ("Many"), 0);
}

TEST_F (PresetDBInstance, OtherThreadsMayUseItWhileTheLastEditorCloses)
{
    for (int round = 0; round < 300; ++round)
    {
        // The returned pointer is dropped on purpose, so that the worker's own pointer can turn
        // out to be the last one.
        PresetDB::Acquire (nullptr);
        std::atomic<bool> started { false }, stop { false };
        std::atomic<int> uses { 0 };

        std::thread worker ([&]
        {
            started = true;

            while (! stop.load())
            {
                // The pointer lives for the whole branch and keeps the database valid through both
                // calls, even if the last editor releases it between them.
                if (auto db = PresetDB::GetInstance())
                {
                    db->GetOrAddCollection ("Import");
                    db->GetNumCollections();
                    ++uses;
                }
                else
                {
                    std::this_thread::yield();
                }
            }
        });

        while (! started.load())
            std::this_thread::yield();

        // Even rounds make sure that the worker has used the database before the release; odd
        // rounds release at once, so both timings are met.
        if (round % 2 == 0)
            while (uses.load() == 0)
                std::this_thread::yield();

        PresetDB::Release (nullptr);
        EXPECT_EQ (PresetDB::GetInstance(), nullptr);
        // The worker is stopped only after the release, to overlap with it, and joined before the
        // atomics it captured by reference go out of scope.
        stop = true;
        worker.join();

        // A database whose last reference went on the worker is deleted here.
        halden::test::pumpMessagesFor (1);
    }
}

TEST_F (PresetDBInstance, SavesAndChangesFromSeveralThreadsLeaveCompleteFiles)
{
    auto db = makeDB();
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            db->Save (true);
            ++saves;
        }
    });

    std::thread favourites ([&]
    {
        // As 7 is odd, each id is switched both ways in turn: id 0 is set at i = 0 and cleared at
        // i = 7.
        for (int i = 0; ! stop.load(); ++i)
            db->SetFavorite (juce::String (i % 7), i % 2 == 0);
    });

    for (int i = 0; i < 300; ++i)
    {
        PresetInfo info;
        // The first two rounds create "Even" at index 0 and "Odd" at index 1, which is why i % 2
        // serves as the collection index below.
        info.collection = i % 2 == 0 ? "Even" : "Odd";
        info.category = "Cat" + juce::String (i % 5);
        info.name = info.displayName = "P" + juce::String (i);
        info.location = userFolder.getFullPathName() + "/" + info.collection + "/" + info.category + "/" + info.name + ".haldenpreset";
        db->AddOrUpdatePreset (info);

        PresetInfo found;
        EXPECT_TRUE (db->FindPresetByID (info.presetID, found));
        db->GetCollection (i % 2).presetTree.createXml();
    }

    while (saves.load() < 3)
        std::this_thread::yield();

    stop = true;
    saver.join();
    favourites.join();
    halden::test::pumpMessagesFor (10);

    // Both threads have ended, so this save must hold the final state that the reader is compared
    // with.
    ASSERT_TRUE (db->Save (true));
    auto reader = makeDB();
    reader->Load();

    for (const auto* name : { "Even", "Odd" })
    {
        SCOPED_TRACE (name);
        const int index = reader->FindCollection (name);
        ASSERT_GE (index, 0);
        // 300 presets shared between two collections give 150 in each.
        EXPECT_EQ (reader->GetNumPresetsInCollection (index), 150);
        EXPECT_TRUE (reader->GetCollection (index).presetTree.isEquivalentTo (db->GetCollection (db->FindCollection (name)).presetTree));
    }
}
} // namespace
