#include "core/OxHost.h"

OxHost::OxHost (OxCore* owner)
    : core (owner),
      midiOutput (&ownedMidiOutput)
{
}

OxHost::~OxHost() = default;

int OxHost::GetVersion()
{
    return hostApiLevel;
}
