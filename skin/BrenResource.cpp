#include "skin/BrenResource.h"

#include <cmath>
#include <limits>

namespace
{
// The "type" as an int: a whole number within the int range, given as a
// number or as text. Missing reads as 0; anything else is not a type.
bool readType (const juce::var& value, int& type)
{
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();

    if (value.isVoid())
    {
        type = 0;
        return true;
    }

    if (value.isInt())
    {
        type = (int) value;
        return true;
    }

    if (value.isString())
    {
        const auto text = value.toString().trim();
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
            return false;

        const auto number = (double) text.getLargeIntValue();

        if (number < lowest || number > highest)
            return false;

        type = (int) number;
        return true;
    }

    if (value.isInt64() || value.isDouble())
    {
        const auto number = (double) value;

        if (! std::isfinite (number) || number < lowest || number > highest || number != std::floor (number))
            return false;

        type = (int) number;
        return true;
    }

    return false;
}
} // namespace

BrenResource::BrenResource (const juce::Uuid& resourceId, int resourceType, juce::MemoryBlock resourceData, const juce::String& resourceName)
    : id (resourceId), type (resourceType), data (std::move (resourceData)), name (resourceName)
{
}

juce::Result BrenResource::ReadTree (const juce::ValueTree& child, bool takeData)
{
    data.reset();
    id = juce::Uuid (child.getProperty ("id").toString());

    if (id.isNull())
        return juce::Result::fail ("has no valid id");

    if (! readType (child.getProperty ("type"), type))
    {
        type = unreadableType;
        return juce::Result::fail ("has a type that is not a whole number");
    }

    const auto& bytes = child.getProperty ("data");

    if (auto* block = bytes.getBinaryData())
    {
        // (JUCE's copy of an empty block passes null pointers to memcpy.)
        if (block->isEmpty())
            data.reset();
        else if (takeData)
            data.swapWith (*block);
        else
            data = *block;

        return juce::Result::ok();
    }

    // A missing "data" is an empty resource; anything else is not bytes.
    if (bytes.isVoid())
        return juce::Result::ok();

    type = unreadableType;
    return juce::Result::fail ("has data that is not binary");
}
