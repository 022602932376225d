// The keyboard component and its skinned form: key positions, hit-testing,
// mouse velocity, octave scrolling, the computer-key map, channel changes,
// sustain, the owner's reports and the skin's shapes and colours.

#include "keyboard/MyKeyboardComponent.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"

#include <gtest/gtest.h>

#include <limits>

#include <set>
#include <string>
#include <vector>

using namespace halden::test;

namespace
{
// Which computer keys are down is a seam: the test says.
class KeyTestKeyboard : public MyKeyboardComponent
{
public:
    using MyKeyboardComponent::MyKeyboardComponent;
    // Holds key codes in the form the keyboard's map stores them, so a letter goes in as upper
    // case: 'A' for the A key, even when the typed character was 'a'.
    std::set<int> downKeys;

protected:
    // Stands in for the real key state, which a test run cannot control. keyStateChanged finds its
    // pressed keys through this override, so a test edits downKeys first and then calls
    // keyStateChanged.
    bool IsKeyCurrentlyDown (const juce::KeyPress& key) const override
    {
        // Compares the key code alone; modifiers and the text character of the KeyPress play no
        // part.
        return downKeys.count (key.getKeyCode()) > 0;
    }
};

// Listens to the keyboard state itself, one step before any owner. The state does not own it, so a
// test that adds it also removes it before the end.
struct Recorder : public MyMidiKeyboardStateListener
{
    void handleNoteOn (MyMidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ true, channel, note, velocity });
    }

    void handleNoteOff (MyMidiKeyboardState*, int channel, int note, float velocity) override
    {
        events.push_back ({ false, channel, note, velocity });
    }

    struct Event
    {
        bool on;
        int channel, note;
        float velocity;
    };

    // Kept in the order the state reported them. Tests check the size with ASSERT before indexing,
    // because a missing event would otherwise read past the end.
    std::vector<Event> events;
};

// Hit-testing asks whether a point really shows the component, which only a
// component in a window can answer.
struct Window
{
    // The content is only attached, not owned. Declare the Window after the component it shows, so
    // that it is destroyed first and leaves the desktop while the content still exists.
    explicit Window (juce::Component& content, int w, int h)
    {
        top.setSize (w, h);
        top.addAndMakeVisible (content);
        content.setBounds (0, 0, w, h);
        top.addToDesktop (0);
        top.setVisible (true);
    }

    ~Window() { top.removeFromDesktop(); }

    juce::Component top;
};

// Records what MyKeyboardComponent passes on to its owner, which can differ from what the state
// reports: under sustain the note-offs are held back. Velocity is left out, so whole call lists
// can be compared as plain text.
struct OwnerRecorder : public BrenmarkKeyboardListener
{
    void KeyboardNoteOn (MyMidiKeyboardState*, int channel, int note, float) override
    {
        calls.push_back ("on " + std::to_string (channel) + " " + std::to_string (note));
    }

    void KeyboardNoteOff (MyMidiKeyboardState*, int channel, int note, float) override
    {
        calls.push_back ("off " + std::to_string (channel) + " " + std::to_string (note));
    }

    std::vector<std::string> calls;
};
} // namespace

TEST (KeyboardGeometry, KeyPositionsFollowTheBlackKeyRatioOnEveryCall)
{
    // Start and length are in pixels, with white keys counted from note 0. Note 60 has five
    // octaves of seven white keys before it, so it starts at 35 * 10 = 350. A black key starts a
    // fraction of its own width before the next white key: note 1 at ratio 0.7 starts at (1 -
    // 0.42) * 16 = 9.28 and is 11.2 long.
    const struct Case { int note; float width, ratio, start, length; } cases[] = {
        { 0, 16.0f, 0.7f, 0.0f, 16.0f },
        { 1, 16.0f, 0.7f, (1.0f - 0.7f * 0.6f) * 16.0f, 0.7f * 16.0f },
        { 3, 16.0f, 0.7f, (2.0f - 0.7f * 0.4f) * 16.0f, 0.7f * 16.0f },
        { 6, 16.0f, 0.7f, (4.0f - 0.7f * 0.7f) * 16.0f, 0.7f * 16.0f },
        { 11, 16.0f, 0.7f, 6.0f * 16.0f, 16.0f },
        { 12, 16.0f, 0.7f, 7.0f * 16.0f, 16.0f },
        { 60, 10.0f, 0.7f, 35.0f * 10.0f, 10.0f },
        // Another ratio moves the black keys (not kept from an earlier call).
        { 1, 16.0f, 0.5f, (1.0f - 0.5f * 0.6f) * 16.0f, 0.5f * 16.0f },
        { 10, 20.0f, 0.5f, (6.0f - 0.5f * 0.3f) * 20.0f, 0.5f * 20.0f },
        { 127, 16.0f, 0.7f, (10.0f * 7.0f + 4.0f) * 16.0f, 16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const auto range = MyMidiKeyboardComponent::KeyPosition (c.note, c.width, c.ratio);
        EXPECT_FLOAT_EQ (range.getStart(), c.start);
        EXPECT_FLOAT_EQ (range.getLength(), c.length);
    }

    // The note-to-colour rule must agree with JUCE's over the full MIDI range, not just for the
    // notes in the table.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (MyMidiKeyboardComponent::IsBlackKey (note), juce::MidiMessage::isMidiNoteBlack (note)) << note;
}

// The x and y values follow from the key geometry: C-sharp covers 9.28 to 20.48 along the keys, so
// 13 hits it near the back and the white C near the front. Facing right, the distance counts from
// the bottom edge: y = 299 is 1 pixel in and gives 48, while y = 75 is 225 pixels in, past the 224
// the keys fill.
TEST (KeyboardGeometry, PointsHitTheKeysUnderThemInEveryOrientation)
{
    MyMidiKeyboardState state;

    // Range 48..71 (two octaves, 14 white keys of 16 pixels: 224 pixels), no scrolling.
    const struct Case { int orientation; float x, y; int note; } cases[] = {
        { 0, 1.0f, 90.0f, 48 },     // C at the front
        { 0, 17.0f, 90.0f, 50 },    // D
        { 0, 13.0f, 10.0f, 49 },    // C-sharp where the black key reaches
        { 0, 13.0f, 80.0f, 48 },    // below the black key: the white C
        { 0, 223.0f, 90.0f, 71 },   // the last B
        { 0, 225.0f, 90.0f, -1 },   // past the keys
        { 1, 90.0f, 1.0f, 48 },     // facing left: keys along y from the top
        { 1, 90.0f, 223.0f, 71 },
        { 1, 95.0f, 13.0f, 49 },    // black keys against the right edge
        { 2, 90.0f, 299.0f, 48 },   // facing right: keys along y from the bottom
        { 2, 5.0f, 300.0f - 13.0f, 49 }, // black keys against the left edge
        { 2, 90.0f, 300.0f - 225.0f, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.orientation) + " " + std::to_string (c.x) + "," + std::to_string (c.y));
        // Orientation is a constructor argument here, so each case builds its own keyboard. The
        // key width is left at its default of 16, on which the table's positions depend.
        MyMidiKeyboardComponent keyboard (state, c.orientation);
        keyboard.setScrollButtonsVisible (false);
        keyboard.setAvailableRange (48, 71);
        const bool horizontal = c.orientation == 0;
        // The side along the keys is 300 pixels, more than the 224 they need, which leaves room
        // for the cases that must miss every key. The other side is 100.
        Window window (keyboard, horizontal ? 300 : 100, horizontal ? 100 : 300);

        EXPECT_EQ (keyboard.getNoteAndVelocityAtPosition ({ c.x, c.y }).note, c.note);
    }
}

// Velocity grows with the distance down the key: y = 50 of 100 gives 0.5, times the setting 0.8 is
// 0.4. The x of 22 lies on D (16 to 32) between its black neighbours, which end at 20.48 and begin
// at 27.52, so D is hit at both heights used.
TEST (KeyboardMouse, AClickHalfwayDownAWhiteKeyPlaysHalfTheVelocity)
{
    MyMidiKeyboardState state;
    Recorder recorder;
    state.addListener (&recorder);
    MyMidiKeyboardComponent keyboard (state, 0);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setAvailableRange (48, 71);
    Window window (keyboard, 300, 100);
    keyboard.setVelocity (0.8f, true);

    FakeMouse mouse (keyboard);
    mouse.press ({ 22.0f, 50.0f });
    ASSERT_EQ (recorder.events.size(), 1u);
    EXPECT_TRUE (recorder.events[0].on);
    EXPECT_EQ (recorder.events[0].note, 50);
    EXPECT_NEAR (recorder.events[0].velocity, 0.4f, 1e-5f);
    EXPECT_TRUE (state.isNoteOn (1, 50));

    mouse.release ({ 22.0f, 50.0f });
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_FALSE (recorder.events[1].on);
    EXPECT_FALSE (state.isNoteOn (1, 50));

    // Without the mouse position: the velocity setting itself.
    keyboard.setVelocity (0.8f, false);
    // Close to the top edge on purpose: if the position still counted, this click would give about
    // 0.05 * 0.8 = 0.04 instead of 0.8. Its note-on is event 2, after the press and release above.
    mouse.click ({ 22.0f, 5.0f });
    EXPECT_NEAR (recorder.events[2].velocity, 0.8f, 1e-5f);
    state.removeListener (&recorder);
}

TEST (KeyboardMouse, APressOnAKeyCoveredByAnotherComponentPlaysNothing)
{
    MyMidiKeyboardState state;
    MyMidiKeyboardComponent keyboard (state, 0);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setAvailableRange (48, 71);
    Window window (keyboard, 300, 100);
    juce::Component cover;
    window.top.addAndMakeVisible (cover);
    // Covers x from 0 to 40: the C, the D and half of the E. The press at 20 would play D (50)
    // without it, while the G at 64 to 80 stays free.
    cover.setBounds (0, 0, 40, 100);

    FakeMouse mouse (keyboard);
    mouse.press ({ 20.0f, 90.0f });
    // The mask 0xffff asks about all sixteen channels, so a note started on an unexpected channel
    // would be noticed too.
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 50));
    mouse.release ({ 20.0f, 90.0f });

    mouse.press ({ 70.0f, 90.0f }); // the G is not covered
    EXPECT_TRUE (state.isNoteOn (1, 55));
    mouse.release ({ 70.0f, 90.0f });
}

TEST (KeyboardScrolling, TheScrollButtonsMoveByOctaves)
{
    MyMidiKeyboardState state;
    // Each step lands on a C. Down goes to the nearest one below the current key, so 25 gives 24
    // but 24 gives 12; up goes to the next one above, so 25 gives 36 and 48 gives 60. At 0 there
    // is nothing below and the view stays.
    const struct Case { int from; bool up; int to; } cases[] = {
        { 0, false, 0 },
        { 25, false, 24 },
        { 24, false, 12 },
        { 25, true, 36 },
        { 48, true, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.from) + (c.up ? " up" : " down"));
        MyMidiKeyboardComponent keyboard (state, 0);
        keyboard.setSize (200, 60);
        keyboard.setLowestVisibleKey (c.from);
        // Checks the starting point first, since a position the keyboard had adjusted would make
        // the expected target meaningless.
        ASSERT_EQ (keyboard.getLowestVisibleKey(), c.from);

        auto* button = c.up ? keyboard.getScrollUpButton() : keyboard.getScrollDownButton();
        button->triggerClick();
        // triggerClick only posts a message, so the scroll happens once the message loop runs. The
        // loop is pumped until the target is reached or the limit runs out.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return keyboard.getLowestVisibleKey() == c.to; }, 2000));
        EXPECT_EQ (keyboard.getLowestVisibleKey(), c.to);
    }
}

TEST (KeyboardScrolling, AKeyWidthThatIsNoFiniteNumberIsIgnoredAndTheWheelStillScrolls)
{
    MyMidiKeyboardState state;
    MyMidiKeyboardComponent keyboard (state, 0);
    keyboard.setSize (200, 60);
    // Differs from the default of 16, so the checks below tell a refused width (still 20) from one
    // that was reset to the default.
    keyboard.setKeyWidth (20.0f);
    keyboard.setLowestVisibleKey (48);

    for (const float width : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f })
    {
        SCOPED_TRACE (width);
        keyboard.setKeyWidth (width);
        EXPECT_EQ (keyboard.getKeyWidth(), 20.0f);

        // A wheel event with no movement along the keyboard leaves it where it is.
        FakeMouse (keyboard).wheel ({ 10.0f, 10.0f }, 0.0f);
        EXPECT_EQ (keyboard.getLowestVisibleKey(), 48);
    }
}

TEST (KeyboardScrolling, ButtonsShowOnlyWhereTheKeyboardCanMove)
{
    MyMidiKeyboardState state;
    MyMidiKeyboardComponent keyboard (state, 0);
    keyboard.setSize (200, 60);

    // Key 0 is the start of the full range, so only the way up is open; at 48 there are keys on
    // both sides.
    keyboard.setLowestVisibleKey (0);
    EXPECT_FALSE (keyboard.getScrollDownButton()->isVisible());
    EXPECT_TRUE (keyboard.getScrollUpButton()->isVisible());
    EXPECT_EQ (keyboard.getScrollDownButton()->getWidth(), 12);

    keyboard.setLowestVisibleKey (48);
    EXPECT_TRUE (keyboard.getScrollDownButton()->isVisible());

    // The whole range fits: back to its start, no buttons.
    keyboard.setAvailableRange (48, 59);
    // Notes 48 to 59 are seven white keys, 7 * 16 = 112 pixels, which fit into the 200 available.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48);
    EXPECT_FALSE (keyboard.getScrollDownButton()->isVisible());
    EXPECT_FALSE (keyboard.getScrollUpButton()->isVisible());

    keyboard.setAvailableRange (0, 127);
    keyboard.setScrollButtonsVisible (false);
    // After the range is widened and the buttons are switched off, the view is expected at 0, not
    // at the 48 it showed before. The up button stays hidden although there are far more keys than
    // fit, because the setting outranks the room to scroll.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 0);
    EXPECT_FALSE (keyboard.getScrollUpButton()->isVisible());
}

TEST (KeyboardComputerKeys, TheDefaultMapPlaysFromTheKeyMapOctave)
{
    // The note is octave * 12 plus the key's offset in the map: 'a' is 0, 'w' 1, 'k' 12, 'p' 15
    // and ';' 16. So 'p' in octave 5 gives 60 + 15 = 75.
    const struct Case { int keyCode; int octave; int note; } cases[] = {
        { 'a', 6, 72 },   // the typed character, as on Linux
        { 'A', 6, 72 },   // the key's code, as elsewhere
        { 'w', 6, 73 },
        { 'k', 6, 84 },
        { ';', 6, 88 },
        { 'a', 4, 48 },
        { 'p', 5, 75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (1, (char) c.keyCode) + " octave " + std::to_string (c.octave));
        // A new state for each case, so a note left on by one cannot satisfy the check of the
        // next.
        MyMidiKeyboardState state;
        KeyTestKeyboard keyboard (state, 0);
        keyboard.setKeyPressBaseOctave (c.octave);

        EXPECT_TRUE (keyboard.keyPressed (juce::KeyPress (c.keyCode, 0, 0)));

        // Letters are stored in upper case; others as they are.
        const int stored = c.keyCode >= 'a' && c.keyCode <= 'z' ? c.keyCode - 'a' + 'A' : c.keyCode;
        // keyPressed above only has to report the key as mapped; the note is checked after
        // keyStateChanged, which compares the map with this set.
        keyboard.downKeys = { stored };
        EXPECT_TRUE (keyboard.keyStateChanged (true));
        EXPECT_TRUE (state.isNoteOn (1, c.note));
        EXPECT_FALSE (keyboard.keyStateChanged (true)) << "a key held down plays once";

        keyboard.downKeys.clear();
        // With the set empty the key counts as released, and the true result says that this call
        // ended a note.
        EXPECT_TRUE (keyboard.keyStateChanged (false));
        EXPECT_FALSE (state.isNoteOn (1, c.note));
    }

    MyMidiKeyboardState state;
    KeyTestKeyboard keyboard (state, 0);
    // False tells JUCE the key was not used, so it can be offered to other components. After
    // clearKeyMappings the same holds for 'a'.
    EXPECT_FALSE (keyboard.keyPressed (juce::KeyPress ('z', 0, 0)));
    keyboard.clearKeyMappings();
    EXPECT_FALSE (keyboard.keyPressed (juce::KeyPress ('a', 0, 0)));
}

// The note-off has to go out while the old channel is still set; sent after the change it would go
// to channel 3 and leave the note sounding on channel 1.
TEST (KeyboardComputerKeys, ChangingTheChannelReleasesAHeldKeyOnTheOldChannelFirst)
{
    MyMidiKeyboardState state;
    Recorder recorder;
    state.addListener (&recorder);
    KeyTestKeyboard keyboard (state, 0);

    keyboard.downKeys = { 'A' };
    keyboard.keyStateChanged (true);
    keyboard.setMidiChannel (3);

    // Exactly two events: the note-on and its note-off, both before any note on the new channel.
    // The held key is not played again on channel 3.
    ASSERT_EQ (recorder.events.size(), 2u);
    EXPECT_FALSE (recorder.events[1].on);
    EXPECT_EQ (recorder.events[1].channel, 1);
    EXPECT_EQ (keyboard.getMidiChannel(), 3);

    keyboard.setMidiChannel (40);
    // Channels run from 1 to 16, and a number above that is limited to 16 rather than ignored.
    EXPECT_EQ (keyboard.getMidiChannel(), 16);
    state.removeListener (&recorder);
}

//==============================================================================
TEST (SkinnedKeyboard, SustainHoldsNotesAndReleasesThemLastFirst)
{
    MyMidiKeyboardState state;
    MyKeyboardComponent keyboard (state, 0);
    OwnerRecorder owner;
    // The keyboard already hears the state's notes without being added as a listener here; only
    // the owner has to be set.
    keyboard.SetOwner (&owner);
    keyboard.SetSustain (true);

    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 64, 1.0f);
    state.noteOff (1, 60, 0.0f);
    state.noteOff (1, 64, 0.0f);

    // The state has ended both notes, but the owner has not been told: under sustain the keyboard
    // keeps them in its held list, which the next two checks read, once by note number on any
    // channel and once by channel and note.
    EXPECT_EQ (owner.calls, (std::vector<std::string> { "on 1 60", "on 1 64" }));
    EXPECT_TRUE (keyboard.IsNoteNumberHeld (60));
    EXPECT_TRUE (keyboard.IsNoteHeld (1, 64));

    keyboard.SetSustain (false);
    EXPECT_EQ (owner.calls, (std::vector<std::string> { "on 1 60", "on 1 64", "off 1 64", "off 1 60" }));
    EXPECT_EQ (keyboard.GetNumHeldNotes(), 0);
    // The owner is declared after the keyboard and so is destroyed first. Clearing the pointer
    // keeps the keyboard from being left with an owner that no longer exists.
    keyboard.SetOwner (nullptr);
}

// Follows a note through the held list: it enters only while there is an owner or sustain, is
// found under its own channel only, and leaves with a note-off on that channel.
TEST (SkinnedKeyboard, OwnerReportsAndHeldNotesFollowTheRules)
{
    MyMidiKeyboardState state;
    MyKeyboardComponent keyboard (state, 0);

    // No owner and no sustain: nothing is held.
    state.noteOn (1, 60, 1.0f);
    EXPECT_FALSE (keyboard.IsNoteNumberHeld (60));
    state.noteOff (1, 60, 0.0f);

    OwnerRecorder owner;
    keyboard.SetOwner (&owner);
    state.noteOn (1, 60, 1.0f);
    EXPECT_TRUE (keyboard.IsNoteHeld (1, 60));
    EXPECT_FALSE (keyboard.IsNoteHeld (2, 60));

    // A note-off on channel 2 for a note held on channel 1: the state has no
    // channel-2 bit, so nothing is reported; called directly, it reaches the
    // owner and removes nothing.
    keyboard.handleNoteOff (nullptr, 2, 60, 0.0f);
    EXPECT_EQ (owner.calls, (std::vector<std::string> { "on 1 60", "off 2 60" }));
    EXPECT_TRUE (keyboard.IsNoteHeld (1, 60));

    state.noteOff (1, 60, 0.0f);
    EXPECT_FALSE (keyboard.IsNoteNumberHeld (60));
    keyboard.SetOwner (nullptr);
}

TEST (SkinnedKeyboard, NoteOnVelocityBytesAreNeverZero)
{
    // The velocity is scaled to 127, rounded and kept within 1 to 127: 0.5 gives 63.5, so 64, and
    // 0.001 gives 0.127, which would round to 0 and is raised to 1. The lower limit matters
    // because MIDI reads a note-on with velocity 0 as a note-off.
    const struct Case { float velocity; int byte; } cases[] = {
        { 0.0f, 1 }, { 0.001f, 1 }, { 0.5f, 64 }, { 1.0f, 127 }, { 2.0f, 127 }, { -1.0f, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) MyKeyboardComponent::NoteOnVelocityByte (c.velocity), c.byte) << c.velocity;
}

TEST (SkinnedKeyboard, KeyLettersLabelsAndMappedRange)
{
    MyMidiKeyboardState state;
    MyKeyboardComponent keyboard (state, 0);
    // With no mapping set, the lowest (128) lies above the highest (0), which marks the range as
    // empty. The default letters that the computer-key tests play are not counted here.
    EXPECT_EQ (keyboard.GetLowestMappedNote(), 128);
    EXPECT_EQ (keyboard.GetHighestMappedNote(), 0);

    keyboard.SetKeyMapping (juce::KeyPress ('q', 0, 0), 3);
    keyboard.SetKeyMapping (juce::KeyPress ('r', 0, 0), 9);
    EXPECT_EQ (keyboard.GetLowestMappedNote(), 3);
    EXPECT_EQ (keyboard.GetHighestMappedNote(), 9);
    // Takes the note, not the key. Removing the top note must lower the highest one to what
    // remains, here 3.
    keyboard.RemoveKeyMapping (9);
    EXPECT_EQ (keyboard.GetHighestMappedNote(), 3);

    keyboard.SetKeyLabel (60, "Kick");
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "Kick");
    EXPECT_EQ (keyboard.getWhiteNoteText (62), "") << "no note names on the skinned keyboard";
    keyboard.RemoveKeyLabel (60);
    EXPECT_EQ (keyboard.getWhiteNoteText (60), "");
}

TEST (SkinnedKeyboard, ASkinSetsShapesAndColoursAndHidesArrowsItDoesNotAskFor)
{
    // Builds one skin entry: a child tree named after the entry, with a single property holding
    // its value.
    const auto entry = [] (const char* name, const char* property, const juce::var& value)
    {
        juce::ValueTree e (name);
        e.setProperty (property, value, nullptr);
        return e;
    };

    juce::ValueTree shapes ("Shapes");
    shapes.appendChild (entry ("whiteKeyWidth", "wkwidth", 20.0), nullptr);
    shapes.appendChild (entry ("blackKeyWidthRatio", "bkwr", 0.5), nullptr);
    shapes.appendChild (entry ("scrollbuttonWidth", "sbw", 0), nullptr); // not above zero: ignored
    juce::ValueTree colours ("ColorsOnlyUsedInColorOnlyMode");
    colours.appendChild (entry ("whiteNotecolor", "wncolor", "ff102030"), nullptr);
    juce::ValueTree both ("ColorsUsedWithSkinOrColorMode");
    both.appendChild (entry ("playOverlayColor", "playcolor", "80ff0000"), nullptr);

    juce::ValueTree sections ("Sections");
    sections.appendChild (shapes, nullptr);
    sections.appendChild (colours, nullptr);
    sections.appendChild (both, nullptr);
    juce::ValueTree tree ("skin");
    tree.setProperty ("ID", juce::Uuid().toString(), nullptr);
    tree.appendChild (sections, nullptr);

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (tree));

    MyMidiKeyboardState state;
    MyKeyboardComponent keyboard (state, 0);
    keyboard.setSize (200, 60);
    // The buttons must be on before the skin is loaded, or the check that the skin turns them off
    // would prove nothing.
    ASSERT_TRUE (keyboard.getScrollButtonsVisible());
    keyboard.LoadSkin (skin);

    EXPECT_FALSE (keyboard.getScrollButtonsVisible()) << "no showArrowButtons entry";
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 20.0f);
    EXPECT_FLOAT_EQ (keyboard.getBlackNoteWidthProportion(), 0.5f);
    // Still the default of 12, because the entry's 0 was not taken over.
    EXPECT_EQ (keyboard.getScrollButtonWidth(), 12);
    // Skin colours are hexadecimal text with alpha first: "ff102030" is opaque, and the overlay's
    // "80ff0000" is red at about half strength.
    EXPECT_EQ (keyboard.findColour (MyMidiKeyboardComponent::whiteNoteColourId).getARGB(), 0xff102030u);
    EXPECT_EQ (keyboard.findColour (MyMidiKeyboardComponent::blackNoteColourId).getARGB(), 0u) << "missing colours are transparent";
    EXPECT_EQ (keyboard.GetPlayOverlayColour().getARGB(), 0x80ff0000u);
    EXPECT_FALSE (keyboard.IsKeyImageMode()) << "no key pictures";
    EXPECT_TRUE (keyboard.isOpaque());
}
