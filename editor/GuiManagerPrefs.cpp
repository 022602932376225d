/*
 * Builds the preference panel on first showing and reuses it until it is deleted; the next showing
 * builds another.
 */
#include "editor/GuiManager.h"

#include "editor/OxPreferencePanel.h"

void GuiManager::createPreferencePanel()
{
    if (preferencePanel == nullptr)
        preferencePanel = std::make_unique<OxPreferencePanel> (core);
}

void GuiManager::deletePreferencePanel()
{
    preferencePanel.reset();
}

void GuiManager::ShowPreferences()
{
    createPreferencePanel();
    preferencePanel->Show();
}
