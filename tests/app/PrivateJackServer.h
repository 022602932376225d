#pragma once

#include "ChildProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>

namespace halden::test
{
/** A JACK server of one test alone (jackd with its dummy driver at 48 kHz,
    256 frames, without realtime priority), under a name no other server
    has, with JACK's tools to list its connections and record its ports.
    Programs reach it through GetEnvironment(). Message thread.

    JACK 2 (1.9.21) keeps one shared-memory registry for every server of
    the machine: a server that starts within about two seconds of another's
    start can make that one's new clients fail to open ("Cannot open ...
    client", status 0x21) for a while. So servers made here start one at a
    time, machine-wide (a lock file in /tmp held until the new server has
    run for three seconds), and the recordings try again when jack_rec
    cannot open its client. */
class PrivateJackServer
{
public:
    static constexpr double sampleRate = 48000.0;

    /** Starts the server (its output goes to outputFile) and waits until it
        takes clients. */
    explicit PrivateJackServer (const juce::File& outputFile);

    /** Ends the server. */
    ~PrivateJackServer();

    /** Whether the server runs and every JACK tool the class uses exists. */
    bool IsRunning() const noexcept { return running; }

    /** What went wrong when it does not run. */
    juce::String GetProblem() const { return problem; }

    /** JACK_DEFAULT_SERVER naming this server, and no automatic start of
        another one. */
    ChildProgram::Environment GetEnvironment() const;

    /** Each port's connections, as jack_lsp -c lists them (scratch is a file
        the listing goes to). */
    std::map<juce::String, juce::StringArray> ReadConnections (const juce::File& scratch) const;

    /** Records the ports for whole seconds with jack_rec into a WAV file
        (one channel per port) and reads it back: empty when the recording
        failed or is shorter than nine tenths of the time asked for. */
    juce::AudioBuffer<float> Record (const juce::StringArray& ports, int seconds, const juce::File& wavFile) const;

private:
    juce::String name;
    ChildProgram server;
    juce::File jackList, jackRecord;
    bool running = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (PrivateJackServer)
};
} // namespace halden::test
