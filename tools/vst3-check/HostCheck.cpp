/*
 * Loads a plug-in bundle as a host does and puts it through a fixed series of checks, printing
 * PASS or FAIL lines and counting the failures. The checks share one instance, which checkInstance
 * creates and checkRelease destroys, so their order matters. Audio is rendered on a second thread
 * while the calling thread keeps dispatching messages, with a time limit that turns a hang into a
 * reported exit. State checks unwrap the host's state down to the plug-in's own bytes, change
 * those and wrap them up again. Before risky steps a context text is stored, so that a crash or
 * hang line can say what was going on.
 */
#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"
#include "XErrorLog.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <unistd.h>

namespace
{
constexpr int audioTimeoutMs = 20000;

// Destroying the last instance: a hang guard, not a speed goal; then the
// longest wait for its threads to end.
constexpr double releaseBoundMs = 5000.0;
constexpr double releaseWaitMs = 2000.0;
constexpr juce::int64 randomSeed = 0x48616c64656eLL;

// What the program is doing, for the line written when the plug-in crashes it.
char crashContext[256] = "start";

// The text goes into a fixed global buffer because the crash handler must not allocate or touch a
// juce::String. Text that is too long is cut to fit, terminator included.
void setCrashContext (const juce::String& context)
{
    context.copyToUTF8 (crashContext, sizeof (crashContext));
}

// Writes the crash line with plain write calls, since printf and the heap may be in a broken state
// when the signal arrives. It ends the process with status 3 through _exit, which runs no
// destructors or exit handlers; a hang ends with status 4 instead.
extern "C" void reportCrash (int signalNumber)
{
    // Only async-signal-safe calls here.
    const char prefix[] = "FAIL crash: signal ";
    char number[8];
    int n = 0;

    // Digits come out lowest first and are printed from the end of the array: 15 is stored as '5',
    // '1' and written as "15". The limit of 7 keeps n inside the array.
    for (int s = signalNumber; s > 0 && n < 7; s /= 10)
        number[n++] = (char) ('0' + s % 10);

    [[maybe_unused]] auto r = ::write (STDOUT_FILENO, prefix, sizeof (prefix) - 1);

    while (n > 0)
        r = ::write (STDOUT_FILENO, &number[--n], 1);

    r = ::write (STDOUT_FILENO, " during ", 8);
    r = ::write (STDOUT_FILENO, crashContext, strnlen (crashContext, sizeof (crashContext)));
    r = ::write (STDOUT_FILENO, "\n", 1);
    ::_exit (3);
}

// SIGABRT is included so that abort() is reported too, which covers failed assertions and
// exceptions nobody catches, as std::terminate ends there.
void installCrashReport()
{
    for (auto s : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        std::signal (s, reportCrash);
}

juce::String milliseconds (double ms)
{
    return juce::String (ms, 1) + " ms";
}
} // namespace

//==============================================================================
HostCheck::ProcessSnapshot HostCheck::ProcessSnapshot::take()
{
    ProcessSnapshot snapshot;

    // The directory names under /proc/self/task are the thread ids, and comm holds the thread's
    // name. A thread that ends between the listing and the read still gets an entry, with an empty
    // name.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        snapshot.threads[task.getFileName().getIntValue()] = task.getChildFile ("comm").loadFileAsString().trim();

    if (auto* directory = ::opendir ("/proc/self/fd"))
    {
        while (const auto* entry = ::readdir (directory))
        {
            const int fd = std::atoi (entry->d_name);
            char target[1024];
            // readlink does not terminate the string it writes, so the returned length is what
            // bounds the text below. Targets longer than 1023 bytes are cut.
            const auto length = ::readlink ((juce::String ("/proc/self/fd/") + entry->d_name).toRawUTF8(), target, sizeof (target) - 1);

            // The listing's own descriptor is no open file of anyone's.
            if (entry->d_name[0] != '.' && fd != ::dirfd (directory) && length > 0)
                snapshot.files[fd] = juce::String::fromUTF8 (target, (int) length);
        }

        ::closedir (directory);
    }

    return snapshot;
}

// Threads are compared by id alone, so a thread that was merely renamed since the earlier snapshot
// is not listed. The name only makes the report readable.
juce::StringArray HostCheck::ProcessSnapshot::threadsNotIn (const ProcessSnapshot& earlier) const
{
    juce::StringArray added;

    for (const auto& [id, name] : threads)
        if (earlier.threads.count (id) == 0)
            added.add ("\"" + name + "\" (" + juce::String (id) + ")");

    return added;
}

juce::StringArray HostCheck::ProcessSnapshot::filesNotIn (const ProcessSnapshot& earlier) const
{
    juce::StringArray added;

    for (const auto& [fd, target] : files)
    {
        const auto before = earlier.files.find (fd);

        // Descriptor numbers are reused after a close, so the number alone proves nothing. If 7
        // pointed to a log file before and points to a socket now, it counts as new. A descriptor
        // that has since been closed is not listed.
        if (before == earlier.files.end() || before->second != target)
            added.add (juce::String (fd) + " " + target);
    }

    return added;
}

// Compares two states by content where their bytes differ. Root properties are looked up by name,
// so their order does not matter: x=1, y=2 equals y=2, x=1. Children are matched by position.
// Because the property counts are equal, finding every property of a in b is enough. Blocks that
// do not parse as a ValueTree are the same only when their bytes are.
bool sameStateContent (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a == b)
        return true;

    const auto ta = juce::ValueTree::readFromData (a.getData(), a.getSize());
    const auto tb = juce::ValueTree::readFromData (b.getData(), b.getSize());

    if (! ta.isValid() || ! tb.isValid() || ta.getNumProperties() != tb.getNumProperties()
        || ta.getNumChildren() != tb.getNumChildren())
        return false;

    for (int i = 0; i < ta.getNumProperties(); ++i)
    {
        const auto name = ta.getPropertyName (i);

        if (! tb.hasProperty (name) || ! (ta[name] == tb[name]))
            return false;
    }

    for (int i = 0; i < ta.getNumChildren(); ++i)
        if (! ta.getChild (i).isEquivalentTo (tb.getChild (i)))
            return false;

    return true;
}

// Renders of different length give infinity, so they exceed any finite tolerance a caller compares
// with. Two empty renders give 0.
float greatestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();

    float most = 0.0f;

    for (size_t i = 0; i < a.size(); ++i)
        most = juce::jmax (most, std::abs (a[i] - b[i]));

    return most;
}

//==============================================================================
juce::String HostCheck::AudioResult::describe() const
{
    return juce::String (numNonZero) + " non-zero, " + juce::String (numNonFinite)
           + " NaN/Inf" + (numSubnormal > 0 ? ", " + juce::String (numSubnormal) + " subnormal" : juce::String())
           + " samples, peak " + juce::String (peak);
}

// Adds to the totals already there, so one result can span many blocks. numSamples counts samples
// per channel: two channels of 512 add 1024. NaN and Inf are sorted out first, because a single
// one would spoil the sum of squares for good. Subnormal samples count as non-zero as well.
void HostCheck::AudioResult::add (const juce::AudioBuffer<float>& buffer, int numChannels, int samples)
{
    for (int channel = 0; channel < juce::jmin (numChannels, buffer.getNumChannels()); ++channel)
    {
        const auto* data = buffer.getReadPointer (channel);
        numSamples += samples;

        for (int i = 0; i < samples; ++i)
        {
            const auto sample = data[i];

            if (! std::isfinite (sample))
            {
                ++numNonFinite;
            }
            else if (sample != 0.0f)
            {
                if (std::fpclassify (sample) == FP_SUBNORMAL)
                    ++numSubnormal;

                // Summed in double, as a long float sum would lose the small contributions of
                // quiet samples.
                sumOfSquares += (double) sample * sample;
                ++numNonZero;
                peak = juce::jmax (peak, std::abs (sample));
            }
        }
    }
}

HostCheck::HostCheck (const juce::File& bundleToCheck, bool addLyingTrailers, bool engineInstalled, bool onlyEngineParameters)
    : bundle (bundleToCheck),
      withLyingTrailers (addLyingTrailers),
      withEngine (engineInstalled),
      engineParametersOnly (onlyEngineParameters)
{
    // The manager takes ownership of the format. checkDescription fetches it as format 0, so it
    // has to stay the first one added.
    formatManager.addFormat (new juce::VST3PluginFormat());

    // Under a sanitizer its own report (with the stack) says more.
   #if ! (defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__))
    installCrashReport();
   #endif
}

HostCheck::~HostCheck() = default;

// Returns the number of failed checks. A failed check does not stop the run; only a bundle without
// any description or an instance that cannot be created skips what follows. The two restricted
// modes run a short selection but keep the same frame: scan, snapshot, instance, checks, release.
int HostCheck::run()
{
    if (engineParametersOnly)
    {
        // The comma expression puts the snapshot between the scan and the first instance.
        // checkRelease compares against it, so anything the plug-in opened before the snapshot
        // would pass as the host's own.
        if (checkDescription() && (takeSnapshotBeforeInstances(), checkInstance()))
        {
            checkProcessing();
            checkEngineParameterNames();
            checkCutoffParameterSound();
            checkRelease();
        }

        setCrashContext ("shutdown");
        return numFailures;
    }

    if (lockWaitsOnly)
    {
        if (checkDescription() && (takeSnapshotBeforeInstances(), checkInstance()))
        {
            checkLockWaits();
            checkRelease();
        }

        setCrashContext ("shutdown");
        return numFailures;
    }

    if (checkDescription())
    {
        takeSnapshotBeforeInstances();

        // Before any other instance: the timing check's first is the process's cold one.
        checkInstantiateTimes();

        if (checkInstance())
        {
            checkParameters();
            checkParameterTexts();
            checkProcessing();
            checkState();

            // These compare the state of one instance with that of another and run only with the
            // engine installed.
            if (withEngine)
            {
                checkStateInNewInstance();
                checkPresetStateInNewInstance();
            }

            checkHostileStates();
            checkRatesAndBlockSizes();
            checkAutomation();
            checkBusLayouts();
            checkParameterState();
            checkEngineSound();
            checkRealtime();
            checkRealtimeSysEx();
            checkLockWaits();
            checkThreads();
            checkEditor();
            checkEditorLifecycle();
            checkParametersWithEditor();
            checkPrograms();
            checkManyInstances();
            checkOversizedBlock();
            // Has to come last: it destroys the instance the other checks use and then looks for
            // threads and files left behind.
            checkRelease();
        }
    }

    setCrashContext ("shutdown");
    return numFailures;
}

//==============================================================================
bool HostCheck::checkDescription()
{
    // report prints the time elapsed since checkStart, so it is set anew at the start of a check;
    // otherwise the line would include the time of the checks before.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("scanning the bundle");

    juce::OwnedArray<juce::PluginDescription> found;

    if (bundle.isDirectory())
        formatManager.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());

    // The size test comes first and short-circuits, so found[0] is only read when there is an
    // entry. Two descriptions in one bundle fail as well.
    const bool passed = found.size() == 1
                        && found[0]->name == "Halden"
                        && found[0]->manufacturerName == "Velmora"
                        && found[0]->isInstrument;

    juce::String detail;

    if (! bundle.isDirectory())
        detail = "no bundle at " + bundle.getFullPathName();
    else if (found.isEmpty())
        detail = "no plug-in found in " + bundle.getFullPathName();
    else
        detail = juce::String (found.size()) + " description(s); name \"" + found[0]->name
                 + "\", manufacturer \"" + found[0]->manufacturerName
                 + "\", instrument " + (found[0]->isInstrument ? "yes" : "no")
                 + ", category \"" + found[0]->category + "\", version " + found[0]->version
                 + ", " + juce::String (found[0]->numInputChannels) + " in / "
                 + juce::String (found[0]->numOutputChannels) + " out";

    report (passed, "description", detail);

    if (! found.isEmpty())
        description = *found[0];

    // True even when the check failed on a wrong name or maker: a description is there, so the
    // later checks can still create an instance from it and report their own results.
    return ! found.isEmpty();
}

// Creates the instance the later checks share. It returns false only when there is none; an
// unexpected bus layout or missing MIDI input is reported as a failure, but the run goes on.
// Comparing the main bus with the total shows that both output channels belong to it and no
// further output bus is active.
bool HostCheck::checkInstance()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("creating an instance");

    juce::String error;
    instance = createInstance (error);

    if (instance == nullptr)
    {
        report (false, "instance", error);
        return false;
    }

    const int ins = instance->getTotalNumInputChannels();
    const int outs = instance->getTotalNumOutputChannels();
    const int mainOuts = instance->getMainBusNumOutputChannels();
    const bool midi = instance->acceptsMidi();

    report (ins == 0 && outs == 2 && mainOuts == 2 && midi,
            "instance",
            "\"" + instance->getName() + "\": " + juce::String (ins) + " inputs, " + juce::String (outs)
                + " outputs (main bus " + juce::String (mainOuts) + "), "
                + (midi ? "accepts MIDI" : "no MIDI input")
                + ", latency " + juce::String (instance->getLatencySamples())
                + ", tail " + juce::String (instance->getTailLengthSeconds()) + " s");
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> HostCheck::createInstance (juce::String& error)
{
    // The asynchronous form, as GUI hosts use it: the format creates the
    // instance on the message thread and calls back there.
    bool done = false;
    std::unique_ptr<juce::AudioPluginInstance> result;

    formatManager.createPluginInstanceAsync (description, sampleRate, blockSize,
                                             [&result, &done, &error] (std::unique_ptr<juce::AudioPluginInstance> created,
                                                                       const juce::String& message)
                                             {
                                                 result = std::move (created);
                                                 error = message;
                                                 done = true;
                                             });

    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    // This thread has to deliver the callback itself, so it dispatches messages while it waits.
    // Plain sleeping would hold back the very answer it is waiting for.
    while (! done && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);

    // done tells the two failures apart: the format answered without an instance and gave a
    // reason, or no answer came before the deadline.
    if (result == nullptr)
        error = done ? "creation failed: " + error : juce::String ("no answer within 30 s");

    return result;
}

// What is expected depends on the engine. Without it, the product's own parameters must all exist
// and have empty names; with it, the first ten must match what wrongEngineParameterNames checks.
// Parameters beyond the product's own are sorted into kinds for the INFO line and cannot fail the
// check.
void HostCheck::checkParameters()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("reading parameters");

    const auto& parameters = instance->getParameters();
    const int total = parameters.size();
    int numNamed = 0;
    juce::String firstNamed;

    for (int i = 0; i < juce::jmin (total, numProductParameters); ++i)
    {
        const auto name = parameters[i]->getName (128);

        // The empty-name test short-circuits, so numNamed rises only for named parameters, and its
        // old value of 0 picks out the first of them.
        if (name.isNotEmpty() && numNamed++ == 0)
            firstNamed = "#" + juce::String (i) + " \"" + name + "\"";
    }

    int numMidiCC = 0, numBypass = 0, numProgram = 0, numOther = 0;
    juce::String otherNames;

    for (int i = numProductParameters; i < total; ++i)
    {
        auto* parameter = parameters[i];
        const auto name = parameter->getName (128);

        if (name.startsWith ("MIDI CC "))
            ++numMidiCC;
        else if (parameter == instance->getBypassParameter())
            ++numBypass;
        else if (name == "Program")
            ++numProgram;
        else
        {
            // numOther counts all of them, but only the first five names are kept, which keeps the
            // line short.
            if (numOther++ < 5)
                otherNames << (otherNames.isEmpty() ? "" : ", ") << "\"" << name << "\"";
        }
    }

    if (withEngine)
    {
        // With a module loaded the instance publishes one parameter per
        // automation index the module gave its controls: the demo engine's
        // ten come first under the panel's display names.
        juce::StringArray seen;
        const auto wrong = wrongEngineParameterNames (seen);

        report (wrong.isEmpty(), "parameters",
                juce::String (total) + " in all with the engine loaded, " + juce::String (numNamed) + " of the first "
                    + juce::String (juce::jmin (total, numProductParameters)) + " named; the first ten "
                    + seen.joinIntoString (", ")
                    + (wrong.isEmpty() ? juce::String (", automatable, in panel order")
                                       : "; " + juce::String (wrong.size()) + " wrong: " + wrong.joinIntoString (", ")));
        return;
    }

    report (total >= numProductParameters && numNamed == 0,
            "parameters",
            juce::String (total) + " in all; the first " + juce::String (numProductParameters)
                + (numNamed == 0 ? juce::String (" exist with empty names")
                                 : juce::String (" include ") + juce::String (numNamed) + " named, first " + firstNamed)
                + (total < numProductParameters ? " (too few)" : ""));

    std::printf ("INFO parameters the VST3 wrapper adds after them: %d (%d MIDI CC, %d bypass, %d program, %d other%s%s)\n",
                 juce::jmax (0, total - numProductParameters), numMidiCC, numBypass, numProgram, numOther,
                 otherNames.isEmpty() ? "" : ": ", otherNames.toRawUTF8());
}

void HostCheck::checkProcessing()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("prepareToPlay");

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    pumpMessages (50);

    // processBlocks fills the buffer with 0.25 before a block, so silence here means that the
    // plug-in cleared its output and did not just leave the buffer alone.
    if (! withEngine)
    {
        const auto result = processBlocks (10, true);
        report (result.isSilent(), "processing", "10 blocks of " + juce::String (blockSize) + " at "
                                                     + juce::String (sampleRate, 0) + " Hz with a note: " + result.describe());
        return;
    }

    // A held note is clearly audible; after its release the output dies away to silence.
    const auto held = processBlocks (20, true, 20);
    // The 20 blocks are numbered 0 to 19, so the note-off asked for at block 20 is never sent and
    // the note is still held when the release part starts.
    report (held.numNonFinite == 0 && held.rms() > 0.01, "note sounds",
            "20 blocks with a note held: RMS " + juce::String (held.rms(), 4) + ", " + held.describe());

    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("releasing a note");
    // Block 0 carries a new note-on at sample 10 and the note-off at sample 100, both for the same
    // key as the held note.
    processBlocks (400, true, 0); // note-off at once, then about 4 s
    const auto after = processBlocks (10, false);
    report (after.isSilent(), "note released", "10 blocks after the release: " + after.describe());
}

// Puts good and broken states into the shared instance. A host state wraps a component state,
// which consists of the plug-in's own bytes followed by a JUCE trailer. The fresh state serves as
// the wrapper throughout: its inner part is replaced, so the test data gets past the outer layer.
// The sequence is a round trip, then the garbage groups, then the good state once more to show
// that the garbage did no lasting harm.
void HostCheck::checkState()
{
    using namespace StateChunks;
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("reading the first state");

    const auto freshState = getHostState();
    juce::MemoryBlock freshPlugin, trailer;
    const bool hasTrailer = splitJuceTrailer (componentStateOf (freshState), freshPlugin, trailer);

    report (freshState.getSize() > 0 && hasTrailer, "state of a fresh instance",
            juce::String ((int) freshState.getSize()) + " bytes for the host, "
                + juce::String ((int) freshPlugin.getSize()) + " of them the plug-in's own");

    // Without the trailer no component state can be put together, so the remaining steps have
    // nothing to work with.
    if (! hasTrailer)
        return;

    // A well-formed state: it must come back unchanged.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    // With the engine the instance rewrites what it reads, so the well-formed
    // state is its own; without it the state is held and handed back as given.
    const auto richPlugin = withEngine ? freshPlugin : makeRichState();
    juce::MemoryBlock richComponent (richPlugin);
    richComponent.append (trailer.getData(), trailer.getSize());
    setCrashContext ("setting a well-formed state");
    auto problem = applyState (withComponentState (freshState, richComponent));
    const auto realState = getHostState();
    juce::MemoryBlock realPlugin, realTrailer;
    splitJuceTrailer (componentStateOf (realState), realPlugin, realTrailer);

    const bool sameAsSet = sameStateContent (realPlugin, richPlugin);
    report (problem.isEmpty() && sameAsSet, "state round trip",
            problem.isNotEmpty() ? problem
                                 : juce::String ((int) richPlugin.getSize()) + " bytes set, "
                                       + juce::String ((int) realPlugin.getSize()) + " bytes read back"
                                       + (sameAsSet ? ", same content" : ", different"));

    // The longer of the two has more content to cut through. If the round trip failed and nothing
    // was read back, the fresh state is still there to truncate.
    const juce::MemoryBlock& truncationSource = realPlugin.getSize() > freshPlugin.getSize() ? realPlugin : freshPlugin;

    struct Group
    {
        const char* name;
        std::vector<Chunk> chunks;
    };

    std::vector<Group> groups {
        { "state garbage: random bytes", makeRandomChunks (randomSeed, 200, 4096) },
        { "state garbage: truncated real state", makeTruncatedChunks (truncationSource, trailer) },
        { "state garbage: crafted ValueTree streams", makeCraftedValueTreeChunks() },
    };

    if (withLyingTrailers)
        groups.push_back ({ "state garbage: lying JUCE trailers", makeLyingTrailerChunks() });

    for (auto& group : groups)
    {
        checkStart = juce::Time::getMillisecondCounterHiRes();
        juce::StringArray faults;
        double slowest = 0.0;
        juce::String slowestName;

        for (auto& chunk : group.chunks)
        {
            // Naming the chunk lets a crash or hang line point to the input that caused it, since
            // the process does not survive to report the group.
            setCrashContext (juce::String (group.name) + ", " + chunk.name);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto fault = applyState (withComponentState (freshState, chunk.data));
            const auto took = juce::Time::getMillisecondCounterHiRes() - start;

            if (took > slowest)
            {
                slowest = took;
                slowestName = chunk.name;
            }

            // A fault is noted and the loop goes on, so one bad chunk does not hide the others.
            // Later chunks run on the same instance, in whatever condition the earlier ones left
            // it.
            if (fault.isNotEmpty())
                faults.add (chunk.name + ": " + fault);
        }

        auto shownFaults = faults;
        // Only the text is shortened; the count uses the full list. With 8 faults in 200 chunks
        // the line says "192 of 200 survived", lists five and ends with "...".
        if (shownFaults.size() > 5)
        {
            shownFaults.removeRange (5, shownFaults.size());
            shownFaults.add ("...");
        }

        report (faults.isEmpty(), group.name,
                juce::String ((int) group.chunks.size() - faults.size()) + " of " + juce::String ((int) group.chunks.size())
                    + " survived; slowest " + milliseconds (slowest) + " (" + slowestName + ")"
                    + (faults.isEmpty() ? juce::String() : "; " + shownFaults.joinIntoString ("; ")));
    }

    // The real state still loads after all that.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("restoring the well-formed state");
    problem = applyState (withComponentState (freshState, richComponent));
    juce::MemoryBlock restoredPlugin, restoredTrailer;
    splitJuceTrailer (componentStateOf (getHostState()), restoredPlugin, restoredTrailer);

    const bool restoredSame = sameStateContent (restoredPlugin, richPlugin);
    report (problem.isEmpty() && restoredSame, "state restored after garbage",
            problem.isNotEmpty() ? problem
                                 : juce::String ((int) restoredPlugin.getSize()) + " bytes read back"
                                       + (restoredSame ? ", same content" : ", different"));
}

// Loads the shared instance's state into a second one and compares what that gives back. This is
// stricter than the round trip in checkState: the plug-in's own bytes must be identical, not just
// equal in content. The trailers are split off and left out of the comparison.
void HostCheck::checkStateInNewInstance()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("state into a new instance");

    const auto saved = getHostState();
    juce::String error;
    auto second = createInstance (error);

    if (second == nullptr)
    {
        report (false, "state into a new instance", error);
        return;
    }

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);

    juce::MemoryBlock restored;
    second->getStateInformation (restored);

    juce::MemoryBlock savedPlugin, savedTrailer, restoredPlugin, restoredTrailer;
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (saved), savedPlugin, savedTrailer);
    StateChunks::splitJuceTrailer (StateChunks::componentStateOf (restored), restoredPlugin, restoredTrailer);
    // The second instance goes before the result is reported, and the pumping lets messages it
    // left in the queue be handled.
    second.reset();
    pumpMessages (50);

    report (savedPlugin.getSize() > 0 && restoredPlugin == savedPlugin, "state into a new instance",
            juce::String ((int) savedPlugin.getSize()) + " bytes saved, " + juce::String ((int) restoredPlugin.getSize())
                + " bytes from the new instance" + (restoredPlugin == savedPlugin ? ", identical" : ", different"));
}

void HostCheck::checkEditor()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("creating the editor");

    if (! instance->hasEditor())
    {
        report (false, "editor", "the plug-in says it has no editor");
        return;
    }

    // The caller owns the editor that createEditorIfNeeded returns and has to delete it before the
    // processor it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

    if (editor == nullptr)
    {
        report (false, "editor", "createEditorIfNeeded gave nothing");
        return;
    }

    const auto initialSize = editor->getBounds().getBottomRight();

    // Shown in a window as hosts do: only then is the plug-in's view attached.
    setCrashContext ("showing the editor");
    auto window = std::make_unique<juce::DocumentWindow> ("Halden", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (true);
    window->setContentNonOwned (editor.get(), true);
    window->setVisible (true);
    pumpMessages (1000);

    const auto shownSize = editor->getBounds().getBottomRight();

    setCrashContext ("processing with the editor open");
    const auto audio = processBlocks (10, true);
    pumpMessages (200);

    setCrashContext ("closing the editor");
    // The window was given the editor without ownership, so it lets go of it first, then closes,
    // and only then is the editor deleted. Deleting the editor first would take the content away
    // from a window still on screen.
    window->clearContentComponent();
    window.reset();
    editor.reset();
    pumpMessages (200);

    // JUCE's host window is at least 10 x 10 even when the plug-in reports nothing.
    const bool sized = shownSize.x > 10 && shownSize.y > 10;
    // Silence without an engine; with one the note sounds, but never as NaN or Inf.
    const bool audioOk = withEngine ? audio.numNonFinite == 0 : audio.isSilent();
    report (sized && audioOk, "editor",
            "created at " + juce::String (initialSize.x) + " x " + juce::String (initialSize.y)
                + ", shown at " + juce::String (shownSize.x) + " x " + juce::String (shownSize.y)
                + ", audio while open: " + audio.describe() + ", deleted");
}

void HostCheck::takeSnapshotBeforeInstances()
{
    // The host's own lasting threads and connections start first: its timer
    // thread (the windows and the VST3 hosting start timers) and its display
    // connection. What is new at release is then the plug-in's.
    struct Idle : public juce::Timer
    {
        void timerCallback() override {}
    } idle;

    // JUCE's timers share one thread, which starts with the first timer and keeps running after
    // stopTimer. The display query below is likewise made for its side effect, and its result is
    // dropped.
    idle.startTimer (1);
    pumpMessages (5);
    idle.stopTimer();
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    pumpMessages (5);

    beforeInstances = ProcessSnapshot::take();
}

// Measures only the destructor against the bound; the wait for leftovers comes afterwards and has
// its own limit. Slow destruction, a remaining thread or a remaining file each fail the check, and
// the line names what is left.
void HostCheck::checkRelease()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("releasing the instance");
    instance->releaseResources();

    setCrashContext ("destroying the instance");
    const auto destroyStart = juce::Time::getMillisecondCounterHiRes();
    instance.reset();
    const auto destroyMs = juce::Time::getMillisecondCounterHiRes() - destroyStart;

    // The last instance is gone: the plug-in's threads end and its files
    // close, given a moment for threads that finish on their own.
    juce::StringArray threadsLeft, filesLeft;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + releaseWaitMs;

    // The body runs at least once, so there is a snapshot even if nothing needs waiting for. It
    // ends as soon as no new thread or file remains, otherwise after about 2 s with the last lists
    // kept for the report.
    do
    {
        pumpMessages (20);
        const auto now = ProcessSnapshot::take();
        threadsLeft = now.threadsNotIn (beforeInstances);
        filesLeft = now.filesNotIn (beforeInstances);
    }
    while ((! threadsLeft.isEmpty() || ! filesLeft.isEmpty()) && juce::Time::getMillisecondCounterHiRes() < deadline);

    const bool quick = destroyMs <= releaseBoundMs;

    report (quick && threadsLeft.isEmpty() && filesLeft.isEmpty(), "release",
            "releaseResources, then destruction of the last instance returned in " + milliseconds (destroyMs)
                + " (bound " + milliseconds (releaseBoundMs) + "); "
                + (threadsLeft.isEmpty() ? juce::String ("no thread") : juce::String (threadsLeft.size()) + " thread(s): " + threadsLeft.joinIntoString (", "))
                + " and "
                + (filesLeft.isEmpty() ? juce::String ("no file") : juce::String (filesLeft.size()) + " file(s): " + filesLeft.joinIntoString (", "))
                + " left beyond those open before the first instance, " + juce::String ((int) beforeInstances.threads.size())
                + " threads and " + juce::String ((int) beforeInstances.files.size()) + " files");
}

//==============================================================================
HostCheck::AudioResult HostCheck::processBlocks (int numBlocks, bool withNotes)
{
    // The note-off falls halfway: with 10 blocks, in block 5. With a single block it falls in
    // block 0, after the note-on.
    return processBlocks (numBlocks, withNotes, numBlocks / 2);
}

// Renders on a separate thread, as a host does, while this one dispatches messages, so a plug-in
// that waits for the message thread during processing can still finish. A noteOffBlock of
// numBlocks or more leaves the note held. The event positions 10 and 100 need a block longer than
// 100 samples.
HostCheck::AudioResult HostCheck::processBlocks (int numBlocks, bool withNotes, int noteOffBlock)
{
    // JUCE processes in place: the same channels carry the input in and the output out, so the
    // buffer needs the larger of the two counts.
    const int numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    AudioResult result;
    std::atomic<bool> finished { false };

    std::thread audioThread ([&]
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, blockSize);

            midi.clear();

            if (withNotes && block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);

            if (withNotes && block == noteOffBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);

            instance->processBlock (buffer, midi);
            // result belongs to the audio thread until the join below; this thread only watches
            // the atomic flag and reads the totals afterwards.
            result.add (buffer, instance->getTotalNumOutputChannels(), blockSize);
        }

        finished = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) audioTimeoutMs;

    while (! finished.load())
    {
        // A stuck thread can be neither joined nor stopped, and destroying a joinable std::thread
        // would call std::terminate. So the process ends here with status 4, after flushing by
        // hand because _Exit need not do it.
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            std::printf ("FAIL hang: %d blocks did not finish within %d ms during %s\n",
                         numBlocks, audioTimeoutMs, crashContext);
            std::fflush (stdout);
            std::_Exit (4);
        }

        pumpMessages (2);
    }

    audioThread.join();
    return result;
}

// Returns an empty string when the instance coped with the state, otherwise what went wrong. After
// setting the state it renders one block without notes, which must be silent, and then asks for
// the state again, which must still contain a component state. A crash or hang does not return
// here but ends the process.
juce::String HostCheck::applyState (const juce::MemoryBlock& hostState)
{
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    pumpMessages (1);

    const auto audio = processBlocks (1, false);

    if (! audio.isSilent())
        return "block after the state: " + audio.describe();

    const auto after = getHostState();

    if (after.isEmpty())
        return "getStateInformation gave nothing";

    if (StateChunks::componentStateOf (after).isEmpty())
        return "getStateInformation gave no component state";

    return {};
}

juce::MemoryBlock HostCheck::getHostState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

// The same waiting scheme as in processBlocks for any piece of work, with what naming it in the
// hang line. The lambda may hold work by reference because the thread is joined before this
// returns. An exception that escapes work ends the program.
void HostCheck::runOnOtherThread (const juce::String& what, const std::function<void()>& work)
{
    std::atomic<bool> finished { false };

    std::thread thread ([&work, &finished]
    {
        work();
        finished = true;
    });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) audioTimeoutMs;

    while (! finished.load())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            std::printf ("FAIL hang: %s did not finish within %d ms during %s\n",
                         what.toRawUTF8(), audioTimeoutMs, crashContext);
            std::fflush (stdout);
            std::_Exit (4);
        }

        pumpMessages (1);
    }

    thread.join();
}

// The synchronous form, with rate and block size chosen by the caller instead of the members
// createInstance uses. On failure it returns null and error holds the reason.
std::unique_ptr<juce::AudioPluginInstance> HostCheck::createInstanceNow (double rate, int maximumBlockSize, juce::String& error)
{
    return formatManager.createPluginInstance (description, rate, maximumBlockSize, error);
}

// Plays one note from sample 0 and returns the first channel, so that two renders can be compared
// sample by sample; result collects all output channels. The caller must have prepared target for
// blocks of this size. A noteOffBlock outside 0 to numBlocks - 1 leaves the note held.
std::vector<float> HostCheck::renderNote (juce::AudioPluginInstance& target, int numBlocks, int noteOffBlock,
                                          int samplesPerBlock, AudioResult& result)
{
    // At least one channel, so that reading channel 0 below is valid even for a target without
    // any.
    const int numChannels = juce::jmax (1, target.getTotalNumInputChannels(), target.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, samplesPerBlock);
    juce::MidiBuffer midi;
    std::vector<float> firstChannel;
    // Reserved up front so the inserts between blocks do not reallocate: 10 blocks of 512 need
    // 5120 floats.
    firstChannel.reserve ((size_t) (numBlocks * samplesPerBlock));

    runOnOtherThread ("rendering a note", [&]
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

            if (block == noteOffBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

            target.processBlock (buffer, midi);
            result.add (buffer, target.getTotalNumOutputChannels(), samplesPerBlock);
            firstChannel.insert (firstChannel.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + samplesPerBlock);
        }
    });

    return firstChannel;
}

// Peels off two layers, swaps the sound and puts the layers back: host state, component state,
// then the plug-in's bytes with the original trailer appended again. Returns an empty block when
// the trailer or the panel state is not found, so callers must test for that before setting it.
juce::MemoryBlock HostCheck::withEngineSound (const juce::MemoryBlock& hostState, const juce::MemoryBlock& soundBlob)
{
    juce::MemoryBlock pluginState, trailer;

    if (! StateChunks::splitJuceTrailer (StateChunks::componentStateOf (hostState), pluginState, trailer))
        return {};

    auto changed = EngineSound::withBlob (pluginState, soundBlob);

    if (changed.isEmpty())
        return {};

    changed.append (trailer.getData(), trailer.getSize());
    return StateChunks::withComponentState (hostState, changed);
}

// The reading counterpart of withEngineSound. An empty result can mean a state without a trailer
// as well as one without a blob.
juce::MemoryBlock HostCheck::engineSoundOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock pluginState, trailer;

    if (! StateChunks::splitJuceTrailer (StateChunks::componentStateOf (hostState), pluginState, trailer))
        return {};

    return EngineSound::blobOf (pluginState);
}

// Makes the file's own function reachable as a member. The leading :: is essential, as the plain
// name would find this member and call itself without end.
void HostCheck::setCrashContext (const juce::String& context)
{
    ::setCrashContext (context);
}

// Blocks for about ms milliseconds while dispatching, and must run on the message thread. Timers,
// asynchronous callbacks and window events of the host and the plug-in get their turn only in
// calls like this one.
void HostCheck::pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void HostCheck::report (bool passed, const juce::String& name, const juce::String& detail)
{
    if (! passed)
    {
        ++numFailures;
        failedChecks.add (name);
    }

    const auto took = juce::Time::getMillisecondCounterHiRes() - checkStart;
    std::printf ("%s %s: %s [%s]\n", passed ? "PASS" : "FAIL", name.toRawUTF8(), detail.toRawUTF8(),
                 milliseconds (took).toRawUTF8());

    // Printed only when the count has changed since the last report, so the line follows the check
    // during which the errors came in.
    if (XErrorLog::getNumErrors() != numXErrorsReported)
    {
        numXErrorsReported = XErrorLog::getNumErrors();
        std::printf ("INFO X errors so far: %d (%s)\n", numXErrorsReported, XErrorLog::describe().toRawUTF8());
    }

    // The crash handler leaves through _exit, which does not flush stdio. Flushing now keeps this
    // line from being lost and puts it ahead of anything the handler writes directly.
    std::fflush (stdout);
}
