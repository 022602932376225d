#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** How user-interface parts (on-screen and computer keyboards) hand the MIDI
    they play to the processor, which merges it into the next audio block. */
class OxMidiMessageListener
{
public:
    virtual ~OxMidiMessageListener() = default;

    /** Message thread. */
    virtual void HandleMidiMessage (const juce::MidiMessage& message) = 0;
};
