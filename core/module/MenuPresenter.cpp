#include "core/module/MenuPresenter.h"

namespace
{
MenuPresenter* installedPresenter = nullptr;
} // namespace

int MenuPresenter::ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // JUCE's showMenu is not const; the copy is cheap next to a menu window.
    auto shown = menu;
    return shown.showMenu (options);
}

MenuPresenter& MenuPresenter::GetCurrent()
{
    static MenuPresenter defaultPresenter;
    return installedPresenter != nullptr ? *installedPresenter : defaultPresenter;
}

MenuPresenter* MenuPresenter::SetCurrent (MenuPresenter* presenter) noexcept
{
    return std::exchange (installedPresenter, presenter);
}
