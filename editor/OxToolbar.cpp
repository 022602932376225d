#include "editor/OxToolbar.h"

#include "editor/CustomGenericToolbarItem.h"

OxToolbar::OxToolbar()
{
    setSize (700, height);
}

// An item's destructor only detaches a hosted control's component: the
// component belongs to its control.
OxToolbar::~OxToolbar() = default;

juce::Component* OxToolbar::AddItem (int itemId, int insertIndex)
{
    std::unique_ptr<juce::Component> component;

    if (itemId >= firstCustomItemId)
    {
        component = std::make_unique<CustomGenericToolbarItem> (itemId);
    }
    else
    {
        component = std::make_unique<juce::Component>();
        component->setComponentID (juce::String (itemId));
        component->setSize (standardItemWidth, height);
    }

    auto* added = component.get();
    addAndMakeVisible (*added);

    if (! juce::isPositiveAndBelow (insertIndex, (int) items.size()))
        insertIndex = (int) items.size();

    items.insert (items.begin() + insertIndex, Item { itemId, std::move (component) });
    return added;
}

void OxToolbar::RemoveAllItems()
{
    for (auto& item : items)
        removeChildComponent (item.component.get());

    items.clear();
}

void OxToolbar::RemoveCustomItems()
{
    for (auto it = items.begin(); it != items.end();)
    {
        if (it->id >= firstCustomItemId)
        {
            removeChildComponent (it->component.get());
            it = items.erase (it);
        }
        else
        {
            ++it;
        }
    }

    LayOut();
}

int OxToolbar::GetItemIndex (int itemId) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == itemId)
            return (int) i;

    return -1;
}

int OxToolbar::GetItemId (int index) const
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index].id : 0;
}

CustomGenericToolbarItem* OxToolbar::GetCustomItem (int itemId) const
{
    const auto index = GetItemIndex (itemId);
    return index >= 0 ? dynamic_cast<CustomGenericToolbarItem*> (items[(size_t) index].component.get()) : nullptr;
}

void OxToolbar::LayOut()
{
    ++layouts;
    int x = 0;

    for (auto& item : items)
    {
        item.component->setTopLeftPosition (x, 0);
        x += item.component->getWidth();
    }
}

void OxToolbar::ShowPresetDropList (bool show)
{
    presetDropListRequests.add (show);
    presetDropListShowing = show;
}
