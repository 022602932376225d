// The standalone program used as a person uses it: the mouse rests on the
// demo engine's Resonance knob until its value bubble shows, a double-click
// opens the bubble's value editor, a value with a decimal comma is typed and
// Return pressed (real pointer and key events through the test's own X
// server, sent by xdotool). What happens is read back from outside the
// program: the pictures on the screen (Xlib) and the log, where the engine
// names the value it took.
#include "DemoPanelOnScreen.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <iostream>

using halden::test::Capture;
using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;
using halden::test::X11Capture;

namespace
{
// The panel's title bar (its patch name and last-touched displays).
constexpr int titleBarHeight = 40;

// The bubble appears beside the knob: within this many pixels of it.
constexpr int bubbleReach = 90;

// How many pixels around the knob (outside it) must change for a bubble to count.
constexpr int bubblePixels = 150;

// What the engine logs when it takes the typed value (its own text of the
// value it now holds).
const juce::String typedLine ("Demo engine: typed \"0.5\" into Resonance: 50 %");

/** How many pixels differ between two captures of the same area, leaving out
    the given screen rectangle. */
int changedAround (const X11Capture& a, const X11Capture& b, juce::Rectangle<int> leaveOut)
{
    if (a.IsEmpty() || b.IsEmpty() || a.width != b.width || a.height != b.height)
        return -1;

    int changed = 0;

    for (int row = 0; row < a.height; ++row)
        for (int column = 0; column < a.width; ++column)
            if (! leaveOut.contains (a.x + column, a.y + row) && a.At (column, row) != b.At (column, row))
                ++changed;

    return changed;
}

bool logged (const TempHome& home, const juce::String& line)
{
    return halden::test::logTexts (home).contains (line);
}
} // namespace

//==============================================================================
TEST (ValueTooltipByHand, AHoverShowsTheBubbleAndAValueTypedIntoItReachesTheEngine)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };

    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto knob = program.ControlOnScreen ("resonance");
    const juce::Rectangle<int> windowArea (program.window.x, program.window.y, program.window.width, program.window.height);
    // Under the title bar, whose displays may change meanwhile.
    const auto underTitle = program.panel.ToScreen (0, titleBarHeight, 1, 1).getY();
    auto around = knob.expanded (bubbleReach).getIntersection (windowArea);
    around = around.withTop (juce::jmax (around.getY(), underTitle));
    const auto knobArea = knob.expanded (2);
    const auto atRest = Capture (x11, around);
    ASSERT_FALSE (atRest.IsEmpty());

    // The mouse rests on the knob: after the hover delay its bubble shows.
    ASSERT_TRUE (pointer.MoveTo (knob.getCentre()));
    const auto hovered = halden::test::WaitForSteadyPicture (x11, around, [&] (const X11Capture& c)
    {
        return changedAround (c, atRest, knobArea) >= bubblePixels;
    }, DemoPanelProgram::pictureTimeoutMs);
    ASSERT_FALSE (hovered.IsEmpty()) << "no bubble showed beside the knob" << describe();

    const auto artefact = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts").getChildFile ("value-bubble.png");
    EXPECT_TRUE (halden::test::WritePng (hovered, artefact)) << artefact.getFullPathName();
    RecordProperty ("valueBubblePicture", artefact.getFullPathName().toStdString());

    // A double-click opens the bubble's value editor.
    ASSERT_TRUE (pointer.Click (knob.getCentre(), 2));
    const auto editing = halden::test::WaitForSteadyPicture (x11, around, [&] (const X11Capture& c)
    {
        return changedAround (c, hovered, knobArea) > 0;
    }, DemoPanelProgram::pictureTimeoutMs);
    ASSERT_FALSE (editing.IsEmpty()) << "the double-click opened no editor" << describe();

    // "0,5": the comma is the decimal separator. The engine takes 0.5.
    // The typed text shows in the editor before Return takes it.
    ASSERT_TRUE (pointer.Type ("0,5"));
    const auto typed = halden::test::WaitForSteadyPicture (x11, around, [&] (const X11Capture& c)
    {
        return changedAround (c, editing, knobArea) > 0;
    }, DemoPanelProgram::pictureTimeoutMs);
    ASSERT_FALSE (typed.IsEmpty()) << "the typed text did not show" << describe();
    EXPECT_TRUE (halden::test::WritePng (typed, artefact.getSiblingFile ("value-bubble-editor.png")));
    ASSERT_TRUE (pointer.Type ({}, { "Return" }));
    EXPECT_TRUE (WaitUntil ([&] { return logged (h, typedLine); }, DemoPanelProgram::pictureTimeoutMs))
        << "the engine did not take the typed value" << describe();

    // The result stays in view until the mouse moves; moved away, the bubble goes.
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto gone = halden::test::WaitForSteadyPicture (x11, around, [&] (const X11Capture& c)
    {
        return changedAround (c, atRest, knobArea) < bubblePixels;
    }, DemoPanelProgram::pictureTimeoutMs);
    EXPECT_FALSE (gone.IsEmpty()) << "the bubble stayed after the mouse left" << describe();

    std::cout << "The value bubble: " << artefact.getFullPathName() << std::endl;
    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
