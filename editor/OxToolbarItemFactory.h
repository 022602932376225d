#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** Makes the toolbar's items from their ids and knows the default row, which
    depends on the product's feature flags and on whether the process is the
    standalone program. */
class OxToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    static constexpr int firstHostedItemId = 10000;
    static constexpr int lastHostedItemId = 10500;

    explicit OxToolbarItemFactory (OxCore* owner, int firstHostedId = firstHostedItemId);
    ~OxToolbarItemFactory() override;

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    /** The name an item id is made with; empty for ids that make no item. */
    static juce::String GetItemName (int itemId);

    /** Hands out the next hosted-item id (counting up from 10000). */
    int TakeNextHostedItemId() noexcept { return nextHostedItemId++; }
    int GetNextHostedItemId() const noexcept { return nextHostedItemId; }
    void ResetHostedItemIds() noexcept { nextHostedItemId = firstHostedItemId; }

private:
    OxCore* owner;
    int nextHostedItemId;

    JUCE_DECLARE_NON_COPYABLE (OxToolbarItemFactory)
};
