#include "demo-engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

double SynthVoice::NoteToFrequency (double noteNumber) noexcept
{
    return 440.0 * std::exp2 ((noteNumber - 69.0) / 12.0);
}

void SynthVoice::Start (int newNote, float velocity, std::uint64_t order) noexcept
{
    const double v = std::clamp ((double) velocity, 0.0, 1.0);
    const bool wasSounding = envelope.IsActive();

    note = newNote;
    keyDown = true;
    startOrder = order;
    velocityGain = v * v;

    if (! wasSounding)
    {
        oscillator.Reset();
        filter.Reset();
        smoothedVelocityGain = velocityGain;
    }

    envelope.NoteOn();
}

void SynthVoice::Release() noexcept
{
    keyDown = false;
    envelope.NoteOff();
}

void SynthVoice::Kill() noexcept
{
    keyDown = false;
    note = -1;
    envelope.Reset();
    filter.Reset();
    oscillator.Reset();
    smoothedVelocityGain = velocityGain = 0.0;
}

void SynthVoice::UpdatePitch (double sampleRate, double bendSemitones) noexcept
{
    if (note < 0 || ! (sampleRate > 0.0))
        return;

    oscillator.SetIncrement (NoteToFrequency (note + bendSemitones) / sampleRate);
}

double SynthVoice::Render (const BlockSettings& settings) noexcept
{
    if (! envelope.IsActive())
        return 0.0;

    smoothedVelocityGain += (velocityGain - smoothedVelocityGain) * settings.velocitySmoothing;

    const double raw = oscillator.Next (settings.waveform);
    const double filtered = filter.ProcessLowPass (raw, settings.filter);
    const double amplitude = envelope.Next (settings.envelope) * smoothedVelocityGain;
    return filtered * amplitude;
}
