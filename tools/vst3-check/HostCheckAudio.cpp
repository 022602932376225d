// HostCheck: processing at every rate and block size, automation between
// sub-blocks, and every bus layout the plug-in accepts.

#include "HostCheck.h"

namespace
{
// Runs the one shared plug-in instance through audio sweeps: random notes at each rate and block
// size, blocks twice the prepared size, parameter changes between sub-blocks, and a series of
// output layouts. Each check prepares the instance anew, has processBlock called on another
// thread, gathers the output in AudioResult counters and collects faults as text, so one bad run
// does not stop the sweep. An empty fault list is what passes a sweep. Every check ends by
// preparing the instance at sampleRate and blockSize again and running some blocks, because the
// next check works on the same instance.
constexpr juce::int64 audioSeed = 0x417564696fLL;
// A time rather than a block count, because block lengths differ so much: 20 ms is 882 samples at
// 44100 Hz and 1920 at 96000 Hz, which is 1920 blocks of one sample but only two of 1024.
constexpr double minimumHeldSeconds = 0.02;

juce::String hertz (double rate)
{
    return juce::String (rate, 0) + " Hz";
}

// A disabled set has no channels to describe, so it gets a fixed word in the report.
juce::String layoutName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}
} // namespace

// Reports two lines: the sweep of 3 rates by 7 block sizes, 21 runs in all, and then a rate change
// without release. Broken samples always count as a fault, silence only when an engine is
// installed.
void HostCheck::checkRatesAndBlockSizes()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    // The fixed seed gives the same channels, keys and positions on each run of the program, so a
    // fault can be met again. Adding or reordering draws changes all the later ones.
    juce::Random random (audioSeed);
    // processBlock reads its input from and writes its output to the same buffer, so the buffer
    // needs the larger of the two channel counts, and at least one channel even when the plug-in
    // has none.
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::StringArray faults;
    int numRuns = 0, numSounding = 0;

    // Blocks of the given size with a note on a random channel and key, on
    // and off at random places; the note is held for at least 20 ms (held
    // measures those blocks) and the run goes on for a few blocks after it.
    const auto processWithNote = [&] (double rate, int samplesPerBlock, int minimumBlocks, AudioResult& result, AudioResult& held)
    {
        // The upper end of a juce range is excluded, giving channels 1 to 16 and velocities 1 to
        // 127. Velocity 0 must stay out, since MIDI takes a note-on with it for a note-off.
        const int channel = random.nextInt ({ 1, 17 });
        const int note = random.nextInt (128);
        const auto velocity = (juce::uint8) random.nextInt ({ 1, 128 });
        // At 48000 Hz, blocks of 32 give 960 / 32 = 30 held blocks. Blocks of 1024 would give one,
        // which is raised to two so that a whole block follows the one in which the note starts.
        const int heldBlocks = juce::jmax (2, (int) std::ceil (minimumHeldSeconds * rate / samplesPerBlock));
        // The note-off falls somewhere from heldBlocks to 2 * heldBlocks - 1, and the run always
        // includes that block and at least three after it. With 30 held blocks that is block 30 to
        // 59, so at most 63 blocks.
        const int offBlock = heldBlocks + random.nextInt (heldBlocks);
        const int numBlocks = juce::jmax (minimumBlocks, offBlock + 4);
        const int onSample = random.nextInt (samplesPerBlock);
        const int offSample = random.nextInt (samplesPerBlock);
        juce::AudioBuffer<float> buffer (numChannels, samplesPerBlock);
        juce::MidiBuffer midi;
        // Reserved before the thread starts, so that adding the few events below need not allocate
        // during processing.
        midi.ensureSize (256);

        // The lambda works on locals by reference. This relies on runOnOtherThread returning only
        // once the work is done, and the counters are read only after that.
        runOnOtherThread ("processing", [&]
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                // Dirty buffers, as hosts may hand them over.
                for (int c = 0; c < numChannels; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, samplesPerBlock);

                // The same buffer carries MIDI into and out of the plug-in, so whatever is left
                // from the last block must go or it would be played again.
                midi.clear();

                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), onSample);

                if (block == offBlock)
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), offSample);

                instance->processBlock (buffer, midi);
                result.add (buffer, instance->getTotalNumOutputChannels(), samplesPerBlock);

                // The block with the note-off is left out, so silence after the release cannot
                // hide in, or weaken, the held figure.
                if (block < offBlock)
                    held.add (buffer, instance->getTotalNumOutputChannels(), samplesPerBlock);
            }
        });

        return "channel " + juce::String (channel) + ", note " + juce::String (note) + ", velocity " + juce::String ((int) velocity)
               + ", " + juce::String (numBlocks) + " blocks";
    };

    // Starts at the largest double so that the first run's RMS replaces it.
    double quietestHeldRms = std::numeric_limits<double>::max();

    for (auto rate : rates)
    {
        for (auto size : blockSizes)
        {
            setCrashContext ("release, prepare and process at " + hertz (rate) + ", blocks of " + juce::String (size));
            instance->releaseResources();
            instance->prepareToPlay (rate, size);

            AudioResult result, held;
            const auto note = processWithNote (rate, size, 10, result, held);
            ++numRuns;
            numSounding += held.rms() > 0.0 ? 1 : 0;
            quietestHeldRms = juce::jmin (quietestHeldRms, held.rms());

            if (! result.isClean())
                faults.add (hertz (rate) + " / " + juce::String (size) + " (" + note + "): " + result.describe());

            // With the engine every held note sounds.
            if (withEngine && ! (held.rms() > 0.0))
                faults.add (hertz (rate) + " / " + juce::String (size) + " (" + note + "): silent while held, " + held.describe());
        }
    }

    report (faults.isEmpty(), "rates and block sizes",
            juce::String (numRuns) + " release/prepare runs of at least 10 blocks (44100, 48000, 96000 Hz x 1 to 1024 samples) with a note "
                "held at least 20 ms on a random channel and key, " + juce::String (numSounding) + " with sound while held (quietest RMS "
                + juce::String (quietestHeldRms, 5) + (withEngine ? ", every one required" : "") + "); "
                + (faults.isEmpty() ? juce::String ("no NaN, Inf or subnormal sample") : faults.joinIntoString ("; ")));

    // A new rate with no release in between.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("a rate change without release");
    instance->prepareToPlay (44100.0, blockSize);
    AudioResult before, beforeHeld;
    processWithNote (44100.0, blockSize, 10, before, beforeHeld);
    instance->prepareToPlay (96000.0, blockSize);
    AudioResult after;
    // The note-off block 100 lies beyond the 20 blocks, so the note is held throughout: 10240
    // samples, about 107 ms at 96000 Hz. Only the counters in after are used, not the returned
    // samples.
    renderNote (*instance, 20, 100, blockSize, after);
    // Without an engine silence is accepted here, and only the samples' cleanliness decides.
    const bool sounds = ! withEngine || after.rms() > 0.001;
    report (before.isClean() && after.isClean() && sounds, "rate change without release",
            "44100 Hz, then prepared again at 96000 Hz: " + after.describe()
                + (withEngine ? ", RMS " + juce::String (after.rms(), 4) : juce::String()));

    // Back to the standard preparation; the held note is released.
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    processBlocks (1, false);
}

// Goes through the same 21 preparations as the rate sweep, but judges only whether the samples are
// clean, during the oversized blocks and in the normal ones after them. Sound is not required.
void HostCheck::checkOversizedBlock()
{
    // A host that hands over more samples than it prepared the plug-in for,
    // at every rate and block size; then blocks of the prepared size go on.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::StringArray faults;
    AudioResult oversized, after;
    int numRuns = 0;

    for (auto rate : rates)
    {
        for (auto size : blockSizes)
        {
            setCrashContext ("blocks twice the prepared size at " + hertz (rate) + ", prepared for " + juce::String (size));
            instance->releaseResources();
            instance->prepareToPlay (rate, size);

            // Twice the size passed to prepareToPlay just above; this mismatch is the point of the
            // check.
            juce::AudioBuffer<float> buffer (numChannels, 2 * size);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            AudioResult big, normal;

            runOnOtherThread ("blocks twice the prepared size", [&]
            {
                for (int block = 0; block < 4; ++block)
                {
                    midi.clear();

                    // The note starts two thirds into the doubled block, past the prepared size:
                    // at sample 682 for a size of 512, and at sample 1 of 2 for a size of 1. The
                    // event's position is thus out of the prepared range as well.
                    if (block == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), (2 * size * 2) / 3);

                    buffer.clear();
                    instance->processBlock (buffer, midi);
                    big.add (buffer, instance->getTotalNumOutputChannels(), 2 * size);
                }

                for (int block = 0; block < 10; ++block)
                {
                    midi.clear();

                    if (block == 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

                    // Refers to the first size samples of the large buffer without owning or
                    // copying them, so buffer must outlive it.
                    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, 0, size);
                    part.clear();
                    instance->processBlock (part, midi);
                    normal.add (part, instance->getTotalNumOutputChannels(), size);
                }
            });

            ++numRuns;

            if (! big.isClean() || ! normal.isClean())
                faults.add (hertz (rate) + " / " + juce::String (size) + ": " + big.describe() + "; then " + normal.describe());

            // The totals only feed the report's figures; faults are judged per run above, where
            // rate and size are still known.
            oversized.add (big);
            after.add (normal);
        }
    }

    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    processBlocks (1, true, 0);
    processBlocks (10, false);

    report (faults.isEmpty(), "block twice the prepared size",
            juce::String (numRuns) + " preparations (44100, 48000, 96000 Hz x 1 to 1024 samples), each given 4 blocks of twice its size: "
                + oversized.describe() + "; then 10 blocks of the prepared size: " + after.describe()
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));
}

// Each run covers about 0.2 s of audio. Random parameter values and notes are drawn on the audio
// thread itself, and only the cleanliness of the output is judged, since random settings may well
// silence the plug-in.
void HostCheck::checkAutomation()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();

    // At every rate and block size the host splits its blocks into sub-blocks
    // of 32 samples (smaller blocks stay whole) and changes parameters before
    // each, as a host does for sample-accurate automation.
    constexpr int subBlock = 32;
    constexpr double secondsPerRun = 0.2;
    const auto& parameters = instance->getParameters();
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    // A seed of its own, so this check's draws do not repeat those of the rate sweep.
    juce::Random random (audioSeed + 1);
    AudioResult result;
    juce::StringArray faults;
    int numChanges = 0, numRuns = 0;
    juce::int64 numSubBlocks = 0;

    for (auto rate : rates)
    {
        for (auto size : blockSizes)
        {
            setCrashContext ("automation in 32-sample sub-blocks at " + hertz (rate) + ", blocks of " + juce::String (size));
            instance->releaseResources();
            instance->prepareToPlay (rate, size);

            // Rounded down but never below one block: at 48000 Hz and 512 samples, 9600 / 512
            // gives 18 blocks, and the note period below comes to 2400 / 512, so 4 blocks or about
            // 43 ms.
            const int numBlocks = juce::jmax (1, (int) (secondsPerRun * rate / size));
            const int notePeriod = juce::jmax (1, (int) (0.05 * rate / size)); // a new note every 50 ms
            juce::AudioBuffer<float> buffer (numChannels, size);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            AudioResult run;

            runOnOtherThread ("automation", [&]
            {
                // -1 means no note is sounding yet; otherwise this is the key that still needs a
                // note-off.
                int note = -1;

                for (int block = 0; block < numBlocks; ++block)
                {
                    for (int offset = 0; offset < size; offset += subBlock)
                    {
                        // A block of 1024 yields 32 sub-blocks of 32 samples, a block of 1 a
                        // single one of one sample.
                        const int length = juce::jmin (subBlock, size - offset);

                        // The host's automation, written from its audio thread.
                        const int changes = parameters.isEmpty() ? 0 : random.nextInt (11);

                        for (int i = 0; i < changes; ++i)
                            parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());

                        numChanges += changes;
                        midi.clear();

                        // Notes change only in a block's first sub-block. The old note's end is
                        // added before the new start: MidiBuffer keeps insertion order at equal
                        // positions, so a repeated key starting at sample 0 is not cut off at
                        // once.
                        if (offset == 0 && block % notePeriod == 0)
                        {
                            if (note >= 0)
                                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

                            note = random.nextInt ({ 36, 96 });
                            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), random.nextInt (length));
                        }

                        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, offset, length);
                        part.clear();
                        instance->processBlock (part, midi);
                        run.add (part, instance->getTotalNumOutputChannels(), length);
                        ++numSubBlocks;
                    }
                }

                // Ends the run's last note in one extra sub-block, whose output is not counted in
                // run.
                if (note >= 0)
                {
                    midi.clear();
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), numChannels, 0, juce::jmin (subBlock, size));
                    instance->processBlock (part, midi);
                }
            });

            ++numRuns;

            if (! run.isClean())
                faults.add (hertz (rate) + " / " + juce::String (size) + ": " + run.describe());

            result.add (run);
        }
    }

    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);

    // Host automation leaves parameters where it put them; bypass goes off
    // again and every note ends, for the checks that follow. JUCE's VST3 host
    // passes values set on the audio thread to the plug-in's controller on a
    // timer, which would overwrite a newer value set on this thread: they go
    // first.
    pumpMessages (100);

    // The random changes can hit the bypass parameter too. The pointer is null when the plug-in
    // has none.
    if (auto* bypass = instance->getBypassParameter())
        bypass->setValue (0.0f);

    processBlocks (1, true, 0);
    // 200 blocks of 512 samples are about 2.1 s at 48000 Hz, time for tails to fade before the
    // next check.
    processBlocks (200, false);

    report (faults.isEmpty(), "automation",
            juce::String (numRuns) + " runs of " + juce::String (secondsPerRun, 1) + " s (44100, 48000, 96000 Hz x blocks of 1 to 1024), "
                + juce::String (numSubBlocks) + " sub-blocks of at most " + juce::String (subBlock) + " samples, "
                + juce::String (numChanges) + " changes of random parameters (of " + juce::String (parameters.size())
                + ") before them, a note every 50 ms: " + result.describe()
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));
}


// Tries each channel set on the first output bus, leaving the other buses as they were. Accepting
// a set that should be refused is as much a fault as the reverse.
void HostCheck::checkBusLayouts()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();

    struct Candidate
    {
        juce::AudioChannelSet set;
        bool expected;
    };

    const Candidate candidates[] = {
        { juce::AudioChannelSet::disabled(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::create7point1(), false },
    };

    // Both the base for each candidate and what is put back at the end, so it must be read before
    // the loop changes anything.
    const auto original = instance->getBusesLayout();
    juce::StringArray accepted, faults;

    for (const auto& candidate : candidates)
    {
        const auto name = layoutName (candidate.set);
        setCrashContext ("bus layout " + name);

        // Asked while released: JUCE's VST3 host answers for an active
        // instance from the layout it has, not from the plug-in.
        instance->releaseResources();
        auto layout = original;
        // getChannelSet returns a reference into the copied layout, so this assignment edits the
        // copy. It needs an output bus at index 0.
        layout.getChannelSet (false, 0) = candidate.set;
        const bool supported = instance->checkBusesLayoutSupported (layout);

        if (supported != candidate.expected)
            faults.add (name + (supported ? " accepted" : " refused"));

        // The plug-in's answer decides, not the expected one: a set accepted against expectation
        // is still set and processed, which shows how the plug-in copes with it.
        if (! supported)
            continue;

        if (! instance->setBusesLayout (layout))
        {
            faults.add (name + " could not be set");
            continue;
        }

        // Prepared only after the layout is set, so that the plug-in prepares for the new channel
        // count.
        instance->prepareToPlay (sampleRate, blockSize);
        const int outputs = instance->getTotalNumOutputChannels();
        // The total spans all output buses, so the comparison holds only while the first one is
        // the sole bus with channels. Disabled expects 0, mono 1, stereo 2.
        const int expectedOutputs = candidate.set.size();

        AudioResult result;
        // The note ends in the third of four blocks. Silence is no fault, as a disabled output has
        // nothing to sound on.
        renderNote (*instance, 4, 2, blockSize, result);
        accepted.add (name + " (" + juce::String (outputs) + " out)");

        if (outputs != expectedOutputs)
            faults.add (name + ": " + juce::String (outputs) + " output channels");

        if (! result.isClean())
            faults.add (name + ": " + result.describe());
    }

    setCrashContext ("restoring the stereo layout");
    instance->releaseResources();
    // The result is kept and judged only after the instance is prepared again, so a failed restore
    // still leaves it ready to process.
    const bool restored = instance->setBusesLayout (original);
    instance->prepareToPlay (sampleRate, blockSize);
    processBlocks (1, false);

    if (! restored)
        faults.add ("the original layout could not be set again");

    report (faults.isEmpty(), "bus layouts",
            "accepted and processed 4 blocks each: " + accepted.joinIntoString (", ")
                + "; LCR, quadraphonic, 5.1 and 7.1 refused"
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));
}
