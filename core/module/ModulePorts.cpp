/*
 * Turns one sample of the audio block into a left and a right value at the module's level. The
 * port check comes first and zeroes both outputs on failure; after it, each side passes its own
 * bounds check, so one side can be filled while the other keeps its old value.
 */
#include "core/module/ModulePorts.h"

namespace ModulePorts
{
namespace
{
constexpr double blockToModule = 5.0;

template <typename Sample>
bool holdsSample (const juce::AudioBuffer<Sample>* buffer, int channel, std::int64_t sampleIndex) noexcept
{
    // The index is compared in 64 bits, before readChannel narrows it to int.
    return buffer != nullptr
        && channel >= 0 && channel < buffer->getNumChannels()
        && sampleIndex >= 0 && sampleIndex < buffer->getNumSamples();
}

template <typename Sample>
void readChannel (const juce::AudioBuffer<Sample>* buffer, int channel, std::int64_t sampleIndex, double* out) noexcept
{
    if (out != nullptr && holdsSample (buffer, channel, sampleIndex))
        *out = blockToModule * (double) buffer->getSample (channel, (int) sampleIndex);
}
} // namespace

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
    // With first = 2, a mono bus reads channel 2 twice, a stereo bus channels 2 and 3.
    readChannel (buffer, ports.inputChannels[port] == 1 ? first : first + 1, sampleIndex, right);
}

template void ReadInputSample<float> (const PortTable&, const juce::AudioBuffer<float>*, std::int64_t, int, double*, double*) noexcept;
template void ReadInputSample<double> (const PortTable&, const juce::AudioBuffer<double>*, std::int64_t, int, double*, double*) noexcept;
} // namespace ModulePorts
