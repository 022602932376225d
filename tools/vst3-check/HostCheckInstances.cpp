// HostCheck: twenty instances in one process, each restored from its own
// state, must each come back with their own sound.

#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"

namespace
{
// Saves the host state of the instance under test, derives twenty states from it that differ in
// the engine's sound or, without an engine, in the plug-in's own tree, and gives one to each new
// instance. The new instances stay alive together until the comparisons are done, so anything they
// wrongly share shows up as another's state or sound. States are read back only after the last one
// has been set. With an engine, each instance then plays a note, and the renderings are compared
// with the default's and with one another.
constexpr int numInstances = 20;
constexpr int numRenderBlocks = 8;

// A state of the kind the plug-in writes, different for every index.
juce::MemoryBlock makeNumberedState (int index)
{
    // Index 4, for example, gives zoom 1.2, lasttab 1 and the name "Sound 4". The tab repeats
    // every three indices, so zoom and name are what keep the states apart.
    juce::ValueTree state ("savedState");
    state.setProperty ("zoom", 1.0 + 0.05 * index, nullptr);
    state.setProperty ("lasttab", index % 3, nullptr);
    juce::ValueTree preset ("curpreset");
    preset.setProperty ("name", "Sound " + juce::String (index), nullptr);
    state.appendChild (preset, nullptr);

    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

void HostCheck::checkManyInstances()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("twenty instances");

    const auto base = getHostState();
    juce::MemoryBlock basePlugin, trailer;
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (base), basePlugin, trailer);

    // The default sound, as this instance plays it after the checks above.
    AudioResult defaultResult;
    const auto defaultRendering = withEngine ? renderNote (*instance, numRenderBlocks, 100, blockSize, defaultResult)
                                             : std::vector<float>();
    processBlocks (1, true, 0);
    processBlocks (200, false);

    struct Restored
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::MemoryBlock given; // the plug-in's own state or the engine's sound
        std::vector<float> rendering;
    };

    std::vector<Restored> restored;
    juce::StringArray faults;
    double totalCreateMs = 0.0;

    for (int i = 0; i < numInstances; ++i)
    {
        Restored entry;
        juce::MemoryBlock hostState;

        if (withEngine)
        {
            entry.given = EngineSound::toBlob (EngineSound::makeSound (i));
            hostState = withEngineSound (base, entry.given);
        }
        else
        {
            entry.given = makeNumberedState (i);
            // Appending to a copy keeps the trailer out of entry.given, which is later compared
            // with the plug-in's part alone.
            juce::MemoryBlock component (entry.given);
            component.append (trailer.getData(), trailer.getSize());
            hostState = StateChunks::withComponentState (base, component);
        }

        juce::String error;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        entry.plugin = createInstanceNow (sampleRate, blockSize, error);
        totalCreateMs += juce::Time::getMillisecondCounterHiRes() - start;

        // Stopping here leaves fewer than twenty instances, which fails the check, but those
        // already made are still compared.
        if (entry.plugin == nullptr || hostState.isEmpty())
        {
            faults.add ("instance " + juce::String (i + 1) + ": " + (entry.plugin == nullptr ? error : juce::String ("no state to give")));
            break;
        }

        entry.plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        restored.push_back (std::move (entry));
    }

    // Work the instances posted to the message thread while taking their states gets time to run
    // before the states are read.
    pumpMessages (50);
    int numOwn = 0, numDistinct = 0;

    for (size_t i = 0; i < restored.size(); ++i)
    {
        auto& entry = restored[i];
        juce::MemoryBlock state;
        // Read before the note is played, so rendering cannot affect the state being compared.
        entry.plugin->getStateInformation (state);

        if (withEngine)
        {
            const auto sound = engineSoundOf (state);

            if (sound == entry.given)
                ++numOwn;
            else
                faults.add ("instance " + juce::String ((int) i + 1) + " has " + EngineSound::describe (sound));

            entry.plugin->prepareToPlay (sampleRate, blockSize);
            AudioResult result;
            entry.rendering = renderNote (*entry.plugin, numRenderBlocks, 100, blockSize, result);

            // One silent instance would still differ from all the others and count as distinct, so
            // a level this low is a fault of its own.
            if (! result.isClean() || result.rms() < 0.001)
                faults.add ("instance " + juce::String ((int) i + 1) + ": " + result.describe());
        }
        else
        {
            juce::MemoryBlock plugin, ownTrailer;
            StateChunks::splitJuceTrailer (StateChunks::componentStateOf (state), plugin, ownTrailer);

            if (sameStateContent (plugin, entry.given))
                ++numOwn;
            else
                faults.add ("instance " + juce::String ((int) i + 1) + " handed back another state");
        }
    }

    // Every rendering differs from the default's and from every other one.
    if (withEngine)
    {
        for (size_t i = 0; i < restored.size(); ++i)
        {
            // If only instances 3 and 5 sound alike, each fails against the other and numDistinct
            // ends at 18.
            bool distinct = greatestDifference (restored[i].rendering, defaultRendering) > 1.0e-3f;

            for (size_t j = 0; j < restored.size() && distinct; ++j)
                if (j != i && greatestDifference (restored[i].rendering, restored[j].rendering) <= 1.0e-3f)
                    distinct = false;

            numDistinct += distinct ? 1 : 0;
        }
    }

    for (auto& entry : restored)
        entry.plugin->releaseResources();

    // Taken before the vector is cleared, as the verdict and the report need it.
    const auto numMade = (int) restored.size();
    restored.clear();
    pumpMessages (50);

    // Without an engine nothing is rendered and numDistinct stays 0, so it counts only with one.
    const bool passed = numMade == numInstances && numOwn == numInstances && (! withEngine || numDistinct == numInstances)
                        && faults.isEmpty();

    auto shownFaults = faults;

    if (shownFaults.size() > 4)
    {
        // Seven faults become the first four and "..."; removeRange clamps a count that runs past
        // the end.
        shownFaults.removeRange (4, shownFaults.size());
        shownFaults.add ("...");
    }

    // The divisor is at least 1, for the case that the first instance already failed.
    report (passed, "twenty instances",
            juce::String (numMade) + " instances in one process (" + juce::String (totalCreateMs / juce::jmax (1, numMade), 1)
                + " ms each to create), each restored from its own state: " + juce::String (numOwn)
                + (withEngine ? " with their own sound, " + juce::String (numDistinct) + " playing a note unlike the default and unlike each other"
                              : " handing back their own held state")
                + (faults.isEmpty() ? juce::String() : "; " + shownFaults.joinIntoString ("; ")));
}
