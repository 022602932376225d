#include "core/formats/Utf8Text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace
{
struct Sequence
{
    size_t length;  // bytes taken: the whole sequence, or the ill-formed part
    bool wellFormed;
};

/** The sequence at p, of which `available` (at least 1) bytes may be read:
    well-formed per RFC 3629 (Unicode table 3-7), or the maximal ill-formed
    part (at least one byte) that one U+FFFD stands for. A zero byte counts as
    a well-formed sequence of one byte here; callers stop before it. */
Sequence nextSequence (const uint8_t* p, size_t available) noexcept
{
    const auto lead = p[0];

    if (lead < 0x80)
        return { 1, true };

    size_t length = 0;
    uint8_t low = 0x80, high = 0xbf;    // the second byte's range

    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;

        if (lead == 0xe0)
            low = 0xa0;         // no overlong forms
        else if (lead == 0xed)
            high = 0x9f;        // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;

        if (lead == 0xf0)
            low = 0x90;         // no overlong forms
        else if (lead == 0xf4)
            high = 0x8f;        // nothing above U+10FFFF
    }
    else
    {
        // A continuation byte, C0, C1 or F5..FF.
        return { 1, false };
    }

    for (size_t i = 1; i < length; ++i)
    {
        if (i >= available || p[i] < low || p[i] > high)
            return { i, false };

        low = 0x80;
        high = 0xbf;
    }

    return { length, true };
}

size_t lengthBeforeZero (const uint8_t* bytes, size_t numBytes) noexcept
{
    const auto* zero = static_cast<const uint8_t*> (std::memchr (bytes, 0, numBytes));
    return zero != nullptr ? (size_t) (zero - bytes) : numBytes;
}

juce::String stringOfValidBytes (const char* bytes, size_t numBytes)
{
    if (numBytes == 0)
        return {};

    jassert (juce::CharPointer_UTF8::isValidString (bytes, (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max())));

    // The range constructor copies the bytes as they are.
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + numBytes));
}
} // namespace

namespace Utf8Text
{
bool IsValid (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

    if (data == nullptr)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);

    for (size_t i = 0; i < numBytes;)
    {
        if (bytes[i] == 0)
            return false;

        const auto sequence = nextSequence (bytes + i, numBytes - i);

        if (! sequence.wellFormed)
            return false;

        i += sequence.length;
    }

    return true;
}

juce::String FromBytes (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    numBytes = lengthBeforeZero (bytes, numBytes);

    if (IsValid (bytes, numBytes))
        return stringOfValidBytes (reinterpret_cast<const char*> (bytes), numBytes);

    std::string repaired;
    repaired.reserve (numBytes + 16);

    for (size_t i = 0; i < numBytes;)
    {
        const auto sequence = nextSequence (bytes + i, numBytes - i);

        if (sequence.wellFormed)
            repaired.append (reinterpret_cast<const char*> (bytes + i), sequence.length);
        else
            repaired.append ("\xef\xbf\xbd");   // U+FFFD

        i += sequence.length;
    }

    return stringOfValidBytes (repaired.data(), repaired.size());
}

juce::String FromModuleText (const char* text, size_t maxBytes)
{
    if (text == nullptr)
        return {};

    return FromBytes (text, ::strnlen (text, maxBytes));
}

juce::String Repair (const juce::String& text)
{
    // A String's bytes always end with a zero, whatever they hold before it.
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = std::strlen (bytes);

    return IsValid (bytes, numBytes) ? text : FromBytes (bytes, numBytes);
}
} // namespace Utf8Text
