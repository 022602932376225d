#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** State chunks for the host check: bad input for the plug-in's state reader,
    and the wrapping a JUCE host puts around a VST3 component state.

    JUCE's VST3 host stores state as binary XML ("VST3PluginState" with the
    base64 "IComponent" and "IEditController" states); the component state is
    what the plug-in wrote, followed by JUCE's private trailer
    (int64 0, a ValueTree, int64 size of that tree, "JUCEPrivateData").
    Bytes meant for the plug-in's own reader are therefore wrapped before they
    are handed to the hosted instance. Any thread.
*/
namespace StateChunks
{
struct Chunk
{
    juce::String name;
    juce::MemoryBlock data;
};

/** Random bytes of sizes 0 to maxSize from a fixed seed. Every second chunk
    starts with a plausible ValueTree header so that the reader gets past the
    first string. */
std::vector<Chunk> makeRandomChunks (juce::int64 seed, int count, int maxSize);

/** Every prefix of the plug-in's own state (or about 48 evenly spread ones for
    long states), each followed by the given JUCE trailer. */
std::vector<Chunk> makeTruncatedChunks (const juce::MemoryBlock& pluginState,
                                        const juce::MemoryBlock& juceTrailer);

/** Hand-made binary ValueTree streams: counts and sizes far beyond the data,
    negative counts, 100000 levels of nesting, unterminated strings. */
std::vector<Chunk> makeCraftedValueTreeChunks();

/** Component states whose JUCE trailer lies: a private-data size beyond
    the chunk, and a private tree nested 100000 deep. JUCE 7.0.5's VST3
    wrapper trusts that size and reads the tree with ValueTree::readFromData
    before the plug-in sees anything, so these test the wrapper itself (the
    plug-in builds a copy of it that checks the trailer). */
std::vector<Chunk> makeLyingTrailerChunks();

/** A well-formed state with properties and nested children, written by
    JUCE's own ValueTree writer. */
juce::MemoryBlock makeRichState();

/** The component state inside a host state blob; empty when there is none. */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);

/** Splits a component state into the plug-in's own bytes and JUCE's trailer.
    Returns false when the trailer is missing or inconsistent. */
bool splitJuceTrailer (const juce::MemoryBlock& componentState,
                       juce::MemoryBlock& pluginState,
                       juce::MemoryBlock& juceTrailer);

/** A host state blob like hostTemplate with its component state replaced. */
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostTemplate,
                                      const juce::MemoryBlock& componentState);
} // namespace StateChunks
