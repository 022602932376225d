// The standalone program as a person sees and uses it: while the engine
// plays (a note every 1.5 s), the demo panel's displays move on the screen
// (the note light, the voice counter, both level meters, the scope and the
// animated logo), and the wave table's list is scrolled with its scrollbar
// and a shape picked with the mouse (real pointer events through the test's
// own X server, sent by xdotool). Everything is read back from outside the
// program: the pictures on the screen (Xlib) and the sound it sends to the
// test's own JACK server.
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <vector>

using halden::test::Capture;
using halden::test::DemoPanelProgram;
using halden::test::PanelDisplay;
using halden::test::PrivateJackServer;
using halden::test::TempHome;
using halden::test::WaitForSteadyPicture;
using halden::test::X11Capture;

namespace
{
// The displays are watched until each has changed (the engine plays a note
// every 1.5 s), at most this long: a busy machine may paint late.
constexpr int watchTimeoutMs = 20000;
constexpr int watchStepMs = 60;

// Each recording holds two notes.
constexpr int recordSeconds = 3;

} // namespace

//==============================================================================
TEST (DemoPanelDisplays, TheDisplaysMoveWhileNotesPlayAndAWaveTableShapePickedByHandIsHeard)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };
    const auto onScreen = [&program] (const char* name) { return program.panel.ToScreen (PanelDisplay (name).box); };

    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    // The displays that move by themselves while notes play.
    const char* const moving[] = { "midiLight", "voicesPlaying", "peakMeter", "levelMeter", "scope", "logo" };
    // Each display's first picture, and whether it has shown another since.
    std::map<juce::String, X11Capture> first;
    std::map<juce::String, bool> changed;

    for (const auto* name : moving)
    {
        first[name] = Capture (x11, onScreen (name));
        changed[name] = false;
    }

    const auto allChanged = [&]
    {
        for (const auto* name : moving)
            if (! changed[name])
                return false;

        return true;
    };

    const auto watchEnd = juce::Time::getMillisecondCounter() + (juce::uint32) watchTimeoutMs;

    while (! allChanged() && juce::Time::getMillisecondCounter() < watchEnd)
    {
        juce::Thread::sleep (watchStepMs);

        for (const auto* name : moving)
        {
            if (changed[name] || first[name].IsEmpty())
                continue;

            const auto now = Capture (x11, onScreen (name));
            changed[name] = ! now.IsEmpty() && now != first[name];
        }
    }

    for (const auto* name : moving)
    {
        ASSERT_FALSE (first[name].IsEmpty()) << name;
        EXPECT_TRUE (changed[name]) << name << " never changed on the screen";
    }

    // The wave table's list: its rows, and its scrollbar dragged to the end.
    const auto firstRow = PanelDisplay ("waveTableRow1").box;
    const auto lastRow = PanelDisplay ("waveTableRow5").box;
    const auto rows = program.panel.ToScreen (firstRow.x, firstRow.y, firstRow.width, lastRow.GetBottom() - firstRow.y);
    const auto scrollbar = onScreen ("waveTableScroll");
    const auto rowsAtStart = Capture (x11, rows);
    ASSERT_FALSE (rowsAtStart.IsEmpty());

    const auto soundBefore = program.Record (recordSeconds, "before");
    ASSERT_GT (soundBefore.getNumSamples(), 0) << "jack_rec failed" << describe();

    ASSERT_TRUE (pointer.Drag ({ scrollbar.getCentreX(), scrollbar.getY() + 4 },
                               { scrollbar.getCentreX(), scrollbar.getBottom() + 40 }, 12));
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto rowsScrolled = WaitForSteadyPicture (x11, rows, [&] (const X11Capture& c) { return c != rowsAtStart; },
                                                    DemoPanelProgram::pictureTimeoutMs);
    ASSERT_FALSE (rowsScrolled.IsEmpty()) << "dragging the scrollbar did not scroll the list" << describe();

    // The last row is now the table's last shape ("Bell Triangle"), much
    // darker than the saw the engine starts with.
    const auto lastRowOnScreen = onScreen ("waveTableRow5");
    ASSERT_TRUE (pointer.Click (lastRowOnScreen.getCentre()));
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto rowsPicked = WaitForSteadyPicture (x11, rows, [&] (const X11Capture& c) { return c != rowsScrolled; },
                                                  DemoPanelProgram::pictureTimeoutMs);
    EXPECT_FALSE (rowsPicked.IsEmpty()) << "the picked row is not marked" << describe();

    const auto soundAfter = program.Record (recordSeconds, "after");
    ASSERT_GT (soundAfter.getNumSamples(), 0) << "jack_rec failed" << describe();

    const auto before = halden::test::MeasureBrightness (soundBefore, PrivateJackServer::sampleRate);
    const auto after = halden::test::MeasureBrightness (soundAfter, PrivateJackServer::sampleRate);
    std::cout << "before: " << before.Describe() << "\nafter: " << after.Describe() << "\n";

    ASSERT_GT (before.soundingFrames, 0) << "nothing sounded before" << describe();
    ASSERT_GT (after.soundingFrames, 0) << "nothing sounded after picking a shape" << describe();
    EXPECT_LT (after.centroidHz, before.centroidHz * 0.85)
        << "the picked shape did not reach the sound: " << before.Describe() << " then " << after.Describe();

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
