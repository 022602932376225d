#pragma once

#include "demo-engine/SoundParameters.h"

#include <atomic>

/** The current sound, shared between the message thread (state restore,
    later the panel) and the audio thread, which takes a copy once per block.
    Each value is its own atomic: a block that starts during a store may mix
    old and new values for that one block, which is harmless for sound
    parameters. Lock-free on every thread. */
class AtomicSoundParameters
{
public:
    AtomicSoundParameters() noexcept { Store (SoundParameters()); }

    void Store (const SoundParameters& p) noexcept
    {
        waveform.store ((int) p.waveform, std::memory_order_relaxed);
        cutoff.store (p.cutoff, std::memory_order_relaxed);
        resonance.store (p.resonance, std::memory_order_relaxed);
        attack.store (p.attack, std::memory_order_relaxed);
        decay.store (p.decay, std::memory_order_relaxed);
        sustain.store (p.sustain, std::memory_order_relaxed);
        release.store (p.release, std::memory_order_relaxed);
        gain.store (p.gain, std::memory_order_release);
    }

    /** Changes the waveform alone (a MIDI controller on the audio thread,
        an undo on the message thread). */
    void StoreWaveform (SoundParameters::Waveform w) noexcept
    {
        waveform.store ((int) w, std::memory_order_relaxed);
    }

    SoundParameters Load() const noexcept
    {
        SoundParameters p;
        p.gain = gain.load (std::memory_order_acquire);
        p.waveform = (SoundParameters::Waveform) waveform.load (std::memory_order_relaxed);
        p.cutoff = cutoff.load (std::memory_order_relaxed);
        p.resonance = resonance.load (std::memory_order_relaxed);
        p.attack = attack.load (std::memory_order_relaxed);
        p.decay = decay.load (std::memory_order_relaxed);
        p.sustain = sustain.load (std::memory_order_relaxed);
        p.release = release.load (std::memory_order_relaxed);
        return p;
    }

private:
    std::atomic<int> waveform { 0 };
    std::atomic<float> cutoff { 0.0f }, resonance { 0.0f }, attack { 0.0f }, decay { 0.0f },
                       sustain { 0.0f }, release { 0.0f }, gain { 0.0f };
};
