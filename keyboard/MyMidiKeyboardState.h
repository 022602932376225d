#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

class MyMidiKeyboardState;

/** Hears every note-on and note-off a note state accepts. Called on the
    thread that changed the state, with the state's lock held. */
class MyMidiKeyboardStateListener
{
public:
    virtual ~MyMidiKeyboardStateListener() = default;
    virtual void handleNoteOn (MyMidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) = 0;
    virtual void handleNoteOff (MyMidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) = 0;
};

/** Which of the 128 notes are on for which of the 16 channels of one
    on-screen keyboard, with a count per note of accepted note-ons not yet
    matched by a note-off.

    A note counts as on while its channel bit is set. A note-off acts only on
    a note whose channel bit is set and whose count is positive, so two
    note-ons of one note need two note-offs before the count is back at zero,
    while the first note-off already turns the key off.

    Any thread may change it; one recursive lock guards the changes and the
    listener list, and listeners are called with it held (last added first).
    The queries read one note's mask without the lock.
*/
class MyMidiKeyboardState
{
public:
    MyMidiKeyboardState();

    /** Any thread; takes the state's lock. Velocity 0..1. */
    void noteOn (int midiChannel, int midiNoteNumber, float velocity);
    void noteOff (int midiChannel, int midiNoteNumber, float velocity);

    /** Any thread; takes the state's lock. Channel 1..16 releases that
        channel's notes; 0 or less releases every channel and clears every
        mask and count. */
    void allNotesOff (int midiChannel);

    /** Any thread, lock-free. */
    bool isNoteOn (int midiChannel, int midiNoteNumber) const noexcept;
    bool isNoteOnForChannels (int midiChannelMask, int midiNoteNumber) const noexcept;

    /** Any thread, lock-free: accepted note-ons of a note not yet matched
        by a note-off (0 for a note outside 0..127). */
    int getNoteCount (int midiNoteNumber) const noexcept;

    /** Any thread; take the state's lock. */
    void addListener (MyMidiKeyboardStateListener* listener);
    void removeListener (MyMidiKeyboardStateListener* listener);

    /** The state's lock (recursive). */
    const juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    void noteOffLocked (int midiChannel, int midiNoteNumber, float velocity);

    juce::CriticalSection lock;
    std::atomic<uint16_t> noteStates[128];
    std::atomic<int> noteCounts[128];
    juce::Array<MyMidiKeyboardStateListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (MyMidiKeyboardState)
};
