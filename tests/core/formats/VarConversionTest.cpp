// Conversions of outside values that are defined for every value.

#include "core/formats/VarConversion.h"

#include <gtest/gtest.h>

#include <limits>

TEST (VarConversion, EveryValueBecomesAnIntWithoutUndefinedBehaviour)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();

    // Fractions are cut toward zero, values out of range stop at the nearest end of int, and NaN,
    // a void value and an array give 0. 2^40 is a telling row: its low 32 bits are all zero, so a
    // plain narrowing cast would give 0 instead of the highest int.
    const std::pair<juce::var, int> cases[] = {
        { 42, 42 },
        { true, 1 },
        { 2.9, 2 },
        { -2.9, -2 },
        { 1.0e10, highest },
        { -1.0e88, lowest },
        { std::numeric_limits<double>::infinity(), highest },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { (juce::int64) 1 << 40, highest },
        { -((juce::int64) 1 << 40), lowest },
        { "-2147483648", lowest },
        { "99999999999", highest },
        { " +42abc", 42 },
        { "abc", 0 },
        { juce::var(), 0 },
        { juce::var (juce::Array<juce::var> { 5 }), 0 },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (VarConversion::ToInt (value), expected) << value.toString();
}

// Covers the conversions that take a plain double or a C string, with the same limits as for a
// var.
TEST (VarConversion, EveryNumberAndTextBecomesAnIntWithoutUndefinedBehaviour)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    struct Number { double value; int truncated, rounded; };
    // Halves round away from zero, so -2.5 gives -3 when rounded and -2 when truncated.
    // 2147483647.6 is still inside the range once truncated, but rounding it would reach
    // 2147483648, one more than an int holds, so the limit has to apply there too.
    const Number numbers[] = {
        { 2.5, 2, 3 },
        { -2.5, -2, -3 },
        { 2.49, 2, 2 },
        { 1.0e300, highest, highest },
        { -1.0e300, lowest, lowest },
        { 2147483647.6, highest, highest },
        { -2147483648.6, lowest, lowest },
        { infinity, highest, highest },
        { -infinity, lowest, lowest },
        { nan, 0, 0 },
    };

    for (const auto& n : numbers)
    {
        EXPECT_EQ (VarConversion::TruncateToInt (n.value), n.truncated) << n.value;
        EXPECT_EQ (VarConversion::RoundToInt (n.value), n.rounded) << n.value;
    }

    // Reading skips leading spaces, takes a sign and digits and stops at the first other
    // character, so "1.9" gives 1 and "x1" gives 0. 4294967297 is 2^32 + 1: an accumulator that
    // wrapped at 32 bits would return 1 instead of the highest int.
    const std::pair<const char*, int> texts[] = {
        { "-2147483648", lowest },
        { "-2147483649", lowest },
        { "2147483647", highest },
        { "4294967297", highest },
        { "  -12 apples", -12 },
        { "+7", 7 },
        { "1.9", 1 },
        { "", 0 },
        { "-", 0 },
        { "x1", 0 },
    };

    for (const auto& [text, expected] : texts)
        EXPECT_EQ (VarConversion::TextToInt (text), expected) << text;
}
