// The standalone program used as a person uses it: the demo engine's panel on
// the screen of an X server of the test's own, its cutoff knob turned with
// the mouse (real pointer events through the server, sent by xdotool), and
// what that changes read back from outside the program: the picture on the
// screen (Xlib) and the sound the program sends to a JACK server of the
// test's own (jack_rec).
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"

#include <gtest/gtest.h>

#include <iostream>

using halden::test::DemoPanelProgram;
using halden::test::PrivateJackServer;
using halden::test::TempHome;
using halden::test::X11Capture;

namespace
{
// Each recording holds at least two of the engine's notes (one every 1.5 s).
constexpr int recordSeconds = 4;

// The knobs turn from minimum to maximum over 250 pixels of vertical drag.
// Up by 60 from the cutoff's default (4 kHz) gives about 15 kHz; down by 150
// from there about 170 Hz.
constexpr int dragUpPixels = 60;
constexpr int dragDownPixels = 150;
} // namespace

//==============================================================================
TEST (DemoPanelByHand, DraggingTheCutoffKnobTurnsItOnScreenAndChangesTheBrightnessOfTheSound)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    const auto& jack = program.jack;
    const auto away = program.away;
    const auto describe = [&program] { return program.Describe(); };
    const juce::StringArray outputs { "Halden:out_1", "Halden:out_2" };

    const auto cutoffKnob = program.ControlOnScreen ("cutoff");
    const auto cutoffCentre = cutoffKnob.getCentre();

    // The picture with the pointer away from every control (no hover look),
    // once the panel's art is drawn. The whole panel is kept as an artefact.
    const auto wholePanel = program.WaitForWholePanel();
    ASSERT_FALSE (wholePanel.IsEmpty()) << "the panel never showed its art" << describe();

    const auto artefact = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts").getChildFile ("demo-panel.png");
    EXPECT_TRUE (halden::test::WritePng (wholePanel, artefact)) << artefact.getFullPathName();
    std::cout << "The demo panel on the screen: " << artefact.getFullPathName() << std::endl;
    RecordProperty ("demoPanelPicture", artefact.getFullPathName().toStdString());

    const auto knobAtDefault = halden::test::Capture (x11, cutoffKnob);
    ASSERT_FALSE (knobAtDefault.IsEmpty());
    const auto soundAtDefault = jack.Record (outputs, recordSeconds, h.getHome().getChildFile ("at-default.wav"));
    ASSERT_GT (soundAtDefault.getNumSamples(), 0) << "jack_rec failed: " << h.getHome().getChildFile ("at-default.txt").loadFileAsString();

    // Turns the knob by a vertical drag from its centre, then takes the
    // pointer away and waits until the knob's new picture has settled.
    const auto turnKnob = [&] (int pixelsUp, const X11Capture& pictureBefore)
    {
        EXPECT_TRUE (pointer.Drag (cutoffCentre, cutoffCentre.translated (0, -pixelsUp), 6));
        EXPECT_TRUE (pointer.MoveTo (away));
        return halden::test::WaitForSteadyPicture (x11, cutoffKnob, [&] (const X11Capture& c) { return c != pictureBefore; },
                                                   DemoPanelProgram::pictureTimeoutMs);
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

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
