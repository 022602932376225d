/*
 * Keeps a 16-bit channel mask and a count for each of the 128 notes, and tells the listeners about
 * each accepted change before the lock is released. noteOff and allNotesOff both end in
 * noteOffLocked, which expects its caller to hold the lock. The queries read the atomics without
 * the lock, so they may see a note whose mask has already changed while its count has not.
 */
#include "keyboard/MyMidiKeyboardState.h"

namespace
{
bool isValidNote (int note) noexcept
{
    return note >= 0 && note < 128;
}

// Channel 1 is bit 0 and channel 16 is bit 15, so channel 10 gives 1 << 9 = 0x200. Another channel
// gives 0, which sets nothing and matches nothing.
uint16_t channelBit (int channel) noexcept
{
    return channel >= 1 && channel <= 16 ? (uint16_t) (1u << (channel - 1)) : (uint16_t) 0;
}
} // namespace

MyMidiKeyboardState::MyMidiKeyboardState()
{
    for (int note = 0; note < 128; ++note)
    {
        noteStates[note].store (0);
        noteCounts[note].store (0);
    }
}

void MyMidiKeyboardState::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    if (! isValidNote (midiNoteNumber))
        return;

    // A repeated note-on is counted again; a channel outside 1..16 sets no bit.
    noteCounts[midiNoteNumber].fetch_add (1);
    // The load and the store are two separate steps. The lock keeps another writer from changing
    // the mask between them, which would lose a channel bit.
    noteStates[midiNoteNumber].store ((uint16_t) (noteStates[midiNoteNumber].load() | channelBit (midiChannel)));

    // Counting down lets a listener remove itself from its callback without another one being
    // skipped.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->handleNoteOn (this, midiChannel, midiNoteNumber, velocity);
}

void MyMidiKeyboardState::noteOff (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);
    noteOffLocked (midiChannel, midiNoteNumber, velocity);
}

void MyMidiKeyboardState::noteOffLocked (int midiChannel, int midiNoteNumber, float velocity)
{
    if (! isValidNote (midiNoteNumber) || noteCounts[midiNoteNumber].load() <= 0)
        return;

    const auto bit = channelBit (midiChannel);
    const auto mask = noteStates[midiNoteNumber].load();

    // This also stops a channel outside 1..16, whose bit is 0.
    if ((mask & bit) == 0)
        return;

    noteStates[midiNoteNumber].store ((uint16_t) (mask & ~bit));

    // The bit is already cleared here but the count is not yet lowered: a listener asking isNoteOn
    // gets false, while getNoteCount still includes the note.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->handleNoteOff (this, midiChannel, midiNoteNumber, velocity);

    noteCounts[midiNoteNumber].fetch_sub (1);
}

void MyMidiKeyboardState::allNotesOff (int midiChannel)
{
    const juce::ScopedLock sl (lock);

    if (midiChannel <= 0)
    {
        // Each call takes the lock again, which works because it is recursive. Going through the
        // channels first gives the listeners a note-off for each bit still set; the clearing below
        // is silent.
        for (int channel = 1; channel <= 16; ++channel)
            allNotesOff (channel);

        // The only place where counts left by unmatched note-ons go.
        for (int note = 0; note < 128; ++note)
        {
            noteStates[note].store (0);
            noteCounts[note].store (0);
        }

        return;
    }

    for (int note = 0; note < 128; ++note)
        noteOffLocked (midiChannel, note, 0.0f);
}

bool MyMidiKeyboardState::isNoteOn (int midiChannel, int midiNoteNumber) const noexcept
{
    return isValidNote (midiNoteNumber) && (noteStates[midiNoteNumber].load() & channelBit (midiChannel)) != 0;
}

// The mask has the layout of channelBit, so 0x0003 asks for channel 1 or channel 2.
bool MyMidiKeyboardState::isNoteOnForChannels (int midiChannelMask, int midiNoteNumber) const noexcept
{
    return isValidNote (midiNoteNumber) && (noteStates[midiNoteNumber].load() & midiChannelMask) != 0;
}

int MyMidiKeyboardState::getNoteCount (int midiNoteNumber) const noexcept
{
    return isValidNote (midiNoteNumber) ? noteCounts[midiNoteNumber].load() : 0;
}

void MyMidiKeyboardState::addListener (MyMidiKeyboardStateListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.addIfNotAlreadyThere (listener);
}

void MyMidiKeyboardState::removeListener (MyMidiKeyboardStateListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeFirstMatchingValue (listener);
}
