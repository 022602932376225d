// The host object: the on-screen keyboard entries (123 to 143, 201 and 202).
//
// Setters called off the message thread are carried out there later,
// looking the keyboard up again; texts are copied before. Queueing notes
// (132, 133, 202), releasing notes (134) and the queries (131, 143) act at
// once on the calling thread, which may be the module's audio thread: they
// find the keyboard without a lock (it cannot go meanwhile), neither wait
// nor allocate, and check what the module passes (OxKeyboard). Off the
// message thread entry 134 is queued like a note-off. An id that names no
// keyboard makes an entry do nothing (queries give 0).

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "keyboard/OxKeyboard.h"

#include <array>

namespace
{
// The change is kept by value and may run after the entry has returned, so what is passed here
// must capture its values too. A reference to an entry's argument would dangle by the time a
// posted change runs.
template <typename Function>
void changeKeyboard (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxKeyboard> (core, id, change);
}

// At once on the calling thread, under the registry lock.
template <typename Function>
void withKeyboard (OxCore* core, int id, Function use)
{
    // ReadWidget has to give an answer back, so the lambda returns true once use has run and the
    // result is dropped. An entry built on this helper therefore cannot tell an unknown id from a
    // known one. Holding use by reference is fine only because the call is over before ReadWidget
    // returns.
    WidgetEntries::ReadWidget<OxKeyboard> (core, id, false, [&use] (OxKeyboard& k) { use (k); return true; });
}
} // namespace

int OxHost::CreateKeyboard (ModuleControl* control, int orientation)                                // 123
{
    // Tested before the component is made, so a refused call builds nothing. The module gets -1 in
    // place of an id.
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    // The new keyboard is handed over with its unique_ptr, so nothing here owns it afterwards; the
    // module reaches it only through the id returned.
    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxKeyboard> (core, orientation), control);
}

void OxHost::SetKeyboardColours (int id, juce::uint32 whiteKeys, juce::uint32 blackKeys, juce::uint32 lines,
                                 juce::uint32 mouseOver, juce::uint32 keyDown, juce::uint32 labels,
                                 juce::uint32 blackKeyLabels, juce::uint32 buttonBackground,
                                 juce::uint32 arrow, juce::uint32 shadow)                           // 124
{
    // SetColours gets a bare pointer and can check neither the count nor the order, so the ten
    // entries must stay in the order it reads them. The lambda captures the array by value, which
    // carries all ten colours along with a posted change.
    const std::array<juce::uint32, 10> colours { whiteKeys, blackKeys, lines, mouseOver, keyDown, labels,
                                                 blackKeyLabels, buttonBackground, arrow, shadow };
    changeKeyboard (core, id, [colours] (OxKeyboard& k) { k.SetColours (colours.data()); });
}

void OxHost::SetKeyboardKeySizes (int id, float keyWidth, float blackKeyWidthRatio, float blackKeyLengthRatio) // 125
{
    // All three sizes travel in one change, so the keyboard is not painted with the new key width
    // and the old ratios. The black key sizes are proportions of the white key: a width of 20 with
    // a ratio of 0.7 makes black keys 14 wide.
    changeKeyboard (core, id, [=] (OxKeyboard& k)
    {
        k.GetKeyboard().setKeyWidth (keyWidth);
        k.GetKeyboard().setBlackNoteWidthProportion (blackKeyWidthRatio);
        k.GetKeyboard().setBlackNoteLengthProportion (blackKeyLengthRatio);
    });
}

void OxHost::SetKeyboardNoteRange (int id, int lowest, int highest)                                 // 126
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.SetNoteRange (lowest, highest); });
}

void OxHost::SetKeyboardScrollButtonsVisible (int id, bool visible)                                 // 127
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setScrollButtonsVisible (visible); });
}

void OxHost::SetKeyboardScrollButtonWidth (int id, int pixels)                                      // 128
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setScrollButtonWidth (pixels); });
}

void OxHost::SetKeyboardVelocity (int id, float velocity, bool fromMousePosition)                   // 129
{
    // JUCE limits the velocity to 0..1. With fromMousePosition it becomes a factor on the velocity
    // taken from where the key is struck: 0.8 here and 0.5 from the position play 0.4. Without it,
    // every click plays the velocity given.
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setVelocity (velocity, fromMousePosition); });
}

void OxHost::SetKeyboardMidiChannel (int id, int channel)                                           // 130
{
    // JUCE counts channels from 1 to 16 here, not from 0. A change of channel first releases the
    // keys held on the component, so that their note-offs still go out on the old channel.
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setMidiChannel (channel); });
}

bool OxHost::IsKeyboardNoteOn (int id, int channel, int note)                                       // 131
{
    return WidgetEntries::ReadWidget<OxKeyboard> (core, id, false, [=] (OxKeyboard& k)
    {
        // The state is kept per channel: note 60 held on channel 2 answers false when asked about
        // channel 1. An unknown id also answers false, just like a key that is up.
        return k.GetState().isNoteOn (channel, note);
    });
}

void OxHost::KeyboardNoteOn (int id, int channel, int note, float velocity)                         // 132
{
    withKeyboard (core, id, [=] (OxKeyboard& k) { k.QueueNoteOn (channel, note, velocity); });
}

void OxHost::KeyboardNoteOff (int id, int channel, int note, float velocity)                        // 133
{
    withKeyboard (core, id, [=] (OxKeyboard& k) { k.QueueNoteOff (channel, note, velocity); });
}

void OxHost::KeyboardAllNotesOff (int id, int channel)                                              // 134
{
    withKeyboard (core, id, [=] (OxKeyboard& k) { k.AllNotesOff (channel); });
}

void OxHost::SetKeyboardKeyLabel (int id, int note, const char* text)                               // 135
{
    // The lambda holds this copy and not the pointer, because a posted change runs when the
    // module's text may already be gone.
    const auto label = WidgetEntries::ModuleText (text);
    changeKeyboard (core, id, [note, label] (OxKeyboard& k) { k.GetKeyboard().SetKeyLabel (note, label); });
}

void OxHost::RemoveKeyboardKeyLabel (int id, int note)                                              // 136
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().RemoveKeyLabel (note); });
}

void OxHost::ClearKeyboardKeyLabels (int id)                                                        // 137
{
    changeKeyboard (core, id, [] (OxKeyboard& k) { k.GetKeyboard().ClearKeyLabels(); });
}

void OxHost::SetKeyboardKeyMapping (int id, int keyCode, int noteOffset)                            // 138
{
    // The key press has no modifiers and no text character, so the mapping is for the plain key;
    // JUCE ignores the character in a comparison when one side has none.
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().SetKeyMapping (juce::KeyPress (keyCode, 0, 0), noteOffset); });
}

void OxHost::RemoveKeyboardKeyMapping (int id, int noteOffset)                                      // 139
{
    // Removal goes by the note offset, not by the key code, so the module must pass the offset it
    // used in entry 138.
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().RemoveKeyMapping (noteOffset); });
}

void OxHost::SetKeyboardKeyMapOctave (int id, int octave)                                           // 140
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().SetKeyPressBaseOctave (octave); });
}

void OxHost::SetKeyboardShowKeyLetters (int id, bool show)                                          // 141
{
    // The flag is a plain field and assigning it redraws nothing, hence the explicit repaint. Both
    // steps belong on the message thread, where the component is painted.
    changeKeyboard (core, id, [=] (OxKeyboard& k)
    {
        k.GetKeyboard().showKeyLetters = show;
        k.GetKeyboard().repaint();
    });
}

void OxHost::SetKeyboardMiddleCOctave (int id, int octave)                                          // 142
{
    // Only the octave number in the note names changes, not the notes played: note 60 is shown as
    // C3 with 3 and as C4 with 4.
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setOctaveForMiddleC (octave); });
}

int OxHost::GetKeyboardMiddleCOctave (int id)                                                       // 143
{
    // 0 is also a possible octave, so the answer does not show whether the id was known. After a
    // posted entry 142 the old octave is still returned until that change has run.
    return WidgetEntries::ReadWidget<OxKeyboard> (core, id, 0, [] (OxKeyboard& k)
    {
        return k.GetKeyboard().getOctaveForMiddleC();
    });
}

void OxHost::SetKeyboardOrientation (int id, int orientation)                                       // 201
{
    changeKeyboard (core, id, [=] (OxKeyboard& k) { k.GetKeyboard().setOrientation (orientation); });
}

void OxHost::FeedKeyboardMidi (int id, const juce::MidiBuffer* midi)                                // 202
{
    if (midi == nullptr)
        return;

    // The buffer is captured as a pointer, without a copy, because withKeyboard finishes before
    // the entry returns. Through changeKeyboard the pointer could outlive the module's buffer.
    withKeyboard (core, id, [midi] (OxKeyboard& k) { k.QueueMidiBuffer (*midi); });
}
