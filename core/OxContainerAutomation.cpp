// OxContainer: the automation parameters published to the host.

#include "core/OxContainer.h"

#include "core/AutoParameter.h"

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
