/*
 * Designs the low-pass coefficients that Process in the header runs, and advances the elapsed time
 * and beat count by one block.
 */
#include "core/ChannelLevelFilter.h"

#include <algorithm>
#include <cmath>

void ChannelLevelFilter::DesignForOversampling (double factor) noexcept
{
    const double d = 1.0 / factor;
    // Relative to the module's sample rate: for factor >= 1 this is 0.5 / factor.
    const double fc = std::max (0.001, d > 1.0 ? 0.5 / d : 0.5 * d);
    // Factor 2 gives fc 0.25, k 1 and n about 0.293.
    const double k = 1.0 / std::tan (M_PI * fc);
    const double n = 1.0 / (1.0 + M_SQRT2 * k + k * k);

    b0 = n;
    b1 = 2.0 * n;
    b2 = n;
    a0 = 1.0;
    a1 = 2.0 * n * (1.0 - k * k);
    a2 = n * (1.0 - M_SQRT2 * k + k * k);
}

void AdvanceInternalClock (double& elapsedMs, double& beatPosition,
                           int numSamples, double sampleRate, double tempo) noexcept
{
    // 480 samples at 48000 Hz add 10 ms, or 0.02 beats at tempo 120.
    const double blockMs = numSamples * 1000.0 / sampleRate;
    elapsedMs += blockMs;
    beatPosition += blockMs / (60000.0 / tempo);
}
