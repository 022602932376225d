#include "core/module/MenuPresenter.h"

int MenuPresenter::ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // JUCE's showMenu is not const; the copy is cheap next to a menu window.
    auto shown = menu;
    return shown.showMenu (options);
}
