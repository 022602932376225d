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
    and the sample index it goes to. The port's filter records then run over
    the kept writes, the left and the right record of a stereo port side by
    side, and the filtered values are written where they belong: a stereo
    port's every writesPerStep writes (a short recursion that the processor
    runs alongside the module's next writes), and for every port when the
    block closes, when its room is full and whenever the filters are about
    to change (Flush), after which the records hold the state again. Every
    value passes the same filter steps in the same order as a write filtered
    on its own would, so the block's samples come out the same to the bit;
    only the moment they reach the buffer moves, at the latest to the end of
    the module's process call. A write that is suppressed (the host object's
    suppress flag) or whose sample index lies outside the block still runs
    the filters and writes nothing.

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

    /** A stereo port's writes are filtered this many at a time as they
        arrive: the short recursion runs alongside the next writes. */
    static constexpr int writesPerStep = 8;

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
        if ((unsigned) port >= (unsigned) PortTable::numPorts || layout[port] == unusable)
            return;

        auto& kept = pending[(size_t) port];
        const int n = kept.count;
        kept.values[2 * n] = left;
        kept.values[2 * n + 1] = right;
        // One unsigned comparison takes both a negative index and one past the block.
        kept.index[n] = (suppressed || (std::uint64_t) sampleIndex >= (std::uint64_t) numSamples) ? -1 : (int) sampleIndex;

        if (++kept.count == writesPerPass)
            flushPort (port);
        else if ((kept.count & (writesPerStep - 1)) == 0 && layout[port] == stereo)
            filterStep (port);
    }

private:
    struct Pending
    {
        int count = 0;
        int filtered = 0;              // of count, already through the filters (stereo)
        bool lanesLoaded = false;      // lanes holds the records' current values
        int index[writesPerPass];      // where each write goes; -1: nowhere
        // The module's values as written, left and right of each write side
        // by side: the pass scales them by 0.2 (as ModulePorts::
        // WriteOutputSample does) before the filter steps.
        alignas (16) double values[2 * writesPerPass];
        // A stereo port's two records while its writes are filtered as they
        // arrive: b0, b1, b2, a1, a2, x1, x2, y1, y2, each as a left, right pair.
        alignas (16) double lanes[18];
    };

    enum Layout : unsigned char { unusable, mono, stereo };

    template <typename Sample>
    void openBlock (const PortTable& table, juce::AudioBuffer<Sample>& buffer) noexcept;
    void flushPort (int port) noexcept;
    void filterStep (int port) noexcept;

    template <typename Sample>
    void filterKept (int port) noexcept;

    ChannelLevelFilter* const bankL;
    ChannelLevelFilter* const bankR;
    std::unique_ptr<Pending[]> pending;

    const PortTable* ports = nullptr;
    juce::AudioBuffer<float>* floats = nullptr;
    juce::AudioBuffer<double>* doubles = nullptr;
    std::int64_t numSamples = 0;
    bool open = false;
    Layout layout[PortTable::numPorts] {};
    void* outL[PortTable::numPorts] {};      // the block's channels of each port, or nullptr
    void* outR[PortTable::numPorts] {};

    JUCE_DECLARE_NON_COPYABLE (OutputStage)
};
