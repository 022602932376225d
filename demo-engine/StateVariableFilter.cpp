/*
 * Derives one set of coefficients per call, with no filter state touched.
 */
#include "demo-engine/StateVariableFilter.h"

#include <algorithm>
#include <cmath>

StateVariableFilter::Coefficients StateVariableFilter::Make (double cutoff, double resonance,
                                                             double sampleRate, Mode mode) noexcept
{
    constexpr double pi = 3.141592653589793238462643383279;

    // The negated test also catches NaN. The default coefficients hold the integrators still, so a
    // freshly reset low-pass gives silence.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
    {
        Coefficients c;
        c.mode = mode;
        return c;
    }

    const double fc = std::clamp (std::isfinite (cutoff) ? cutoff : 1000.0, 10.0, 0.45 * sampleRate);
    const double res = std::clamp (std::isfinite (resonance) ? resonance : 0.0, 0.0, 1.0);

    // The tangent makes up for the trapezoidal rule's frequency warping; at the 0.45 limit g is
    // about 6.3.
    const double g = std::tan (pi * fc / sampleRate);
    const double k = 2.0 - 1.9 * res; // damping: 2 (Q 0.5) down to 0.1 (Q 10)

    Coefficients c;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.k = k;
    c.mode = mode;
    return c;
}
