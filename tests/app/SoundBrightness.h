#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace halden::test
{
/** How bright a recording sounds where it sounds: measured over the frames
    (2048 samples, Hann window, half overlapping) whose level reaches a
    quarter of the loudest frame's, on the channels' mix. */
struct SoundBrightness
{
    /** The power-weighted mean frequency (spectral centroid), Hz. */
    double centroidHz = 0.0;

    /** The power above 2 kHz as a share of all power. */
    double shareAbove2kHz = 0.0;

    /** The frames measured, and the loudest frame's RMS level. */
    int soundingFrames = 0;
    double loudestFrameRms = 0.0;

    juce::String Describe() const;
};

/** Measures a recording; soundingFrames is 0 when nothing in it sounds
    (no frame above an RMS level of 0.001). Any thread. */
SoundBrightness MeasureBrightness (const juce::AudioBuffer<float>& samples, double sampleRate);

/** Whether two recordings sound different: the centroid moved by more than
    5 % or the loudest frame's level by more than 10 %. */
bool SoundsDiffer (const SoundBrightness& a, const SoundBrightness& b);
} // namespace halden::test
