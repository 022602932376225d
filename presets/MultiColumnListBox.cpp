/*
 * Lays one list model out as list boxes side by side in a viewport, and keeps selection, hover and
 * scrolling in full-list indices. RebuildColumns derives rows per column and the column count from
 * the size, then gives each box a window model that adds its first index to the row the box asks
 * about. Painting and clicks go from box through window to source, while arrow keys, hover and
 * wheel steps are handled by the outer component. After the model or its row count changes,
 * RebuildColumns has to run before SelectRow or RepaintRow, since both divide by the stored
 * rowsPerColumn.
 */
#include "presets/MultiColumnListBox.h"

//==============================================================================
void NoKeyViewPort::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A vertical wheel step is the multi-column list's (one column at a
    // time); scrolling here as well would move the view twice.
    if (wheel.deltaY != 0.0f && dynamic_cast<MultiColumnListBox*> (getParentComponent()) != nullptr)
        return;

    juce::Viewport::mouseWheelMove (e, wheel);
}

//==============================================================================
LimitedListModel::LimitedListModel (juce::ListBoxModel* s, MultiColumnListBox* o, int f, int l) noexcept
    : source (s), owner (o), first (f), last (l)
{
}

int LimitedListModel::getNumRows()
{
    // An empty list leaves its single column with first 0 and last -1, which gives 0 rows here.
    return last < first ? 0 : last - first + 1;
}

void LimitedListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (source != nullptr)
        source->paintListBoxItem (first + row, g, width, height, rowIsSelected);
}

void LimitedListModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // One selection across all columns: the others let go of theirs.
    if (owner != nullptr)
    {
        for (int c = 0; c < owner->GetNumColumns(); ++c)
        {
            auto* column = owner->GetColumn (c);
            auto* columnModel = owner->GetColumnModel (c);
            const int selected = column->getSelectedRow();

            // Compared as full-list indices, since row numbers repeat from column to column. With
            // 10 rows per column, a click on row 3 of the third column is 23; a selected row 3 in
            // the first column is 3 and is cleared, while the clicked column's own 23 stays.
            if (selected >= 0 && columnModel->GetFirst() + selected != first + row)
                column->deselectAllRows();
        }
    }

    if (source != nullptr)
        source->listBoxItemClicked (first + row, e);
}

void LimitedListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (source != nullptr)
        source->listBoxItemDoubleClicked (first + row, e);
}

void LimitedListModel::deleteKeyPressed (int lastRowSelected)
{
    if (source != nullptr)
        source->deleteKeyPressed (first + lastRowSelected);
}

void LimitedListModel::returnKeyPressed (int lastRowSelected)
{
    if (source != nullptr)
        source->returnKeyPressed (first + lastRowSelected);
}

juce::String LimitedListModel::getTooltipForRow (int row)
{
    return source != nullptr ? source->getTooltipForRow (first + row) : juce::String();
}

//==============================================================================
MultiColumnListBox::MultiColumnListBox (juce::ListBoxModel* m)
    : model (m)
{
    // The content is a member of this class, so the viewport must not delete it (false).
    viewport.setViewedComponent (&content, false);
    // Neither scroll bar is shown, but both directions stay scrollable, which setViewPosition and
    // the wheel rely on.
    viewport.setScrollBarsShown (false, false, true, true);
    viewport.setSingleStepSizes (columnWidth, 1);
    addAndMakeVisible (viewport);

    // The keys go to this component, not to a column (a column list box
    // would move its own selection within the column and load nothing).
    setWantsKeyboardFocus (true);
}

MultiColumnListBox::~MultiColumnListBox()
{
    // The desktop holds a plain pointer to this listener, so it has to go before the object does.
    setGlobalMouseListener (false);

    for (auto& column : columns)
        column->removeMouseListener (this);

    for (auto& column : spareColumns)
        column->removeMouseListener (this);
}

juce::ListBox* MultiColumnListBox::GetColumn (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) columns.size()) ? columns[(size_t) index].get() : nullptr;
}

LimitedListModel* MultiColumnListBox::GetColumnModel (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) columnModels.size()) ? columnModels[(size_t) index].get() : nullptr;
}

void MultiColumnListBox::RebuildColumns()
{
    // The columns are about to show other ranges, so the old hover column must not be compared
    // with the next one.
    lastHoveredColumn = nullptr;

    const int w = getWidth(), h = getHeight();
    const int n = model != nullptr ? juce::jmax (0, model->getNumRows()) : 0;
    int innerHeight = h - 2 * inset;

    if (innerHeight < 0)
        innerHeight = 1;

    // Whole columns plus one for a remainder, and at least one even when the list is empty: 25
    // rows at 10 per column give 3, 20 give 2, 0 give 1. Needs rows above 0, which the jmax calls
    // below ensure.
    const auto columnsFor = [n] (int rows) { return n / rows + ((n % rows != 0 || n / rows == 0) ? 1 : 0); };

    int rows = juce::jmax (innerHeight / juce::jmax (rowHeight, 1), 1);
    int cols = columnsFor (rows);
    bool needsScrollBar = false;

    // Too wide to fit: a strip as high as a scroll bar is taken off and the layout worked out
    // again, which can add columns. With 100 rows of height 24 and a height of 240, 10 columns of
    // 10 become 12 columns of 9 once 8 pixels are gone.
    if (cols * columnWidth > w)
    {
        rows = juce::jmax ((innerHeight - getLookAndFeel().getDefaultScrollbarWidth()) / juce::jmax (rowHeight, 1), 1);
        cols = columnsFor (rows);
        needsScrollBar = true;
    }

    rowsPerColumn = rows;

    // Each rebuild leaves fresh columns: no selection, each showing its new
    // range. The list boxes themselves are reused (spare ones kept) rather
    // than made anew: with thousands of presets every typed search character
    // would otherwise create and destroy hundreds of list boxes.
    while ((int) columns.size() > cols)
    {
        // Box and model move to the spare lists together, in the same order. The list box keeps a
        // pointer to its model, so the pairs must never be mixed up.
        content.removeChildComponent (columns.back().get());
        spareColumns.push_back (std::move (columns.back()));
        spareColumnModels.push_back (std::move (columnModels.back()));
        columns.pop_back();
        columnModels.pop_back();
    }

    for (int i = 0; i < cols; ++i)
    {
        // The last column may be short: with 25 rows at 10 per column, the third shows 20 to min
        // (29, 24), five rows.
        const int first = i * rows, last = juce::jmin (i * rows + rows - 1, n - 1);

        if (i >= (int) columns.size())
        {
            if (! spareColumns.empty())
            {
                columns.push_back (std::move (spareColumns.back()));
                columnModels.push_back (std::move (spareColumnModels.back()));
                spareColumns.pop_back();
                spareColumnModels.pop_back();
            }
            else
            {
                // The model is made first because the list box takes its address. The mouse
                // listener is added only here: a reused box still has it, as spares are never
                // unhooked before the destructor.
                columnModels.push_back (std::make_unique<LimitedListModel> (model, this, first, last));
                columns.push_back (std::make_unique<juce::ListBox> (juce::String(), columnModels.back().get()));
                columns.back()->addMouseListener (this, false);
            }

            content.addAndMakeVisible (columns.back().get());
        }

        auto& column = *columns[(size_t) i];
        // The new range must be in place before updateContent below, which asks the model for its
        // row count.
        columnModels[(size_t) i]->Set (model, first, last);
        column.setName ("list box " + juce::String (i));
        // Clears the box's own selection only. selectedIndex keeps its value, and SelectRow brings
        // the two together again.
        column.deselectAllRows();
        column.setRowHeight (juce::jmax (rowHeight, 1));
        column.updateContent();
        // One pixel wider than the column step, so neighbouring boxes overlap by a pixel.
        column.setBounds (i * columnWidth, 0, columnWidth + 1, innerHeight);
        column.setRowSelectedOnMouseDown (selectOnMouseDown);
        column.setWantsKeyboardFocus (false);
    }

    content.setSize (cols * columnWidth,
                     innerHeight - (needsScrollBar ? viewport.getScrollBarThickness() : 0));
    viewport.setBounds (inset, inset, juce::jmax (w - 2 * inset, 0), juce::jmax (h - 2 * inset, 0));
}

void MultiColumnListBox::RefreshColumns()
{
    for (auto& column : columns)
    {
        column->updateContent();
        column->repaint();
    }
}

void MultiColumnListBox::RepaintRow (int index)
{
    if (index < 0 || rowsPerColumn <= 0)
        return;

    // With 10 rows per column, index 27 is column 2, row 7. GetColumn gives null past the last
    // column, so an index that is not laid out is ignored.
    const int c = index / rowsPerColumn;

    if (auto* column = GetColumn (c))
        column->repaintRow (index - columnModels[(size_t) c]->GetFirst());
}

void MultiColumnListBox::SelectRow (int index, bool dontScroll)
{
    for (auto& column : columns)
        column->deselectAllRows();

    // Cleared before the checks, so that any early return below leaves nothing selected instead of
    // an index whose row is no longer marked.
    selectedIndex = -1;

    // Nothing for an index outside the list (one left over from a longer list).
    if (index < 0 || model == nullptr || index >= model->getNumRows())
        return;

    const int c = rowsPerColumn <= 0 ? 0 : juce::jmax (0, index / rowsPerColumn);

    if (c >= (int) columns.size())
        return;

    columns[(size_t) c]->selectRow (index - columnModels[(size_t) c]->GetFirst(), false, true);

    if (! dontScroll)
    {
        const int viewX = viewport.getViewPositionX();
        // The leftmost column counted as visible, rounded to the nearest: at width 225, a view
        // position of 112 still gives column 0, and 113 gives column 1.
        const int firstVisible = juce::jmax ((columnWidth / 2 + viewX) / columnWidth, 0);

        if (index < rowsPerColumn * firstVisible
            || index > rowsPerColumn * ((viewport.getWidth() - columnWidth / 2) / columnWidth + firstVisible + 1))
            viewport.setViewPosition (columnWidth * c, 0);
    }

    selectedIndex = index;
}

// Pure arithmetic on its arguments. With 25 rows in 3 columns of 10, right from 17 aims at 27 and
// is held to 24, left from 24 goes to 14, and right from 24 gives -1.
int MultiColumnListBox::NavigationTarget (const juce::KeyPress& key, int s, int r, int c, int n)
{
    if (n <= 0 || r <= 0)
        return -1;

    int target = -1;

    if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        // Same row, previous column; nothing from no selection.
        if (s >= 0 && s / r - 1 >= 0)
            target = s - r;
    }
    else if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        // Same row, next column (its last row when that column is shorter);
        // nothing from no selection.
        if (s >= 0 && s / r + 1 < c)
            target = juce::jmin (s % r + r * (s / r + 1), n - 1);
    }
    else if (key.isKeyCode (juce::KeyPress::upKey))
    {
        // Wraps to the last row from the first one, and also starts there when nothing is selected
        // (s is -1).
        target = s < 1 ? n - 1 : s - 1;
    }
    else if (key.isKeyCode (juce::KeyPress::downKey))
    {
        // Wraps to the first row from the last one; with no selection, -1 + 1 starts there too.
        target = s >= n - 1 ? 0 : s + 1;
    }

    // A selection left over from a longer list moves nowhere outside this one.
    return juce::isPositiveAndBelow (target, n) ? target : -1;
}

bool MultiColumnListBox::keyPressed (const juce::KeyPress& key)
{
    if (! keyboardNavigation || model == nullptr)
        return false;

    const int target = NavigationTarget (key, selectedIndex, rowsPerColumn, (int) columns.size(), model->getNumRows());

    // Returning false passes the key on to the parent. Up or down in a one-row list lands on the
    // selected row itself and ends here, so the model is not told again.
    if (target < 0 || target == selectedIndex)
        return false;

    // An arrow key acts like return on the target row. The model is given the full-list index
    // directly, without a column's window in between. SelectRow follows it, so its range checks
    // use the row count and columns as this call left them.
    model->returnKeyPressed (target);
    SelectRow (target, false);
    RefreshColumns();
    return true;
}

void MultiColumnListBox::setHovered (int index, juce::ListBox* column)
{
    const int previousIndex = hoveredIndex;
    auto* previousColumn = lastHoveredColumn.getComponent();

    // Set before the repaints, so that a model reading GetHoveredIndex while painting sees the new
    // row. Moving from 3 to 7 repaints both; leaving the list from 3 repaints only 3.
    hoveredIndex = index;

    if (column != nullptr && index >= 0 && (index != previousIndex || column != previousColumn))
        RepaintRow (index);

    if (previousColumn != nullptr && previousIndex >= 0 && previousIndex != index)
        RepaintRow (previousIndex);

    lastHoveredColumn = column;
}

void MultiColumnListBox::mouseMove (const juce::MouseEvent& e)
{
    // The desktop listener also reports moves over components elsewhere in the application. Those
    // end up with no column, and that is how the hover is cleared when the mouse leaves the list.
    juce::ListBox* column = dynamic_cast<juce::ListBox*> (e.eventComponent);

    if (column == nullptr && e.eventComponent != nullptr)
        column = e.eventComponent->findParentComponentOfClass<juce::ListBox>();

    if (column != nullptr && ! isParentOf (column))
        column = nullptr;

    if (column == nullptr)
    {
        setHovered (-1, nullptr);
        return;
    }

    int c = -1;

    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].get() == column)
            c = (int) i;

    if (c < 0)
    {
        setHovered (-1, nullptr);
        return;
    }

    const auto p = e.getEventRelativeTo (column).getPosition();
    auto* columnViewport = column->getViewport();
    const int viewY = columnViewport != nullptr ? columnViewport->getViewPositionY() : 0;
    const int top = columnViewport != nullptr ? columnViewport->getY() : 0;
    const int columnRowHeight = juce::jmax (column->getRowHeight(), 1);
    // From column coordinates to a row: scroll offset plus the distance below the viewport's top,
    // over the row height, so 50 with no offset and height 24 is row 2. The p.y < top test is
    // needed because integer division rounds -5 / 24 to 0, which would pass for the first row.
    int row = (viewY + p.y - top) / columnRowHeight;

    if (p.x >= column->getWidth() || p.y < top || row >= columnModels[(size_t) c]->getNumRows())
        row = -1;

    setHovered (row >= 0 ? columnModels[(size_t) c]->GetFirst() + row : -1, column);
}

void MultiColumnListBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Global listening brings in wheel events from other components; only those on this list or
    // inside it may scroll it.
    if (e.originalComponent == nullptr || (e.originalComponent != this && ! isParentOf (e.originalComponent)))
        return;

    if (wheel.deltaY == 0.0f)
        return;

    const int x = viewport.getViewPositionX();
    const int k = juce::jmax (columnWidth, 1);
    const int target = wheel.deltaY > 0.0f ? x - k : x + k;
    // Snaps to a column edge, whatever the size of the wheel delta. At width 225, a step forward
    // from 300 aims at 525 and lands on 450; a step back aims at 75 and lands on 0.
    const int rounded = juce::roundToInt ((double) target / k) * k;

    // The viewport keeps the position within its content.
    viewport.setViewPosition (rounded, viewport.getViewPositionY());
}

void MultiColumnListBox::setGlobalMouseListener (bool on)
{
    // The flag keeps adding and removing paired, however often the hierarchy changes.
    if (on == listeningGlobally)
        return;

    if (on)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

    listeningGlobally = on;
}

void MultiColumnListBox::parentHierarchyChanged()
{
    setGlobalMouseListener (isShowing());
}

void MultiColumnListBox::resized()
{
    RebuildColumns();
    RefreshColumns();
}

void MultiColumnListBox::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ListBox::backgroundColourId));

    // The inset is both the outline's thickness and the viewport's margin, so the columns do not
    // cover the outline.
    if (inset >= 1)
    {
        g.setColour (getLookAndFeel().findColour (juce::ListBox::outlineColourId));
        g.drawRect (getLocalBounds(), inset);
    }
}
