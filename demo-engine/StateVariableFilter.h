#pragma once

/** A two-pole state-variable low-pass in trapezoidal (zero-delay feedback)
    form: stable at any cutoff below half the sample rate and well behaved
    when the cutoff moves. Audio thread, no allocation. */
class StateVariableFilter
{
public:
    /** Coefficients shared by every voice for one block. */
    struct Coefficients
    {
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;
    };

    /** Cutoff in Hz (kept between 10 Hz and 0.45 x the sample rate);
        resonance 0 to 1, from a flat response to a strong peak (Q 10). */
    static Coefficients MakeLowPass (double cutoff, double resonance, double sampleRate) noexcept;

    void Reset() noexcept { ic1eq = ic2eq = 0.0; }

    double ProcessLowPass (double input, const Coefficients& c) noexcept
    {
        const double v3 = input - ic2eq;
        const double v1 = c.a1 * ic1eq + c.a2 * v3;
        const double v2 = ic2eq + c.a2 * ic1eq + c.a3 * v3;
        ic1eq = 2.0 * v1 - ic1eq;
        ic2eq = 2.0 * v2 - ic2eq;
        return v2;
    }

private:
    double ic1eq = 0.0, ic2eq = 0.0;
};
