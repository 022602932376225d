#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace halden::test
{
/** The pitch a recording sounds at where it sounds: the median over the
    frames (2048 samples, half overlapping) whose level reaches a quarter of
    the loudest frame's, on the channels' mix, of each frame's period found
    by the normalised difference function (the first clear dip between
    100 Hz and 2 kHz). 0 when nothing in it sounds (no frame above an RMS
    level of 0.001) or no frame has a period. Any thread. */
double MeasurePitchHz (const juce::AudioBuffer<float>& samples, double sampleRate);
} // namespace halden::test
