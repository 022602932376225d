#pragma once

#include "core/ChannelLevelFilter.h"
#include "core/module/ModulePorts.h"
#include "core/OxCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

/** The oversampled output path of the module's ports (host entry 2 while the
    oversampling integer is 2 or more), filtered a block at a time.

    While a block is open, a write to a usable port only keeps its two values
    and the sample index it goes to. The port's two
    filter records then run over the kept writes in one pass, the left and
    the right record side by side, and the filtered values are written where
    they belong: when the block closes, when a port's room is full, and
    whenever the filters are about to change (Flush). Every value passes the
    same filter steps in the same order as a write filtered on its own would,
    so the block's samples come out the same to the bit; only the moment they
    reach the buffer moves to the end of the module's process call. A write
    that is suppressed (the host object's suppress flag) or whose sample
    index lies outside the block still runs the filters and writes nothing.

    Outside an open block host entry 2 filters and writes each sample at once
    (ModulePorts::WriteOutputSample).

    Audio thread, inside the processor's block with the processor lock held:
    no heap, no locks. The room is allocated by the constructor.
*/
class OutputStage
{
public:
    /** Writes kept per port before its filters run over them. */
    static constexpr int writesPerPass = 256;

    /** The stage of the processor whose filter records these are (one per
        port each, PortTable::numPorts of them). Message thread. */
    OutputStage (ChannelLevelFilter* bankL, ChannelLevelFilter* bankR);
    ~OutputStage();

    /** Opens a block: writes are kept until Close. The port table must stay
        in place and unchanged while the block is open. */
    void Open (const PortTable& ports, juce::AudioBuffer<float>& buffer) noexcept;
    void Open (const PortTable& ports, juce::AudioBuffer<double>& buffer) noexcept;

    /** Filters and writes what is kept, then closes the block. */
    void Close() noexcept;

    bool IsOpen() const noexcept { return open; }

    /** Filters and writes every kept write now; nothing while no block is
        open. Called before the filters' coefficients or state change. */
    void Flush() noexcept;

    /** One write of host entry 2 while oversampled, in an open block: keeps
        the values for the port's next pass (which scales them by 0.2 first).
        Nothing for a port that is not usable (ModulePorts::IsUsablePort). */
    void Write (int port, double left, double right, std::int64_t sampleIndex, bool suppressed) noexcept
    {
        // The port's usability was taken from the table when the block opened.
        if ((unsigned) port >= (unsigned) PortTable::numPorts || ! usable[port])
            return;

        auto& kept = pending[(size_t) port];
        const int n = kept.count;
        kept.values[2 * n] = left;
        kept.values[2 * n + 1] = right;
        // One unsigned comparison takes both a negative index and one past the block.
        kept.index[n] = (suppressed || (std::uint64_t) sampleIndex >= (std::uint64_t) numSamples) ? -1 : (int) sampleIndex;

        if (++kept.count == writesPerPass)
            flushPort (port);
    }

private:
    struct Pending
    {
        int count = 0;
        int index[writesPerPass];      // where each write goes; -1: nowhere
        // The module's values as written: the pass scales them by 0.2 (as
        // ModulePorts::WriteOutputSample does) before the filter steps.
        // Left and right of each write side by side: one load gives the pair.
        alignas (16) double values[2 * writesPerPass];
    };

    void openBlock (const PortTable& table, int blockSamples) noexcept;
    void flushPort (int port) noexcept;

    template <typename Sample>
    void filterPort (int port, juce::AudioBuffer<Sample>& buffer) noexcept;

    template <typename Sample>
    static void filterPair (ChannelLevelFilter& left, ChannelLevelFilter& right, const Pending& kept,
                            int count, Sample* outL, Sample* outR) noexcept;

    ChannelLevelFilter* const bankL;
    ChannelLevelFilter* const bankR;
    std::unique_ptr<Pending[]> pending;

    const PortTable* ports = nullptr;
    juce::AudioBuffer<float>* floats = nullptr;
    juce::AudioBuffer<double>* doubles = nullptr;
    std::int64_t numSamples = 0;
    bool open = false;
    bool usable[PortTable::numPorts] {};

    JUCE_DECLARE_NON_COPYABLE (OutputStage)
};
