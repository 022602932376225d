// HostCheck: the demo engine's controls as the host sees them: its own
// parameters under the controls' display names, and the cutoff parameter
// changing the sound.

#include "HostCheck.h"

#include "EngineSound.h"
#include "SoundSpectrum.h"

namespace
{
/** The demo engine's controls by automation index, as the panel names them. */
const char* const engineParameterNames[] = { "Waveform", "Fine Tune", "Cutoff", "Resonance", "Attack",
                                             "Decay",    "Sustain",   "Release", "Drive",     "Volume" };

constexpr int numEngineParameters = (int) (sizeof (engineParameterNames) / sizeof (engineParameterNames[0]));

/** What the demo engine logged about its panel in the plug-in's newest log
    file ("Demo engine: the host made ... controls"); empty when nothing. */
juce::String enginePanelLogLine()
{
    const auto logs = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Velmora").getChildFile ("Halden").getChildFile ("Logs")
                          .findChildFiles (juce::File::findFiles, false, "Log*.txt");
    juce::File newest;

    for (const auto& log : logs)
        if (newest == juce::File() || log.getLastModificationTime() > newest.getLastModificationTime())
            newest = log;

    juce::String found;

    for (const auto& line : juce::StringArray::fromLines (newest.loadFileAsString()))
        if (line.contains ("Demo engine: the host made"))
            found = line.fromFirstOccurrenceOf ("Demo engine:", true, false);

    return found;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

juce::StringArray HostCheck::wrongEngineParameterNames (juce::StringArray& seen) const
{
    // The product's own parameters come first in the host's list, numbered
    // by the controls' automation indices.
    const auto& parameters = instance->getParameters();
    juce::StringArray wrong;

    for (int i = 0; i < numEngineParameters; ++i)
    {
        const auto name = i < parameters.size() ? parameters[i]->getName (128) : juce::String ("(none)");
        const bool automatable = i < parameters.size() && parameters[i]->isAutomatable();
        seen.add (quoted (name));

        if (name != engineParameterNames[i] || ! automatable)
            wrong.add ("#" + juce::String (i) + " " + quoted (name) + (automatable ? "" : " (not automatable)")
                       + " instead of " + quoted (engineParameterNames[i]));
    }

    return wrong;
}

void HostCheck::checkEngineParameterNames()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("the engine's parameter names");

    const auto& parameters = instance->getParameters();
    juce::StringArray seen;
    const auto wrong = wrongEngineParameterNames (seen);

    const auto panelLine = wrong.isEmpty() ? juce::String() : enginePanelLogLine();

    report (wrong.isEmpty(), "engine parameter names",
            "the first " + juce::String (numEngineParameters) + " of " + juce::String (parameters.size()) + ": "
                + seen.joinIntoString (", ")
                + (wrong.isEmpty() ? ", the controls' display names in panel order, all automatable"
                                   : "; " + juce::String (wrong.size()) + " wrong: " + wrong.joinIntoString (", "))
                + (panelLine.isEmpty() ? juce::String() : "; the plug-in's log: " + quoted (panelLine)));
}

void HostCheck::checkCutoffParameterSound()
{
    checkStart = juce::Time::getMillisecondCounterHiRes();
    setCrashContext ("the cutoff parameter and the sound");

    juce::AudioProcessorParameter* cutoff = nullptr;

    for (auto* parameter : instance->getParameters())
        if (cutoff == nullptr && parameter->getName (128) == "Cutoff")
            cutoff = parameter;

    if (cutoff == nullptr)
    {
        report (false, "cutoff parameter changes the sound",
                "no parameter named \"Cutoff\" among the " + juce::String (instance->getParameters().size()));
        return;
    }

    const auto saved = getHostState();
    const auto original = cutoff->getValue();

    // The engine's cutoff as its saved sound says; negative without one.
    const auto engineCutoff = [this]
    {
        SoundParameters sound;
        return EngineSound::fromBlob (engineSoundOf (getHostState()), sound) ? (double) sound.cutoff : -1.0;
    };

    struct Setting
    {
        const char* name;
        float value;          // the parameter's normalised value
        double cutoffHz = -1.0;
        SoundFigures figures;
    };

    Setting settings[] = { { "low", 0.3f, -1.0, {} }, { "high", 0.9f, -1.0, {} } };

    for (auto& setting : settings)
    {
        const auto before = engineCutoff();

        // A host's change: it reaches the plug-in with the next block, the
        // engine once the plug-in has moved the control.
        cutoff->setValue (setting.value);
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        do
        {
            processBlocks (1, false);
            pumpMessages (10);
            setting.cutoffHz = engineCutoff();
        }
        while (setting.cutoffHz == before && juce::Time::getMillisecondCounter() < deadline);

        // A held note, measured after its first eight blocks (attack and decay).
        AudioResult result;
        const auto rendering = renderNote (*instance, 48, 1000, blockSize, result);
        processBlocks (1, true, 0);
        processBlocks (200, false);
        setting.figures = measureSound (rendering, (size_t) (8 * blockSize), sampleRate);
    }

    cutoff->setValue (original);
    processBlocks (1, false);
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (20);

    const auto& low = settings[0];
    const auto& high = settings[1];

    // Clearly brighter and louder with the filter open.
    const bool passed = high.cutoffHz > low.cutoffHz && low.cutoffHz > 0.0
                        && high.figures.centroidHz > 1.5 * low.figures.centroidHz
                        && high.figures.shareAbove2kHz > 2.0 * low.figures.shareAbove2kHz
                        && high.figures.rms > 1.2 * low.figures.rms;

    juce::String detail;

    for (const auto& setting : settings)
        detail << (detail.isEmpty() ? "" : "; ") << "set to " << juce::String (setting.value, 2) << " ("
               << setting.name << "): the engine's cutoff "
               << (setting.cutoffHz < 0.0 ? juce::String ("unknown") : juce::String (juce::roundToInt (setting.cutoffHz)) + " Hz")
               << ", a held note " << setting.figures.describe();

    report (passed, "cutoff parameter changes the sound", detail);
}
