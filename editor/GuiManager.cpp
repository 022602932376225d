#include "editor/GuiManager.h"

#include "core/OxContainer.h"
#include "core/OxCore.h"
#include "editor/OxToolbar.h"
#include "presets/PresetManager.h"

GuiManager::GuiManager (OxCore& c)
    : core (c)
{
}

GuiManager::~GuiManager()
{
    cancelPendingUpdate();
}

void GuiManager::Init()
{
    container = std::make_unique<OxContainer> (core);
    container->setBounds (0, OxToolbar::height, 700, 450);
    presetManager = std::make_unique<PresetManager> (core);
    toolbar = std::make_unique<OxToolbar>();

    addAndMakeVisible (*toolbar);
    addAndMakeVisible (*container);
    setSize (container->getWidth(), container->getBottom());
}

void GuiManager::OnShutDown()
{
    cancelPendingUpdate();
    removeAllChildren();

    // The module is freed through the container before anything it used goes.
    if (container != nullptr)
        container->UnloadModule();

    presetManager.reset();
    container.reset();
    toolbar.reset();
}

void GuiManager::OnPluginLoaded()
{
    if (toolbar != nullptr)
        toolbar->UpdateItemStates();
}

void GuiManager::SaveLastSessionPreset()
{
    // Writing "LastSession.preset" comes with the preset subsystem.
}

void GuiManager::NotifyMidiActivity()
{
    if (! midiActivityPending.exchange (true))
        triggerAsyncUpdate();
}

void GuiManager::RequestProgramChange (int program)
{
    pendingProgramChange = program;
    programChangeRequested = true;
    triggerAsyncUpdate();
}

void GuiManager::RequestToolbarRefresh()
{
    if (! toolbarRefreshPending.exchange (true))
        triggerAsyncUpdate();
}

void GuiManager::RequestLoadLastStandalonePreset()
{
    loadLastStandalonePresetRequested = true;
    triggerAsyncUpdate();
}

void GuiManager::RequestStartup()
{
    startupRequested = true;
    triggerAsyncUpdate();
}

void GuiManager::handleAsyncUpdate()
{
    if (midiActivityPending.exchange (false))
        ++midiActivityShown;

    if (toolbarRefreshPending.exchange (false) && toolbar != nullptr)
        toolbar->UpdateItemStates();

    // Switching presets, loading the last session and the start-up jobs come
    // with the preset and editor subsystems; the requests are consumed here.
    if (programChangeRequested.exchange (false))
        ++servedProgramChanges;

    loadLastStandalonePresetRequested = false;
    startupRequested = false;
}

void GuiManager::SavePluginStateToValueTree (juce::ValueTree& state)
{
    const juce::ScopedLock sl (stateLock);

    // While no module is loaded the host gets back the state it handed over.
    if (! core.HasModule() && heldState.isValid())
    {
        state.copyPropertiesAndChildrenFrom (heldState, nullptr);
        return;
    }
}

void GuiManager::LoadPluginStateFromValueTree (const juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    const juce::ScopedLock sl (stateLock);

    if (! core.HasModule())
    {
        juce::ValueTree held ("failedState");
        held.copyPropertiesAndChildrenFrom (state, nullptr);
        heldState = held;
    }
}

void GuiManager::resized()
{
    if (toolbar != nullptr)
        toolbar->setBounds (0, 0, getWidth(), OxToolbar::height);

    if (container != nullptr)
        container->setBounds (0, OxToolbar::height, getWidth(), juce::jmax (0, getHeight() - OxToolbar::height));
}
