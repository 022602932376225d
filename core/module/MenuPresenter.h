#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a popup menu and waits until it closes.

    This class itself shows JUCE's menu window in a modal loop (the module's
    popup-menu entry must answer synchronously). Each instance has one among
    its services (InstanceServices::menus); a test hands in a subclass that
    answers without a person. Message thread only.
*/
class MenuPresenter
{
public:
    MenuPresenter() = default;
    virtual ~MenuPresenter() = default;

    /** Message thread: shows the menu and returns the chosen item's id, 0 when
        the menu was dismissed. */
    virtual int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

private:
    JUCE_DECLARE_NON_COPYABLE (MenuPresenter)
};
