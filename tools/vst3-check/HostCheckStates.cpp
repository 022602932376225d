// HostCheck: hostile state chunks handed to an instance that has a sound of
// its own; the instance keeps working and keeps that sound.

#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"

namespace
{
// The seed is a constant, so each run passes the same value to makeRandomChunks and a failing
// chunk can be looked for again under the same conditions.
constexpr juce::int64 hostileSeed = 0x486f7374696cLL;

// Gives the binary form that ValueTree::readFromData parses. An invalid tree still yields a few
// bytes (an empty type name and two zero counts), not an empty block.
juce::MemoryBlock write (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** Well-formed trees whose root is not the plug-in's: another plug-in's
    parameter state, and the plug-in's own content (with another sound) under
    a root of another type. */
std::vector<StateChunks::Chunk> makeWrongRootChunks (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& otherSound)
{
    std::vector<StateChunks::Chunk> chunks;

    juce::ValueTree parameters ("PARAMETERS");

    for (int i = 0; i < 16; ++i)
    {
        juce::ValueTree parameter ("PARAM");
        parameter.setProperty ("id", "param" + juce::String (i), nullptr);
        // Dividing by 15.0 keeps the arithmetic in floating point and spreads the values over 0 to
        // 1: index 0 gives 0.0, 3 gives 0.2 and 15 gives 1.0.
        parameter.setProperty ("value", i / 15.0, nullptr);
        parameters.appendChild (parameter, nullptr);
    }

    chunks.push_back ({ "another plug-in's parameter tree", write (parameters) });

    const auto own = juce::ValueTree::readFromData (pluginState.getData(), pluginState.getSize());
    auto withOtherSound = EngineSound::withBlob (pluginState, otherSound);
    // If withBlob returns nothing, the plug-in's own tree stands in, so the chunks below still
    // carry real content, though not the other sound.
    const auto source = withOtherSound.isEmpty() ? own
                                                 : juce::ValueTree::readFromData (withOtherSound.getData(), withOtherSound.getSize());

    for (auto* type : { "preset", "SAVEDSTATE" })
    {
        juce::ValueTree renamed (type);
        // This call leaves the type of the target as it is and deep-copies the rest, so the root's
        // type is the only difference from the source tree.
        renamed.copyPropertiesAndChildrenFrom (source, nullptr);
        chunks.push_back ({ juce::String ("the plug-in's own content under the root \"") + type + "\"", write (renamed) });
    }

    // If the source has no such child, the copy is an invalid tree and the chunk is just the short
    // encoding of one.
    chunks.push_back ({ "a bare \"pt\" tree", write (source.getChildWithName ("pt").createCopy()) });
    return chunks;
}
} // namespace

// Loads a known state, feeds the instance each group of chunks with one report per group, then
// tries a real state followed at once by a hostile one. Without an engine there is no sound to
// compare, so a chunk passes if a component state can still be read back, and the note must be
// silent.
void HostCheck::checkHostileStates()
{
    setCrashContext ("hostile states: setting a sound of its own");

    // Taken before anything is changed: it is the base for the states built below and what the
    // instance gets back at the end.
    const auto saved = getHostState();
    const auto ownSound = withEngine ? EngineSound::toBlob (EngineSound::makeSound (11)) : juce::MemoryBlock();
    const auto ownState = withEngine ? withEngineSound (saved, ownSound) : saved;
    instance->setStateInformation (ownState.getData(), (int) ownState.getSize());
    pumpMessages (10);

    juce::MemoryBlock ownPlugin, trailer;
    // The wrong-root trees are built from the plug-in's part alone; the truncated chunks get the
    // trailer as a separate piece.
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (ownState), ownPlugin, trailer);

    struct Group
    {
        const char* name;
        std::vector<StateChunks::Chunk> chunks;
    };

    // All chunks are built before the first is loaded, so nothing a chunk does to the instance can
    // alter later ones. The other sound uses 12 where the instance's own uses 11, so a wrongly
    // accepted tree can show up as a changed sound.
    std::vector<Group> groups {
        { "hostile states: random bytes", StateChunks::makeRandomChunks (hostileSeed, 60, 4096) },
        { "hostile states: truncated real state", StateChunks::makeTruncatedChunks (ownPlugin, trailer) },
        { "hostile states: wrong root", makeWrongRootChunks (ownPlugin, EngineSound::toBlob (EngineSound::makeSound (12))) },
        { "hostile states: huge counts and deep nesting", StateChunks::makeCraftedValueTreeChunks() },
    };

    for (auto& group : groups)
    {
        checkStart = juce::Time::getMillisecondCounterHiRes();
        juce::StringArray faults;

        for (auto& chunk : group.chunks)
        {
            // Set before the chunk is handed over, so that a crash while loading it, processing or
            // reading back is put down to this chunk.
            setCrashContext (juce::String (group.name) + ", " + chunk.name);

            // Otherwise one chunk that replaced the sound would make the following ones look
            // faulty too. Without an engine nothing is reloaded, and each chunk meets whatever the
            // previous one left.
            if (withEngine)
            {
                // Each chunk meets the instance with its own sound.
                instance->setStateInformation (ownState.getData(), (int) ownState.getSize());
            }

            // Without JUCE's trailer the wrapper hands all of it to the plug-in
            // (the truncated states carry one of their own).
            const auto hostState = StateChunks::withComponentState (saved, chunk.data);
            instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
            processBlocks (1, false);
            const auto after = getHostState();
            const auto sound = engineSoundOf (after);

            // The missing state is tested first, because comparing sounds means little without
            // one; a chunk adds at most one fault here.
            if (StateChunks::componentStateOf (after).isEmpty())
                faults.add (chunk.name + ": no state afterwards");
            else if (withEngine && sound != ownSound)
                faults.add (chunk.name + ": the sound became " + EngineSound::describe (sound));
        }

        // Still playing after the whole group.
        AudioResult note;
        renderNote (*instance, 10, 100, blockSize, note);
        processBlocks (1, true, 0);
        processBlocks (200, false);
        // With an engine the note must be both clean and louder than 0.001 RMS, so a clean note at
        // 0.0005 still counts as a fault.
        const bool plays = withEngine ? note.isClean() && note.rms() > 0.001 : note.isSilent();

        if (! plays)
            faults.add ("a note afterwards: " + note.describe());

        // Shortens a copy, so the pass or fail result still rests on the full list. With nine
        // faults, the first four are shown, followed by "...".
        auto shown = faults;

        if (shown.size() > 4)
        {
            shown.removeRange (4, shown.size());
            shown.add ("...");
        }

        report (faults.isEmpty(), group.name,
                juce::String ((int) group.chunks.size()) + " chunks"
                    + (withEngine ? juce::String (", each given to an instance playing ") + EngineSound::describe (ownSound) : juce::String())
                    + ": " + juce::String ((int) group.chunks.size() - faults.size()) + " kept it working"
                    + (withEngine ? " with its sound" : "") + "; a note afterwards " + (withEngine ? "sounds" : "stays silent")
                    + (faults.isEmpty() ? juce::String() : "; " + shown.joinIntoString ("; ")));
    }

    // A real state and, before the instance can have applied it, a hostile
    // one: the real state's sound is kept, also when read back at once (the
    // plug-in applies states that arrive off its message thread later).
    if (withEngine)
    {
        checkStart = juce::Time::getMillisecondCounterHiRes();
        setCrashContext ("hostile states: a real state, then at once a hostile one");

        // A third sound, made with 13: if the instance merely kept the one from the loop above,
        // the comparison would fail as well.
        const auto laterSound = EngineSound::toBlob (EngineSound::makeSound (13));
        const auto laterState = withEngineSound (saved, laterSound);
        const auto hostile = StateChunks::makeCraftedValueTreeChunks().front();
        const auto hostileState = StateChunks::withComponentState (saved, hostile.data);

        // Nothing may run between these two calls or before the first read-back; pumping messages
        // here would let the real state settle and the case would no longer be tested.
        instance->setStateInformation (laterState.getData(), (int) laterState.getSize());
        instance->setStateInformation (hostileState.getData(), (int) hostileState.getSize());
        const auto atOnce = engineSoundOf (getHostState());
        pumpMessages (50);
        processBlocks (1, false);
        const auto settled = engineSoundOf (getHostState());

        // Both readings must match. Reporting them separately shows whether the sound was wrong
        // from the start or changed only once messages had run.
        report (atOnce == laterSound && settled == laterSound, "hostile states: right after a real state",
                "a state playing " + EngineSound::describe (laterSound) + ", then at once \"" + hostile.name
                    + "\": read back at once " + (atOnce == laterSound ? juce::String ("the same sound") : EngineSound::describe (atOnce))
                    + ", after 50 ms " + (settled == laterSound ? juce::String ("the same sound") : EngineSound::describe (settled)));
    }

    // Runs with or without an engine, and the new context keeps a crash during the restore from
    // being blamed on the last hostile chunk.
    setCrashContext ("hostile states: restoring the saved state");
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (10);
}
