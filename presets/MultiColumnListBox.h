#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MultiColumnListBox;

/** A viewport that leaves every key to its parent (so the arrow keys reach
    the multi-column list instead of scrolling) and every vertical wheel
    step too (the list turns it into one column of horizontal scrolling). */
class NoKeyViewPort : public juce::Viewport
{
public:
    NoKeyViewPort() : juce::Viewport ("NoKeyViewPort") {}

    bool keyPressed (const juce::KeyPress&) override { return false; }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
};

/** One column's window onto a full list: rows first to last of the source
    model, shown as rows 0 to last - first. Message thread only. */
class LimitedListModel : public juce::ListBoxModel
{
public:
    LimitedListModel (juce::ListBoxModel* source, MultiColumnListBox* owner, int first, int last) noexcept;

    /** 0 when last < first, else last - first + 1. */
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    /** Deselects the other columns' rows, then passes the click on. */
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    int GetFirst() const noexcept { return first; }
    int GetLast() const noexcept { return last; }

    /** Points the window at another source and range (a reused column). */
    void Set (juce::ListBoxModel* newSource, int newFirst, int newLast) noexcept
    {
        source = newSource;
        first = newFirst;
        last = newLast;
    }

private:
    juce::ListBoxModel* source;
    MultiColumnListBox* owner;
    int first, last;
};

/** A long list laid out in as many fixed-width columns as its rows need,
    side by side in a horizontally scrolling area: one ListBox per column,
    each showing a LimitedListModel window onto the full model. Tracks the
    hovered row (for the model's painting), selects one full-list index,
    moves the selection with the arrow keys (when switched on) and scrolls
    one column per wheel step. Every rebuild resets the columns (list boxes are reused);
    nothing outside may keep pointers to them. Message thread only.
*/
class MultiColumnListBox : public juce::Component
{
public:
    static constexpr int defaultColumnWidth = 225;
    static constexpr int defaultRowHeight = 24;

    explicit MultiColumnListBox (juce::ListBoxModel* model = nullptr);
    ~MultiColumnListBox() override;

    void SetModel (juce::ListBoxModel* newModel) noexcept { model = newModel; }
    juce::ListBoxModel* GetModel() const noexcept { return model; }

    /** Recomputes rows per column and the number of columns from the size
        and the model's row count, and recreates the columns. */
    void RebuildColumns();

    /** Selects one full-list index (-1 or out of range: nothing), and
        unless dontScroll brings its column into view when it is not. */
    void SelectRow (int index, bool dontScroll);

    /** Updates every column's content and repaints it. */
    void RefreshColumns();

    /** Repaints one full-list row (nothing when it is not laid out). */
    void RepaintRow (int index);

    void SetInset (int newInset) noexcept { inset = newInset; }
    int GetInset() const noexcept { return inset; }
    void SetKeyboardNavigation (bool on) noexcept { keyboardNavigation = on; }
    bool GetKeyboardNavigation() const noexcept { return keyboardNavigation; }
    void SetSelectOnMouseDown (bool on) noexcept { selectOnMouseDown = on; }
    bool GetSelectOnMouseDown() const noexcept { return selectOnMouseDown; }

    int GetColumnWidth() const noexcept { return columnWidth; }
    int GetRowHeight() const noexcept { return rowHeight; }
    int GetRowsPerColumn() const noexcept { return rowsPerColumn; }
    int GetNumColumns() const noexcept { return (int) columns.size(); }
    juce::ListBox* GetColumn (int index) const noexcept;
    LimitedListModel* GetColumnModel (int index) const noexcept;
    int GetHoveredIndex() const noexcept { return hoveredIndex; }
    int GetSelectedIndex() const noexcept { return selectedIndex; }
    NoKeyViewPort& GetViewport() noexcept { return viewport; }
    juce::Component& GetContent() noexcept { return content; }

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void parentHierarchyChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The index the arrow key moves the selection to from s with r rows
        per column, c columns and n rows; -1 when the key moves nothing
        (other keys, nothing to move to). */
    static int NavigationTarget (const juce::KeyPress& key, int s, int r, int c, int n);

private:
    void setHovered (int index, juce::ListBox* column);
    void setGlobalMouseListener (bool on);

    NoKeyViewPort viewport;
    juce::Component content;
    juce::ListBoxModel* model = nullptr;
    std::vector<std::unique_ptr<juce::ListBox>> columns;
    std::vector<std::unique_ptr<LimitedListModel>> columnModels;

    // Columns a rebuild no longer needed, kept for the next one that does.
    std::vector<std::unique_ptr<juce::ListBox>> spareColumns;
    std::vector<std::unique_ptr<LimitedListModel>> spareColumnModels;
    int columnWidth = defaultColumnWidth;
    int rowHeight = defaultRowHeight;
    int rowsPerColumn = 1;
    int hoveredIndex = -1;
    int selectedIndex = -1;
    juce::Component::SafePointer<juce::ListBox> lastHoveredColumn;
    int inset = 0;
    bool selectOnMouseDown = true;
    bool keyboardNavigation = false;
    bool listeningGlobally = false;

    JUCE_DECLARE_NON_COPYABLE (MultiColumnListBox)
};
