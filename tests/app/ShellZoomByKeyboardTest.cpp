// The standalone program used as a person uses it: the editor zoomed in
// steps from the keyboard (real key events through the test's own X server,
// sent by xdotool). What the keys change is read back from outside the
// program: the size of its window as the X server reports it, and its log.
#include "DemoPanelOnScreen.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int resizeTimeoutMs = 10000;

/** The program's window width once it equals the expected one (or the last
    width seen after the time-out). */
int waitForWindowWidth (DemoPanelProgram& program, int expected)
{
    int width = 0;

    WaitUntil ([&]
    {
        const auto windows = program.x11.WindowsOfProcess (program.child.GetPid());

        if (windows.size() == 1)
            width = windows[0].width;

        return width == expected;
    }, resizeTimeoutMs);

    return width;
}
} // namespace

TEST (ShellZoomByKeyboard, CtrlPlusMinusAndZeroZoomTheWindowInTenPercentSteps)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const int designWidth = program.window.width;
    ASSERT_EQ (designWidth, PanelLayout::width) << "the program starts at 100 %" << describe();

    // A click on the toolbar's empty right end gives the window the keyboard.
    const auto toolbarEnd = juce::Point<int> (program.window.x + program.window.width - 5, program.window.y + 5);
    ASSERT_TRUE (program.pointer.Click (toolbarEnd)) << describe();

    struct Step
    {
        const char* key;
        int percent;
    };

    for (const auto step : { Step { "ctrl+equal", 110 }, Step { "ctrl+equal", 120 }, Step { "ctrl+minus", 110 },
                             Step { "ctrl+minus", 100 }, Step { "ctrl+minus", 90 }, Step { "0", 100 } })
    {
        ASSERT_TRUE (program.pointer.Type ({}, { step.key })) << step.key << describe();
        const int expected = juce::roundToInt (designWidth * step.percent / 100.0);
        EXPECT_EQ (waitForWindowWidth (program, expected), expected) << step.key << " to " << step.percent << " %" << describe();
    }

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();

    const auto log = halden::test::logTexts (h).joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("GuiManager::SetZoom(1.1,true)")) << log;
    EXPECT_TRUE (log.contains ("GuiManager::SetZoom(0.9,true)")) << log;
}
