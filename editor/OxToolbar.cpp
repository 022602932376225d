/*
 * Builds and edits the toolbar's row of items and routes what they report. BuildItems fills the
 * row through the factory and registers this object as change listener on the items that can
 * broadcast and on the preset manager. A change message then comes back through
 * changeListenerCallback, which looks for the sender in the row and hands it to OnItemClicked, or
 * refreshes the preset display when the manager sent it. ClearItems has to run while the preset
 * manager still exists, because the destructor lets go of the items only.
 */
#include "editor/OxToolbar.h"

#include "core/OxCore.h"
#include "editor/CustomGenericToolbarItem.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbarItemFactory.h"
#include "editor/ToolbarItems.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "widgets/OxLED.h"

namespace
{
// These numbers have to match the ids in OxToolbarItemFactory::createItem and the ItemIds list
// behind OnItemClicked.
constexpr int helpItemId = 23, midiItemId = 14, mpeItemId = 15, updateItemId = 24, presetItemId = 6;

// A cross-cast: only item classes that also derive from ChangeBroadcaster give a pointer. Spacers
// and a null item yield null, and the two listen helpers skip them.
juce::ChangeBroadcaster* broadcasterOf (juce::ToolbarItemComponent* item)
{
    return dynamic_cast<juce::ChangeBroadcaster*> (item);
}
} // namespace

OxToolbar::OxToolbar (OxCore* o)
    : owner (o),
      factory (std::make_unique<OxToolbarItemFactory> (o, firstCustomItemId))
{
    setVertical (false);
    setSize (700, height);
}

// The preset manager may be gone by now: ClearItems at shut-down stopped
// listening to it.
OxToolbar::~OxToolbar()
{
    for (int i = 0; i < getNumItems(); ++i)
        stopListeningTo (getItemComponent (i));

    clear();
    favouriteButton.reset();
    factory.reset();
}

void OxToolbar::BuildItems()
{
    setStyle (juce::Toolbar::iconsOnly);
    addDefaultItems (*factory);

    if (auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr)
    {
        presets->addChangeListener (this);
        listeningToPresets = true;
    }

    for (int i = 0; i < getNumItems(); ++i)
        listenTo (getItemComponent (i));

    // Needs the items in place and appends to the text it finds, so it runs once per build.
    // UpdateItemStates then rewrites the undo, redo, zoom and quality texts in full; a suffix
    // added to those here would be lost.
    appendShortcutsToTooltips();
    UpdateItemStates();
}

void OxToolbar::appendShortcutsToTooltips()
{
    auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr;

    if (gui == nullptr)
        return;

    auto* mappings = gui->GetCommandManager().getKeyMappings();

    const std::pair<juce::CommandID, int> pairs[] = {
        { 0x7000, 3 }, { 0x7002, 5 }, { 0x7006, 14 }, { 0x7007, 15 }, { 0x700B, 8 },
        { 0x700C, 7 }, { 0x700D, 20 }, { 0x700E, 19 }, { 0x700F, 21 },
    };

    for (const auto& [command, itemId] : pairs)
    {
        const auto keys = mappings->getKeyPressesAssignedToCommand (command);

        if (keys.isEmpty())
            continue;

        const auto suffix = " (" + keys.getFirst().getTextDescription() + ")";

        if (auto* button = dynamic_cast<CustomToolbarButton*> (GetItem (itemId)))
            button->SetButtonText (button->getTooltip() + suffix);
        else if (auto* toggle = dynamic_cast<CustomToolbarToggle*> (GetItem (itemId)))
            toggle->SetButtonText (toggle->getTooltip() + suffix);
    }
}

void OxToolbar::listenTo (juce::ToolbarItemComponent* item)
{
    if (auto* broadcaster = broadcasterOf (item))
        broadcaster->addChangeListener (this);
}

void OxToolbar::stopListeningTo (juce::ToolbarItemComponent* item)
{
    if (auto* broadcaster = broadcasterOf (item))
        broadcaster->removeChangeListener (this);
}

juce::ToolbarItemComponent* OxToolbar::AddItem (int itemId, int insertIndex)
{
    const auto before = getNumItems();
    addItem (*factory, itemId, insertIndex);

    if (getNumItems() == before)
        return nullptr;

    // The base class appends when the index is negative or past the end. With 10 items before,
    // index 4 puts the new one at 4, while -1 or 10 puts it at 10, the last place.
    const auto at = juce::isPositiveAndBelow (insertIndex, before) ? insertIndex : getNumItems() - 1;
    return getItemComponent (at);
}

int OxToolbar::GetItemIndex (int itemId) const
{
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId (i) == itemId)
            return i;

    return -1;
}

juce::ToolbarItemComponent* OxToolbar::GetItem (int itemId) const
{
    const auto index = GetItemIndex (itemId);
    return index >= 0 ? getItemComponent (index) : nullptr;
}

CustomGenericToolbarItem* OxToolbar::GetCustomItem (int itemId) const
{
    return dynamic_cast<CustomGenericToolbarItem*> (GetItem (itemId));
}

bool OxToolbar::RemoveItem (int itemId)
{
    const auto index = GetItemIndex (itemId);

    if (index < 0)
        return false;

    // Has to come before the removal, which deletes the item.
    stopListeningTo (getItemComponent (index));
    removeToolbarItem (index);
    return true;
}

void OxToolbar::ClearItems()
{
    // The flag lets a second call leave the preset manager alone.
    if (listeningToPresets)
    {
        if (auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr)
            presets->removeChangeListener (this);

        listeningToPresets = false;
    }

    for (int i = 0; i < getNumItems(); ++i)
        stopListeningTo (getItemComponent (i));

    clear();
}

void OxToolbar::AddHostedControl (juce::Component* control)
{
    const auto id = factory->TakeNextHostedItemId();
    const auto help = GetItemIndex (helpItemId);
    const auto offset = id - firstCustomItemId;
    // Ids count up from 10000, so the id gives the place: with help at index 12, id 10000 goes to
    // 13 and 10001 to 14. This relies on the hosted items staying together right behind help;
    // without a help item they start at 0.
    addItem (*factory, id, help >= 0 ? help + offset + 1 : offset);

    if (auto* item = GetCustomItem (id); item != nullptr && control != nullptr)
    {
        item->SetHostedComponent (*control);
        resized();
    }
}

void OxToolbar::ClearHostedItems()
{
    // An id whose item is already gone is passed over, as RemoveItem just returns false. The
    // counter is the loop's upper bound, so it is reset afterwards.
    for (int id = firstCustomItemId; id < factory->GetNextHostedItemId(); ++id)
        RemoveItem (id);

    factory->ResetHostedItemIds();
}

void OxToolbar::ShowMPEItem (bool show)
{
    if (! show)
    {
        RemoveItem (mpeItemId);
        return;
    }

    if (GetItemIndex (mpeItemId) >= 0)
        return;

    const auto midi = GetItemIndex (midiItemId);

    // AddItem registers no listener, so without the listenTo call below a click on this item would
    // never arrive. With no MIDI item the new one goes to the front of the row.
    if (auto* item = AddItem (mpeItemId, midi >= 0 ? midi + 1 : 0))
    {
        item->setVisible (true);
        resized();
        listenTo (item);
    }
}

void OxToolbar::ShowUpdateItem (bool show)
{
    if (! show)
    {
        RemoveItem (updateItemId);
        return;
    }

    if (GetItemIndex (updateItemId) >= 0)
        return;

    if (auto* item = AddItem (updateItemId))
    {
        item->setVisible (true);
        item->toFront (false);
        resized();
        listenTo (item);
    }
}

void OxToolbar::FlashMidiLight()
{
    if (auto* button = dynamic_cast<MIDIButton*> (GetItem (midiItemId)))
        if (auto* lamp = button->GetLamp())
            lamp->Flash (30);
}

void OxToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < getNumItems(); ++i)
    {
        auto* item = getItemComponent (i);

        // Compared as ChangeBroadcaster pointers, the type the message carries. The loop ends
        // right after the action, which may itself have added or removed items.
        if (broadcasterOf (item) == source)
        {
            OnItemClicked (item);
            return;
        }
    }

    if (owner != nullptr && source == owner->GetPresetManager())
        RefreshPresetDisplay();
}

void OxToolbar::ShowPresetDropList (bool show)
{
    if (onPresetDropListRequest != nullptr)
        onPresetDropListRequest (show);

    // Remembers the last request, even when there is no manager to carry it out.
    presetDropListShowing = show;

    auto* presets = owner != nullptr ? owner->GetPresetManager() : nullptr;
    auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr;

    if (presets == nullptr || gui == nullptr)
        return;

    if (! show)
    {
        presets->HideDropList();
        return;
    }

    // Under the preset display, in the shell's coordinates.
    if (auto* display = GetItem (presetItemId); display != nullptr && ! presets->GetDropList().IsOpen())
        presets->ShowPresetDropList (gui, gui->getLocalPoint (this, display->getBounds().getBottomLeft()));
}
