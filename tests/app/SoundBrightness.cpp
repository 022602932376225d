/*
 * Mixes a recording to one channel, then goes over it in half-overlapping frames twice: first for
 * each frame's level, then for the power spectra of the frames loud enough against the loudest,
 * which is known only after the first pass. The summed spectrum is reduced to a centroid and a
 * high-band share, both ratios, so overall gain cancels out of them. SoundsDiffer compares two
 * such results.
 */
#include "SoundBrightness.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halden::test
{
namespace
{
constexpr int fftOrder = 11;
constexpr int frameSize = 1 << fftOrder;
constexpr int hop = frameSize / 2;
constexpr double soundingShareOfLoudest = 0.25;
constexpr double silenceRms = 0.001;
constexpr double highBandHz = 2000.0;
} // namespace

juce::String SoundBrightness::Describe() const
{
    return "centroid " + juce::String (juce::roundToInt (centroidHz)) + " Hz, " + juce::String (100.0 * shareAbove2kHz, 1)
           + "% of the power above 2 kHz (" + juce::String (soundingFrames) + " sounding frames, loudest at RMS "
           + juce::String (loudestFrameRms, 4) + ")";
}

SoundBrightness MeasureBrightness (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    SoundBrightness result;
    const int numChannels = samples.getNumChannels();
    const int length = samples.getNumSamples();

    if (numChannels == 0 || length < frameSize || sampleRate <= 0.0)
        return result;

    std::vector<float> mix ((size_t) length, 0.0f);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < length; ++i)
            mix[(size_t) i] += samples.getSample (channel, i) / (float) numChannels;

    // Each frame's level, to find the sounding ones.
    std::vector<double> frameRms;

    // Only whole frames count: 5000 samples give starts 0, 1024 and 2048, and the last 904 samples
    // go unmeasured.
    for (int start = 0; start + frameSize <= length; start += hop)
    {
        double sum = 0.0;

        for (int i = 0; i < frameSize; ++i)
            sum += (double) mix[(size_t) (start + i)] * mix[(size_t) (start + i)];

        frameRms.push_back (std::sqrt (sum / frameSize));
    }

    for (auto rms : frameRms)
        result.loudestFrameRms = juce::jmax (result.loudestFrameRms, rms);

    // The level found is still reported, with soundingFrames left at 0.
    if (result.loudestFrameRms < silenceRms)
        return result;

    // The power spectrum summed over the sounding frames.
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) frameSize, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame ((size_t) (2 * frameSize));
    std::vector<double> power ((size_t) (frameSize / 2 + 1), 0.0);

    for (size_t f = 0; f < frameRms.size(); ++f)
    {
        if (frameRms[f] < soundingShareOfLoudest * result.loudestFrameRms)
            continue;

        std::fill (frame.begin(), frame.end(), 0.0f);
        // Entry f of frameRms began at sample f * hop, so both passes must keep the same step.
        std::copy_n (mix.begin() + (std::ptrdiff_t) (f * hop), frameSize, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t) frameSize);
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += (double) frame[bin] * frame[bin];

        ++result.soundingFrames;
    }

    double total = 0.0, weighted = 0.0, high = 0.0;

    // From bin 1: the constant part says nothing about brightness.
    for (size_t bin = 1; bin < power.size(); ++bin)
    {
        // At 48 kHz bin 85 is 1992 Hz and bin 86 is 2016 Hz, so the high band starts at bin 86.
        const double frequency = (double) bin * sampleRate / frameSize;
        total += power[bin];
        weighted += frequency * power[bin];
        high += frequency >= highBandHz ? power[bin] : 0.0;
    }

    if (total > 0.0)
    {
        result.centroidHz = weighted / total;
        result.shareAbove2kHz = high / total;
    }

    return result;
}
bool SoundsDiffer (const SoundBrightness& a, const SoundBrightness& b)
{
    const auto differs = [] (double x, double y, double share)
    {
        // Relative to the larger value, so the order of the two does not matter and two zeros do
        // not differ. With a share of 0.05, 1000 and 1050 Hz are alike (50 against 52.5), 1000 and
        // 1060 Hz are not (60 against 53).
        return std::abs (x - y) > share * std::max (std::abs (x), std::abs (y));
    };

    return differs (a.centroidHz, b.centroidHz, 0.05) || differs (a.loudestFrameRms, b.loudestFrameRms, 0.1);
}
} // namespace halden::test
