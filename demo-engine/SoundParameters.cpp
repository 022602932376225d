/*
 * Holds the rules for changing, checking and storing a set of sound values. Single values go in
 * through Set, which clamps them, while a stored blob is decoded into a temporary object and
 * accepted only if IsValid passes. Get gives validation and comparison one numeric view of the
 * fields, whatever their types. The blob has a fixed byte layout in which later versions only
 * append, so the reader can take older ones.
 */
#include "demo-engine/SoundParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr std::uint8_t magic[4] = { 'H', 'D', 'S', 'E' };

void WriteU16 (std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = (std::uint8_t) (v & 0xff);
    p[1] = (std::uint8_t) (v >> 8);
}

void WriteU32 (std::uint8_t* p, std::uint32_t v) noexcept
{
    // Lowest byte first, whatever the machine's own byte order: 513 is stored as 1, 2, 0, 0.
    for (int i = 0; i < 4; ++i)
        p[i] = (std::uint8_t) (v >> (8 * i));
}

void WriteFloat (std::uint8_t* p, float v) noexcept
{
    std::uint32_t bits;
    // Copies the bit pattern rather than converting the number, so the float comes back exactly.
    std::memcpy (&bits, &v, sizeof (bits));
    WriteU32 (p, bits);
}

std::uint16_t ReadU16 (const std::uint8_t* p) noexcept
{
    return (std::uint16_t) (p[0] | (p[1] << 8));
}

std::uint32_t ReadU32 (const std::uint8_t* p) noexcept
{
    std::uint32_t v = 0;

    for (int i = 0; i < 4; ++i)
        v |= (std::uint32_t) p[i] << (8 * i);

    return v;
}

float ReadFloat (const std::uint8_t* p) noexcept
{
    const auto bits = ReadU32 (p);
    float v;
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}
} // namespace

// Floats and 32-bit integers both fit a double exactly, so nothing is rounded here. An unknown
// field reads as 0.
double SoundParameters::Get (Field field) const noexcept
{
    switch (field)
    {
        case Field::waveform:   return (double) (std::int32_t) waveform;
        case Field::fineTune:   return fineTune;
        case Field::cutoff:     return cutoff;
        case Field::resonance:  return resonance;
        case Field::attack:     return attack;
        case Field::decay:      return decay;
        case Field::sustain:    return sustain;
        case Field::release:    return release;
        case Field::drive:      return drive;
        case Field::gain:       return gain;
        case Field::octave:     return octave;
        case Field::voiceMode:  return (double) (std::int32_t) voiceMode;
        case Field::filterMode: return (double) (std::int32_t) filterMode;
        case Field::voiceCount: return voiceCount;
        case Field::waveTable:  return waveTable;
        default:                return 0.0;
    }
}

bool SoundParameters::Set (Field field, double value) noexcept
{
    const int index = (int) field;

    // This must come before the table lookup below, which uses the index directly. A rejected
    // value leaves the object unchanged.
    if (! std::isfinite (value) || index < 0 || index >= numFields)
        return false;

    const auto& range = ranges[index];
    // A finite value outside the range is not an error: it is moved to the nearest limit and Set
    // still returns true.
    const auto v = (float) std::clamp (value, (double) range.minimum, (double) range.maximum);
    // Whole-number fields round to the nearest integer, halves away from zero, so 1.5 becomes 2.
    // Rounding after the clamp keeps the input to lround within the field's range.
    const auto whole = (std::int32_t) std::lround (v);

    switch (field)
    {
        case Field::waveform:   waveform = (Waveform) whole; break;
        case Field::fineTune:   fineTune = v; break;
        case Field::cutoff:     cutoff = v; break;
        case Field::resonance:  resonance = v; break;
        case Field::attack:     attack = v; break;
        case Field::decay:      decay = v; break;
        case Field::sustain:    sustain = v; break;
        case Field::release:    release = v; break;
        case Field::drive:      drive = v; break;
        case Field::gain:       gain = v; break;
        case Field::octave:     octave = whole; break;
        case Field::voiceMode:  voiceMode = (VoiceMode) whole; break;
        case Field::filterMode: filterMode = (FilterMode) whole; break;
        case Field::voiceCount: voiceCount = whole; break;
        case Field::waveTable:  waveTable = whole; break;
        default:                break;
    }

    return true;
}

bool SoundParameters::IsValid() const noexcept
{
    const auto wave = (std::int32_t) waveform;

    // The waveform is checked against the number of waveforms instead of its range entry, which is
    // why the loop below starts at 1.
    if (wave < 0 || wave >= numWaveforms)
        return false;

    // A value that is not a number fails both comparisons.
    for (int i = 1; i < numFields; ++i)
    {
        const double v = Get ((Field) i);

        // Written as a negated "inside the range" test so that NaN is refused; testing for "below
        // or above" would let it through.
        if (! (v >= ranges[i].minimum && v <= ranges[i].maximum))
            return false;
    }

    return true;
}

// Fills 68 bytes, which the caller must provide: an 8-byte header, then fifteen 4-byte values. The
// values are written as they are, without a validity check, though ReadBlob will refuse any that
// are out of range.
void SoundParameters::WriteBlob (std::uint8_t* destination) const noexcept
{
    auto* p = destination;
    std::memcpy (p, magic, sizeof (magic));
    WriteU16 (p + 4, (std::uint16_t) blobVersion);
    WriteU16 (p + 6, (std::uint16_t) blobValuesSize);
    WriteU32 (p + 8, (std::uint32_t) (std::int32_t) waveform);
    WriteFloat (p + 12, cutoff);
    WriteFloat (p + 16, resonance);
    WriteFloat (p + 20, attack);
    WriteFloat (p + 24, decay);
    WriteFloat (p + 28, sustain);
    WriteFloat (p + 32, release);
    WriteFloat (p + 36, gain);
    // From here the order follows the blob versions, not the fields: version 2 added these two
    // values, version 3 the next four and version 4 the last. Moving an offset would make stored
    // blobs read wrongly.
    WriteFloat (p + 40, fineTune);
    WriteFloat (p + 44, drive);
    WriteU32 (p + 48, (std::uint32_t) octave);
    WriteU32 (p + 52, (std::uint32_t) (std::int32_t) voiceMode);
    WriteU32 (p + 56, (std::uint32_t) (std::int32_t) filterMode);
    WriteU32 (p + 60, (std::uint32_t) voiceCount);
    WriteU32 (p + 64, (std::uint32_t) waveTable);
}

bool SoundParameters::ReadBlob (const void* data, int size, SoundParameters& result) noexcept
{
    // The size is settled before any byte is read, so the header and the values of the matching
    // version lie within the data.
    if (data == nullptr
        || (size != blobSize && size != version3BlobSize && size != version2BlobSize && size != version1BlobSize))
        return false;

    const auto* p = static_cast<const std::uint8_t*> (data);

    if (std::memcmp (p, magic, sizeof (magic)) != 0)
        return false;

    const auto version = ReadU16 (p + 4);
    const auto valuesSize = ReadU16 (p + 6);
    // Version, declared values size and total size must all agree. A blob marked version 3 but as
    // long as version 4 is refused rather than read in part.
    const bool isVersion4 = version == blobVersion && valuesSize == blobValuesSize && size == blobSize;
    const bool isVersion3 = version == 3 && valuesSize == version3ValuesSize && size == version3BlobSize;
    const bool isVersion2 = version == 2 && valuesSize == version2ValuesSize && size == version2BlobSize;
    const bool isVersion1 = version == 1 && valuesSize == version1ValuesSize && size == version1BlobSize;

    if (! isVersion4 && ! isVersion3 && ! isVersion2 && ! isVersion1)
        return false;

    // Values an older blob does not carry keep their defaults.
    SoundParameters read;
    // The stored integer may match no enumerator at this point; IsValid below decides whether it
    // is kept.
    read.waveform = (Waveform) (std::int32_t) ReadU32 (p + 8);
    read.cutoff = ReadFloat (p + 12);
    read.resonance = ReadFloat (p + 16);
    read.attack = ReadFloat (p + 20);
    read.decay = ReadFloat (p + 24);
    read.sustain = ReadFloat (p + 28);
    read.release = ReadFloat (p + 32);
    read.gain = ReadFloat (p + 36);

    if (isVersion2 || isVersion3 || isVersion4)
    {
        read.fineTune = ReadFloat (p + 40);
        read.drive = ReadFloat (p + 44);
    }

    if (isVersion3 || isVersion4)
    {
        read.octave = (std::int32_t) ReadU32 (p + 48);
        read.voiceMode = (VoiceMode) (std::int32_t) ReadU32 (p + 52);
        read.filterMode = (FilterMode) (std::int32_t) ReadU32 (p + 56);
        read.voiceCount = (std::int32_t) ReadU32 (p + 60);
    }

    if (isVersion4)
        read.waveTable = (std::int32_t) ReadU32 (p + 64);

    if (! read.IsValid())
        return false;

    // Assigned only after every check has passed, so on failure the caller's previous values stay
    // intact.
    result = read;
    return true;
}

bool SoundParameters::operator== (const SoundParameters& other) const noexcept
{
    // Compares values, not bytes: 0 and -0 count as equal, and an object holding a NaN differs
    // even from itself.
    for (int i = 0; i < numFields; ++i)
        if (Get ((Field) i) != other.Get ((Field) i))
            return false;

    return true;
}
