// Conversions of outside values that are defined for every value.

#include "core/formats/VarConversion.h"

#include <gtest/gtest.h>

#include <limits>

TEST (VarConversion, EveryValueBecomesAnIntWithoutUndefinedBehaviour)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();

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
