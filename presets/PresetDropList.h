#pragma once

#include "presets/PresetSearchHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;

/** The preset browser that opens over the editor. So far it holds its
    header and records what the preset manager asks it to show (the category
    row it scrolls to, the preset row it selects, refreshes); the lists and
    their painting come with the browser. Message thread only. */
class PresetDropList : public juce::Component,
                       public juce::ActionBroadcaster,
                       public juce::ActionListener
{
public:
    explicit PresetDropList (PresetManager& manager);
    ~PresetDropList() override;

    PresetSearchHeader& GetHeader() noexcept { return header; }

    /** Set before deletions, restores and favourite changes: from then on a
        selection leaves the preset list's scroll position alone. */
    bool keepScroll = false;

    /** The category list is rebuilt and scrolled to show that row. */
    void RefreshCategoryList (int currentCategoryIndex);

    /** The preset list selects the row (-1: none). */
    void SelectPresetRow (int row, bool keepScrollPosition);

    /** Both lists are rebuilt from the manager. */
    void RefreshLists();

    void Show (juce::Component* parent, juce::Point<int> position);
    void Hide();
    bool IsOpen() const noexcept { return open; }

    // "preset_loaded" from the manager.
    void actionListenerCallback (const juce::String& message) override;

    // What was asked, for tests.
    int GetSelectedCategoryRow() const noexcept { return selectedCategoryRow; }
    int GetSelectedPresetRow() const noexcept { return selectedPresetRow; }
    int GetRefreshCount() const noexcept { return refreshes; }

private:
    PresetManager& manager;
    PresetSearchHeader header;
    int selectedCategoryRow = -1, selectedPresetRow = -1, refreshes = 0;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (PresetDropList)
};
