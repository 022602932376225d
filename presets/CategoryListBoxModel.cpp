/*
 * Feeds the category column from the preset manager and passes the user's choice back to it.
 * Names, counts and the current category are fetched again at each call, so no copy here can go
 * stale. A click or Return ends in choose, which selects the category first and then notifies the
 * listeners.
 */
#include "presets/CategoryListBoxModel.h"

#include "core/OxCore.h"
#include "core/OxUtils.h"
#include "presets/PresetManager.h"

namespace
{
const juce::Colour hoverFill (0xffe4d3ff);
}

CategoryListBox::CategoryListBox()
    : juce::ListBox ("Category List Box", nullptr)
{
    setOutlineThickness (1);
}

//==============================================================================
CategoryListBoxModel::CategoryListBoxModel (OxCore* c, CategoryListBox* l)
    : core (c), list (l)
{
}

// Null when there is no core or it has no manager yet; the callers then show no rows and ignore
// clicks.
PresetManager* CategoryListBoxModel::manager() const
{
    return core != nullptr ? core->GetPresetManager() : nullptr;
}

int CategoryListBoxModel::getNumRows()
{
    auto* presets = manager();
    return presets != nullptr ? presets->GetCategoryNames().size() : 0;
}

juce::String CategoryListBoxModel::GetRowName (int row) const
{
    auto* presets = manager();
    return presets != nullptr ? presets->GetCategoryNames()[row] : juce::String();
}

juce::String CategoryListBoxModel::GetRowText (int row) const
{
    auto* presets = manager();
    const auto name = GetRowName (row);

    if (presets == nullptr || presets->GetSearchText().isEmpty())
        return name;

    return name + " (" + juce::String (presets->GetCategoryCount (name)) + ")";
}

// The highlight follows the manager's current category and not the list box's own selection, which
// is why the last argument is unused. The current row is tested first, so it keeps its highlight
// under the pointer.
void CategoryListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    auto* presets = manager();
    const auto name = GetRowName (row);
    const auto current = presets != nullptr ? presets->GetCurrentCategoryName (false) : juce::String();
    auto& lf = list != nullptr ? list->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    juce::Colour textColour = lf.findColour (juce::ListBox::textColourId);

    if (name == current)
    {
        g.fillAll (lf.findColour (juce::ListBox::textColourId));
        textColour = juce::Colour (0xff000000);
    }
    else if (list != nullptr && row == list->GetHoveredRow())
    {
        g.fillAll (hoverFill);
        textColour = juce::Colour (0xff000000);
    }

    g.setColour (textColour);
    // The text has 4 pixels of margin on each side: a width of 100 leaves 92, and below 8 it is
    // held at 0 instead of going negative.
    g.drawText (GetRowText (row), 4, 0, juce::jmax (width - 8, 0), height, juce::Justification::centredLeft, true);
}

void CategoryListBoxModel::choose (int row)
{
    if (auto* presets = manager())
    {
        // The selection comes before the message, so listeners that ask the manager find the new
        // category.
        presets->SelectCategory (GetRowName (row));
        sendChangeMessage();
    }
}

void CategoryListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    auto* presets = manager();

    if (presets == nullptr)
        return;

    if (OxUtils::IsPopupClick (e))
    {
        // Opening the menu leaves the current category unchanged and sends no message.
        presets->ShowCategoryMenu (e.getScreenPosition(), GetRowName (row));
        return;
    }

    choose (row);
}

void CategoryListBoxModel::returnKeyPressed (int lastRowSelected)
{
    // The row may be -1 when nothing is selected, or past the end if the list has shrunk since.
    if (lastRowSelected >= 0 && lastRowSelected < getNumRows())
        choose (lastRowSelected);
}
