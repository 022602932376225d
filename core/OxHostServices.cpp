// The host object: popup menu, MIDI output, oversampling, question and the
// module's key/value store (entries 229 to 239).

#include "core/OxHost.h"

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"

#include <limits>

// The popup menu arrives with the editor shell; until then nothing is chosen.
int OxHost::ShowPopupMenu (const char* const*, int, int, int)           // 229
{
    return -1;
}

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
bool OxHost::HasProperty (const char*) { return false; }                // 233
bool OxHost::RemoveProperty (const char*) { return false; }             // 234
juce::var OxHost::GetVarProperty (const char*) { return {}; }           // 235
int OxHost::GetBinaryPropertySize (const char*) { return 0; }           // 236
bool OxHost::GetBinaryProperty (const char*, void*) { return false; }   // 237
void OxHost::SetBinaryProperty (const char*, const void*, int) {}       // 238
void OxHost::SetVarProperty (const char*, const juce::var&) {}          // 239
