// Favourites and recents: the file's exact bytes, reading it back, the
// limit and order of the recents, the time texts and the ids.
#include "PresetDBFixture.h"

#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <cstdlib>
#include <ctime>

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

    // Favourites 1, 2 and 3 (3 by its other attributes, under an old id);
    // recents with a missing preset, a missing time and the form with dividers.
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

    auto db = makeDB();
    db->Load();
    EXPECT_EQ (db->GetFavorites(), juce::StringArray (idOf (1), idOf (2), idOf (3)));
    ASSERT_EQ (db->GetNumRecents(), 2);
    EXPECT_EQ (db->GetRecents()[0].presetID, idOf (3));
    EXPECT_EQ (db->GetRecents()[0].timeUsed, juce::Time (2026, 0, 2, 3, 4, 5, 678, false).toMilliseconds());
    EXPECT_EQ (db->GetRecents()[1].timeUsed, juce::Time (2025, 11, 31, 23, 59, 59, 1, false).toMilliseconds());

    PresetInfo info;
    ASSERT_TRUE (db->GetFavoriteInfo (2, info));
    EXPECT_EQ (info.name, "Gamma");
    ASSERT_TRUE (db->GetRecentInfo (1, info));
    EXPECT_EQ (info.name, "Alpha");
    EXPECT_FALSE (db->GetFavoriteInfo (3, info));
    EXPECT_FALSE (db->GetRecentInfo (-1, info));

    // Beta leaves the database: its favourite is left out and its number skipped.
    auto record = db->GetCollection (db->FindCollection ("Mine"));
    auto lead = record.presetTree.getChildWithName ("Lead");
    lead.removeChild (lead.getChildWithName ("Beta"), nullptr);
    db->SetCollection (db->FindCollection ("Mine"), record);
    EXPECT_FALSE (db->Save (false));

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

    // The favourite stays in memory while its preset is gone.
    EXPECT_EQ (db->GetNumFavorites(), 3);
}

TEST_F (PresetDBFavorites, DamagedFileIsLoggedAndKept)
{
    const juce::String bad[] = { "not xml at all", "<Stuff><RecentPresets><r0 presetID=\"&unknown;\"/></RecentPresets></Stuff>",
                                 juce::String::repeatedString ("<a>", 5000), "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><Stuff/>" };

    for (const auto& text : bad)
    {
        SCOPED_TRACE (text.substring (0, 40));
        ASSERT_TRUE (favoritesFile().replaceWithText (text));
        auto db = makeDB();
        LogCapture log;
        db->Load();
        EXPECT_EQ (db->GetNumFavorites(), 0);
        EXPECT_EQ (db->GetNumRecents(), 0);
        EXPECT_TRUE (log.contains ("favourites and recents not read"));
        EXPECT_TRUE (favoritesFile().existsAsFile());
    }

    // Too large to read.
    ASSERT_TRUE (favoritesFile().replaceWithText (juce::String::repeatedString (" ", (int) PresetDB::maxFavoritesFileBytes + 1)));
    auto db = makeDB();
    LogCapture log;
    db->Load();
    EXPECT_TRUE (log.contains ("favourites and recents not read"));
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

TEST_F (PresetDBFavorites, ThirtyRecentsReadAreKeptUntilTheNextNewOne)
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
    EXPECT_EQ (db->GetNumRecents(), 30);
    db->AddToRecents (idOf (31), false);
    EXPECT_EQ (db->GetNumRecents(), 20);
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
