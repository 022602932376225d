/*
 * Supplies and paints the rows of the preset columns and turns clicks and the return key into
 * calls to the preset manager. Painting fetches the row's record from the manager and asks
 * IsFavoriteShown for the star, which looks in a local copy of the favourites. A database message
 * only marks that copy stale; the next painted row renews it, so several messages in a row cost
 * one copy.
 */
#include "presets/PresetListBoxModel.h"

#include "core/OxCore.h"
#include "core/OxUtils.h"
#include "presets/MultiColumnListBox.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

namespace
{
// A five-pointed star, yellow for ordinary rows and dark for the hovered
// and the selected row.
const char yellowStarSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 15 15"><polygon points="7.5 0 9.82 4.7 15 5.45 11.25 9.1 12.13 14.27 7.5 11.83 2.87 14.27 3.75 9.1 0 5.45 5.18 4.7 7.5 0" fill="#ffde17"/></svg>)";
const char darkStarSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 15 15"><polygon points="7.5 0 9.82 4.7 15 5.45 11.25 9.1 12.13 14.27 7.5 11.83 2.87 14.27 3.75 9.1 0 5.45 5.18 4.7 7.5 0" fill="#191121"/></svg>)";

const juce::Colour hoverFill (0xffe4d3ff);
} // namespace

PresetListBoxModel::PresetListBoxModel (OxCore* c, MultiColumnListBox* o)
    : core (c), owner (o)
{
    // sizeof counts the terminating zero of the text, which is no part of the SVG.
    yellowStar.LoadSvg (StateImageSet::normalState, yellowStarSvg, sizeof (yellowStarSvg) - 1, 1.0f, juce::Uuid::null());
    darkStar.LoadSvg (StateImageSet::normalState, darkStarSvg, sizeof (darkStarSvg) - 1, 1.0f, juce::Uuid::null());
}

PresetListBoxModel::~PresetListBoxModel()
{
    if (auto source = favoritesSource.lock())
        source->removeActionListener (this);
}

PresetManager* PresetListBoxModel::manager() const
{
    // Asked at each use, as this model is built while the manager is still being constructed;
    // callers must expect null.
    return core != nullptr ? core->GetPresetManager() : nullptr;
}

int PresetListBoxModel::getNumRows()
{
    auto* presets = manager();
    return presets != nullptr ? presets->GetNumPresetsInCategory() : 0;
}

juce::String PresetListBoxModel::GetRowText (const PresetInfo& info)
{
    return info.bIsEditedFactoryPreset ? info.displayName + "*" : info.displayName;
}

void PresetListBoxModel::actionListenerCallback (const juce::String& message)
{
    // The database says its favourites (among the rest) may have changed.
    if (message == "pdb_update_everything")
        favoritesStale = true;
}

void PresetListBoxModel::refreshFavorites()
{
    const auto database = PresetDB::GetInstance();
    const auto previous = favoritesSource.lock();

    // The listener moves along when the database was replaced. One that is already gone needs no
    // removal: its weak pointer locks to null.
    if (database != previous)
    {
        if (previous != nullptr)
            previous->removeActionListener (this);

        if (database != nullptr)
            database->addActionListener (this);

        favoritesSource = database;
    }

    favorites.clear();

    if (database != nullptr)
        for (const auto& id : database->GetFavorites())
            favorites.insert (id);

    favoritesStale = false;
}

bool PresetListBoxModel::IsFavoriteShown (const juce::String& presetID)
{
    // With no database the source stays expired, so each call looks again and a database that
    // appears later is noticed.
    if (favoritesStale || favoritesSource.expired())
        refreshFavorites();

    return presetID.isNotEmpty() && favorites.count (presetID) != 0;
}

void PresetListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    PresetInfo info;

    // A row that does not exist gives an empty record: the background is painted, without text or
    // star.
    if (auto* presets = manager())
        presets->GetPresetAtIndex (row, info);

    auto& lf = owner != nullptr ? owner->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    // The highlight follows selectedRow, not the flag passed by the list box, so SetSelectedRow
    // must go along with the list's own selection.
    const bool selected = row == selectedRow;
    const bool hovered = ! selected && owner != nullptr && row == owner->GetHoveredIndex();
    juce::Colour textColour;

    if (selected)
    {
        g.fillAll (lf.findColour (juce::ListBox::textColourId));
        textColour = juce::Colour (0xff000000);
    }
    else if (hovered)
    {
        g.fillAll (hoverFill);
        textColour = juce::Colour (0xff000000);
    }
    else
    {
        g.fillAll (lf.findColour (juce::ListBox::backgroundColourId));
        textColour = lf.findColour (juce::ListBox::textColourId);
    }

    if (IsFavoriteShown (info.presetID))
    {
        // In a row 20 high this gives 10 - 4 - 1 = 5, so the star of 9 covers 5 to 13.
        const int y = juce::jmax ((int) (height * 0.5 - 4), 0) - 1;
        auto& star = (selected || hovered) ? darkStar : yellowStar;
        star.Draw (g, StateImageSet::normalState, false, 0.0f, juce::Rectangle<int> (2, y, 9, 9));
    }

    const int left = juce::jmin (width, 10);
    g.setColour (textColour);
    // A row 130 wide has its text from 14 to 126; at 18 or less the text width is 0.
    g.drawText (GetRowText (info), left + 4, 0, juce::jmax (width - left - 8, 0), height,
                juce::Justification::centredLeft, true);
}

void PresetListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    auto* presets = manager();

    if (presets == nullptr)
        return;

    if (OxUtils::IsPopupClick (e))
    {
        PresetInfo info;
        presets->GetPresetAtIndex (row, info);
        presets->ShowPresetMenu (e.getScreenPosition(), info);
        return;
    }

    // Set before loading: when the manager first asks about unsaved changes, a cancel puts the
    // current preset's row back through SelectPresetRow.
    selectedRow = row;
    presets->LoadPresetAtIndex (row);
}

void PresetListBoxModel::returnKeyPressed (int row)
{
    selectedRow = row;

    if (auto* presets = manager())
        presets->LoadPresetAtIndex (row);
}
