#pragma once

#include "demo-engine/AdsrEnvelope.h"
#include "demo-engine/PolyBlepOscillator.h"
#include "demo-engine/StateVariableFilter.h"

#include <cstdint>

/** One voice of the demo synthesizer: oscillator, drive (a tanh saturation
    of the oscillator), filter (low-, band- or high-pass) and amplitude envelope, scaled by the
    note's velocity. Audio thread, no allocation. */
class SynthVoice
{
public:
    /** What the voices share for one block. */
    struct BlockSettings
    {
        SoundParameters::Waveform waveform = SoundParameters::Waveform::saw;
        int waveTable = 0;              // a wave table shape, or 0: the waveform above
        StateVariableFilter::Coefficients filter;
        AdsrEnvelope::Rates envelope;
        double sampleRate = 48000.0;
        double velocitySmoothing = 1.0; // per-sample step of the velocity gain
        double driveGain = 0.0;         // oscillator gain into the saturation; 0 leaves it out
        double driveNormal = 1.0;       // 1 / tanh (driveGain): a full-scale wave keeps its peak
    };

    /** The oscillator's gain into the saturation at full drive. */
    static constexpr double maxDriveGain = 8.0;

    /** The saturation for a drive of 0 to 1, into settings. */
    static void SetDrive (BlockSettings& settings, double drive) noexcept;

    /** Starts a note (velocity 0 to 1). A voice that still sounds keeps its
        oscillator phase, filter state and envelope level, so taking it over
        does not click. startOrder ranks voices for stealing. */
    void Start (int note, float velocity, std::uint64_t startOrder) noexcept;

    /** Moves a sounding voice to another note without a new attack (a mono
        voice going back to a key still held); the caller sets the pitch. */
    void Glide (int note, std::uint64_t startOrder) noexcept;

    /** Key released: the envelope goes to its release. */
    void Release() noexcept;

    /** Silences the voice at once and clears its state. */
    void Kill() noexcept;

    /** Sets the oscillator for the note, moved by that many semitones (pitch
        bend and fine tune). */
    void UpdatePitch (double sampleRate, double offsetSemitones) noexcept;

    double Render (const BlockSettings& settings) noexcept;

    bool IsActive() const noexcept { return envelope.IsActive(); }
    bool IsKeyDown() const noexcept { return keyDown; }
    bool IsReleasing() const noexcept { return envelope.GetStage() == AdsrEnvelope::Stage::release; }
    int GetNote() const noexcept { return note; }
    std::uint64_t GetStartOrder() const noexcept { return startOrder; }
    double GetEnvelopeLevel() const noexcept { return envelope.GetLevel(); }

    /** Note number to frequency in Hz (A4 = note 69 = 440 Hz). */
    static double NoteToFrequency (double note) noexcept;

private:
    PolyBlepOscillator oscillator;
    StateVariableFilter filter;
    AdsrEnvelope envelope;

    int note = -1;
    bool keyDown = false;
    std::uint64_t startOrder = 0;
    double velocityGain = 0.0;        // target, from the note's velocity
    double smoothedVelocityGain = 0.0;
};
