// The multi-column list on its own: the column layout for row counts and
// sizes, selection and scrolling, the arrow-key table, wheel steps of one
// column and the hovered row, with a plain model that records what the
// list asks of it.

#include "presets/MultiColumnListBox.h"
#include "support/WidgetTesting.h"

#include <gtest/gtest.h>

namespace
{
struct CountingModel : public juce::ListBoxModel
{
    int getNumRows() override { return rows; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void returnKeyPressed (int row) override { returned.push_back (row); }
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { clicked.push_back (row); }

    int rows = 0;
    std::vector<int> returned, clicked;
};

juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> at, juce::Component* original = nullptr)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, original != nullptr ? original : &c, now, at,
                             now, 1, false);
}

class MultiColumnListBoxTest : public ::testing::Test
{
protected:
    void layOut (int rows, int width, int height, int inset)
    {
        model.rows = rows;
        list.SetInset (inset);
        list.setSize (width, height);
        list.RebuildColumns();
    }

    /** Each column's first and last full-list index. */
    std::vector<std::pair<int, int>> ranges() const
    {
        std::vector<std::pair<int, int>> result;

        for (int c = 0; c < list.GetNumColumns(); ++c)
            result.emplace_back (list.GetColumnModel (c)->GetFirst(), list.GetColumnModel (c)->GetLast());

        return result;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    CountingModel model;
    MultiColumnListBox list { &model };
};
} // namespace

TEST_F (MultiColumnListBoxTest, ColumnsFollowTheRowCountAndTheSize)
{
    const int scrollBar = list.getLookAndFeel().getDefaultScrollbarWidth();

    struct Case { int rows, width, height, inset, rowsPerColumn, columns; };
    const Case cases[] = {
        { 0, 740, 600, 1, 24, 1 },                        // no rows: still one (empty) column
        { 1, 740, 600, 1, 24, 1 },
        { 24, 740, 600, 1, 24, 1 },                       // exactly one column full
        { 25, 740, 600, 1, 24, 2 },                       // one more: a second column of one row
        { 72, 740, 600, 1, 24, 3 },                       // three columns fit 738 pixels
        { 80, 740, 600, 1, (598 - scrollBar) / 24, 0 },   // four do not: rows lose the scroll bar's height
        { 80, 900, 600, 0, 25, 4 },                       // four columns of 225 fill 900 exactly
        { 10, 225, 10, 0, 1, 0 },                         // lower than a row: one row per column
        { 5, 300, -8, 1, 1, 0 },                          // negative inner height counts as 1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rows) + " rows in " + juce::String (c.width) + " x " + juce::String (c.height));
        layOut (c.rows, c.width, c.height, c.inset);

        const int expectedColumns = c.columns > 0 ? c.columns : (c.rows + c.rowsPerColumn - 1) / c.rowsPerColumn;
        EXPECT_EQ (list.GetRowsPerColumn(), c.rowsPerColumn);
        ASSERT_EQ (list.GetNumColumns(), expectedColumns);

        for (int i = 0; i < expectedColumns; ++i)
        {
            auto* column = list.GetColumn (i);
            EXPECT_EQ (column->getName(), "list box " + juce::String (i));
            EXPECT_EQ (column->getBounds().getX(), i * 225);
            EXPECT_EQ (column->getWidth(), 226); // neighbours overlap by one pixel
            EXPECT_EQ (column->getRowHeight(), 24);
            EXPECT_FALSE (column->getWantsKeyboardFocus()); // the arrow keys are the list's
            EXPECT_EQ (list.GetColumnModel (i)->GetFirst(), i * c.rowsPerColumn);
            EXPECT_EQ (list.GetColumnModel (i)->GetLast(), juce::jmin (i * c.rowsPerColumn + c.rowsPerColumn - 1, c.rows - 1));
            EXPECT_EQ (column->getModel()->getNumRows(), juce::jmax (0, juce::jmin (c.rowsPerColumn, c.rows - i * c.rowsPerColumn)));
        }

        EXPECT_EQ (list.GetContent().getNumChildComponents(), expectedColumns);
        EXPECT_EQ (list.GetContent().getWidth(), expectedColumns * 225);
        EXPECT_EQ (list.GetViewport().getBounds(),
                   juce::Rectangle<int> (c.inset, c.inset, juce::jmax (c.width - 2 * c.inset, 0), juce::jmax (c.height - 2 * c.inset, 0)));
    }
}

TEST_F (MultiColumnListBoxTest, TheBrowserAreaNeedsAScrollBarForEightyPresets)
{
    layOut (80, 740, 600, 1);
    const int scrollBar = list.getLookAndFeel().getDefaultScrollbarWidth();
    const int rows = (598 - scrollBar) / 24;

    EXPECT_EQ (list.GetRowsPerColumn(), rows);
    EXPECT_EQ (list.GetNumColumns(), (80 + rows - 1) / rows);
    EXPECT_EQ (list.GetContent().getHeight(), 598 - list.GetViewport().getScrollBarThickness());
    EXPECT_EQ (list.GetColumn (0)->getHeight(), 598);
}

TEST_F (MultiColumnListBoxTest, SelectingARowSelectsItInItsColumnOnly)
{
    layOut (25, 740, 600, 1);

    list.SelectRow (24, true);
    EXPECT_EQ (list.GetSelectedIndex(), 24);
    EXPECT_EQ (list.GetColumn (0)->getSelectedRow(), -1);
    EXPECT_EQ (list.GetColumn (1)->getSelectedRow(), 0);

    list.SelectRow (3, true);
    EXPECT_EQ (list.GetColumn (0)->getSelectedRow(), 3);
    EXPECT_EQ (list.GetColumn (1)->getSelectedRow(), -1);

    // A rebuild leaves the columns without a selection (the owner selects again).
    list.RebuildColumns();
    EXPECT_EQ (list.GetColumn (0)->getSelectedRow(), -1);
    list.SelectRow (3, true);

    for (const int outside : { -1, 25, 1000 })
    {
        list.SelectRow (outside, true);
        EXPECT_EQ (list.GetSelectedIndex(), -1) << outside;
        EXPECT_EQ (list.GetColumn (0)->getSelectedRow(), -1);
        EXPECT_EQ (list.GetColumn (1)->getSelectedRow(), -1);
    }
}

TEST_F (MultiColumnListBoxTest, SelectingScrollsAHiddenColumnIntoViewUnlessTold)
{
    layOut (200, 500, 250, 0); // about 20 columns, 500 pixels show two of them
    const int r = list.GetRowsPerColumn();
    ASSERT_GT (list.GetNumColumns(), 10);

    list.SelectRow (10 * r, true);
    EXPECT_EQ (list.GetViewport().getViewPositionX(), 0);

    list.SelectRow (10 * r, false);
    EXPECT_EQ (list.GetViewport().getViewPositionX(), 10 * 225);

    // A row of a column in view leaves the view alone.
    list.SelectRow (10 * r + 1, false);
    EXPECT_EQ (list.GetViewport().getViewPositionX(), 10 * 225);

    list.SelectRow (0, false);
    EXPECT_EQ (list.GetViewport().getViewPositionX(), 0);
}

TEST (MultiColumnListBoxKeys, TheArrowKeysMoveAsTheTableSays)
{
    using K = juce::KeyPress;
    const K left (K::leftKey), right (K::rightKey), up (K::upKey), down (K::downKey);
    const K home (K::homeKey), end (K::endKey), ret (K::returnKey), letter ('a');

    // s: selected index (-1 none), r rows per column, c columns, n rows; -1: not handled.
    struct Case { const char* what; K key; int s, r, c, n, expected; };
    const Case cases[] = {
        { "down, nothing selected", down, -1, 5, 3, 12, 0 },
        { "up, nothing selected", up, -1, 5, 3, 12, 11 },
        { "left, nothing selected", left, -1, 5, 3, 12, -1 },
        { "right, nothing selected", right, -1, 5, 3, 12, -1 },
        { "down", down, 3, 5, 3, 12, 4 },
        { "down into the next column", down, 4, 5, 3, 12, 5 },
        { "down on the last wraps", down, 11, 5, 3, 12, 0 },
        { "up", up, 4, 5, 3, 12, 3 },
        { "up on the first wraps", up, 0, 5, 3, 12, 11 },
        { "left: same row, previous column", left, 7, 5, 3, 12, 2 },
        { "left in the first column", left, 2, 5, 3, 12, -1 },
        { "right: same row, next column", right, 2, 5, 3, 12, 7 },
        { "right into a shorter last column", right, 9, 5, 3, 12, 11 },
        { "right in the last column", right, 11, 5, 3, 12, -1 },
        { "home", home, 3, 5, 3, 12, -1 },
        { "end", end, 3, 5, 3, 12, -1 },
        { "return", ret, 3, 5, 3, 12, -1 },
        { "a letter", letter, 3, 5, 3, 12, -1 },
        { "one row: down", down, 0, 5, 1, 1, 0 },
        { "one row: up", up, 0, 5, 1, 1, 0 },
        { "one row: right", right, 0, 5, 1, 1, -1 },
        { "one row: left", left, 0, 5, 1, 1, -1 },
        { "one row, nothing selected: down", down, -1, 5, 1, 1, 0 },
        { "one row, nothing selected: up", up, -1, 5, 1, 1, 0 },
        { "no rows: down", down, -1, 5, 1, 0, -1 },
        { "no rows: up", up, -1, 5, 1, 0, -1 },
        { "no rows: right", right, -1, 5, 1, 0, -1 },
        { "no rows: left", left, -1, 5, 1, 0, -1 },
        { "a selection past a shorter list: up", up, 20, 5, 3, 12, -1 },
        { "a selection past a shorter list: down", down, 20, 5, 3, 12, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MultiColumnListBox::NavigationTarget (c.key, c.s, c.r, c.c, c.n), c.expected) << c.what;
}

TEST_F (MultiColumnListBoxTest, AKeyThatMovesAsksTheModelAndSelects)
{
    layOut (12, 740, 5 * 24, 0); // 5 rows per column, 3 columns
    ASSERT_EQ (list.GetRowsPerColumn(), 5);

    // Off until the owner switches it on.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (model.returned.empty());

    list.SetKeyboardNavigation (true);
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (list.GetSelectedIndex(), 0);
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (list.GetSelectedIndex(), 10);
    EXPECT_EQ (list.GetColumn (2)->getSelectedRow(), 0);

    // Nothing to move to: not handled, the model hears nothing.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_EQ (model.returned, (std::vector<int> { 0, 5, 10 }));

    // One row: Down stays on it and is not handled; no rows: nothing at all.
    layOut (1, 740, 5 * 24, 0);
    list.SelectRow (0, true);
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    layOut (0, 740, 5 * 24, 0);
    list.SelectRow (-1, true);

    for (const int key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        EXPECT_FALSE (list.keyPressed (juce::KeyPress (key)));

    EXPECT_EQ (list.GetSelectedIndex(), -1);
    EXPECT_EQ (model.returned, (std::vector<int> { 0, 5, 10 }));
}

TEST_F (MultiColumnListBoxTest, EachWheelStepScrollsOneColumn)
{
    layOut (200, 500, 250, 0);
    const int maxX = list.GetContent().getWidth() - list.GetViewport().getMaximumVisibleWidth();
    halden::test::FakeMouse mouse (list);
    const auto viewX = [this] { return list.GetViewport().getViewPositionX(); };

    mouse.wheel ({ 10, 10 }, 1.0f);
    EXPECT_EQ (viewX(), 0); // up at the start stays there
    mouse.wheel ({ 10, 10 }, -1.0f);
    EXPECT_EQ (viewX(), 225);
    mouse.wheel ({ 10, 10 }, -0.1f);
    EXPECT_EQ (viewX(), 450);
    mouse.wheel ({ 10, 10 }, 0.5f);
    EXPECT_EQ (viewX(), 225);

    for (int i = 0; i < 40; ++i)
        mouse.wheel ({ 10, 10 }, -1.0f);

    EXPECT_EQ (viewX(), maxX); // the last position the viewport allows

    // Wheels elsewhere (another component's, or horizontal) move nothing.
    juce::Component elsewhere;
    list.GetViewport().setViewPosition (225, 0);
    list.mouseWheelMove (eventOn (elsewhere, { 1, 1 }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    juce::MouseWheelDetails sideways {};
    sideways.deltaX = 1.0f;
    list.mouseWheelMove (eventOn (list, { 1, 1 }), sideways);
    EXPECT_EQ (viewX(), 225);

    // A wheel over a column counts (it lies inside the list).
    list.mouseWheelMove (eventOn (*list.GetColumn (3), { 5, 5 }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (viewX(), 450);

    // The viewport leaves vertical steps to the list (no second scroll).
    list.GetViewport().mouseWheelMove (eventOn (list.GetViewport(), { 5, 5 }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (viewX(), 450);
}

TEST_F (MultiColumnListBoxTest, TheHoveredRowIsTheOneUnderThePointer)
{
    layOut (12, 740, 5 * 24, 0); // 5 rows per column, 3 columns (the last holds 2)

    struct Case { int column; float x, y; int expected; };
    const Case cases[] = {
        { 0, 10, 5, 0 },
        { 0, 10, 30, 1 },
        { 1, 100, 100, 9 },
        { 2, 10, 30, 11 },
        { 2, 10, 60, -1 },   // below the last row of a short column
        { 1, 226, 10, -1 },  // at the column's width
    };

    for (const auto& c : cases)
    {
        auto* column = list.GetColumn (c.column);
        list.mouseMove (eventOn (*column, { c.x, c.y }));
        EXPECT_EQ (list.GetHoveredIndex(), c.expected) << c.column << " " << c.y;
    }

    // A component inside a column is found through its list box.
    auto* column = list.GetColumn (1);
    auto* inner = column->getViewport();
    ASSERT_NE (inner, nullptr);
    list.mouseMove (eventOn (*inner, { 3.0f, (float) (inner->getY() + 2 * 24 + 3) }));
    EXPECT_EQ (list.GetHoveredIndex(), 7);

    // A list box that is not one of the columns, or no list box: none.
    juce::ListBox stranger;
    list.mouseMove (eventOn (stranger, { 3, 3 }));
    EXPECT_EQ (list.GetHoveredIndex(), -1);
    list.mouseMove (eventOn (*column, { 3, 3 }));
    list.mouseMove (eventOn (list, { 3, 3 }));
    EXPECT_EQ (list.GetHoveredIndex(), -1);
}

TEST_F (MultiColumnListBoxTest, AClickInOneColumnClearsTheSelectionOfTheOthers)
{
    layOut (12, 740, 5 * 24, 0);
    list.GetColumn (0)->selectRow (2);
    list.GetColumn (2)->selectRow (1);

    list.GetColumnModel (1)->listBoxItemClicked (3, eventOn (*list.GetColumn (1), { 3, 3 }));

    EXPECT_EQ (list.GetColumn (0)->getSelectedRow(), -1);
    EXPECT_EQ (list.GetColumn (2)->getSelectedRow(), -1);
    EXPECT_EQ (model.clicked, (std::vector<int> { 8 }));
}
