// The standalone program used as a person uses it: on the demo engine's
// panel, the filter-mode toggles, the voice-count editor, the "Octave +"
// button and the Mono toggle worked with the mouse and the keyboard (real
// pointer and key events through the test's own X server, sent by xdotool). What the clicks change
// is read back from outside the program: the controls' pictures on the
// screen (Xlib) and the sound it sends to the test's own JACK server.
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"
#include "SoundPitch.h"

#include <gtest/gtest.h>

#include <iostream>

using halden::test::Capture;
using halden::test::DemoPanelProgram;
using halden::test::PrivateJackServer;
using halden::test::TempHome;
using halden::test::WaitForSteadyPicture;
using halden::test::X11Capture;

namespace
{
// Each recording holds two of the engine's notes (one every 1.5 s).
constexpr int recordSeconds = 3;

// The engine's pulse is A4; "Octave +" raises it to A5.
constexpr double a4Hz = 440.0;

constexpr int voicesWanted = 5;
} // namespace

//==============================================================================
TEST (DemoPanelControlsByHand, FilterModeVoicesOctaveAndMonoSetByHandShowOnThePanelAndReachTheSound)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };

    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto lowPass = program.ControlOnScreen ("filterLowPass");
    const auto bandPass = program.ControlOnScreen ("filterBandPass");
    const auto highPass = program.ControlOnScreen ("filterHighPass");
    const auto mono = program.ControlOnScreen ("mono");
    const auto voiceCount = program.ControlOnScreen ("voiceCount");
    const auto octaveUp = program.ControlOnScreen ("octaveUp");
    const auto lastTouched = program.ControlOnScreen ("lastTouched");

    const auto lowPassAtStart = Capture (x11, lowPass);
    const auto bandPassAtStart = Capture (x11, bandPass);
    const auto highPassAtStart = Capture (x11, highPass);
    const auto monoAtStart = Capture (x11, mono);
    const auto voiceCountAtStart = Capture (x11, voiceCount);

    for (const auto* picture : { &lowPassAtStart, &bandPassAtStart, &highPassAtStart, &monoAtStart, &voiceCountAtStart })
        ASSERT_FALSE (picture->IsEmpty());

    // Waits, with the pointer away, until the area's picture has settled on
    // one that differs from (or equals) the one given.
    const auto settledChange = [&] (juce::Rectangle<int> area, const X11Capture& before)
    {
        EXPECT_TRUE (pointer.MoveTo (program.away));
        return WaitForSteadyPicture (x11, area, [&] (const X11Capture& c) { return c != before; },
                                     DemoPanelProgram::pictureTimeoutMs);
    };

    const auto settledBackTo = [&] (juce::Rectangle<int> area, const X11Capture& expected)
    {
        return ! WaitForSteadyPicture (x11, area, [&] (const X11Capture& c) { return c == expected; },
                                       DemoPanelProgram::pictureTimeoutMs).IsEmpty();
    };

    const auto soundAtStart = program.Record (recordSeconds, "at-start");
    ASSERT_GT (soundAtStart.getNumSamples(), 0) << "jack_rec failed" << describe();

    // The filter mode: band-pass, then high-pass. The three toggles are one
    // radio group: each click turns the toggle on and the one before off.
    ASSERT_TRUE (pointer.Click (bandPass.getCentre()));
    ASSERT_FALSE (settledChange (bandPass, bandPassAtStart).IsEmpty()) << "the band-pass toggle did not turn on" << describe();
    EXPECT_NE (Capture (x11, lowPass), lowPassAtStart) << "the low-pass toggle stayed on";

    ASSERT_TRUE (pointer.Click (highPass.getCentre()));
    ASSERT_FALSE (settledChange (highPass, highPassAtStart).IsEmpty()) << "the high-pass toggle did not turn on" << describe();
    EXPECT_TRUE (settledBackTo (bandPass, bandPassAtStart)) << "the band-pass toggle did not turn off";
    EXPECT_NE (Capture (x11, lowPass), lowPassAtStart) << "the low-pass toggle came back on";

    const auto soundHighPass = program.Record (recordSeconds, "high-pass");
    ASSERT_GT (soundHighPass.getNumSamples(), 0) << "jack_rec failed" << describe();

    // The voice count: a double click opens the editor, the count is typed
    // and Return takes it; the last-touched label shows the engine took it.
    ASSERT_TRUE (pointer.Click (voiceCount.getCentre(), 2));
    const auto editorOpen = settledChange (voiceCount, voiceCountAtStart);
    ASSERT_FALSE (editorOpen.IsEmpty()) << "the double click opened no editor" << describe();
    const auto touchedBeforeCount = Capture (x11, lastTouched);
    ASSERT_TRUE (pointer.Type (juce::String (voicesWanted)));
    ASSERT_TRUE (pointer.Type ({}, { "Return" }));
    EXPECT_FALSE (settledChange (lastTouched, touchedBeforeCount).IsEmpty()) << "the engine did not take the typed count";
    const auto voiceCountSet = settledChange (voiceCount, editorOpen);
    ASSERT_FALSE (voiceCountSet.IsEmpty()) << "the voice count did not change" << describe();

    // One step of the octave: the click is far shorter than the button's
    // repeat delay. The last-touched label shows the engine took it.
    const auto touchedBeforeOctave = Capture (x11, lastTouched);
    ASSERT_TRUE (pointer.Click (octaveUp.getCentre()));
    EXPECT_FALSE (settledChange (lastTouched, touchedBeforeOctave).IsEmpty()) << "the last-touched label did not change";

    ASSERT_TRUE (pointer.Click (mono.getCentre()));
    ASSERT_FALSE (settledChange (mono, monoAtStart).IsEmpty()) << "the Mono toggle did not turn on" << describe();

    const auto soundAtEnd = program.Record (recordSeconds, "at-end");
    ASSERT_GT (soundAtEnd.getNumSamples(), 0) << "jack_rec failed" << describe();

    // The whole panel with every change, kept as an artefact (as it is now:
    // a value bubble may still show).
    const auto wholePanel = Capture (x11, program.panel.Whole());
    const auto artefact = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts").getChildFile ("demo-panel-controls.png");
    EXPECT_TRUE (halden::test::WritePng (wholePanel, artefact)) << artefact.getFullPathName();
    RecordProperty ("demoPanelControlsPicture", artefact.getFullPathName().toStdString());

    // The sound: high-pass makes it much brighter at the same pitch; the
    // octave doubles the pitch.
    const auto rate = PrivateJackServer::sampleRate;
    const auto brightnessAtStart = halden::test::MeasureBrightness (soundAtStart, rate);
    const auto brightnessHighPass = halden::test::MeasureBrightness (soundHighPass, rate);
    const auto pitchAtStart = halden::test::MeasurePitchHz (soundAtStart, rate);
    const auto pitchHighPass = halden::test::MeasurePitchHz (soundHighPass, rate);
    const auto pitchAtEnd = halden::test::MeasurePitchHz (soundAtEnd, rate);

    std::cout << "At the start (low-pass, octave 0): " << brightnessAtStart.Describe() << ", pitch " << pitchAtStart << " Hz\n"
              << "High-pass: " << brightnessHighPass.Describe() << ", pitch " << pitchHighPass << " Hz\n"
              << "Then voices, octave up, mono: pitch " << pitchAtEnd << " Hz\n"
              << "The panel: " << artefact.getFullPathName() << std::endl;

    EXPECT_NEAR (pitchAtStart, a4Hz, 0.03 * a4Hz);
    EXPECT_NEAR (pitchHighPass, a4Hz, 0.03 * a4Hz);
    EXPECT_NEAR (pitchAtEnd, 2.0 * a4Hz, 0.06 * a4Hz);
    EXPECT_GT (brightnessHighPass.centroidHz, 1.5 * brightnessAtStart.centroidHz);
    EXPECT_GT (brightnessHighPass.shareAbove2kHz, 2.0 * brightnessAtStart.shareAbove2kHz);

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}

