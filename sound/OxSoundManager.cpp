/*
 * Stores a non-owning reference to the core and does nothing else.
 */
#include "sound/OxSoundManager.h"

OxSoundManager::OxSoundManager (OxCore& c)
    : core (c)
{
    // Counts as a use of the field, which avoids unused-private-field warnings.
    juce::ignoreUnused (core);
}
