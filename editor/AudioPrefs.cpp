#include "editor/AudioPrefs.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"

AudioPrefs::AudioPrefs (juce::AudioDeviceManager& manager, OxCore& c)
    : deviceManager (manager), core (c)
{
    // No inputs, one stereo output, the MIDI inputs, no MIDI output, channels
    // as stereo pairs, nothing hidden behind an advanced button.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 2, 2, true, false, true, false);
    viewport = std::make_unique<juce::Viewport> (juce::String());
    addAndMakeVisible (*viewport);
    viewport->setViewedComponent (selector.get(), false);
    deviceManager.addChangeListener (this);
}

AudioPrefs::~AudioPrefs()
{
    deviceManager.removeChangeListener (this);
    viewport->setViewedComponent (nullptr, false);
    viewport.reset();
    selector.reset();
}

void AudioPrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

void AudioPrefs::resized()
{
    viewport->setBounds (getLocalBounds());
    selector->setBounds (getLocalBounds());
}

void AudioPrefs::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* manager = core.audioDeviceManager;

    if (manager == nullptr)
        return;

    // None until a set-up was chosen explicitly.
    auto state = manager->createStateXml();

    if (state == nullptr)
        return;

    // Stored soon, not only when the panel closes: a crash keeps the choice.
    auto* prefs = OxPrefs::getInstance();
    prefs->audioDeviceSettings = std::make_unique<juce::XmlElement> (*state);
    prefs->SaveSoon();
}
