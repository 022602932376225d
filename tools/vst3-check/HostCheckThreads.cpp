// HostCheck: parameters, blocks and state from several threads at once, as
// hosts do. Meant to run under ThreadSanitizer too (the tsan build's CTest).

#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"

#include <atomic>
#include <thread>

namespace
{
// Rounds of the first half: the message thread makes this many passes over the parameters and the
// audio thread processes as many blocks.
constexpr int numRounds = 500;
// Keep this even. Even rounds set the other state and odd rounds the saved one, so round 19, the
// last of 20, leaves the saved state for the comparison at the end.
constexpr int numStateRounds = 20;
constexpr int subBlock = 32;
// Fixed, so each thread draws the same random values on every run; only the interleaving differs.
// The message thread uses the seed plus one to get a sequence of its own.
constexpr juce::int64 threadSeed = 0x546872656164LL;
} // namespace

void HostCheck::checkThreads()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("parameters from the message thread and the audio thread");

    const auto& parameters = instance->getParameters();
    // processBlock works in place, so the buffer needs the larger of the two channel counts, and
    // at least one channel when the plug-in reports none.
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    AudioResult audio;
    std::atomic<int> messageRound { 0 };
    std::atomic<bool> messageDone { false }, audioDone { false };

    // Bypass stays off: every block goes through the product's processing.
    juce::Array<juce::AudioProcessorParameter*> notified;

    for (auto* parameter : parameters)
        if (parameter != instance->getBypassParameter())
            notified.add (parameter);

    // The other thread sets values and processes one block per round of the
    // message thread, so that the two overlap from start to end.
    std::thread audioThread ([&]
    {
        juce::Random random (threadSeed);
        juce::AudioBuffer<float> buffer (numChannels, subBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        for (int round = 0; round < numRounds; ++round)
        {
            // Holds block n back until the message thread has finished n rounds: block 0 starts at
            // once, block 3 waits for three. The message thread never waits in turn, so it may run
            // ahead.
            while (messageRound.load() < round && ! messageDone.load())
                std::this_thread::yield();

            // Plain setValue, without telling the host; the notifying variant is left to the
            // message thread.
            for (int i = 0; i < 10 && ! notified.isEmpty(); ++i)
                notified[random.nextInt (notified.size())]->setValue (random.nextFloat());

            midi.clear();

            // A note starts at rounds 0, 25, 50 and so on, one semitone higher each time (48, 49,
            // 50), and all notes stop 12 rounds later. Parameter changes therefore meet both
            // sounding and released notes.
            if (round % 25 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + round % 24, (juce::uint8) 90), 0);
            else if (round % 25 == 12)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            buffer.clear();
            instance->processBlock (buffer, midi);
            audio.add (buffer, instance->getTotalNumOutputChannels(), subBlock);
        }

        // Set last, so the message thread can poll for the end instead of blocking in join.
        audioDone = true;
    });

    juce::Random random (threadSeed + 1);

    for (int round = 0; round < numRounds; ++round)
    {
        for (auto* parameter : notified)
            parameter->setValueNotifyingHost (random.nextFloat());

        // Stored after the whole pass over the parameters; this is what lets the audio thread go
        // on to its next block.
        messageRound = round + 1;

        if (round % 10 == 0)
            pumpMessages (0);
    }

    messageDone = true;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // The message loop keeps running during the wait, so an audio call that depends on the message
    // thread can still finish.
    while (! audioDone.load() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (1);

    const bool finished = audioDone.load();

    if (! finished)
    {
        std::printf ("FAIL hang: the audio thread did not finish during %s\n", "parameters from two threads");
        std::fflush (stdout);
        // Leaves without destructors: join would never return here, and destroying a std::thread
        // that is still joinable ends the process through std::terminate. Output is flushed first
        // because _Exit need not do it.
        std::_Exit (4);
    }

    audioThread.join();
    pumpMessages (20);

    int outOfRange = 0;

    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // counts as out of range.
    for (auto* parameter : parameters)
        if (! (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f))
            ++outOfRange;

    report (audio.isClean() && outOfRange == 0, "parameters from two threads",
            juce::String (numRounds) + " rounds of setValueNotifyingHost on each of " + juce::String (notified.size())
                + " parameters on the message thread against " + juce::String (numRounds) + " blocks of "
                + juce::String (subBlock) + " with 10 values set each on another thread: " + audio.describe()
                + ", " + juce::String (outOfRange) + " values outside 0 to 1");

    // Parameters back where the other checks expect them, every note off.
    processBlocks (1, true, 0);
    processBlocks (100, false);

    // A host's worker thread saving and restoring while the editor is open
    // and audio runs.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("state from a background thread with the editor open");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    std::unique_ptr<juce::DocumentWindow> window;
    const bool editorOpened = editor != nullptr;

    if (editor != nullptr)
    {
        window = std::make_unique<juce::DocumentWindow> ("Halden", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        // The window only shows the editor; the unique_ptr above keeps ownership, which sets the
        // order of teardown below.
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        pumpMessages (100);
    }

    const auto saved = getHostState();
    auto other = withEngine ? withEngineSound (saved, EngineSound::toBlob (EngineSound::makeSound (5))) : saved;

    // Without a usable second state both kinds of round set the saved one, so the gets and sets
    // still take place.
    if (other.isEmpty())
        other = saved;

    std::atomic<bool> stateDone { false };
    AudioResult stateAudio;
    juce::MemoryBlock lastRead;
    // lastRead and numReads are plain variables written on the worker thread. They may be read
    // here only because runOnOtherThread is expected to return after the lambda has ended.
    int numReads = 0;

    std::thread processing ([&]
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        int block = 0;

        // Has no block count of its own: audio runs for as long as the state rounds take, with a
        // note on at blocks 0, 40, 80 and off 20 blocks later.
        while (! stateDone.load())
        {
            midi.clear();

            if (block % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
            else if (block % 40 == 20)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

            buffer.clear();
            instance->processBlock (buffer, midi);
            stateAudio.add (buffer, instance->getTotalNumOutputChannels(), blockSize);
            ++block;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    runOnOtherThread ("getting and setting the state on a worker thread", [&]
    {
        for (int round = 0; round < numStateRounds; ++round)
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            numReads += state.isEmpty() ? 0 : 1;

            const auto& next = (round % 2) == 0 ? other : saved;
            instance->setStateInformation (next.getData(), (int) next.getSize());
        }

        instance->getStateInformation (lastRead);
    });

    stateDone = true;
    processing.join();

    if (window != nullptr)
    {
        // The editor is detached and the window destroyed before the editor itself goes, so the
        // window never holds a pointer to a deleted component.
        window->clearContentComponent();
        window.reset();
    }

    editor.reset();
    pumpMessages (50);

    // The last state set was the saved one.
    juce::MemoryBlock lastPlugin, lastTrailer, savedPlugin, savedTrailer;
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (lastRead), lastPlugin, lastTrailer);
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (saved), savedPlugin, savedTrailer);
    // Only the plug-in's own bytes are compared; JUCE's trailer is split off and left out of the
    // verdict.
    const bool sameState = lastPlugin == savedPlugin;

    report (editorOpened && numReads == numStateRounds && sameState && stateAudio.isClean(),
            "state from a background thread",
            juce::String (numStateRounds) + " gets and sets on a worker thread with the editor open and audio running: "
                + juce::String (numReads) + " states read, the last set one read back "
                + (sameState ? "unchanged" : "different") + "; audio " + stateAudio.describe());
}
