#pragma once

#include <juce_core/juce_core.h>

/** Conversions of values that came from outside (a host's state, a preset)
    that are defined for every value. JUCE's own var conversion to int casts
    a double outside the int range, or NaN, with undefined behaviour, and its
    text parsing negates the lowest int. Any thread.
*/
namespace VarConversion
{
/** The value as an int: numbers outside the int range clamped into it, NaN
    as 0, text read as its leading integer (spaces, a sign, digits; 0
    without digits) and clamped; other kinds as JUCE converts them. */
int ToInt (const juce::var& value) noexcept;

/** True for a number (int, int64, double or bool) that is finite; false for
    text, NaN, infinities and every other kind. */
bool IsFiniteNumber (const juce::var& value) noexcept;
} // namespace VarConversion
