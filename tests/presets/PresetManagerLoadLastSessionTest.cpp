// The standalone program's last session when its "LastSession.preset" has
// been damaged between two starts: the next start refuses the file, says so
// in the log and plays the default sound, with no preset current and no
// unsaved changes claimed.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/module/ModuleInterface.h"
#include "editor/GuiManager.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#if defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
std::unique_ptr<OxpluginAudioProcessor> startStandalone()
{
    auto p = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    halden::test::pumpMessagesFor (50);
    return p;
}
} // namespace

TEST (PresetManagerLoadLastSession, ADamagedLastSessionStartsWithTheDefaultSound)
{
    halden::test::TempHome home;
    halden::test::ScopedStandaloneProgram standalone;
    halden::test::installModuleFile (home, halden::test::demoModuleFile());
    juce::File lastSession;
    juce::MemoryBlock defaultSound;

    {
        auto first = startStandalone();
        ASSERT_TRUE (first->GetCore()->HasModule());
        defaultSound = halden::test::moduleSound (*first);
        lastSession = PresetManager::GetLastSessionFile();

        const auto blob = halden::test::soundBlob (2, 2345.0f);
        first->GetCore()->module->RestoreState (blob.getData(), (int) blob.getSize());
        halden::test::pumpMessagesFor (20);

        PresetInfo info;
        info.collection = "User Presets";
        info.category = "Leads";
        info.name = info.displayName = "Mine";
        first->GetCore()->GetPresetManager()->SetCurrentPreset (info);
        first->GetCore()->GetGuiManager()->dirty = true;
    }

    ASSERT_TRUE (lastSession.existsAsFile());

    // Damaged: the first bytes of a tree and then garbage.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (lastSession.loadFileAsData (bytes));
    bytes.setSize (bytes.getSize() / 2);
    bytes.append ("\xff\xff\xff\xff garbage", 12);
    ASSERT_TRUE (lastSession.replaceWithData (bytes.getData(), bytes.getSize()));

    auto second = startStandalone();
    ASSERT_TRUE (second->GetCore()->HasModule());
    halden::test::pumpMessagesFor (200);

    EXPECT_EQ (halden::test::moduleSound (*second), defaultSound);
    EXPECT_EQ (second->GetCore()->GetPresetManager()->GetCurrentPresetIndex(), -1);
    EXPECT_FALSE (second->GetCore()->GetGuiManager()->dirty.load());
    EXPECT_FALSE (second->GetCore()->GetPresetManager()->IsLoading());

    // Every log file the two starts wrote.
    juce::String log;

    for (const auto& file : home.getProductFolder().findChildFiles (juce::File::findFiles, true, "*.txt;*.log"))
        log << file.loadFileAsString();

    EXPECT_TRUE (log.contains ("Preset file not loaded: " + lastSession.getFullPathName())) << log;
    EXPECT_TRUE (log.contains ("Last session preset could not be loaded (" + lastSession.getFullPathName()
                               + "): starting with the default patch")) << log;

    // Said once: the setting that named the damaged file is forgotten.
    EXPECT_TRUE (OxPrefs::getInstance()->LastPresetLoadedForStandalone.isEmpty());
}

TEST (PresetManagerLoadLastSession, APresetLoadedReachesTheSettingsFileSoonNotOnlyAtShutDown)
{
    halden::test::TempHome home;
    halden::test::ScopedStandaloneProgram standalone;
    halden::test::installModuleFile (home, halden::test::demoModuleFile());

    const auto settingsValue = [&home] (const juce::String& key)
    {
        if (const auto xml = juce::parseXML (home.getSettingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return juce::String();
    };

    auto program = startStandalone();
    ASSERT_TRUE (program->GetCore()->HasModule());
    auto* presets = program->GetCore()->GetPresetManager();
    auto* gui = program->GetCore()->GetGuiManager();

    // A preset saved, then a blank patch, then the preset loaded from its file.
    PresetInfo info;
    info.collection = "User Presets";
    info.category = "Leads";
    info.name = info.displayName = "Bright";
    ASSERT_TRUE (presets->SavePreset (info, true, false));
    const auto path = info.location;
    ASSERT_TRUE (juce::File (path).existsAsFile());
    presets->NewPreset();
    halden::test::pumpMessagesFor (50);

    ASSERT_TRUE (presets->LoadPresetFile (path, true));
    ASSERT_TRUE (halden::test::pumpMessagesUntil ([&] { return ! presets->IsLoading(); }));
    ASSERT_FALSE (gui->dirty.load());

    // The program runs on: the settings file already names the preset, so a
    // crash now starts the next session with it.
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return settingsValue ("LastPresetLoadedForStandalone") == path; }, 10000))
        << settingsValue ("LastPresetLoadedForStandalone");
    EXPECT_EQ (settingsValue ("last-preset-name"), "Bright");
    EXPECT_EQ (settingsValue ("last-preset-location"), path);
}

#endif
