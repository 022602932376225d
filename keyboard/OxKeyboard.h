#pragma once

#include "keyboard/BrenmarkKeyboardListener.h"
#include "keyboard/KeyboardNoteQueue.h"
#include "keyboard/MyKeyboardComponent.h"
#include "keyboard/MyMidiKeyboardState.h"
#include "widgets/OxComponent.h"

#include <atomic>
#include <vector>

class OxMidiMessageListener;

/** A note queued for or reported by an on-screen keyboard. */
struct KeyboardNoteEvent
{
    bool isNoteOn = false;
    int channel = 0;
    int note = 0;
    float velocity = 0.0f;
};

/** The on-screen keyboard the module creates with host entry 123: a control
    that owns a note state and the keyboard component drawing it.

    Notes come from three sides. The module queues note-ons and note-offs
    from any thread (entries 132, 133, 202): they are applied to the note
    state on the message thread and reported back with module messages 41
    and 42. Keys played with the mouse or mapped computer keys are reported
    with messages 39 and 40 and, when a MIDI-out sink is attached, sent to the
    processor as MIDI. Entry 134 releases notes at once on the message thread
    when nothing is waiting to be applied, and is queued otherwise (and on
    every other thread), so it keeps its place among the module's notes.

    The queue (KeyboardNoteQueue) takes notes from any thread without a lock
    and without allocating, so the module's audio thread never waits for the
    message thread, whatever that holds (the note state's lock while it
    paints, say). When it is full a note-on is dropped; note-offs,
    all-notes-offs and the reports of keys played on screen never are.
    Module messages caused by the user are sent from the message loop too,
    never from inside the note state's lock; they share the queue with the
    module's notes, so the module hears everything in order. Queued off the
    message thread, notes are picked up by a 20 ms timer (posting a message
    could allocate there).

    Channels outside 1..16, notes outside 0..127 and note-ons whose velocity
    is not a number are refused at the queue's door; other velocities are
    kept within 0..1 (a note-off's that is not a number becomes 0).
*/
class OxKeyboard : public juce::Component,
                   public OxComponent,
                   public juce::SettableTooltipClient,
                   public BrenmarkKeyboardListener,
                   public juce::CriticalSection
{
public:
    static constexpr int queueCapacity = 1024;

    /** Message thread. The owner may be null (a bare keyboard). */
    OxKeyboard (OxCore* owner, int orientation);
    ~OxKeyboard() override;

    MyKeyboardComponent& GetKeyboard() noexcept { return *keyboard; }
    MyMidiKeyboardState& GetState() noexcept { return state; }

    /** Any thread, without waiting or allocating: queues one note (see the
        class comment for what is refused; a note-on is dropped when the
        queue is full, a note-off never is). */
    void QueueNoteOn (int channel, int note, float velocity);
    void QueueNoteOff (int channel, int note, float velocity);

    /** Any thread: releases the notes of channel 1..16, or of every channel
        for 0 or less; a channel above 16 does nothing. On the message thread
        at once when nothing waits to be applied; otherwise queued (never
        dropped), so notes queued before it are applied first. */
    void AllNotesOff (int channel);

    /** Any thread: the note-ons and note-offs of the buffer whose notes lie
        in the incoming-note range (a note-on with velocity 0 is a note-off). */
    void QueueMidiBuffer (const juce::MidiBuffer& buffer);

    /** Message thread: applies the queued notes and sends the pending
        reports, in the order they came. A drain started from inside a module
        message of a running drain does nothing (the running one carries
        on); once the module has deleted the keyboard nothing more is applied
        or sent. */
    void DrainQueues();

    /** Message thread. Ten ARGB colours: white keys, black keys, separator
        lines, mouse-over, key-down, labels, black-key labels, scroll-button
        background, arrow, shadow. */
    void SetColours (const juce::uint32 colours[10]);

    /** Message thread: lowest and highest limited to 0..127, highest above
        lowest (126..127 at the top). */
    void SetNoteRange (int lowest, int highest);
    int GetLowestIncomingNote() const noexcept { return lowestNote.load(); }
    int GetHighestIncomingNote() const noexcept { return highestNote.load(); }

    /** The range rule of SetNoteRange, free of any keyboard. */
    static juce::Range<int> LimitNoteRange (int lowest, int highest) noexcept;

    /** Message thread: a, w, s, e, ... p for offsets 0 to 15. */
    void SetDefaultKeyMap();

    /** Message thread: where played notes go as MIDI (null: nowhere). */
    void SetMidiOutSink (OxMidiMessageListener* sink) noexcept { midiOutSink.store (sink); }
    OxMidiMessageListener* GetMidiOutSink() const noexcept { return midiOutSink.load(); }

    //==============================================================================
    // OxComponent
    void handleAsyncUpdate() override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "keyboard"; }
    void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners) override;
    bool AcceptsMouse() override { return true; }

    // juce::Component
    void resized() override;

    // BrenmarkKeyboardListener: the thread that changed the note state, its lock held.
    void KeyboardNoteOn (MyMidiKeyboardState* source, int channel, int note, float velocity) override;
    void KeyboardNoteOff (MyMidiKeyboardState* source, int channel, int note, float velocity) override;

private:
    class DrainTimer : public juce::Timer
    {
    public:
        explicit DrainTimer (OxKeyboard& k) : keyboard (k) {}
        void timerCallback() override { keyboard.DrainQueues(); }

    private:
        OxKeyboard& keyboard;
    };

    void queue (KeyboardNoteQueue::Kind kind, int channel, int note, float velocity);
    void apply (const KeyboardNoteQueue::Event& event);
    void sendModuleMessage (int code, int a, int b, int c);
    void report (bool isNoteOn, int channel, int note, float velocity);

    MyMidiKeyboardState state;
    std::unique_ptr<MyKeyboardComponent> keyboard;
    std::atomic<OxMidiMessageListener*> midiOutSink { nullptr };
    std::atomic<int> lowestNote { 0 }, highestNote { 127 };
    bool applyingQueuedNoteOn = false, applyingQueuedNoteOff = false;

    KeyboardNoteQueue notes { queueCapacity };
    std::vector<KeyboardNoteQueue::Event> draining; // message thread
    bool drainRunning = false;                      // message thread
    DrainTimer drainTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (OxKeyboard)
};
