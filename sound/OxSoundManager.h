#pragma once

#include <juce_core/juce_core.h>

class OxCore;

/** Per instance: the playing sounds, the audio-format registry and the
    waveform thumbnail cache. So far an empty shell owned by the instance
    core; the sample player comes with the sound widgets. */
class OxSoundManager
{
public:
    explicit OxSoundManager (OxCore& core);

private:
    OxCore& core;

    JUCE_DECLARE_NON_COPYABLE (OxSoundManager)
};
