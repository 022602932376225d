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
