/*
 * Hands the tab number unchanged to toggleTab, which does the work.
 */
#include "editor/GuiManager.h"

void GuiManager::ToggleTabWindow (int tab)
{
    toggleTab (tab);
}
