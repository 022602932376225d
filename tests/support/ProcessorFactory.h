#pragma once

#include "core/OxpluginAudioProcessor.h"

#include <memory>

namespace halden::test
{
/** Creates an instance the way JUCE's wrappers do (wrapper type set, then the
    factory function with its start-up). The current HOME decides where its
    settings, log and module live. Message thread. */
std::unique_ptr<OxpluginAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type
                                                          = juce::AudioProcessor::wrapperType_VST3);

/** The same with the test's own services (empty slots stay native). */
std::unique_ptr<OxpluginAudioProcessor> makeProcessor (InstanceServices services,
                                                       juce::AudioProcessor::WrapperType type
                                                       = juce::AudioProcessor::wrapperType_VST3);

/** Deletes the processor's editor as a host does (told first, then deleted)
    and sets the pointer to null; nothing when it is null. Message thread. */
void closeEditor (OxpluginAudioProcessor& processor, juce::AudioProcessorEditor*& editor);

/** A tree as a host keeps it: JUCE's binary ValueTree form. */
juce::MemoryBlock chunkOf (const juce::ValueTree& tree);

/** Hands a host's chunk (or a tree written as one) to the processor. */
void setState (OxpluginAudioProcessor& processor, const juce::MemoryBlock& chunk);
void setState (OxpluginAudioProcessor& processor, const juce::ValueTree& tree);

/** Reads a chunk with the bounded reader; invalid when it is no tree. */
juce::ValueTree readChunk (const juce::MemoryBlock& chunk);

/** The processor's state as a host would read it, read back as a tree. */
juce::ValueTree getState (OxpluginAudioProcessor& processor);
} // namespace halden::test
