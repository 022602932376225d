#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>

/** A SysEx event of a VST3 host (a data event: the message's bytes without
    the F0 and F7 that frame it) put into a block's MIDI as raw bytes.

    JUCE 7.0.5's VST3 wrapper makes a juce::MidiMessage of every such event
    (MidiMessage::createSysExMessage), which takes heap memory on the audio
    thread for all but the shortest. The plug-in's copy of the wrapper
    (plugin/BoundedVst3Wrapper.cmake) frames the bytes in a scratch area the
    wrapper owns instead and adds them to the buffer from there. The buffer
    then holds what JUCE's conversion gives it: F0, the bytes and F7, cut
    after the first F7 among the bytes (MidiBuffer reads an event up to its
    first F7), and nothing for a message longer than a MidiBuffer event can
    be (65,535 bytes). Adding to the buffer takes heap memory only when the
    buffer has no room left, as any added event does. Audio thread.
*/
namespace Vst3SysEx
{
/** The longest event a juce::MidiBuffer holds. */
constexpr std::size_t maxEventBytes = 65535;

/** Room to frame the longest message in. */
using Scratch = std::array<juce::uint8, maxEventBytes>;

/** Adds the message framed by F0 and F7 at that sample position. False when
    nothing was added: a message too long for the buffer, or no bytes with a
    size above zero. */
bool AddToBuffer (juce::MidiBuffer& buffer, const void* bytes, std::size_t size, int samplePosition, Scratch& scratch) noexcept;
} // namespace Vst3SysEx
