#pragma once

#include "presets/CategoryListBoxModel.h"
#include "presets/MultiColumnListBox.h"
#include "presets/PresetListBoxModel.h"
#include "presets/PresetSearchHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class PresetManager;

/** The preset browser that drops down over the editor from the toolbar's
    preset display: the search header above the category column on the
    left, the presets of the chosen category in columns on the right. It
    decides nothing about presets: every choice goes to the preset manager,
    which tells it when to redraw. It closes after a preset was loaded
    (unless pinned) and at a left click outside it. One per preset manager,
    shown as a child of the editor. Message thread only. */
class PresetDropList : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ActionListener,
                       public juce::ComponentListener,
                       public juce::ActionBroadcaster
{
public:
    PresetDropList (OxCore* core, PresetManager& manager);
    ~PresetDropList() override;

    static constexpr int defaultWidth = 700;
    static constexpr int defaultHeight = 600;
    static constexpr int categoryColumnWidth = 160;
    static constexpr int bottomMargin = 20; // kept free below the panel

    /** Opens the panel inside anchor at position (anchor coordinates),
        four preset columns wide and clipped to the anchor. Nothing happens
        while it is open. */
    void Show (juce::Component* anchor, juce::Point<int> position);

    /** Closes the panel; with clearSearch the manager's search text is
        emptied too. Nothing happens while it is closed. */
    void Hide (bool clearSearch = false);

    /** Open: a child of its anchor. */
    bool IsOpen() const noexcept { return getParentComponent() != nullptr; }

    /** Both lists are rebuilt from the manager, the collections refilled. */
    void RefreshLists();

    /** The category column is refilled and shows the current category; the
        preset columns are rebuilt for its rows. */
    void RefreshCategoryList (int currentCategoryIndex);

    /** The preset columns select the row (-1: none), scrolling it into view
        unless keepScrollPosition. */
    void SelectPresetRow (int row, bool keepScrollPosition);

    /** Set by the manager before deletions, restores and favourite changes:
        selecting the current preset again then leaves the scroll position. */
    bool keepScroll = false;

    PresetSearchHeader& GetHeader() noexcept { return header; }
    MultiColumnListBox& GetPresetColumns() noexcept { return presetColumns; }
    CategoryListBox& GetCategoryList() noexcept { return categoryList; }
    PresetListBoxModel& GetPresetModel() noexcept { return presetModel; }
    CategoryListBoxModel& GetCategoryModel() noexcept { return categoryModel; }
    int GetPreferredWidth() const noexcept { return preferredWidth; }
    int GetPreferredHeight() const noexcept { return preferredHeight; }

    /** The preset row the columns have selected (-1: none). */
    int GetSelectedPresetRow() const noexcept { return presetColumns.GetSelectedIndex(); }

    /** Called (when set) each time the lists are rebuilt from the manager. */
    std::function<void()> onListsRefreshed;

    void actionListenerCallback (const juce::String& message) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refillCollections();
    void selectCurrentCategoryRow();

    OxCore* core = nullptr;
    PresetManager& manager;
    CategoryListBox categoryList;
    CategoryListBoxModel categoryModel;
    MultiColumnListBox presetColumns;
    PresetListBoxModel presetModel;
    PresetSearchHeader header;
    int preferredWidth = defaultWidth;
    int preferredHeight = defaultHeight;
    juce::Component::SafePointer<juce::Component> anchor;

    JUCE_DECLARE_NON_COPYABLE (PresetDropList)
};
