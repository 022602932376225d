#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

/** Loads a VST3 bundle through JUCE's own VST3 hosting and checks it the way a
    host uses it: description, instance and buses, parameters, processing,
    state chunks (including bad ones), the editor, release.

    Prints one line per check ("PASS"/"FAIL", the check's name, what was seen
    and how long it took). Everything runs on the message thread, pumping the
    message loop between steps; audio runs on a separate thread as in a host.
*/
class HostCheck
{
public:
    /** withLyingTrailers adds state chunks that crash JUCE 7.0.5's own VST3
        wrapper (see StateChunks::makeLyingTrailerChunks). withEngine means a
        sound-engine module is installed: notes must sound and die away, and
        the state must carry the engine's sound into a new instance. */
    HostCheck (const juce::File& bundle, bool withLyingTrailers, bool withEngine);
    ~HostCheck();

    /** Runs every check in order and returns the number of failed checks.
        Message thread only. */
    int run();

private:
    struct AudioResult
    {
        int numNonZero = 0;
        int numNonFinite = 0;
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 numSamples = 0;

        double rms() const { return numSamples > 0 ? std::sqrt (sumOfSquares / (double) numSamples) : 0.0; }

        bool isSilent() const { return numNonZero == 0 && numNonFinite == 0; }
        juce::String describe() const;
    };

    bool checkDescription();
    bool checkInstance();
    void checkParameters();
    void checkProcessing();
    void checkState();
    void checkStateInNewInstance();
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error);
    void checkEditor();
    void checkRelease();

    /** Runs numBlocks blocks on an audio thread while this thread keeps the
        message loop going. Output buffers start dirty, as hosts may hand them
        over. Ends the program when the blocks do not finish in time. */
    AudioResult processBlocks (int numBlocks, bool withNotes);

    /** The same with one note held for the first noteBlocks blocks of numBlocks. */
    AudioResult processBlocks (int numBlocks, bool withNotes, int noteOffBlock);

    /** Sets a host state blob, then processes a block and reads the state
        back. Returns an empty string when all went well, otherwise the fault. */
    juce::String applyState (const juce::MemoryBlock& hostState);

    juce::MemoryBlock getHostState();

    void pumpMessages (int milliseconds);
    void report (bool passed, const juce::String& name, const juce::String& detail);

    juce::File bundle;
    bool withLyingTrailers = false;
    bool withEngine = false;
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int numProductParameters = 512;

    double checkStart = 0.0;
    int numFailures = 0;
    int numXErrorsReported = 0;
};
