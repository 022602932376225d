#include "support/ProcessorFactory.h"

#include "core/formats/SafeValueTreeReader.h"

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

void closeEditor (OxpluginAudioProcessor& processor, juce::AudioProcessorEditor*& editor)
{
    if (editor == nullptr)
        return;

    processor.editorBeingDeleted (editor);
    delete editor;
    editor = nullptr;
}

juce::MemoryBlock chunkOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void setState (OxpluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

void setState (OxpluginAudioProcessor& processor, const juce::ValueTree& tree)
{
    setState (processor, chunkOf (tree));
}

juce::ValueTree readChunk (const juce::MemoryBlock& chunk)
{
    return SafeValueTreeReader::ReadFromData (chunk.getData(), chunk.getSize(), SafeValueTreeReader::Budgets::hostState);
}

juce::ValueTree getState (OxpluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return readChunk (chunk);
}
} // namespace halden::test
