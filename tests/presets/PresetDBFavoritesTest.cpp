// Favourites and recents: the file's exact bytes, reading it back, the
// limit and order of the recents, the time texts and the ids, and keeping
// both lists through damaged collection files, collection folders that are
// away for a while and a favourites file that cannot be read.
#include "PresetDBFixture.h"
#include "PresetScannerTestSupport.h"

#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace
{
using halden::test::ActionRecorder;
using halden::test::LogCapture;

juce::String idOf (int n)
{
    return juce::String::toHexString (n).paddedLeft ('0', 32);
}

/** Runs with the TZ variable set, then puts the previous value back. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
        {
            hadPrevious = true;
            previous = old;
        }

        ::setenv ("TZ", zone, 1);
        ::tzset();
    }

    ~ScopedTimeZone()
    {
        if (hadPrevious)
            ::setenv ("TZ", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("TZ");

        ::tzset();
    }

private:
    bool hadPrevious = false;
    juce::String previous;
};

class PresetDBFavorites : public halden::test::PresetDBFixture
{
protected:
    PresetInfo addUserPreset (PresetDB& db, const juce::String& category, const juce::String& name, const juce::String& id)
    {
        PresetInfo info;
        info.collection = "Mine";
        info.category = category;
        info.name = info.displayName = name;
        info.presetID = id;
        info.location = writePreset (userFolder, "Mine", category, name, name).getFullPathName();
        db.AddOrUpdatePreset (info);
        return info;
    }

    juce::File favoritesFile() const { return userFolder.getChildFile ("Favorites-And-Recents.xml"); }

    juce::String fileText() const
    {
        juce::MemoryBlock bytes;
        favoritesFile().loadFileAsData (bytes);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }
};

TEST_F (PresetDBFavorites, EmptyListsWriteOnlyTheRoot)
{
    auto db = makeDB();
    EXPECT_FALSE (db->Save (false));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (favoritesFile().loadFileAsData (bytes));
    const char expected[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Stuff/>\r\n";
    ASSERT_EQ (bytes.getSize(), sizeof (expected));   // the text and one zero byte
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, sizeof (expected)), 0);
}

TEST_F (PresetDBFavorites, FileIsReadBackAndWrittenByteForByte)
{
    const ScopedTimeZone utc ("UTC0");
    PresetInfo alpha, beta, gamma;
    {
        auto writer = makeDB();
        alpha = addUserPreset (*writer, "Bass", "Alpha", idOf (1));
        beta = addUserPreset (*writer, "Lead", "Beta", idOf (2));
        gamma = addUserPreset (*writer, "Lead", "Gamma", idOf (3));
        ASSERT_TRUE (writer->Save (true));
    }

    // Favourites 1, 2 and 3 (3 by its other attributes, under an old id) and
    // one that is not in the collection; recents with a missing preset, a
    // missing time and the form with dividers.
    const auto written = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Stuff>\n<Favorites>\n")
                         + "<f0 id=\"" + idOf (1) + "\"/>\n"
                         + "<f1 id=\"" + idOf (2) + "\"/>\n"
                         + "<f7 id=\"" + idOf (99) + "\" name=\"Gamma\" category=\"Lead\" collection=\"Mine\"/>\n"
                         + "<f8 id=\"" + idOf (98) + "\" name=\"Nope\" category=\"Lead\" collection=\"Mine\"/>\n"
                         + "</Favorites>\n<RecentPresets>\n"
                         + "<r0 presetID=\"" + idOf (3) + "\" timeUsed=\"20260102T030405.678Z\"/>\n"
                         + "<x presetID=\"" + idOf (97) + "\" timeUsed=\"20260102T030405.678Z\"/>\n"
                         + "<r2 presetID=\"" + idOf (2) + "\" timeUsed=\"\"/>\n"
                         + "<r3 presetID=\"" + idOf (1) + "\" timeUsed=\"2025-12-31T23:59:59.001+00:00\"/>\n"
                         + "</RecentPresets>\n</Stuff>\n";
    ASSERT_TRUE (favoritesFile().replaceWithText (written));

    halden::test::scanner::Database db;
    db->Load();

    // Before a scan has looked at the folders, entries whose preset is not
    // in the trees are kept: the collection file may be older than the folder.
    EXPECT_EQ (db->GetFavorites(), juce::StringArray (idOf (1), idOf (2), idOf (3), idOf (98)));
    ASSERT_EQ (db->GetNumRecents(), 3);
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (3));
    EXPECT_EQ (db->GetRecents()[0].timeUsed, juce::Time (2026, 0, 2, 3, 4, 5, 678, false).toMilliseconds());
    EXPECT_EQ (db->GetRecents()[1].presetID, idOf (97));
    EXPECT_EQ (db->GetRecents()[2].timeUsed, juce::Time (2025, 11, 31, 23, 59, 59, 1, false).toMilliseconds());

    PresetInfo info;
    ASSERT_TRUE (db->GetFavoriteInfo (2, info));
    EXPECT_EQ (info.name, "Gamma");
    ASSERT_TRUE (db->GetRecentInfo (2, info));
    EXPECT_EQ (info.name, "Alpha");
    EXPECT_FALSE (db->GetFavoriteInfo (3, info));
    EXPECT_FALSE (db->GetFavoriteInfo (4, info));
    EXPECT_FALSE (db->GetRecentInfo (-1, info));

    // Beta's file goes; the scan that follows drops it, the favourite that
    // its collection does not hold and the recent nobody can find.
    ASSERT_TRUE (juce::File (beta.location).deleteFile());
    db->StartScanner();
    ASSERT_TRUE (db.idle());

    const auto expected = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Stuff>\r\n  <Favorites>\r\n")
                          + "    <f0 id=\"" + idOf (1) + "\" name=\"Alpha\" category=\"Bass\"\r\n"
                          + "        collection=\"Mine\" location=\"" + alpha.location + "\"/>\r\n"
                          + "    <f2 id=\"" + idOf (3) + "\" name=\"Gamma\" category=\"Lead\"\r\n"
                          + "        collection=\"Mine\" location=\"" + gamma.location + "\"/>\r\n"
                          + "  </Favorites>\r\n  <RecentPresets>\r\n"
                          + "    <r0 presetID=\"" + idOf (3) + "\" timeUsed=\"20260102T030405.678Z\"/>\r\n"
                          + "    <r1 presetID=\"" + idOf (1) + "\" timeUsed=\"20251231T235959.001Z\"/>\r\n"
                          + "  </RecentPresets>\r\n</Stuff>\r\n";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (favoritesFile().loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 0u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize() - 1), expected);

    // The favourites stay in memory while their presets are gone.
    EXPECT_EQ (db->GetNumFavorites(), 4);
    EXPECT_EQ (db->GetNumRecents(), 2);

    // Saved again with nothing changed: the file is left as it is.
    struct stat before {}, after {};
    ASSERT_EQ (::stat (favoritesFile().getFullPathName().toRawUTF8(), &before), 0);
    db->Save (false);
    db->Save (true);
    ASSERT_EQ (::stat (favoritesFile().getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_ino, before.st_ino);
}

TEST_F (PresetDBFavorites, ADamagedCollectionFileLosesNoFavouriteAndTheScanFindsThemAgain)
{
    using halden::test::scanner::Database;
    halden::test::scanner::writePreset (factoryFolder, "Halden Factory", "Pads", "Warm");
    halden::test::scanner::writePreset (factoryFolder, "Halden Factory", "Pads", "Cold");
    halden::test::scanner::writePreset (userFolder, "Mine", "Lead", "Saw");

    juce::String warm, cold, saw;
    {
        // A session: two favourites and three recents, saved at its end.
        Database first;
        ASSERT_TRUE (first.scan());
        const auto nodes = halden::test::scanner::nodesOf (*first);
        warm = nodes.at ("Halden Factory/Pads/Warm").id;
        cold = nodes.at ("Halden Factory/Pads/Cold").id;
        saw = nodes.at ("Mine/Lead/Saw").id;
        first->SetFavorite (warm, true);
        first->SetFavorite (saw, true);
        first->AddToRecents (cold, false);
        first->AddToRecents (warm, false);
        first->AddToRecents (saw, false);
        first->StopScanner (-1);
        first->Save (true);
    }

    const auto sessionEnd = fileText();
    ASSERT_TRUE (sessionEnd.contains (warm) && sessionEnd.contains (cold) && sessionEnd.contains (saw));

    // Between two starts the factory collection's file is cut to nothing.
    ASSERT_TRUE (userFolder.getChildFile ("Halden Factory.presetdb").replaceWithData ("", 0));

    Database second;
    second->Load();
    EXPECT_EQ (second->GetFavorites(), juce::StringArray (warm, saw));
    EXPECT_EQ (second->GetNumRecents(), 3);

    // Whatever saves first (a recent added, the end of the scan) keeps them.
    second->Save (false);
    EXPECT_EQ (fileText(), sessionEnd) << "nothing the scan has not looked at yet is dropped";

    // The scan rebuilds the collection under new ids: the favourite is found
    // again by collection, category and name, and so is its recent. The
    // other recent has no name to be found by and goes; the other
    // collection's entries stay as they were.
    second->StartScanner();
    ASSERT_TRUE (second.idle());
    const auto newWarm = halden::test::scanner::nodesOf (*second).at ("Halden Factory/Pads/Warm").id;
    ASSERT_NE (newWarm, warm);

    EXPECT_EQ (second->GetFavorites(), juce::StringArray (newWarm, saw));
    PresetInfo info;
    ASSERT_TRUE (second->GetFavoriteInfo (0, info));
    EXPECT_EQ (info.name, "Warm");
    ASSERT_EQ (second->GetNumRecents(), 2);
    EXPECT_EQ (second->GetRecents()[0].presetID, saw);
    EXPECT_EQ (second->GetRecents()[1].presetID, newWarm);

    const auto text = fileText();
    EXPECT_TRUE (text.contains ("id=\"" + newWarm + "\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"" + saw + "\"")) << text;
    EXPECT_FALSE (text.contains (warm)) << text;
    EXPECT_FALSE (text.contains (cold)) << text;
}

TEST_F (PresetDBFavorites, ACollectionFolderAwayForAPassKeepsItsFavouritesAndRecents)
{
    using halden::test::scanner::Database;
    halden::test::scanner::writePreset (userFolder, "Mine", "Lead", "Saw");
    halden::test::scanner::writePreset (userFolder, "Mine", "Lead", "Square");
    halden::test::scanner::writePreset (userFolder, "Other", "Bass", "Sub");
    const auto away = home.getHome().getChildFile ("away");
    ASSERT_TRUE (away.createDirectory());

    const auto idOfNode = [] (Database& db, const juce::String& key) { return halden::test::scanner::nodesOf (*db).at (key).id; };

    juce::String saw;
    {
        Database db;
        ASSERT_TRUE (db.scan());
        saw = idOfNode (db, "Mine/Lead/Saw");
        db->SetFavorite (saw, true);
        db->SetFavorite (idOfNode (db, "Other/Bass/Sub"), true);
        db->AddToRecents (saw, false);

        // The folder is away while a scan runs (a drive not mounted yet, a
        // folder being moved): its collection and collection file go, its
        // favourite and recent stay, in memory and in the file.
        ASSERT_TRUE (userFolder.getChildFile ("Mine").moveFileTo (away.getChildFile ("Mine")));
        ASSERT_TRUE (db.scan());
        ASSERT_LT (db->FindCollection ("Mine"), 0);
        EXPECT_TRUE (fileText().contains ("id=\"" + saw + "\"")) << fileText();
        EXPECT_EQ (db->GetNumRecents(), 1);

        // Back, and scanned under new ids: both are found again by name.
        ASSERT_TRUE (away.getChildFile ("Mine").moveFileTo (userFolder.getChildFile ("Mine")));
        ASSERT_TRUE (db.scan());
        const auto newSaw = idOfNode (db, "Mine/Lead/Saw");
        ASSERT_NE (newSaw, saw);

        PresetInfo info;
        ASSERT_TRUE (db->GetFavoriteInfo (0, info));
        EXPECT_EQ (info.presetID, newSaw);
        EXPECT_EQ (info.name, "Saw");
        ASSERT_TRUE (db->GetRecentInfo (0, info));
        EXPECT_EQ (info.presetID, newSaw);
        EXPECT_TRUE (fileText().contains ("id=\"" + newSaw + "\"")) << fileText();
        saw = newSaw;

        ASSERT_TRUE (userFolder.getChildFile ("Mine").moveFileTo (away.getChildFile ("Mine")));
        ASSERT_TRUE (db.scan());
    }

    // Away across a restart too: the favourite's place is in the file.
    {
        Database db;
        ASSERT_TRUE (db.scan());
        EXPECT_TRUE (fileText().contains ("id=\"" + saw + "\"")) << fileText();

        ASSERT_TRUE (away.getChildFile ("Mine").moveFileTo (userFolder.getChildFile ("Mine")));
        ASSERT_TRUE (db.scan());
        PresetInfo info;
        ASSERT_TRUE (db->GetFavoriteInfo (0, info));
        EXPECT_EQ (info.name, "Saw");
        EXPECT_EQ (info.collection, "Mine");
        EXPECT_EQ (db->GetNumFavorites(), 2);
    }
}

TEST_F (PresetDBFavorites, AnUnreadableFileIsMovedAsideBeforeAnythingIsWritten)
{
    const auto keptAs = userFolder.getChildFile ("Favorites-And-Recents.xml.bad");
    const auto good = "<Stuff><Favorites><f0 id=\"" + idOf (1) + "\" name=\"A\" category=\"B\" collection=\"C\"/></Favorites></Stuff>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    const auto block = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    const Case cases[] = {
        { "not XML", block ("not xml at all") },
        { "one bad element among good ones",
          block ("<Stuff><Favorites><f0 id=\"" + idOf (1) + "\"/></Favorites><RecentPresets><r0 presetID=\"&unknown;\"/></RecentPresets></Stuff>") },
        { "too deep", block (juce::String::repeatedString ("<a>", 5000)) },
        { "a document type", block ("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><Stuff/>") },
        { "too large", block (juce::String::repeatedString (" ", (int) PresetDB::maxFavoritesFileBytes + 1) + good) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        keptAs.deleteFile();
        ASSERT_TRUE (favoritesFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        auto db = makeDB();
        LogCapture log;
        db->Load();
        EXPECT_EQ (db->GetNumFavorites(), 0);
        EXPECT_EQ (db->GetNumRecents(), 0);
        EXPECT_TRUE (log.contains ("favourites and recents not read")) << log.snapshot().joinIntoString ("\n");
        EXPECT_TRUE (log.contains ("kept as Favorites-And-Recents.xml.bad")) << log.snapshot().joinIntoString ("\n");

        // The first save writes a new file; the damaged one is kept whole.
        db->SetFavorite (idOf (5), true);
        EXPECT_TRUE (favoritesFile().existsAsFile());
        juce::MemoryBlock kept;
        ASSERT_TRUE (keptAs.loadFileAsData (kept));
        EXPECT_TRUE (kept == c.bytes);
    }

    // When it cannot be moved aside, it is not replaced either.
    keptAs.deleteFile();
    ASSERT_TRUE (keptAs.getChildFile ("in the way").create().wasOk());
    ASSERT_TRUE (favoritesFile().replaceWithText ("not xml at all"));
    auto db = makeDB();
    LogCapture log;
    db->Load();
    EXPECT_TRUE (log.contains ("cannot be moved aside")) << log.snapshot().joinIntoString ("\n");
    db->SetFavorite (idOf (5), true);
    db->AddToRecents (idOf (6), false);
    EXPECT_EQ (favoritesFile().loadFileAsString(), "not xml at all");
}

TEST_F (PresetDBFavorites, ReadingLooksUpOnlyAndTakesAtMostAListsWorth)
{
    // Favourites of collections nobody has (any more), and more recents than
    // the list holds.
    juce::String text ("<Stuff><Favorites>");

    for (int i = 0; i < 50; ++i)
        text << "<f" << i << " id=\"" << idOf (1000 + i) << "\" name=\"P\" category=\"Pads\" collection=\"Gone " << i << "\"/>";

    text << "</Favorites><RecentPresets>";

    for (int i = 0; i < 30; ++i)
        text << "<r" << i << " presetID=\"" << idOf (2000 + i) << "\" timeUsed=\"20260102T030405.678Z\"/>";

    text << "</RecentPresets></Stuff>";
    ASSERT_TRUE (favoritesFile().replaceWithText (text));

    auto db = makeDB();
    db->Load();

    EXPECT_EQ (db->GetNumCollections(), 1) << "only the default collection";
    EXPECT_EQ (db->GetCollectionName (0), "User Presets");

    juce::StringArray folders;

    for (const auto& f : userFolder.findChildFiles (juce::File::findDirectories, false))
        folders.add (f.getFileName());

    EXPECT_EQ (folders, juce::StringArray ("User Presets"));

    // Kept until a scan tells: their collections may come back.
    EXPECT_EQ (db->GetNumFavorites(), 50);
    ASSERT_EQ (db->GetNumRecents(), PresetDB::maxRecents);
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (2000));
    EXPECT_EQ (db->GetRecents()[PresetDB::maxRecents - 1].presetID, idOf (2000 + PresetDB::maxRecents - 1));

    // Favourites beyond the limit are not taken.
    juce::MemoryOutputStream many;
    many << "<Stuff><Favorites>";

    for (int i = 0; i < PresetDB::maxFavorites + 10; ++i)
        many << "<f" << i << " id=\"" << idOf (100000 + i) << "\" name=\"P" << i << "\" category=\"Pads\" collection=\"Mine\"/>";

    many << "</Favorites></Stuff>";
    ASSERT_TRUE (favoritesFile().replaceWithData (many.getData(), many.getDataSize()));
    auto large = makeDB();
    large->Load();
    EXPECT_EQ (large->GetNumFavorites(), PresetDB::maxFavorites);
    EXPECT_EQ (large->GetFavorites()[0], idOf (100000));
    EXPECT_EQ (large->GetNumCollections(), 1);
}

TEST_F (PresetDBFavorites, AFileThatWasNotReadIsNeverReplaced)
{
    // A database that saves before its Load (nothing read yet) leaves an
    // existing file alone.
    const auto text = "<Stuff><Favorites><f0 id=\"" + idOf (1) + "\" name=\"A\" category=\"B\" collection=\"C\"/></Favorites></Stuff>";
    ASSERT_TRUE (favoritesFile().replaceWithText (text));

    auto db = makeDB();
    db->AddToRecents (idOf (2), false);
    db->Save (true);
    EXPECT_EQ (favoritesFile().loadFileAsString(), text);

    db->Load();
    db->Save (false);
    EXPECT_TRUE (fileText().contains (idOf (1)));
    EXPECT_TRUE (fileText().contains (idOf (2)));
}

TEST_F (PresetDBFavorites, RecentsKeepTwentyNewestFirst)
{
    auto db = makeDB();
    ActionRecorder recorder;
    db->addActionListener (&recorder);

    for (int i = 1; i <= 21; ++i)
        db->AddToRecents (idOf (i), i == 21);

    auto recents = db->GetRecents();
    ASSERT_EQ (recents.size(), PresetDB::maxRecents);
    EXPECT_EQ (recents[0].presetID, idOf (21));
    EXPECT_EQ (recents[19].presetID, idOf (2));
    EXPECT_NEAR ((double) recents[0].timeUsed, (double) juce::Time::currentTimeMillis(), 5000.0);
    EXPECT_TRUE (recorder.waitFor ("pdb_update_recent"));
    EXPECT_EQ (recorder.messages.size(), 1);   // only the one added with notification

    // Using one again moves it to the front; nothing is saved, nothing sent.
    ASSERT_TRUE (favoritesFile().deleteFile());
    recorder.messages.clear();
    juce::Thread::sleep (5);
    db->AddToRecents (idOf (2), true);
    recents = db->GetRecents();
    EXPECT_EQ (recents.size(), PresetDB::maxRecents);
    EXPECT_EQ (recents[0].presetID, idOf (2));
    EXPECT_EQ (recents[1].presetID, idOf (21));
    EXPECT_GE (recents[0].timeUsed, recents[1].timeUsed);
    halden::test::pumpMessagesFor (50);
    EXPECT_TRUE (recorder.messages.isEmpty());
    EXPECT_FALSE (favoritesFile().exists());

    // A new id without notification saves and sends nothing.
    db->AddToRecents (idOf (40), false);
    halden::test::pumpMessagesFor (50);
    EXPECT_TRUE (recorder.messages.isEmpty());
    EXPECT_TRUE (favoritesFile().existsAsFile());
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (40));

    db->removeActionListener (&recorder);
}

TEST_F (PresetDBFavorites, ThirtyRecentsInTheFileAreReadAsTheTwentyNewest)
{
    const ScopedTimeZone utc ("UTC0");
    {
        auto writer = makeDB();

        for (int i = 1; i <= 31; ++i)
            addUserPreset (*writer, "Bass", "P" + juce::String (i), idOf (i));

        ASSERT_TRUE (writer->Save (true));
    }

    juce::String text ("<Stuff><RecentPresets>");

    for (int i = 1; i <= 30; ++i)
        text << "<r" << i << " presetID=\"" << idOf (i) << "\" timeUsed=\"20260102T030405.678Z\"/>";

    text << "</RecentPresets></Stuff>";
    ASSERT_TRUE (favoritesFile().replaceWithText (text));

    auto db = makeDB();
    db->Load();
    ASSERT_EQ (db->GetNumRecents(), 20);
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (1));
    EXPECT_EQ (db->GetRecents()[19].presetID, idOf (20));

    db->AddToRecents (idOf (31), false);
    EXPECT_EQ (db->GetNumRecents(), 20);
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (31));
    EXPECT_EQ (db->GetRecents()[19].presetID, idOf (19));
}

TEST_F (PresetDBFavorites, SetFavoriteSavesAndTellsTheEditors)
{
    auto db = makeDB();
    ActionRecorder recorder;
    db->addActionListener (&recorder);

    struct Step
    {
        int id;
        bool on;
        juce::StringArray after;
    };

    const Step steps[] = { { 1, true, { idOf (1) } },
                           { 2, true, { idOf (1), idOf (2) } },
                           { 1, true, { idOf (1), idOf (2) } },
                           { 3, false, { idOf (1), idOf (2) } },
                           { 1, false, { idOf (2) } } };

    for (const auto& step : steps)
    {
        favoritesFile().deleteFile();
        recorder.messages.clear();
        db->SetFavorite (idOf (step.id), step.on);
        EXPECT_EQ (db->GetFavorites(), step.after);
        EXPECT_EQ (db->IsFavorite (idOf (step.id)), step.on);
        EXPECT_TRUE (favoritesFile().existsAsFile());
        EXPECT_TRUE (recorder.waitFor ("pdb_update_everything"));
    }

    db->removeActionListener (&recorder);
}

TEST_F (PresetDBFavorites, TimeTexts)
{
    const auto time = juce::Time (2026, 0, 2, 3, 4, 5, 678, false);

    struct Case
    {
        const char* zone;
        const char* text;
    };

    const Case cases[] = { { "UTC0", "20260102T030405.678Z" },
                           { "CET-1", "20260102T040405.678+0100" },
                           { "NST+3:30", "20260101T233405.678-0330" },
                           { "XXX+0:30", "20260102T023405.678-0030" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        const ScopedTimeZone zone (c.zone);
        EXPECT_EQ (PresetDB::TimeToText (time), c.text);
        EXPECT_EQ (PresetDB::TextToTime (c.text), time);
    }

    EXPECT_EQ (PresetDB::TextToTime ("2026-01-02T04:04:05.678+01:00"), time);
    EXPECT_EQ (PresetDB::TextToTime (""), juce::Time());
    EXPECT_EQ (PresetDB::TextToTime ("yesterday"), juce::Time());

    const auto id = PresetDB::NewId();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_NE (PresetDB::NewId(), id);
}
} // namespace
