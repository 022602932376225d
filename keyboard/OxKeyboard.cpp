/*
 * Brings notes from the module, from MIDI buffers and from keys played on screen into one queue,
 * and works it off on the message thread. DrainQueues takes the waiting events in batches and
 * hands them to apply, which changes the note state, sends a module message, or both. Changes of
 * the note state come back through KeyboardNoteOn and KeyboardNoteOff. Two flags mark the changes
 * the drain itself makes, so that these are not sent out and reported a second time as played
 * keys.
 */
#include "keyboard/OxKeyboard.h"

#include "core/formats/VarConversion.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxMidiMessageListener.h"

#include <cmath>

namespace
{
enum ModuleMessageCode
{
    keyPlayedOnScreen = 39,
    keyReleasedOnScreen = 40,
    queuedNoteOnApplied = 41,
    queuedNoteOffApplied = 42
};

constexpr int drainIntervalMs = 20;

// Scales 0..1 to a MIDI data byte with rounding: 0.25 gives 31.75 and so 32. The limit keeps the
// result within seven bits.
juce::uint8 velocityByte (float velocity) noexcept
{
    return (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
}

bool isChannel (int channel) noexcept
{
    return channel >= 1 && channel <= 16;
}

bool isNote (int note) noexcept
{
    return note >= 0 && note < 128;
}
} // namespace

OxKeyboard::OxKeyboard (OxCore* ownerCore, int orientation)
    : OxComponent (ownerCore, this)
{
    // Reserved once for a full queue plus the table places, so a batch up to that size does not
    // make the vector grow.
    draining.reserve ((size_t) (notes.GetCapacity() + KeyboardNoteQueue::tablePlaces));

    keyboard = std::make_unique<MyKeyboardComponent> (state, orientation);
    setWantsKeyboardFocus (false);
    addAndMakeVisible (*keyboard);

    // A module keyboard has no computer keys until the module maps some.
    keyboard->clearKeyMappings();
    keyboard->SetOwner (this);
    drainTimer.startTimer (drainIntervalMs);
}

OxKeyboard::~OxKeyboard()
{
    // The order matters. The timer stops first, as its callback drains into the members taken down
    // below. The note state holds a plain pointer to the component, so the listener must be
    // removed before the component is deleted; removing it takes the state's lock and so waits for
    // a callback still running on another thread.
    drainTimer.stopTimer();
    keyboard->SetOwner (nullptr);
    state.removeListener (keyboard.get());
    keyboard.reset();
}

//==============================================================================
juce::Range<int> OxKeyboard::LimitNoteRange (int lowest, int highest) noexcept
{
    lowest = juce::jlimit (0, 127, lowest);
    highest = juce::jlimit (0, 127, highest);

    if (highest <= lowest)
        highest = lowest + 1;

    // Equal notes are spread to two keys: 60 and 60 become 60..61. With 127 and 127 the highest
    // would be 128, so the pair moves down to 126..127.
    if (highest > 127)
        return { 126, 127 };

    return { lowest, highest };
}

void OxKeyboard::SetNoteRange (int lowest, int highest)
{
    // The end of this range is itself a playable note, unlike the usual meaning of juce::Range.
    const auto range = LimitNoteRange (lowest, highest);
    lowestNote = range.getStart();
    highestNote = range.getEnd();
    keyboard->setAvailableRange (range.getStart(), range.getEnd());
}

void OxKeyboard::SetColours (const juce::uint32 colours[10])
{
    using K = MyMidiKeyboardComponent;
    const int ids[] = { K::whiteNoteColourId, K::blackNoteColourId, K::keySeparatorLineColourId,
                        K::mouseOverKeyOverlayColourId, K::keyDownOverlayColourId, K::textLabelColourId };

    // The first six colours pair with the ids by position, so both orders must change together.
    for (int i = 0; i < 6; ++i)
        keyboard->setColour (ids[i], juce::Colour (colours[i]));

    keyboard->blackKeyTextColour = juce::Colour (colours[6]);
    keyboard->setColour (K::upDownButtonBackgroundColourId, juce::Colour (colours[7]));
    keyboard->setColour (K::upDownButtonArrowColourId, juce::Colour (colours[8]));
    keyboard->setColour (K::shadowColourId, juce::Colour (colours[9]));
    repaint();
    keyboard->repaint();
}

void OxKeyboard::SetDefaultKeyMap()
{
    const char keys[] = "awsedftgyhujkolp";

    // A character's position is its offset: 'a' gives 0 and 'k' gives 12. The loop bound must
    // match the length of the string.
    for (int offset = 0; offset < 16; ++offset)
        keyboard->SetKeyMapping (juce::KeyPress (keys[offset], 0, 0), offset);
}

//==============================================================================
void OxKeyboard::queue (KeyboardNoteQueue::Kind kind, int channel, int note, float velocity)
{
    if (! notes.Push (kind, channel, note, velocity))
        return;

    // Off the message thread the drain timer picks the note up.
    if (IsMessageThread())
        triggerAsyncUpdate();
}

void OxKeyboard::QueueNoteOn (int channel, int note, float velocity)
{
    // The NaN test has to come before the limiting, because jlimit compares and would let a NaN
    // through.
    if (! isChannel (channel) || ! isNote (note) || std::isnan (velocity))
        return;

    queue (KeyboardNoteQueue::Kind::noteOn, channel, note, juce::jlimit (0.0f, 1.0f, velocity));
}

void OxKeyboard::QueueNoteOff (int channel, int note, float velocity)
{
    if (! isChannel (channel) || ! isNote (note))
        return;

    // A release with a NaN velocity is still queued, with velocity 0, since refusing it would
    // leave the key down.
    queue (KeyboardNoteQueue::Kind::noteOff, channel, note, std::isnan (velocity) ? 0.0f : juce::jlimit (0.0f, 1.0f, velocity));
}

void OxKeyboard::AllNotesOff (int channel)
{
    // Tested before the limiting below, which turns negative channels into 0, the note state's
    // value for every channel.
    if (channel > 16)
        return;

    channel = juce::jmax (0, channel);

    // At once only when it cannot overtake a note still waiting; the note
    // state's lock is taken on the message thread only.
    if (IsMessageThread() && ! drainRunning && notes.IsEmpty())
        state.allNotesOff (channel);
    else
        queue (KeyboardNoteQueue::Kind::allNotesOff, channel, 0, 0.0f);
}

void OxKeyboard::QueueMidiBuffer (const juce::MidiBuffer& buffer)
{
    const int lowest = lowestNote.load();
    const int highest = highestNote.load();

    for (const auto metadata : buffer)
    {
        // Note messages have three bytes. Shorter ones, such as program changes, are skipped
        // before data[2] is read.
        if (metadata.numBytes < 3)
            continue;

        const auto* data = metadata.data;
        // The high half of the status byte is the kind and the low half the channel counted from
        // 0: 0x93 is a note-on for channel 4.
        const int kind = data[0] & 0xf0;
        const int channel = (data[0] & 0x0f) + 1;
        const int note = data[1] & 0x7f;
        const int velocity = data[2] & 0x7f;

        if ((kind != 0x80 && kind != 0x90) || note < lowest || note > highest)
            continue;

        // Dividing by 127 is undone exactly by velocityByte: 64 becomes about 0.504 and then 64
        // again.
        if (kind == 0x90 && velocity > 0)
            QueueNoteOn (channel, note, (float) velocity / 127.0f);
        else
            QueueNoteOff (channel, note, (float) velocity / 127.0f);
    }
}

void OxKeyboard::handleAsyncUpdate()
{
    OxComponent::handleAsyncUpdate();
    DrainQueues();
}

void OxKeyboard::DrainQueues()
{
    jassert (IsMessageThread());

    // A module message below may lead back here (a note the module queues
    // from it and a message loop run inside it): the running drain applies it.
    if (drainRunning)
        return;

    // Besides keeping the order, this protects the batch: a nested drain would clear the vector
    // the loop below is walking through. The setter restores the flag on every way out.
    const juce::ScopedValueSetter<bool> running (drainRunning, true);

    // Applying a note may queue more on this thread: loop until none is left.
    for (;;)
    {
        draining.clear();
        // This takes the events out before the first of them is applied, so an empty queue does
        // not mean that all is done. That is why AllNotesOff looks at drainRunning as well.
        notes.TakeAll (draining);

        if (draining.empty())
            return;

        for (const auto& event : draining)
        {
            // The module deleted the keyboard from one of its messages: it
            // goes once this returns, and hears nothing more of it.
            if (IsRetired())
                return;

            apply (event);
        }
    }
}

void OxKeyboard::apply (const KeyboardNoteQueue::Event& event)
{
    using Kind = KeyboardNoteQueue::Kind;

    switch (event.kind)
    {
        case Kind::keyPlayed:
            sendModuleMessage (keyPlayedOnScreen, event.note, 0, 0);
            break;

        case Kind::keyReleased:
            sendModuleMessage (keyReleasedOnScreen, event.note, 0, 0);
            break;

        case Kind::noteOn:
            // The callback for this note clears the flag itself; the line after the call clears it
            // when no callback came.
            applyingQueuedNoteOn = true;
            state.noteOn (event.channel, event.note, event.velocity);
            applyingQueuedNoteOn = false;
            sendModuleMessage (queuedNoteOnApplied, event.note, velocityByte (event.velocity), event.channel);
            break;

        case Kind::noteOff:
            // The state ignores a release of a key that is not on, and then no callback comes. A
            // flag left set would swallow the next real key release. Message 42 is sent in either
            // case.
            applyingQueuedNoteOff = true;
            state.noteOff (event.channel, event.note, event.velocity);
            applyingQueuedNoteOff = false;
            sendModuleMessage (queuedNoteOffApplied, event.note, velocityByte (event.velocity), event.channel);
            break;

        case Kind::allNotesOff:
            // No flag is set here, so the releases this causes are reported like played keys. They
            // land in the queue and the next round of the drain loop sends them.
            state.allNotesOff (event.channel);
            break;
    }
}

void OxKeyboard::sendModuleMessage (int code, int a, int b, int c)
{
    if (owner == nullptr || IsRetired())
        return;

    auto* control = GetModuleControl();
    owner->CallModule ([&] (OxModule& module) { module.Message (control, code, 0.0, a, b, c, nullptr); });
}

//==============================================================================
void OxKeyboard::KeyboardNoteOn (MyMidiKeyboardState*, int channel, int note, float velocity)
{
    // Notes the drain applies are reported by message 41 only.
    if (applyingQueuedNoteOn && IsMessageThread())
    {
        applyingQueuedNoteOn = false;
        return;
    }

    // The pointer is loaded once, so the test and the call use the same sink. The MIDI message
    // goes out at once on the calling thread, while the report waits in the queue. Channel 3 gives
    // status 0x92.
    if (auto* sink = midiOutSink.load())
        sink->HandleMidiMessage (juce::MidiMessage (0x90 | ((channel - 1) & 0x0f), note & 0x7f,
                                                    MyKeyboardComponent::NoteOnVelocityByte (velocity)));

    report (true, channel, note, velocity);
}

void OxKeyboard::KeyboardNoteOff (MyMidiKeyboardState*, int channel, int note, float velocity)
{
    if (applyingQueuedNoteOff && IsMessageThread())
    {
        applyingQueuedNoteOff = false;
        return;
    }

    if (auto* sink = midiOutSink.load())
        sink->HandleMidiMessage (juce::MidiMessage (0x80 | ((channel - 1) & 0x0f), note & 0x7f, velocityByte (velocity)));

    report (false, channel, note, velocity);
}

// The separate kinds make the drain send only a message. Queued as noteOn or noteOff, the event
// would be applied to the note state again.
void OxKeyboard::report (bool isNoteOn, int channel, int note, float velocity)
{
    // Sent from the message loop, outside the note state's lock; never dropped.
    queue (isNoteOn ? KeyboardNoteQueue::Kind::keyPlayed : KeyboardNoteQueue::Kind::keyReleased,
           channel, note, velocity);
}

//==============================================================================
void OxKeyboard::LoadImages (SkinDescription& skin)
{
    keyboard->LoadSkin (skin);
}

void OxKeyboard::SetNormalizedValue (double proportion, bool, bool, bool)
{
    state.allNotesOff (0);

    // A value that is no number plays nothing; any other stays on the keys.
    if (std::isnan (proportion))
        return;

    // Plays channel 1 at full velocity. The proportion spans notes 0 to 127, so 0.5 gives 63.5,
    // cut to note 63.
    QueueNoteOn (1, VarConversion::TruncateToInt (juce::jlimit (0.0, 1.0, proportion) * 127.0), 1.0f);
}

void OxKeyboard::resized()
{
    keyboard->setBounds (getLocalBounds());
}
