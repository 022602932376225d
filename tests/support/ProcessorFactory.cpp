/*
 * Plays the host's part for tests: it makes processors, deletes their editors and moves state in
 * and out. State crosses as bytes both ways: trees are serialised going in, and the processor's
 * output is parsed coming out. Overloads end in one shared path.
 */
#include "support/ProcessorFactory.h"

#include "core/formats/SafeValueTreeReader.h"

namespace halden::test
{
std::unique_ptr<OxpluginAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    return makeProcessor (InstanceServices(), type);
}

std::unique_ptr<OxpluginAudioProcessor> makeProcessor (InstanceServices services, juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    // JUCE's AudioProcessor constructor reads this type, so it has to be set before Create runs.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<OxpluginAudioProcessor> processor (OxpluginAudioProcessor::Create (std::move (services)));
    // Reset so that a processor constructed later by other means doesn't inherit the type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void closeEditor (OxpluginAudioProcessor& processor, juce::AudioProcessorEditor*& editor)
{
    if (editor == nullptr)
        return;

    // JUCE's editor destructor asserts that the processor no longer holds it as active, so this
    // precedes the delete.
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
