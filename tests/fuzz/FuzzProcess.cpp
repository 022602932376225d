/*
 * Sets up one plugin processor per process for fuzz targets to work on. The first start makes a
 * private HOME, puts a module file there if given one, starts JUCE and prepares the processor;
 * later calls return the same object until stop, run at exit, takes it all down. Any setup step
 * that fails prints a line and aborts. Non-finite audio output also aborts, so that a fuzzer sees
 * it as a crash.
 */
#include "FuzzProcess.h"

#include "core/OxCore.h"
#include "support/ProcessorFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace halden::fuzz
{
namespace
{
FuzzProcess* running = nullptr;
} // namespace

juce::File installPrivateHome()
{
    // mkdtemp writes the final name into this array, so it must be writable.
    char pattern[] = "/tmp/halden-fuzz-XXXXXX";
    const char* made = ::mkdtemp (pattern);

    if (made == nullptr)
    {
        std::fprintf (stderr, "halden fuzz: cannot make a private HOME\n");
        std::abort();
    }

    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    ::setenv ("HOME", made, 1);
    return juce::File (juce::String::fromUTF8 (made));
}

void installModule (const juce::File& home, const juce::File& moduleFile)
{
    auto installed = home.getChildFile (".config").getChildFile ("Velmora").getChildFile ("Halden")
                         .getChildFile ("Plugin").getChildFile ("plugindatafile");

    if (! installed.getParentDirectory().createDirectory() || ! moduleFile.copyFileTo (installed))
    {
        std::fprintf (stderr, "halden fuzz: cannot install %s\n", moduleFile.getFullPathName().toRawUTF8());
        std::abort();
    }
}

// The module file counts only on the first call; later calls ignore theirs.
FuzzProcess& FuzzProcess::start (const juce::File& moduleFile)
{
    if (running == nullptr)
    {
        running = new FuzzProcess (moduleFile);
        std::atexit (stop);
    }

    return *running;
}

// HOME is changed and the module installed before JUCE and the processor start, so both find the
// private folder from the beginning.
FuzzProcess::FuzzProcess (const juce::File& moduleFile)
    : home (installPrivateHome())
{
    if (moduleFile != juce::File())
        installModule (home, moduleFile);

    juce::initialiseJuce_GUI();
    processor = halden::test::makeProcessor().release();

    if (processor == nullptr)
    {
        std::fprintf (stderr, "halden fuzz: no processor\n");
        std::abort();
    }

    if (moduleFile != juce::File() && ! processor->GetCore()->HasModule())
    {
        std::fprintf (stderr, "halden fuzz: the module did not load\n");
        std::abort();
    }

    // As a host does before it hands over state: the instance is ready to play.
    processor->setRateAndBufferSizeDetails (48000.0, 64);
    processor->prepareToPlay (48000.0, 64);
    pumpMessages (20);
}

void FuzzProcess::stop()
{
    if (running == nullptr)
        return;

    // The processor goes while JUCE still runs, and the pump handles messages its deletion left
    // behind. The folder goes last, when nothing uses it.
    delete running->processor;
    running->processor = nullptr;
    pumpMessages (10);
    juce::shutdownJuce_GUI();
    running->home.deleteRecursively();
    delete running;
    running = nullptr;
}

void FuzzProcess::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File demoModuleFile()
{
    return juce::File (HALDEN_DEMO_MODULE_FILE);
}

void processOneBlock (OxpluginAudioProcessor& processor, const char* afterWhat)
{
    // Sized once, from the processor of the first call, with at least two channels. The 64 samples
    // match prepareToPlay, and the note ends at sample 32, inside the same block.
    static juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumOutputChannels()), 64);
    static juce::MidiBuffer midi;

    buffer.clear();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 32);
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
            {
                std::fprintf (stderr, "halden fuzz: non-finite output after %s\n", afterWhat);
                std::abort();
            }
}
} // namespace halden::fuzz
