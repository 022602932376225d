#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

/** Loads a VST3 bundle through JUCE's own VST3 hosting and checks it the way a
    host uses it: description, instance times, buses and bus layouts,
    parameters (through the state and through text), processing at every rate
    and block size and under automation, state chunks (including bad and
    hostile ones) and the engine's sound in them, heap calls and locks on the
    audio thread, calls from several threads, the editor's life cycle, twenty
    instances at once, release.

    Prints one line per check ("PASS"/"FAIL", the check's name, what was seen
    and how long it took), "SKIP" for a check the build cannot run and
    "INFO" for figures. Everything runs on the message thread, pumping the
    message loop between steps; audio runs on a separate thread as in a host.
*/
class HostCheck
{
public:
    /** withLyingTrailers adds state chunks that crash JUCE 7.0.5's stock VST3
        wrapper (see StateChunks::makeLyingTrailerChunks). withEngine means a
        sound-engine module is installed: notes must sound and die away, and
        the state must carry the engine's sound into a new instance.
        engineParametersOnly (with the demo engine installed) runs only the
        checks of the engine's parameters as a host sees them: their names,
        and the cutoff parameter changing the sound. */
    HostCheck (const juce::File& bundle, bool withLyingTrailers, bool withEngine, bool engineParametersOnly = false);

    /** Only the check of the audio thread's lock waits (with an engine),
        over that many seconds of paced blocks (60 by default). */
    void setLockWaitsOnly (bool only) noexcept { lockWaitsOnly = only; }
    void setLockWaitSeconds (double seconds) noexcept { lockWaitSeconds = seconds; }
    ~HostCheck();

    /** Runs every check in order and returns the number of failed checks.
        Message thread only. */
    int run();

    /** The names of the checks that failed, in order. */
    const juce::StringArray& getFailedChecks() const noexcept { return failedChecks; }

private:
    struct AudioResult
    {
        int numNonZero = 0;
        int numNonFinite = 0;
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 numSamples = 0;

        int numSubnormal = 0;

        double rms() const { return numSamples > 0 ? std::sqrt (sumOfSquares / (double) numSamples) : 0.0; }

        bool isSilent() const { return numNonZero == 0 && numNonFinite == 0; }

        /** No NaN, no Inf and no subnormal sample. */
        bool isClean() const { return numNonFinite == 0 && numSubnormal == 0; }

        /** Adds numSamples samples of the first numChannels channels. */
        void add (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

        /** Adds another result's counts and samples. */
        void add (const AudioResult& other)
        {
            numNonZero += other.numNonZero;
            numNonFinite += other.numNonFinite;
            numSubnormal += other.numSubnormal;
            peak = juce::jmax (peak, other.peak);
            sumOfSquares += other.sumOfSquares;
            numSamples += other.numSamples;
        }

        juce::String describe() const;
    };

    /** The process's threads (id, name) and open file descriptors (number,
        target) as /proc shows them. Message thread. */
    struct ProcessSnapshot
    {
        std::map<int, juce::String> threads;
        std::map<int, juce::String> files;

        static ProcessSnapshot take();

        /** "name (id)" of each thread not in the earlier snapshot. */
        juce::StringArray threadsNotIn (const ProcessSnapshot& earlier) const;

        /** "number target" of each descriptor not open (or open on
            something else) in the earlier snapshot. */
        juce::StringArray filesNotIn (const ProcessSnapshot& earlier) const;
    };

    /** Starts the host's own lasting threads, then takes beforeInstances. */
    void takeSnapshotBeforeInstances();

    bool checkDescription();
    bool checkInstance();
    void checkParameters();
    void checkProcessing();
    void checkState();
    void checkStateInNewInstance();
    void checkPresetStateInNewInstance();
    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error);
    void checkEditor();
    void checkRelease();

    // HostCheckTiming.cpp: cold and warm instantiation.
    void checkInstantiateTimes();

    // HostCheckAudio.cpp: rates and block sizes, automation, bus layouts.
    void checkRatesAndBlockSizes();
    void checkAutomation();
    void checkBusLayouts();

    /** Last before release: JUCE 7.0.5's VST3 wrapper is only prepared for
        the block size it was given, so a failure here may damage the heap. */
    void checkOversizedBlock();

    // HostCheckParameters.cpp: parameter state and texts, the engine's sound.
    void checkParameterState();
    void checkParameterTexts();
    void checkEngineSound();

    // HostCheckEngineParameters.cpp: the demo engine's parameters as a host sees them.
    void checkEngineParameterNames();

    /** What is wrong with the names of the demo engine's parameters (the
        first ten, automatable, named as the panel names its controls, in
        panel order); seen gets the names found. */
    juce::StringArray wrongEngineParameterNames (juce::StringArray& seen) const;
    void checkCutoffParameterSound();

    // HostCheckStates.cpp: hostile state chunks against an instance with its own sound.
    void checkHostileStates();

    // HostCheckRealtime.cpp: heap calls and locks on the audio thread.
    void checkRealtime();

    /** Heap calls on the audio thread in blocks that each carry one SysEx
        event; the plug-in must make none. */
    void checkRealtimeSysEx();

    /** The longest time the audio thread waits for a lock, and how often it
        waits, in paced blocks while the editor shows the panel animating,
        notes play and the panel's keyboard is clicked; goal under 50 us. */
    void checkLockWaits();

    // HostCheckThreads.cpp: parameters and state from several threads.
    void checkThreads();

    // HostCheckEditor.cpp: the editor's life cycle.
    void checkEditorLifecycle();

    // HostCheckEditorParameters.cpp: parameters changed from two threads
    // with the editor open; programs.
    void checkParametersWithEditor();
    void checkPrograms();

    // HostCheckInstances.cpp: many instances in one process.
    void checkManyInstances();

    /** Runs work on a new thread, standing in for the host's audio or worker
        thread, while this thread keeps the message loop going. Ends the
        program when the work does not finish in time. */
    void runOnOtherThread (const juce::String& what, const std::function<void()>& work);

    /** Creates an instance at once (the synchronous form). Message thread. */
    std::unique_ptr<juce::AudioPluginInstance> createInstanceNow (double rate, int maximumBlockSize, juce::String& error);

    /** Processes blocks on another thread: a note (60, velocity 100) starts
        in the first block and ends at noteOffBlock (never when beyond
        numBlocks). Returns the first output channel of every block. */
    std::vector<float> renderNote (juce::AudioPluginInstance& target, int numBlocks, int noteOffBlock,
                                   int samplesPerBlock, AudioResult& result);

    /** A host state like hostState whose engine sound blob is replaced;
        empty when the state carries no sound. */
    static juce::MemoryBlock withEngineSound (const juce::MemoryBlock& hostState, const juce::MemoryBlock& soundBlob);

    /** The engine sound blob inside a host state; empty when there is none. */
    static juce::MemoryBlock engineSoundOf (const juce::MemoryBlock& hostState);

    /** What the program is doing, for the line written when the plug-in
        crashes it or a thread hangs. Any thread. */
    static void setCrashContext (const juce::String& context);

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
    bool engineParametersOnly = false;
    bool lockWaitsOnly = false;
    double lockWaitSeconds = 60.0;
    juce::AudioPluginFormatManager formatManager;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int numProductParameters = 512;

    /** The rates and block sizes every processing sweep goes through. */
    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
    static constexpr int blockSizes[] = { 1, 32, 64, 128, 256, 512, 1024 };

    /** Before the first instance: what release must come back to. */
    ProcessSnapshot beforeInstances;

    double checkStart = 0.0;
    int numFailures = 0;
    juce::StringArray failedChecks;
    int numXErrorsReported = 0;
};

/** The same properties and children, whatever the root's type: without an
    engine the plug-in hands a state back as its held "failedState" copy. */
bool sameStateContent (const juce::MemoryBlock& a, const juce::MemoryBlock& b);

/** Greatest difference between two renderings; infinite when their lengths differ. */
float greatestDifference (const std::vector<float>& a, const std::vector<float>& b);
