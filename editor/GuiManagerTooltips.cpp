// The editor shell's value-tooltip entries: the preference gate in front of
// the bubble manager, hovers, the inline value editor and the hover delay.
#include "editor/GuiManager.h"

#include "core/OxPrefs.h"
#include "widgets/OxComponent.h"

bool GuiManager::TooltipsAllowed (bool fromMouse)
{
    // Without a reference to the settings store everything passes.
    if (OxPrefs::GetReferenceCount() < 1)
        return true;

    const auto* prefs = OxPrefs::getInstance();
    return fromMouse ? prefs->bShowTooltipsOnMouseDown : prefs->bShowTooltipsWhenAdjustingAControl;
}

bool GuiManager::HoverTooltipsAllowed()
{
    return TooltipsAllowed (true) || TooltipsAllowed (false);
}

void GuiManager::ShowTooltipForControl (OxComponent* control, bool fromMouse, int mode)
{
    if (onValueReport != nullptr)
        onValueReport (control, fromMouse);

    if (TooltipsAllowed (fromMouse))
        tooltipManager.ShowTipFor (control, fromMouse, mode);
}

void GuiManager::RequestHoverTooltip (OxComponent* control)
{
    if (HoverTooltipsAllowed())
        tooltipManager.RequestHoverTip (control);
}

void GuiManager::EditControlValue (OxComponent* control)
{
    tooltipManager.EditValue (control);
}

void GuiManager::ShowControlTip (OxComponent* control, bool fromMouse, int mode)
{
    tooltipManager.ShowTipFor (control, fromMouse, mode);
}

void GuiManager::SetTooltipDelay (int milliseconds)
{
    OxPrefs::getInstance()->tooltipDelayMils = milliseconds;
    tooltipManager.SetHoverDelay (milliseconds);
}
