// The standalone program used as a person uses it: the toolbar's items
// clicked with the mouse through the test's own X server (xdotool). The
// cutoff knob is dragged and the toolbar's undo item takes the drag back,
// read back from the sound the engine plays into the test's JACK server; the
// zoom item's menu sets a zoom, read back from the window's size and the log.
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <iostream>

using halden::test::DemoPanelProgram;
using halden::test::PrivateJackServer;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int recordSeconds = 4;
constexpr int dragDownPixels = 150; // from the cutoff's default (4 kHz) to about 170 Hz
constexpr int resizeTimeoutMs = 10000;

// Left edges of the standalone row's items: new (70), save (64), the preset
// display (275), previous and next (27 each), undo, redo, settings, zoom (38 each).
constexpr int undoItemX = 70 + 64 + 275 + 27 + 27;
constexpr int zoomItemX = undoItemX + 3 * 38;
constexpr int iconItemWidth = 38;
constexpr int toolbarHeight = 37;

int windowWidth (DemoPanelProgram& program)
{
    const auto windows = program.x11.WindowsOfProcess (program.child.GetPid());
    return windows.size() == 1 ? windows[0].width : 0;
}
} // namespace

TEST (ToolbarActionsByHand, TheUndoItemTakesBackAKnobDragAndTheZoomMenuSizesTheWindow)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };
    const juce::StringArray outputs { "Halden:out_1", "Halden:out_2" };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto itemCentre = [&] (int itemX)
    {
        // ToScreen counts from the panel's top, under the toolbar.
        return program.panel.ToScreen (itemX, -toolbarHeight, iconItemWidth, toolbarHeight).getCentre();
    };

    // The sound at the knob's default, then dragged down (dark), then undone.
    const auto atDefault = program.Record (recordSeconds, "at-default");
    const auto cutoff = program.ControlOnScreen ("cutoff").getCentre();
    ASSERT_TRUE (pointer.Drag (cutoff, cutoff.translated (0, dragDownPixels), 6)) << describe();
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto dragged = program.Record (recordSeconds, "dragged");

    ASSERT_TRUE (pointer.Click (itemCentre (undoItemX))) << describe();
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto undone = program.Record (recordSeconds, "undone");

    const auto rate = PrivateJackServer::sampleRate;
    const auto brightAtDefault = halden::test::MeasureBrightness (atDefault, rate);
    const auto brightDragged = halden::test::MeasureBrightness (dragged, rate);
    const auto brightUndone = halden::test::MeasureBrightness (undone, rate);
    std::cout << "At default: " << brightAtDefault.Describe() << "\nDragged down: " << brightDragged.Describe()
              << "\nAfter the undo item: " << brightUndone.Describe() << std::endl;

    for (const auto* measured : { &brightAtDefault, &brightDragged, &brightUndone })
        ASSERT_GE (measured->soundingFrames, 4) << "too little sound in a recording" << describe();

    EXPECT_LT (brightDragged.centroidHz, 0.8 * brightAtDefault.centroidHz) << "the drag darkened the sound";
    EXPECT_GT (brightUndone.centroidHz, 1.2 * brightDragged.centroidHz) << "the undo item brought the cutoff back";
    EXPECT_NEAR (brightUndone.centroidHz, brightAtDefault.centroidHz, 0.2 * brightAtDefault.centroidHz);

    // The zoom item opens its menu; the eleventh entry down is "120%".
    const int designWidth = windowWidth (program);
    ASSERT_GT (designWidth, 0) << describe();
    ASSERT_TRUE (pointer.Click (itemCentre (zoomItemX))) << describe();
    ASSERT_TRUE (WaitUntil ([&] { return program.x11.WindowsOfProcess (program.child.GetPid()).size() >= 2; }, 10000))
        << "the zoom menu did not open" << describe();

    juce::StringArray keys;

    for (int i = 0; i < 11; ++i)
        keys.add ("Down");

    keys.add ("Return");
    ASSERT_TRUE (pointer.Type ({}, keys)) << describe();

    const int expected = juce::roundToInt (designWidth * 1.2);
    EXPECT_TRUE (WaitUntil ([&] { return windowWidth (program) == expected; }, resizeTimeoutMs))
        << "width " << windowWidth (program) << ", expected " << expected << describe();

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();

    const auto log = halden::test::logTexts (h).joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("GuiManager::SetZoom(1.2,true)")) << log;
}
