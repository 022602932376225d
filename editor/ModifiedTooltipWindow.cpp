/*
 * Steps into JUCE's tooltip lookup so that the hover over a value control goes to the shell of the
 * editor it belongs to.
 */
#include "editor/ModifiedTooltipWindow.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "widgets/OxComponent.h"

ModifiedTooltipWindow::ModifiedTooltipWindow()
    : juce::TooltipWindow (nullptr, delayMs)
{
    setName ("tooltip");
}

juce::String ModifiedTooltipWindow::getTipFor (juce::Component& component)
{
    if (auto* control = dynamic_cast<OxComponent*> (&component))
    {
        auto* core = control->GetOwner();
        auto* shell = core != nullptr ? core->GetGuiManager() : nullptr;

        // A control without a core or shell, or the container itself, falls through to JUCE's text
        // lookup.
        if (shell != nullptr && control->ShowsValueTooltip()
            && static_cast<OxComponent*> (shell->GetContainer()) != control)
        {
            shell->RequestHoverTooltip (control);
            return {};
        }
    }

    return juce::TooltipWindow::getTipFor (component);
}
