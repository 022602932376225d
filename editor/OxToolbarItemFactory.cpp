/*
 * Decides which items the toolbar can hold and makes them from their ids. The toolbar asks
 * getDefaultItemSet for the starting row and calls createItem for each ordinary id, there and when
 * it adds an item later. The feature switches in the preferences shape the sets, but createItem
 * does not consult them, so an item outside the default row can still be added by id.
 */
#include "editor/OxToolbarItemFactory.h"

#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/CustomGenericToolbarItem.h"
#include "editor/ToolbarItems.h"

OxToolbarItemFactory::OxToolbarItemFactory (OxCore* o, int firstHostedId)
    : owner (o), nextHostedItemId (firstHostedId)
{
}

OxToolbarItemFactory::~OxToolbarItemFactory() = default;

// Returns the untranslated English name, which createItem passes through the translation lookup.
// An id without a name gives an empty string.
juce::String OxToolbarItemFactory::GetItemName (int itemId)
{
    switch (itemId)
    {
        case 3:  return "New Preset";
        case 4:  return "Load Preset";
        case 5:  return "Save Preset";
        case 6:  return "Preset";
        case 7:  return "Previous Preset";
        case 8:  return "Next Preset";
        case 9:  return "Undo";
        case 10: return "Redo";
        case 11: return "Settings";
        case 12: return "Zoom";
        case 13: return "Oversampling Quality";
        case 14: return "MIDI Learn";
        case 15: return "MPE";
        case 16: return "TempoControl";
        case 17: return "Transparency";
        case 18: return "Cable Color";
        case 19: return "Show/Hide Cables";
        case 20: return "QWERTY Keyboard";
        case 21: return "MIDI Panic!";
        case 23: return "Help";
        case 24: return "Update Available!";
        case 25: return "Convert From Brenmark Presets";
        case 26: return "Test";
        default: return {};
    }
}

// The order here is the order in the row. With only presets and undo enabled it is 3, 5, 6, 7, 8,
// 9, 10, 11, 23 and the spacer. The MPE and update items are left out because the toolbar adds
// them on demand.
void OxToolbarItemFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    const auto& f = OxPrefs::getInstance()->features;

    if (f.presets)        ids.addArray ({ 3, 5, 6, 7, 8 });
    if (f.undo)           ids.addArray ({ 9, 10 });
    ids.add (11);
    if (f.zoom)           ids.add (12);
    if (f.midiLearn)      ids.add (14);
    if (f.midiPanic)      ids.add (21);
    if (f.tempo && IsStandaloneProgram()) ids.add (16);
    if (f.cables)         ids.addArray ({ 17, 18, 19 });
    if (f.midiPanic && f.qwertyKeyboard) ids.add (20);
    if (f.oversampling)   ids.add (13);
    ids.add (23);
    // The spacer takes up the free width, so an item appended later, such as the update item, ends
    // up at the right edge.
    ids.add (juce::ToolbarItemFactory::flexibleSpacerId);
}

// Has to contain every id of the default set, so a condition here must not be stricter than the
// one there.
void OxToolbarItemFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    const auto& f = OxPrefs::getInstance()->features;

    if (f.presets)        ids.addArray ({ 3, 5, 6, 7, 8 });
    if (f.undo)           ids.addArray ({ 9, 10 });
    ids.add (11);
    if (f.zoom)           ids.add (12);
    ids.addArray ({ 14, 21, 15 });
    if (f.tempo && IsStandaloneProgram()) ids.add (16);
    ids.addArray ({ 17, 18, 19 });
    if (f.qwertyKeyboard) ids.add (20);
    if (f.oversampling)   ids.add (13);
    ids.addArray ({ 23, 24 });
    ids.add (separatorBarId);
    ids.add (spacerId);
    ids.add (flexibleSpacerId);

    for (int id = firstHostedItemId; id <= lastHostedItemId; ++id)
        ids.add (id);
}

juce::ToolbarItemComponent* OxToolbarItemFactory::createItem (int itemId)
{
    // Tested first because hosted ids have neither a name nor a case below.
    if (itemId >= firstHostedItemId && itemId <= lastHostedItemId)
        return new CustomGenericToolbarItem (itemId);

    // The name is the item's label and the start of its tooltip: shown to
    // the user, so it goes through the translation lookup.
    const auto name = juce::translate (GetItemName (itemId));

    // The class chosen matters to the toolbar, which finds an item by id and casts it before use;
    // with another class the cast gives null and the update is silently skipped. The toolbar owns
    // the returned item. For null it adds nothing, and OxToolbar::AddItem returns null. Separators
    // and spacers are made by the toolbar itself.
    switch (itemId)
    {
        case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
        case 15: case 20: case 21: case 23: case 24: case 25: case 26:
            return new CustomToolbarButton (itemId, name);
        case 6:  return new ToolbarPresetDisplay (itemId, name, owner);
        case 14: return new MIDIButton (itemId, name, owner);
        case 16: return new ToolbarTempoControl (itemId, name);
        case 17: return new CustomTransparencyButton (itemId, name, owner);
        case 18: return new CustomToolbarColorPicker (itemId, name);
        case 19: return new CustomToolbarToggle (itemId, name);
        default: return nullptr;
    }
}
