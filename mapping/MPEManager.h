#pragma once

#include <juce_core/juce_core.h>

class OxCore;

/** Per instance: the MPE state (assignments of MPE dimensions to controls and
    the pitch-bend range). So far it holds the defaults; assignments and the
    module messages come with the MPE subsystem. */
class MPEManager
{
public:
    static constexpr int defaultPitchBendRange = 48;

    explicit MPEManager (OxCore& core);

    int GetPitchBendRange() const noexcept { return pitchBendRange; }
    bool IsEnabled() const noexcept { return enabled; }

private:
    OxCore& core;
    juce::CriticalSection lock;
    int pitchBendRange = defaultPitchBendRange;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE (MPEManager)
};
