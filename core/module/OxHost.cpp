// The host object: construction and the general services (entries 0 to 18).
// The other blocks are in OxHostControls.cpp, OxHostKnob.cpp, OxHostWidgets.cpp and
// OxHostServices.cpp.

#include "core/module/OxHost.h"

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/module/ControlZoom.h"
#include "core/module/ModuleName.h"
#include "core/module/ModulePorts.h"
#include "core/module/OutputStage.h"
#include "core/module/OxResources.h"
#include "core/module/PanelChange.h"
#include "core/OxCore.h"
#include "editor/CustomGenericToolbarItem.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "mapping/MPEManager.h"

namespace
{
// Room for the MIDI a module usually sends in one block, so that entry 230
// does not allocate on the audio thread.
constexpr int midiOutputBytes = 4096;

enum QueryKind
{
    undoRecordingSuspended = 2,
    writeLogLine = 3
};

OxContainer* containerOf (OxCore* core) noexcept
{
    return core != nullptr ? core->GetContainer() : nullptr;
}

GuiManager* guiOf (OxContainer& container) noexcept
{
    auto* owner = container.GetOwner();
    return owner != nullptr ? owner->GetGuiManager() : nullptr;
}

juce::String textOf (const char* text)
{
    return Utf8Text::FromModuleText (text);
}

// Entry 12 on the message thread.
void zoomToControl (OxContainer& container, int id, double requestedScale)
{
    auto* gui = guiOf (container);

    if (gui == nullptr)
        return;

    if (! ControlZoom::IsZoomRequest (id, requestedScale))
    {
        gui->ShowContainerViewport (false);
        container.setTransform ({});
        return;
    }

    // Scales like 1e-300 would make a zero transform, 1e300 positions beyond int.
    const auto scale = ControlZoom::ClampScale (requestedScale);

    const auto control = container.FindControlById (id);
    auto* component = control != nullptr ? control->GetComponent() : nullptr;

    if (component == nullptr)
        return;

    // The preset list would hang over the moving panel: closed meanwhile.
    auto* toolbar = gui->GetToolbar();
    const bool reopenPresetList = toolbar != nullptr && toolbar->IsPresetDropListShowing();

    if (reopenPresetList)
        toolbar->ShowPresetDropList (false);

    const auto controlBounds = container.isParentOf (component)
                                   ? container.getLocalArea (component, component->getLocalBounds())
                                   : component->getBounds();
    const auto target = ControlZoom::ViewPosition (controlBounds, container.getBounds(), scale);
    // The transform holds floats: compared at that precision, so a scale
    // such as 1.1 is recognised as the current one.
    const bool sameScale = (float) container.GetScale() == (float) scale;

    gui->ShowContainerViewport (true);
    container.SetScale (scale);

    // At the same scale the view glides there; a new scale jumps.
    gui->ScrollViewportTo (target.x, target.y, sameScale);

    if (reopenPresetList)
        toolbar->ShowPresetDropList (true);
}

// Entry 13 on the message thread.
void placeControlInToolbar (OxContainer& container, int id)
{
    auto* gui = guiOf (container);
    auto* toolbar = gui != nullptr ? gui->GetToolbar() : nullptr;
    const auto control = container.FindControlById (id);
    auto* component = control != nullptr ? control->GetComponent() : nullptr;

    if (toolbar == nullptr || component == nullptr)
        return;

    // The module's items follow the help item in the order they were placed.
    toolbar->AddHostedControl (component);
}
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
    auto* floats = core != nullptr ? core->currentFloatBuffer : nullptr;
    auto* doubles = core != nullptr ? core->currentDoubleBuffer : nullptr;

    if (floats != nullptr)
    {
        ModulePorts::ReadInputSample (core->ports, floats, currentSample, port, left, right);
    }
    else if (doubles != nullptr)
    {
        ModulePorts::ReadInputSample (core->ports, doubles, currentSample, port, left, right);
    }
    else
    {
        // Outside the module's process call there is no block: no input.
        if (left != nullptr)
            *left = 0.0;

        if (right != nullptr)
            *right = 0.0;
    }
}

void OxHost::SetOutputSample (int port, double left, double right)
{
    // Outside the module's process call there is no block to write, and the
    // output filters keep their state.
    if (core == nullptr || (core->currentFloatBuffer == nullptr && core->currentDoubleBuffer == nullptr))
        return;

    // Inside the processor's block an oversampled write is kept and filtered
    // with the rest of the block when the module's call returns.
    if (core->oversamplingInteger >= 2 && core->outputStage != nullptr && core->outputStage->IsOpen())
    {
        core->outputStage->Write (port, left, right, currentSample, suppressFilteredOutput);
        return;
    }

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

void OxHost::SetInitialSize (int width, int height)
{
    // Sizing touches components: from another thread it runs on the message thread.
    PanelChange::Run (containerOf (core), [width, height] (OxContainer& container)
    {
        container.SetInitialSize (width, height);
    });
}

void OxHost::ApplyLookupString (const char* name)
{
    // Any thread, the module's audio thread included: the name is read in
    // place and looked up without the heap; off the message thread the skin
    // change is queued.
    const ModuleName lookupName (name);

    if (core == nullptr || ! lookupName.IsValid())
        return;

    auto* container = core->GetContainer();

    if (container == nullptr)
        return;

    // The name is looked up in the container's own table ("module"); an
    // unknown name leaves the panel's skin as it is.
    const auto skinId = container->TranslateThroughLookup (lookupName.Get(), OxContainer::skinTypeName);

    if (! skinId.isNull())
        container->ApplySkinId (skinId);
}

void OxHost::ShowAboutBox()
{
    PanelChange::Run (containerOf (core), [] (OxContainer& container)
    {
        if (auto* gui = guiOf (container))
            gui->ShowAboutBox();
    });
}

void OxHost::Reserved7()
{
}

void OxHost::ApplyNoteExpression (int dimension, int channel, double value, double bipolarValue, bool force)
{
    if (core != nullptr)
        if (auto* mpe = core->GetMPEManager())
            mpe->ApplyNoteExpression (dimension, channel, value, bipolarValue, force);
}

void OxHost::ShowMessage (int iconType, const char* title, const char* message)
{
    // A dialog is never shown from another thread.
    if (core == nullptr || ! OxComponent::IsMessageThread())
        return;

    if (auto* gui = core->GetGuiManager())
        gui->ShowDialog ("ModuleMessage", textOf (title), textOf (message), iconType, false, {}, false);
}

void OxHost::ZoomToControl (int id, double scale)
{
    PanelChange::Run (containerOf (core), [id, scale] (OxContainer& container)
    {
        zoomToControl (container, id, scale);
    });
}

void OxHost::PlaceControlInToolbar (int id)
{
    PanelChange::Run (containerOf (core), [id] (OxContainer& container)
    {
        placeControlInToolbar (container, id);
    });
}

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
    if (kind == undoRecordingSuspended)
    {
        auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;
        return gui != nullptr && gui->suspendControlUndo.load();
    }

    // The text cannot forge log lines: line breaks and control characters go.
    if (kind == writeLogLine)
        OxResources::WriteModuleLine (text);

    return false;
}
