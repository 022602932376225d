// HostCheck: what the audio thread does inside processBlock, counted by
// AudioThreadProbe: heap calls and lock acquisitions, with their callers.
//
// Heap calls made by code of the plug-in (its library and the engine
// library it loads) fail the check. Locks taken by the product's own code
// fail it unless they are the ones the product's design names for the audio
// path: in the processor's block the host object's transport lock, the
// pending-MIDI lock and the processor lock; the controller mappings' lock
// while MIDI is filtered; a module keyboard's note queue (notes the engine
// receives light its keys); and JUCE's message-queue lock behind the
// asynchronous update that GuiManager::NotifyMidiActivity triggers once per
// burst of MIDI. Locks inside JUCE's VST3 wrapper and host code are listed.
// The editor is open meanwhile, so the panel's displays that the engine
// feeds from the audio thread (meters, scope) are shown and drained.

#include "HostCheck.h"

#include "AudioThreadProbe.h"
#include "EngineSound.h"
#include "KeyClicker.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>
#include <pthread.h>
#include <sched.h>

namespace
{
constexpr int numCountedBlocks = 10000;
constexpr double sweepSecondsPerRun = 0.2;
constexpr int maxBlockSize = 1024;
constexpr int numWarmUpBlocks = 500;
constexpr int blocksBetweenRestores = 1000;
constexpr juce::int64 realtimeSeed = 0x5265616c74LL;

// Functions of the product allowed to lock on the audio thread (matched
// against "function (file:line)").
const char* const allowedLockers[] = {
    "OxpluginAudioProcessor::processSamples",
    "ControlMappingManager::HandleIncomingMidi",
    "GuiManager::NotifyMidiActivity",
    // The control update queue: a post moves two pointers under its lock,
    // which the message thread holds only to swap its lists. Named by its
    // file: an inlined template's frame may carry its name unqualified.
    "(ThreadSafeBrenmarkComponentManager.h:",
};

bool isProductSource (const juce::String& recorded)
{
    if (recorded.isEmpty())
        return false;

    // Paths as the debug information records them, which may run through the
    // build folder ("build/../widgets/...") or, from a compiler cache, be
    // relative to it: normalised before they are compared.
    const auto file = (juce::File::isAbsolutePath (recorded) ? juce::File (recorded)
                                                             : juce::File (HALDEN_BUILD_DIR).getChildFile (recorded)).getFullPathName();

    // Files generated into the build folder (which may lie inside the source
    // tree) are JUCE's: the plug-in's copy of JUCE's VST3 wrapper.
    return file.startsWith (HALDEN_SOURCE_DIR "/") && ! file.startsWith (HALDEN_BUILD_DIR "/")
           && ! file.contains ("/tools/vst3-check/");
}

bool isSystemObject (const juce::String& file)
{
    return file.startsWith ("/lib/") || file.startsWith ("/usr/lib/") || file.startsWith ("/lib64/");
}

// JUCE's and the standard library's lock wrappers say nothing about who locks.
bool isLockWrapper (const juce::String& function)
{
    return function.startsWith ("juce::CriticalSection::") || function.startsWith ("juce::GenericScopedLock")
           || function.startsWith ("juce::GenericScopedTryLock") || function.startsWith ("std::")
           || function.startsWith ("__gthread") || function.startsWith ("pthread_") || function == "?"
           || function.startsWith ("??");
}

juce::String sourceLine (const AudioThreadProbe::Frame& frame)
{
    juce::StringArray lines;
    juce::File (frame.sourceFile).readLines (lines);
    return juce::isPositiveAndNotGreaterThan (frame.line, lines.size()) ? lines[frame.line - 1].trim() : juce::String();
}

juce::String shortFunction (const juce::String& function)
{
    return function.upToFirstOccurrenceOf ("(", false, false);
}

juce::String place (const AudioThreadProbe::Frame& frame)
{
    return shortFunction (frame.function) + " (" + juce::File (frame.sourceFile).getFileName() + ":" + juce::String (frame.line) + ")";
}

const AudioThreadProbe::Frame* firstProductFrame (const std::vector<AudioThreadProbe::Frame>& frames)
{
    for (const auto& frame : frames)
        if (isProductSource (frame.sourceFile))
            return &frame;

    return nullptr;
}

// The frame that says what a site is: the product's own code when it is on
// the stack, else the first frame past the lock and heap wrappers.
juce::String describeSite (const std::vector<AudioThreadProbe::Frame>& frames)
{
    if (const auto* product = firstProductFrame (frames))
    {
        const auto text = sourceLine (*product);
        return (text.isEmpty() ? juce::String() : "`" + text + "` in ") + place (*product);
    }

    juce::StringArray chain;

    for (const auto& frame : frames)
    {
        if (isLockWrapper (frame.function) || frame.function.startsWith ("operator new")
            || frame.function.startsWith ("juce::HeapBlock"))
            continue;

        chain.add (place (frame) + (isSystemObject (frame.objectFile) ? " [system]" : ""));

        if (chain.size() == 3)
            break;
    }

    return chain.joinIntoString (" < ");
}

bool isInPlugin (const std::vector<AudioThreadProbe::Frame>& frames, const juce::String& hostProgram)
{
    for (const auto& frame : frames)
        if (frame.objectFile.isNotEmpty() && frame.objectFile != hostProgram && ! isSystemObject (frame.objectFile))
            return true;

    return false;
}
} // namespace

void HostCheck::checkRealtime()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("counting heap calls and locks on the audio thread");

    if (! AudioThreadProbe::isAvailable())
    {
        std::printf ("SKIP realtime: heap and lock counting needs the program's own malloc, which sanitizer builds replace\n");
        return;
    }

    AudioThreadProbe::warmUp();

    // The editor stays open while the blocks are counted, as a user watches
    // the panel while playing: the meters, the scope and the other displays
    // the engine feeds from the audio thread are on the screen.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    std::unique_ptr<juce::DocumentWindow> window;

    if (editor != nullptr)
    {
        window = std::make_unique<juce::DocumentWindow> ("Halden", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
        pumpMessages (100);
    }

    // Two states to alternate between: with the engine, two different sounds.
    const auto saved = getHostState();
    auto other = withEngine ? withEngineSound (saved, EngineSound::toBlob (EngineSound::makeSound (3))) : saved;

    if (other.isEmpty())
        other = saved;

    juce::Array<juce::AudioProcessorParameter*> automated;

    for (auto* parameter : instance->getParameters())
        if (parameter != instance->getBypassParameter())
            automated.add (parameter);

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, maxBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    juce::Random random (realtimeSeed);
    AudioResult result, sweepResult;
    int note = -1, numChanges = 0, numRestores = 0;
    double slowestBlockMs = 0.0, totalBlockMs = 0.0;

    // The host's part of a block, outside the counted call: automation and
    // a note every notePeriod blocks.
    const auto prepareBlock = [&] (int block, int size, int notePeriod)
    {
        const int changes = automated.isEmpty() ? 0 : random.nextInt (11);

        for (int i = 0; i < changes; ++i)
            automated[random.nextInt (automated.size())]->setValue (random.nextFloat());

        midi.clear();

        if (block % notePeriod == 0)
        {
            if (note >= 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), random.nextInt (size));

            note = random.nextInt ({ 36, 96 });
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) random.nextInt ({ 1, 128 })), random.nextInt (size));
        }

        return changes;
    };

    // Every block goes through this one call, so that the same code of the
    // plug-in gives the same recorded calling stack in every phase.
    const auto process = [&] (juce::AudioBuffer<float>& part, bool counted)
    {
        if (counted)
        {
            const AudioThreadProbe::ScopedArm arm;
            instance->processBlock (part, midi);
        }
        else
        {
            instance->processBlock (part, midi);
        }
    };

    // One audio thread for all blocks, as in a host: the plug-in's
    // thread-local data is set up during the warm-up, not in counted blocks.
    // Every blocksBetweenRestores blocks it waits while the message thread
    // restores a state, as hosts restore a project or preset while playing.
    // Then, for every rate and block size, it waits while the message thread
    // releases and prepares the instance, and counts every block after that.
    constexpr int totalBlocks = 2 * numWarmUpBlocks + numCountedBlocks;
    constexpr int numSweepRuns = (int) (std::size (rates) * std::size (blockSizes));
    std::atomic<int> restoreRequest { -1 }, prepareRequest { -1 };
    std::atomic<bool> finished { false };
    juce::int64 numSweepBlocks = 0;

    std::thread audioThread ([&]
    {
        for (int block = 0; block < totalBlocks; ++block)
        {
            const bool counted = block >= 2 * numWarmUpBlocks;
            const int sinceStart = counted ? block - 2 * numWarmUpBlocks : block;

            if (block == numWarmUpBlocks || (counted && sinceStart > 0 && sinceStart % blocksBetweenRestores == 0)
                || block == 2 * numWarmUpBlocks)
            {
                restoreRequest = block;

                while (restoreRequest.load() >= 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            const int changes = prepareBlock (block, blockSize, 20);
            numChanges += counted ? changes : 0;
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, 0, blockSize);
            part.clear();
            const auto start = juce::Time::getMillisecondCounterHiRes();

            process (part, counted);

            const auto took = juce::Time::getMillisecondCounterHiRes() - start;

            if (counted)
            {
                slowestBlockMs = juce::jmax (slowestBlockMs, took);
                totalBlockMs += took;
                result.add (part, instance->getTotalNumOutputChannels(), blockSize);
            }
        }

        for (int run = 0; run < numSweepRuns; ++run)
        {
            prepareRequest = run;

            while (prepareRequest.load() >= 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            const auto rate = rates[(size_t) run / std::size (blockSizes)];
            const int size = blockSizes[(size_t) run % std::size (blockSizes)];
            const int numBlocks = juce::jmax (20, (int) (sweepSecondsPerRun * rate / size));
            const int notePeriod = juce::jmax (1, (int) (0.05 * rate / size));

            for (int block = 0; block < numBlocks; ++block)
            {
                numChanges += prepareBlock (block, size, notePeriod);
                juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, 0, size);
                part.clear();

                process (part, true);

                sweepResult.add (part, instance->getTotalNumOutputChannels(), size);
                ++numSweepBlocks;
            }
        }

        finished = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    int restoreIndex = 0;

    while (! finished.load() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (const int block = restoreRequest.load(); block >= 0)
        {
            // The counted restores start with the second warm-up's end.
            if (block == 2 * numWarmUpBlocks)
            {
                numRestores = 0;
                AudioThreadProbe::reset();
            }

            const auto& state = (restoreIndex++ % 2) == 0 ? other : saved;
            instance->setStateInformation (state.getData(), (int) state.getSize());
            numRestores += block > 2 * numWarmUpBlocks ? 1 : 0;
            pumpMessages (2);
            restoreRequest = -1;
        }

        if (const int run = prepareRequest.load(); run >= 0)
        {
            const auto rate = rates[(size_t) run / std::size (blockSizes)];
            const int size = blockSizes[(size_t) run % std::size (blockSizes)];
            setCrashContext ("counting heap calls and locks at " + juce::String (rate, 0) + " Hz, blocks of " + juce::String (size));
            instance->releaseResources();
            instance->prepareToPlay (rate, size);
            pumpMessages (2);
            prepareRequest = -1;
        }

        pumpMessages (1);
    }

    if (! finished.load())
    {
        std::printf ("FAIL hang: the counted blocks did not finish within 60 s\n");
        std::fflush (stdout);
        std::_Exit (4);
    }

    audioThread.join();

    if (window != nullptr)
        window->clearContentComponent();

    window.reset();
    editor.reset();

    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);

    // Back to the state the checks started with, every note ended.
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    processBlocks (1, true, 0);
    processBlocks (200, false);

    // Who did what, read from the callers' debug information.
    const auto sites = AudioThreadProbe::getSites();
    const auto stacks = AudioThreadProbe::describe (sites);
    const auto hostProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    long pluginHeapCalls = 0, hostHeapCalls = 0, totalLocks = 0, disallowedLocks = 0;
    juce::StringArray heapSites;

    struct LockRecord
    {
        juce::String name;
        long count = 0;
        bool allowed = true;
        bool product = false;
        bool inPlugin = false;
        std::set<const void*> objects;
    };

    std::map<juce::String, LockRecord> locks; // by the place that takes them

    for (size_t i = 0; i < sites.size(); ++i)
    {
        const auto& site = sites[i];
        const auto& frames = stacks[i];

        if (site.kind != AudioThreadProbe::Kind::lock)
        {
            const bool plugin = isInPlugin (frames, hostProgram);
            (plugin ? pluginHeapCalls : hostHeapCalls) += site.count;
            heapSites.add ((site.kind == AudioThreadProbe::Kind::allocation ? "allocation" : "free") + juce::String (" x")
                           + juce::String (site.count) + (plugin ? " in the plug-in: " : " in the host: ") + describeSite (frames));
            continue;
        }

        totalLocks += site.count;
        const auto name = describeSite (frames);
        const bool inPlugin = isInPlugin (frames, hostProgram);
        auto& record = locks[(inPlugin ? "plug-in " : "host ") + name];
        record.name = name;
        record.count += site.count;
        record.objects.insert (site.object);
        record.inPlugin = inPlugin;

        if (const auto* product = firstProductFrame (frames))
        {
            record.product = true;
            record.allowed = false;

            // The frames from the lock up to the product's own frame (an
            // inlined template of the product may sit between them).
            for (const auto& frame : frames)
            {
                for (auto* allowed : allowedLockers)
                    if (place (frame).contains (allowed))
                        record.allowed = true;

                if (&frame == product)
                    break;
            }
        }

        if (! record.allowed)
            disallowedLocks += site.count;
    }

    const auto numAllCounted = (double) numCountedBlocks + (double) numSweepBlocks;
    const auto perBlock = [numAllCounted] (long count) { return juce::String ((double) count / numAllCounted, 2); };
    const bool passed = pluginHeapCalls == 0 && disallowedLocks == 0 && result.isClean() && sweepResult.isClean()
                        && AudioThreadProbe::getNumUnrecorded() == 0;

    report (passed, "realtime",
            juce::String (numCountedBlocks) + " blocks of " + juce::String (blockSize) + " with " + juce::String (numRestores)
                + " state restores between them, then " + juce::String ((juce::int64) numSweepBlocks) + " blocks in "
                + juce::String (numSweepRuns) + " runs of " + juce::String (sweepSecondsPerRun, 1)
                + " s, each right after release and preparation (44100, 48000, 96000 Hz x blocks of 1 to 1024), all with notes and "
                + juce::String (numChanges) + " parameter changes: " + juce::String (pluginHeapCalls) + " heap calls by the plug-in ("
                + juce::String (hostHeapCalls) + " by the host's own code), " + perBlock (totalLocks)
                + " locks per block (" + perBlock (disallowedLocks) + " not named for the audio path); block time mean "
                + juce::String (totalBlockMs / numCountedBlocks, 3) + " ms, slowest " + juce::String (slowestBlockMs, 3)
                + " ms (blocks of " + juce::String (blockSize) + "); output " + result.describe() + ", in the runs "
                + sweepResult.describe()
                + (AudioThreadProbe::getNumUnrecorded() == 0 ? juce::String()
                                                             : "; " + juce::String (AudioThreadProbe::getNumUnrecorded())
                                                                   + " calls not recorded (the table of calling places is full)"));

    for (const auto& [key, record] : locks)
        std::printf ("INFO realtime lock: %s per block (%d lock%s), %s%s\n", perBlock (record.count).toRawUTF8(),
                     (int) record.objects.size(), record.objects.size() == 1 ? "" : "s",
                     record.product ? (record.allowed ? "" : "NOT NAMED FOR THE AUDIO PATH: ")
                                    : (record.inPlugin ? "JUCE in the plug-in: " : "JUCE in the host: "),
                     record.name.toRawUTF8());

    for (const auto& line : heapSites)
        std::printf ("INFO realtime heap: %s\n", line.toRawUTF8());

    std::fflush (stdout);
}

//==============================================================================
void HostCheck::checkRealtimeSysEx()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("counting heap calls on the audio thread with SysEx in every block");

    if (! AudioThreadProbe::isAvailable())
    {
        std::printf ("SKIP realtime sysex: heap counting needs the program's own malloc, which sanitizer builds replace\n");
        return;
    }

    AudioThreadProbe::warmUp();

    constexpr int numWarmUpSysExBlocks = 200;
    constexpr int numSysExBlocks = 3000;

    // A non-commercial SysEx message (manufacturer id 0x7d) longer than a
    // MIDI message keeps in place, as patch dumps and device queries are.
    juce::uint8 payload[32];

    for (int i = 0; i < (int) std::size (payload); ++i)
        payload[i] = (juce::uint8) (i == 0 ? 0x7d : (i * 7) & 0x7f);

    const auto sysEx = juce::MidiMessage::createSysExMessage (payload, (int) std::size (payload));

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    AudioResult result;
    int note = -1;

    runOnOtherThread ("the SysEx blocks", [&]
    {
        for (int block = 0; block < numWarmUpSysExBlocks + numSysExBlocks; ++block)
        {
            const bool counted = block >= numWarmUpSysExBlocks;

            // Nothing is armed between blocks: the sites of the warm-up go.
            if (block == numWarmUpSysExBlocks)
                AudioThreadProbe::reset();

            midi.clear();
            midi.addEvent (sysEx.getRawData(), sysEx.getRawDataSize(), (block * 37) % blockSize);

            // Notes as well, so the engine plays while the messages arrive.
            if (block % 20 == 0)
            {
                if (note >= 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

                note = 48 + (block / 20) % 24;
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 1);
            }

            buffer.clear();

            if (counted)
            {
                const AudioThreadProbe::ScopedArm arm;
                instance->processBlock (buffer, midi);
            }
            else
            {
                instance->processBlock (buffer, midi);
            }

            if (counted)
                result.add (buffer, instance->getTotalNumOutputChannels(), blockSize);
        }

        midi.clear();

        if (note >= 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        instance->processBlock (buffer, midi);
    });

    const auto sites = AudioThreadProbe::getSites();
    const auto stacks = AudioThreadProbe::describe (sites);
    const auto hostProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    long pluginAllocations = 0, pluginReleases = 0, hostHeapCalls = 0;
    juce::StringArray heapSites;

    for (size_t i = 0; i < sites.size(); ++i)
    {
        const auto& site = sites[i];

        if (site.kind == AudioThreadProbe::Kind::lock)
            continue;

        const bool plugin = isInPlugin (stacks[i], hostProgram);

        if (! plugin)
            hostHeapCalls += site.count;
        else if (site.kind == AudioThreadProbe::Kind::allocation)
            pluginAllocations += site.count;
        else
            pluginReleases += site.count;

        if (plugin)
            heapSites.add ((site.kind == AudioThreadProbe::Kind::allocation ? "allocation" : "free") + juce::String (" x")
                           + juce::String (site.count) + ": " + describeSite (stacks[i]));
    }

    const bool passed = pluginAllocations == 0 && pluginReleases == 0 && result.isClean()
                        && AudioThreadProbe::getNumUnrecorded() == 0;

    report (passed, "realtime sysex",
            juce::String (numSysExBlocks) + " blocks of " + juce::String (blockSize) + ", each with one SysEx event of "
                + juce::String (sysEx.getRawDataSize()) + " bytes (and a note every 20 blocks): "
                + juce::String (pluginAllocations) + " allocations and " + juce::String (pluginReleases)
                + " frees by the plug-in (goal 0), " + juce::String (hostHeapCalls) + " heap calls by the host's own code; output "
                + result.describe()
                + (AudioThreadProbe::getNumUnrecorded() == 0 ? juce::String()
                                                             : "; " + juce::String (AudioThreadProbe::getNumUnrecorded())
                                                                   + " calls not recorded (the table of calling places is full)"));

    for (const auto& line : heapSites)
        std::printf ("INFO realtime sysex heap in the plug-in: %s\n", line.toRawUTF8());

    std::fflush (stdout);
}

//==============================================================================
void HostCheck::checkLockWaits()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("timing the audio thread's lock waits with the editor open");

    if (! AudioThreadProbe::isAvailable())
    {
        std::printf ("SKIP realtime lock waits: timing lock waits needs the program's own lock calls, which sanitizer builds replace\n");
        return;
    }

    if (! withEngine)
    {
        std::printf ("SKIP realtime lock waits: needs the engine's panel (its keyboard, scope and meters)\n");
        return;
    }

    AudioThreadProbe::warmUp();

    // A host's usual block: 256 samples at 48 kHz, each block started on
    // time, as an audio device asks for them.
    constexpr double rate = 48000.0;
    constexpr int size = 256;
    constexpr double budgetMs = 1000.0 * size / rate;
    constexpr int numWarmUp = (int) (rate / size); // one second at least, not counted
    constexpr int maxWarmUp = 30 * numWarmUp;
    const int numCounted = (int) (lockWaitSeconds * rate / size);
    constexpr juce::int64 goalNs = 50000;

    // In the warm-up a key held by the mouse must be heard, so the clicks
    // reach the keyboard: the key stays down until the audio thread hears it
    // (or 10 s pass, on a machine too busy to deliver it), and the counted
    // blocks start only after its release.
    constexpr int heldKey = 14; // C4
    constexpr double keyHeardTimeoutMs = 10000.0;

    // The engine's default sound, whatever earlier checks left (their
    // automation may have turned the volume down); the state comes back after.
    const auto saved = getHostState();
    const auto defaultSound = withEngineSound (saved, EngineSound::toBlob (SoundParameters()));

    if (! defaultSound.isEmpty())
    {
        instance->setStateInformation (defaultSound.getData(), (int) defaultSound.getSize());
        pumpMessages (50);
    }

    instance->releaseResources();
    instance->prepareToPlay (rate, size);

    // The editor on the screen, as a user watches it while playing: the
    // engine's timers animate the scope, meters, light and counter.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    std::unique_ptr<juce::DocumentWindow> window;

    if (editor != nullptr)
    {
        window = std::make_unique<juce::DocumentWindow> ("Halden", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (10, 10);
        window->setVisible (true);
        pumpMessages (1000);
    }

    std::unique_ptr<KeyClicker> clicker;

    if (editor != nullptr)
        clicker = std::make_unique<KeyClicker> (*editor);

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    std::atomic<bool> counting { false }, finished { false };
    std::atomic<bool> keyDown { false }, keyHeard { false }, keyDone { clicker == nullptr || ! clicker->isAvailable() };
    AudioResult result;
    double longestBlockMs = 0.0, totalBlockMs = 0.0;
    int numOverBudget = 0, numLate = 0;

    std::atomic<bool> realtimePriority { false };

    std::thread audioThread ([&]
    {
        // A host's audio thread runs at a realtime priority where the system
        // allows it; so does this one, so that only what the plug-in makes it
        // wait for delays it, not the other work of a busy machine.
        sched_param priority {};
        priority.sched_priority = juce::jmin (70, sched_get_priority_max (SCHED_FIFO));
        realtimePriority = pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;

        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (size / rate));
        juce::AudioBuffer<float> buffer (numChannels, size);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        int root = -1, numChords = 0;
        auto next = Clock::now();

        for (int block = 0, numWarm = 0; block < numCounted;)
        {
            const bool counted = numWarm >= maxWarmUp || (numWarm >= numWarmUp && keyDone.load());

            // Only this thread is ever armed, and not between blocks.
            if (counted && block == 0)
            {
                AudioThreadProbe::reset();
                counting = true;
            }

            // Counted: a chord of three notes every 96 blocks (about half a
            // second), held for half of that.
            midi.clear();

            if (counted && block % 96 == 0)
            {
                root = 48 + (numChords++ * 5) % 24;

                for (const int offset : { 0, 4, 7 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, root + offset, (juce::uint8) 100), 0);
            }
            else if (counted && block % 96 == 48)
            {
                for (const int offset : { 0, 4, 7 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, root + offset), 0);
            }

            buffer.clear();
            const auto start = Clock::now();

            if (counted)
            {
                const AudioThreadProbe::ScopedArm arm;
                instance->processBlock (buffer, midi);
            }
            else
            {
                instance->processBlock (buffer, midi);
            }

            const double took = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            if (counted)
            {
                longestBlockMs = juce::jmax (longestBlockMs, took);
                totalBlockMs += took;
                numOverBudget += took > budgetMs ? 1 : 0;
                result.add (buffer, instance->getTotalNumOutputChannels(), size);
                ++block;
            }
            else
            {
                if (keyDown.load() && ! keyHeard.load())
                {
                    AudioResult keyResult;
                    keyResult.add (buffer, instance->getTotalNumOutputChannels(), size);

                    if (keyResult.peak > 0.01f)
                        keyHeard = true;
                }

                ++numWarm;
            }

            next += period;

            if (const auto now = Clock::now(); now < next)
            {
                std::this_thread::sleep_until (next);
            }
            else
            {
                // Woken late (the machine is busy): the next block starts at
                // once, as a device's next period would; a long stall starts
                // the clock again.
                ++numLate;

                if (now - next > 10 * period)
                    next = now;
            }
        }

        midi.clear();

        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);

        buffer.clear();
        instance->processBlock (buffer, midi);
        finished = true;
    });

    // The message thread meanwhile: its loop (timers, repaints) and a key of
    // the panel's keyboard clicked every quarter of a second, each a
    // different key, held for 150 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (lockWaitSeconds * 1000.0) + 60000;
    int numClicks = 0, nextKey = 0;
    bool pressed = false;
    double nextClickAt = 0.0, keyPressedAt = 0.0;

    while (! finished.load() && juce::Time::getMillisecondCounter() < deadline)
    {
        pumpMessages (5);

        if (clicker == nullptr || ! clicker->isAvailable())
            continue;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (! counting.load())
        {
            if (keyDone.load())
                continue;

            if (! pressed)
            {
                pressed = clicker->press (heldKey);
                keyPressedAt = now;
                keyDown = pressed;
                keyDone = ! pressed;
            }
            else if (keyHeard.load() || now - keyPressedAt > keyHeardTimeoutMs)
            {
                clicker->release();
                pressed = false;
                keyDown = false;
                keyDone = true;
            }

            continue;
        }

        if (now < nextClickAt)
            continue;

        if (pressed)
        {
            clicker->release();
            pressed = false;
            nextClickAt = now + 100.0;
        }
        else
        {
            pressed = clicker->press (nextKey);
            nextKey = (nextKey + 5) % KeyClicker::numWhiteKeys;
            numClicks += pressed ? 1 : 0;
            nextClickAt = now + 150.0;
        }
    }

    if (! finished.load())
    {
        std::printf ("FAIL hang: the paced blocks did not finish in time\n");
        std::fflush (stdout);
        std::_Exit (4);
    }

    audioThread.join();

    const bool clicked = clicker != nullptr && clicker->isAvailable();
    const bool hadEditor = editor != nullptr;

    if (clicker != nullptr)
    {
        if (pressed)
            clicker->release();

        clicker->moveAway();
    }

    pumpMessages (50);
    clicker.reset();

    if (window != nullptr)
        window->clearContentComponent();

    window.reset();
    editor.reset();

    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);
    processBlocks (200, false);

    // Every lock the audio thread found held, by the place that took it.
    const auto sites = AudioThreadProbe::getSites();
    const auto stacks = AudioThreadProbe::describe (sites);
    long numWaits = 0;
    juce::int64 longestNs = 0;

    struct WaitRecord
    {
        long count = 0;
        juce::int64 longestNs = 0, totalNs = 0;
    };

    std::map<juce::String, WaitRecord> waits;

    for (size_t i = 0; i < sites.size(); ++i)
    {
        const auto& site = sites[i];

        if (site.kind != AudioThreadProbe::Kind::lock || site.numWaits == 0)
            continue;

        numWaits += site.numWaits;
        longestNs = juce::jmax (longestNs, site.longestWaitNs);
        auto& record = waits[describeSite (stacks[i])];
        record.count += site.numWaits;
        record.longestNs = juce::jmax (record.longestNs, site.longestWaitNs);
        record.totalNs += site.totalWaitNs;
    }

    const auto microseconds = [] (juce::int64 ns) { return juce::String ((double) ns / 1000.0, 1) + " us"; };
    // The longest wait is a figure with a goal, not a pass condition: on a
    // busy machine the scheduler can stop whichever thread holds a lock.
    const bool passed = hadEditor && clicked && keyHeard.load() && result.isClean() && ! result.isSilent()
                        && AudioThreadProbe::getNumUnrecorded() == 0;

    report (passed, "realtime lock waits",
            juce::String (numCounted) + " blocks of " + juce::String (size) + " at " + juce::String (rate, 0)
                + " Hz, each started on time (" + juce::String (lockWaitSeconds, 0) + " s, audio thread at "
                + (realtimePriority.load() ? "realtime" : "normal (realtime refused)") + " priority), with the editor " + (hadEditor ? "open" : "NOT open") + ", a chord every half second and " + juce::String (numClicks)
                + " clicks on the panel's keyboard" + (clicked ? juce::String() : juce::String (" (no pointer events: no XTEST)"))
                + " (a key held by the mouse " + (keyHeard.load() ? "sounded" : "was NOT heard") + "): " + juce::String (numWaits)
                + " waits for a lock on the audio thread, longest " + microseconds (longestNs) + " (goal under "
                + microseconds (goalNs) + (longestNs < goalNs ? ": met" : ": MISSED") + "); " + juce::String (AudioThreadProbe::getNumYields())
                + " spin-lock yields; block time mean " + juce::String (totalBlockMs / juce::jmax (1, numCounted), 3)
                + " ms, longest " + juce::String (longestBlockMs, 3) + " ms, " + juce::String (numOverBudget)
                + " over the " + juce::String (budgetMs, 2) + " ms a block lasts, " + juce::String (numLate)
                + " late wake-ups of the audio thread; output " + result.describe()
                + (AudioThreadProbe::getNumUnrecorded() == 0 ? juce::String()
                                                             : "; " + juce::String (AudioThreadProbe::getNumUnrecorded())
                                                                   + " calls not recorded (the table of calling places is full)"));

    for (const auto& [name, record] : waits)
        std::printf ("INFO realtime lock wait: %ld x, longest %s, in all %s: %s\n", record.count,
                     microseconds (record.longestNs).toRawUTF8(), microseconds (record.totalNs).toRawUTF8(), name.toRawUTF8());

    std::fflush (stdout);
}
