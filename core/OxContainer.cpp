#include "core/OxContainer.h"

#include "core/AutoParameter.h"
#include "core/TempFileLoader.h"

OxContainer::OxContainer (OxCore& c)
    : core (c)
{
    setSize (700, 450);
}

OxContainer::~OxContainer()
{
    // The module must be freed before its library goes (the loader unloads it).
    FreeModuleInstance();
    // Resources imported for a module that never started are released here.
    ReleaseResources();
    loader.reset();
}

void OxContainer::ApplyControlThemes()
{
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

void OxContainer::BindAutomationParameters (juce::AudioProcessor& processor)
{
    // Controls and their parameters come with the widgets; until then a pool
    // published at start-up has nothing to bind and stays as it is.
    juce::ignoreUnused (processor);
}
