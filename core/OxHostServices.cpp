// The host object: popup menu, MIDI output, oversampling and question
// (entries 229 to 232).

#include "core/OxHost.h"

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"

#include <limits>

void OxHost::SendMidiOut (const juce::MidiMessage& message)             // 230
{
    if (midiOutput == nullptr)
        return;

    // The module sets the index; keep it inside what a MidiBuffer can hold.
    const auto position = (int) juce::jlimit<std::int64_t> (0, std::numeric_limits<int>::max(), currentSample);
    midiOutput->addEvent (message, position);
}

void OxHost::SetModuleOversampling (int factor)                         // 231
{
    if (core != nullptr)
        if (auto* processor = core->GetProcessor())
            processor->SetModuleOversampling (factor);
}

// The question and the key/value store arrive with the editor shell and the
// module store; until then they answer as for an absent key.
void OxHost::AskQuestion (const char*, const char*, const char*) {}      // 232
