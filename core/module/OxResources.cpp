#include "core/module/OxResources.h"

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
    return OxUtils::MakeLogText (juce::CharPointer_UTF8 (text));
}

void OxResources::WriteModuleLine (const char* text)
{
    if (text != nullptr)
        juce::Logger::writeToLog (MakeLogLine (text));
}
