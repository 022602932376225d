// The standalone program used as a person uses it: the demo engine's "Init"
// button asks whether to reset the patch; the question box is answered with
// the keyboard (real pointer and key events through the test's own X server,
// sent by xdotool). What happens is read back from outside the program: the
// log (the box's line and the answer the engine received, with its tag), the
// panel's picture on the screen (Xlib) and the sound it sends to the test's
// own JACK server.
#include "DemoPanelOnScreen.h"
#include "SoundBrightness.h"
#include "SoundPitch.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <iostream>

using halden::test::Capture;
using halden::test::DemoPanelProgram;
using halden::test::PrivateJackServer;
using halden::test::TempHome;
using halden::test::WaitForSteadyPicture;
using halden::test::WaitUntil;
using halden::test::X11Capture;

namespace
{
// Each recording holds two of the engine's notes (one every 1.5 s).
constexpr int recordSeconds = 3;

// The engine's pulse is A4; "Octave +" raises it to A5.
constexpr double a4Hz = 440.0;

// What the program logs: the box as it opens, and the answer as the engine
// received it (message 48's value and tag).
const juce::String questionLine ("MsgDlg: Init Patch. Body => Reset the patch to its initial sound?");
const juce::String yesLine ("Demo engine: answer 1.0 to question \"initPatch\"");
const juce::String noLine ("Demo engine: answer 0.0 to question \"initPatch\"");
const juce::String resetLine ("Demo engine: patch reset to its initial sound");

int countLines (const TempHome& home, const juce::String& line)
{
    int count = 0;

    for (const auto& text : halden::test::logTexts (home))
        if (text == line)
            ++count;

    return count;
}
} // namespace

//==============================================================================
TEST (ModuleQuestionByHand, TheInitButtonsQuestionAnsweredYesResetsTheSoundAndAnsweredNoKeepsIt)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& x11 = program.x11;
    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };

    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    const auto initPatch = program.ControlOnScreen ("initPatch");
    const auto octaveUp = program.ControlOnScreen ("octaveUp");
    const auto highPass = program.ControlOnScreen ("filterHighPass");
    const auto lastTouched = program.ControlOnScreen ("lastTouched");
    const auto whole = program.panel.Whole();

    // The box opens centred over the editor. A small area around the
    // editor's centre (between the filter-mode toggles and the Mono toggle,
    // none of which the test changes there) shows nothing else that moves.
    const auto scale = program.panel.scale;
    const auto middle = juce::Rectangle<int> (juce::roundToInt (40 * scale), juce::roundToInt (30 * scale))
                            .withCentre ({ program.window.x + program.window.width / 2,
                                           program.window.y + program.window.height / 2 });

    // Waits, with the pointer away, until the area's picture has settled on
    // one the predicate accepts.
    const auto settled = [&] (juce::Rectangle<int> area, const std::function<bool (const X11Capture&)>& accept)
    {
        EXPECT_TRUE (pointer.MoveTo (program.away));
        return WaitForSteadyPicture (x11, area, accept, DemoPanelProgram::pictureTimeoutMs);
    };

    const auto highPassAtStart = Capture (x11, highPass);
    const auto soundAtStart = program.Record (recordSeconds, "at-start");
    ASSERT_GT (soundAtStart.getNumSamples(), 0) << "jack_rec failed" << describe();

    // Moves the sound away from the initial one: an octave up and the
    // high-pass filter, both seen on the panel.
    const auto changeTheSound = [&] (const juce::String& name)
    {
        const auto touchedBefore = Capture (x11, lastTouched);
        EXPECT_TRUE (pointer.Click (octaveUp.getCentre()));
        EXPECT_FALSE (settled (lastTouched, [&] (const X11Capture& c) { return c != touchedBefore; }).IsEmpty())
            << "the engine did not take the octave step";

        EXPECT_TRUE (pointer.Click (highPass.getCentre()));
        EXPECT_FALSE (settled (highPass, [&] (const X11Capture& c) { return c != highPassAtStart; }).IsEmpty())
            << "the high-pass toggle did not turn on";

        return program.Record (recordSeconds, name);
    };

    // Clicks "Init", waits for the box (its log line and its picture over
    // the editor's middle), presses the key and waits for the box to go.
    // The box's buttons: "No" (N), "Yes" (Y). The whole panel with the box
    // comes back.
    const auto answerTheQuestion = [&] (const juce::String& key, int round)
    {
        const auto middleBefore = settled (middle, [] (const X11Capture&) { return true; });
        EXPECT_FALSE (middleBefore.IsEmpty());
        EXPECT_TRUE (pointer.Click (initPatch.getCentre()));

        EXPECT_TRUE (WaitUntil ([&] { return countLines (h, questionLine) == round; }, DemoPanelProgram::pictureTimeoutMs))
            << "the question box was not shown" << describe();
        EXPECT_FALSE (settled (middle, [&] (const X11Capture& c) { return c != middleBefore; }).IsEmpty())
            << "no box showed over the editor" << describe();
        const auto withBox = Capture (x11, whole);

        EXPECT_TRUE (pointer.Type (key));
        EXPECT_FALSE (settled (middle, [&] (const X11Capture& c) { return c == middleBefore; }).IsEmpty())
            << "the box did not close (answers the engine logged so far: " << countLines (h, yesLine) << " yes, "
            << countLines (h, noLine) << " no)" << describe();
        return withBox;
    };

    // Round 1: Yes. The engine gets message 48 with 1.0 and its tag, and the
    // sound is the initial one again.
    const auto soundChanged = changeTheSound ("changed");
    ASSERT_GT (soundChanged.getNumSamples(), 0) << "jack_rec failed" << describe();

    const auto withBox = answerTheQuestion ("y", 1);
    ASSERT_TRUE (WaitUntil ([&] { return countLines (h, yesLine) == 1; }, DemoPanelProgram::pictureTimeoutMs))
        << "the engine did not receive the yes" << describe();
    EXPECT_TRUE (WaitUntil ([&] { return countLines (h, resetLine) == 1; }, DemoPanelProgram::pictureTimeoutMs))
        << describe();
    EXPECT_FALSE (settled (highPass, [&] (const X11Capture& c) { return c == highPassAtStart; }).IsEmpty())
        << "the high-pass toggle did not go back off";

    const auto artefactFolder = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts");
    const auto boxPicture = artefactFolder.getChildFile ("module-question-box.png");
    EXPECT_TRUE (halden::test::WritePng (withBox, boxPicture)) << boxPicture.getFullPathName();
    RecordProperty ("moduleQuestionBoxPicture", boxPicture.getFullPathName().toStdString());

    const auto soundAfterYes = program.Record (recordSeconds, "after-yes");
    ASSERT_GT (soundAfterYes.getNumSamples(), 0) << "jack_rec failed" << describe();

    // Round 2: No. The engine gets 0.0 with the tag; nothing changes.
    const auto soundChangedAgain = changeTheSound ("changed-again");
    ASSERT_GT (soundChangedAgain.getNumSamples(), 0) << "jack_rec failed" << describe();
    const auto highPassOn = settled (highPass, [] (const X11Capture&) { return true; });

    answerTheQuestion ("n", 2);
    ASSERT_TRUE (WaitUntil ([&] { return countLines (h, noLine) == 1; }, DemoPanelProgram::pictureTimeoutMs))
        << "the engine did not receive the no" << describe();
    EXPECT_EQ (Capture (x11, highPass), highPassOn) << "the high-pass toggle changed";
    EXPECT_EQ (countLines (h, resetLine), 1) << "a no reset the patch";
    EXPECT_EQ (countLines (h, yesLine), 1);

    const auto soundAfterNo = program.Record (recordSeconds, "after-no");
    ASSERT_GT (soundAfterNo.getNumSamples(), 0) << "jack_rec failed" << describe();

    // The sound: an octave and the high-pass filter, gone after the yes and
    // kept after the no.
    const auto rate = PrivateJackServer::sampleRate;
    struct Heard
    {
        const char* when;
        double pitchHz;
        halden::test::SoundBrightness brightness;
    };

    const auto hear = [rate] (const char* when, const juce::AudioBuffer<float>& sound)
    {
        return Heard { when, halden::test::MeasurePitchHz (sound, rate), halden::test::MeasureBrightness (sound, rate) };
    };

    const Heard heard[] = { hear ("at the start", soundAtStart), hear ("changed", soundChanged),
                            hear ("after the yes", soundAfterYes), hear ("changed again", soundChangedAgain),
                            hear ("after the no", soundAfterNo) };

    for (const auto& one : heard)
        std::cout << one.when << ": pitch " << one.pitchHz << " Hz, " << one.brightness.Describe() << "\n";

    std::cout << "The box: " << boxPicture.getFullPathName() << std::endl;

    const auto& start = heard[0];
    const auto isInitial = [&start] (const Heard& sound)
    {
        EXPECT_NEAR (sound.pitchHz, a4Hz, 0.03 * a4Hz) << sound.when;
        EXPECT_NEAR (sound.brightness.centroidHz, start.brightness.centroidHz, 0.25 * start.brightness.centroidHz)
            << sound.when;
    };

    const auto isChanged = [&start] (const Heard& sound)
    {
        EXPECT_NEAR (sound.pitchHz, 2.0 * a4Hz, 0.06 * a4Hz) << sound.when;
        EXPECT_GT (sound.brightness.centroidHz, 1.5 * start.brightness.centroidHz) << sound.when;
    };

    EXPECT_NEAR (start.pitchHz, a4Hz, 0.03 * a4Hz);
    isChanged (heard[1]);
    isInitial (heard[2]);
    isChanged (heard[3]);
    isChanged (heard[4]);

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
