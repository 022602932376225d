// HostCheck: parameters through the state and through text, and the
// engine's own sound through the state.

#include "HostCheck.h"

#include "EngineSound.h"

namespace
{
constexpr juce::int64 parameterSeed = 0x506172616dLL;
constexpr float stateTolerance = 1.0e-6f;

// How far apart two values must be to tell them apart after a control has
// rounded them: less than half the 4-position switch's step.
constexpr float distinctValue = 0.1f;

/** A value at least 0.5 from the given one (0.6 where the range allows):
    on a 4-position switch another position, on an on/off toggle the other
    state. */
float awayFrom (float value)
{
    return juce::jlimit (0.0f, 1.0f, value > 0.5f ? value - 0.6f : value + 0.6f);
}

juce::String parameterLabel (juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (64);
    return "#" + juce::String (parameter.getParameterIndex()) + (name.isEmpty() ? juce::String() : " \"" + name + "\"");
}
} // namespace

void HostCheck::checkParameterState()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("parameters through the state");

    // The parameters a host automates and restores: the MIDI controllers the
    // VST3 wrapper adds are not automatable and not part of any state.
    juce::Array<juce::AudioProcessorParameter*> automatable;

    for (auto* parameter : instance->getParameters())
        if (parameter->isAutomatable())
            automatable.add (parameter);

    // Every bound (named) parameter away from its default before the save,
    // so that a restore that falls back to the defaults cannot pass.
    const auto isBound = [this] (juce::AudioProcessorParameter* parameter)
    {
        return parameter->getName (64).isNotEmpty() && parameter != instance->getBypassParameter();
    };

    for (auto* parameter : automatable)
        if (isBound (parameter))
            parameter->setValue (awayFrom (parameter->getDefaultValue()));

    // A control that rounds a value (a switch's positions, a toggle's two
    // states) reports what it took at the plug-in's next update tick.
    pumpMessages (20);
    processBlocks (1, false);
    pumpMessages (150);

    const auto saved = getHostState();
    juce::Array<float> before;
    juce::StringArray atDefault;

    for (auto* parameter : automatable)
    {
        before.add (parameter->getValue());

        if (isBound (parameter) && std::abs (parameter->getValue() - parameter->getDefaultValue()) < distinctValue)
            atDefault.add (parameterLabel (*parameter) + " " + juce::String (parameter->getValue(), 4));
    }

    // What a host reloading its project sees: a new instance given the state.
    // Parameters bound to nothing (unnamed placeholders) carry nothing in the
    // state; everything else must have its value at the save.
    juce::Array<float> expected;
    juce::String error;

    if (auto fresh = createInstanceNow (sampleRate, blockSize, error))
    {
        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        pumpMessages (20);

        for (auto* parameter : fresh->getParameters())
            if (parameter->isAutomatable())
                expected.add (parameter->getValue());
    }

    if (expected.size() != automatable.size())
    {
        report (false, "parameters through the state", "a new instance given the state has "
                    + juce::String (expected.size()) + " automatable parameters, not " + juce::String (automatable.size())
                    + (error.isEmpty() ? juce::String() : " (" + error + ")"));
        return;
    }

    juce::Random random (parameterSeed);

    // Bound parameters move far from their saved values (a switch to
    // another position); the others take random values.
    for (int i = 0; i < automatable.size(); ++i)
        automatable[i]->setValue (isBound (automatable[i]) ? awayFrom (before[i]) : random.nextFloat());

    // The new values reach the plug-in through its controller at once and
    // through the next block.
    pumpMessages (20);
    processBlocks (1, false);
    pumpMessages (20);

    int numBound = 0;
    juce::StringArray unmoved;

    for (int i = 0; i < automatable.size(); ++i)
    {
        if (! isBound (automatable[i]))
            continue;

        ++numBound;

        if (std::abs (automatable[i]->getValue() - before[i]) < distinctValue)
            unmoved.add (parameterLabel (*automatable[i]) + " " + juce::String (automatable[i]->getValue(), 4));
    }

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (20);

    int numPlaceholders = 0, numPlaceholdersReset = 0;

    for (int i = 0; i < automatable.size(); ++i)
    {
        if (automatable[i]->getName (64).isEmpty() && automatable[i] != instance->getBypassParameter())
        {
            ++numPlaceholders;
            numPlaceholdersReset += std::abs (expected[i] - before[i]) > stateTolerance ? 1 : 0;
        }
    }

    const auto compare = [&] (juce::StringArray& wrong)
    {
        for (int i = 0; i < automatable.size(); ++i)
        {
            const bool named = automatable[i]->getName (64).isNotEmpty();
            const auto value = automatable[i]->getValue();

            if (! (std::abs (value - expected[i]) <= stateTolerance))
                wrong.add (parameterLabel (*automatable[i]) + " " + juce::String (value, 6) + " instead of " + juce::String (expected[i], 6));
            else if (named && ! (std::abs (value - before[i]) <= stateTolerance))
                wrong.add (parameterLabel (*automatable[i]) + " " + juce::String (value, 6) + " instead of its saved " + juce::String (before[i], 6));
        }
    };

    juce::StringArray wrongAfterRestore, wrongAfterBlock;
    compare (wrongAfterRestore);

    // The restored values must also be what the plug-in processes with.
    processBlocks (1, false);
    pumpMessages (20);
    compare (wrongAfterBlock);

    const auto savedAgain = getHostState();
    const bool sameBytes = savedAgain == saved;

    const auto describeWrong = [] (const juce::StringArray& wrong)
    {
        auto shown = wrong;

        if (shown.size() > 4)
        {
            shown.removeRange (4, shown.size());
            shown.add ("...");
        }

        return juce::String (wrong.size()) + " wrong (" + shown.joinIntoString (", ") + ")";
    };

    report (wrongAfterRestore.isEmpty() && wrongAfterBlock.isEmpty() && sameBytes && atDefault.isEmpty() && unmoved.isEmpty(),
            "parameters through the state",
            juce::String (numBound) + " bound parameters saved at least " + juce::String (distinctValue, 2) + " from their defaults"
                + (atDefault.isEmpty() ? juce::String() : " (not: " + atDefault.joinIntoString (", ") + ")")
                + " and moved at least as far from the saved values"
                + (unmoved.isEmpty() ? juce::String() : " (not: " + unmoved.joinIntoString (", ") + ")")
                + ", " + juce::String (automatable.size()) + " automatable parameters in all changed, the saved state restored: "
                + (wrongAfterRestore.isEmpty() ? juce::String ("each within 1e-6 of what a new instance given the state has")
                                               : describeWrong (wrongAfterRestore))
                + (wrongAfterBlock.isEmpty() ? juce::String() : "; after a block " + describeWrong (wrongAfterBlock))
                + (numPlaceholders > 0 ? "; " + juce::String (numPlaceholders) + " of them placeholders bound to no control (back at their default, "
                                             + juce::String (numPlaceholdersReset) + " had another value at the save)"
                                       : juce::String())
                + "; saved again: " + juce::String ((int) savedAgain.getSize()) + " bytes, "
                + (sameBytes ? "identical" : "different from the " + juce::String ((int) saved.getSize()) + " saved"));
}

void HostCheck::checkParameterTexts()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("parameter names and texts");

    const auto& parameters = instance->getParameters();
    juce::Random random (parameterSeed + 1);
    juce::StringArray faults;
    int numNamed = 0, numRoundTrips = 0, numExact = 0;

    for (auto* parameter : parameters)
    {
        numNamed += parameter->getName (128).isNotEmpty() ? 1 : 0;
        parameter->getLabel();
        parameter->getCurrentValueAsText();

        for (int i = 0; i < 5; ++i)
        {
            const auto value = random.nextFloat();
            const auto text = parameter->getText (value, 64);
            const auto back = parameter->getValueForText (text);
            ++numRoundTrips;

            if (! std::isfinite (back) || back < 0.0f || back > 1.0f)
                faults.add (parameterLabel (*parameter) + ": \"" + text + "\" gives " + juce::String (back));
            else if (parameter->getText (back, 64) == text)
                ++numExact;
        }
    }

    // The product's own parameters take no text entry (their value for any
    // text is 0); what counts is that every call answers sensibly.
    report (faults.isEmpty(), "parameter names and texts",
            juce::String (parameters.size()) + " parameters (" + juce::String (numNamed) + " named): name, label and text read; "
                + juce::String (numRoundTrips) + " values through text and back, " + juce::String (numExact)
                + " giving the same text again, every value for a text inside 0 to 1"
                + (faults.isEmpty() ? juce::String() : "; " + faults.joinIntoString ("; ")));
}

void HostCheck::checkEngineSound()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("the engine's sound through the state");

    const auto saved = getHostState();
    const auto savedSound = engineSoundOf (saved);

    if (! withEngine)
    {
        report (savedSound.isEmpty(), "engine sound through the state",
                "no engine installed: the state carries " + (savedSound.isEmpty() ? juce::String ("no sound") : "a sound blob"));
        return;
    }

    // The automation check may have changed the waveform (MIDI controller 70).
    SoundParameters savedParameters;
    const bool savedIsSound = EngineSound::fromBlob (savedSound, savedParameters);

    AudioResult savedResult;
    const auto savedRendering = renderNote (*instance, 8, 100, blockSize, savedResult);
    processBlocks (1, true, 0);
    processBlocks (200, false);

    // Another sound in the same state: it is played and saved again as given.
    auto otherSound = EngineSound::toBlob (EngineSound::makeSound (7));

    if (otherSound == savedSound)
        otherSound = EngineSound::toBlob (EngineSound::makeSound (8));

    const auto otherState = withEngineSound (saved, otherSound);
    instance->setStateInformation (otherState.getData(), (int) otherState.getSize());
    pumpMessages (20);

    const auto readBack = engineSoundOf (getHostState());
    AudioResult otherResult;
    const auto otherRendering = renderNote (*instance, 8, 100, blockSize, otherResult);
    const auto difference = greatestDifference (savedRendering, otherRendering);
    processBlocks (1, true, 0);
    processBlocks (200, false);

    // The original state brings the saved sound back.
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (20);
    const auto restored = engineSoundOf (getHostState());

    const bool passed = savedIsSound && readBack == otherSound && difference > 1.0e-3f && otherResult.isClean()
                        && restored == savedSound;

    report (passed, "engine sound through the state",
            "saved: " + EngineSound::describe (savedSound) + "; set: " + EngineSound::describe (otherSound) + ", read back "
                + (readBack == otherSound ? "the same" : EngineSound::describe (readBack))
                + ", output differs from the saved sound's by up to " + juce::String (difference, 4)
                + "; the saved state again: " + (restored == savedSound ? "the saved sound" : EngineSound::describe (restored)));
}
