/*
 * Moves one sample at a time between an audio buffer and a module's ports. The port table maps a
 * port to its first channel and channel count; values are multiplied by 5 on the way in and by 0.2
 * on the way out. The port is checked first, then each channel access on its own, so a port that
 * fits only partly still passes the channels that exist.
 */
#include "core/ModulePorts.h"

namespace ModulePorts
{
namespace
{
constexpr double moduleToBlock = 0.2;
constexpr double blockToModule = 5.0;

template <typename Sample>
bool holdsSample (const juce::AudioBuffer<Sample>* buffer, int channel, std::int64_t sampleIndex) noexcept
{
    // Compared as 64-bit, so the callers' later cast to int cannot wrap an index into range.
    return buffer != nullptr
        && channel >= 0 && channel < buffer->getNumChannels()
        && sampleIndex >= 0 && sampleIndex < buffer->getNumSamples();
}

template <typename Sample>
void readChannel (const juce::AudioBuffer<Sample>* buffer, int channel, std::int64_t sampleIndex, double* out) noexcept
{
    // Out of range leaves *out as the caller had it; ReadInputSample zeroes only for an unusable
    // port.
    if (out != nullptr && holdsSample (buffer, channel, sampleIndex))
        *out = blockToModule * (double) buffer->getSample (channel, (int) sampleIndex);
}

template <typename Sample>
void writeChannel (juce::AudioBuffer<Sample>* buffer, int channel, std::int64_t sampleIndex, double value) noexcept
{
    if (holdsSample (buffer, channel, sampleIndex))
        buffer->setSample (channel, (int) sampleIndex, (Sample) value);
}
} // namespace

bool IsUsablePort (const PortTable& ports, bool isInput, int port) noexcept
{
    if (port < 0 || port >= PortTable::numPorts)
        return false;

    const int channels = isInput ? ports.inputChannels[port] : ports.outputChannels[port];
    const int first = isInput ? ports.firstInputChannel[port] : ports.firstOutputChannel[port];
    const int total = isInput ? ports.totalInputChannels : ports.totalOutputChannels;
    // Only the first channel is tested: with 8 channels in total, a stereo port starting at 7 is
    // usable, and its second channel, 8, is left to holdsSample.
    return channels > 0 && first < total;
}

template <typename Sample>
void ReadInputSample (const PortTable& ports, const juce::AudioBuffer<Sample>* buffer,
                      std::int64_t sampleIndex, int port, double* left, double* right) noexcept
{
    if (! IsUsablePort (ports, true, port))
    {
        if (left != nullptr)
            *left = 0.0;

        if (right != nullptr)
            *right = 0.0;

        return;
    }

    const int first = ports.firstInputChannel[port];
    readChannel (buffer, first, sampleIndex, left);
    // A mono port feeds both sides from its single channel.
    readChannel (buffer, ports.inputChannels[port] == 1 ? first : first + 1, sampleIndex, right);
}

template <typename Sample>
void WriteOutputSample (const PortTable& ports, juce::AudioBuffer<Sample>* buffer,
                        std::int64_t sampleIndex, int port, double left, double right,
                        const OutputFilters& filters) noexcept
{
    if (! IsUsablePort (ports, false, port))
        return;

    left *= moduleToBlock;
    right *= moduleToBlock;

    if (buffer != nullptr)
        buffer->setNotClear();

    const int first = ports.firstOutputChannel[port];
    const bool hasRight = ports.outputChannels[port] >= 2;

    if (filters.oversamplingInteger >= 2)
    {
        // Process multiplies by 0.2 and then by 5, so the level stays at block scale: a module
        // value of 5 enters as 1.
        if (filters.bankL != nullptr)
            left = filters.bankL[port].Process (left);

        if (hasRight && filters.bankR != nullptr)
            right = filters.bankR[port].Process (right);

        // Returning only after Process keeps the filter history advancing through suppressed
        // steps, so the next written sample continues from it.
        if (filters.suppressFilteredOutput)
            return;
    }

    writeChannel (buffer, first, sampleIndex, left);

    if (hasRight)
        writeChannel (buffer, first + 1, sampleIndex, right);
}

// The template bodies are visible only here, so other sources can link just these two sample
// types.
template void ReadInputSample<float> (const PortTable&, const juce::AudioBuffer<float>*, std::int64_t, int, double*, double*) noexcept;
template void ReadInputSample<double> (const PortTable&, const juce::AudioBuffer<double>*, std::int64_t, int, double*, double*) noexcept;
template void WriteOutputSample<float> (const PortTable&, juce::AudioBuffer<float>*, std::int64_t, int, double, double, const OutputFilters&) noexcept;
template void WriteOutputSample<double> (const PortTable&, juce::AudioBuffer<double>*, std::int64_t, int, double, double, const OutputFilters&) noexcept;
} // namespace ModulePorts
