/*
 * Runs the drop-down preset browser as a go-between for its lists, its search header and the
 * preset manager. Header messages become calls to the manager, and a change of category rebuilds
 * the preset columns and selects the current preset's row again. Show attaches the panel to an
 * anchor and starts listening to the manager's changes, to mouse events across the program's
 * components and to the anchor's size; Hide takes these back. Having a parent component is what
 * counts as open, so Show returns early when there is one and Hide when there is none.
 */
#include "presets/PresetDropList.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

// Each list is declared before its model, because the model takes the list's address.
// presetColumns therefore starts with no model and gets it in the body.
PresetDropList::PresetDropList (OxCore* c, PresetManager& m)
    : core (c),
      manager (m),
      categoryModel (c, &categoryList),
      presetColumns (nullptr),
      presetModel (c, &presetColumns),
      header (c)
{
    setName ("PresetDropList");

    categoryList.setModel (&categoryModel);
    presetColumns.SetModel (&presetModel);
    presetColumns.SetInset (1);
    presetColumns.SetKeyboardNavigation (true);

    addAndMakeVisible (presetColumns);
    addAndMakeVisible (categoryList);
    addAndMakeVisible (header);

    categoryModel.addChangeListener (this);
    header.addActionListener (this);

    // "preset_loaded" closes the panel.
    manager.addActionListener (this);

    setSize (preferredWidth, preferredHeight);
}

PresetDropList::~PresetDropList()
{
    // Comes first, while the members still exist: it leaves the parent and drops the listeners
    // that Show added.
    Hide (false);
    manager.removeActionListener (this);
    header.removeActionListener (this);
    categoryModel.removeChangeListener (this);
    // The models are destroyed before the lists they serve, so the lists must let go of them here.
    categoryList.setModel (nullptr);
    presetColumns.SetModel (nullptr);
}

//==============================================================================
void PresetDropList::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The limits keep sizes from going negative: a panel 100 wide gives it all to the left column
    // and 0 to the presets.
    const int left = juce::jmin (w, categoryColumnWidth);
    const int headerHeight = PresetSearchHeader::headerHeight;

    header.setBounds (0, 0, left, juce::jmin (h, headerHeight));
    categoryList.setBounds (0, headerHeight, left, juce::jmax (0, h - headerHeight));
    presetColumns.setBounds (left, 0, w - left, h);
}

void PresetDropList::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

//==============================================================================
void PresetDropList::Show (juce::Component* newAnchor, juce::Point<int> position)
{
    if (getParentComponent() != nullptr || newAnchor == nullptr)
        return;

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    manager.addChangeListener (this);
    setVisible (true);
    newAnchor->addAndMakeVisible (this);

    // Four whole preset columns beside the category column.
    const int columnWidth = presetColumns.GetColumnWidth();
    // Rounds the default down to whole columns and adds one: a column width of 135 gives 700 - 25
    // + 135 = 810. The column width is a divisor here and must not be zero.
    preferredWidth = defaultWidth - (defaultWidth % columnWidth) + columnWidth;
    int width = preferredWidth;
    int height = preferredHeight;

    // At x 300 in an anchor 1000 wide, a width of 810 would reach 1110, so it becomes 1000 - 300 -
    // 1 = 699.
    if (position.x + width > newAnchor->getWidth())
        width = newAnchor->getWidth() - position.x - 1;

    if (position.y + height > newAnchor->getHeight() - bottomMargin)
        height = newAnchor->getHeight() - position.y - bottomMargin;

    setBounds (position.x, position.y, juce::jmax (0, width), juce::jmax (0, height));

    if (anchor.getComponent() != newAnchor)
    {
        if (anchor != nullptr)
            anchor->removeComponentListener (this);

        anchor = newAnchor;
        newAnchor->addComponentListener (this);
    }

    categoryList.updateContent();
    selectCurrentCategoryRow();
    presetColumns.RebuildColumns();
    presetColumns.RefreshColumns();

    const int row = manager.GetCurrentPresetIndex();
    presetModel.SetSelectedRow (row);
    presetColumns.SelectRow (row, false);

    header.textSearch.SetText ({}, false);
    // JUCE gives the focus only to a component that is showing, so this comes after the panel was
    // added to the anchor.
    header.textSearch.GetEditor().grabKeyboardFocus();

    refillCollections();
    sendActionMessage ("preset-drop-showing");
}

void PresetDropList::Hide (bool clearSearch)
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    // Action messages are delivered later, not during this call, so the rest of Hide runs before a
    // listener hears of it.
    sendActionMessage ("preset-drop-hiding");

    if (clearSearch)
        manager.SetSearchText ({});

    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    if (anchor != nullptr)
        anchor->removeComponentListener (this);

    anchor = nullptr;
    parent->removeChildComponent (this);
    manager.removeChangeListener (this);
}

//==============================================================================
void PresetDropList::RefreshLists()
{
    if (onListsRefreshed != nullptr)
        onListsRefreshed();

    categoryList.updateContent();
    selectCurrentCategoryRow();
    presetColumns.RebuildColumns();
    presetColumns.RefreshColumns();
    categoryList.repaint();
    refillCollections();
}

void PresetDropList::RefreshCategoryList (int)
{
    categoryList.updateContent();
    selectCurrentCategoryRow();
    categoryList.repaint();
    presetColumns.RebuildColumns();
    presetColumns.RefreshColumns();
}

void PresetDropList::SelectPresetRow (int row, bool keepScrollPosition)
{
    // The model's row drives the painted highlight, while the columns keep their own selection;
    // both must be set to the same row.
    presetModel.SetSelectedRow (row);
    presetColumns.SelectRow (row, keepScrollPosition);
}

void PresetDropList::selectCurrentCategoryRow()
{
    // The manager's category index counts in its own array; the column's
    // rows are its category names, so the row is found by name.
    const int row = manager.GetCategoryNames().indexOf (manager.GetCurrentCategoryName (false));

    if (row >= 0)
    {
        categoryList.selectRow (row, false, true);
        categoryList.scrollToEnsureRowIsOnscreen (row);
    }
    else
    {
        categoryList.deselectAllRows();
    }
}

void PresetDropList::refillCollections()
{
    juce::StringArray names;
    manager.GetCollectionNames (names);
    // Natural order puts "Bank 2" before "Bank 10".
    names.sortNatural();
    header.SetCollections (names);
}

//==============================================================================
void PresetDropList::actionListenerCallback (const juce::String& message)
{
    // Receives the header's requests and the manager's "preset_loaded", told apart by the text
    // alone.
    if (message == "search_changed")
    {
        manager.SetSearchText (header.GetSearchText());
    }
    else if (message == "search_collection_changed" || message == "show_variations" || message == "hide_variations")
    {
        manager.RebuildPresetList (manager.GetSelectedCollection());
    }
    else if (message == "show_presets_all")
    {
        manager.SetTypeFilter (0);
    }
    else if (message == "show_presets_fx")
    {
        manager.SetTypeFilter (1);
    }
    else if (message == "show_presets_insts")
    {
        manager.SetTypeFilter (2);
    }
    else if (message == "refresh_presets")
    {
        // Only asks: a running scan takes one more pass, otherwise the
        // scanner thread starts; the lists follow its messages.
        if (const auto database = PresetDB::GetInstance())
            database->Rescan();
    }
    else if (message == "preset_loaded")
    {
        if (! OxPrefs::getInstance()->bPinPresetDrop)
            Hide (true);
    }
}

void PresetDropList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The panel also listens to the manager while it is open, but only a change of the category
    // model is handled here.
    if (source != &categoryModel)
        return;

    if (const int row = categoryList.getSelectedRow(); row >= 0)
        categoryList.scrollToEnsureRowIsOnscreen (row);

    // Rebuilt before the row is looked up, as preset rows count within the current category.
    presetColumns.RebuildColumns();
    presetColumns.RefreshColumns();

    // Returns the focus to the search box, so that typing can go on after a category was chosen.
    if (header.textSearch.isShowing())
        header.textSearch.GetEditor().grabKeyboardFocus();

    const auto id = manager.GetCurrentPreset().presetID;
    const int row = id.isNotEmpty() ? manager.FindIndexByPresetID (id) : -1;
    presetModel.SetSelectedRow (row);
    presetColumns.SelectRow (row, keepScroll);
}

void PresetDropList::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || &component != anchor.getComponent())
        return;

    const auto limit = component.getLocalBounds();
    const int x = getX();
    const int y = getY();
    int width = getWidth();
    int height = getHeight();

    // A panel at x 100 and 810 wide shrinks to 800 - 100 - 1 = 699 in an anchor 800 wide, and
    // returns to the smaller of 899 and 810 when the anchor grows to 1000. The position stays.
    if (getRight() > limit.getRight())
        width = limit.getRight() - x - 1;
    else if (width < preferredWidth)
        width = juce::jmin (limit.getRight() - x - 1, preferredWidth);

    if (getBottom() > limit.getBottom() - bottomMargin)
        height = limit.getBottom() - bottomMargin - y;
    else if (height < preferredHeight)
        height = juce::jmin (limit.getBottom() - bottomMargin - y, preferredHeight);

    setSize (juce::jmax (0, width), juce::jmax (0, height));
}

//==============================================================================
void PresetDropList::mouseMove (const juce::MouseEvent& e)
{
    if (! isShowing())
        return;

    // The global listener also reports movements over other components, so the point is converted
    // first. Outside the column the row is -1, which clears the hover.
    const auto p = e.getEventRelativeTo (&categoryList).getPosition();
    const int before = categoryList.GetHoveredRow();
    const int now = categoryList.getLocalBounds().contains (p) ? categoryList.getRowContainingPosition (p.x, p.y) : -1;

    if (now == before)
        return;

    categoryList.SetHoveredRow (now);

    if (before >= 0)
        categoryList.repaintRow (before);

    if (now >= 0)
        categoryList.repaintRow (now);
}

void PresetDropList::mouseDown (const juce::MouseEvent& e)
{
    if (! isShowing() || ! e.mods.isLeftButtonDown())
        return;

    // A click that closes one of the manager's menus or the collection menu
    // is not meant for the browser.
    if (manager.IsMenuShowing() || header.IsCollectionMenuOpen())
        return;

    const auto p = e.getEventRelativeTo (this).getPosition();

    // The point is in the panel's own coordinates, so a click on a child within its bounds counts
    // as inside.
    if (! getLocalBounds().contains (p))
        Hide (true);
}
