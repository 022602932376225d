#pragma once

#include "core/ChannelLevelFilter.h"
#include "core/OxCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** The arithmetic behind the module's audio ports (host entries 1 and 2).

    A port is one of the processor's buses 0 to 7; the port table gives each
    bus's channel count and first channel. The module's samples are 5 times
    the block's: reading multiplies by 5, writing by 0.2. While the module runs
    oversampled (an oversampling integer of 2 or more) it writes every device
    sample several times; each write then passes the port's low-pass and the
    last, filtered value stays.

    Audio thread, inside the module's process call; no allocation, no locks.
*/
namespace ModulePorts
{
    /** What the output path needs besides the block's buffer. */
    struct OutputFilters
    {
        ChannelLevelFilter* bankL = nullptr;    // one record per port, first channel
        ChannelLevelFilter* bankR = nullptr;    // one record per port, second channel
        int oversamplingInteger = 1;
        bool suppressFilteredOutput = false;    // filters run, nothing is written
    };

    /** True when the port exists on that side and has channels inside the
        side's total. */
    inline bool IsUsablePort (const PortTable& ports, bool isInput, int port) noexcept
    {
        if (port < 0 || port >= PortTable::numPorts)
            return false;

        const int channels = isInput ? ports.inputChannels[port] : ports.outputChannels[port];
        const int first = isInput ? ports.firstInputChannel[port] : ports.firstOutputChannel[port];
        const int total = isInput ? ports.totalInputChannels : ports.totalOutputChannels;
        return channels > 0 && first < total;
    }

    /** Reads the sample at sampleIndex of an input port: a mono bus gives its
        one channel on both sides, a wider bus its first two channels. Both
        outputs become 0.0 for an unusable port; an output whose channel or
        sample is missing from the buffer (or no buffer) is left unchanged. */
    template <typename Sample>
    void ReadInputSample (const PortTable& ports, const juce::AudioBuffer<Sample>* buffer,
                          std::int64_t sampleIndex, int port, double* left, double* right) noexcept;

    /** Writes the sample at sampleIndex of an output port: left into the
        bus's first channel, right into the next one for a bus of two or more
        channels. Nothing for an unusable port; a channel or sample missing
        from the buffer is skipped. */
    // Defined here so the host entry that calls it once per module sample can inline it.
    template <typename Sample>
    inline void WriteOutputSample (const PortTable& ports, juce::AudioBuffer<Sample>* buffer,
                                   std::int64_t sampleIndex, int port, double left, double right,
                                   const OutputFilters& filters) noexcept
    {
        if (! IsUsablePort (ports, false, port))
            return;

        left *= 0.2;
        right *= 0.2;

        if (buffer != nullptr)
            buffer->setNotClear();

        const int first = ports.firstOutputChannel[port];
        const bool hasRight = ports.outputChannels[port] >= 2;

        if (filters.oversamplingInteger >= 2)
        {
            if (filters.bankL != nullptr)
                left = filters.bankL[port].Process (left);

            if (hasRight && filters.bankR != nullptr)
                right = filters.bankR[port].Process (right);

            if (filters.suppressFilteredOutput)
                return;
        }

        if (buffer == nullptr || sampleIndex < 0 || sampleIndex >= buffer->getNumSamples())
            return;

        // Raw pointers: the buffer is already marked as not clear.
        auto* const* channels = buffer->getArrayOfWritePointers();
        const int numChannels = buffer->getNumChannels();

        if (first < numChannels)
            channels[first][sampleIndex] = (Sample) left;

        if (hasRight && first + 1 < numChannels)
            channels[first + 1][sampleIndex] = (Sample) right;
    }
} // namespace ModulePorts
