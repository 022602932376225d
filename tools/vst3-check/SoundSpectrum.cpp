/*
 * Turns rendered samples into figures for loudness and brightness. measureSound takes the RMS
 * straight from the samples, then windows overlapping frames, runs each through transform and adds
 * up the power per frequency bin. The centroid and the high share come from that sum, so they
 * describe the whole stretch and not one moment. No state is kept between calls.
 */
#include "SoundSpectrum.h"

#include <cmath>
#include <complex>

namespace
{
// Must stay a power of two for transform. At 48 kHz the bins lie about 11.7 Hz apart.
constexpr size_t frameSize = 4096;
constexpr double highBandHz = 2000.0;

/** In-place radix-2 FFT; the size is a power of two. */
void transform (std::vector<std::complex<double>>& data)
{
    const size_t n = data.size();

    // Puts the data in bit-reversed order, which the in-place passes below need. j counts upwards
    // with its bits mirrored: for n = 8, index 1 swaps with 4 and 3 with 6. The i < j test keeps a
    // pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Joins pairs of half-length transforms into longer ones, from length 2 up to n; w is the
    // twiddle factor, turned by one step per k.
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi / (double) length);

        for (size_t start = 0; start < n; start += length)
        {
            std::complex<double> w (1.0);

            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto even = data[start + k];
                const auto odd = w * data[start + k + length / 2];
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}
} // namespace

juce::String SoundFigures::describe() const
{
    return "RMS " + juce::String (rms, 4) + ", spectral centroid " + juce::String (juce::roundToInt (centroidHz))
           + " Hz, " + juce::String (100.0 * shareAbove2kHz, 1) + "% of the power above 2 kHz";
}

SoundFigures measureSound (const std::vector<float>& samples, size_t first, double sampleRate)
{
    SoundFigures figures;

    // The first test must come before the subtraction, which would wrap around for unsigned sizes.
    if (first >= samples.size() || samples.size() - first < frameSize || sampleRate <= 0.0)
        return figures;

    double sumOfSquares = 0.0;

    for (size_t i = first; i < samples.size(); ++i)
        sumOfSquares += (double) samples[i] * samples[i];

    figures.rms = std::sqrt (sumOfSquares / (double) (samples.size() - first));

    std::vector<double> power (frameSize / 2 + 1, 0.0);
    std::vector<std::complex<double>> frame (frameSize);

    // Only whole frames count. With 10000 samples from 0, frames start at 0, 2048 and 4096, so
    // samples from 8192 on affect the RMS but not the spectrum.
    for (size_t start = first; start + frameSize <= samples.size(); start += frameSize / 2)
    {
        for (size_t i = 0; i < frameSize; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) frameSize);
            frame[i] = window * samples[start + i];
        }

        transform (frame);

        // For real input the upper half of the spectrum mirrors the lower, so bins 0 to 2048
        // suffice.
        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += std::norm (frame[bin]);
    }

    double total = 0.0, weighted = 0.0, high = 0.0;

    // From bin 1: the constant part says nothing about brightness.
    for (size_t bin = 1; bin < power.size(); ++bin)
    {
        const double frequency = (double) bin * sampleRate / (double) frameSize;
        total += power[bin];
        weighted += frequency * power[bin];
        high += frequency >= highBandHz ? power[bin] : 0.0;
    }

    // Digital silence has no power to divide by; both figures then stay 0.
    if (total > 0.0)
    {
        figures.centroidHz = weighted / total;
        figures.shareAbove2kHz = high / total;
    }

    return figures;
}
