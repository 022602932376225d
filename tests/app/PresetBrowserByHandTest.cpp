// The preset browser and the save window used as a person uses them, in
// the standalone program on the test's own X server (pointer and keys from
// xdotool): a click on the toolbar's preset display opens the browser, a
// typed search narrows it, the keyboard picks a factory preset and what the
// program plays changes (recorded on the test's own JACK server); then the
// toolbar's Save item opens the save window with the preset's fields, a new
// name and Return save a copy. The copy's file exists and the browser loads
// it again (the log names each preset file loaded).
#include "DemoPanelOnScreen.h"
#include "PresetBrowserOnScreen.h"
#include "SoundBrightness.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int recordSeconds = 2; // the engine's note comes every 1.5 s
constexpr int loadTimeoutMs = 15000;
} // namespace

TEST (PresetBrowserByHand, SearchPickByKeyboardThenSaveACopyThroughTheSaveWindow)
{
    const TempHome h;
    ASSERT_TRUE (halden::test::InstallDemoContent (h));

    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto collectionFile = h.getProductFolder().getChildFile ("Presets").getChildFile ("Halden Factory.presetdb");
    ASSERT_TRUE (WaitUntil ([&] { return collectionFile.existsAsFile(); }, 30000)) << describe();

    const halden::test::PresetBrowserOnScreen browser (program);

    const auto before = program.Record (recordSeconds, "before");
    ASSERT_GT (before.getNumSamples(), 0) << "jack_rec failed" << describe();

    // Tab to the preset list (past the search's clear button); Down goes to
    // the first preset and loads it.
    ASSERT_TRUE (browser.OpenAndSearch ("Growl")) << describe();
    ASSERT_TRUE (program.pointer.Type ({}, { "Tab", "Tab", "Down" })) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return halden::test::LoadedPresetFiles (h).size() >= 1; }, loadTimeoutMs)) << "nothing loaded" << describe();
    ASSERT_TRUE (halden::test::LoadedPresetFiles (h)[0].endsWith ("/Bass/Growl Bass.haldenpreset")) << halden::test::LoadedPresetFiles (h)[0];

    const auto growl = program.Record (recordSeconds, "growl");
    ASSERT_GT (growl.getNumSamples(), 0) << "jack_rec failed" << describe();
    const auto rate = halden::test::PrivateJackServer::sampleRate;
    EXPECT_TRUE (halden::test::SoundsDiffer (halden::test::MeasureBrightness (before, rate), halden::test::MeasureBrightness (growl, rate)))
        << "the sound did not change with the preset";

    // The toolbar's Save item opens the save window over the panel with
    // the loaded preset's collection, category and name, the name selected:
    // typing replaces it and Return saves.
    ASSERT_TRUE (browser.SaveAs ("My Growl")) << describe();

    const auto copy = h.getProductFolder().getChildFile ("Presets").getChildFile ("Halden Factory")
                          .getChildFile ("Bass").getChildFile ("My Growl.haldenpreset");
    ASSERT_TRUE (WaitUntil ([&] { return copy.existsAsFile(); }, loadTimeoutMs)) << "no copy saved" << describe();
    EXPECT_TRUE (WaitUntil ([&] { return halden::test::logTexts (h).contains ("SavePreset() EXIT"); }, loadTimeoutMs));
    EXPECT_FALSE (halden::test::logTexts (h).joinIntoString ("\n").contains ("MsgDlg: ")) << "a message box came up";

    // The copy is listed and a click on its row loads it.
    ASSERT_TRUE (browser.OpenAndSearch ("My Growl")) << describe();
    ASSERT_TRUE (program.pointer.Click (browser.FirstRow().getCentre())) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return halden::test::LoadedPresetFiles (h).size() >= 2; }, loadTimeoutMs)) << "the copy did not load" << describe();
    EXPECT_EQ (juce::File (halden::test::LoadedPresetFiles (h)[1]), copy);

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
