// The settings store against real settings files in a temporary HOME.
#include "core/OxPrefs.h"
#include "core/OxUtils.h"
#include "core/TimeStampLogger.h"
#include "online/OxInternet.h"
#include "support/FileSyncRecorder.h"
#include "support/LogCapture.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Settings = std::map<juce::String, juce::String>;

/** A JUCE application object, which is what marks the standalone program.
    It is never run. */
class TinyApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "HaldenTest"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

// Makes the process count as the standalone program while it is in scope. Create it before
// openStore() and let it outlive closeStore(), so that loading and saving both see the same kind
// of program.
class ScopedApplication
{
public:
    ScopedApplication()
    {
        previous = juce::JUCEApplicationBase::createInstance;
        // JUCE tells a standalone program by this pointer being non-null; the function itself is
        // not meant to be called. It has to be set before the application object is made, because
        // JUCE's constructor asserts it in debug builds.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        app = std::make_unique<TinyApplication>();
    }

    ~ScopedApplication()
    {
        // The reverse of the constructor's order: the application object goes while JUCE still
        // counts the process as standalone, then the old pointer comes back.
        app.reset();
        juce::JUCEApplicationBase::createInstance = previous;
    }

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous = nullptr;
    std::unique_ptr<TinyApplication> app;
};

// Writes the XML form that JUCE's PropertiesFile reads: a PROPERTIES root with one VALUE element
// per key. It goes straight to disk, past the store, so a store that is already open keeps its own
// values. A failed ASSERT leaves this helper but not the calling test, which carries on with the
// failure recorded.
void writeSettingsFile (const juce::File& file, const Settings& values)
{
    juce::XmlElement doc ("PROPERTIES");

    for (const auto& [key, value] : values)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (doc.writeTo (file, {}));
}

/** The keys and values of a settings file, in file order. */
std::vector<std::pair<juce::String, juce::String>> readSettingsInOrder (const juce::File& file)
{
    std::vector<std::pair<juce::String, juce::String>> values;

    // A missing file or one that is not XML gives an empty list, so a test that expects a key then
    // fails on the comparison.
    if (auto xml = juce::parseXML (file))
    {
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
        {
            // JUCE saves a value that is itself XML as a child element instead of a "val"
            // attribute. Turning it back into one line of text lets callers treat both forms as
            // plain strings.
            const auto text = e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val");
            values.emplace_back (e->getStringAttribute ("name"), text);
        }
    }

    return values;
}

// The same content looked up by key; if a key occurs twice, the later one wins. Indexing the
// result with an absent key gives an empty string, so tests that care whether a key was written
// use count() or at() instead.
Settings readSettings (const juce::File& file)
{
    Settings values;

    for (auto& [key, value] : readSettingsInOrder (file))
        values[key] = value;

    return values;
}

class OxPrefsTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the singletons are reset while the
    // temporary HOME still exists.
    void TearDown() override { halden::test::resetProcessSingletons(); }

    /** A referenced store configured like the processor's start-up does it,
        with logging off unless the file switches it on. */
    OxPrefs& openStore (const OxPrefs::ProductFeatures& flags = {}, bool load = true)
    {
        // The order of these calls matters. The reference makes the caller an owner of the store,
        // the identity supplies the product name without which no file is opened, and the feature
        // flags must be in place before Load because they decide which keys are read.
        OxPrefs::AddReference();
        auto& prefs = *OxPrefs::getInstance();
        prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});
        prefs.features = flags;
        prefs.SetSettingsFileOptions();

        // Passing false leaves the file open but the fields not yet loaded, so a test can preset a
        // field or start a log capture first and see what Load itself does.
        if (load)
            prefs.Load();

        return prefs;
    }

    // Releases however many references the test has taken. The last release deletes the store, so
    // a reference returned by openStore() must not be used afterwards.
    void closeStore()
    {
        while (OxPrefs::GetReferenceCount() > 0)
            OxPrefs::ReleaseReference();
    }

    juce::File settingsFile() const { return home.getSettingsFile(); }

    halden::test::TempHome home;
};

//==============================================================================
TEST_F (OxPrefsTest, SettingsFileLivesInTheProductSettingsFolder)
{
    auto& prefs = openStore();
    // Without an open file GetUserFile() returns null, so the test has to stop here before
    // dereferencing it.
    ASSERT_TRUE (prefs.IsOpen());
    EXPECT_EQ (prefs.GetUserFile()->getFile(), settingsFile());

    prefs.Save();
    EXPECT_TRUE (settingsFile().existsAsFile());
}

TEST_F (OxPrefsTest, WithoutIdentityNoFileIsOpened)
{
    OxPrefs::AddReference();
    auto& prefs = *OxPrefs::getInstance();
    prefs.SetSettingsFileOptions();     // no product name yet

    EXPECT_EQ (prefs.GetUserFile(), nullptr);
    EXPECT_FALSE (prefs.IsOpen());
    prefs.Load();
    prefs.Save();
    EXPECT_EQ (prefs.GetUserPresetFolder(), juce::String());
    // Load, Save and the folder query all ran without an open file; none of them may create the
    // product folder as a side effect.
    EXPECT_FALSE (home.getProductFolder().exists());
}

TEST_F (OxPrefsTest, LoadRulesPerKey)
{
    struct Case
    {
        const char* key;
        // Empty optional means the key is left out of the file, which tests the default. That is
        // different from storing an empty text.
        std::optional<juce::String> stored;
        std::function<bool (const OxPrefs&)> expected;
        const char* what;
    };

    // Two kinds of range rule meet here: a tempo outside 1 to 450 is replaced by 120, so 500 gives
    // 120 and not 450, while TransparencyLevel moves to the nearer end, so 1.7 gives 1. The large
    // whole numbers are chosen for what wrapping to 32 bits would do: 4294967297 would become 1, a
    // valid KnobStyle, and 4294967296 would become 0, turning a true flag false. Clamped to the
    // int range they stay an unknown style and a non-zero flag.
    const Case cases[] = {
        { "LastStandaloneTempo", "0.5", [] (auto& p) { return p.LastStandaloneTempo == 120.0f; }, "below 1 -> 120" },
        { "LastStandaloneTempo", "500", [] (auto& p) { return p.LastStandaloneTempo == 120.0f; }, "above 450 -> 120" },
        { "LastStandaloneTempo", "450", [] (auto& p) { return p.LastStandaloneTempo == 450.0f; }, "450 kept" },
        { "LastStandaloneTempo", "1", [] (auto& p) { return p.LastStandaloneTempo == 1.0f; }, "1 kept" },
        { "LastStandaloneTempo", "fast", [] (auto& p) { return p.LastStandaloneTempo == 120.0f; }, "not a number -> 120" },
        { "LastStandaloneTempo", std::nullopt, [] (auto& p) { return p.LastStandaloneTempo == 120.0f; }, "missing -> 120" },
        { "LastStandaloneQuality", "3", [] (auto& p) { return p.LastStandaloneQuality == 3; }, "quality read" },
        { "LastStandaloneQuality", std::nullopt, [] (auto& p) { return p.LastStandaloneQuality == 1; }, "quality default" },
        { "TransparencyLevel", "-0.5", [] (auto& p) { return p.cableSettings.TransparencyLevel == 0.0f; }, "clamped to 0" },
        { "TransparencyLevel", "1.7", [] (auto& p) { return p.cableSettings.TransparencyLevel == 1.0f; }, "clamped to 1" },
        { "TransparencyLevel", "0.25", [] (auto& p) { return p.cableSettings.TransparencyLevel == 0.25f; }, "in range kept" },
        { "TransparencyLevel", std::nullopt, [] (auto& p) { return p.cableSettings.TransparencyLevel == 0.3f; }, "default 0.3" },
        { "KnobStyle", "3", [] (auto& p) { return p.KnobStyle == 0; }, "unknown style ignored" },
        { "KnobStyle", "-1", [] (auto& p) { return p.KnobStyle == 0; }, "negative style ignored" },
        { "KnobStyle", "2", [] (auto& p) { return p.KnobStyle == 2; }, "rotary" },
        { "CableColor", std::nullopt, [] (auto& p) { return p.cableSettings.CableColor.getARGB() == 0xfff0eb26u; }, "colour default" },
        { "CableColor", "ff112233", [] (auto& p) { return p.cableSettings.CableColor.getARGB() == 0xff112233u; }, "colour as hex" },
        { "3DCables", "0", [] (auto& p) { return ! p.cableSettings.threeDCables; }, "3DCables off" },
        { "bProgramChangesChangePresets", "7", [] (auto& p) { return p.bProgramChangesChangePresets; }, "any non-zero integer is true" },
        { "bProgramChangesChangePresets", "0", [] (auto& p) { return ! p.bProgramChangesChangePresets; }, "zero is false" },
        { "lastPluginZoom", "1.5", [] (auto& p) { return p.lastPluginZoom == 1.5; }, "double read" },
        { "lastInstallerBuildWeAskedAbout", std::nullopt, [] (auto& p) { return p.lastInstallerBuildWeAskedAbout == -1; }, "int default -1" },
        { "tooltipDelayMils", std::nullopt, [] (auto& p) { return p.tooltipDelayMils == 700; }, "tooltip default" },
        { "last-preset-presetType", "2", [] (auto& p) { return p.lastPreset.presetType == 2; }, "preset record type" },
        { "last-preset-bIsEditedFactoryPreset", "1", [] (auto& p) { return p.lastPreset.bIsEditedFactoryPreset; }, "preset record flag" },
        { "LoadPluginLocally", "1", [] (auto& p) { return p.LoadPluginLocally && p.features.localModule; }, "local module flag" },
        { "pluginFileLocation", "/opt/x.so", [] (auto& p) { return p.pluginFileLocation == "/opt/x.so"; }, "text read" },
        // Whole numbers past the int range are clamped into it, never wrapped.
        { "KnobStyle", "4294967297", [] (auto& p) { return p.KnobStyle == 0; }, "2^32 + 1 is no style" },
        { "bProgramChangesChangePresets", "4294967296", [] (auto& p) { return p.bProgramChangesChangePresets; }, "2^32 is not zero" },
        { "tooltipDelayMils", "99999999999", [] (auto& p) { return p.tooltipDelayMils == std::numeric_limits<int>::max(); }, "clamped high" },
        { "lastTabShowing", "-2147483648", [] (auto& p) { return p.lastTabShowing == std::numeric_limits<int>::min(); }, "lowest int" },
        { "lastTabShowing", "-99999999999", [] (auto& p) { return p.lastTabShowing == std::numeric_limits<int>::min(); }, "clamped low" },
        { "last-preset-presetType", "4294967298", [] (auto& p) { return p.lastPreset.presetType == std::numeric_limits<int>::max(); }, "record type clamped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + ": " + c.what);

        Settings values { { "LoggingOn", "0" } };

        if (c.stored.has_value())
            values[c.key] = *c.stored;

        writeSettingsFile (settingsFile(), values);
        // A new store for each row, because some rules leave a field as it was; a value left over
        // from the row before would then look like a result of this one.
        auto& prefs = openStore();
        EXPECT_TRUE (c.expected (prefs));
        closeStore();
    }
}

TEST_F (OxPrefsTest, SavedFileHoldsTheKeyTableInOrder)
{
    auto& prefs = openStore();
    // No settings file exists yet, so what is written here are the defaults.
    prefs.Save();

    // The list holds what a plug-in with default feature flags writes. Window geometry, the MPE
    // keys and UseOpenGL are absent because they need the standalone program or a flag, and
    // audioDeviceSettings is absent because no set-up is held. Adding a key to the store means
    // adding it here at the same position.
    const juce::StringArray expectedKeys {
        "bShowingTab", "lastTabShowing", "LastStandaloneTempo", "LastStandaloneQuality",
        "TransparencyLevel", "Antensity", "3DCables", "CableShadows", "TransButCurJack", "CablesMoveAway",
        "CableColor", "AnimateCables", "RandomCableColor", "CableThickness", "bDoJackPlatterAnimations",
        "ShowingCables", "AddUndoForControls", "DoubleClickToEdit", "LoggingOn", "tooltipDelayMils",
        "bMouseWheelingOverControlsAdjustsValue", "bProgramChangesChangePresets", "LoadLastPresetStandalone",
        "LastPresetLoadedForStandalone",
        "last-preset-collection", "last-preset-category", "last-preset-name", "last-preset-displayName",
        "last-preset-location", "last-preset-keywords", "last-preset-presetID",
        "last-preset-bIsEditedFactoryPreset", "last-preset-bIsDeletedFactoryPreset", "last-preset-presetType",
        "bLastStandaloneShowTab", "UpdateMode", "bShouldShowUpdatesOnToolbar", "lastInstallerBuildWeAskedAbout",
        "lastPluginBuildNumWeAskedAbout", "lastPrefPage", "lastPluginZoom", "bRememberLastPluginControllerInfo",
        "activeTheme", "bAskToSave", "bLocalWantsNotifications", "bAwaitingMessageFromServer",
        "bShowTooltipsWhenAdjustingAControl", "bAllowDraggingOfModulesFromAnySpot", "bShowTooltipsOnMouseDown",
        "bPinPresetDrop", "KnobStyle", "bDoOpenGLCheck", "pluginFileLocation", "pluginResourceFileLocation",
        "bNewMappingsAreGlobal"
    };

    juce::StringArray savedKeys;

    for (auto& [key, value] : readSettingsInOrder (settingsFile()))
        savedKeys.add (key);

    // Compared as one joined text, so a key that is missing, extra or out of order fails, and the
    // message shows both lists in full.
    EXPECT_EQ (savedKeys.joinIntoString (","), expectedKeys.joinIntoString (","));

    // Defaults as they appear in the file.
    const std::pair<const char*, const char*> savedDefaults[] = {
        { "CableColor", "fff0eb26" },
        { "LastStandaloneTempo", "120.0" },
        { "LastStandaloneQuality", "1" },
        { "3DCables", "1" },
        { "CablesMoveAway", "0" },
        { "KnobStyle", "0" },
        { "tooltipDelayMils", "700" },
        { "lastInstallerBuildWeAskedAbout", "-1" },
        { "lastPluginZoom", "1.0" },
        { "last-preset-presetType", "0" },
    };

    // Looked up by name here, since the order has been checked above. A missing key would yield an
    // empty text and fail against its expected default.
    auto saved = readSettings (settingsFile());

    for (auto [key, text] : savedDefaults)
        EXPECT_EQ (saved[key], juce::String (text)) << key;
}

TEST_F (OxPrefsTest, EveryValueSurvivesSaveAndLoad)
{
    // Standalone mode and both feature flags are needed together; without them the window, MPE and
    // OpenGL keys would be skipped and their values lost between the two stores.
    ScopedApplication standalone;
    OxPrefs::ProductFeatures flags;
    flags.mpe = true;
    flags.openGL = true;

    {
        // A value equal to its default would pass even if its key were not saved, so known
        // defaults are avoided: tempo 98.5 instead of 120, KnobStyle 1 instead of 0. The
        // fractions, such as 0.75 and 1.25, are exact in binary, which is why the reload can be
        // compared with plain equality.
        auto& p = openStore (flags);
        p.WindowWidth = 900; p.WindowHeight = 700; p.WindowX = 10; p.WindowY = 20;
        p.bShowingTab = true; p.lastTabShowing = 3;
        p.LastStandaloneTempo = 98.5f; p.LastStandaloneQuality = 4;
        auto& c = p.cableSettings;
        c.TransparencyLevel = 0.75f; c.Antensity = 0.25; c.threeDCables = false; c.CableShadows = false;
        c.TransButCurJack = false; c.CablesMoveAway = true; c.CableColor = juce::Colour (0x0a0b0c0du);
        c.AnimateCables = false; c.RandomCableColor = false; c.CableThickness = 2.5;
        c.bDoJackPlatterAnimations = false; c.ShowingCables = false;
        p.AddUndoForControls = false; p.DoubleClickToEdit = false; p.LoggingOn = false; p.tooltipDelayMils = 250;
        p.bMouseWheelingOverControlsAdjustsValue = true; p.UseOpenGL = true; p.bProgramChangesChangePresets = false;
        p.LoadLastPresetStandalone = false; p.LastPresetLoadedForStandalone = "Bank/Lead.haldenpreset";
        p.lastPreset.collection = "Factory"; p.lastPreset.category = "Leads"; p.lastPreset.name = "Glass";
        p.lastPreset.displayName = "Glass Lead"; p.lastPreset.location = "/tmp/Glass.haldenpreset";
        p.lastPreset.keywords = "bright,mono"; p.lastPreset.presetID = "id-42"; p.lastPreset.presetType = 1;
        p.lastPreset.bIsEditedFactoryPreset = true; p.lastPreset.bIsDeletedFactoryPreset = true;
        p.bLastStandaloneShowTab = true; p.UpdateMode = 2; p.bShouldShowUpdatesOnToolbar = false;
        p.lastInstallerBuildWeAskedAbout = 77; p.lastPluginBuildNumWeAskedAbout = 88; p.lastPrefPage = "Cables";
        p.lastPluginZoom = 1.25; p.bRememberLastPluginControllerInfo = false; p.activeTheme = "Dark";
        p.bMPEMode = true; p.bShowMPEHighlitedControls = false; p.bDisplayMPEWarning = false; p.bAskToSave = true;
        p.bLocalWantsNotifications = false; p.bAwaitingMessageFromServer = true;
        p.bShowTooltipsWhenAdjustingAControl = true; p.bAllowDraggingOfModulesFromAnySpot = true;
        p.bShowTooltipsOnMouseDown = false; p.bPinPresetDrop = true; p.KnobStyle = 1; p.bDoOpenGLCheck = false;
        p.audioDeviceSettings = juce::parseXML ("<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Dummy\"/>");
        p.pluginFileLocation = "/a/b.so"; p.pluginResourceFileLocation = "/a/b.rez"; p.bNewMappingsAreGlobal = false;
        p.Save();
        // Deletes the store, so that the second one below has nothing but the file to take its
        // values from.
        closeStore();
    }

    // The colour is written as hex without leading zeros: 0x0a0b0c0d becomes the seven digits
    // a0b0c0d. Reading it back must still give an alpha of 0x0a.
    EXPECT_EQ (readSettings (settingsFile())["CableColor"], "a0b0c0d");

    const auto& p = openStore (flags);
    EXPECT_EQ (p.WindowWidth, 900); EXPECT_EQ (p.WindowHeight, 700); EXPECT_EQ (p.WindowX, 10); EXPECT_EQ (p.WindowY, 20);
    EXPECT_TRUE (p.bShowingTab); EXPECT_EQ (p.lastTabShowing, 3);
    EXPECT_EQ (p.LastStandaloneTempo, 98.5f); EXPECT_EQ (p.LastStandaloneQuality, 4);
    const auto& c = p.cableSettings;
    EXPECT_EQ (c.TransparencyLevel, 0.75f); EXPECT_EQ (c.Antensity, 0.25); EXPECT_FALSE (c.threeDCables);
    EXPECT_FALSE (c.CableShadows); EXPECT_FALSE (c.TransButCurJack); EXPECT_TRUE (c.CablesMoveAway);
    EXPECT_EQ (c.CableColor.getARGB(), 0x0a0b0c0du); EXPECT_FALSE (c.AnimateCables); EXPECT_FALSE (c.RandomCableColor);
    EXPECT_EQ (c.CableThickness, 2.5); EXPECT_FALSE (c.bDoJackPlatterAnimations); EXPECT_FALSE (c.ShowingCables);
    EXPECT_FALSE (p.AddUndoForControls); EXPECT_FALSE (p.DoubleClickToEdit); EXPECT_FALSE (p.LoggingOn);
    EXPECT_EQ (p.tooltipDelayMils, 250); EXPECT_TRUE (p.bMouseWheelingOverControlsAdjustsValue); EXPECT_TRUE (p.UseOpenGL);
    EXPECT_FALSE (p.bProgramChangesChangePresets); EXPECT_FALSE (p.LoadLastPresetStandalone);
    EXPECT_EQ (p.LastPresetLoadedForStandalone, "Bank/Lead.haldenpreset");
    // Compared as a whole through PresetInfo's own operator, after filling in the same ten fields
    // that were saved above.
    PresetInfo expectedPreset;
    expectedPreset.collection = "Factory"; expectedPreset.category = "Leads"; expectedPreset.name = "Glass";
    expectedPreset.displayName = "Glass Lead"; expectedPreset.location = "/tmp/Glass.haldenpreset";
    expectedPreset.keywords = "bright,mono"; expectedPreset.presetID = "id-42"; expectedPreset.presetType = 1;
    expectedPreset.bIsEditedFactoryPreset = true; expectedPreset.bIsDeletedFactoryPreset = true;
    EXPECT_TRUE (p.lastPreset == expectedPreset);
    EXPECT_TRUE (p.bLastStandaloneShowTab); EXPECT_EQ (p.UpdateMode, 2); EXPECT_FALSE (p.bShouldShowUpdatesOnToolbar);
    EXPECT_EQ (p.lastInstallerBuildWeAskedAbout, 77); EXPECT_EQ (p.lastPluginBuildNumWeAskedAbout, 88);
    EXPECT_EQ (p.lastPrefPage, "Cables"); EXPECT_EQ (p.lastPluginZoom, 1.25); EXPECT_FALSE (p.bRememberLastPluginControllerInfo);
    EXPECT_EQ (p.activeTheme, "Dark"); EXPECT_TRUE (p.bMPEMode); EXPECT_FALSE (p.bShowMPEHighlitedControls);
    EXPECT_FALSE (p.bDisplayMPEWarning); EXPECT_TRUE (p.bAskToSave); EXPECT_FALSE (p.bLocalWantsNotifications);
    EXPECT_TRUE (p.bAwaitingMessageFromServer); EXPECT_TRUE (p.bShowTooltipsWhenAdjustingAControl);
    EXPECT_TRUE (p.bAllowDraggingOfModulesFromAnySpot); EXPECT_FALSE (p.bShowTooltipsOnMouseDown);
    EXPECT_TRUE (p.bPinPresetDrop); EXPECT_EQ (p.KnobStyle, 1); EXPECT_FALSE (p.bDoOpenGLCheck);
    // Guards the dereference on the next line; the pointer is null when the file holds no device
    // set-up.
    ASSERT_NE (p.audioDeviceSettings, nullptr);
    EXPECT_EQ (p.audioDeviceSettings->getStringAttribute ("audioOutputDeviceName"), "Dummy");
    EXPECT_EQ (p.pluginFileLocation, "/a/b.so"); EXPECT_EQ (p.pluginResourceFileLocation, "/a/b.rez");
    EXPECT_FALSE (p.bNewMappingsAreGlobal);
}

TEST_F (OxPrefsTest, KnobStyleOutsideTheThreeStylesIsIgnoredAndSavedAsZero)
{
    // The styles are 0, 1 and 2, so 3 is the first value past the end.
    writeSettingsFile (settingsFile(), { { "KnobStyle", "3" }, { "LoggingOn", "0" } });

    auto& prefs = openStore();
    EXPECT_EQ (prefs.KnobStyle, 0);
    prefs.Save();
    EXPECT_EQ (readSettings (settingsFile())["KnobStyle"], "0");

    // Loading an unknown style leaves the current one alone.
    writeSettingsFile (settingsFile(), { { "KnobStyle", "9" }, { "LoggingOn", "0" } });
    prefs.KnobStyle = 2;
    closeStore();
    // Opened without loading so that the current style can be set to 2 first. With the default of
    // 0 in place, "ignored" and "reset to 0" would look the same.
    auto& again = openStore ({}, false);
    again.KnobStyle = 2;
    again.Load();
    EXPECT_EQ (again.KnobStyle, 2);

    // Save checks the range as well: 7 in memory goes to the file as 0, so a bad field cannot
    // produce a file with an unknown style.
    again.KnobStyle = 7;
    again.Save();
    EXPECT_EQ (readSettings (settingsFile())["KnobStyle"], "0");

    EXPECT_EQ (OxPrefs::KnobStyleToSliderStyle (0), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (OxPrefs::KnobStyleToSliderStyle (1), juce::Slider::RotaryHorizontalDrag);
    EXPECT_EQ (OxPrefs::KnobStyleToSliderStyle (2), juce::Slider::Rotary);
}

TEST_F (OxPrefsTest, TestServerAndLocalLoadingAreReadButNeverWritten)
{
    // One stored text serves both keys, and expectedField is what both fields should hold after
    // loading; a missing key counts as off.
    struct Case { std::optional<juce::String> stored; bool expectedField; };
    const Case cases[] = { { "1", true }, { "0", false }, { std::nullopt, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.value_or ("missing"));
        Settings values { { "LoggingOn", "0" } };

        if (c.stored.has_value())
        {
            values["UseTestServer"] = *c.stored;
            values["LoadPluginLocally"] = *c.stored;
        }

        writeSettingsFile (settingsFile(), values);
        auto& prefs = openStore();
        EXPECT_EQ (prefs.UseTestServer, c.expectedField);
        EXPECT_EQ (prefs.LoadPluginLocally, c.expectedField);
        // LoadPluginLocally also drives the feature flag, although openStore() has just set that
        // flag to its default. Load must therefore come after the flags are assigned.
        EXPECT_EQ (prefs.features.localModule, c.expectedField);

        // Save mirrors the online client's switch into the field only.
        OxInternet::GetInstance()->useTestServer = ! c.expectedField;
        // The client's switch was set to the opposite of what was loaded. With "1" stored, the
        // field goes from true to false here while the file must still say "1".
        prefs.Save();
        EXPECT_EQ (prefs.UseTestServer, ! c.expectedField);

        auto saved = readSettings (settingsFile());
        // Both sides are booleans, so this fails if a save adds a key that was not there as well
        // as if it removes one that was.
        EXPECT_EQ (saved.count ("UseTestServer") == 1, c.stored.has_value());
        EXPECT_EQ (saved.count ("LoadPluginLocally") == 1, c.stored.has_value());

        if (c.stored.has_value())
        {
            EXPECT_EQ (saved["UseTestServer"], *c.stored);
            EXPECT_EQ (saved["LoadPluginLocally"], *c.stored);
        }

        // The client does not belong to the store and keeps its state when the store closes, so
        // the switch is put back before the next row.
        OxInternet::GetInstance()->useTestServer = false;
        closeStore();
    }
}

TEST_F (OxPrefsTest, WindowKeysOnlyInTheStandaloneProgram)
{
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        writeSettingsFile (settingsFile(), { { "WindowWidth", "800" }, { "WindowHeight", "600" },
                                             { "WindowX", "5" }, { "WindowY", "6" }, { "LoggingOn", "0" } });

        // Declared outside the if so that the application object lives until the end of the loop
        // body, past closeStore().
        std::unique_ptr<ScopedApplication> app;

        if (standalone)
            app = std::make_unique<ScopedApplication>();

        auto& prefs = openStore();
        // In a plug-in the stored 800, 600, 5 and 6 are passed over and the fields keep -1, their
        // value when nothing has been read.
        EXPECT_EQ (prefs.WindowWidth, standalone ? 800 : -1);
        EXPECT_EQ (prefs.WindowHeight, standalone ? 600 : -1);
        EXPECT_EQ (prefs.WindowX, standalone ? 5 : -1);
        EXPECT_EQ (prefs.WindowY, standalone ? 6 : -1);

        prefs.WindowWidth = 1000;
        // In the standalone program -1 is an ordinary value to save, not a sign for "leave the key
        // out".
        prefs.WindowY = -1;
        prefs.Save();

        auto saved = readSettings (settingsFile());
        // The plug-in shares the file with the standalone program, so its save must leave these
        // keys alone: 800 and 6 survive although the fields held 1000 and -1.
        EXPECT_EQ (saved["WindowWidth"], standalone ? "1000" : "800");
        EXPECT_EQ (saved["WindowY"], standalone ? "-1" : "6");
        closeStore();
    }
}

TEST_F (OxPrefsTest, MpeAndOpenGLKeysFollowTheirFeatureFlags)
{
    for (const bool featuresOn : { false, true })
    {
        SCOPED_TRACE (featuresOn ? "features on" : "features off");
        writeSettingsFile (settingsFile(), { { "bMPEMode", "1" }, { "bShowMPEHighlitedControls", "0" },
                                             { "bDisplayMPEWarning", "0" }, { "UseOpenGL", "1" }, { "LoggingOn", "0" } });
        // Both flags change together, so the two passes are "all four keys in use" and "all four
        // keys left alone".
        OxPrefs::ProductFeatures flags;
        flags.mpe = featuresOn;
        flags.openGL = featuresOn;

        auto& prefs = openStore (flags);
        // Each stored value is the opposite of its default. With the flags off the fields
        // therefore show the defaults: bMPEMode false, the two MPE display options true and
        // UseOpenGL false.
        EXPECT_EQ (prefs.bMPEMode, featuresOn);
        EXPECT_EQ (prefs.bShowMPEHighlitedControls, ! featuresOn);
        EXPECT_EQ (prefs.bDisplayMPEWarning, ! featuresOn);
        EXPECT_EQ (prefs.UseOpenGL, featuresOn);
        EXPECT_EQ (prefs.GetUseOpenGL (true), featuresOn);

        // Now the fields are set against the stored values, so the file tells whether the save
        // wrote them: bMPEMode reads "0" with the flag on and stays "1" with it off.
        prefs.bMPEMode = false;
        prefs.bShowMPEHighlitedControls = true;
        prefs.UseOpenGL = false;
        prefs.Save();

        auto saved = readSettings (settingsFile());
        EXPECT_EQ (saved["bMPEMode"], featuresOn ? "0" : "1");
        EXPECT_EQ (saved["bShowMPEHighlitedControls"], featuresOn ? "1" : "0");
        EXPECT_EQ (saved["UseOpenGL"], featuresOn ? "0" : "1");
        closeStore();
    }
}

TEST_F (OxPrefsTest, ReferenceCountingOwnsTheStore)
{
    writeSettingsFile (settingsFile(), { { "lastPluginZoom", "1.5" }, { "LoggingOn", "0" } });

    EXPECT_EQ (OxPrefs::GetReferenceCount(), 0);
    // Asking for the instance creates the store but takes no reference, so code that merely looks
    // at the preferences does not become an owner.
    OxPrefs::getInstance();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 0);

    auto& first = openStore();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 1);
    EXPECT_EQ (first.lastPluginZoom, 1.5);

    // A second instance takes a reference without reloading: values changed in
    // memory stay, a changed file is not read.
    first.lastPluginZoom = 2.0;
    writeSettingsFile (settingsFile(), { { "lastPluginZoom", "3.0" }, { "LoggingOn", "0" } });
    OxPrefs::AddReference();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 2);
    // The same address shows that the second user shares the first one's store instead of getting
    // its own.
    EXPECT_EQ (OxPrefs::getInstance(), &first);
    EXPECT_EQ (OxPrefs::getInstance()->lastPluginZoom, 2.0);

    // From 2 to 1: one user leaving must not disturb the other, so the value 2.0 held in memory is
    // still there afterwards.
    OxPrefs::ReleaseReference();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 1);
    EXPECT_EQ (OxPrefs::getInstance()->lastPluginZoom, 2.0);

    // The last release deletes the store: the next one starts from defaults.
    OxPrefs::ReleaseReference();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 0);
    // This call creates a new store, and "first" no longer refers to a live one. The result is the
    // default 1.0, neither the 2.0 from memory nor the 3.0 on disk, because no identity has been
    // set and so no file is open.
    EXPECT_EQ (OxPrefs::getInstance()->lastPluginZoom, 1.0);
    EXPECT_FALSE (OxPrefs::getInstance()->IsOpen());

    // An unbalanced release does not leave the count below zero.
    OxPrefs::ReleaseReference();
    // If the count had dropped to -1, the next AddReference would bring it to 0, and the new owner
    // would not be counted.
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 0);
    OxPrefs::AddReference();
    EXPECT_EQ (OxPrefs::GetReferenceCount(), 1);
}

TEST_F (OxPrefsTest, NotifyListenersSendsPrefsChanged)
{
    auto& prefs = openStore();
    halden::test::ActionRecorder recorder;
    prefs.addActionListener (&recorder);

    prefs.NotifyListeners();
    // An ActionBroadcaster delivers through the message queue, so nothing has arrived when
    // NotifyListeners returns and the test has to wait for it.
    EXPECT_TRUE (recorder.waitFor ("Prefs_Changed"));
    // Compares the whole list, so a second message or one with another text fails too.
    EXPECT_EQ (recorder.messages, juce::StringArray { "Prefs_Changed" });

    // The recorder ends with this function while the store lives on until TearDown, so it has to
    // be unregistered here.
    prefs.removeActionListener (&recorder);
}

TEST_F (OxPrefsTest, UnreadableSettingsFileLoadsDefaults)
{
    // The literal in the binary row is split because a, b and c are hex digits and would otherwise
    // be read as part of the escape before them. That row announces a huge count with hardly any
    // data behind it, so the count must not be believed.
    const std::pair<const char*, std::string> files[] = {
        { "truncated XML", "<PROPERTIES><VALUE name=\"lastPluginZoom\" val=\"2.0\"/><VAL" },
        { "wrong root", "<OTHER><VALUE name=\"lastPluginZoom\" val=\"2.0\"/></OTHER>" },
        { "empty", "" },
        { "binary magic, huge count", "PROP\xff\xff\xff\x7f" "abc" },
        { "noise", "\x01\x02\x03\xfe\xfd<<<>>>&&&" },
    };

    for (const auto& [what, content] : files)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // File::create() leaves an existing file as it is, so without this the "empty" row would
        // be run on what the previous row saved.
        ASSERT_TRUE (settingsFile().deleteFile());
        // JUCE's replaceWithData deletes the file when given zero bytes, so the empty file has to
        // be made with create().
        ASSERT_TRUE (content.empty() ? settingsFile().create().wasOk()
                                     : settingsFile().replaceWithData (content.data(), content.size()));
        ASSERT_TRUE (settingsFile().existsAsFile());

        auto& prefs = openStore();
        // The first two files contain a readable lastPluginZoom of 2.0. Getting 1.0 shows that an
        // invalid file is dropped as a whole and not used up to the point where it breaks.
        EXPECT_EQ (prefs.lastPluginZoom, 1.0);
        EXPECT_EQ (prefs.LastStandaloneTempo, 120.0f);
        EXPECT_EQ (prefs.cableSettings.CableColor.getARGB(), 0xfff0eb26u);

        // Saving replaces it with a readable file.
        prefs.Save();
        EXPECT_EQ (readSettings (settingsFile())["lastPluginZoom"], "1.0");
        closeStore();
    }
}

TEST_F (OxPrefsTest, ServiceCredentialsComeFromSettingsAndAreNeverLoggedOrWritten)
{
    const juce::String secret ("s3cr3t-VALUE-7d1f");
    const juce::String clientId ("halden-client-99");
    writeSettingsFile (settingsFile(), { { "ServiceClientId", clientId }, { "ServiceClientSecret", secret },
                                         { "ServiceBaseURL", "http://127.0.0.1:8123" },
                                         { "ServiceStagingBaseURL", "http://127.0.0.1:8124" },
                                         { "LoggingOn", "1" } });

    // Loading is put off so that logging can be started first. The lines written by Load and Save
    // then land in the log that is searched below.
    auto& prefs = openStore ({}, false);
    prefs.SetLoggingOn (prefs.ReadLoggingOn(), true);
    EXPECT_EQ (prefs.serviceClientSecret, secret);     // read when the file opens

    // The build passes empty credentials: they do not replace the settings.
    prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});
    prefs.Load();
    prefs.Save();

    EXPECT_EQ (prefs.serviceClientId, clientId);
    EXPECT_EQ (prefs.serviceClientSecret, secret);
    // The id and the secret joined by a colon and put into Base64, the form HTTP Basic
    // authentication uses. It is derived from the two settings, so the search of the log has to
    // cover it as well as the plain secret.
    EXPECT_EQ (prefs.serviceClientBase64, juce::Base64::toBase64 (clientId + ":" + secret));
    EXPECT_EQ (prefs.serviceBaseURL, "http://127.0.0.1:8123");
    EXPECT_EQ (prefs.serviceStagingBaseURL, "http://127.0.0.1:8124");
    EXPECT_EQ (OxInternet::GetInstance()->GetServerURL(), "http://127.0.0.1:8123");

    // Copied, together with the log's path, before closeStore() deletes the store they come from.
    const auto base64 = prefs.serviceClientBase64;
    const auto logFile = TimeStampLogger::GetActiveLogFile();
    ASSERT_TRUE (logFile.existsAsFile());
    juce::Logger::writeToLog ("after save");
    closeStore();

    const auto log = logFile.loadFileAsString();
    // The log is read after the store has gone, and this closing line shows that it really was
    // written to the end. Without it, the two checks for absent text could pass on an empty log.
    EXPECT_TRUE (log.contains ("~OxPrefs() Final exit"));
    EXPECT_FALSE (log.contains (secret));
    EXPECT_FALSE (log.contains (base64));

    // The file keeps what the user put there; a save adds nothing.
    auto saved = readSettings (settingsFile());
    EXPECT_EQ (saved["ServiceClientSecret"], secret);

    writeSettingsFile (settingsFile(), { { "LoggingOn", "0" } });
    // A new store on a file without credentials: nothing may carry over from the first one, and
    // the derived Base64 text has to stay empty too instead of encoding a lone colon.
    auto& plain = openStore();
    // No address is built in.
    EXPECT_EQ (plain.serviceBaseURL, juce::String());
    EXPECT_EQ (plain.serviceStagingBaseURL, juce::String());
    EXPECT_TRUE (plain.serviceClientSecret.isEmpty());
    EXPECT_TRUE (plain.serviceClientBase64.isEmpty());
    plain.Save();
    // Unset credentials and addresses leave no trace in the file, not even keys with empty values.
    EXPECT_EQ (readSettings (settingsFile()).count ("ServiceClientSecret"), 0u);
    EXPECT_EQ (readSettings (settingsFile()).count ("ServiceBaseURL"), 0u);
}

TEST_F (OxPrefsTest, UserPresetFolderAndDeviceSetUpAreReadFromTheFileNow)
{
    writeSettingsFile (settingsFile(), { { "LoggingOn", "0" } });
    auto& prefs = openStore();

    EXPECT_EQ (prefs.GetUserPresetFolder(), juce::String());
    const auto folder = home.getHome().getChildFile ("My Presets").getFullPathName() + "/";
    prefs.SetUserPresetFolder (folder);
    EXPECT_EQ (readSettings (settingsFile())["UserPresetFolder"], folder);     // written without Save
    EXPECT_EQ (prefs.GetUserPresetFolder(), folder);

    EXPECT_EQ (prefs.GetAudioDeviceSettings(), nullptr);
    prefs.Save();
    // With no set-up held, Save leaves the key out altogether.
    EXPECT_EQ (readSettings (settingsFile()).count ("audioDeviceSettings"), 0u);

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    // Goes into the properties file directly, past the store's own field, so
    // GetAudioDeviceSettings() has to look in the file to find it.
    prefs.GetUserFile()->setValue ("audioDeviceSettings", &setup);

    auto read = prefs.GetAudioDeviceSettings();
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("deviceType"), "JACK");
    // The read also refreshed the store's field. The caller gets a separate object with equal
    // content, so it may change or free its own without touching the store's.
    ASSERT_NE (prefs.audioDeviceSettings, nullptr);
    EXPECT_NE (prefs.audioDeviceSettings.get(), read.get());
    EXPECT_TRUE (prefs.audioDeviceSettings->isEquivalentTo (read.get(), false));

    // Loading a file without the key clears the stored set-up.
    writeSettingsFile (settingsFile(), { { "LoggingOn", "0" } });
    closeStore();
    auto& again = openStore ({}, false);
    // A new store starts with no set-up, so one is put in by hand; finding null afterwards is then
    // the work of Load.
    again.audioDeviceSettings = std::make_unique<juce::XmlElement> (setup);
    again.Load();
    EXPECT_EQ (again.audioDeviceSettings, nullptr);
}

TEST_F (OxPrefsTest, SharedMachineModeAndProductFolders)
{
    const auto common = home.getHome().getChildFile ("common");
    // Redirects a process-wide path into the temporary HOME, so it has to be undone at the end of
    // the test.
    OxUtils::SetCommonDocumentsFolder (common);
    const auto marker = common.getChildFile ("Velmora").getChildFile ("Shared").getChildFile ("init.data");

    // The arrange step runs after the common folder has been deleted, so each row describes the
    // complete state of that folder.
    struct Case { const char* what; std::function<void()> arrange; bool flag; bool expected; };
    // The flag or the marker is enough by itself. The marker has to be a file: the last row puts a
    // folder in the same place, which must not switch the mode on.
    const Case cases[] = {
        { "nothing", [] {}, false, false },
        { "flag", [] {}, true, true },
        { "marker file", [&] { marker.create(); }, false, true },
        { "marker is a folder", [&] { marker.createDirectory(); }, false, false },
    };

    OxPrefs::AddReference();
    auto& prefs = *OxPrefs::getInstance();
    // The identity is set but SetSettingsFileOptions() is not called: the mode and the folder
    // paths asked for below do not need an open settings file.
    prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removes the marker that an earlier row made; otherwise the mode would stay on for the
        // folder row.
        common.deleteRecursively();
        c.arrange();
        prefs.features.sharedMachine = c.flag;
        EXPECT_EQ (prefs.IsSharedMachineMode(), c.expected);
    }

    const auto userRoot = home.getHome().getChildFile (".config").getChildFile ("Velmora").getChildFile ("Halden");
    // The second argument chooses the root: false gives the user's folder under .config, true the
    // common documents folder. An empty subfolder name gives the product folder itself.
    EXPECT_EQ (prefs.GetProductDataFolder ("Logs", false), userRoot.getChildFile ("Logs").getFullPathName());
    EXPECT_EQ (prefs.GetProductDataFolder ({}, false), userRoot.getFullPathName());
    EXPECT_EQ (prefs.GetProductDataFolder ("Factory Presets", true),
               common.getChildFile ("Velmora").getChildFile ("Halden").getChildFile ("Factory Presets").getFullPathName());

    OxUtils::SetCommonDocumentsFolder ({});
}
} // namespace

//==============================================================================
namespace
{
/** JUCE's binary settings form: the marker, a count, then key and value
    texts each ended by a zero; "CPRP" compresses all after the marker. */
std::string binarySettings (const std::vector<std::pair<std::string, std::string>>& values, bool compressed)
{
    juce::MemoryOutputStream body;
    // JUCE writes the count as four bytes, lowest first. It says how many pairs follow, so it must
    // match the loop below for the file to be valid.
    body.writeInt ((int) values.size());

    for (const auto& [key, value] : values)
    {
        body.write (key.data(), key.size());
        // The zero is the sole separator, so a key or value that contained one would be split and
        // shift all the texts after it.
        body.writeByte (0);
        body.write (value.data(), value.size());
        body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (compressed ? "CPRP" : "PROP", 4);

    if (compressed)
    {
        // Kept in its own block because the compressor writes its last bytes when it is destroyed;
        // that has to happen before the file's data is copied out below.
        juce::GZIPCompressorOutputStream zipped (file, 9);
        zipped.write (body.getData(), body.getDataSize());
    }
    else
    {
        file.write (body.getData(), body.getDataSize());
    }

    // The size is given explicitly because the data contains zero bytes, at which a plain C string
    // would end.
    return std::string (static_cast<const char*> (file.getData()), file.getDataSize());
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    // The result can be large: 200,000 times "<a>" is 600,000 bytes, so the room is reserved once
    // up front.
    result.reserve (text.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

/** The binary form with keys "k0", "k1"... */
std::string manyValues (int count)
{
    // The delay comes first and is not part of the count, so manyValues (200000) holds 200,001
    // pairs. It tells the test whether anything from the file was taken over.
    std::vector<std::pair<std::string, std::string>> values { { "tooltipDelayMils", "900" } };

    for (int i = 0; i < count; ++i)
        values.emplace_back ("k" + std::to_string (i), "1");

    return binarySettings (values, false);
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// A delay of 900 differs from the default of 700, so it works as a probe: 900 after loading means
// that the file was read, 700 that it was not.
const std::string goodValue = "<VALUE name=\"tooltipDelayMils\" val=\"900\"/>";
} // namespace

TEST_F (OxPrefsTest, AFileJuceWouldHangOrCrashOnIsSetAsideAndTheDefaultsApply)
{
    // The rows are built to pass one particular limit or rule. The comment of 3,000 euro signs
    // takes 9,000 bytes, which puts the first element beyond 4 KB. The 5 MB text shrinks to far
    // less when compressed, so the size after unpacking is what has to be limited. XML hidden
    // inside a value matters as well, because JUCE parses values again; it appears once escaped in
    // an attribute and once in the binary form.
    const std::pair<const char*, std::string> files[] = {
        { "a processing instruction then text", header + "<PROPERTIES><?a?>x</PROPERTIES>" },
        { "an instruction after a malformed tag", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"a\"><b =\"1.><?x?>y\" c=\"2\"/></VALUE></PROPERTIES>" },
        { "200,000 nested elements", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"deep\">" + repeated ("<a>", 200000) + "</VALUE></PROPERTIES>" },
        { "a DOCTYPE", header + "<!DOCTYPE PROPERTIES [<!ENTITY e \"900\">]><PROPERTIES><VALUE name=\"tooltipDelayMils\" val=\"&e;\"/></PROPERTIES>" },
        { "a value that is XML with a processing instruction", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"lastPrefPage\" val=\"&lt;b&gt;&lt;?a?&gt;x&lt;/b&gt;\"/></PROPERTIES>" },
        { "a value that is deeply nested XML", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"lastPrefPage\" val=\"" + repeated ("&lt;a&gt;", 100000) + "\"/></PROPERTIES>" },
        { "a character reference cut at the end", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"x\"><b>&#x" },
        { "a character reference beyond Unicode", header + "<PROPERTIES><VALUE name=\"activeTheme\" val=\"&#x7fffffff;\"/></PROPERTIES>" },
        { "ill-formed UTF-8", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"activeTheme\" val=\"caf\xe0 x\"/></PROPERTIES>" },
        { "the first element beyond 4 KB", header + "<!--" + repeated ("\xe2\x82\xac", 3000) + "--><PROPERTIES>" + goodValue + "</PROPERTIES>" },
        { "compressed, one value <a> x 200,000", binarySettings ({ { "tooltipDelayMils", "900" }, { "k", repeated ("<a>", 200000) } }, true) },
        { "binary, a value with a processing instruction", binarySettings ({ { "tooltipDelayMils", "900" }, { "k", "<b><?a?>x</b>" } }, false) },
        { "binary, ill-formed UTF-8", binarySettings ({ { "tooltipDelayMils", "900" }, { "activeTheme", "\xfc" } }, false) },
        { "compressed beyond 4 MB", binarySettings ({ { "k", std::string (5 << 20, 'x') } }, true) },
        { "200,000 values", manyValues (200000) },
        { "a quoted value with 20,000 references", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"lastPrefPage\" val=\"" + repeated ("&amp;", 20000) + "\"/></PROPERTIES>" },
    };

    const auto setAside = settingsFile().getSiblingFile ("Halden.settings.bad");

    for (const auto& [what, content] : files)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // Removes the file kept by the previous row, so the one examined below comes from this
        // row.
        setAside.deleteFile();
        ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));

        // (The store makes its own logger current when it is made.)
        auto& prefs = openStore ({}, false);
        halden::test::LogCapture log;
        // The capture began after the file had been opened, and the line about refusing it still
        // has to arrive here.
        prefs.Load();

        EXPECT_TRUE (prefs.IsOpen());
        // Most rows contain a delay of 900, so the default of 700 shows that no part of the file
        // was taken over.
        EXPECT_EQ (prefs.tooltipDelayMils, 700);
        EXPECT_TRUE (log.contains ("was not read")) << log.snapshot().joinIntoString ("\n");
        EXPECT_TRUE (log.contains ("kept as Halden.settings.bad"));

        // The user's data must survive byte for byte, which is why the raw content is compared and
        // not the parsed settings.
        juce::MemoryBlock kept;
        ASSERT_TRUE (setAside.loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (content.data(), content.size()));

        // The next start reads what this one writes.
        prefs.tooltipDelayMils = 650;
        prefs.Save();
        closeStore();
        EXPECT_EQ (readSettings (settingsFile())["tooltipDelayMils"], "650");
        // Opens the file a second time through the store itself, not just through the test's own
        // reader, to show that the replacement passes the checks that the first file failed.
        EXPECT_EQ (openStore().tooltipDelayMils, 650);
        closeStore();
    }
}

TEST_F (OxPrefsTest, SafeFilesOfEveryFormAreRead)
{
    // The counterpart to the test above: content that looks similar but has to get through. A
    // value may hold the escaped text of an instruction, an ampersand or a lone "<" as long as it
    // is no XML document that JUCE would go on to parse, and a device set-up may be a real child
    // element.
    const std::pair<const char*, std::string> files[] = {
        { "XML", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"lastPrefPage\" val=\"&lt;?x?&gt; &amp; &#233;\"/></PROPERTIES>" },
        { "XML with a device set-up element", header + "<PROPERTIES>" + goodValue + "<VALUE name=\"audioDeviceSettings\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE></PROPERTIES>" },
        { "binary", binarySettings ({ { "tooltipDelayMils", "900" }, { "lastPrefPage", "a < b" } }, false) },
        { "compressed", binarySettings ({ { "tooltipDelayMils", "900" }, { "activeTheme", "\xc3\xa9t\xc3\xa9" } }, true) },
    };

    for (const auto& [what, content] : files)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));

        auto& prefs = openStore ({}, false);
        halden::test::LogCapture log;
        prefs.Load();
        // The value from the file, not the default of 700, so the whole path from opening to
        // loading worked for this form.
        EXPECT_EQ (prefs.tooltipDelayMils, 900);
        EXPECT_FALSE (log.contains ("was not read"));
        // A file that is read stays where it is; nothing may be put aside next to it.
        EXPECT_FALSE (settingsFile().getSiblingFile ("Halden.settings.bad").exists());
        closeStore();
    }
}

TEST_F (OxPrefsTest, ValuesJuceCouldNotWriteBackAreNotStored)
{
    // JUCE parses every value as XML when it saves; a preset name, say, that
    // would hang or overflow that parser is dropped, ill-formed text repaired.
    auto& prefs = openStore();
    prefs.lastPrefPage = "<b><?a?>x</b>";
    // That makes 300,000 characters of opening tags which are never closed, deep enough to exhaust
    // a parser that calls itself for each level.
    prefs.LastPresetLoadedForStandalone = juce::String (repeated ("<a>", 100000));
    const char* const latin1 = "caf\xe0 x";
    // Built from a start and an end pointer, six bytes in all, so that the ill-formed byte gets
    // into the string. 0xe0 announces a three-byte character, but a space follows.
    prefs.activeTheme = juce::String (juce::CharPointer_UTF8 (latin1), juce::CharPointer_UTF8 (latin1 + 6));
    // Starts like a tag without being XML. A name like this is harmless to the parser and has to
    // be stored unchanged.
    prefs.lastPreset.name = "<3 lead & <pad>";
    // Each ampersand is written as "&amp;", so 20,000 of them grow to 100,000 characters in the
    // file. This is the same load as the row with 20,000 references in the loading test.
    prefs.pluginFileLocation = juce::String (repeated ("&", 20000));

    // Started after openStore(), since the store makes its own logger the current one when it is
    // created.
    halden::test::LogCapture log;
    prefs.Save();
    closeStore();

    EXPECT_TRUE (log.contains ("\"lastPrefPage\" is not stored"));
    EXPECT_TRUE (log.contains ("\"LastPresetLoadedForStandalone\" is not stored"));
    EXPECT_TRUE (log.contains ("\"pluginFileLocation\" is not stored"));

    const auto saved = readSettings (settingsFile());
    // A dropped value takes its key with it, so the next start finds the key missing and uses the
    // default.
    EXPECT_EQ (saved.count ("lastPrefPage"), 0u);
    EXPECT_EQ (saved.count ("LastPresetLoadedForStandalone"), 0u);
    EXPECT_EQ (saved.count ("pluginFileLocation"), 0u);
    // The stray byte was replaced by the Unicode replacement character, the three bytes ef bf bd,
    // and the text around it is intact.
    EXPECT_EQ (saved.at ("activeTheme"), juce::String (juce::CharPointer_UTF8 ("caf\xef\xbf\xbd x")));
    EXPECT_EQ (saved.at ("last-preset-name"), "<3 lead & <pad>");
    // Dropping three values must not stop the rest of the save.
    EXPECT_EQ (saved.at ("tooltipDelayMils"), "700");
}

TEST_F (OxPrefsTest, AFileThisProgramWroteIsNeverSetAside)
{
    // The deepest value that is stored becomes an element two levels down.
    {
        auto& prefs = openStore();
        // The text has 64 nested elements. In the file they sit inside VALUE and PROPERTIES, which
        // makes 66 levels, so the depth allowed when reading must be at least two more than the
        // depth allowed for a value. Otherwise the program would refuse its own file.
        prefs.lastPrefPage = juce::String (repeated ("<a>", 64) + repeated ("</a>", 64));
        prefs.tooltipDelayMils = 650;
        prefs.Save();
        closeStore();
    }

    auto& prefs = openStore();
    EXPECT_FALSE (settingsFile().getSiblingFile ("Halden.settings.bad").exists());
    EXPECT_EQ (prefs.tooltipDelayMils, 650);
    // The value went through the XML parser and was turned back into text, which can shorten the
    // innermost empty pair to "<a/>". That is why the beginning is compared and not the whole
    // text.
    EXPECT_TRUE (prefs.lastPrefPage.startsWith ("<a><a>"));
}

TEST_F (OxPrefsTest, TheLineAboutASetAsideFileReachesTheLogStartedAfterIt)
{
    const auto content = header + "<PROPERTIES><?a?>x</PROPERTIES>";
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithData (content.data(), content.size()));

    // As the processor's start-up does: the file is opened before the log starts.
    OxPrefs::AddReference();
    auto& prefs = *OxPrefs::getInstance();
    prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});
    // Opens the file and puts it aside while no log is running yet, so the line about it has to be
    // held back.
    prefs.SetSettingsFileOptions();
    // Starts the log, which is when the held line must be written. Load is not called in this
    // test, so the line cannot depend on it.
    prefs.SetLoggingOn (prefs.ReadLoggingOn(), true);

    EXPECT_TRUE (halden::test::logTexts (home).joinIntoString ("\n").contains ("kept as Halden.settings.bad"))
        << halden::test::logTexts (home).joinIntoString ("\n");
}

TEST_F (OxPrefsTest, SaveWritesTheFileOnceHoweverManyValuesChanged)
{
    auto& prefs = openStore();

    {
        // The first save after a start without a file changes every value.
        const halden::test::ScopedFileSyncRecord record;
        prefs.Save();
        // A write ends with a temporary file being renamed onto the settings file, so counting the
        // renames counts the writes. More than one would mean that values were written one at a
        // time.
        EXPECT_EQ (record.RenamesOnto (settingsFile()), 1);
    }

    {
        // Nothing changed: nothing written.
        const halden::test::ScopedFileSyncRecord record;
        prefs.Save();
        // Save compares with what is already stored, so it can be called freely without touching
        // the disk.
        EXPECT_EQ (record.RenamesOnto (settingsFile()), 0);
    }

    {
        // A new record starts again from zero. Three fields of different kinds change, a number, a
        // text and part of the preset record, and they must share a single write.
        const halden::test::ScopedFileSyncRecord record;
        prefs.tooltipDelayMils = 650;
        prefs.lastPrefPage = "Interface";
        prefs.lastPreset.name = "Warm";
        prefs.Save();
        EXPECT_EQ (record.RenamesOnto (settingsFile()), 1);
    }

    const auto saved = readSettings (settingsFile());
    EXPECT_EQ (saved.at ("tooltipDelayMils"), "650");
    EXPECT_EQ (saved.at ("lastPrefPage"), "Interface");
    EXPECT_EQ (saved.at ("last-preset-name"), "Warm");
}

TEST_F (OxPrefsTest, TheSettingsFileIsPrivateAndOnDiskBeforeItTakesItsName)
{
    // A file readable by all before (as JUCE writes them) becomes the owner's
    // only: it can hold the service's client secret.
    writeSettingsFile (settingsFile(), { { "LoggingOn", "0" } });
    // Sets the mode explicitly, because the one a new file gets depends on the umask of whoever
    // runs the tests.
    ASSERT_EQ (::chmod (settingsFile().getFullPathName().toRawUTF8(), 0644), 0);

    auto& prefs = openStore();
    // Started after the store is open, so that the first check looks at the renames made by Save.
    const halden::test::ScopedFileSyncRecord record;
    prefs.Save();

    juce::String why;
    // Data that is renamed into place before it has reached the disk could leave an empty or
    // partial file after a power cut. If the check fails, "why" holds the reason.
    EXPECT_TRUE (record.EveryRenameOntoWasDurable (settingsFile(), why)) << why;

    struct stat info {};
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions. 0600 is read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ ((int) (info.st_mode & 0777), 0600);

    // A value set on its own is written at once, the same way.
    const halden::test::ScopedFileSyncRecord single;
    prefs.SetUserPresetFolder (home.getHome().getFullPathName() + "/");
    EXPECT_TRUE (single.EveryRenameOntoWasDurable (settingsFile(), why)) << why;
    EXPECT_EQ (single.RenamesOnto (settingsFile()), 1);
}

TEST_F (OxPrefsTest, SaveSoonWritesOnceForEverythingChangedMeanwhile)
{
    auto& prefs = openStore();
    // Brings the file up to date first, so that the rename counted later can come from the burst
    // alone.
    prefs.Save();

    const halden::test::ScopedFileSyncRecord record;

    // A burst of changes, each asking for a save.
    for (int i = 1; i <= 5; ++i)
    {
        prefs.LastPresetLoadedForStandalone = "/presets/" + juce::String (i) + ".haldenpreset";
        prefs.tooltipDelayMils = 700 + i;
        prefs.SaveSoon();
    }

    // The loop above did not run the message loop, so the delayed save has had no chance to
    // happen; one request is waiting for all five calls.
    EXPECT_TRUE (prefs.IsSaveSoonPending());
    EXPECT_EQ (record.RenamesOnto (settingsFile()), 0) << "saved a little later, not at once";

    // The delayed save runs from the message loop, so the test has to keep that going. The fifth
    // pass set 700 + 5, so 705 means that the latest values were saved and not those from the
    // first request.
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return readSettings (settingsFile())["tooltipDelayMils"] == "705"; }, 10000));
    EXPECT_EQ (readSettings (settingsFile())["LastPresetLoadedForStandalone"], "/presets/5.haldenpreset");
    // Five requests, one rename: a later call joins the waiting save and does not add another.
    EXPECT_EQ (record.RenamesOnto (settingsFile()), 1);
    EXPECT_FALSE (prefs.IsSaveSoonPending());
}

TEST_F (OxPrefsTest, AWaitingSaveIsWrittenWhenTheStoreEnds)
{
    auto& prefs = openStore();
    prefs.Save();

    prefs.lastPrefPage = "Cables";
    prefs.SaveSoon();
    // No messages are pumped between the request and this call, so the delayed save cannot have
    // run by itself. The last release has to write what is still waiting before it deletes the
    // store, or the change would be lost.
    closeStore();

    EXPECT_EQ (readSettings (settingsFile())["lastPrefPage"], "Cables");
}

TEST_F (OxPrefsTest, TemporaryFilesOfAnInterruptedWriteGoWhenTheFileIsOpened)
{
    writeSettingsFile (settingsFile(), { { "LoggingOn", "0" }, { "tooltipDelayMils", "650" } });
    const auto folder = settingsFile().getParentDirectory();
    // Named like the store's temporary files: a dot, the settings file's name, another dot and a
    // random ending.
    const auto leftover = folder.getChildFile (".Halden.settings.k3Jx9Q");
    // Files that must stay: one with the same ending but another base name, which may belong to
    // someone else, and an ordinary file. The clean-up has to go by the full prefix, not by the
    // dot or the ending.
    const auto others = { folder.getChildFile (".plugin_properties.k3Jx9Q"), folder.getChildFile ("notes.txt") };
    ASSERT_TRUE (leftover.replaceWithText ("<PROPERTIES><VALUE name=\"tooltipDelayMils\" val=\"1\"/>"));

    for (const auto& f : others)
        ASSERT_TRUE (f.replaceWithText ("x"));

    // The leftover carries a delay of 1 and is cut short. Opening the store must remove it without
    // reading it, so the delay comes from the real file and is 650.
    auto& prefs = openStore();
    EXPECT_FALSE (leftover.exists());
    EXPECT_EQ (prefs.tooltipDelayMils, 650);

    for (const auto& f : others)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
}
