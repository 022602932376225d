#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

class OxCore;

/** The host object handed to the sound-engine module.

    The module calls its operations by position and reads and writes the data
    members below directly, so their byte offsets are fixed (checked at the
    end of this file). The per-block transport members are written by the
    processor under the transport lock, for the whole audio block.
*/
class OxHost
{
public:
    explicit OxHost (OxCore* owner);
    ~OxHost();

    // The operation table (general services first). Entry 0 is the first slot.
    virtual int GetVersion();                                   // 0

    OxCore* core;                                               // 8
    std::int64_t prepareCounter = 0;                            // 16: reset at every prepare-to-play
    bool prepared = true;                                       // 24: set at every prepare-to-play
    double tempo = 120.0;                                       // 32
    std::int32_t timeSigNumerator = 4;                          // 40
    std::int32_t timeSigDenominator = 4;                        // 44
    double sampleRate = 48000.0;                                // 48: device rate x oversampling
    std::int32_t smallInt0 = 0;                                 // 56
    std::int32_t smallInt1 = 1;                                 // 60
    std::int32_t numInputChannels = 0;                          // 64
    std::int32_t numOutputChannels = 0;                         // 68
    std::int32_t hostApiLevel = 8;                              // 72
    std::int32_t reserved76 = -1;                               // 76
    double timeInSeconds = 0.0;                                 // 80
    double ppqPosition = 0.0;                                   // 88
    std::int64_t currentSample = 0;                             // 96: set by the module
    juce::MidiBuffer* midiOutput;                               // 104
    bool isPlaying = false;                                     // 112
    bool reloading = false;                                     // 113: blocks are skipped while set
    alignas (8) juce::CriticalSection transportLock;            // 120
    static_assert (sizeof (juce::CriticalSection) <= 48, "the transport lock has 48 bytes of room");
    std::byte transportLockRoom[48 - sizeof (juce::CriticalSection)];
    juce::String executablePath;                                // 168
    bool suppressFilteredOutput = false;                        // 176

private:
    juce::MidiBuffer ownedMidiOutput;

    JUCE_DECLARE_NON_COPYABLE (OxHost)
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert (offsetof (OxHost, core) == 8);
static_assert (offsetof (OxHost, prepareCounter) == 16);
static_assert (offsetof (OxHost, prepared) == 24);
static_assert (offsetof (OxHost, tempo) == 32);
static_assert (offsetof (OxHost, timeSigNumerator) == 40);
static_assert (offsetof (OxHost, timeSigDenominator) == 44);
static_assert (offsetof (OxHost, sampleRate) == 48);
static_assert (offsetof (OxHost, smallInt0) == 56);
static_assert (offsetof (OxHost, smallInt1) == 60);
static_assert (offsetof (OxHost, numInputChannels) == 64);
static_assert (offsetof (OxHost, numOutputChannels) == 68);
static_assert (offsetof (OxHost, hostApiLevel) == 72);
static_assert (offsetof (OxHost, reserved76) == 76);
static_assert (offsetof (OxHost, timeInSeconds) == 80);
static_assert (offsetof (OxHost, ppqPosition) == 88);
static_assert (offsetof (OxHost, currentSample) == 96);
static_assert (offsetof (OxHost, midiOutput) == 104);
static_assert (offsetof (OxHost, isPlaying) == 112);
static_assert (offsetof (OxHost, reloading) == 113);
static_assert (offsetof (OxHost, transportLock) == 120);
static_assert (offsetof (OxHost, executablePath) == 168);
static_assert (offsetof (OxHost, suppressFilteredOutput) == 176);
#pragma GCC diagnostic pop
