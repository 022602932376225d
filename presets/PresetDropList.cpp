#include "presets/PresetDropList.h"

#include "presets/PresetManager.h"

PresetSearchHeader::PresetSearchHeader()
{
    allButton.setName ("All Button");
    fxButton.setName ("FX Button");
    instButton.setName ("Inst Button");
    textSearch.setName ("Text Search");
    pinButton.setName ("Pin Button");

    for (auto* c : std::initializer_list<juce::Component*> { &allButton, &fxButton, &instButton, &textSearch, &pinButton })
        addAndMakeVisible (c);

    setSize (300, 52);
}

void PresetSearchHeader::resized()
{
    // Two rows while the type buttons show; the search row keeps its place otherwise.
    const int rowHeight = 22;

    if (allButton.isVisible())
    {
        const int third = getWidth() / 3;
        allButton.setBounds (0, 2, third, rowHeight);
        fxButton.setBounds (third, 2, third, rowHeight);
        instButton.setBounds (2 * third, 2, getWidth() - 2 * third, rowHeight);
        textSearch.setBounds (0, 28, getWidth() - rowHeight, rowHeight);
        pinButton.setBounds (getWidth() - rowHeight, 28, rowHeight, rowHeight);
    }
    else
    {
        textSearch.setSize (getWidth() - rowHeight, rowHeight);
        pinButton.setBounds (getWidth() - rowHeight, pinButton.getY(), rowHeight, rowHeight);
    }
}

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
