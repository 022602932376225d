/*
 * Frames a SysEx body in the caller's scratch array, then copies the finished event into the MIDI
 * buffer.
 */
#include "core/Vst3SysEx.h"

#include <cstring>

namespace Vst3SysEx
{
bool AddToBuffer (juce::MidiBuffer& buffer, const void* bytes, std::size_t size, int samplePosition, Scratch& scratch) noexcept
{
    if (bytes == nullptr && size > 0)
        return false;

    // The event ends at the first F7: one among the bytes, or the closing one.
    const auto* data = static_cast<const juce::uint8*> (bytes);
    const auto* end = size > 0 ? static_cast<const juce::uint8*> (std::memchr (data, 0xf7, size)) : nullptr;
    // An F7 at index 3 gives 5: F0, three bytes and that F7.
    const std::size_t length = end != nullptr ? (std::size_t) (end - data) + 2 : size + 2;

    // Must precede the copies: scratch holds exactly maxEventBytes.
    if (length > maxEventBytes)
        return false;

    scratch[0] = 0xf0;

    if (end != nullptr)
    {
        std::memcpy (scratch.data() + 1, data, length - 1);
    }
    else
    {
        // An empty message may come with a null pointer, which memcpy must not get.
        if (size > 0)
            std::memcpy (scratch.data() + 1, data, size);

        scratch[size + 1] = 0xf7;
    }

    return buffer.addEvent (scratch.data(), (int) length, samplePosition);
}
} // namespace Vst3SysEx
