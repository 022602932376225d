#include "core/OxContainer.h"

#include "core/AutoParameter.h"

OxContainer::OxContainer (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
    setSize (700, 450);
}

OxContainer::~OxContainer() = default;

bool OxContainer::IsModuleFilePresent() const
{
    return false;
}

bool OxContainer::LoadModule()
{
    return false;
}

void OxContainer::CreateAutomationParameters (juce::AudioProcessor& processor)
{
    if (! pool.isEmpty())
        return;

    for (int i = 0; i < poolSize; ++i)
    {
        auto* parameter = new AutoParameter ({}, {});
        pool.add (parameter);
        processor.addParameter (parameter);
    }
}
