#pragma once

#include <juce_events/juce_events.h>

/** True in the standalone program (a JUCE application object exists), false
    in plug-ins. Message thread, or any thread once start-up is over. */
inline bool IsStandaloneProgram()
{
    return juce::JUCEApplicationBase::getInstance() != nullptr;
}
