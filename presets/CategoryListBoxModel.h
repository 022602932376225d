#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class PresetManager;

/** The preset browser's category column: a ListBox named
    "Category List Box" that also remembers the row under the pointer
    (written by the browser's mouse tracking, read by the model's painting;
    -1 for none). */
class CategoryListBox : public juce::ListBox
{
public:
    CategoryListBox();

    int GetHoveredRow() const noexcept { return hoveredRow; }
    void SetHoveredRow (int row) noexcept { hoveredRow = row; }

private:
    int hoveredRow = -1;

    JUCE_DECLARE_NON_COPYABLE (CategoryListBox)
};

/** The rows of the category column: the preset manager's category names
    (reached through the core at each use), the current category
    highlighted, the hovered row lit, and while a search is active each
    name followed by its number of matches. A click selects the category
    and sends a change message (the browser then rebuilds its preset
    columns); a right click opens the category menu. Message thread only. */
class CategoryListBoxModel : public juce::ListBoxModel,
                             public juce::ChangeBroadcaster,
                             public juce::MouseListener
{
public:
    CategoryListBoxModel (OxCore* core, CategoryListBox* list);

    /** The number of category names. */
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    /** Return on a category row chooses it, as a click does. */
    void returnKeyPressed (int lastRowSelected) override;
    void deleteKeyPressed (int) override {}

    /** The row's category name; empty past the end. */
    juce::String GetRowName (int row) const;

    /** What the row shows: the name, or while searching the name followed
        by " (", the number of matches and ")". */
    juce::String GetRowText (int row) const;

private:
    PresetManager* manager() const;
    void choose (int row);

    OxCore* core;
    CategoryListBox* list;

    JUCE_DECLARE_NON_COPYABLE (CategoryListBoxModel)
};
