#include "mapping/ControlMappingManager.h"

ControlMappingManager::ControlMappingManager (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
}

bool ControlMappingManager::HandleIncomingMidi (const juce::MidiMessage&)
{
    return false;
}

void ControlMappingManager::ClearMappings()
{
    const juce::ScopedLock sl (mappingLock);
    // The mapping list comes with the MIDI-learn subsystem.
}
