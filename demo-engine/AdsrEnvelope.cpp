/*
 * Steps an amplitude level one sample at a time, using coefficients that MakeRates works out
 * ahead. Next does the stepping and moves attack to decay and release to idle by itself, while
 * NoteOn and NoteOff set the stage and leave the level alone, so a stage carries on from the level
 * it finds.
 */
#include "demo-engine/AdsrEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// Coefficient of a one-pole fall that covers 99% of its way in that time.
double FallCoefficient (double seconds, double sampleRate) noexcept
{
    // At least one sample, so a zero time leaves 1% after a single step; 100 samples give 0.01 to
    // the power 1/100, about 0.955.
    const double samples = std::max (1.0, seconds * sampleRate);
    return std::exp (std::log (0.01) / samples);
}
} // namespace

AdsrEnvelope::Rates AdsrEnvelope::MakeRates (double attack, double decay, double sustain, double release,
                                             double sampleRate) noexcept
{
    Rates r;

    // The negated test also turns away a NaN rate; r then keeps its defaults.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return r;

    r.attackStep = 1.0 / std::max (1.0, attack * sampleRate);
    r.decayCoefficient = FallCoefficient (decay, sampleRate);
    r.sustain = std::clamp (sustain, 0.0, 1.0);
    r.releaseCoefficient = FallCoefficient (release, sampleRate);
    return r;
}

void AdsrEnvelope::NoteOff() noexcept
{
    if (stage != Stage::idle)
        stage = Stage::release;
}

double AdsrEnvelope::Next (const Rates& rates) noexcept
{
    switch (stage)
    {
        case Stage::attack:
            level += rates.attackStep;

            if (level >= 1.0)
            {
                level = 1.0;
                stage = Stage::decay;
            }
            break;

        case Stage::decay:
            // Also the sustain: the level settles on the sustain level and
            // follows it when it changes.
            level = rates.sustain + (level - rates.sustain) * rates.decayCoefficient;
            break;

        case Stage::release:
            level *= rates.releaseCoefficient;

            if (level < silence)
                Reset();
            break;

        case Stage::idle:
        default:
            break;
    }

    return level;
}
