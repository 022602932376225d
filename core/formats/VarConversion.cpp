/*
 * Turns JUCE vars, doubles and text into ints by clamping before the cast, so no value reaches a
 * cast it doesn't fit. ToInt picks the route by the var's kind.
 */
#include "core/formats/VarConversion.h"

#include "core/formats/Utf8Text.h"

#include <cmath>
#include <limits>

namespace
{
// A double holds both int limits exactly, so a value clamped between them always fits the cast.
constexpr auto lowest = (double) std::numeric_limits<int>::min();
constexpr auto highest = (double) std::numeric_limits<int>::max();

int clampToInt (juce::int64 value) noexcept
{
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

int leadingInt (const juce::String& text) noexcept
{
    auto t = text.getCharPointer();

    while (t.isWhitespace())
        ++t;

    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    juce::int64 value = 0;

    // Capping at 2^32 keeps the next multiplication far from int64 overflow yet stays outside the
    // int range: "-99999999999" stops at -4294967296 and clamps to -2147483648.
    while (t.isDigit())
        value = juce::jmin<juce::int64> (value * 10 + (t.getAndAdvance() - '0'), (juce::int64) 1 << 32);

    return clampToInt (negative ? -value : value);
}
} // namespace

namespace VarConversion
{
int ToInt (const juce::var& value) noexcept
{
    if (value.isDouble())
        return TruncateToInt ((double) value);

    if (value.isInt64())
        return clampToInt ((juce::int64) value);

    if (value.isString())
        return TextToInt (value.toString());

    return (int) value;
}

int TruncateToInt (double value) noexcept
{
    return std::isnan (value) ? 0 : (int) juce::jlimit (lowest, highest, value);
}

int RoundToInt (double value) noexcept
{
    return std::isnan (value) ? 0 : (int) juce::jlimit (lowest, highest, std::round (value));
}

int TextToInt (const juce::String& text) noexcept
{
    // Repaired first, because leadingInt steps through the text by decoded characters.
    return leadingInt (Utf8Text::Repair (text));
}

bool IsFiniteNumber (const juce::var& value) noexcept
{
    return (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()) && std::isfinite ((double) value);
}
} // namespace VarConversion
