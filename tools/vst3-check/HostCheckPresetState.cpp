// HostCheck: a state saved while a preset is loaded names that preset; a new
// instance given the state shows the same preset name and makes its sound.

#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"

namespace
{
const juce::String presetName ("Host Check Lead");
const juce::String presetId ("0123456789abcdef0123456789abcdef");

/** The plug-in's own state tree of a host state, and its JUCE trailer. */
juce::ValueTree pluginTreeOf (const juce::MemoryBlock& hostState, juce::MemoryBlock& trailer)
{
    juce::MemoryBlock pluginState;

    if (! StateChunks::splitJuceTrailer (StateChunks::componentStateOf (hostState), pluginState, trailer))
        return {};

    return juce::ValueTree::readFromData (pluginState.getData(), pluginState.getSize());
}

/** The preset named in a plug-in state: "curpreset"'s name, display name and
    id, and the patch's own "presetName". */
juce::StringArray presetNamesOf (const juce::ValueTree& tree)
{
    const auto current = tree.getChildWithName ("curpreset");
    return { current.getProperty ("name").toString(), current.getProperty ("displayName").toString(),
             current.getProperty ("preset_ID").toString(),
             tree.getChildWithName ("pt").getProperty ("presetName").toString() };
}
} // namespace

void HostCheck::checkPresetStateInNewInstance()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("preset state into a new instance");

    // A state as the plug-in writes it with a preset loaded: the preset named
    // in "curpreset" and in the patch, the engine making the preset's sound.
    const auto sound = EngineSound::toBlob (EngineSound::makeSound (7));
    const auto withSound = withEngineSound (getHostState(), sound);
    juce::MemoryBlock trailer;
    auto tree = pluginTreeOf (withSound, trailer);

    if (! tree.isValid() || ! tree.getChildWithName ("pt").isValid())
    {
        report (false, "preset state into a new instance", "the plug-in's state has no patch");
        return;
    }

    auto current = tree.getOrCreateChildWithName ("curpreset", nullptr);
    current.setProperty ("name", presetName, nullptr);
    current.setProperty ("displayName", presetName, nullptr);
    current.setProperty ("preset_ID", presetId, nullptr);
    current.setProperty ("category", "Leads", nullptr);
    current.setProperty ("collection", "User Presets", nullptr);
    tree.getChildWithName ("pt").setProperty ("presetName", presetName, nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    auto componentState = out.getMemoryBlock();
    componentState.append (trailer.getData(), trailer.getSize());

    auto problem = applyState (StateChunks::withComponentState (withSound, componentState));
    const auto saved = getHostState();
    const juce::StringArray expected { presetName, presetName, presetId, presetName };

    juce::String error;
    auto second = createInstance (error);

    if (second == nullptr)
    {
        report (false, "preset state into a new instance", error);
        return;
    }

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    second.reset();
    pumpMessages (50);

    juce::MemoryBlock savedTrailer, restoredTrailer;
    const auto savedNames = presetNamesOf (pluginTreeOf (saved, savedTrailer));
    const auto restoredNames = presetNamesOf (pluginTreeOf (restored, restoredTrailer));
    const auto restoredSound = engineSoundOf (restored);

    if (problem.isEmpty() && savedNames != expected)
        problem = "the instance dropped the preset's name: \"" + savedNames.joinIntoString ("\", \"") + "\"";

    if (problem.isEmpty() && restoredNames != expected)
        problem = "the new instance names \"" + restoredNames.joinIntoString ("\", \"") + "\"";

    if (problem.isEmpty() && restoredSound != sound)
        problem = "the new instance's sound is " + EngineSound::describe (restoredSound);

    report (problem.isEmpty(), "preset state into a new instance",
            problem.isNotEmpty() ? problem
                                 : "\"" + presetName + "\" and " + EngineSound::describe (restoredSound) + " restored");
}
