/*
 * Builds each shape by adding harmonics and plays it back by table lookup. HarmonicOf gives the
 * amplitudes, Fill sums them into one table per band limit, and Sample picks a table from the
 * phase increment and interpolates in it. Build has to finish before Sample is used, since Sample
 * neither triggers nor checks it; after that the tables are only read.
 */
#include "demo-engine/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace WaveTables
{
namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;
// The widest table's count: 1 << 8 is 256. Level n holds 1 << n harmonics.
constexpr int maxHarmonics = 1 << (numBandLimits - 1);

const char* const names[numEntries] = {
    "Switch",     "Pulse 25%",   "Pulse 10%", "Soft Saw",  "Hollow",   "Organ",
    "Bright Organ", "Sine + Octave", "Sine + 12th", "Half Sine", "Rectified", "Parabola",
    "Formant A",  "Formant E",   "Buzz",      "Glass",     "Clarinet", "Brass",
    "Comb",       "Nasal",       "Grain",     "Fifths",    "Steps",    "Bell Triangle"
};

/** The harmonic k (from 1) of a shape: its sine and cosine amplitudes. */
struct Harmonic
{
    double sine = 0.0, cosine = 0.0;
};

double Gauss (double x, double centre, double width) noexcept
{
    // 1 at the centre and about 0.37 one width away on either side; used for formant peaks.
    const double d = (x - centre) / width;
    return std::exp (-d * d);
}

// Only the proportions within a shape matter, because Fill scales the result to its peak. There is
// no harmonic 0, so the pulses and rectified sines carry no constant offset.
Harmonic HarmonicOf (int entry, int k) noexcept
{
    const double n = (double) k;
    const bool odd = (k & 1) != 0;

    switch (entry)
    {
        case 1:  return { 0.0, std::sin (pi * n * 0.25) / n };                    // pulse, a quarter high
        case 2:  return { 0.0, std::sin (pi * n * 0.1) / n };                     // pulse, a tenth high
        case 3:  return { std::exp (-(n - 1.0) / 6.0) / n, 0.0 };                 // saw, softened
        case 4:  return { odd ? 1.0 / std::pow (n, 1.5) : 0.0, 0.0 };             // between square and triangle
        case 5:
        {
            // Drawbars at the fundamental, octave, twelfth, two octaves, ...
            switch (k)
            {
                case 1: return { 1.0, 0.0 };
                case 2: return { 0.8, 0.0 };
                case 3: return { 0.6, 0.0 };
                case 4: return { 0.5, 0.0 };
                case 6: return { 0.3, 0.0 };
                case 8: return { 0.25, 0.0 };
                default: return {};
            }
        }
        case 6:
        {
            const bool drawn = k <= 16 && (k <= 6 || k == 8 || k == 10 || k == 12 || k == 16);
            return { drawn ? 1.0 / std::sqrt (n) : 0.0, 0.0 };
        }
        case 7:  return { k == 1 ? 1.0 : (k == 2 ? 0.6 : 0.0), 0.0 };
        case 8:  return { k == 1 ? 1.0 : (k == 3 ? 0.5 : 0.0), 0.0 };
        case 9:                                                                   // a sine's upper halves
            if (k == 1)
                return { 0.5, 0.0 };
            // The fundamental is handled above because n * n - 1 would be 0 for it. Harmonic 2
            // gets -2 / (3 pi), about -0.21.
            return { 0.0, odd ? 0.0 : -2.0 / (pi * (n * n - 1.0)) };
        // The test for odd k comes before the division, which keeps k = 1 from dividing by zero.
        case 10: return { 0.0, odd ? 0.0 : -4.0 / (pi * (n * n - 1.0)) };         // |sine|: no fundamental
        case 11: return { 0.0, 1.0 / (n * n) };
        case 12: return { 0.3 * Gauss (n, 1.0, 1.0) + Gauss (n, 7.0, 2.0) + 0.5 * Gauss (n, 12.0, 2.5), 0.0 };
        case 13: return { 0.6 * Gauss (n, 2.0, 1.0) + 0.8 * Gauss (n, 18.0, 3.0), 0.0 };
        case 14: return { 0.0, k <= 24 ? 1.0 : 0.0 };                            // the first 24 harmonics alike
        case 15:
        {
            // Harmonics at the squares: 1, 4, 9, 16, 25.
            const int root = (int) std::lround (std::sqrt (n));
            // For k = 9 the root is 3 and the amplitude 1/3; for k = 8 the root also rounds to 3,
            // but 9 is not 8, so it gives 0.
            return { root * root == k && root <= 5 ? 1.0 / root : 0.0, 0.0 };
        }
        case 16: return { odd ? 1.0 / n : 0.05 / n, 0.0 };
        // The tail starts from the value reached at harmonic 20, so there is no step there, and
        // falls by a factor of e every 4 harmonics.
        case 17: return { k <= 20 ? 1.0 / std::pow (n, 0.7) : std::pow (20.0, -0.7) * std::exp (-(n - 20.0) / 4.0), 0.0 };
        case 18: return { k % 3 == 0 ? 0.0 : 1.0 / n, 0.0 };
        case 19: return { k == 1 ? 0.3 : (k >= 3 && k <= 8 ? 1.0 : 0.1 / n), 0.0 };
        case 20:
        {
            // Fixed pseudo-random amplitudes, the same in every build.
            const auto hash = (unsigned) k * 2654435761u;
            // Takes eight bits of the hash as a fraction of 255: k = 1 gives 55 / 255, about 0.22.
            // Dividing by n makes the upper harmonics weaker.
            return { (double) ((hash >> 16) & 0xff) / 255.0 / n, 0.0 };
        }
        case 21: return { k == 1 ? 0.2 : (k == 2 ? 1.0 : (k == 3 ? 0.8 : 0.0)), 0.0 };
        // Odd harmonics get 2 / n, even ones 1 / n.
        case 22: return { 1.0 / n + (odd ? 1.0 / n : 0.0), 0.0 };
        case 23:
        {
            // The sign alternates over the odd harmonics: plus for 1, minus for 3, plus for 5.
            const double triangle = odd ? ((k / 2) % 2 == 0 ? 1.0 : -1.0) / (n * n) : 0.0;
            return { triangle + (k == 7 ? 0.3 : 0.0), 0.0 };
        }
        default: return {};
    }
}

// The tables: [entry][band limit][sample], one extra sample repeating the
// first so the interpolation needs no wrap. Entry 0 has none (the switch's
// waveform plays), its room stays unused.
float tables[numEntries][numBandLimits][tableSize + 1];

std::once_flag built;

void Fill() noexcept
{
    // Static rather than on the stack, as is the harmonics array; call_once lets a single thread
    // run this function, so they need no lock.
    static double sines[tableSize];

    for (int i = 0; i < tableSize; ++i)
        sines[i] = std::sin (2.0 * pi * i / tableSize);

    // A cosine is the sine a quarter cycle ahead: index 0 reads sines[256], which is 1.
    const auto cosineAt = [] (int index) { return sines[(index + tableSize / 4) % tableSize]; };

    static Harmonic harmonics[maxHarmonics + 1];

    for (int entry = 1; entry < numEntries; ++entry)
    {
        float peak = 0.0f;

        for (int k = 1; k <= maxHarmonics; ++k)
            harmonics[k] = HarmonicOf (entry, k);

        // Widest first, because its peak sets the scale that the narrower tables reuse.
        for (int level = numBandLimits - 1; level >= 0; --level)
        {
            const int count = 1 << level;
            auto* table = tables[entry][level];

            for (int i = 0; i < tableSize; ++i)
            {
                double sum = 0.0;

                for (int k = 1; k <= count; ++k)
                {
                    const auto& h = harmonics[k];
                    // Harmonic k steps through the sine table k entries at a time: k = 3 at i =
                    // 400 is 1200, which wraps to 176.
                    const int index = (int) (((long long) k * i) % tableSize);

                    if (h.sine != 0.0)
                        sum += h.sine * sines[index];

                    if (h.cosine != 0.0)
                        sum += h.cosine * cosineAt (index);
                }

                table[i] = (float) sum;
            }

            // Every band limit takes the scale of the widest, so a shape keeps
            // its level from the lowest note to the highest.
            if (level == numBandLimits - 1)
                for (int i = 0; i < tableSize; ++i)
                    peak = std::max (peak, std::abs (table[i]));

            // A shape with no harmonics would have a peak of 0, so it stays silent instead of
            // dividing by zero. Narrower tables are not measured, so their own peaks can differ
            // from 1.
            const float scale = peak > 0.0f ? 1.0f / peak : 0.0f;

            for (int i = 0; i < tableSize; ++i)
                table[i] *= scale;

            // Copied after the scaling, so that the extra sample matches the first one.
            table[tableSize] = table[0];
        }
    }
}
} // namespace

void Build() noexcept
{
    // Callers that arrive while the first is still filling wait until it is done.
    std::call_once (built, Fill);
}

const char* GetName (int entry) noexcept
{
    return entry >= 0 && entry < numEntries ? names[entry] : "";
}

double Sample (int entry, double phase, double increment) noexcept
{
    if (entry <= 0 || entry >= numEntries)
        return 0.0;

    // The most harmonics that stay below half the sample rate.
    int level = numBandLimits - 1;
    // An increment of 0.01 allows 50 harmonics, so the loop passes 256, 128 and 64 and stops at
    // 32. Level 0 is the floor, even for an increment above 0.5. A zero or negative increment
    // takes the widest table.
    const double limit = increment > 0.0 ? 0.5 / increment : (double) maxHarmonics;

    while (level > 0 && (double) (1 << level) > limit)
        --level;

    const double position = std::clamp (phase, 0.0, 1.0) * tableSize;
    // Phase 1 gives position 1024; the index is held at 1023 with a fraction of 1, which reads the
    // extra sample and so equals phase 0.
    const int index = std::min ((int) position, tableSize - 1);
    const double fraction = position - index;
    const float* table = tables[entry][level];
    return table[index] + fraction * (table[index + 1] - table[index]);
}
} // namespace WaveTables
