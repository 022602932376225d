#pragma once

#include "demo-engine/SoundParameters.h"

/** A phase-accumulating oscillator whose edges and corners are smoothed with
    polynomial band-limited steps (saw, square) and ramps (triangle), which
    keeps the aliasing of the plain waveforms low at little cost. Output is
    -1 to 1. Audio thread, no allocation. */
class PolyBlepOscillator
{
public:
    /** Phase advance per sample in cycles (frequency / sample rate); kept
        below 0.45 so the smoothing kernels never overlap. */
    void SetIncrement (double cyclesPerSample) noexcept;

    /** Starts again at phase 0. */
    void Reset() noexcept { phase = 0.0; }

    /** The next sample of the waveform. */
    double Next (SoundParameters::Waveform waveform) noexcept;

    /** The next sample of a wave table shape (WaveTables.h, entry 1 or more). */
    double NextFromTable (int entry) noexcept;

    double GetPhase() const noexcept { return phase; }
    double GetIncrement() const noexcept { return increment; }

    /** Residual of a band-limited step of height 2 at phase t (0 to 1) for
        the phase advance dt; zero away from the step. */
    static double PolyBlep (double t, double dt) noexcept;

    /** Residual of a band-limited slope change of 1 per sample at phase t for
        the phase advance dt; zero away from the corner. */
    static double PolyBlamp (double t, double dt) noexcept;

private:
    double phase = 0.0;
    double increment = 0.0;
};
