/*
 * Turns note events into state that Render then reads one sample at a time. Start and Glide record
 * the note but do not set the oscillator's increment, so UpdatePitch has to follow them. While the
 * envelope is idle, Render returns 0 before it reaches the oscillator or filter.
 */
#include "demo-engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

double SynthVoice::NoteToFrequency (double noteNumber) noexcept
{
    return 440.0 * std::exp2 ((noteNumber - 69.0) / 12.0);
}

void SynthVoice::SetDrive (BlockSettings& settings, double drive) noexcept
{
    // tanh (g x) / tanh (g) tends to x as g goes to 0, so the sound changes
    // smoothly from no drive at all; below this gain the two cannot be told apart.
    constexpr double smallestGain = 1.0e-3;
    // A drive of 0.5 gives a gain of 4 and a normal of about 1.0007; a drive that is not finite
    // counts as none.
    const double g = maxDriveGain * std::clamp (std::isfinite (drive) ? drive : 0.0, 0.0, 1.0);

    settings.driveGain = g >= smallestGain ? g : 0.0;
    settings.driveNormal = g >= smallestGain ? 1.0 / std::tanh (g) : 1.0;
}

void SynthVoice::Start (int newNote, float velocity, std::uint64_t order) noexcept
{
    const double v = std::clamp ((double) velocity, 0.0, 1.0);
    const bool wasSounding = envelope.IsActive();

    note = newNote;
    keyDown = true;
    startOrder = order;
    // Squared, so half velocity gives a gain of 0.25.
    velocityGain = v * v;

    // A voice taken over keeps its smoothed gain too, and Render moves it towards the new target.
    if (! wasSounding)
    {
        oscillator.Reset();
        filter.Reset();
        smoothedVelocityGain = velocityGain;
    }

    envelope.NoteOn();
}

void SynthVoice::Glide (int newNote, std::uint64_t order) noexcept
{
    // The velocity gain stays that of the last Start.
    note = newNote;
    keyDown = true;
    startOrder = order;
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

void SynthVoice::UpdatePitch (double sampleRate, double offsetSemitones) noexcept
{
    // Kill leaves the note at -1, which has no pitch to set.
    if (note < 0 || ! (sampleRate > 0.0))
        return;

    oscillator.SetIncrement (NoteToFrequency (note + offsetSemitones) / sampleRate);
}

double SynthVoice::Render (const BlockSettings& settings) noexcept
{
    if (! envelope.IsActive())
        return 0.0;

    // Covers a fixed share of the remaining distance per sample; a step of 1 jumps straight to the
    // target.
    smoothedVelocityGain += (velocityGain - smoothedVelocityGain) * settings.velocitySmoothing;

    double raw = settings.waveTable > 0 ? oscillator.NextFromTable (settings.waveTable)
                                        : oscillator.Next (settings.waveform);

    if (settings.driveGain > 0.0)
        raw = std::tanh (settings.driveGain * raw) * settings.driveNormal;

    const double filtered = filter.Process (raw, settings.filter);
    const double amplitude = envelope.Next (settings.envelope) * smoothedVelocityGain;
    return filtered * amplitude;
}
