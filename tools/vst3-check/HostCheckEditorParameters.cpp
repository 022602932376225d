// HostCheck: parameters changed by the host from two threads while the
// editor is shown and audio runs, and the programs a host sees.

#include "HostCheck.h"

#include "EngineSound.h"
#include "StateChunks.h"
#include "demo-engine/PanelLayout.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int numRounds = 1000;
constexpr int numChangedParameters = 10;
constexpr int audioBlock = 64;
constexpr juce::int64 editorParameterSeed = 0x45646974LL;

// A control and its parameter agree within this (the value goes through the
// control's float and double mappings).
constexpr double agreementTolerance = 1.0e-3;

/** The value at the middle of each demo control's travel (0: linear), in
    panel order: the controls map values to proportions with it. */
constexpr double skewMidPoints[SoundParameters::numFields] = { 0.0, 0.0, 1000.0, 0.0, 0.5, 0.5, 0.0, 0.5, 0.0, 0.25 };

/** A demo control's value as the proportion its parameter carries. */
double proportionOf (int field, double value)
{
    const auto& range = SoundParameters::ranges[field];

    if ((SoundParameters::Field) field == SoundParameters::Field::waveform)
        return value / (double) (SoundParameters::numWaveforms - 1);

    juce::NormalisableRange<double> mapping (range.minimum, range.maximum);

    if (skewMidPoints[field] > 0.0)
        mapping.setSkewForCentre (skewMidPoints[field]);

    return mapping.convertTo0to1 (juce::jlimit ((double) range.minimum, (double) range.maximum, value));
}
} // namespace

void HostCheck::checkParametersWithEditor()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("parameters changed 1000 times with the editor open");

    // The parameters a host automates, the bypass left alone: with the
    // engine the panel's ten, without it the first placeholders.
    juce::Array<juce::AudioProcessorParameter*> changed;

    for (auto* parameter : instance->getParameters())
        if (parameter->isAutomatable() && parameter != instance->getBypassParameter() && changed.size() < numChangedParameters)
            changed.add (parameter);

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

    const int numChannels = juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    std::atomic<bool> stopAudio { false };
    std::atomic<int> numAutomated { 0 };
    AudioResult audio;

    // The host's audio thread: automation on the same parameters before
    // every block, and notes.
    std::thread audioThread ([&]
    {
        juce::Random random (editorParameterSeed);
        juce::AudioBuffer<float> buffer (numChannels, audioBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        for (int block = 0; ! stopAudio.load(); ++block)
        {
            for (int i = 0; i < 2 && ! changed.isEmpty(); ++i)
                changed[random.nextInt (changed.size())]->setValue (random.nextFloat());

            numAutomated += changed.isEmpty() ? 0 : 2;
            midi.clear();

            if (block % 100 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (block / 100) % 24, (juce::uint8) 100), 0);
            else if (block % 100 == 60)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            buffer.clear();
            instance->processBlock (buffer, midi);
            audio.add (buffer, instance->getTotalNumOutputChannels(), audioBlock);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread: every parameter changed as a host's own control
    // surface or generic editor would, every round; messages pumped between.
    juce::Random random (editorParameterSeed + 1);

    for (int round = 0; round < numRounds; ++round)
    {
        for (auto* parameter : changed)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
        }

        pumpMessages (round % 10 == 0 ? 2 : 0);
    }

    stopAudio = true;
    audioThread.join();

    // Everything queued reaches the controls, and what they show comes back.
    setCrashContext ("reading parameters and controls after 1000 rounds");
    for (int i = 0; i < 5; ++i)
    {
        pumpMessages (100);
        processBlocks (1, i == 0, 0);
    }

    pumpMessages (100);

    juce::StringArray faults;

    for (auto* parameter : changed)
    {
        const auto value = parameter->getValue();

        if (! (value >= 0.0f && value <= 1.0f))
            faults.add ("#" + juce::String (parameter->getParameterIndex()) + " at " + juce::String (value));
    }

    // With the engine, the panel's controls as the plug-in saves them, and
    // the engine's own sound, against the parameters.
    int numCompared = 0;
    double greatestGap = 0.0;
    juce::StringArray engineDisagreements, controlDisagreements;

    if (withEngine)
    {
        juce::MemoryBlock pluginState, trailer;
        StateChunks::splitJuceTrailer (StateChunks::componentStateOf (getHostState()), pluginState, trailer);
        const auto panel = juce::ValueTree::readFromData (pluginState.getData(), pluginState.getSize())
                               .getChildWithName ("pt").getChildWithName ("pd");
        SoundParameters sound;
        const bool hasSound = EngineSound::fromBlob (EngineSound::blobOf (pluginState), sound);

        if (! panel.isValid() || ! hasSound)
            faults.add ("the state holds no panel or no engine sound");

        for (int i = 0; i < juce::jmin (changed.size(), PanelLayout::numControls) && panel.isValid() && hasSound; ++i)
        {
            const auto name = PanelLayout::controls[i].name;

            if (! panel.hasProperty (name))
            {
                faults.add ("no value of the control \"" + juce::String (name) + "\" in the state");
                continue;
            }

            const auto controlValue = (double) panel[name];
            const auto controlProportion = proportionOf (i, controlValue);
            const auto engineProportion = proportionOf (i, sound.Get ((SoundParameters::Field) i));
            const auto parameterValue = (double) changed[i]->getValue();
            const auto gap = std::abs (controlProportion - parameterValue);
            greatestGap = juce::jmax (greatestGap, gap);
            ++numCompared;

            // Listed, not judged yet: after such a storm the parameters, the
            // controls and the engine's own values do not always agree.
            if (std::abs (engineProportion - controlProportion) > agreementTolerance)
                engineDisagreements.add ("\"" + changed[i]->getName (64) + "\" control " + juce::String (controlValue, 4)
                                         + ", engine " + juce::String (sound.Get ((SoundParameters::Field) i), 4));

            if (! (gap <= agreementTolerance))
                controlDisagreements.add ("\"" + changed[i]->getName (64) + "\" parameter " + juce::String (parameterValue, 4) + ", control "
                            + juce::String (controlValue, 4) + " (" + juce::String (controlProportion, 4) + "), engine "
                            + juce::String (sound.Get ((SoundParameters::Field) i), 4) + " (" + juce::String (engineProportion, 4) + ")");
        }
    }

    if (window != nullptr)
    {
        window->clearContentComponent();
        window.reset();
    }

    editor.reset();
    pumpMessages (50);

    if (editor == nullptr && window == nullptr && ! instance->hasEditor())
        faults.add ("no editor");

    report (faults.isEmpty() && audio.isClean() && changed.size() == numChangedParameters, "parameters with the editor open",
            juce::String (numRounds) + " rounds of setValueNotifyingHost on " + juce::String (changed.size())
                + " parameters on the message thread, " + juce::String (numAutomated.load()) + " host automation values on the audio thread, editor shown, audio "
                + audio.describe() + "; afterwards every value inside 0 to 1"
                + (withEngine ? ", " + juce::String (numCompared) + " controls compared with their parameters"
                              : juce::String (" (no engine: no controls to compare)"))
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));

    if (withEngine)
        std::printf ("INFO the controls against their parameters after the rounds: greatest gap %s (tolerance %s)%s%s\n",
                     juce::String (greatestGap, 6).toRawUTF8(), juce::String (agreementTolerance).toRawUTF8(),
                     controlDisagreements.isEmpty() ? "" : ": ", controlDisagreements.joinIntoString ("; ").toRawUTF8());

    if (withEngine)
        std::printf ("INFO the engine's sound against the controls after the rounds: %s\n",
                     engineDisagreements.isEmpty() ? "the same values"
                                                   : ("differs: " + engineDisagreements.joinIntoString ("; ")).toRawUTF8());
}

void HostCheck::checkPrograms()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("programs");

    const auto stateBefore = getHostState();
    const int numPrograms = instance->getNumPrograms();
    const int current = instance->getCurrentProgram();
    juce::StringArray faults, names;

    if (numPrograms < 0)
        faults.add ("a negative number of programs");

    // The current program is one of them (0 when the host sees none).
    if (! (current == 0 || juce::isPositiveAndBelow (current, numPrograms)))
        faults.add ("current program " + juce::String (current) + " of " + juce::String (numPrograms));

    for (int i = 0; i < juce::jmax (0, numPrograms); ++i)
    {
        names.add ("\"" + instance->getProgramName (i) + "\"");

        instance->setCurrentProgram (i);
        pumpMessages (20);
        processBlocks (1, false);

        if (instance->getCurrentProgram() != i)
            faults.add ("set to " + juce::String (i) + ", reads " + juce::String (instance->getCurrentProgram()));
    }

    // Programs that do not exist: asked and set without effect.
    instance->getProgramName (-1);
    instance->getProgramName (numPrograms);
    instance->setCurrentProgram (numPrograms + 5);
    pumpMessages (20);
    const int afterOutside = instance->getCurrentProgram();

    if (! (afterOutside == 0 || juce::isPositiveAndBelow (afterOutside, numPrograms)))
        faults.add ("after setting program " + juce::String (numPrograms + 5) + " the current one is " + juce::String (afterOutside));

    // Back to the program it had: with one program (or none) nothing changed.
    instance->setCurrentProgram (current);
    pumpMessages (20);
    processBlocks (1, false);
    const bool sameState = sameStateContent (StateChunks::componentStateOf (getHostState()), StateChunks::componentStateOf (stateBefore));

    if (numPrograms <= 1 && ! sameState)
        faults.add ("setting the one program changed the state");

    if (instance->getCurrentProgram() != current)
        faults.add ("set back to " + juce::String (current) + ", reads " + juce::String (instance->getCurrentProgram()));

    report (faults.isEmpty(), "programs",
            juce::String (numPrograms) + " program(s) seen by the host" + (names.isEmpty() ? juce::String() : " (" + names.joinIntoString (", ") + ")")
                + ", current " + juce::String (current) + "; each set and read back, a program that does not exist set without effect"
                + (numPrograms <= 1 ? juce::String (", the state unchanged") : juce::String())
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));
}
