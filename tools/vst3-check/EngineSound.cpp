/*
 * Moves a sound between three forms: the parameter struct, its binary blob and a complete saved
 * plug-in state. The state functions parse the bytes into a ValueTree, reach the panel node
 * through panelOf and read or set the blob property there. They work on parsed copies, so the
 * memory blocks passed in stay as they were and withBlob returns a new one.
 */
#include "EngineSound.h"

#include "demo-engine/PanelLayout.h"

namespace
{
const juce::Identifier moduleStateData ("ModuleStateData");

juce::ValueTree panelOf (const juce::ValueTree& state)
{
    return state.getChildWithName ("pt").getChildWithName ("pd");
}
} // namespace

namespace EngineSound
{
// Cutoff, attack, decay and release keep rising, while the values using index % 20 repeat. Index 3
// gives cutoff 810 and resonance 0.14; index 23 gives resonance 0.14 again but cutoff 4210.
SoundParameters makeSound (int index)
{
    // Every value steps with the index and none lands on the default.
    SoundParameters sound;
    sound.waveform = (SoundParameters::Waveform) ((index + 1) % SoundParameters::numWaveforms);
    sound.cutoff = 300.0f + 170.0f * (float) index;
    sound.resonance = 0.05f + 0.03f * (float) (index % 20);
    sound.attack = 0.002f + 0.0005f * (float) index;
    sound.decay = 0.05f + 0.01f * (float) index;
    sound.sustain = 0.35f + 0.02f * (float) (index % 20);
    sound.release = 0.02f + 0.005f * (float) index;
    sound.gain = 0.4f + 0.01f * (float) (index % 20);
    sound.fineTune = -47.0f + 5.0f * (float) (index % 20);
    sound.drive = 0.05f + 0.04f * (float) (index % 20);
    return sound;
}

juce::MemoryBlock toBlob (const SoundParameters& sound)
{
    juce::MemoryBlock blob ((size_t) SoundParameters::blobSize);
    sound.WriteBlob (static_cast<std::uint8_t*> (blob.getData()));
    return blob;
}

bool fromBlob (const juce::MemoryBlock& blob, SoundParameters& sound)
{
    return SoundParameters::ReadBlob (blob.getData(), (int) blob.getSize(), sound);
}

juce::MemoryBlock blobOf (const juce::MemoryBlock& pluginState)
{
    const auto state = juce::ValueTree::readFromData (pluginState.getData(), pluginState.getSize());

    if (const auto* blob = panelOf (state)[moduleStateData].getBinaryData())
        return *blob;

    return {};
}

juce::MemoryBlock withBlob (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& blob)
{
    auto state = juce::ValueTree::readFromData (pluginState.getData(), pluginState.getSize());
    auto panel = panelOf (state);

    // Unreadable data or a missing child gives an invalid tree, which passes through panelOf to
    // this test.
    if (! panel.isValid())
        return {};

    // ValueTree copies share their node, so this change to panel also shows in state, which is
    // written out below.
    panel.setProperty (moduleStateData, juce::var (blob), nullptr);

    // The controls' values as the plug-in saves them with that sound.
    SoundParameters sound;

    // A blob that does not parse is still stored, but the control values stay untouched.
    if (fromBlob (blob, sound))
        for (int i = 0; i < PanelLayout::numControls; ++i)
            panel.setProperty (PanelLayout::controls[i].name, sound.Get ((SoundParameters::Field) i), nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

juce::String describe (const juce::MemoryBlock& blob)
{
    if (blob.isEmpty())
        return "none";

    SoundParameters sound;

    if (! fromBlob (blob, sound))
        return "not a sound (" + juce::String ((int) blob.getSize()) + " bytes)";

    // Indexed by the enum's value, so the order and number of names must follow
    // SoundParameters::Waveform.
    static const char* const waveforms[] = { "saw", "square", "triangle", "sine" };
    return juce::String (waveforms[(int) sound.waveform]) + ", cutoff " + juce::String (sound.cutoff, 0)
           + " Hz, resonance " + juce::String (sound.resonance, 2) + ", gain " + juce::String (sound.gain, 2);
}
} // namespace EngineSound
