#pragma once

/** A two-pole state-variable filter in trapezoidal (zero-delay feedback)
    form: low-pass, band-pass or high-pass from the same two integrators,
    stable at any cutoff below half the sample rate and well behaved when the
    cutoff moves. Audio thread, no allocation. */
class StateVariableFilter
{
public:
    /** The response the filter's output takes (the numbers of the sound's
        filter mode). */
    enum class Mode
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2
    };

    /** Coefficients shared by every voice for one block. */
    struct Coefficients
    {
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;
        double k = 2.0; // damping
        Mode mode = Mode::lowPass;
    };

    /** Cutoff in Hz (kept between 10 Hz and 0.45 x the sample rate);
        resonance 0 to 1, from a flat response to a strong peak (Q 10). */
    static Coefficients Make (double cutoff, double resonance, double sampleRate, Mode mode) noexcept;

    void Reset() noexcept { ic1eq = ic2eq = 0.0; }

    double Process (double input, const Coefficients& c) noexcept
    {
        const double v3 = input - ic2eq;
        const double v1 = c.a1 * ic1eq + c.a2 * v3;
        const double v2 = ic2eq + c.a2 * ic1eq + c.a3 * v3;
        ic1eq = 2.0 * v1 - ic1eq;
        ic2eq = 2.0 * v2 - ic2eq;

        switch (c.mode)
        {
            case Mode::bandPass: return v1;
            case Mode::highPass: return input - c.k * v1 - v2;
            case Mode::lowPass:
            default:             return v2;
        }
    }

private:
    double ic1eq = 0.0, ic2eq = 0.0;
};
