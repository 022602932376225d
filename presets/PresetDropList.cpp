#include "presets/PresetDropList.h"

#include "presets/PresetManager.h"

//==============================================================================
PresetDropList::PresetDropList (PresetManager& m)
    : manager (m)
{
    setName ("PresetDropList");
    addAndMakeVisible (header);
    manager.addActionListener (this);
}

PresetDropList::~PresetDropList()
{
    manager.removeActionListener (this);
}

void PresetDropList::RefreshCategoryList (int currentCategoryIndex)
{
    selectedCategoryRow = currentCategoryIndex;
}

void PresetDropList::SelectPresetRow (int row, bool)
{
    selectedPresetRow = row;
}

void PresetDropList::RefreshLists()
{
    ++refreshes;
}

void PresetDropList::Show (juce::Component* parent, juce::Point<int> position)
{
    if (parent != nullptr)
    {
        parent->addAndMakeVisible (this);
        setTopLeftPosition (position);
    }

    open = true;
    sendActionMessage ("preset-drop-showing");
}

void PresetDropList::Hide()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    open = false;
    sendActionMessage ("preset-drop-hiding");
}

void PresetDropList::actionListenerCallback (const juce::String& message)
{
    // The browser closes after a load unless it is pinned (the pin comes with the browser).
    if (message == "preset_loaded" && open)
        Hide();
}
