// Factory, edited factory and user presets told apart by their paths, the
// user preset folder setting, and the names the database refuses.
#include "PresetDBFixture.h"

#include "support/LogCapture.h"

namespace
{
using halden::test::LogCapture;

// Checks what PresetDB decides from a path or a name, on databases that the tests neither load nor
// scan. The first test writes files under the factory folder, the user folder and a third place,
// then asks for the class and the twin of each path. The second offers names that must not become
// folders, and the third changes the user preset folder and compares the getter, the stored
// setting and the log. Most checks run over tables of cases, and the expected paths rely on a file
// system that tells letter case apart.
class PresetDBPaths : public halden::test::PresetDBFixture
{
};

TEST_F (PresetDBPaths, ClassifiesFactoryEditedAndUserPresets)
{
    auto db = makeDB();
    // The same collection, category and file name under both roots is what makes a factory preset
    // and its edited copy; the contents play no part here.
    const auto factoryFile = writePreset (factoryFolder, "Coll", "Cat", "A", "A");
    const auto editedFile = writePreset (userFolder, "Coll", "Cat", "A", "A");
    const auto otherCase = writePreset (userFolder, "coll", "CAT", "a", "a");
    const auto userFile = writePreset (userFolder, "Coll", "Cat", "B", "B");
    // This folder differs from the real factory folder in letter case only, so it is neither the
    // factory nor the user folder.
    const auto elsewhere = writePreset (home.getHome().getChildFile ("factory presets"), "Coll", "Cat", "A", "A");
    const auto factory = factoryFile.getFullPathName();
    const auto userTwin = userFolder.getFullPathName() + "/Coll/Cat/A.haldenpreset";

    struct Case
    {
        const char* what;
        juce::String path;
        bool isFactory, hasOriginal;
        // An empty string means no answer. toFactory is empty when no factory file of that name
        // exists, while toUser is still given for a preset that only the user has.
        juce::String toFactory, toUser;
    };

    // The twins follow from the last three parts of the path, whatever folder comes before them.
    // For the file under "factory presets" these are Coll, Cat and A.haldenpreset; that file
    // exists in the factory folder, so both twins are found although the path itself is in neither
    // folder. The path through ".." is resolved first and so counts as a factory file.
    const Case cases[] = {
        { "factory file", factory, true, true, factory, userTwin },
        { "edited factory preset", editedFile.getFullPathName(), false, true, factory, userTwin },
        { "names in other letter case", otherCase.getFullPathName(), false, false, {},
          userFolder.getFullPathName() + "/coll/CAT/a.haldenpreset" },
        { "user preset", userFile.getFullPathName(), false, false, {}, userFile.getFullPathName() },
        { "folder named in other case", elsewhere.getFullPathName(), false, true, factory, userTwin },
        { "factory path through ..", userFolder.getFullPathName() + "/../Factory Presets/Coll/Cat/A.haldenpreset", true, true,
          factory, userTwin },
        { "names that are ..", "/x/../../A.haldenpreset", false, false, {}, {} },
        { "relative path", "Coll/Cat/A.haldenpreset", false, false, {}, {} },
        { "empty", {}, false, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (db->IsFactoryPresetFile (c.path), c.isFactory);
        EXPECT_EQ (db->HasFactoryOriginal (c.path), c.hasOriginal);
        EXPECT_EQ (db->MapToFactory (c.path), c.toFactory);
        EXPECT_EQ (db->MapToUserFolder (c.path), c.toUser);
    }

    // A twin that appears later is found at once; one named in other letter
    // case is another file, as the file system has it.
    const auto late = writePreset (userFolder, "Coll", "Cat", "late", "late").getFullPathName();
    // The same path is asked about again after each change on disk, so an answer kept from an
    // earlier call would show up here.
    EXPECT_FALSE (db->HasFactoryOriginal (late));
    const auto otherCaseTwin = writePreset (factoryFolder, "Coll", "Cat", "LATE", "LATE");
    EXPECT_FALSE (db->HasFactoryOriginal (late));
    const auto lateTwin = writePreset (factoryFolder, "Coll", "Cat", "late", "late");
    EXPECT_EQ (db->MapToFactory (late), lateTwin.getFullPathName());
    ASSERT_TRUE (lateTwin.deleteFile());
    // A found twin is not remembered either: once its file is deleted the answer is no again, even
    // though LATE is still there.
    EXPECT_FALSE (db->HasFactoryOriginal (late));
    EXPECT_TRUE (otherCaseTwin.existsAsFile());

    EXPECT_TRUE (db->FactoryCollectionExists ("Coll"));
    EXPECT_FALSE (db->FactoryCollectionExists ("COLL"));
    EXPECT_FALSE (db->FactoryCollectionExists ("coll-user-only"));
    // Joined to the factory path, ".." would give its parent and an empty name the folder itself.
    // Both exist, so a mere test for existence would accept them.
    EXPECT_FALSE (db->FactoryCollectionExists (".."));
    EXPECT_FALSE (db->FactoryCollectionExists (""));

    EXPECT_TRUE (db->IsInUserFolder (userFile.getFullPathName()));
    EXPECT_FALSE (db->IsInUserFolder (factory));
    // The text begins with the user folder but leads out of it, so comparing the start of the
    // string is not enough.
    EXPECT_FALSE (db->IsInUserFolder (userFolder.getFullPathName() + "/../Factory Presets/Coll/Cat/A.haldenpreset"));
    // The folder does not count as being inside itself.
    EXPECT_FALSE (db->IsInUserFolder (userFolder.getFullPathName()));
}

TEST_F (PresetDBPaths, RefusesUnusableNames)
{
    struct Case
    {
        juce::String name;
        bool usable;
    };

    // Names made only of dots and spaces are refused, as are both kinds of slash. Dots beside
    // other characters are fine, so "a..b" passes and "../x" fails because of its slash.
    const Case cases[] = { { "", false },       { ".", false },     { "..", false },    { "...", false },
                           { " . ", false },    { "  ", false },    { "a/b", false },   { "a\\b", false },
                           { "../x", false },   { "Bass", true },   { ".hidden", true }, { "a..b", true },
                           { "Pads: Soft", true } };

    for (const auto& c : cases)
        EXPECT_EQ (PresetDB::IsUsableName (c.name), c.usable) << "'" << c.name << "'";

    auto db = makeDB();

    // "/etc" is here because juce::File::getChildFile takes an absolute path as it is and would
    // leave the preset folder altogether.
    for (const auto* name : { "", "..", ".", " ", "a/../b", "/etc" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (db->GetOrAddCollection (name), -1);
        EXPECT_EQ (db->GetOrAddCollectionByName (name), -1);
    }

    EXPECT_EQ (db->GetNumCollections(), 0);
    EXPECT_FALSE (home.getProductFolder().getChildFile ("etc").exists());

    const int collection = db->GetOrAddCollection ("Mine");
    // Index 0 shows that the refused names left no empty entries behind.
    ASSERT_EQ (collection, 0);

    // Passing true as the last argument must not add a category under such a name; the count below
    // confirms it.
    for (const auto* name : { "..", ".", "", "a/b" })
        EXPECT_EQ (db->FindCategory (collection, name, true), -1) << name;

    EXPECT_EQ (db->GetNumCategories (collection), 0);

    // A record whose names would climb out of the folder gets no path.
    PresetInfo info;
    info.collection = "Mine";
    info.category = "..";
    info.name = info.displayName = "X";
    info.location = userFolder.getFullPathName() + "/Mine/../X.haldenpreset";
    db->AddOrUpdatePreset (info);
    EXPECT_EQ (db->GetNumCategories (collection), 0);

    // Now the category is usable but the location ends in "..", so the names alone do not decide
    // whether a record is taken.
    info.category = "Bass";
    info.location = "/tmp/..";
    db->AddOrUpdatePreset (info);
    EXPECT_EQ (db->GetNumCategories (collection), 0);
}

TEST_F (PresetDBPaths, SetUserPresetFolderAcceptsOnlyFoldersOutsideTheFactoryFolder)
{
    auto db = makeDB();
    auto* prefs = OxPrefs::getInstance();
    const auto factory = factoryFolder.getFullPathName();
    const auto chosen = home.getHome().getChildFile ("My Presets");
    ASSERT_TRUE (chosen.createDirectory());
    const auto aFile = home.getHome().getChildFile ("notes.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    // The link has a harmless name of its own, so it is refused only if links are followed before
    // the folders are compared.
    const auto link = home.getHome().getChildFile ("link-to-factory");
    ASSERT_TRUE (factoryFolder.createSymbolicLink (link, true));
    // Read before any change, since the rows below use it as the folder that must remain after a
    // refusal.
    const auto defaultFolder = db->GetDefaultPresetFolder();

    struct Case
    {
        const char* what;
        juce::String path;
        bool accepted;
        juce::String stored;   // what GetUserPresetFolder and the setting hold afterwards
        // Part of the expected message. Null skips the check and does not claim that nothing is
        // logged.
        const char* logged;
    };

    // A missing folder is the odd row: the call returns true, yet both the getter and the setting
    // then hold the default folder. The chosen folder is stored with one closing slash whether or
    // not the caller gave one.
    const Case cases[] = {
        { "empty", {}, false, defaultFolder, nullptr },
        { "factory folder", factory, false, defaultFolder, "Error: Cannot set user preset path to the factory preset folder!" },
        { "factory folder, other case", factory.toUpperCase(), false, defaultFolder,
          "Error: Cannot set user preset path to the factory preset folder!" },
        { "factory folder with separator", factory + "/", false, defaultFolder,
          "Error: Cannot set user preset path to the factory preset folder!" },
        { "inside the factory folder", factory + "/Coll", false, defaultFolder,
          "Error: Cannot set user preset folder to be inside of the factory preset folder!" },
        { "link to the factory folder", link.getFullPathName(), false, defaultFolder,
          "Error: Cannot set user preset path to the factory preset folder!" },
        { "a file", aFile.getFullPathName(), false, defaultFolder, "must be a folder" },
        { "relative", "Presets", false, defaultFolder, "absolute" },
        { "a folder", chosen.getFullPathName(), true, chosen.getFullPathName() + "/", nullptr },
        { "a folder that does not exist", home.getHome().getChildFile ("gone").getFullPathName(), true, defaultFolder, nullptr },
        { "a folder with separator", chosen.getFullPathName() + "/", true, chosen.getFullPathName() + "/", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Start each case from the default folder, stored as a real choice would be.
        ASSERT_TRUE (db->SetUserPresetFolder (defaultFolder + "x/.."));
        // The setting is emptied so that a refused path can be seen to leave it untouched.
        prefs->SetUserPresetFolder ({});

        // Created after the reset calls, so that it records only what the tested call logs.
        LogCapture log;
        EXPECT_EQ (db->SetUserPresetFolder (c.path), c.accepted);
        EXPECT_EQ (db->GetUserPresetFolder(), c.stored);
        EXPECT_EQ (prefs->GetUserPresetFolder(), c.accepted ? c.stored : juce::String());

        if (c.logged != nullptr)
        {
            EXPECT_TRUE (log.contains (c.logged)) << log.snapshot().joinIntoString ("\n");
        }
    }

    // The folder getters end in a slash, which lets a caller append a collection name directly.
    EXPECT_TRUE (db->GetUserPresetFolder().endsWith ("/"));
    EXPECT_TRUE (db->GetFactoryPresetFolder().endsWith ("Factory Presets/"));
    EXPECT_TRUE (defaultFolder.endsWith ("/Presets/"));
}
} // namespace
