#include "demo-engine/SoundParameters.h"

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
    for (int i = 0; i < 4; ++i)
        p[i] = (std::uint8_t) (v >> (8 * i));
}

void WriteFloat (std::uint8_t* p, float v) noexcept
{
    std::uint32_t bits;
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

bool InRange (float v, float lo, float hi) noexcept
{
    return std::isfinite (v) && v >= lo && v <= hi;
}
} // namespace

bool SoundParameters::IsValid() const noexcept
{
    const auto wave = (std::int32_t) waveform;

    return wave >= 0 && wave < numWaveforms
        && InRange (cutoff, minCutoff, maxCutoff)
        && InRange (resonance, 0.0f, 1.0f)
        && InRange (attack, minTime, maxTime)
        && InRange (decay, minTime, maxTime)
        && InRange (sustain, 0.0f, 1.0f)
        && InRange (release, minTime, maxTime)
        && InRange (gain, 0.0f, 1.0f);
}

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
}

bool SoundParameters::ReadBlob (const void* data, int size, SoundParameters& result) noexcept
{
    if (data == nullptr || size != blobSize)
        return false;

    const auto* p = static_cast<const std::uint8_t*> (data);

    if (std::memcmp (p, magic, sizeof (magic)) != 0
        || ReadU16 (p + 4) != blobVersion
        || ReadU16 (p + 6) != blobValuesSize)
        return false;

    SoundParameters read;
    read.waveform = (Waveform) (std::int32_t) ReadU32 (p + 8);
    read.cutoff = ReadFloat (p + 12);
    read.resonance = ReadFloat (p + 16);
    read.attack = ReadFloat (p + 20);
    read.decay = ReadFloat (p + 24);
    read.sustain = ReadFloat (p + 28);
    read.release = ReadFloat (p + 32);
    read.gain = ReadFloat (p + 36);

    if (! read.IsValid())
        return false;

    result = read;
    return true;
}

bool SoundParameters::operator== (const SoundParameters& other) const noexcept
{
    return waveform == other.waveform
        && cutoff == other.cutoff
        && resonance == other.resonance
        && attack == other.attack
        && decay == other.decay
        && sustain == other.sustain
        && release == other.release
        && gain == other.gain;
}
