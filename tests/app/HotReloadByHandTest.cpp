// The standalone program running the demo engine's build 1 gets its update
// the way the online installer hands it over: build 2 is put in place as the
// pending module update and a later start of the program passes the running
// copy the update notice through the per-user command channel. What happens
// is read back from outside: the log (the build that loaded, the notice the
// status strip showed) and the panel's picture on the screen (the patch's
// high-pass choice still on, the waveform switch now build 2's button).
#include "DemoPanelOnScreen.h"

#include "support/DemoEngine.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::Capture;
using halden::test::ChildProgram;
using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitForSteadyPicture;
using halden::test::WaitUntil;
using halden::test::X11Capture;

namespace
{
const juce::String installedNotice ("A new update of Halden has been installed.");
const juce::String build1Line ("Module Halden Build: 1");
const juce::String build2Line ("Module Halden Build: 2");

int countLines (const TempHome& home, const juce::String& line)
{
    int count = 0;

    for (const auto& text : halden::test::logTexts (home))
        if (text == line)
            ++count;

    return count;
}
} // namespace

TEST (HotReloadByHand, AnInstalledUpdateReplacesTheRunningEngineAndKeepsThePatch)
{
    const TempHome h;
    DemoPanelProgram program (h, halden::test::demoModuleFile());
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();
    const auto describe = [&program] { return program.Describe(); };

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();
    ASSERT_EQ (countLines (h, build1Line), 1) << describe();

    const auto highPass = program.ControlOnScreen ("filterHighPass");
    const auto waveform = program.ControlOnScreen ("waveform");

    const auto settled = [&] (juce::Rectangle<int> area, const std::function<bool (const X11Capture&)>& accept)
    {
        EXPECT_TRUE (pointer.MoveTo (program.away));
        return WaitForSteadyPicture (x11, area, accept, DemoPanelProgram::pictureTimeoutMs);
    };

    // The patch: the high-pass filter chosen by hand.
    const auto highPassOff = settled (highPass, [] (const X11Capture&) { return true; });
    const auto waveformOfBuild1 = settled (waveform, [] (const X11Capture&) { return true; });
    ASSERT_TRUE (pointer.Click (highPass.getCentre()));
    const auto highPassOn = settled (highPass, [&] (const X11Capture& c) { return c != highPassOff; });
    ASSERT_FALSE (highPassOn.IsEmpty()) << "the high-pass toggle did not turn on" << describe();

    // Build 2 waits as the pending update; a later start hands the notice over.
    const auto pending = h.getProductFolder().getChildFile ("Plugin").getChildFile ("plugindatafile_update");
    ASSERT_TRUE (juce::File (HALDEN_DEMO_BUILD2_MODULE_FILE).copyFileTo (pending));

    auto environment = program.jack.GetEnvironment();
    environment["HOME"] = h.getHome().getFullPathName().toStdString();
    environment["DISPLAY"] = program.xServer.GetDisplayName().toStdString();
    environment["XDG_RUNTIME_DIR"] = std::nullopt;
    environment["XDG_CONFIG_HOME"] = std::nullopt;
    const auto handedOver = ChildProgram::Run ({ HALDEN_STANDALONE_PROGRAM, "--plugin-updated" }, environment,
                                               DemoPanelProgram::startTimeoutMs,
                                               h.getHome().getChildFile ("second-start-output.txt"));
    ASSERT_EQ (handedOver, std::optional<int> (0)) << "the later start did not hand over" << describe();

    // The reload runs a second after the notice.
    ASSERT_TRUE (WaitUntil ([&] { return countLines (h, installedNotice) == 1; }, DemoPanelProgram::pictureTimeoutMs))
        << "no update was installed" << describe();
    EXPECT_EQ (countLines (h, build2Line), 1) << describe();
    EXPECT_FALSE (pending.exists());

    // The patch is kept: the high-pass choice shows on in build 2's panel, whose
    // waveform control is a button now.
    EXPECT_FALSE (settled (highPass, [&] (const X11Capture& c) { return c == highPassOn; }).IsEmpty())
        << "the high-pass choice was lost" << describe();
    EXPECT_FALSE (settled (waveform, [&] (const X11Capture& c) { return c != waveformOfBuild1; }).IsEmpty())
        << "the panel is still build 1's" << describe();
    EXPECT_EQ (x11.WindowsOfProcess (program.child.GetPid()).size(), 1u);

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
