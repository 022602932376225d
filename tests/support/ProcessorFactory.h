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
} // namespace halden::test
