#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The one conversion from outside bytes to juce::String.

    JUCE's UTF-8 routines trust their input: String::fromUTF8 (const char*)
    counts characters by decoding and then copies raw bytes, and later String
    operations (trim, toLowerCase, addTokens, Uuid parsing...) step by decoded
    lengths, so a stray lead byte, a cut sequence or an overlong form (C0 80
    decodes to a zero and ends JUCE's count early) makes them read or write
    past the allocation. CharPointer_UTF8::isValidString accepts such overlong
    forms and code points beyond U+10FFFF, so the check here is the strict one
    of RFC 3629: every sequence is the shortest form of a scalar value up to
    U+10FFFF, no surrogates.

    Every string made here is well-formed UTF-8. An ill-formed sequence becomes
    one U+FFFD (each maximal ill-formed part, as the Unicode standard
    recommends); a zero byte ends the text. Nothing past the given length is
    ever read. Any thread; allocates only the result.
*/
namespace Utf8Text
{
/** The longest module text read through FromModuleText, in bytes (1 MiB);
    a longer text is cut there. */
constexpr size_t maxModuleTextBytes = (size_t) 1 << 20;

/** True when the bytes are well-formed UTF-8 without a zero byte. */
bool IsValid (const void* data, size_t numBytes) noexcept;

/** The text of at most numBytes bytes, up to the first zero byte, with every
    ill-formed sequence replaced by U+FFFD. Null data gives an empty string. */
juce::String FromBytes (const void* data, size_t numBytes);

/** A zero-terminated text from a module (or any other outside char*): the
    terminator is looked for in at most maxBytes bytes, so a text without one
    is cut there rather than read on. Null gives an empty string. */
juce::String FromModuleText (const char* text, size_t maxBytes = maxModuleTextBytes);

/** The string itself when its bytes are well-formed, otherwise a repaired
    copy; for strings that may have been made elsewhere without a check. */
juce::String Repair (const juce::String& text);
} // namespace Utf8Text
