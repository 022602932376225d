#include "core/module/OutputStage.h"

OutputStage::OutputStage (ChannelLevelFilter* filtersL, ChannelLevelFilter* filtersR)
    : bankL (filtersL),
      bankR (filtersR),
      pending (std::make_unique<Pending[]> ((size_t) PortTable::numPorts))
{
}

OutputStage::~OutputStage() = default;

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<float>& buffer) noexcept
{
    Close();
    ports = &table;
    floats = &buffer;
    numSamples = buffer.getNumSamples();
}

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<double>& buffer) noexcept
{
    Close();
    ports = &table;
    doubles = &buffer;
    numSamples = buffer.getNumSamples();
}

void OutputStage::Close() noexcept
{
    Flush();
    floats = nullptr;
    doubles = nullptr;
    ports = nullptr;
    numSamples = 0;
}

void OutputStage::Flush() noexcept
{
    if (! IsOpen())
        return;

    for (int port = 0; port < PortTable::numPorts; ++port)
        if (pending[(size_t) port].count > 0)
            flushPort (port);
}

void OutputStage::flushPort (int port) noexcept
{
    if (floats != nullptr)
        filterPort (port, *floats);
    else if (doubles != nullptr)
        filterPort (port, *doubles);

    pending[(size_t) port].count = 0;
}

template <typename Sample>
void OutputStage::filterPort (int port, juce::AudioBuffer<Sample>& buffer) noexcept
{
    auto& kept = pending[(size_t) port];
    const int count = kept.count;
    const int first = ports->firstOutputChannel[port];
    const bool hasRight = ports->outputChannels[port] >= 2;
    const int numChannels = buffer.getNumChannels();

    // A usable port's write marks the block as holding data.
    auto* const* channels = buffer.getArrayOfWritePointers();
    Sample* const outL = first < numChannels ? channels[first] : nullptr;
    Sample* const outR = hasRight && first + 1 < numChannels ? channels[first + 1] : nullptr;

    // The records are worked on in local copies (the buffer's samples cannot
    // then alias their state) and stored back after the pass.
    auto filterL = bankL[port];

    if (hasRight)
    {
        // Two independent recursions in one loop: the processor overlaps them.
        auto filterR = bankR[port];

        for (int i = 0; i < count; ++i)
        {
            const double yl = filterL.Process (kept.left[i]);
            const double yr = filterR.Process (kept.right[i]);
            const int at = kept.index[i];

            if (at >= 0)
            {
                if (outL != nullptr)
                    outL[at] = (Sample) yl;

                if (outR != nullptr)
                    outR[at] = (Sample) yr;
            }
        }

        bankR[port] = filterR;
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const double yl = filterL.Process (kept.left[i]);
            const int at = kept.index[i];

            if (at >= 0 && outL != nullptr)
                outL[at] = (Sample) yl;
        }
    }

    bankL[port] = filterL;
}
