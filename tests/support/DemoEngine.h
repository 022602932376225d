#pragma once

#include "demo-engine/EngineCallRecord.h"
#include "support/TempHome.h"

#include <juce_core/juce_core.h>

class OxpluginAudioProcessor;

namespace halden::test
{
/** The module file the build packs from the demo engine. */
juce::File demoModuleFile();

/** A failure variant's module file ("no-getmodule.module", ...). */
juce::File engineVariantFile (const juce::String& name);

/** Copies a module file to where the product looks for the installed module
    ("Plugin/plugindatafile" in the product folder of the given HOME). */
juce::File installModuleFile (const TempHome& home, const juce::File& moduleFile);

/** The demo engine's sound blob (version 1, little-endian): waveform and
    cutoff as given, the other values the engine's defaults. */
juce::MemoryBlock soundBlob (int waveform, float cutoff);

/** The sound blob the instance's loaded module saves; empty without one. */
juce::MemoryBlock moduleSound (OxpluginAudioProcessor& processor);

/** The demo engine's record of the calls it received, found in the library
    image the processor's container loaded; null without one. */
HaldenDemoEngineCallRecord* engineCalls (OxpluginAudioProcessor& processor);
} // namespace halden::test
