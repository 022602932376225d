// The preset and category rows of the browser on a real instance with the
// live preset database and real preset files: row counts and texts, the
// columns the browser's preset area gets, stars that follow favourites set
// from the preset menu (and kept in "Favorites-And-Recents.xml"), hover and
// selection painting, category counts while searching, and the arrow keys
// loading presets into the demo engine.

#include "core/module/MenuPresenter.h"
#include "presets/CategoryListBoxModel.h"
#include "presets/MultiColumnListBox.h"
#include "presets/PresetListBoxModel.h"
#include "support/TestHelpers.h"

#include "PresetManagerListsTestSupport.h"
#include "PresetManagerLoadFixture.h"

using namespace halden::test;

namespace
{
// Expected paint colours as 0xAARRGGBB. The hover fill is compared exactly, the two star colours
// through near().
const juce::Colour hoverFill (0xffe4d3ff);
const juce::Colour yellowStar (0xffffde17);
const juce::Colour darkStar (0xff191121);

// Builds an event at (5, 5) inside c, with the press at the same place and time, so it reads as a
// single click without a drag. Nothing is dispatched: the caller hands the event to the handler
// under test, which can tell the button from the modifiers.
juce::MouseEvent clickOn (juce::Component& c, bool right)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, { 5.0f, 5.0f }, now, 1, false);
}

/** Paints one row as a column list box would and returns the picture. */
juce::Image paintRow (juce::ListBoxModel& model, int row, int width = 225, int height = 24)
{
    // The image starts cleared, so a pixel the model leaves alone reads as transparent black. The
    // category test relies on that for a row that is neither current nor hovered.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The selected flag is always passed as false, so a selection fill can only come from the
    // selection the model itself knows about, not from the list box's argument.
    model.paintListBoxItem (row, g, width, height, false);
    return image;
}

// Tolerance of 8 per channel, alpha ignored. Against yellowStar (255, 222, 23) a pixel of (250,
// 215, 30) passes, while a green of 213 fails because it is 9 away. The channels promote to int
// before the subtraction, so a negative difference does not wrap.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 8 && std::abs (a.getGreen() - b.getGreen()) <= 8
        && std::abs (a.getBlue() - b.getBlue()) <= 8;
}

/** Picks one item of every menu it is shown. */
class AnsweringPresenter : public MenuPresenter
{
public:
    // Returns at once without opening a window, so a menu never blocks the test. The answer is
    // handed back as it is, whether or not the menu holds an item with that ID.
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        // Only the latest menu's texts are kept, while the shown count keeps growing over the life
        // of the presenter.
        texts.clear();

        // The iterator is not asked to recurse, so the entries of submenus do not appear in the
        // texts.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);

        ++shown;
        return answer;
    }

    juce::StringArray texts;
    // An answer of 0 is what JUCE reports for a menu dismissed without a choice.
    int answer = 0, shown = 0;
};

class PresetListModelTest : public PresetListsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because its menus and processor are used right below.
        PresetListsTest::SetUp();
        menus->target = &presenter;
        modelOwner = std::make_unique<PresetListBoxModel> (processor->GetCore(), &columns);
        columns.setSize (740, 600);
    }

    void TearDown() override
    {
        modelOwner.reset();
        // The presenter is a member of this fixture, so the pointer to it is cleared before the
        // base teardown runs and the member goes away.
        menus->target = nullptr;
        PresetListsTest::TearDown();
    }

    // Call this after adding files: the list is rebuilt first, then the category is chosen, so the
    // rows cover what was just added.
    void showAll()
    {
        presets->RebuildPresetList ("<All Collections>");
        presets->SelectCategory ("<All Presets>");
    }

    // Reads the file afresh on every call. A file that does not exist yet gives an empty string,
    // which counts as "not a favourite" in the checks.
    juce::String favoritesFileText() const
    {
        return userFolder.getChildFile ("Favorites-And-Recents.xml").loadFileAsString();
    }

    AnsweringPresenter presenter;
    MultiColumnListBox columns;
    std::unique_ptr<PresetListBoxModel> modelOwner;
    PresetListBoxModel& model() { return *modelOwner; }
};
} // namespace

TEST_F (PresetListModelTest, RowsAreTheCurrentCategorysPresetsWithEditedFactoryPresetsStarred)
{
    // A factory preset and its edited copy in the user folder, and a plain one.
    const auto factoryFile = juce::File (db->GetFactoryPresetFolder()).getChildFile ("User Presets/Bass/Bass.haldenpreset");
    ASSERT_TRUE (factoryFile.getParentDirectory().createDirectory());
    // The content is just a word, not a loadable preset. "Bass" exists in both folders and gets
    // the star; "Sub" has no factory counterpart and stays plain.
    ASSERT_TRUE (factoryFile.replaceWithText ("factory"));
    add ("User Presets", "Bass", "Bass");
    add ("User Presets", "Bass", "Sub");
    showAll();

    EXPECT_EQ (model().getNumRows(), 2);

    juce::StringArray texts;

    for (int row = 0; row < model().getNumRows(); ++row)
    {
        PresetInfo info;
        ASSERT_TRUE (presets->GetPresetAtIndex (row, info));
        texts.add (PresetListBoxModel::GetRowText (info));
    }

    EXPECT_EQ (texts, juce::StringArray ({ "Bass*", "Sub" }));

    // Nothing has been marked as a favourite, so switching the category must empty the model
    // without rebuilding it.
    presets->SelectCategory ("<Favorites>");
    EXPECT_EQ (model().getNumRows(), 0);
}

TEST_F (PresetListModelTest, TheBrowsersPresetAreaLaysOutColumnsForItsRows)
{
    // The browser is 900 wide: 160 for the header and categories, 740 for
    // the preset columns, with a border of 1.
    columns.SetModel (modelOwner.get());
    // The border takes one pixel at the top and one at the bottom, leaving 598 of the 600. 598 /
    // 24 gives 24 full rows with 22 pixels to spare.
    columns.SetInset (1);
    const int scrollBar = columns.getLookAndFeel().getDefaultScrollbarWidth();
    // A horizontal scroll bar takes its thickness from the row area. Up to 22 pixels still leaves
    // 24 rows, and 80 presets then need (80 + 23) / 24 = 4 columns; a thicker bar costs a row, so
    // the expectation is computed from the look and feel.
    const int scrolledRows = (598 - scrollBar) / 24;

    struct Case { int presets, rowsPerColumn, columns; };
    // The edges of the layout: no presets still give one column, 24 fill it, the 25th opens a
    // second, 72 fill three without a scroll bar, and 80 need more columns than fit side by side.
    const Case cases[] = {
        { 0, 24, 1 },
        { 1, 24, 1 },
        { 24, 24, 1 },
        { 25, 24, 2 },
        { 72, 24, 3 },
        { 80, scrolledRows, (80 + scrolledRows - 1) / scrolledRows },
    };

    // Presets accumulate over the cases, so the preset counts in the table must not decrease.
    // Going from 24 to 25 adds a single file.
    int added = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presets);

        for (; added < c.presets; ++added)
            add ("User Presets", "Many", "Preset " + juce::String (added));

        showAll();
        ASSERT_EQ (model().getNumRows(), c.presets);
        columns.setSize (740, 600);
        // The size is the same in each case, and JUCE does not call resized() for an unchanged
        // size, so the columns are rebuilt explicitly.
        columns.RebuildColumns();
        EXPECT_EQ (columns.GetRowsPerColumn(), c.rowsPerColumn);
        EXPECT_EQ (columns.GetNumColumns(), c.columns);

        // The rows of the columns must add up to the number of presets, for example 24 + 1 for 25,
        // so none is dropped at a column break or counted twice.
        int shown = 0;

        for (int i = 0; i < columns.GetNumColumns(); ++i)
            shown += columns.GetColumn (i)->getModel()->getNumRows();

        EXPECT_EQ (shown, c.presets);
    }
}

TEST_F (PresetListModelTest, StarsFollowFavouritesChosenFromThePresetMenu)
{
    const auto pad = add ("User Presets", "Pads", "Pad");
    // Exactly two presets, so the other one's row can be written as 1 - row at the end.
    add ("User Presets", "Pads", "Other");
    showAll();
    ASSERT_GE (presets->FindIndexByPresetID (pad.presetID), 0);

    const juce::Point<int> star (6, 11); // the middle of the 9 x 9 star at (2, 7)
    // The star's pixel before any favourite is set; after unstarring, the row must return to
    // exactly this colour.
    const auto background = paintRow (model(), presets->FindIndexByPresetID (pad.presetID)).getPixelAt (star.x, star.y);
    EXPECT_FALSE (model().IsFavoriteShown (pad.presetID));

    // On, off and on again, since the same menu item both sets and clears the favourite.
    for (const bool favourite : { true, false, true })
    {
        SCOPED_TRACE (favourite);
        // A right click on the row opens the preset menu; "Favorite" toggles.
        presenter.answer = 3;
        const int shownBefore = presenter.shown;
        // The row is looked up by ID each time instead of being remembered, so the test does not
        // depend on the preset keeping its place in the list.
        model().listBoxItemClicked (presets->FindIndexByPresetID (pad.presetID), clickOn (columns, true));
        EXPECT_EQ (presenter.shown, shownBefore + 1);
        EXPECT_TRUE (presenter.texts.contains ("Favorite"));
        // Lets queued messages run before the result is checked in three places: the database, the
        // file on disk and the model's own view.
        pumpMessagesFor (50);

        EXPECT_EQ (db->IsFavorite (pad.presetID), favourite);
        EXPECT_EQ (favoritesFileText().contains (pad.presetID), favourite); // kept on disk
        EXPECT_EQ (model().IsFavoriteShown (pad.presetID), favourite);

        const int row = presets->FindIndexByPresetID (pad.presetID);
        ASSERT_GE (row, 0);
        const auto pixel = paintRow (model(), row).getPixelAt (star.x, star.y);
        EXPECT_EQ (near (pixel, yellowStar), favourite) << pixel.toDisplayString (true);

        if (! favourite)
        {
            EXPECT_EQ (pixel, background);
        }
    }

    // No load happened through the menu.
    EXPECT_EQ (model().GetSelectedRow(), -1);

    // The selected and the hovered row carry the dark star.
    const int row = presets->FindIndexByPresetID (pad.presetID);
    model().SetSelectedRow (row);
    EXPECT_TRUE (near (paintRow (model(), row).getPixelAt (star.x, star.y), darkStar));

    // Another preset's row has none.
    EXPECT_FALSE (near (paintRow (model(), 1 - row).getPixelAt (star.x, star.y), yellowStar));
}

TEST_F (PresetListModelTest, SelectedAndHoveredRowsAreFilled)
{
    add ("User Presets", "Keys", "A");
    add ("User Presets", "Keys", "B");
    add ("User Presets", "Keys", "C");
    showAll();
    columns.SetModel (modelOwner.get());
    columns.RebuildColumns();

    auto& lf = columns.getLookAndFeel();
    const juce::Point<int> corner (222, 1); // right of any text

    model().SetSelectedRow (1);
    // The y position is 24 * 2 + 5 = 53, inside the third row (48 to 71), hence index 2. The move
    // goes straight to the columns' handler, with the position relative to the first column.
    columns.mouseMove (clickOn (*columns.GetColumn (0), false).withNewPosition (juce::Point<float> (5.0f, 24.0f * 2 + 5.0f)));
    ASSERT_EQ (columns.GetHoveredIndex(), 2);

    EXPECT_EQ (paintRow (model(), 0).getPixelAt (corner.x, corner.y), lf.findColour (juce::ListBox::backgroundColourId));
    // A selected row is filled with the list's text colour, an ordinary one with its background
    // colour.
    EXPECT_EQ (paintRow (model(), 1).getPixelAt (corner.x, corner.y), lf.findColour (juce::ListBox::textColourId));
    EXPECT_EQ (paintRow (model(), 2).getPixelAt (corner.x, corner.y), hoverFill);

    // The selected row wins over the hover.
    model().SetSelectedRow (2);
    EXPECT_EQ (paintRow (model(), 2).getPixelAt (corner.x, corner.y), lf.findColour (juce::ListBox::textColourId));

    // A row past the end paints as an empty ordinary row.
    EXPECT_EQ (paintRow (model(), 7).getPixelAt (corner.x, corner.y), lf.findColour (juce::ListBox::backgroundColourId));
}

TEST_F (PresetListModelTest, CategoryRowsShowMatchCountsWhileSearching)
{
    // Category names the search words do not match (a category's name counts).
    add ("User Presets", "Mono", "Saw Lead");
    add ("User Presets", "Mono", "Square Lead");
    add ("User Presets", "Mono", "Pluck");
    add ("User Presets", "Poly", "Lead Pad");
    showAll();

    CategoryListBox list;
    CategoryListBoxModel categories (processor->GetCore(), &list);
    list.setModel (&categories);
    EXPECT_EQ (list.getName(), "Category List Box");
    EXPECT_EQ (list.getOutlineThickness(), 1);

    const auto names = presets->GetCategoryNames();
    ASSERT_EQ (categories.getNumRows(), names.size());
    const int mono = names.indexOf ("Mono");
    ASSERT_GE (mono, 0);

    EXPECT_EQ (categories.GetRowText (mono), "Mono");
    // An index equal to the number of names is one past the end and must give an empty name.
    EXPECT_EQ (categories.GetRowName (names.size()), "");

    // While searching, a category's row carries its number of matches (and
    // categories without any are not listed).
    struct Case { const char* search; const char* category; const char* text; };
    // "lead" is in "Saw Lead" and "Square Lead" but not in "Pluck", hence 2 for Mono, and in "Lead
    // Pad", hence 1 for Poly. An empty search brings back the plain names without counts.
    const Case cases[] = {
        { "lead", "Mono", "Mono (2)" },
        { "lead", "Poly", "Poly (1)" },
        { "saw", "Mono", "Mono (1)" },
        { "saw", "Poly", nullptr },
        { "", "Mono", "Mono" },
        { "", "Poly", "Poly" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.search) + " " + c.category);
        presets->SetSearchText (c.search);
        // Looked up again after each search, because categories without matches drop out and the
        // rows below them move up.
        const int row = presets->GetCategoryNames().indexOf (c.category);

        if (c.text == nullptr)
        {
            EXPECT_EQ (row, -1);
            continue;
        }

        ASSERT_GE (row, 0);
        // The name stays free of the count even while searching; only the displayed text carries
        // it.
        EXPECT_EQ (categories.GetRowName (row), c.category);
        EXPECT_EQ (categories.GetRowText (row), c.text);
    }
}

TEST_F (PresetListModelTest, ACategoryClickChoosesItAndARightClickOpensItsMenu)
{
    add ("User Presets", "Leads", "Saw Lead");
    add ("User Presets", "Pads", "Warm Pad");
    showAll();

    CategoryListBox list;
    CategoryListBoxModel categories (processor->GetCore(), &list);
    list.setModel (&categories);
    ChangeCounter changes (categories);
    const int pads = presets->GetCategoryNames().indexOf ("Pads");

    categories.listBoxItemClicked (pads, clickOn (list, false));
    pumpMessagesFor (30);
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");
    EXPECT_EQ (rowNames(), juce::StringArray ("Warm Pad"));
    EXPECT_EQ (changes.count, 1);

    // The menu is opened and dismissed. A right click alone must neither change the current
    // category nor send a change message, so the count stays at 1.
    presenter.answer = 0;
    const int leads = presets->GetCategoryNames().indexOf ("Leads");
    categories.listBoxItemClicked (leads, clickOn (list, true));
    pumpMessagesFor (30);
    EXPECT_EQ (presenter.shown, 1);
    EXPECT_TRUE (presenter.texts.contains ("Delete Category"));
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Pads");
    EXPECT_EQ (changes.count, 1);

    // Return on a row chooses it as a click does; past the end nothing.
    categories.returnKeyPressed (leads);
    // Only the valid row may count: the total goes from 1 to 2, not to 3.
    categories.returnKeyPressed (presets->GetCategoryNames().size());
    pumpMessagesFor (30);
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Leads");
    EXPECT_EQ (changes.count, 2);

    // Painting: the current category filled, the hovered one lit.
    auto& lf = list.getLookAndFeel();
    const int padsRow = presets->GetCategoryNames().indexOf ("Pads");
    const int leadsRow = presets->GetCategoryNames().indexOf ("Leads");
    list.SetHoveredRow (padsRow);
    // The pixel at (157, 1) lies near the right edge of the 160 wide row, away from the short
    // category name, so it shows the fill alone.
    EXPECT_EQ (paintRow (categories, leadsRow, 160, 22).getPixelAt (157, 1), lf.findColour (juce::ListBox::textColourId));
    EXPECT_EQ (paintRow (categories, padsRow, 160, 22).getPixelAt (157, 1), hoverFill);
    list.SetHoveredRow (-1);
    // With the hover gone, an ordinary category row paints no background at all, unlike a preset
    // row, which fills with the list's background colour.
    EXPECT_EQ (paintRow (categories, padsRow, 160, 22).getPixelAt (157, 1), juce::Colours::transparentBlack);
}

//==============================================================================
namespace
{
/** Five presets "Step 0" to "Step 4" with the demo engine; the preset
    columns laid out two rows high, so three columns: 0 1 | 2 3 | 4. */
class PresetListKeysTest : public PresetManagerLoad
{
protected:
    void SetUp() override
    {
        PresetManagerLoad::SetUp();
        modelOwner = std::make_unique<PresetListBoxModel> (core, &columns);
        columns.SetModel (modelOwner.get());
        columns.SetKeyboardNavigation (true);
        // No inset here, so 48 pixels hold two rows, and five presets need (5 + 1) / 2 = 3
        // columns. The assertions below stop the test early if the layout differs, since the key
        // table depends on it.
        columns.setSize (740, 2 * 24);
        ASSERT_EQ (columns.GetRowsPerColumn(), 2);
        ASSERT_EQ (columns.GetNumColumns(), 3);
    }

    // Sends one key to the columns and waits until no preset is loading, so callers can check the
    // result at once. Returns whether the key was handled; a load that does not finish in time is
    // reported as a failure.
    bool press (int keyCode)
    {
        const bool handled = columns.keyPressed (juce::KeyPress (keyCode));
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
        return handled;
    }

    void TearDown() override
    {
        // The columns let go of the model before it is destroyed.
        columns.SetModel (nullptr);
        modelOwner.reset();
        PresetManagerLoad::TearDown();
    }

    MultiColumnListBox columns;
    std::unique_ptr<PresetListBoxModel> modelOwner;
    PresetListBoxModel& model() { return *modelOwner; }
};
} // namespace

TEST_F (PresetListKeysTest, ArrowKeysWalkThroughTheColumnsLoadingEachPreset)
{
    using K = juce::KeyPress;

    // From nothing selected; -1: the key is not handled and nothing loads.
    struct Case { const char* what; int key; int expected; };
    // The cases run in order, each starting where the last one ended. Left and right move by a
    // column of two rows (0, 2, 4), and right from 4 would reach 6, past the end, so it is not
    // handled. Up and down move by one row across column breaks (2 to 1) and wrap between 0 and 4.
    const Case cases[] = {
        { "left with nothing selected", K::leftKey, -1 },
        { "right with nothing selected", K::rightKey, -1 },
        { "down with nothing selected", K::downKey, 0 },
        { "right", K::rightKey, 2 },
        { "right into the short column", K::rightKey, 4 },
        { "right in the last column", K::rightKey, -1 },
        { "home", K::homeKey, -1 },
        { "end", K::endKey, -1 },
        { "return", K::returnKey, -1 },
        { "left", K::leftKey, 2 },
        { "up", K::upKey, 1 },
        { "up", K::upKey, 0 },
        { "up wraps", K::upKey, 4 },
        { "down wraps", K::downKey, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // An unhandled key must leave this index as it was.
        const int before = presets->GetCurrentPresetIndex();
        EXPECT_EQ (press (c.key), c.expected >= 0);

        if (c.expected >= 0)
        {
            expectCurrentRow (c.expected);
            // The manager, the columns and the model each report a current row, and all three must
            // agree after a load.
            EXPECT_EQ (columns.GetSelectedIndex(), c.expected);
            EXPECT_EQ (model().GetSelectedRow(), c.expected);
        }
        else
        {
            EXPECT_EQ (presets->GetCurrentPresetIndex(), before);
        }
    }
}

TEST_F (PresetListKeysTest, WithOneOrNoRowsTheKeysLoadNothingOutOfRange)
{
    // One row: the favourites hold "Step 3" alone.
    PresetInfo three;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, three));
    presets->SetFavorite (three, true);
    pumpMessagesFor (50);
    ASSERT_TRUE (presets->SelectCategory ("<Favorites>"));
    ASSERT_EQ (presets->GetNumPresetsInCategory(), 1);
    columns.RebuildColumns();
    ASSERT_EQ (columns.GetNumColumns(), 1);

    // Clears the selection, so the first keys start from nothing selected.
    columns.SelectRow (-1, true);
    EXPECT_FALSE (press (juce::KeyPress::rightKey));
    EXPECT_FALSE (press (juce::KeyPress::leftKey));
    // With nothing selected, up goes to the last row, which here is also the only one.
    EXPECT_TRUE (press (juce::KeyPress::upKey));
    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 3");
    // The engine's cutoff shows that the preset really reached the sound and not just the
    // selection.
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (3));
    // Wrapping from the only row leads back to itself, so there is nothing to load and the key is
    // not handled.
    EXPECT_FALSE (press (juce::KeyPress::downKey)); // already there

    // No rows (a search nothing matches): nothing is handled, nothing loads.
    presets->SetSearchText ("no such preset anywhere");
    presets->SelectCategory ("<All Presets>");
    ASSERT_EQ (presets->GetNumPresetsInCategory(), 0);
    columns.RebuildColumns();
    columns.SelectRow (-1, true);
    // The presets are "Step 0" to "Step 4", so the value for 9 belongs to none of them, and an
    // unwanted load would show up as a changed cutoff.
    setSound (cutoffOf (9));

    for (const int key : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        EXPECT_FALSE (press (key));

    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (9));
    EXPECT_EQ (columns.GetSelectedIndex(), -1);
}

TEST_F (PresetListKeysTest, AClickLoadsTheRow)
{
    // Calls the model directly with a left click. The load may finish later, so messages are
    // pumped before the row is checked.
    model().listBoxItemClicked (3, clickOn (columns, false));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    expectCurrentRow (3);
    EXPECT_EQ (model().GetSelectedRow(), 3);

    // Return on a row given to the model loads it as a click does, although the columns leave the
    // return key itself unhandled.
    model().returnKeyPressed (1);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    expectCurrentRow (1);
    EXPECT_EQ (model().GetSelectedRow(), 1);
}
