#pragma once

// The standalone program with the demo engine's panel on the screen of an X
// server of the test's own, playing into a JACK server of the test's own:
// its start-up as a person would see it, and the helpers that find the
// panel's controls on the screen and read its pictures back.
#include "ChildProgram.h"
#include "PointerDriver.h"
#include "PrivateJackServer.h"
#include "PrivateXServer.h"
#include "X11Windows.h"

#include "demo-engine/PanelLayout.h"
#include "support/SanitizerSlowdown.h"
#include "support/TempHome.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <string>

namespace halden::test
{
/** Polls (every 50 ms) until the predicate holds or the time-out passes;
    the predicate's last answer. */
bool WaitUntil (const std::function<bool()>& predicate, int timeoutMs);

/** What the README's run command does before it starts the program: the
    demo module and the demo factory presets installed for the home (through
    tools/install-demo-content.sh). True when the script succeeded. */
bool InstallDemoContent (const TempHome& home);

/** The preset files the program has loaded so far, in order, as its log
    names them ("Loading preset file <path>"). */
juce::StringArray LoadedPresetFiles (const TempHome& home);

/** The panel's control of that name (a test failure when there is none). */
const PanelLayout::Control& PanelControl (const char* name);

/** The panel's display of that name (a test failure when there is none). */
const PanelLayout::Display& PanelDisplay (const char* name);

/** Where the editor shows the panel on the screen: under the toolbar, the
    whole editor scaled by its zoom. */
struct PanelOnScreen
{
    juce::Point<int> editorTopLeft;
    double scale = 1.0;

    juce::Rectangle<int> ToScreen (int x, int y, int width, int height) const;
    juce::Rectangle<int> ToScreen (const PanelLayout::Box& box) const;
    juce::Rectangle<int> Whole() const;
};

/** The pixels of a screen area. */
X11Capture Capture (X11Windows& x11, juce::Rectangle<int> area);

/** The area's picture once it has stopped changing (the same in two polls
    in a row) and the predicate accepts it; empty after the time-out. Pixels
    inside `moving` (screen coordinates: a display that animates on its own)
    are left out of the comparison, not out of the picture. */
X11Capture WaitForSteadyPicture (X11Windows& x11, juce::Rectangle<int> area,
                                 const std::function<bool (const X11Capture&)>& accept,
                                 int timeoutMs, juce::Rectangle<int> moving = {});

/** Writes the capture as a PNG file (through a temporary file). */
bool WritePng (const X11Capture& picture, const juce::File& file);

/** A corner of the screen outside the window, where the pointer touches
    nothing of the program. */
juce::Point<int> AwayFrom (const X11WindowInfo& window, int screenWidth, int screenHeight);

/** The standalone program with the "pulsing-note" demo engine (A4 for 0.3 s
    every 1.5 s by itself: no note can reach the running program from
    outside), its window on a private X server, its sound going to a private
    JACK server's playback ports. Message thread. */
class DemoPanelProgram
{
public:
    // Generous: the tests must hold on a loaded two-core machine. A
    // sanitizer build's program draws and ends several times slower.
    static constexpr int startTimeoutMs = 60000;
    static constexpr int pictureTimeoutMs = 20000 * sanitizerSlowdown;
    static constexpr int exitTimeoutMs = 20000 * sanitizerSlowdown;

    /** The program's files (its settings, log, output) go under the home.
        It runs the given module file (the pulsing-note engine when none) in
        the given standalone program (the one this build made when none). */
    explicit DemoPanelProgram (const TempHome& home, const juce::File& moduleFile = {},
                               const juce::File& programFile = {});

    /** Starts the servers and the program and waits for its one window and
        its JACK connections: an empty text when all is there, else what is
        missing. */
    juce::String Start();

    /** The program's output, its log and the JACK server's output. */
    std::string Describe() const;

    /** The screen area of one of the panel's controls. */
    juce::Rectangle<int> ControlOnScreen (const char* name) const { return panel.ToScreen (PanelControl (name).box); }

    /** The panel's picture once its art is drawn, with the pointer away from
        every control (no hover look); empty after the time-out. */
    X11Capture WaitForWholePanel();

    /** Records the program's two outputs for whole seconds into a WAV file
        under the home (the name without extension). */
    juce::AudioBuffer<float> Record (int seconds, const juce::String& name) const;

    /** Asks the program to quit as a termination signal does: its exit code. */
    std::optional<int> Quit();

    const TempHome& home;
    const PrivateXServer xServer;
    X11Windows x11;
    PointerDriver pointer;
    const PrivateJackServer jack;
    ChildProgram child;
    const juce::File module;
    const juce::File programToRun;

    // Known once Start succeeded.
    X11WindowInfo window;
    PanelOnScreen panel;
    juce::Point<int> away;

private:
    JUCE_DECLARE_NON_COPYABLE (DemoPanelProgram)
};
} // namespace halden::test
