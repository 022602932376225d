#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Figures of a rendered sound that say how loud and how bright it is. */
struct SoundFigures
{
    double rms = 0.0;

    /** The power-weighted mean frequency (spectral centroid), Hz. */
    double centroidHz = 0.0;

    /** The power above 2 kHz as a share of all power. */
    double shareAbove2kHz = 0.0;

    juce::String describe() const;
};

/** Measures samples from the first to the end: the RMS level, and the power
    spectrum summed over Hann-windowed frames of 4096 samples, half
    overlapping. All zero when fewer than 4096 samples are measured. Any
    thread. */
SoundFigures measureSound (const std::vector<float>& samples, size_t first, double sampleRate);
