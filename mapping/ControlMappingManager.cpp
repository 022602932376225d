#include "mapping/ControlMappingManager.h"

#include "widgets/OxComponent.h"

ControlMappingManager::ControlMappingManager (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
}

bool ControlMappingManager::HandleIncomingMidi (const juce::uint8*, int)
{
    return false;
}

bool ControlMappingManager::HandleIncomingMidi (const juce::MidiMessage& message)
{
    return HandleIncomingMidi (message.getRawData(), message.getRawDataSize());
}

void ControlMappingManager::ClearMappings()
{
    const juce::ScopedLock sl (mappingLock);
    // The mapping list comes with the MIDI-learn subsystem.
}

bool ControlMappingManager::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Key mappings come with the MIDI-learn subsystem.
    return false;
}

bool ControlMappingManager::ArmLearnForControl (OxComponent*, bool)
{
    // Learning targets come with the MIDI-learn subsystem.
    return false;
}

void ControlMappingManager::PaintLearnOverlay (juce::Graphics&, OxComponent*)
{
    // The overlay comes with the MIDI-learn subsystem.
}

void ControlMappingManager::ShowControlMenu (OxComponent& control, juce::Point<int>)
{
    ++controlMenuRequests;
    lastControlMenuControlId = control.GetId();
}
