#include "mapping/MPEManager.h"

MPEManager::MPEManager (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
}
