#pragma once

#include <juce_core/juce_core.h>

/** A zero-terminated text the module hands to a host entry (a skin or a
    lookup name), read where it lies: no copy and no heap, so entries the
    module calls on its audio thread can use it.

    It counts as text when it ends within maxBytes bytes and is well-formed
    UTF-8 (strictly: no over-long forms, which JUCE's copies overflow on);
    a longer text, invalid bytes or a null pointer give no text, and the
    entry then does nothing. Any thread.
*/
class ModuleName
{
public:
    /** Names longer than this are not read at all. */
    static constexpr int maxBytes = 1024;

    explicit ModuleName (const char* text) noexcept;

    bool IsValid() const noexcept { return text != nullptr; }

    /** The text, as long as the module's own text lives; empty when not valid. */
    juce::StringRef Get() const noexcept;

private:
    const char* text = nullptr;
};
