#pragma once

#include <cstdint>

/** The demo engine's sound: the values its state blob stores and its panel
    controls show.

    State blob, version 4 (module entries 5 and 6), 68 bytes, little-endian:
       0  4 bytes  magic "HDSE"
       4  uint16   version: 4
       6  uint16   size of the values that follow: 60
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
      48  int32    octave shift, -2 to 2
      52  int32    voice mode: 0 poly, 1 mono
      56  int32    filter mode: 0 low-pass, 1 band-pass, 2 high-pass
      60  int32    voice count, 1 to 16
      64  int32    wave table shape: 0 the switch's waveform, 1 to 23 a shape
                   of the table (WaveTables.h)
    Version 3 is the same without the wave table shape (64 bytes, value size
    56), version 2 also without the four values before it (48 bytes, value
    size 40), version 1 also without fine tune and drive (40 bytes, value
    size 32); they load with the defaults for the values they lack. A blob is
    taken only whole: any other size, magic, version or value size, a
    waveform outside 0-3 or a value that is not a number inside its range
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
        gain,
        octave,
        voiceMode,
        filterMode,
        voiceCount,
        waveTable
    };

    static constexpr int numFields = 15;
    static constexpr int numWaveforms = 4;

    enum class VoiceMode : std::int32_t
    {
        poly = 0,
        mono = 1
    };

    enum class FilterMode : std::int32_t
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2
    };

    static constexpr int numFilterModes = 3;
    static constexpr int maxVoices = 16;

    /** The wave table's entries: 0 plays the waveform switch's choice, the
        others a shape of their own. */
    static constexpr int numWaveTableEntries = 24;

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
        { 0.0f, 1.0f, 0.7f },           // gain
        { -2.0f, 2.0f, 0.0f },          // octave shift
        { 0.0f, 1.0f, 0.0f },           // voice mode: poly
        { 0.0f, 2.0f, 0.0f },           // filter mode: low-pass
        { 1.0f, 16.0f, 16.0f },         // voice count
        { 0.0f, 23.0f, 0.0f }           // wave table entry: the switch's waveform
    };

    /** Whether a field takes whole numbers only (set rounded to the nearest). */
    static constexpr bool IsWhole (Field field) noexcept
    {
        return field == Field::waveform || field == Field::octave || field == Field::voiceMode
            || field == Field::filterMode || field == Field::voiceCount || field == Field::waveTable;
    }

    static constexpr const Range& GetRange (Field field) noexcept { return ranges[(int) field]; }

    static constexpr int blobVersion = 4;
    static constexpr int blobHeaderSize = 8;
    static constexpr int blobValuesSize = 60;
    static constexpr int blobSize = blobHeaderSize + blobValuesSize;
    static constexpr int version3ValuesSize = 56;
    static constexpr int version3BlobSize = blobHeaderSize + version3ValuesSize;
    static constexpr int version2ValuesSize = 40;
    static constexpr int version2BlobSize = blobHeaderSize + version2ValuesSize;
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
    std::int32_t octave = 0;
    VoiceMode voiceMode = VoiceMode::poly;
    FilterMode filterMode = FilterMode::lowPass;
    std::int32_t voiceCount = maxVoices;
    std::int32_t waveTable = 0;

    /** One value by field (the waveform as its number). */
    double Get (Field field) const noexcept;

    /** Sets one value, kept inside its range (the whole-number fields
        rounded to the nearest); false, and nothing changed, for a value that
        is not a number or a field that does not exist. */
    bool Set (Field field, double value) noexcept;

    /** Whether every value lies inside its range. */
    bool IsValid() const noexcept;

    /** Writes the current blob (blobSize bytes). Any thread. */
    void WriteBlob (std::uint8_t* destination) const noexcept;

    /** Reads a blob of version 4, 3, 2 or 1; false (and result untouched) for
        anything but a whole, valid blob. Any thread. */
    static bool ReadBlob (const void* data, int size, SoundParameters& result) noexcept;

    bool operator== (const SoundParameters& other) const noexcept;
    bool operator!= (const SoundParameters& other) const noexcept { return ! operator== (other); }
};
