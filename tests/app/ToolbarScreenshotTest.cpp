// The standalone program as a person sees it: the toolbar drawn across the
// top of the window above the demo panel, with the current preset's name in
// its preset display; Ctrl+Right loads a factory preset and the display
// shows the new name. A picture of the row is kept under the build's
// test-artefacts folder.
#include "DemoPanelOnScreen.h"

#include "editor/OxToolbar.h"
#include "editor/ToolbarItems.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::Capture;
using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitForSteadyPicture;
using halden::test::WaitUntil;
using halden::test::X11Capture;

namespace
{
constexpr int loadTimeoutMs = 15000;

int loadedPresetCount (const TempHome& home)
{
    int count = 0;

    for (const auto& line : halden::test::logTexts (home))
        if (line.startsWith ("Loading preset file "))
            ++count;

    return count;
}

/** How many pixels of the capture are near black (the display's text). */
int darkPixels (const X11Capture& picture)
{
    int count = 0;

    for (auto p : picture.pixels)
    {
        const auto r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;

        if (r < 60 && g < 60 && b < 60)
            ++count;
    }

    return count;
}
} // namespace

TEST (ToolbarScreenshot, TheStandaloneDrawsTheToolbarRowWithThePresetName)
{
    const TempHome h;

    // What the README's run command does before it starts the program.
    ASSERT_TRUE (halden::test::InstallDemoContent (h));

    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto scale = program.panel.scale;
    const auto origin = program.panel.editorTopLeft;
    const auto scaled = [&] (juce::Rectangle<int> r)
    {
        return juce::Rectangle<int> (origin.x + juce::roundToInt (r.getX() * scale), origin.y + juce::roundToInt (r.getY() * scale),
                                     juce::roundToInt (r.getWidth() * scale), juce::roundToInt (r.getHeight() * scale));
    };

    const auto row = scaled ({ 0, 0, program.window.width, OxToolbar::height }).withWidth (program.window.width);

    // The preset display follows the new and save items (70 + 64 px).
    const auto nameArea = scaled (ToolbarPresetDisplay::TextArea().translated (70 + 64, 0));

    const auto settled = [&] (juce::Rectangle<int> area, const std::function<bool (const X11Capture&)>& accept)
    {
        EXPECT_TRUE (program.pointer.MoveTo (program.away));
        return WaitForSteadyPicture (program.x11, area, accept, DemoPanelProgram::pictureTimeoutMs);
    };

    const auto rowPicture = settled (row, [] (const X11Capture& c) { return c.CountColours (8) >= 8; });
    ASSERT_FALSE (rowPicture.IsEmpty()) << "the toolbar row was never drawn" << describe();
    EXPECT_GE (rowPicture.CountColours (64), 8) << "a blank or single-coloured row";

    // The row's background is the toolbar's dark purple at its right end.
    const auto corner = rowPicture.At (rowPicture.width - 3, 2) & 0xffffff;
    EXPECT_NE (corner, 0xffffffu) << "the row is not white";

    const auto artefactFolder = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts");
    const auto rowFile = artefactFolder.getChildFile ("toolbar-row.png");
    EXPECT_TRUE (halden::test::WritePng (rowPicture, rowFile)) << rowFile.getFullPathName();
    RecordProperty ("toolbarRowPicture", rowFile.getFullPathName().toStdString());

    // The name area shows text: dark letters on the grey field.
    const auto nameBefore = settled (nameArea, [] (const X11Capture& c) { return darkPixels (c) > 10; });
    ASSERT_FALSE (nameBefore.IsEmpty()) << "no name in the preset display" << describe();

    // The scanner's first pass lists the factory presets; Ctrl+Right loads one.
    const auto collectionFile = h.getProductFolder().getChildFile ("Presets").getChildFile ("Halden Factory.presetdb");
    ASSERT_TRUE (WaitUntil ([&] { return collectionFile.existsAsFile(); }, 30000)) << describe();

    // A click on the toolbar's empty right end gives the window the keyboard.
    const auto toolbarEnd = juce::Point<int> (program.window.x + program.window.width - 5, program.window.y + 5);
    ASSERT_TRUE (program.pointer.Click (toolbarEnd)) << describe();
    ASSERT_TRUE (program.pointer.Type ({}, { "ctrl+Right" })) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return loadedPresetCount (h) >= 1; }, loadTimeoutMs)) << "nothing loaded" << describe();

    const auto nameAfter = settled (nameArea, [&] (const X11Capture& c) { return c != nameBefore && darkPixels (c) > 10; });
    EXPECT_FALSE (nameAfter.IsEmpty()) << "the display did not show the loaded preset's name" << describe();

    const auto afterFile = artefactFolder.getChildFile ("toolbar-row-after-preset.png");
    EXPECT_TRUE (halden::test::WritePng (Capture (program.x11, row), afterFile)) << afterFile.getFullPathName();

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
