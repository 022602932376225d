/*
 * Generates one waveform sample per call from a phase between 0 and 1. Both generators read the
 * current phase and increment, then advance and wrap the phase, so switching between a plain
 * waveform and a table shape carries on from the same point in the cycle. Plain shapes are
 * computed directly, with small corrections added near their jumps and corners.
 */
#include "demo-engine/PolyBlepOscillator.h"

#include "demo-engine/WaveTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double maxIncrement = 0.45;
} // namespace

void PolyBlepOscillator::SetIncrement (double cyclesPerSample) noexcept
{
    // A non-finite or negative rate becomes 0, which holds the phase still. The upper limit keeps
    // one subtraction enough to wrap it.
    increment = std::isfinite (cyclesPerSample) ? std::clamp (cyclesPerSample, 0.0, maxIncrement) : 0.0;
}

double PolyBlepOscillator::PolyBlep (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0;

    if (t < dt)
    {
        // Just after the step x runs from 0 to 1 and the residual from -1 to 0. At t = 0 the saw
        // gives -1 - (-1) = 0, the middle of its jump.
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }

    return 0.0;
}

double PolyBlepOscillator::PolyBlamp (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0;

    // (1 - |distance in samples|)^3 / 6 within one sample of the corner.
    double x;

    if (t < dt)
        x = 1.0 - t / dt;
    else if (t > 1.0 - dt)
        x = 1.0 - (1.0 - t) / dt;
    else
        return 0.0;

    return x * x * x / 6.0;
}

double PolyBlepOscillator::Next (SoundParameters::Waveform waveform) noexcept
{
    const double t = phase;
    const double dt = increment;
    double value;

    switch (waveform)
    {
        case SoundParameters::Waveform::square:
        {
            // The falling edge lies at phase 0.5, so the phase is shifted by half a cycle to put
            // that edge at 0 for the kernel.
            const double half = t + 0.5 >= 1.0 ? t - 0.5 : t + 0.5;
            value = (t < 0.5 ? 1.0 : -1.0) + PolyBlep (t, dt) - PolyBlep (half, dt);
            break;
        }

        case SoundParameters::Waveform::triangle:
        {
            // Rises from -1 at phase 0 to 1 at phase 0.5: the slope (per
            // cycle) turns by +8 at phase 0 and by -8 at phase 0.5.
            const double half = t + 0.5 >= 1.0 ? t - 0.5 : t + 0.5;
            value = 1.0 - 4.0 * std::abs (t - 0.5)
                  + 8.0 * dt * (PolyBlamp (t, dt) - PolyBlamp (half, dt));
            break;
        }

        case SoundParameters::Waveform::sine:
            value = std::sin (twoPi * t);
            break;

        case SoundParameters::Waveform::saw:
        default:
            value = 2.0 * t - 1.0 - PolyBlep (t, dt);
            break;
    }

    phase += dt;

    if (phase >= 1.0)
        phase -= 1.0;

    return value;
}

double PolyBlepOscillator::NextFromTable (int entry) noexcept
{
    const double value = WaveTables::Sample (entry, phase, increment);
    phase += increment;

    if (phase >= 1.0)
        phase -= 1.0;

    return value;
}
