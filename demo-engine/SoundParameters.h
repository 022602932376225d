#pragma once

#include <cstdint>

/** The demo engine's sound: the values its state blob stores.

    State blob, version 1 (module entries 5 and 6), 40 bytes, little-endian:
       0  4 bytes  magic "HDSE"
       4  uint16   version: 1
       6  uint16   size of the values that follow: 32
       8  int32    waveform: 0 saw, 1 square, 2 triangle, 3 sine
      12  float32  filter cutoff in Hz, 20 to 20000
      16  float32  filter resonance, 0 to 1
      20  float32  attack in seconds, 0.001 to 10
      24  float32  decay in seconds, 0.001 to 10
      28  float32  sustain level, 0 to 1
      32  float32  release in seconds, 0.001 to 10
      36  float32  master gain, 0 to 1
    A blob is taken only whole: any other size, magic, version or value size,
    a waveform outside 0-3 or a value that is not a number inside its range
    makes the reader ignore all of it.
*/
struct SoundParameters
{
    enum class Waveform : std::int32_t
    {
        saw = 0,
        square = 1,
        triangle = 2,
        sine = 3
    };

    static constexpr int numWaveforms = 4;
    static constexpr int blobVersion = 1;
    static constexpr int blobHeaderSize = 8;
    static constexpr int blobValuesSize = 32;
    static constexpr int blobSize = blobHeaderSize + blobValuesSize;

    static constexpr float minCutoff = 20.0f, maxCutoff = 20000.0f;
    static constexpr float minTime = 0.001f, maxTime = 10.0f;

    Waveform waveform = Waveform::saw;
    float cutoff = 4000.0f;
    float resonance = 0.2f;
    float attack = 0.005f;
    float decay = 0.3f;
    float sustain = 0.7f;
    float release = 0.3f;
    float gain = 0.7f;

    /** Whether every value lies inside its range. */
    bool IsValid() const noexcept;

    /** Writes the blob (blobSize bytes). Any thread. */
    void WriteBlob (std::uint8_t* destination) const noexcept;

    /** Reads a blob; false (and result untouched) for anything but a whole,
        valid version 1 blob. Any thread. */
    static bool ReadBlob (const void* data, int size, SoundParameters& result) noexcept;

    bool operator== (const SoundParameters& other) const noexcept;
    bool operator!= (const SoundParameters& other) const noexcept { return ! operator== (other); }
};
