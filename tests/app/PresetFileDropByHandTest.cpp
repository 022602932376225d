// A preset file opened on the running standalone program from outside, as a
// person does it: a second start of the program with the file's path (a path
// with a blank, which the start quotes) hands its command line to the running
// copy, which loads the file. The loaded preset is read back from the
// program's log and from the settings it writes when it quits.
#include "DemoPanelOnScreen.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int loadTimeoutMs = 20000;

juce::File firstFactoryPreset (const TempHome& home)
{
    const auto factory = home.getProductFolder().getChildFile ("Factory Presets");
    auto files = factory.findChildFiles (juce::File::findFiles, true, "*.haldenpreset");
    files.sort();
    return files.isEmpty() ? juce::File() : files.getFirst();
}

juce::String storedSetting (const TempHome& home, const juce::String& key)
{
    if (auto xml = juce::parseXML (home.getSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}
} // namespace

TEST (PresetFileDropByHand, ASecondStartWithAPresetPathLoadsItIntoTheRunningProgram)
{
    const TempHome h;
    ASSERT_TRUE (halden::test::InstallDemoContent (h));

    // A preset from outside the library, in a folder with a blank in its name.
    const auto source = firstFactoryPreset (h);
    ASSERT_TRUE (source.existsAsFile()) << "no demo factory preset installed";
    const auto preset = h.getHome().getChildFile ("My Downloads").getChildFile ("Shared Sound.haldenpreset");
    ASSERT_TRUE (preset.getParentDirectory().createDirectory());
    ASSERT_TRUE (source.copyFileTo (preset));

    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();
    const auto describe = [&program] { return program.Describe(); };

    // The same program started again, as a file manager's "Open With" does.
    auto environment = program.jack.GetEnvironment();
    environment["HOME"] = h.getHome().getFullPathName().toStdString();
    environment["DISPLAY"] = program.xServer.GetDisplayName().toStdString();
    environment["XDG_RUNTIME_DIR"] = std::nullopt;
    environment["XDG_CONFIG_HOME"] = std::nullopt;

    const auto handedOver = halden::test::ChildProgram::Run ({ juce::String (HALDEN_STANDALONE_PROGRAM), preset.getFullPathName() },
                                                            environment, 60000,
                                                            h.getHome().getChildFile ("second-start.txt"));
    ASSERT_EQ (handedOver, std::optional<int> (0)) << "the second start did not hand over and end" << describe();

    const auto loadedLine = "Loading preset file " + preset.getFullPathName();
    ASSERT_TRUE (WaitUntil ([&] { return halden::test::logTexts (h).contains (loadedLine); }, loadTimeoutMs))
        << "the running program did not load the file" << describe();

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();

    const auto lines = halden::test::logTexts (h);
    EXPECT_FALSE (lines.contains ("Preset file not loaded: " + preset.getFullPathName())) << describe();

    // The program quits with the opened file as its current preset.
    EXPECT_EQ (storedSetting (h, "LastPresetLoadedForStandalone"), preset.getFullPathName()) << describe();
}
