// The standalone program used as a person uses it: the demo engine's panel on
// the screen of an X server of the test's own, its cutoff knob turned with
// the mouse (real pointer events through the server, sent by xdotool), and
// what that changes read back from outside the program: the picture on the
// screen (Xlib) and the sound the program sends to a JACK server of the
// test's own (jack_rec).
#include "ChildProgram.h"
#include "PointerDriver.h"
#include "PrivateJackServer.h"
#include "PrivateXServer.h"
#include "SoundBrightness.h"
#include "X11Windows.h"

#include "demo-engine/PanelLayout.h"
#include "editor/OxToolbar.h"
#include "support/DemoEngine.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

using halden::test::ChildProgram;
using halden::test::PointerDriver;
using halden::test::PrivateJackServer;
using halden::test::PrivateXServer;
using halden::test::SoundBrightness;
using halden::test::TempHome;
using halden::test::X11Capture;
using halden::test::X11WindowInfo;
using halden::test::X11Windows;

namespace
{
// Generous: the test must hold on a loaded two-core machine.
constexpr int startTimeoutMs = 60000;
constexpr int pictureTimeoutMs = 20000;
constexpr int exitTimeoutMs = 20000;

// Each recording holds at least two of the engine's notes (one every 1.5 s).
constexpr int recordSeconds = 4;

// The knobs turn from minimum to maximum over 250 pixels of vertical drag.
// Up by 60 from the cutoff's default (4 kHz) gives about 15 kHz; down by 150
// from there about 170 Hz.
constexpr int dragUpPixels = 60;
constexpr int dragDownPixels = 150;

const juce::String windowTitle ("Halden 1.0.13");

// Polls until the predicate holds or the time-out passes.
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        juce::Thread::sleep (50);
    }

    return true;
}

const PanelLayout::Control& panelControl (const char* name)
{
    for (const auto& control : PanelLayout::controls)
        if (std::strcmp (control.name, name) == 0)
            return control;

    ADD_FAILURE() << "no control " << name << " on the panel";
    return PanelLayout::controls[0];
}

/** Where the editor shows the panel on the screen: under the toolbar, the
    whole editor scaled by its zoom. */
struct PanelOnScreen
{
    juce::Point<int> editorTopLeft;
    double scale = 1.0;

    juce::Rectangle<int> ToScreen (int x, int y, int width, int height) const
    {
        return juce::Rectangle<double> (x, y + OxToolbar::height, width, height)
            .transformedBy (juce::AffineTransform::scale ((float) scale))
            .translated (editorTopLeft.x, editorTopLeft.y)
            .getSmallestIntegerContainer();
    }

    juce::Rectangle<int> ToScreen (const PanelLayout::Box& box) const
    {
        return ToScreen (box.x, box.y, box.width, box.height);
    }

    juce::Rectangle<int> Whole() const { return ToScreen (0, 0, PanelLayout::width, PanelLayout::height); }
};

X11Capture capture (X11Windows& x11, juce::Rectangle<int> area)
{
    return x11.CaptureScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

/** The area's picture once it has stopped changing (the same in two polls
    in a row) and the predicate accepts it; empty after the time-out. */
X11Capture waitForSteadyPicture (X11Windows& x11, juce::Rectangle<int> area,
                                 const std::function<bool (const X11Capture&)>& accept)
{
    X11Capture previous, steady;

    waitUntil ([&]
    {
        auto current = capture (x11, area);

        if (! current.IsEmpty() && current == previous && accept (current))
            steady = current;

        previous = std::move (current);
        return ! steady.IsEmpty();
    }, pictureTimeoutMs);

    return steady;
}

/** Writes the capture as a PNG file (through a temporary file). */
bool writePng (const X11Capture& picture, const juce::File& file)
{
    juce::Image image (juce::Image::RGB, picture.width, picture.height, false);

    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            image.setPixelAt (column, row, juce::Colour (0xff000000u | picture.At (column, row)));

    if (! file.getParentDirectory().createDirectory())
        return false;

    const juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

/** A corner of the screen outside the window, where the pointer touches
    nothing of the program. */
juce::Point<int> awayFrom (const X11WindowInfo& window, int screenWidth, int screenHeight)
{
    const juce::Rectangle<int> area (window.x, window.y, window.width, window.height);

    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (screenWidth - 1, 0),
                               juce::Point<int> (0, screenHeight - 1), juce::Point<int> (screenWidth - 1, screenHeight - 1) })
        if (! area.contains (corner))
            return corner;

    return { 0, 0 };
}
} // namespace

//==============================================================================
TEST (DemoPanelByHand, DraggingTheCutoffKnobTurnsItOnScreenAndChangesTheBrightnessOfTheSound)
{
    const PrivateXServer xServer;
    X11Windows x11 { xServer.GetDisplayName().toStdString() };
    ASSERT_TRUE (xServer.IsRunning() && x11.IsOpen()) << "Xvfb did not start (install xvfb: tools/setup-debian.sh)";

    PointerDriver pointer (xServer.GetDisplayName());
    ASSERT_TRUE (pointer.IsAvailable()) << "xdotool is missing: run tools/setup-debian.sh";

    const juce::File program { HALDEN_STANDALONE_PROGRAM };
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();

    const TempHome h;
    const PrivateJackServer jack (h.getHome().getChildFile ("jackd-output.txt"));
    ASSERT_TRUE (jack.IsRunning()) << jack.GetProblem();

    // The demo engine with its whole panel, playing A4 for 0.3 s every 1.5 s
    // by itself: no note can reach the running program from outside.
    const auto module = halden::test::engineVariantFile ("pulsing-note.module");
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    halden::test::installModuleFile (h, module);

    const auto describe = [&h]
    {
        return ("program output:\n" + h.getHome().getChildFile ("program-output.txt").loadFileAsString()
                + "\nlog:\n" + halden::test::logTexts (h).joinIntoString ("\n")
                + "\nJACK server output:\n" + h.getHome().getChildFile ("jackd-output.txt").loadFileAsString()).toStdString();
    };

    auto environment = jack.GetEnvironment();
    environment["HOME"] = h.getHome().getFullPathName().toStdString();
    environment["DISPLAY"] = xServer.GetDisplayName().toStdString();
    environment["XDG_RUNTIME_DIR"] = std::nullopt;
    environment["XDG_CONFIG_HOME"] = std::nullopt;

    ChildProgram child;
    ASSERT_TRUE (child.Start ({ program.getFullPathName() }, environment, h.getHome().getChildFile ("program-output.txt")));

    // The program's one window, once its title is complete.
    std::optional<X11WindowInfo> window;

    waitUntil ([&]
    {
        const auto windows = x11.WindowsOfProcess (child.GetPid());

        if (windows.size() == 1 && juce::String (windows[0].title).startsWith (windowTitle))
            window = windows[0];

        return window.has_value() || ! child.IsRunning();
    }, startTimeoutMs);

    ASSERT_TRUE (window.has_value()) << describe();

    // The editor fills the window: the toolbar, then the panel, both scaled
    // alike by the editor's zoom.
    PanelOnScreen panel;
    panel.editorTopLeft = { window->x, window->y };
    panel.scale = (double) window->width / PanelLayout::width;
    ASSERT_GT (panel.scale, 0.0);
    ASSERT_NEAR (window->height, panel.scale * (PanelLayout::height + OxToolbar::height), 1.0)
        << "the window is " << window->width << " x " << window->height;

    const auto cutoffKnob = panel.ToScreen (panelControl ("cutoff").box);
    const auto cutoffCentre = cutoffKnob.getCentre();

    // The program plays into the JACK server's playback ports.
    const auto portListing = h.getHome().getChildFile ("ports.txt");
    ASSERT_TRUE (waitUntil ([&]
    {
        auto connections = jack.ReadConnections (portListing);
        return connections["Halden:out_1"].contains ("system:playback_1")
            && connections["Halden:out_2"].contains ("system:playback_2");
    }, startTimeoutMs)) << portListing.loadFileAsString() << describe();

    const juce::StringArray outputs { "Halden:out_1", "Halden:out_2" };
    const auto away = awayFrom (*window, x11.GetScreenWidth(), x11.GetScreenHeight());

    // The picture with the pointer away from every control (no hover look),
    // once the panel's art is drawn. The whole panel is kept as an artefact.
    ASSERT_TRUE (pointer.MoveTo (away));

    const auto wholePanel = waitForSteadyPicture (x11, panel.Whole(), [] (const X11Capture& c) { return c.CountColours (100) >= 100; });
    ASSERT_FALSE (wholePanel.IsEmpty()) << "the panel never showed its art" << describe();

    const auto artefact = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts").getChildFile ("demo-panel.png");
    EXPECT_TRUE (writePng (wholePanel, artefact)) << artefact.getFullPathName();
    std::cout << "The demo panel on the screen: " << artefact.getFullPathName() << std::endl;
    RecordProperty ("demoPanelPicture", artefact.getFullPathName().toStdString());

    const auto knobAtDefault = capture (x11, cutoffKnob);
    ASSERT_FALSE (knobAtDefault.IsEmpty());
    const auto soundAtDefault = jack.Record (outputs, recordSeconds, h.getHome().getChildFile ("at-default.wav"));
    ASSERT_GT (soundAtDefault.getNumSamples(), 0) << "jack_rec failed: " << h.getHome().getChildFile ("at-default.txt").loadFileAsString();

    // Turns the knob by a vertical drag from its centre, then takes the
    // pointer away and waits until the knob's new picture has settled.
    const auto turnKnob = [&] (int pixelsUp, const X11Capture& pictureBefore)
    {
        EXPECT_TRUE (pointer.Drag (cutoffCentre, cutoffCentre.translated (0, -pixelsUp), 6));
        EXPECT_TRUE (pointer.MoveTo (away));
        return waitForSteadyPicture (x11, cutoffKnob, [&] (const X11Capture& c) { return c != pictureBefore; });
    };

    const auto knobTurnedUp = turnKnob (dragUpPixels, knobAtDefault);
    ASSERT_FALSE (knobTurnedUp.IsEmpty()) << "the knob's picture did not change after the drag up" << describe();
    const auto soundTurnedUp = jack.Record (outputs, recordSeconds, h.getHome().getChildFile ("turned-up.wav"));
    ASSERT_GT (soundTurnedUp.getNumSamples(), 0);

    const auto knobTurnedDown = turnKnob (-dragDownPixels, knobTurnedUp);
    ASSERT_FALSE (knobTurnedDown.IsEmpty()) << "the knob's picture did not change after the drag down" << describe();
    const auto soundTurnedDown = jack.Record (outputs, recordSeconds, h.getHome().getChildFile ("turned-down.wav"));
    ASSERT_GT (soundTurnedDown.getNumSamples(), 0);

    // Undo by the user: the editor has no undo command or toolbar button
    // yet. Once it does, undo here as a user would (the toolbar's undo
    // button, or its key through xdotool) and require the knob's picture and
    // the sound's brightness to come back to those of knobTurnedUp and
    // soundTurnedUp.

    // The pictures: each drag turned the knob (the steady pictures above
    // differ by construction; here: by more than a few stray pixels).
    const int changedUp = knobTurnedUp.CountDifferentPixels (knobAtDefault);
    const int changedDown = knobTurnedDown.CountDifferentPixels (knobTurnedUp);
    const int knobPixels = cutoffKnob.getWidth() * cutoffKnob.getHeight();
    std::cout << "Knob pixels changed: " << changedUp << " of " << knobPixels << " by the drag up, "
              << changedDown << " by the drag down" << std::endl;
    EXPECT_GT (changedUp, knobPixels / 50);
    EXPECT_GT (changedDown, knobPixels / 50);

    // The sound: brighter after the drag up (higher cutoff), darker than at
    // the start after the drag down.
    const auto atDefault = halden::test::MeasureBrightness (soundAtDefault, PrivateJackServer::sampleRate);
    const auto turnedUp = halden::test::MeasureBrightness (soundTurnedUp, PrivateJackServer::sampleRate);
    const auto turnedDown = halden::test::MeasureBrightness (soundTurnedDown, PrivateJackServer::sampleRate);
    std::cout << "Cutoff at its default: " << atDefault.Describe() << "\n"
              << "Turned up by " << dragUpPixels << " px: " << turnedUp.Describe() << "\n"
              << "Then down by " << dragDownPixels << " px: " << turnedDown.Describe() << std::endl;

    for (const auto* measured : { &atDefault, &turnedUp, &turnedDown })
        ASSERT_GE (measured->soundingFrames, 4) << "too little sound in a recording" << describe();

    EXPECT_GT (turnedUp.centroidHz, 1.2 * atDefault.centroidHz);
    EXPECT_GT (turnedUp.shareAbove2kHz, atDefault.shareAbove2kHz);
    EXPECT_LT (turnedDown.centroidHz, 0.8 * atDefault.centroidHz);
    EXPECT_LT (turnedDown.shareAbove2kHz, atDefault.shareAbove2kHz);

    child.Signal (SIGINT);
    EXPECT_EQ (child.WaitForExit (exitTimeoutMs), std::optional<int> (0)) << describe();
}
