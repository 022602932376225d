// The host object: construction and the general services (entries 0 to 18).
// The other blocks are in OxHostControls.cpp, OxHostWidgets.cpp and
// OxHostServices.cpp.

#include "core/OxHost.h"

#include "core/ModulePorts.h"
#include "core/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxResources.h"

namespace
{
// Room for the MIDI a module usually sends in one block, so that entry 230
// does not allocate on the audio thread.
constexpr int midiOutputBytes = 4096;

const PortTable noPorts;

enum QueryKind
{
    undoRecordingSuspended = 2,
    writeLogLine = 3
};
} // namespace

OxHost::OxHost (OxCore* owner)
    : core (owner),
      midiOutput (&ownedMidiOutput)
{
    ownedMidiOutput.ensureSize (midiOutputBytes);
}

OxHost::~OxHost() = default;

//==============================================================================
void OxHost::Reserved0()
{
}

void OxHost::GetInputSample (int port, double* left, double* right)
{
    const auto& ports = core != nullptr ? core->ports : noPorts;
    auto* floatBuffer = core != nullptr ? core->currentFloatBuffer : nullptr;

    if (floatBuffer != nullptr)
        ModulePorts::ReadInputSample (ports, floatBuffer, currentSample, port, left, right);
    else
        ModulePorts::ReadInputSample (ports, core != nullptr ? core->currentDoubleBuffer : nullptr,
                                      currentSample, port, left, right);
}

void OxHost::SetOutputSample (int port, double left, double right)
{
    if (core == nullptr)
        return;

    ModulePorts::OutputFilters filters;
    filters.bankL = core->filterBankL;
    filters.bankR = core->filterBankR;
    filters.oversamplingInteger = core->oversamplingInteger;
    filters.suppressFilteredOutput = suppressFilteredOutput;

    if (core->currentFloatBuffer != nullptr)
        ModulePorts::WriteOutputSample (core->ports, core->currentFloatBuffer, currentSample, port, left, right, filters);
    else
        ModulePorts::WriteOutputSample (core->ports, core->currentDoubleBuffer, currentSample, port, left, right, filters);
}

void* OxHost::GetHostObject()
{
    return nullptr;
}

// General services that arrive with the container and the editor shell.
void OxHost::SetInitialSize (int width, int height)
{
    // Sizing touches components: the module calls this from its initialise.
    if (core == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (auto* container = core->GetContainer())
        container->SetInitialSize (width, height);
}

void OxHost::ApplyLookupString (const char* name)
{
    if (core == nullptr || name == nullptr)
        return;

    auto* container = core->GetContainer();

    if (container == nullptr)
        return;

    // The name is looked up in the container's own table ("module"); an
    // unknown name leaves the panel's skin as it is.
    const auto skinId = container->TranslateThroughLookup (juce::String::fromUTF8 (name), container->GetSkinType());

    if (! skinId.isNull())
        container->ApplySkinId (skinId);
}

void OxHost::ShowAboutBox() {}

void OxHost::Reserved7()
{
}

void OxHost::ApplyNoteExpression (int, int, double, double, bool) {}
void OxHost::ShowMessage (int, const char*, const char*) {}
void OxHost::ZoomToControl (int, double) {}
void OxHost::PlaceControlInToolbar (int) {}

const char* OxHost::GetProductName()
{
    return "Halden";
}

//==============================================================================
void OxHost::StartTimer (int timerId, int intervalMs)
{
    if (core != nullptr)
        core->GetModuleTimer().Start (timerId, intervalMs);
}

void OxHost::StopTimer (int timerId)
{
    if (core != nullptr)
        core->GetModuleTimer().Stop (timerId);
}

bool OxHost::IsTimerRunning (int timerId)
{
    return core != nullptr && core->GetModuleTimer().isTimerRunning (timerId);
}

bool OxHost::Query (int kind, juce::pointer_sized_int, juce::pointer_sized_int, juce::pointer_sized_int,
                    juce::pointer_sized_int, juce::pointer_sized_int, juce::pointer_sized_int, const char* text)
{
    // Kind 2 asks whether the editor suspends the recording of control undo
    // steps; nothing here suspends it.
    if (kind == writeLogLine)
        OxResources::WriteModuleLine (text);

    return false;
}
