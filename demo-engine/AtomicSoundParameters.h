#pragma once

#include "demo-engine/SoundParameters.h"

#include <array>
#include <atomic>

/** The current sound, shared between the message thread (state restore, the
    panel's controls), the host's threads (automation reaching the controls)
    and the audio thread, which takes a copy once per block. Each value is its
    own atomic: a block that starts during a store may mix old and new values
    for that one block, which is harmless for sound parameters. Lock-free on
    every thread. */
class AtomicSoundParameters
{
public:
    AtomicSoundParameters() noexcept { Store (SoundParameters()); }

    void Store (const SoundParameters& p) noexcept
    {
        for (int i = 0; i < SoundParameters::numFields; ++i)
            values[(size_t) i].store ((float) p.Get ((SoundParameters::Field) i), std::memory_order_relaxed);
    }

    /** Changes one value, kept inside its range; a value that is not a number
        changes nothing. */
    void Store (SoundParameters::Field field, double value) noexcept
    {
        SoundParameters p;

        if (p.Set (field, value))
            values[(size_t) field].store ((float) p.Get (field), std::memory_order_relaxed);
    }

    /** Changes the waveform alone (a MIDI controller on the audio thread,
        an undo on the message thread). */
    void StoreWaveform (SoundParameters::Waveform w) noexcept
    {
        Store (SoundParameters::Field::waveform, (double) (int) w);
    }

    SoundParameters Load() const noexcept
    {
        SoundParameters p;

        for (int i = 0; i < SoundParameters::numFields; ++i)
            p.Set ((SoundParameters::Field) i, (double) values[(size_t) i].load (std::memory_order_relaxed));

        return p;
    }

    SoundParameters::Waveform LoadWaveform() const noexcept
    {
        return (SoundParameters::Waveform) (int) values[(size_t) SoundParameters::Field::waveform].load (std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<float>, SoundParameters::numFields> values {};
};
