#pragma once

#include <cstdint>

/** The demo engine's sound: the values its state blob stores and its panel
    controls show.

    State blob, version 2 (module entries 5 and 6), 48 bytes, little-endian:
       0  4 bytes  magic "HDSE"
       4  uint16   version: 2
       6  uint16   size of the values that follow: 40
       8  int32    waveform: 0 saw, 1 square, 2 triangle, 3 sine
      12  float32  filter cutoff in Hz, 20 to 20000
      16  float32  filter resonance, 0 to 1
      20  float32  attack in seconds, 0.001 to 10
      24  float32  decay in seconds, 0.001 to 10
      28  float32  sustain level, 0 to 1
      32  float32  release in seconds, 0.001 to 10
      36  float32  master gain, 0 to 1
      40  float32  fine tune in cents, -100 to 100
      44  float32  drive, 0 to 1
    Version 1 is the same without the last two values (40 bytes, value size
    32); it loads with the defaults for them. A blob is taken only whole: any
    other size, magic, version or value size, a waveform outside 0-3 or a
    value that is not a number inside its range makes the reader ignore all
    of it.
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

    /** The values one by one, in the order of the panel; each field's number
        is also the automation index of its control. */
    enum class Field
    {
        waveform,
        fineTune,
        cutoff,
        resonance,
        attack,
        decay,
        sustain,
        release,
        drive,
        gain
    };

    static constexpr int numFields = 10;
    static constexpr int numWaveforms = 4;

    /** A value's range and default. */
    struct Range
    {
        float minimum, maximum, defaultValue;
    };

    static constexpr Range ranges[numFields] = {
        { 0.0f, 3.0f, 0.0f },           // waveform
        { -100.0f, 100.0f, 0.0f },      // fine tune, cents
        { 20.0f, 20000.0f, 4000.0f },   // cutoff, Hz
        { 0.0f, 1.0f, 0.2f },           // resonance
        { 0.001f, 10.0f, 0.005f },      // attack, seconds
        { 0.001f, 10.0f, 0.3f },        // decay, seconds
        { 0.0f, 1.0f, 0.7f },           // sustain level
        { 0.001f, 10.0f, 0.3f },        // release, seconds
        { 0.0f, 1.0f, 0.0f },           // drive
        { 0.0f, 1.0f, 0.7f }            // gain
    };

    static constexpr const Range& GetRange (Field field) noexcept { return ranges[(int) field]; }

    static constexpr int blobVersion = 2;
    static constexpr int blobHeaderSize = 8;
    static constexpr int blobValuesSize = 40;
    static constexpr int blobSize = blobHeaderSize + blobValuesSize;
    static constexpr int version1ValuesSize = 32;
    static constexpr int version1BlobSize = blobHeaderSize + version1ValuesSize;

    Waveform waveform = Waveform::saw;
    float cutoff = GetRange (Field::cutoff).defaultValue;
    float resonance = GetRange (Field::resonance).defaultValue;
    float attack = GetRange (Field::attack).defaultValue;
    float decay = GetRange (Field::decay).defaultValue;
    float sustain = GetRange (Field::sustain).defaultValue;
    float release = GetRange (Field::release).defaultValue;
    float gain = GetRange (Field::gain).defaultValue;
    float fineTune = GetRange (Field::fineTune).defaultValue;
    float drive = GetRange (Field::drive).defaultValue;

    /** One value by field (the waveform as its number). */
    double Get (Field field) const noexcept;

    /** Sets one value, kept inside its range (the waveform rounded to the
        nearest); false, and nothing changed, for a value that is not a
        number or a field that does not exist. */
    bool Set (Field field, double value) noexcept;

    /** Whether every value lies inside its range. */
    bool IsValid() const noexcept;

    /** Writes the current blob (blobSize bytes). Any thread. */
    void WriteBlob (std::uint8_t* destination) const noexcept;

    /** Reads a blob of version 2 or 1; false (and result untouched) for
        anything but a whole, valid blob. Any thread. */
    static bool ReadBlob (const void* data, int size, SoundParameters& result) noexcept;

    bool operator== (const SoundParameters& other) const noexcept;
    bool operator!= (const SoundParameters& other) const noexcept { return ! operator== (other); }
};
