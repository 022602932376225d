// A preset location restored from a host's state chunk is handed back to the
// host as it came, but is a place to save to or delete only inside the
// preset folders.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
class PresetLocationTest : public ::testing::Test
{
protected:
    TempHome home;
};

TEST_F (PresetLocationTest, RestoredLocationIsWritableOnlyInsideThePresetFolders)
{
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());
    auto* presets = processor->GetCore()->GetPresetManager();
    ASSERT_NE (presets, nullptr);

    const juce::File userFolder (PresetDB::GetInstance()->GetUserPresetFolder());
    const juce::File factoryFolder (OxPrefs::getInstance()->GetProductDataFolder ("Factory Presets", false));
    userFolder.getChildFile ("Bass").createDirectory();
    factoryFolder.createDirectory();

    // A link inside the user folder that leads out of it.
    const auto outside = home.getHome().getChildFile ("outside");
    outside.createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (userFolder.getChildFile ("escape"), true));

    struct Case
    {
        const char* name;
        juce::String location;
        bool writable;
    };

    const Case cases[] = {
        { "user folder, new file", userFolder.getChildFile ("Bass").getChildFile ("Deep.haldenpreset").getFullPathName(), true },
        { "user folder, new subfolder", userFolder.getChildFile ("New").getChildFile ("A.haldenpreset").getFullPathName(), true },
        { "factory folder", factoryFolder.getChildFile ("Pad.haldenpreset").getFullPathName(), true },
        { "system file", "/etc/passwd", false },
        { "settings beside the presets", home.getSettingsFile().getFullPathName(), false },
        { "climbing out with ..", userFolder.getFullPathName() + "/../Settings/Halden.settings", false },
        { "through a link out of the folder", userFolder.getChildFile ("escape").getChildFile ("x.haldenpreset").getFullPathName(), false },
        { "relative", "Bass/Deep.haldenpreset", false },
        { "the user folder itself", userFolder.getFullPathName(), false },
        { "empty", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        auto state = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        ASSERT_TRUE (state.isValid());
        state.getOrCreateChildWithName ("curpreset", nullptr).setProperty ("location", c.location, nullptr);

        juce::MemoryOutputStream out;
        state.writeToStream (out);
        processor->setStateInformation (out.getData(), (int) out.getDataSize());

        // Kept as it came, so the host gets it back.
        EXPECT_EQ (presets->GetCurrentPreset().location, c.location);
        EXPECT_EQ (presets->GetWritableLocation(), c.writable ? juce::File (c.location) : juce::File());
    }
}
} // namespace
