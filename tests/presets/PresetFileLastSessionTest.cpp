// The standalone program's last session: at shut-down the current preset's
// record is kept in the settings ("last-preset-"), and a patch with unsaved
// changes in "LastSession.preset" in the "Cache" folder; the next start loads
// it again with the record current and the changes still marked unsaved.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/module/ModuleInterface.h"
#include "editor/GuiManager.h"
#include "presets/PresetDB.h"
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
using halden::test::DemoSound;

class PresetFileLastSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's file has to be in the private home before the first processor is made, as
        // both tests expect the core to have its module straight after start().
        halden::test::installModuleFile (home, halden::test::demoModuleFile());
    }

    // One start of the program. The caller owns the processor, and destroying it is the shut-down
    // that the tests examine.
    std::unique_ptr<OxpluginAudioProcessor> start()
    {
        auto p = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        halden::test::pumpMessagesFor (50);
        return p;
    }

    static juce::MemoryBlock setSound (OxpluginAudioProcessor& p, float cutoff)
    {
        DemoSound sound;
        sound.cutoff = cutoff;
        sound.waveform = 2;
        const auto blob = halden::test::soundBlob (sound);
        p.GetCore()->module->RestoreState (blob.getData(), (int) blob.getSize());
        halden::test::pumpMessagesFor (20);
        // The sound is returned as the module reports it, not as the blob sent in, so a later
        // comparison sets one module state against another.
        return halden::test::moduleSound (p);
    }

    // A complete user preset record. The location is left to the caller: a full path stands for a
    // preset on disk, an empty one lets SavePreset fill it in.
    static PresetInfo record (const juce::String& location)
    {
        PresetInfo info;
        info.collection = "User Presets";
        info.category = "Leads";
        info.name = "Mine";
        info.displayName = "Mine";
        info.location = location;
        info.presetID = "00112233445566778899aabbccddeeff";
        info.presetType = 2;
        return info;
    }

    // Members are destroyed in reverse order, so the standalone setting ends first and the home
    // folder last, after the processors local to the test bodies.
    halden::test::TempHome home;
    halden::test::ScopedStandaloneProgram standalone;
};

TEST_F (PresetFileLastSessionTest, UnsavedChangesAreKeptInLastSessionAndComeBackMarkedUnsaved)
{
    juce::MemoryBlock sound;
    PresetInfo info;
    juce::File lastSession;

    {
        // The processor lives only in this block, and the closing brace is the shut-down. What is
        // needed afterwards is declared outside.
        auto first = start();
        lastSession = PresetManager::GetLastSessionFile();
        ASSERT_TRUE (first->GetCore()->HasModule());
        // No file is ever written at this location. The sound expected after the restart can
        // therefore come only from the last session's file.
        info = record (juce::File (PresetDB::GetInstance()->GetUserPresetFolder())
                           .getChildFile ("User Presets/Leads/Mine.haldenpreset").getFullPathName());
        sound = setSound (*first, 2345.0f);
        first->GetCore()->GetPresetManager()->SetCurrentPreset (info);
        // The dirty flag decides at shut-down whether the patch goes to the session file; the
        // second test clears it and expects no such file.
        first->GetCore()->GetGuiManager()->dirty = true;
    }

    EXPECT_TRUE (lastSession.existsAsFile());
    EXPECT_EQ (lastSession, home.getProductFolder().getChildFile ("Cache/LastSession.preset"));

    // The settings file, read again by the next start.
    auto second = start();
    ASSERT_TRUE (second->GetCore()->HasModule());
    auto* prefs = OxPrefs::getInstance();
    // Two settings work together: this one names the file to load, while lastPreset still
    // describes the user's own preset. Mixing them up would make the cache file look like the
    // preset's home.
    EXPECT_EQ (prefs->LastPresetLoadedForStandalone, lastSession.getFullPathName());
    EXPECT_EQ (prefs->lastPreset, info) << "the record keeps the preset's own location";
    // The sound is polled because it need not be back in the module when start() returns.
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return halden::test::moduleSound (*second) == sound; }));
    EXPECT_EQ (second->GetCore()->GetPresetManager()->GetCurrentPreset(), info);
    EXPECT_TRUE (second->GetCore()->GetGuiManager()->dirty.load()) << "the last session's changes are still unsaved";
}

TEST_F (PresetFileLastSessionTest, WithoutUnsavedChangesThePresetsOwnFileIsNamed)
{
    juce::File lastSession;

    {
        auto first = start();
        ASSERT_TRUE (first->GetCore()->HasModule());
        lastSession = PresetManager::GetLastSessionFile();
        // The location is empty on purpose: SavePreset works it out from collection, category and
        // name.
        auto info = record ({});
        ASSERT_TRUE (first->GetCore()->GetPresetManager()->SavePreset (info, true, true));
        first->GetCore()->GetGuiManager()->dirty = false;
    }

    EXPECT_FALSE (lastSession.exists());

    auto second = start();
    auto* prefs = OxPrefs::getInstance();
    // The home folder differs from run to run, so only the end of the path can be compared.
    EXPECT_TRUE (prefs->LastPresetLoadedForStandalone.endsWith ("User Presets/Leads/Mine.haldenpreset"))
        << prefs->LastPresetLoadedForStandalone;
    // Without unsaved changes, the file to load and the record's location are the same.
    EXPECT_EQ (prefs->lastPreset.location, prefs->LastPresetLoadedForStandalone);

    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&]
    {
        return second->GetCore()->GetPresetManager()->GetCurrentPreset().location == prefs->LastPresetLoadedForStandalone;
    }));
    // Loading a preset from its own file must not count as a change.
    EXPECT_FALSE (second->GetCore()->GetGuiManager()->dirty.load());
}
} // namespace

#endif
