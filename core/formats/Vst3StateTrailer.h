#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The private-data trailer that JUCE's VST3 wrapper puts after the plug-in's
    own state in every component state it gives a host (IComponent::getState):

        [plug-in state]
        [int64 0]
        [private data: a binary ValueTree "JUCEPrivateData" with "Bypass", or nothing]
        [int64 size of the private data]
        ["JUCEPrivateData", 15 bytes, no terminating zero]

    (int64 little-endian.) A state without the identifier at its end is all
    plug-in state, as older JUCE versions wrote it.

    JUCE 7.0.5 reads this trailer without checking the size against the
    chunk, and reads the private tree with the unbounded ValueTree reader.
    The plug-in compiles its own copy of the wrapper's setState path that
    uses this class instead (plugin/BoundedVst3Wrapper.cmake); the format
    written is JUCE's, unchanged. Any thread.
*/
class Vst3StateTrailer
{
public:
    static constexpr const char* identifier = "JUCEPrivateData";
    static constexpr size_t identifierSize = 15;

    /** Where the parts of a component state lie. */
    struct Parts
    {
        /** The plug-in's own state is the first pluginStateSize bytes. */
        size_t pluginStateSize = 0;

        /** The private data (inside the chunk); null when there is none. */
        const void* privateData = nullptr;
        size_t privateDataSize = 0;

        /** False when the chunk ends with the identifier but its sizes do not
            fit the chunk: nothing of it can be trusted and both sizes are 0. */
        bool isConsistent = true;
    };

    /** Splits a component state. For every state JUCE writes the parts are
        the ones JUCE's own reader finds; a state whose trailer lies about its
        size gives no parts at all. */
    static Parts split (const void* data, size_t size);

    /** The private tree, read with the bounded reader (invalid when the
        bytes are not one). */
    static juce::ValueTree readPrivateData (const void* data, size_t size);

    /** The bytes JUCE's wrapper appends after the plug-in's state: the
        private tree, if valid, and the size and identifier. */
    static juce::MemoryBlock makeTrailer (const juce::ValueTree& privateData);
};
