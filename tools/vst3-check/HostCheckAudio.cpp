// HostCheck: processing at every rate and block size, automation between
// sub-blocks, and every bus layout the plug-in accepts.

#include "HostCheck.h"

namespace
{
constexpr juce::int64 audioSeed = 0x417564696fLL;

juce::String hertz (double rate)
{
    return juce::String (rate, 0) + " Hz";
}

juce::String layoutName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}
} // namespace

void HostCheck::checkRatesAndBlockSizes()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    juce::Random random (audioSeed);
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::StringArray faults;
    int numRuns = 0, numSounding = 0;

    // Blocks of the given size with a note on a random channel and key, on
    // and off at random places.
    const auto processWithNote = [&] (int samplesPerBlock, int numBlocks, AudioResult& result)
    {
        const int channel = random.nextInt ({ 1, 17 });
        const int note = random.nextInt (128);
        const auto velocity = (juce::uint8) random.nextInt ({ 1, 128 });
        const int offBlock = random.nextInt ({ 1, juce::jmax (2, numBlocks) });
        const int onSample = random.nextInt (samplesPerBlock);
        const int offSample = random.nextInt (samplesPerBlock);
        juce::AudioBuffer<float> buffer (numChannels, samplesPerBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        runOnOtherThread ("processing", [&]
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                // Dirty buffers, as hosts may hand them over.
                for (int c = 0; c < numChannels; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, samplesPerBlock);

                midi.clear();

                if (block == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), onSample);

                if (block == offBlock)
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), offSample);

                instance->processBlock (buffer, midi);
                result.add (buffer, instance->getTotalNumOutputChannels(), samplesPerBlock);
            }
        });

        return "channel " + juce::String (channel) + ", note " + juce::String (note);
    };

    for (auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto size : { 1, 32, 64, 128, 256, 512, 1024 })
        {
            setCrashContext ("release, prepare and process at " + hertz (rate) + ", blocks of " + juce::String (size));
            instance->releaseResources();
            instance->prepareToPlay (rate, size);

            AudioResult result;
            const auto note = processWithNote (size, 10, result);
            ++numRuns;
            numSounding += result.numNonZero > 0 ? 1 : 0;

            if (! result.isClean())
                faults.add (hertz (rate) + " / " + juce::String (size) + " (" + note + "): " + result.describe());
        }
    }

    report (faults.isEmpty(), "rates and block sizes",
            juce::String (numRuns) + " release/prepare/10-block runs (44100, 48000, 96000 Hz x 1 to 1024 samples) with a note on a random "
                "channel and key, " + juce::String (numSounding) + " with sound; "
                + (faults.isEmpty() ? juce::String ("no NaN, Inf or subnormal sample") : faults.joinIntoString ("; ")));

    // A new rate with no release in between.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("a rate change without release");
    instance->prepareToPlay (44100.0, blockSize);
    AudioResult before;
    processWithNote (blockSize, 10, before);
    instance->prepareToPlay (96000.0, blockSize);
    AudioResult after;
    renderNote (*instance, 20, 100, blockSize, after);
    const bool sounds = ! withEngine || after.rms() > 0.001;
    report (before.isClean() && after.isClean() && sounds, "rate change without release",
            "44100 Hz, then prepared again at 96000 Hz: " + after.describe()
                + (withEngine ? ", RMS " + juce::String (after.rms(), 4) : juce::String()));

    // Back to the standard preparation; the held note is released.
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    processBlocks (1, false);
}

void HostCheck::checkOversizedBlock()
{
    // A host that hands over more samples than it prepared the plug-in for.
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("a block twice the prepared size");
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, 2 * blockSize);
    juce::MidiBuffer midi;
    AudioResult result;

    runOnOtherThread ("a block twice the prepared size", [&]
    {
        for (int block = 0; block < 4; ++block)
        {
            midi.clear();

            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 700);

            buffer.clear();
            instance->processBlock (buffer, midi);
            result.add (buffer, instance->getTotalNumOutputChannels(), 2 * blockSize);
        }
    });

    // Then blocks of the prepared size go on as before.
    processBlocks (1, true, 0);
    const auto after = processBlocks (10, false);

    report (result.isClean() && after.isClean(), "block twice the prepared size",
            "prepared for " + juce::String (blockSize) + ", given 4 blocks of " + juce::String (2 * blockSize) + ": "
                + result.describe() + "; then blocks of " + juce::String (blockSize) + ": " + after.describe());
}

void HostCheck::checkAutomation()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("automation in 32-sample sub-blocks");

    constexpr int subBlock = 32;
    constexpr int numSubBlocks = 1500; // one second at 48 kHz
    const auto& parameters = instance->getParameters();
    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, subBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    juce::Random random (audioSeed + 1);
    AudioResult result;
    int numChanges = 0;

    runOnOtherThread ("automation", [&]
    {
        int note = -1;

        for (int block = 0; block < numSubBlocks; ++block)
        {
            // The host's automation, written from its audio thread.
            const int changes = parameters.isEmpty() ? 0 : random.nextInt (11);

            for (int i = 0; i < changes; ++i)
                parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());

            numChanges += changes;
            midi.clear();

            if (block % 50 == 0)
            {
                if (note >= 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

                note = random.nextInt ({ 36, 96 });
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), random.nextInt (subBlock));
            }

            buffer.clear();
            instance->processBlock (buffer, midi);
            result.add (buffer, instance->getTotalNumOutputChannels(), subBlock);
        }
    });

    // Host automation leaves parameters where it put them; bypass goes off
    // again and every note ends, for the checks that follow. JUCE's VST3 host
    // passes values set on the audio thread to the plug-in's controller on a
    // timer, which would overwrite a newer value set on this thread: they go
    // first.
    pumpMessages (100);

    if (auto* bypass = instance->getBypassParameter())
        bypass->setValue (0.0f);

    processBlocks (1, true, 0);
    processBlocks (200, false);

    report (result.isClean(), "automation",
            juce::String (numSubBlocks) + " sub-blocks of " + juce::String (subBlock) + " samples, "
                + juce::String (numChanges) + " changes of random parameters (of " + juce::String (parameters.size())
                + ") before them, a note every 50: " + result.describe());
}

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
        layout.getChannelSet (false, 0) = candidate.set;
        const bool supported = instance->checkBusesLayoutSupported (layout);

        if (supported != candidate.expected)
            faults.add (name + (supported ? " accepted" : " refused"));

        if (! supported)
            continue;

        if (! instance->setBusesLayout (layout))
        {
            faults.add (name + " could not be set");
            continue;
        }

        instance->prepareToPlay (sampleRate, blockSize);
        const int outputs = instance->getTotalNumOutputChannels();
        const int expectedOutputs = candidate.set.size();

        AudioResult result;
        renderNote (*instance, 4, 2, blockSize, result);
        accepted.add (name + " (" + juce::String (outputs) + " out)");

        if (outputs != expectedOutputs)
            faults.add (name + ": " + juce::String (outputs) + " output channels");

        if (! result.isClean())
            faults.add (name + ": " + result.describe());
    }

    setCrashContext ("restoring the stereo layout");
    instance->releaseResources();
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
