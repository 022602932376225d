// The preset manager's lists: categories and rows built from the real
// preset database (real preset files in the user folder), the
// pseudo-categories, natural order, search, type filter, favourites and
// recents, and the database's and the browser's messages.

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include "PresetManagerListsTestSupport.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// Fills a live preset database with files from the fixture and compares the lists the manager
// builds from it by display name, location or row index. Lists are brought up to date by a
// rebuild, a filter or search change, or a database message handed straight to the manager. The
// selected category carries over from step to step, so the order inside a test matters: row checks
// read whichever category was selected last. Listeners are told through the message loop, so those
// checks pump messages first. The helper below turns a braced list into a StringArray that the
// comparison macros accept.
juce::StringArray namesOf (const juce::StringArray& a) { return a; }

TEST_F (PresetListsTest, CategoriesPseudoCategoriesAndNaturalOrder)
{
    // Pad 10 goes in before Pad 2 and "pad 1" comes last in lower case, so neither insertion order
    // nor plain character order can produce the expected rows.
    add ("User Presets", "Pads", "Pad 10");
    add ("User Presets", "Pads", "Pad 2");
    add ("User Presets", "Bass", "Deep");
    add ("User Presets", "80s", "Retro");
    add ("Other", "Leads", "Saw");
    add ("Other", "Pads", "pad 1");

    // Adding a preset writes only its file and its database record; this rebuild reads the records
    // into the categories.
    presets->RebuildPresetList ("<All Collections>");

    // The browser's names put the three pseudo-categories first, even when empty, and the real
    // categories after them by name.
    EXPECT_EQ (presets->GetCategoryNames(),
               namesOf ({ "<All Presets>", "<Favorites>", "<Recent>", "80s", "Bass", "Leads", "Pads" }));
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "<All Presets>");

    struct Count { const char* category; int count; };
    // A category that does not exist counts 0, the same as an empty one, so a caller cannot tell
    // the two apart by the count.
    for (const auto& c : { Count { "<All Presets>", 6 }, Count { "Pads", 3 }, Count { "Bass", 1 }, Count { "80s", 1 },
                           Count { "Leads", 1 }, Count { "<Favorites>", 0 }, Count { "Nowhere", 0 } })
        EXPECT_EQ (presets->GetCategoryCount (c.category), c.count) << c.category;

    // Both collections' "Pads" share one category, in natural order.
    ASSERT_TRUE (presets->SelectCategory ("Pads"));
    // Digits compare as numbers, so 2 comes before 10, and case is ignored, so "pad 1" leads
    // instead of following the capitals.
    EXPECT_EQ (rowNames(), namesOf ({ "pad 1", "Pad 2", "Pad 10" }));

    // The categories array is ordered by name, case ignored.
    juce::StringArray arrayOrder;
    for (const auto& c : presets->GetCategories())
        arrayOrder.add (c.name);
    // The character '8' sorts before '<', and '<' before the letters, so "80s" takes index 0 and
    // the pseudo-categories 1 to 3. An index from the browser's name list would therefore select
    // the wrong category here.
    EXPECT_EQ (arrayOrder.joinIntoString ("|"), "80s|<All Presets>|<Favorites>|<Recent>|Bass|Leads|Pads");

    // Selecting by index counts in that array, not in the names the browser shows.
    for (int i = 0; i < arrayOrder.size(); ++i)
    {
        ASSERT_TRUE (presets->SelectCategoryAtIndex (i));
        EXPECT_EQ (presets->GetCurrentCategoryName (false), arrayOrder[i]);
    }
    // Index 7 is one past the end. The call is refused and the selection stays on index 6, "Pads",
    // where the loop left it.
    EXPECT_FALSE (presets->SelectCategoryAtIndex (arrayOrder.size()));
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");

    // A search rebuild from the records already read gives the same rows in
    // the same order, equal names included.
    add ("Other", "Pads", "Pad 2");
    // Differs from the two "Pad 2" presets only in letter case, so three rows of "<All Presets>"
    // now tie by name.
    add ("Other", "Leads", "PAD 2");
    presets->RebuildPresetList ("<All Collections>");
    // Compares locations because tied names would hide a swap of two rows. It also changes the
    // selection: whichever category is asked for last stays selected.
    const auto locationsOf = [this] (const juce::String& category) {
        presets->SelectCategory (category);
        juce::StringArray locations;
        for (const auto& row : presets->GetCategories()[presets->GetCurrentCategoryIndex()].rows)
            locations.add (row.location);
        return locations;
    };
    const auto freshAll = locationsOf ("<All Presets>"), freshPads = locationsOf ("Pads");
    // The six presets from the start and the two just added.
    ASSERT_EQ (freshAll.size(), 8);
    // Two spaces hold no search word, so every row must stay, yet the text differs from the empty
    // one set before.
    presets->SetSearchText ("  ");
    EXPECT_EQ (locationsOf ("<All Presets>"), freshAll);
    EXPECT_EQ (locationsOf ("Pads"), freshPads);
    presets->SetSearchText ({});

    // One collection only.
    presets->RebuildPresetList ("Other");
    // "80s" and "Bass" had presets only in "User Presets", so they drop out, while the
    // pseudo-categories stay.
    EXPECT_EQ (presets->GetCategoryNames(), namesOf ({ "<All Presets>", "<Favorites>", "<Recent>", "Leads", "Pads" }));
    // "Pads" was the last category selected through locationsOf, and it still exists in this
    // collection, so the rebuild keeps it.
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");
    EXPECT_EQ (rowNames(), namesOf ({ "pad 1", "Pad 2" }));
    EXPECT_EQ (presets->GetCollection(), "Other");
}

TEST_F (PresetListsTest, SelectionFollowsTheCurrentPresetAndFallsBackToAllPresets)
{
    const auto pad2 = add ("User Presets", "Pads", "Pad 2");
    const auto pad10 = add ("User Presets", "Pads", "Pad 10");
    const auto deep = add ("User Presets", "Bass", "Deep");

    // The current preset is set before the lists are built, so the selected row has to be worked
    // out from the record.
    presets->SetCurrentPresetInfo (pad10);
    presets->RebuildPresetList ("<All Collections>");

    struct Case { const char* category; int row; };
    // Rows count from 0 within the selected category: "Pads" holds Pad 2, Pad 10, giving 1, and
    // "<All Presets>" holds Deep, Pad 2, Pad 10, giving 2. A category without the preset gives -1.
    for (const auto& c : { Case { "Pads", 1 }, Case { "Bass", -1 }, Case { "<All Presets>", 2 }, Case { "<Recent>", -1 } })
    {
        SCOPED_TRACE (c.category);
        ASSERT_TRUE (presets->SelectCategory (c.category));
        EXPECT_EQ (presets->GetCurrentCategoryName (false), c.category);
        EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), c.row);
        EXPECT_EQ (presets->FindIndexByPresetID (pad10.presetID), c.row);
    }

    // The rebuild re-finds the current preset by location when its id is
    // unknown, and takes the listed record.
    auto byLocation = pad2;
    byLocation.presetID = "unknown";
    // A wrong name shows whether the whole listed record is taken over or only its row is found.
    byLocation.displayName = "stale";
    presets->SetCurrentPresetInfo (byLocation);
    // Row 0 below holds only in "Pads"; in "<All Presets>" Deep comes first and Pad 2 would be row
    // 1.
    presets->SelectCategory ("Pads");
    presets->RebuildPresetList ("<All Collections>");
    EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 0);
    EXPECT_EQ (presets->GetCurrentPreset().presetID, pad2.presetID);
    EXPECT_EQ (presets->GetCurrentPreset().displayName, "Pad 2");

    // The last preset of the selected category goes: "<All Presets>" is selected.
    presets->SelectCategory ("Bass");
    ASSERT_TRUE (juce::File (deep.location).deleteFile());
    // Only the file was deleted. The database was not told and its scanner is stopped, so the
    // rebuild itself has to leave out the record. Deep was the only preset in "Bass", so the
    // category goes with it.
    presets->RebuildPresetList ("<All Collections>");
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "<All Presets>");
    EXPECT_FALSE (presets->GetCategoryNames().contains ("Bass"));

    // A name not in the lists becomes an empty category at the end.
    const int before = presets->GetCategories().size();
    presets->SelectCategory ("Brand New");
    // By name "Brand New" would sort before "Pads"; an index equal to the old size shows it is
    // appended, so the existing indexes stay valid.
    EXPECT_EQ (presets->GetCurrentCategoryIndex(), before);
    EXPECT_EQ (presets->GetCategoryNames()[presets->GetCategoryNames().size() - 1], "Brand New");
    // An empty name succeeds and leaves the selection as it was.
    EXPECT_TRUE (presets->SelectCategory ({}));
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Brand New");
}

TEST_F (PresetListsTest, SearchNeedsEveryWordInOneText)
{
    // The four presets spread "bass" and "warm" over category, name and keywords. Velvet has both
    // in its keywords, in reverse order and mixed case; "Bass Warmth" has both in its name, with
    // "warm" as part of a longer word.
    add ("User Presets", "Bass", "Growl", 1, "warm analog");
    add ("User Presets", "Keys", "Velvet", 1, "Warm soft BASS");
    add ("User Presets", "Pads", "Bass Warmth", 1, "");
    add ("User Presets", "Pads", "Glass", 1, "bright");
    presets->RebuildPresetList ("<All Collections>");

    // The last three numbers are the expected counts for "Keys", "Pads" and "Bass" while the
    // search is active.
    struct Case { const char* text; juce::StringArray listed; int keys, pads, bass; };
    const Case cases[] = {
        // Bass category with only "warm" in the keywords is no match.
        { "bass warm", { "Bass Warmth", "Velvet" }, 1, 1, 0 },
        { "WARM   bass ", { "Bass Warmth", "Velvet" }, 1, 1, 0 },
        { "   ", { "Bass Warmth", "Glass", "Growl", "Velvet" }, 1, 2, 1 },
        { "", { "Bass Warmth", "Glass", "Growl", "Velvet" }, 1, 2, 1 },
        { "pads", { "Bass Warmth", "Glass" }, 0, 2, 0 },
        { "nothing-like-this", {}, 0, 0, 0 },
        // Letter case is ignored in display names too.
        { "GLASS", { "Glass" }, 0, 1, 0 },
        // Quote characters are part of the words, never grouping.
        { "\"bass warm\"", {}, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        presets->SetSearchText (c.text);
        // The text is handed back exactly as typed, with its case and extra spaces, although
        // matching ignores both.
        EXPECT_EQ (presets->GetSearchText(), c.text);
        presets->SelectCategory ("<All Presets>");
        EXPECT_EQ (rowNames(), c.listed);
        // Counts follow the search instead of giving the category's full size, and a category with
        // no match counts 0.
        EXPECT_EQ (presets->GetCategoryCount ("<All Presets>"), c.listed.size());
        EXPECT_EQ (presets->GetCategoryCount ("Keys"), c.keys);
        EXPECT_EQ (presets->GetCategoryCount ("Pads"), c.pads);
        EXPECT_EQ (presets->GetCategoryCount ("Bass"), c.bass);
    }
}

TEST_F (PresetListsTest, TypeFilterSparesFavoritesAndRecents)
{
    // One preset for each type value, 1, 2 and 0, all in the same category, so only the filter can
    // separate them.
    const auto fx = add ("User Presets", "Mixed", "Echo", 1);
    const auto inst = add ("User Presets", "Mixed", "Organ", 2);
    const auto untyped = add ("User Presets", "Mixed", "Plain", 0);
    db->SetFavorite (inst.presetID, true);
    db->SetFavorite (untyped.presetID, true);
    db->AddToRecents (inst.presetID, false);

    // No rebuild is asked for: setting the filter has to bring the newly added presets into the
    // lists by itself.
    presets->SetTypeFilter (1);
    EXPECT_EQ (presets->GetTypeFilter(), 1);

    struct Case { const char* category; juce::StringArray rows; };
    // Neither Organ nor Plain passes filter 1, so their rows under "<Favorites>" and "<Recent>"
    // can only come from the exemption.
    for (const auto& c : { Case { "Mixed", { "Echo" } }, Case { "<All Presets>", { "Echo" } },
                           Case { "<Favorites>", { "Organ", "Plain" } }, Case { "<Recent>", { "Organ" } } })
    {
        SCOPED_TRACE (c.category);
        presets->SelectCategory (c.category);
        EXPECT_EQ (rowNames(), c.rows);
    }

    presets->SetTypeFilter (2);
    presets->SelectCategory ("Mixed");
    EXPECT_EQ (rowNames(), namesOf ({ "Organ", "Plain" })); // a file without a type lists as an instrument

    // Zero switches the filter off. "Mixed" is not selected again, so this also shows that a
    // filter change keeps the category.
    presets->SetTypeFilter (0);
    EXPECT_EQ (rowNames(), namesOf ({ "Echo", "Organ", "Plain" }));
    juce::ignoreUnused (fx);
}

TEST_F (PresetListsTest, FavoritesAndRecentsKeepTheDatabaseOrder)
{
    const auto a = add ("User Presets", "Keys", "A");
    const auto b = add ("User Presets", "Keys", "B");
    const auto c = add ("Other", "Keys", "C");

    // The newest use goes to the front, so adding A, C, B gives B, C, A.
    db->AddToRecents (a.presetID, false);
    db->AddToRecents (c.presetID, false);
    db->AddToRecents (b.presetID, false);
    // An id without a preset gets no row, which is why the count below is 3 and not 4.
    db->AddToRecents ("0123456789abcdef0123456789abcdef", false); // no such preset

    // Favourites: in the order they were added, whatever the collection scope.
    presets->RebuildPresetList ("User Presets");
    // C is added first and lies outside the collection being shown, so the result "C", "A" rules
    // out both sorting by name and limiting favourites to the scope.
    for (const auto& p : { c, a })
        presets->SetFavorite (p, true);

    // The lists learn of a new favourite through messages, so the count is waited for instead of
    // being read at once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 2; }));
    EXPECT_TRUE (presets->IsFavorite (c.presetID));
    EXPECT_FALSE (presets->IsFavorite (b.presetID));
    presets->SelectCategory ("<Favorites>");
    EXPECT_EQ (rowNames(), namesOf ({ "C", "A" }));

    // Saved: the favourites file holds them, in that order.
    const auto file = userFolder.getChildFile ("Favorites-And-Recents.xml").loadFileAsString();
    // Only the text between the Favorites tags is searched: B is among the recents, so its id
    // elsewhere in the file would upset the check that it is no favourite.
    const auto saved = file.fromFirstOccurrenceOf ("<Favorites", false, false).upToFirstOccurrenceOf ("</Favorites>", false, false);
    ASSERT_TRUE (saved.contains (c.presetID) && saved.contains (a.presetID));
    EXPECT_LT (saved.indexOf (c.presetID), saved.indexOf (a.presetID));
    EXPECT_FALSE (saved.contains (b.presetID));

    presets->SelectCategory ("<Recent>");
    EXPECT_EQ (rowNames(), namesOf ({ "B", "C", "A" }));
    EXPECT_EQ (presets->GetCategoryCount ("<Recent>"), 3);

    // A recent use moves to the front on "pdb_update_recent".
    db->AddToRecents (a.presetID, false);
    // Calling the callback directly updates the lists before it returns, without waiting for the
    // database's own broadcast. A moves from last to first and is not listed twice.
    presets->actionListenerCallback ("pdb_update_recent");
    EXPECT_EQ (rowNames(), namesOf ({ "A", "B", "C" }));

    presets->SetFavorite (c, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCategoryCount ("<Favorites>") == 1; }));
}

TEST_F (PresetListsTest, DatabaseUpdateRefindsTheCurrentRowAndHidingClearsTheSearch)
{
    const auto one = add ("User Presets", "Keys", "One");
    add ("User Presets", "Keys", "Two");
    presets->RebuildPresetList ("<All Collections>");
    presets->SelectCategory ("Keys");

    auto current = one;
    presets->SetCurrentPresetInfo (current);

    // The database renames the preset: the update lists the new name and the
    // current record follows it.
    PresetInfo renamed = one;
    // The copy keeps the preset id while name and location both change, so the id is the only link
    // left between the current preset and its record.
    renamed.name = renamed.displayName = "Zed";
    const auto file = juce::File (one.location).getSiblingFile ("Zed.haldenpreset");
    // The file moves along with the record, because a rebuild leaves out presets whose file is
    // missing.
    ASSERT_TRUE (juce::File (one.location).moveFileTo (file));
    renamed.location = file.getFullPathName();
    db->AddOrUpdatePreset (renamed);

    struct Changes : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    presets->addChangeListener (&changes);

    presets->actionListenerCallback ("pdb_update_everything");
    EXPECT_EQ (rowNames(), namesOf ({ "Two", "Zed" }));
    EXPECT_EQ (presets->GetCurrentPreset().displayName, "Zed");
    // "One" was row 0; as "Zed" it sorts after "Two", so the selected row has to move to 1.
    EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 1);
    // A ChangeBroadcaster normally delivers its message later from the message loop, so the count
    // can still be 0 right after the callback.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }));
    // The listener is a local object and the manager outlives the test body, so it must be removed
    // before it goes out of scope.
    presets->removeChangeListener (&changes);

    // The browser's messages are passed on; hiding clears the search.
    struct Messages : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& m) override { received.add (m); }
        juce::StringArray received;
    } messages;
    presets->addActionListener (&messages);

    presets->SetSearchText ("two");
    EXPECT_EQ (rowNames(), namesOf ({ "Two" }));
    // Showing the browser leaves the search alone; only hiding clears it and brings both rows
    // back.
    presets->actionListenerCallback ("preset-drop-showing");
    EXPECT_EQ (presets->GetSearchText(), "two");
    presets->actionListenerCallback ("preset-drop-hiding");
    EXPECT_EQ (presets->GetSearchText(), "");
    EXPECT_EQ (rowNames(), namesOf ({ "Two", "Zed" }));
    // A message the manager does not pass on: the list expected below has only the two browser
    // messages.
    presets->actionListenerCallback ("something_else");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return messages.received.size() == 2; }));
    EXPECT_EQ (messages.received, namesOf ({ "preset-drop-showing", "preset-drop-hiding" }));
    presets->removeActionListener (&messages);
}

TEST_F (PresetListsTest, ACurrentPresetThatMovesToTheFirstRowIsAnnounced)
{
    const auto a = add ("User Presets", "Keys", "A");
    const auto b = add ("User Presets", "Keys", "B");
    const auto c = add ("User Presets", "Keys", "C");

    for (const auto& p : { a, b, c })
        db->AddToRecents (p.presetID, false);

    presets->RebuildPresetList ("<All Collections>");
    presets->SelectCategory ("<Recent>");
    ASSERT_EQ (rowNames(), namesOf ({ "C", "B", "A" }));
    presets->SetCurrentPreset (a);
    ASSERT_EQ (presets->GetCurrentPresetIndex(), 2);
    // Lets change messages from setting the current preset go out before the counter is attached;
    // a pending one would be counted as the move.
    pumpMessagesFor (20);

    struct Changes : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    presets->addChangeListener (&changes);

    // Used again: it moves to the front of the recents, the first row.
    db->AddToRecents (a.presetID, false);
    presets->actionListenerCallback ("pdb_update_recent");
    EXPECT_EQ (rowNames(), namesOf ({ "A", "C", "B" }));
    // The current preset itself stays the same; only its row changes, from 2 to 0.
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 2000)) << "the move to row 0 is announced";

    // Nothing moved: nothing announced.
    changes.count = 0;
    presets->actionListenerCallback ("pdb_update_recent");
    // Announcements arrive through the message loop, so without this wait the count would be 0
    // even if one had been sent.
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 0);
    presets->removeChangeListener (&changes);
}

TEST_F (PresetListsTest, CollectionsShownAndOffered)
{
    add ("User Presets", "Keys", "A");
    add ("Other", "Keys", "B");
    // A factory collection folder whose presets are all gone is not offered.
    const int empty = db->GetOrAddCollectionByName ("Empty Factory");
    // The result is used as an index in the next statement, so a negative value has to stop the
    // test here.
    ASSERT_GE (empty, 0);
    ASSERT_TRUE (juce::File (db->GetFactoryPresetFolder()).getChildFile (db->GetCollection (empty).folderName).createDirectory());
    // This collection has no presets either, but no folder is made for it among the factory
    // presets, so it is still offered.
    db->GetOrAddCollectionByName ("Empty User");

    juce::StringArray names;
    presets->GetCollectionNames (names);
    EXPECT_TRUE (names.contains ("User Presets"));
    EXPECT_TRUE (names.contains ("Other"));
    EXPECT_TRUE (names.contains ("Empty User"));
    EXPECT_FALSE (names.contains ("Empty Factory"));

    presets->RebuildPresetList ("<All Collections>");
    // An unknown name is ignored: the collection shown and its two presets stay as they were.
    presets->ShowCollection ("No Such Collection");
    EXPECT_EQ (presets->GetSelectedCollection(), "<All Collections>");
    EXPECT_EQ (presets->GetCategoryCount ("<All Presets>"), 2);

    presets->ShowCollection ("Other");
    EXPECT_EQ (presets->GetSelectedCollection(), "Other");
    EXPECT_EQ (presets->GetCategoryCount ("<All Presets>"), 1);
    presets->SelectCategory ("Keys");
    EXPECT_EQ (rowNames(), namesOf ({ "B" }));

    // Later rebuilds (search, filter) keep to the header's collection.
    presets->SetSearchText ("b");
    EXPECT_EQ (presets->GetCategoryCount ("<All Presets>"), 1);
}

TEST_F (PresetListsTest, LookupsSearchTheCurrentCategoryForTheFirstOrLastMatchingRow)
{
    // Equal names in two collections give two separate files, so the rows tie by name but differ
    // in location and id.
    add ("User Presets", "Keys", "Twin");
    add ("Other", "Keys", "Twin");
    add ("User Presets", "Keys", "Alpha");
    presets->RebuildPresetList ("<All Collections>");
    presets->SelectCategory ("Keys");
    ASSERT_EQ (rowNames(), namesOf ({ "Alpha", "Twin", "Twin" }));

    // A copy of the rows, so the records can still be used after another category is selected at
    // the end.
    const auto rows = presets->GetCategories()[presets->GetCurrentCategoryIndex()].rows;
    ASSERT_NE (rows[1].location, rows[2].location);

    struct Case { const char* what; int found, expected; };
    // The lookups run while this table is being built, with "Keys" still selected; the loop below
    // only compares the stored results.
    const Case cases[] = {
        { "id of the last row", presets->FindIndexByPresetID (rows[2].presetID), 2 },
        { "unknown id", presets->FindIndexByPresetID ("0123456789abcdef0123456789abcdef"), -1 },
        { "location", presets->FindIndexByLocation (rows[1].location), 1 },
        { "location in other letter case: another file", presets->FindIndexByLocation (rows[2].location.toUpperCase()), -1 },
        { "unknown location", presets->FindIndexByLocation ("/nowhere/Twin.haldenpreset"), -1 },
        { "display name: the first of two", presets->FindIndexByDisplayName ("Twin"), 1 },
        { "display name: exact letter case", presets->FindIndexByDisplayName ("twin"), -1 },
        { "name: the last of two", presets->FindIndexByName ("Twin"), 2 },
        { "name: exact letter case", presets->FindIndexByName ("TWIN"), -1 },
        { "name of one", presets->FindIndexByName ("Alpha"), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.found, c.expected) << c.what;

    // Selecting by name takes the last match, as FindIndexByName does, so row 2 is chosen although
    // row 1 has the same name.
    presets->SelectPresetByName ("Twin");
    EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 2);

    // Only the current category is searched.
    presets->SelectCategory ("<Favorites>");
    // Nothing was made a favourite, so the category is empty, and a preset that exists in "Keys"
    // is not found from here.
    EXPECT_EQ (presets->FindIndexByName ("Alpha"), -1);
    EXPECT_EQ (presets->FindIndexByPresetID (rows[0].presetID), -1);
}
} // namespace
