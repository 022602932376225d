/*
 * Estimates one pitch for a whole recording in the time domain. A first pass over the mono mix
 * finds the loudest frame; a second asks periodOf for the period of each frame loud enough against
 * it. Frames without a period are left out, and the median of the rest becomes a frequency.
 */
#include "SoundPitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halden::test
{
namespace
{
constexpr int frameSize = 2048;
constexpr int hopSize = frameSize / 2;
constexpr double silentRms = 0.001;
constexpr double lowestHz = 100.0, highestHz = 2000.0;

// A dip of the normalised difference below this counts as the period.
constexpr double dipThreshold = 0.15;

double rmsOf (const std::vector<double>& mix, int start)
{
    double sum = 0.0;

    for (int i = 0; i < frameSize; ++i)
        sum += mix[(size_t) (start + i)] * mix[(size_t) (start + i)];

    return std::sqrt (sum / frameSize);
}

// The frame's period in samples (with a parabolic refinement of the dip),
// or 0 when it has none.
double periodOf (const std::vector<double>& mix, int start, int minLag, int maxLag)
{
    const int window = frameSize - maxLag;
    // The 1.0 at lag 0 can never pass as a dip, and the entry past maxLag is the right neighbour
    // of a dip at maxLag.
    std::vector<double> normalised ((size_t) maxLag + 2, 1.0);
    double runningSum = 0.0;

    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        double difference = 0.0;

        for (int i = 0; i < window; ++i)
        {
            const auto d = mix[(size_t) (start + i)] - mix[(size_t) (start + i + lag)];
            difference += d * d;
        }

        runningSum += difference;
        // The difference over the mean of those up to this lag: 4 then 2 give 2 * 2 / 6, about
        // 0.67, at lag 2.
        normalised[(size_t) lag] = runningSum > 0.0 ? difference * lag / runningSum : 1.0;
    }

    int best = -1;

    // The first dip wins, not the deepest: a periodic signal dips again at multiples of its
    // period, which would read too low.
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (normalised[(size_t) lag] < dipThreshold)
        {
            // Down to the bottom of this dip.
            while (lag < maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                ++lag;

            best = lag;
            break;
        }
    }

    if (best < 0)
        return 0.0;

    const auto left = normalised[(size_t) best - 1], centre = normalised[(size_t) best], right = normalised[(size_t) best + 1];
    const auto curvature = left - 2.0 * centre + right;
    // The parabola's lowest point: 0.3, 0.1, 0.2 give 0.5 * 0.1 / 0.3, about 0.17 towards the
    // lower neighbour.
    const auto shift = curvature > 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    return best + std::clamp (shift, -0.5, 0.5);
}
} // namespace

double MeasurePitchHz (const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const int numSamples = samples.getNumSamples();
    const int numChannels = samples.getNumChannels();

    if (numSamples < frameSize || numChannels == 0 || ! (sampleRate > 0.0))
        return 0.0;

    std::vector<double> mix ((size_t) numSamples, 0.0);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            mix[(size_t) i] += samples.getSample (channel, i) / numChannels;

    double loudest = 0.0;

    for (int start = 0; start + frameSize <= numSamples; start += hopSize)
        loudest = std::max (loudest, rmsOf (mix, start));

    if (loudest < silentRms)
        return 0.0;

    // Rounding outwards keeps both limits in range: 44.1 kHz gives lags 22 to 441.
    const int minLag = (int) std::floor (sampleRate / highestHz);
    const int maxLag = (int) std::ceil (sampleRate / lowestHz);
    std::vector<double> periods;

    for (int start = 0; start + frameSize <= numSamples; start += hopSize)
        if (rmsOf (mix, start) >= 0.25 * loudest)
            if (const auto period = periodOf (mix, start, minLag, maxLag); period > 0.0)
                periods.push_back (period);

    if (periods.empty())
        return 0.0;

    // Puts just the middle period in its sorted place; of four, that is the third smallest.
    std::nth_element (periods.begin(), periods.begin() + (long) periods.size() / 2, periods.end());
    return sampleRate / periods[periods.size() / 2];
}
} // namespace halden::test
