#include "core/module/OxResources.h"

#include "core/formats/Utf8Text.h"
#include "core/OxUtils.h"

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
    // Read as well-formed text first (the scan is bounded, ill-formed bytes
    // become U+FFFD), then made one clean line.
    return OxUtils::MakeLogText (Utf8Text::FromModuleText (text));
}

void OxResources::WriteModuleLine (const char* text)
{
    if (text != nullptr)
        juce::Logger::writeToLog (MakeLogLine (text));
}
