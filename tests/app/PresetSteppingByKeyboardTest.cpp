// The standalone program used as a person uses it: with the demo factory
// presets installed (as the run command does), Ctrl+Right steps through
// them from the keyboard (real key events through the test's own X server,
// sent by xdotool), and each step changes what the program plays (recorded
// on the test's own JACK server), as its log names each preset file loaded.
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int steps = 4;
constexpr int recordSeconds = 2; // the engine's note comes every 1.5 s
constexpr int loadTimeoutMs = 15000;
} // namespace

TEST (PresetSteppingByKeyboard, CtrlRightStepsThroughTheFactoryPresetsAndEachSoundsDifferent)
{
    const TempHome h;

    // What the README's run command does before it starts the program.
    ASSERT_TRUE (halden::test::InstallDemoContent (h));

    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    // The scanner's first pass lists the factory presets.
    const auto collectionFile = h.getProductFolder().getChildFile ("Presets").getChildFile ("Halden Factory.presetdb");
    ASSERT_TRUE (WaitUntil ([&] { return collectionFile.existsAsFile(); }, 30000)) << describe();

    // A click on the toolbar's empty right end gives the window the keyboard.
    const auto toolbarEnd = juce::Point<int> (program.window.x + program.window.width - 5, program.window.y + 5);
    ASSERT_TRUE (program.pointer.Click (toolbarEnd)) << describe();

    std::vector<halden::test::SoundBrightness> sounds;
    const auto before = program.Record (recordSeconds, "before");
    ASSERT_GT (before.getNumSamples(), 0) << "jack_rec failed" << describe();
    sounds.push_back (halden::test::MeasureBrightness (before, halden::test::PrivateJackServer::sampleRate));

    for (int step = 1; step <= steps; ++step)
    {
        ASSERT_TRUE (program.pointer.Type ({}, { "ctrl+Right" })) << describe();
        ASSERT_TRUE (WaitUntil ([&] { return halden::test::LoadedPresetFiles (h).size() >= step; }, loadTimeoutMs))
            << "step " << step << " loaded nothing" << describe();

        const auto sound = program.Record (recordSeconds, "step-" + juce::String (step));
        ASSERT_GT (sound.getNumSamples(), 0) << "jack_rec failed" << describe();
        sounds.push_back (halden::test::MeasureBrightness (sound, halden::test::PrivateJackServer::sampleRate));

        EXPECT_TRUE (halden::test::SoundsDiffer (sounds[(size_t) step - 1], sounds[(size_t) step]))
            << "step " << step << ": centroid " << sounds[(size_t) step - 1].centroidHz << " -> " << sounds[(size_t) step].centroidHz
            << " Hz, level " << sounds[(size_t) step - 1].loudestFrameRms << " -> " << sounds[(size_t) step].loudestFrameRms;
    }

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();

    // Each step loaded another factory preset file.
    const auto files = halden::test::LoadedPresetFiles (h);
    ASSERT_EQ (files.size(), steps) << files.joinIntoString ("\n");

    for (int i = 0; i < files.size(); ++i)
    {
        EXPECT_TRUE (files[i].contains ("Factory Presets/Halden Factory/")) << files[i];
        EXPECT_EQ (files.indexOf (files[i]), i) << "loaded twice: " << files[i];
    }
}
