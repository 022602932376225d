// HostCheck: the editor opened and closed the ways hosts do it: twice, while
// audio runs, after release, before any preparation, and 200 times in a row.

#include "HostCheck.h"

#include <atomic>
#include <clocale>
#include <locale>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int numCycles = 200;
// Cycles 0 to 19 only let caches and pools fill. The memory baseline is read after them, so
// one-time allocations do not count as growth.
constexpr int numWarmUpCycles = 20;
// Bytes allowed over all 200 counted cycles together, about 5243 per cycle. The report below
// spells the limit out as text, so change both together.
constexpr juce::int64 residentGrowthLimit = 1024 * 1024;
constexpr double editorGoalMs = 50.0; // reported, not enforced

// Sanitizers keep freed memory in quarantine and grow shadow memory with
// every new address, so resident memory says nothing about leaks there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool residentMemoryMeaningful = false;
#else
constexpr bool residentMemoryMeaningful = true;
#endif

juce::int64 residentBytes()
{
    // /proc/self/statm: total and resident size in pages.
    juce::StringArray fields;
    fields.addTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", {});
    // The second field is the resident size in pages: 5000 pages of 4096 bytes give 20480000
    // bytes.
    return fields[1].getLargeIntValue() * (juce::int64) ::sysconf (_SC_PAGESIZE);
}

juce::String localeNow()
{
    // A null locale argument only queries, so taking this snapshot changes nothing.
    const char* current = std::setlocale (LC_ALL, nullptr);
    const auto* conventions = std::localeconv();
    // The C++ global locale can differ from the C one, so its name goes into the text as well.
    return juce::String (current != nullptr ? current : "(none)") + ", decimal point \""
           + juce::String (conventions != nullptr ? conventions->decimal_point : "?") + "\", C++ locale \""
           + juce::String (std::locale().name()) + "\"";
}

// Taken before anything of JUCE or the plug-in runs.
const juce::String localeAtProgramStart = localeNow();

/** An editor shown in a window as hosts show it. */
struct OpenEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Holds the editor without owning it. Declared after the editor, so it is destroyed first even
    // without an explicit close.
    std::unique_ptr<juce::DocumentWindow> window;
    double createMs = 0.0; // createEditorIfNeeded
    double shownMs = 0.0;  // until the plug-in's view is attached and sized
    // Stays false when there is no editor or its size does not arrive before the deadline.
    bool sized = false;
};
} // namespace

void HostCheck::checkEditorLifecycle()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    const auto localeBefore = localeAtProgramStart;

    const auto open = [this] (juce::AudioPluginInstance& target)
    {
        OpenEditor result;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // While an editor is open, JUCE hands back that same one. The result is owned here, so an
        // instance's editor must be closed before it is opened through this again.
        result.editor.reset (target.createEditorIfNeeded());
        result.createMs = juce::Time::getMillisecondCounterHiRes() - start;

        if (result.editor == nullptr)
            return result;

        result.window = std::make_unique<juce::DocumentWindow> ("Halden", juce::Colours::black, 0, true);
        result.window->setUsingNativeTitleBar (true);
        result.window->setContentNonOwned (result.editor.get(), true);
        result.window->setVisible (true);

        // JUCE's host window is 10 x 10 until the plug-in's view sizes it.
        const auto deadline = start + 5000.0;

        // The view is attached and sized through messages on this thread, so waiting has to pump
        // them. At the deadline the loop ends with sized still false.
        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            const auto size = result.editor->getBounds();

            // Both sides must exceed the placeholder: 11 x 11 counts as sized, 600 x 10 does not.
            if (size.getWidth() > 10 && size.getHeight() > 10)
            {
                result.sized = true;
                break;
            }

            pumpMessages (1);
        }

        result.shownMs = juce::Time::getMillisecondCounterHiRes() - start;
        return result;
    };

    const auto close = [this] (OpenEditor& opened)
    {
        // Detaches the editor before either object goes, as the window only borrows it. There is
        // no window when creating the editor failed.
        if (opened.window != nullptr)
            opened.window->clearContentComponent();

        opened.window.reset();
        opened.editor.reset();
        // Lets messages posted during the teardown run before the next opening.
        pumpMessages (2);
    };

    // Audio on another thread until told to stop.
    std::atomic<bool> stopAudio { false };
    // Has no lock here: the audio thread fills it, and this thread touches it only before a start
    // or after a join.
    AudioResult backgroundAudio;

    const auto startAudio = [&] (juce::AudioPluginInstance& target)
    {
        // Must be cleared before the thread exists, or the true left by the previous run would end
        // its loop at once.
        stopAudio = false;

        return std::thread ([&target, &stopAudio, &backgroundAudio]
        {
            // processBlock works in place, so the buffer needs the larger of the two channel
            // counts: 1 in and 2 out give 2.
            const int channels = juce::jmax (1, target.getTotalNumInputChannels(), target.getTotalNumOutputChannels());
            juce::AudioBuffer<float> buffer (channels, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);

            for (int block = 0; ! stopAudio.load(); ++block)
            {
                midi.clear();

                // Note on at blocks 0, 40, 80 and note off at 20, 60, 100, so editors open and
                // close over both sounding and released notes.
                if (block % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
                else if (block % 40 == 20)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);

                // The buffer still holds the last output, which would otherwise be fed back as
                // input.
                buffer.clear();
                target.processBlock (buffer, midi);
                backgroundAudio.add (buffer, target.getTotalNumOutputChannels(), blockSize);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    };

    juce::StringArray faults;

    // Twice in a row; a second request while one is open gives the same editor.
    setCrashContext ("opening the editor twice");
    auto first = open (*instance);
    // The second pointer is only compared, never owned, as the first editor already has an owner.
    const bool sameWhileOpen = first.editor != nullptr && instance->createEditorIfNeeded() == first.editor.get();
    close (first);
    auto second = open (*instance);
    close (second);

    if (! first.sized || ! second.sized)
        faults.add ("opened twice: sized " + juce::String (first.sized ? "yes" : "no") + " / " + (second.sized ? "yes" : "no"));

    if (! sameWhileOpen)
        faults.add ("a second request while open gave another editor");

    // While another thread processes.
    setCrashContext ("opening the editor while audio runs");
    auto audioThread = startAudio (*instance);
    auto whileProcessing = open (*instance);
    pumpMessages (50);
    // Closed before the audio stops, so the teardown overlaps with processing too.
    close (whileProcessing);
    stopAudio = true;
    audioThread.join();

    if (! whileProcessing.sized)
        faults.add ("opened while processing: not sized");

    // After release, then prepared again.
    setCrashContext ("opening the editor after release");
    // The audio thread has been joined by now, so no block can arrive between release and the next
    // prepare.
    instance->releaseResources();
    auto afterRelease = open (*instance);
    close (afterRelease);
    // The 200 cycles below process audio on this instance again, which requires it to be prepared.
    instance->prepareToPlay (sampleRate, blockSize);

    if (! afterRelease.sized)
        faults.add ("opened after release: not sized");

    // An instance that never saw a rate or block size.
    setCrashContext ("opening the editor of an instance at 0 Hz and block size 0");
    juce::String error;
    bool unpreparedSized = false;

    if (auto unprepared = createInstanceNow (0.0, 0, error))
    {
        auto opened = open (*unprepared);
        unpreparedSized = opened.sized;
        close (opened);
        // The editor refers to its processor, so the instance goes only after the editor is
        // closed.
        unprepared.reset();
        pumpMessages (20);
    }
    else
    {
        // The flag stays false here, so a failed creation also adds the "not sized" fault below.
        faults.add ("no instance at 0 Hz / 0 samples: " + error);
    }

    if (! unpreparedSized)
        faults.add ("opened at 0 Hz / 0 samples: not sized");

    // Only the faults decide the result; a missed time goal is just printed.
    report (faults.isEmpty(), "editor open and close",
            "first opening " + juce::String (first.createMs, 1) + " ms to create, " + juce::String (first.shownMs, 1)
                + " ms until shown at its size (goal " + juce::String (editorGoalMs, 0) + " ms: "
                + (first.shownMs <= editorGoalMs ? "met" : "missed") + "), second " + juce::String (second.shownMs, 1)
                + " ms; opened twice, while processing, after release and at 0 Hz / 0 samples"
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));

    // Many cycles while audio runs: the memory the editor takes comes back.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("opening and closing the editor 200 times");
    backgroundAudio = {};
    // Assigning to a thread that is still joinable would terminate the program, so the earlier
    // join has to come first.
    audioThread = startAudio (*instance);
    juce::int64 residentAfterWarmUp = 0;
    int numSized = 0;
    double slowestShown = 0.0, totalShown = 0.0;

    for (int cycle = 0; cycle < numWarmUpCycles + numCycles; ++cycle)
    {
        if (cycle == numWarmUpCycles)
        {
            pumpMessages (20);
            // Read before cycle 20 opens its editor, so this reading and the final one are both
            // taken with no editor open.
            residentAfterWarmUp = residentBytes();
        }

        auto opened = open (*instance);

        if (cycle >= numWarmUpCycles)
        {
            numSized += opened.sized ? 1 : 0;
            slowestShown = juce::jmax (slowestShown, opened.shownMs);
            totalShown += opened.shownMs;
        }

        close (opened);
    }

    stopAudio = true;
    // Joined before the audio result is read below.
    audioThread.join();
    pumpMessages (20);
    // Negative when memory was given back, which passes the limit.
    const auto growth = residentBytes() - residentAfterWarmUp;
    const auto localeAfter = localeNow();

    const bool memoryKept = growth < residentGrowthLimit || ! residentMemoryMeaningful;

    // One unsized opening among the 200 counted cycles is enough to fail.
    report (numSized == numCycles && memoryKept && backgroundAudio.isClean(), "editor 200 times",
            juce::String (numCycles) + " open/close cycles (after " + juce::String (numWarmUpCycles) + " to warm up) with audio running: "
                + juce::String (numSized) + " sized, mean " + juce::String (totalShown / numCycles, 1) + " ms to show, slowest "
                + juce::String (slowestShown, 1) + " ms; resident memory grew by " + juce::String (growth / 1024) + " KB ("
                + (residentMemoryMeaningful ? "limit 1024 KB" : "not judged under a sanitizer") + "); audio "
                + backgroundAudio.describe());

    // Compares the whole text, so a decimal point turned from "." to "," fails, as does a new C or
    // C++ locale name.
    report (localeAfter == localeBefore, "C locale unchanged",
            (localeAfter == localeBefore ? localeAfter : "at start " + localeBefore + ", now " + localeAfter)
                + " after instances, editors and 200 editor cycles");
}
