#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CustomGenericToolbarItem;

/** The editor toolbar (37 px high). So far a stand-in for the editor shell's
    toolbar: it keeps its items by id in order (laid out from the left), counts
    refreshes of their states, and records the requests to open or close the
    preset drop-down list. Message thread only. */
class OxToolbar : public juce::Component
{
public:
    static constexpr int height = 37;

    /** Item ids from here up make a CustomGenericToolbarItem. */
    static constexpr int firstCustomItemId = 10000;

    /** Width of an item that is not a custom item. */
    static constexpr int standardItemWidth = 32;

    OxToolbar();
    ~OxToolbar() override;

    /** Refreshes the items' texts, states and tooltips. */
    void UpdateItemStates() { ++itemStateUpdates; }
    int GetItemStateUpdateCount() const noexcept { return itemStateUpdates; }

    /** Adds the item the editor's item factory makes for the id at the insert
        index (-1 or past the end: at the end) and returns it; a
        CustomGenericToolbarItem for ids from 10000 up. */
    juce::Component* AddItem (int itemId, int insertIndex = -1);

    /** Removes every item, or only the module's own (ids from 10000). */
    void RemoveAllItems();
    void RemoveCustomItems();

    /** Index of the item with that id; -1 when absent. */
    int GetItemIndex (int itemId) const;

    int GetNumItems() const noexcept { return items.size(); }

    /** The id of the item at the index; 0 when there is none. */
    int GetItemId (int index) const;

    /** The custom item with that id; null when absent. */
    CustomGenericToolbarItem* GetCustomItem (int itemId) const;

    /** Lays the items out again, from the left in their order. */
    void LayOut();
    int GetLayoutCount() const noexcept { return layouts; }

    /** Opens or closes the preset drop-down list under the preset display. */
    void ShowPresetDropList (bool show);
    bool IsPresetDropListShowing() const noexcept { return presetDropListShowing; }

    /** Every request to ShowPresetDropList, in order. */
    const juce::Array<bool>& GetPresetDropListRequests() const noexcept { return presetDropListRequests; }

    void resized() override { LayOut(); }

private:
    struct Item
    {
        int id;
        std::unique_ptr<juce::Component> component;
    };

    std::vector<Item> items;
    int itemStateUpdates = 0;
    int layouts = 0;
    bool presetDropListShowing = false;
    juce::Array<bool> presetDropListRequests;

    JUCE_DECLARE_NON_COPYABLE (OxToolbar)
};
