#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;

/** The search header of the preset browser: type buttons on the first row,
    the text search box and the pin button below them, and the collection
    the browser shows ("<All Collections>" or a collection's name). */
class PresetSearchHeader : public juce::Component
{
public:
    PresetSearchHeader();
    void resized() override;

    juce::String GetSelectedCollection() const { return selectedCollection; }
    void SetSelectedCollection (const juce::String& name) { selectedCollection = name; }

    juce::TextButton allButton { "All" }, fxButton { "FX" }, instButton { "Inst" }, pinButton { "Pin" };
    juce::TextEditor textSearch;

private:
    juce::String selectedCollection { "<All Collections>" };
};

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
