// The host object: MIDI output, oversampling and question (entries 230 to
// 232; the popup menu, entry 229, is in OxHostMenu.cpp).

#include "core/module/OxHost.h"

#include "core/formats/Utf8Text.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "widgets/OxComponent.h"

#include <limits>

namespace
{
// The icon of a question box.
constexpr int questionIcon = 1;
} // namespace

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

void OxHost::AskQuestion (const char* tag, const char* title, const char* message) // 232
{
    // A dialog is never shown from another thread. The editor sends the
    // answer to the module as message 48 with the tag.
    if (core == nullptr || ! OxComponent::IsMessageThread())
        return;

    const auto text = [] (const char* t) { return Utf8Text::FromModuleText (t); };

    // While the native folder chooser is open the module asks nothing: the
    // chooser's own modal loop would leave the question unanswerable.
    if (auto* gui = core->GetGuiManager(); gui != nullptr && ! gui->modalChooserOpen.load())
        gui->ShowDialog ("ModuleQuestion", text (title), text (message), questionIcon, true, text (tag), false);
}
