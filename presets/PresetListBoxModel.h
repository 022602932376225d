#pragma once

#include "core/PresetInfo.h"
#include "skin/StateImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_set>

class MultiColumnListBox;
class OxCore;
class PresetDB;
class PresetManager;

/** The rows of the preset browser's multi-column area: the presets of the
    preset manager's current category (reached through the core at each
    use), with a star on favourites, the hovered row (the owner's) and the
    selected row highlighted. A click loads the row, a right click opens the
    preset menu. Painting reads no database: the favourites are copied once
    per change of the database. Message thread only. */
class PresetListBoxModel : public juce::ListBoxModel,
                           private juce::ActionListener
{
public:
    PresetListBoxModel (OxCore* core, MultiColumnListBox* owner);
    ~PresetListBoxModel() override;

    /** The current category's row count. */
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

    /** A popup click opens the preset menu with the row's record; any
        other click selects the row and loads it. */
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    /** Selects the row and loads it. */
    void returnKeyPressed (int row) override;
    void deleteKeyPressed (int) override {}

    int GetSelectedRow() const noexcept { return selectedRow; }
    void SetSelectedRow (int row) noexcept { selectedRow = row; }

    /** The text a row shows: the display name, with "*" after an edited
        factory preset. */
    static juce::String GetRowText (const PresetInfo& info);

    /** Whether the row's star is drawn (its preset is a favourite). */
    bool IsFavoriteShown (const juce::String& presetID);

    const StateImageSet& GetStar (bool dark) const noexcept { return dark ? darkStar : yellowStar; }

private:
    PresetManager* manager() const;
    void refreshFavorites();
    void actionListenerCallback (const juce::String& message) override;

    OxCore* core;
    MultiColumnListBox* owner;
    int selectedRow = -1;
    StateImageSet yellowStar, darkStar;

    // The database's favourites, copied when it last said it changed.
    std::unordered_set<juce::String> favorites;
    std::weak_ptr<PresetDB> favoritesSource;
    bool favoritesStale = true;

    JUCE_DECLARE_NON_COPYABLE (PresetListBoxModel)
};
