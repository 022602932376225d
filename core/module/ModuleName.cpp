#include "core/module/ModuleName.h"

#include "core/formats/Utf8Text.h"

#include <cstring>

ModuleName::ModuleName (const char* moduleText) noexcept
{
    if (moduleText == nullptr)
        return;

    // The scan stops at maxBytes + 1 bytes: a text without its end within
    // the limit is never read further.
    const auto length = ::strnlen (moduleText, (size_t) maxBytes + 1);

    if (length <= (size_t) maxBytes && Utf8Text::IsValid (moduleText, length))
        text = moduleText;
}

juce::StringRef ModuleName::Get() const noexcept
{
    if (text == nullptr)
        return {};

    return juce::StringRef (juce::CharPointer_UTF8 (text));
}
