// The standalone program as a person sees it: the toolbar drawn across the
// top of the window above the demo panel, with the current preset's name in
// its preset display; Ctrl+Right loads a factory preset and the display
// shows the new name. The window is wide enough for the whole default row:
// every item is drawn in its place and no overflow button is shown. A
// picture of the row is kept under the build's test-artefacts folder.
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

/** Whether some pixel row of the columns [from, to) of the capture changes
    colour along its length. The toolbar's bare background is a top-to-bottom
    gradient, the same all along each pixel row; an item's art is not. */
bool drawnBetween (const X11Capture& picture, int from, int to)
{
    for (int row = 0; row < picture.height; ++row)
        for (int column = from + 1; column < to; ++column)
            if ((picture.At (column, row) & 0xffffff) != (picture.At (from, row) & 0xffffff))
                return true;

    return false;
}

/** The standalone program's default row, left to right, with each item's
    width in pixels at 100 %. */
struct PlacedItem
{
    int id, width;
};

constexpr PlacedItem standaloneRow[] = {
    { 3, 70 },  { 5, 64 },  { 6, 275 }, { 7, 27 },   { 8, 27 },  { 9, 38 },  { 10, 38 }, { 11, 38 },
    { 12, 38 }, { 14, 38 }, { 21, 38 }, { 16, 139 }, { 20, 38 }, { 13, 38 }, { 23, 38 },
};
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

    // The whole row fits the window at 100 %: each item shows its art in its
    // own place, and after the help item only the bare background follows
    // (the framework's "Additional Items" button would sit at the right end).
    const auto column = [scale] (int x) { return juce::roundToInt (x * scale); };
    int left = 0;

    for (const auto& item : standaloneRow)
    {
        const auto from = column (left) + 1, to = column (left + item.width) - 1;
        ASSERT_LE (to, rowPicture.width) << "item " << item.id << " lies beyond the window's right edge";
        EXPECT_TRUE (drawnBetween (rowPicture, from, to)) << "item " << item.id << " is not on the row";
        left += item.width;
    }

    EXPECT_LT (column (left), rowPicture.width - 2) << "no room after the help item";
    EXPECT_FALSE (drawnBetween (rowPicture, column (left) + 1, rowPicture.width))
        << "something is drawn after the help item: the overflow button";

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
    ASSERT_TRUE (WaitUntil ([&] { return halden::test::LoadedPresetFiles (h).size() >= 1; }, loadTimeoutMs)) << "nothing loaded" << describe();

    const auto nameAfter = settled (nameArea, [&] (const X11Capture& c) { return c != nameBefore && darkPixels (c) > 10; });
    EXPECT_FALSE (nameAfter.IsEmpty()) << "the display did not show the loaded preset's name" << describe();

    const auto afterFile = artefactFolder.getChildFile ("toolbar-row-after-preset.png");
    EXPECT_TRUE (halden::test::WritePng (Capture (program.x11, row), afterFile)) << afterFile.getFullPathName();

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
