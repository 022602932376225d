#include "core/module/OxResources.h"

#include "core/formats/Utf8Text.h"

OxResources::OxResources (OxHost* h) noexcept
    : host (h)
{
}

OxResources::~OxResources() = default;

void OxResources::Reserved0()
{
}

void OxResources::WriteToLog (const char* text)
{
    WriteModuleLine (text);
}

juce::String OxResources::MakeLogLine (const char* text)
{
    juce::String line;

    // Read as well-formed text first (the scan is bounded, ill-formed bytes
    // become U+FFFD), then stepped through by character.
    const auto converted = Utf8Text::FromModuleText (text);

    for (auto p = converted.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '\r' || c == '\n' || c == '\t' || c == 0x2028 || c == 0x2029)
            line += ' ';
        else if (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c <= 0x9f))
            line += c;
    }

    return line;
}

void OxResources::WriteModuleLine (const char* text)
{
    if (text != nullptr)
        juce::Logger::writeToLog (MakeLogLine (text));
}
