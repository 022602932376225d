#pragma once

class MyMidiKeyboardState;

/** How a keyboard component reports the notes played and released on it to
    its owner. Called on the thread that changed the note state, with the
    state's lock held. */
class BrenmarkKeyboardListener
{
public:
    virtual ~BrenmarkKeyboardListener() = default;
    virtual void KeyboardNoteOn (MyMidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) = 0;
    virtual void KeyboardNoteOff (MyMidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) = 0;
};
