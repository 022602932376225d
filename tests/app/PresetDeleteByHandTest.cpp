// Deleting a user preset as a person does, in the standalone program on the
// test's own X server (pointer and keys from xdotool): a copy of a factory
// preset is saved through the save window, then found through the browser's
// search; a right click on its row opens the preset menu, "Delete" asks
// whether to delete it and Y answers Yes. The file is gone and the log
// reports the deletion.
#include "DemoPanelOnScreen.h"
#include "editor/OxToolbar.h"
#include "editor/ToolbarItems.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;
using halden::test::X11Capture;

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

    const auto scale = program.panel.scale;
    const auto origin = program.panel.editorTopLeft;
    const auto scaled = [&] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<int> (origin.x + juce::roundToInt (r.getX() * scale), origin.y + juce::roundToInt (r.getY() * scale),
                                     juce::roundToInt (r.getWidth() * scale), juce::roundToInt (r.getHeight() * scale));
    };

    // The preset display follows the new and save items (70 + 64 px); the
    // browser drops down below it over the panel.
    const auto display = scaled (ToolbarPresetDisplay::TextArea().translated (70 + 64, 0));
    const auto firstRow = scaled ({ 70 + 64 + 160 + 10, OxToolbar::height + 2, 200, 20 });
    const auto saveItem = scaled ({ 70, 0, 64, OxToolbar::height }).reduced (8);
    const auto saveWindowArea = scaled ({ 115, OxToolbar::height + 40, 425, 341 }).reduced (20);
    const auto browserArea = scaled ({ 70 + 64 + 20, OxToolbar::height + 20, 400, 200 });

    const auto settledChange = [&] (juce::Rectangle<int> area, const X11Capture& before)
    {
        return halden::test::WaitForSteadyPicture (program.x11, area, [&] (const X11Capture& c) { return c != before; },
                                                   DemoPanelProgram::pictureTimeoutMs);
    };

    const auto openBrowserAndSearch = [&] (const juce::String& search)
    {
        ASSERT_TRUE (program.pointer.MoveTo (program.away));
        const auto closed = halden::test::Capture (program.x11, browserArea);
        ASSERT_TRUE (program.pointer.Click (display.getCentre())) << describe();
        ASSERT_TRUE (program.pointer.MoveTo (program.away));
        const auto opened = settledChange (browserArea, closed);
        ASSERT_FALSE (opened.IsEmpty()) << "the browser did not open" << describe();

        // The search box has the keyboard.
        ASSERT_TRUE (program.pointer.Type (search)) << describe();
        ASSERT_FALSE (settledChange (browserArea, opened).IsEmpty()) << "the search changed nothing" << describe();
    };

    // A user preset: a factory preset loaded, then saved under a new name.
    openBrowserAndSearch ("Growl");
    ASSERT_TRUE (program.pointer.Type ({}, { "Tab", "Tab", "Down" })) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return logContains (h, "Loading preset file "); }, timeoutMs)) << "nothing loaded" << describe();

    ASSERT_TRUE (program.pointer.MoveTo (program.away));
    const auto withoutWindow = halden::test::Capture (program.x11, saveWindowArea);
    ASSERT_TRUE (program.pointer.Click (saveItem.getCentre())) << describe();
    ASSERT_TRUE (program.pointer.MoveTo (program.away));
    ASSERT_FALSE (settledChange (saveWindowArea, withoutWindow).IsEmpty()) << "the save window did not open" << describe();
    juce::Thread::sleep (1500); // the name field takes the keyboard just after the window shows
    ASSERT_TRUE (program.pointer.Type ("Doomed Growl")) << describe();
    ASSERT_TRUE (program.pointer.Type ({}, { "Return" })) << describe();

    const auto userPreset = presets.getChildFile ("Halden Factory").getChildFile ("Bass").getChildFile ("Doomed Growl.haldenpreset");
    ASSERT_TRUE (WaitUntil ([&] { return userPreset.existsAsFile(); }, timeoutMs)) << "no preset saved" << describe();

    // Its row's menu: the items from the bottom up are the two collection
    // restores, the edited-factory restore (off for a user preset, skipped)
    // and "Delete".
    openBrowserAndSearch ("Doomed Growl");
    ASSERT_TRUE (program.pointer.RightClick (firstRow.getCentre())) << describe();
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
