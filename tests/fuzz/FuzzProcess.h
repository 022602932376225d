#pragma once

#include "core/OxpluginAudioProcessor.h"

#include <juce_core/juce_core.h>

namespace halden::fuzz
{
/** What every fuzz target (and the seed writer) runs in: a private HOME,
    JUCE's GUI side started on the calling thread (which becomes the message
    thread) and one processor instance, created the way JUCE's VST3 wrapper
    creates it. Everything is torn down in order when the process exits
    normally. Message thread only.
*/
class FuzzProcess
{
public:
    /** Starts the process once; later calls return the same one. With a
        module file, it is installed in the private HOME first, so the
        instance loads it as an installed sound engine. */
    static FuzzProcess& start (const juce::File& moduleFile = {});

    OxpluginAudioProcessor& getProcessor() const noexcept { return *processor; }
    const juce::File& getHome() const noexcept { return home; }

    /** Lets pending messages and timers run for a moment. */
    static void pumpMessages (int milliseconds);

private:
    FuzzProcess (const juce::File& moduleFile);
    static void stop();

    juce::File home;
    OxpluginAudioProcessor* processor = nullptr;
};

/** Sets HOME to a fresh folder under /tmp for the rest of the process (no
    XDG overrides) and returns it. Ends the process when it cannot. */
juce::File installPrivateHome();

/** Copies a module file to where the product looks for the installed sound
    engine in that HOME. Ends the process when it cannot. */
void installModule (const juce::File& home, const juce::File& moduleFile);

/** The demo engine's module file the build made, from HALDEN_DEMO_MODULE_FILE. */
juce::File demoModuleFile();

/** Plays one 64-sample block with a short note through the processor and
    ends the process when any output sample is not finite (after what the
    input just restored: "this state", "this preset"). Message thread. */
void processOneBlock (OxpluginAudioProcessor& processor, const char* afterWhat);
} // namespace halden::fuzz
