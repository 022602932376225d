#pragma once

#include "demo-engine/SoundParameters.h"

#include <juce_data_structures/juce_data_structures.h>

/** The demo engine's sound as a host sees it: the engine's state blob (see
    demo-engine/SoundParameters.h) inside the plug-in's own state, where the
    framework keeps it as the binary property "ModuleStateData" of the patch's
    panel state ("savedState" / "pt" / "pd"). Any thread.
*/
namespace EngineSound
{
/** A sound unlike the engine's default and unlike every other index's:
    waveform, cutoff, resonance, envelope, gain, fine tune and drive all
    depend on the index. */
SoundParameters makeSound (int index);

juce::MemoryBlock toBlob (const SoundParameters& sound);

/** The sound a blob holds; false when it is not a valid sound blob. */
bool fromBlob (const juce::MemoryBlock& blob, SoundParameters& sound);

/** The engine's blob inside the plug-in's own state; empty when there is none. */
juce::MemoryBlock blobOf (const juce::MemoryBlock& pluginState);

/** The plug-in's own state with the engine's blob replaced and the panel's
    control values set to that sound's, as the plug-in would save it; empty
    when the state has no panel state to put it in. */
juce::MemoryBlock withBlob (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& blob);

/** "square, cutoff 1234 Hz, ..." or "none"/"not a sound". */
juce::String describe (const juce::MemoryBlock& blob);
} // namespace EngineSound
