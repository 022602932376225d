// The standalone program used as a person uses it: a key of the demo
// engine's on-screen keyboard pressed and held with the mouse (real pointer
// events through the test's own X server, sent by xdotool) sounds while it
// is held and falls silent after the release, as the recording of the
// program's output on the test's own JACK server shows; the key shows
// pressed on the screen meanwhile. The default demo module plays nothing by
// itself.
#include "DemoPanelOnScreen.h"

#include "keyboard/MyMidiKeyboardComponent.h"
#include "support/DemoEngine.h"

#include <gtest/gtest.h>

using halden::test::Capture;
using halden::test::ChildProgram;
using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;

namespace
{
constexpr int recordSeconds = 1;

// Above the level of a note at the demo's default volume, far above silence.
constexpr float soundingRms = 0.005f, silentPeak = 0.0005f;

/** The left button held down (or let go) at a screen position, through xdotool. */
bool pointerButton (const DemoPanelProgram& program, juce::Point<int> at, bool down)
{
    const auto xdotool = ChildProgram::FindProgram ("xdotool");

    if (! xdotool.existsAsFile())
        return false;

    const juce::StringArray argv { xdotool.getFullPathName(), "mousemove", "--sync", juce::String (at.x), juce::String (at.y),
                                   down ? "mousedown" : "mouseup", "1" };
    return ChildProgram::Run (argv, { { "DISPLAY", program.xServer.GetDisplayName().toStdString() } }, 20000)
        == std::optional<int> (0);
}

float rmsOf (const juce::AudioBuffer<float>& sound)
{
    float sum = 0.0f;

    for (int channel = 0; channel < sound.getNumChannels(); ++channel)
        sum += sound.getRMSLevel (channel, 0, sound.getNumSamples());

    return sound.getNumChannels() > 0 ? sum / (float) sound.getNumChannels() : 0.0f;
}
} // namespace

TEST (DemoKeyboardByHand, AKeyHeldWithTheMouseSoundsAndFallsSilentAfterTheRelease)
{
    const TempHome h;
    DemoPanelProgram program (h, halden::test::demoModuleFile());
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    // Middle C (note 60): a white key, pressed low on its front where no black key reaches.
    const auto& box = PanelLayout::keyboardBox;
    const auto key = MyMidiKeyboardComponent::KeyPosition (60, PanelLayout::keyboardKeyWidth, 0.66f)
                   - MyMidiKeyboardComponent::KeyPosition (PanelLayout::keyboardLowestNote, PanelLayout::keyboardKeyWidth, 0.66f).getStart();
    const auto keyOnScreen = program.panel.ToScreen (box.x + (int) key.getStart() + 2, box.y + box.height / 2,
                                                     (int) key.getLength() - 4, box.height / 2 - 4);
    const auto pressAt = keyOnScreen.getCentre();

    const auto before = program.Record (recordSeconds, "before");
    ASSERT_GT (before.getNumSamples(), 0) << "jack_rec failed" << describe();
    EXPECT_LT (before.getMagnitude (0, before.getNumSamples()), silentPeak) << "the default module plays nothing by itself";
    const auto keyUp = Capture (program.x11, keyOnScreen);

    ASSERT_TRUE (pointerButton (program, pressAt, true)) << describe();
    // A busy machine may take a while to hand the press to the program:
    // the recording starts once the key shows it is down.
    WaitUntil ([&] { return Capture (program.x11, keyOnScreen) != keyUp; }, DemoPanelProgram::pictureTimeoutMs);
    const auto held = program.Record (recordSeconds, "held");
    const auto keyHeld = Capture (program.x11, keyOnScreen);

    // The panel with the key held, kept as an artefact.
    const auto artefact = juce::File (HALDEN_BINARY_DIR).getChildFile ("test-artefacts").getChildFile ("demo-keyboard-held.png");
    EXPECT_TRUE (halden::test::WritePng (Capture (program.x11, program.panel.Whole()), artefact)) << artefact.getFullPathName();
    RecordProperty ("demoKeyboardPicture", artefact.getFullPathName().toStdString());
    RecordProperty ("heldRms", juce::String (rmsOf (held), 5).toStdString());
    ASSERT_TRUE (pointerButton (program, pressAt, false)) << describe();
    EXPECT_TRUE (program.pointer.MoveTo (program.away));

    // The release (0.3 s by default) dies away before the next recording.
    juce::Thread::sleep (1000);
    const auto after = program.Record (recordSeconds, "released");

    ASSERT_GT (held.getNumSamples(), 0) << describe();
    ASSERT_GT (after.getNumSamples(), 0) << describe();
    EXPECT_GT (rmsOf (held), soundingRms) << "the held key is not heard" << describe();
    EXPECT_LT (after.getMagnitude (0, after.getNumSamples()), silentPeak) << "still sounding after the release" << describe();

    EXPECT_FALSE (keyUp.IsEmpty());
    EXPECT_TRUE (keyHeld != keyUp) << "the held key looks as it did before";
    EXPECT_TRUE (WaitUntil ([&] { return Capture (program.x11, keyOnScreen) == keyUp; }, DemoPanelProgram::pictureTimeoutMs))
        << "the key does not look up again after the release";

    EXPECT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
