#include "support/ProcessorFactory.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace halden::test
{
std::unique_ptr<OxpluginAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* processor = dynamic_cast<OxpluginAudioProcessor*> (instance.get());
    if (processor == nullptr)
        return {};

    instance.release();
    return std::unique_ptr<OxpluginAudioProcessor> (processor);
}
} // namespace halden::test
