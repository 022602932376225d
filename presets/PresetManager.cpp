#include "presets/PresetManager.h"

#include "presets/PresetDB.h"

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

PresetManager::PresetManager (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
    PresetDB::AddUser();

    typeLabel.setName ("typeLabel");
    effectButton.setName ("Effect");
    instrumentButton.setName ("Instrument");

    for (auto* comp : std::initializer_list<juce::Component*> { &typeLabel, &effectButton, &instrumentButton })
        saveWindow.addAndMakeVisible (comp);

    saveWindow.setSize (400, 300);
    searchHeader.resized();
}

PresetManager::~PresetManager()
{
    PresetDB::ReleaseUser();
}

juce::String PresetManager::GetPresetDisplayName (int index) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (index, categoryList.size()) ? categoryList.getReference (index).displayName
                                                                 : juce::String();
}

void PresetManager::SetCategoryList (const juce::Array<PresetInfo>& list, int currentIndex)
{
    const juce::ScopedLock sl (listLock);
    categoryList = list;
    numPresetsInCategory = list.size();
    currentPresetIndex = currentIndex;
}
