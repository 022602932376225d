#pragma once

#include <juce_core/juce_core.h>

/** Conversions of values that came from outside (a host's state, a preset,
    a settings file, the module, the host) that are defined for every value.
    JUCE's own var conversion to int casts a double outside the int range,
    or NaN, with undefined behaviour, as a plain cast does, and its text
    parsing (String::getIntValue) negates the lowest int. Any thread.
*/
namespace VarConversion
{
/** The value as an int: numbers outside the int range clamped into it, NaN
    as 0, text read as its leading integer (spaces, a sign, digits; 0
    without digits) and clamped; other kinds as JUCE converts them. */
int ToInt (const juce::var& value) noexcept;

/** A number as an int, truncated towards zero: outside the int range
    clamped into it, NaN as 0. */
int TruncateToInt (double value) noexcept;

/** A number as the nearest int (halves away from zero): outside the int
    range clamped into it, NaN as 0. */
int RoundToInt (double value) noexcept;

/** Text as its leading integer (spaces, a sign, digits; 0 without digits),
    clamped into the int range. */
int TextToInt (const juce::String& text) noexcept;

/** True for a number (int, int64, double or bool) that is finite; false for
    text, NaN, infinities and every other kind. */
bool IsFiniteNumber (const juce::var& value) noexcept;
} // namespace VarConversion
