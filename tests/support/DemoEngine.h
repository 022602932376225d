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

/** The demo engine's sound: every value its state blob carries, at the
    engine's defaults. */
struct DemoSound
{
    int waveform = 0;             // 0 saw, 1 square, 2 triangle, 3 sine
    float cutoff = 4000.0f;       // Hz
    float resonance = 0.2f;
    float attack = 0.005f;        // seconds
    float decay = 0.3f;           // seconds
    float sustain = 0.7f;
    float release = 0.3f;         // seconds
    float gain = 0.7f;
    float fineTune = 0.0f;        // cents
    float drive = 0.0f;
};

/** The demo engine's sound blob as it writes it today (version 2, 48 bytes,
    little-endian). */
juce::MemoryBlock soundBlob (const DemoSound& sound);

/** The same with waveform and cutoff as given, the other values the
    engine's defaults. */
juce::MemoryBlock soundBlob (int waveform, float cutoff);

/** The blob an older demo engine wrote (version 1, 40 bytes): the sound
    without fine tune and drive. */
juce::MemoryBlock soundBlobVersion1 (const DemoSound& sound);

/** The sound a blob of either version holds; false for anything else. */
bool readSoundBlob (const juce::MemoryBlock& blob, DemoSound& sound);

/** The sound blob the instance's loaded module saves; empty without one. */
juce::MemoryBlock moduleSound (OxpluginAudioProcessor& processor);

/** The demo engine's record of the calls it received, found in the library
    image the processor's container loaded; null without one. */
HaldenDemoEngineCallRecord* engineCalls (OxpluginAudioProcessor& processor);

/** A binary block of a module file ("code": the engine library, "rez": the
    rez tree); empty when the file or the block is missing. */
juce::MemoryBlock moduleFileBlock (const juce::File& moduleFile, const juce::String& name);

/** Writes a module file's binary block to target (the engine library or
    the rez tree as files of their own, as the local development load reads
    them). Returns target; it does not exist when there was nothing to write. */
juce::File writeModuleFileBlock (const juce::File& moduleFile, const juce::String& name, const juce::File& target);

/** Keeps the engine library image the processor's container loaded mapped
    for its own lifetime, so the image's call record can still be read after
    the framework has unloaded the library (and deleted its file). */
class HeldEngineImage
{
public:
    explicit HeldEngineImage (OxpluginAudioProcessor& processor);
    ~HeldEngineImage();

    /** The image's record; null when the container had no library loaded. */
    HaldenDemoEngineCallRecord* calls() const noexcept { return record; }

private:
    void* handle = nullptr;
    HaldenDemoEngineCallRecord* record = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HeldEngineImage)
};
} // namespace halden::test
