// Deleting a user preset as a person does, in the standalone program on the
// test's own X server (pointer and keys from xdotool): a copy of a factory
// preset is saved through the save window, then found through the browser's
// search; a right click on its row opens the preset menu, "Delete" asks
// whether to delete it and Y answers Yes. The file is gone and the log
// reports the deletion.
#include "DemoPanelOnScreen.h"
#include "PresetBrowserOnScreen.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int timeoutMs = 15000;

bool logContains (const TempHome& home, const juce::String& text)
{
    return halden::test::logTexts (home).joinIntoString ("\n").contains (text);
}
} // namespace

TEST (PresetDeleteByHand, RightClickDeleteAndYesRemovesTheUserPresetFile)
{
    const TempHome h;
    ASSERT_TRUE (halden::test::InstallDemoContent (h));

    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto presets = h.getProductFolder().getChildFile ("Presets");
    ASSERT_TRUE (WaitUntil ([&] { return presets.getChildFile ("Halden Factory.presetdb").existsAsFile(); }, 30000)) << describe();

    const halden::test::PresetBrowserOnScreen browser (program);

    // A user preset: a factory preset loaded, then saved under a new name.
    ASSERT_TRUE (browser.OpenAndSearch ("Growl")) << describe();
    ASSERT_TRUE (program.pointer.Type ({}, { "Tab", "Tab", "Down" })) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return logContains (h, "Loading preset file "); }, timeoutMs)) << "nothing loaded" << describe();

    ASSERT_TRUE (browser.SaveAs ("Doomed Growl")) << describe();

    const auto userPreset = presets.getChildFile ("Halden Factory").getChildFile ("Bass").getChildFile ("Doomed Growl.haldenpreset");
    ASSERT_TRUE (WaitUntil ([&] { return userPreset.existsAsFile(); }, timeoutMs)) << "no preset saved" << describe();

    // Its row's menu: the items from the bottom up are the two collection
    // restores, the edited-factory restore (off for a user preset, skipped)
    // and "Delete".
    ASSERT_TRUE (browser.OpenAndSearch ("Doomed Growl")) << describe();
    ASSERT_TRUE (program.pointer.RightClick (browser.FirstRow().getCentre())) << describe();
    juce::Thread::sleep (1000); // the menu shows and takes the keyboard
    ASSERT_TRUE (program.pointer.Type ({}, { "Up", "Up", "Up", "Return" })) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return logContains (h, "MsgDlg: Delete \"Doomed Growl\""); }, timeoutMs))
        << "the question did not come up" << describe();
    EXPECT_TRUE (userPreset.existsAsFile()) << "deleted before the answer";

    juce::Thread::sleep (500); // the question's buttons take the keyboard
    ASSERT_TRUE (program.pointer.Type ("y")) << describe();
    EXPECT_TRUE (WaitUntil ([&] { return logContains (h, "PresetDB::DeletePreset finished result=true"); }, timeoutMs))
        << describe();
    EXPECT_FALSE (userPreset.existsAsFile());

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
