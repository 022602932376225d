#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class OxToolbarItemFactory;
class CustomGenericToolbarItem;

/** The editor toolbar (37 px high): one row of icon items made from their ids
    by OxToolbarItemFactory, followed by the module's own controls in hosted
    items (ids from 10000). Items never act themselves: a click makes the item
    send a change message, which reaches OnItemClicked here. Items are found
    by id, never by position. Message thread only. */
class OxToolbar : public juce::Toolbar,
                  public juce::ChangeListener,
                  public juce::Button::Listener
{
public:
    static constexpr int height = 37;

    /** The first hosted item's id (a module control placed in the toolbar). */
    static constexpr int firstCustomItemId = 10000;

    explicit OxToolbar (OxCore* owner);
    ~OxToolbar() override;

    /** Fills the row with the default item set, listens to the items and the
        preset manager, adds shortcut keys to tooltips and refreshes the states. */
    void BuildItems();

    /** Adds the item the factory makes for the id at the index (-1: at the
        end) and returns it; null when the id makes no item. */
    juce::ToolbarItemComponent* AddItem (int itemId, int insertIndex = -1);

    /** Position of the first item with that id; -1 when there is none. */
    int GetItemIndex (int itemId) const;
    juce::ToolbarItemComponent* GetItem (int itemId) const;

    /** The hosted item with that id; null when absent. */
    CustomGenericToolbarItem* GetCustomItem (int itemId) const;

    /** Removes the first item with that id; false when there is none. */
    bool RemoveItem (int itemId);

    /** Stops listening and removes every item (editor shut-down). */
    void ClearItems();

    /** Places the control (not owned) in a new hosted item right after the
        help item and the hosted items placed before it. */
    void AddHostedControl (juce::Component* control);

    /** Removes every hosted item; the next one gets id 10000 again. */
    void ClearHostedItems();

    void ShowMPEItem (bool show);
    void ShowUpdateItem (bool show);

    /** Lights the MIDI learn item's lamp for 30 ms. */
    void FlashMidiLight();

    /** Refreshes the items' texts, states and tooltips. */
    void UpdateItemStates();

    /** Shows the current preset's name and modified state in the preset display. */
    void RefreshPresetDisplay();

    /** An item reported a click: runs the item's action (chosen by its id;
        Ctrl held changes what new and save do). */
    void OnItemClicked (juce::ToolbarItemComponent* item);

    /** The zoom menu (current zoom, normal, in, out, 50 % to 150 %) and the
        oversampling menu (1x to 4x), shown through the menu presenter at the
        item; a choice is applied at once. */
    void ShowZoomMenu (juce::ToolbarItemComponent* item);
    void ShowQualityMenu (juce::ToolbarItemComponent* item);

    /** Lays the items out again. */
    void LayOut() { resized(); }

    /** Opens or closes the preset drop-down list under the preset display. */
    void ShowPresetDropList (bool show);
    bool IsPresetDropListShowing() const noexcept { return presetDropListShowing; }

    /** Notices for whoever drives the toolbar, each called on the message
        thread when set: the items' states were refreshed (UpdateItemStates
        ran); an item's click arrived (its id, before its action runs); the
        preset drop-down list was asked to open or close (ShowPresetDropList). */
    std::function<void()> onItemStatesUpdated;
    std::function<void (int itemId)> onItemClick;
    std::function<void (bool show)> onPresetDropListRequest;

    OxToolbarItemFactory& GetFactory() noexcept { return *factory; }

    /** The preset display's favourite star: solid yellow for a favourite,
        an outline otherwise; null before the first refresh. */
    juce::DrawableButton* GetFavouriteButton() const noexcept { return favouriteButton.get(); }

    /** A new favourite star for the state (named "fav", 15 x 15 at first). */
    static std::unique_ptr<juce::DrawableButton> MakeFavoriteButton (bool favourite);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

private:
    void listenTo (juce::ToolbarItemComponent* item);
    void stopListeningTo (juce::ToolbarItemComponent* item);
    void appendShortcutsToTooltips();

    OxCore* owner;
    std::unique_ptr<OxToolbarItemFactory> factory;
    std::unique_ptr<juce::DrawableButton> favouriteButton;
    bool listeningToPresets = false;
    bool presetDropListShowing = false;

    JUCE_DECLARE_NON_COPYABLE (OxToolbar)
};
