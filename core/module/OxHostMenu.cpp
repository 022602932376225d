// The host object: the popup menu (entry 229).

#include "core/module/OxHost.h"

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/module/MenuPresenter.h"
#include "core/module/PopupMenuBuilder.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "widgets/OxComponent.h"

namespace
{
// Where the menu opens: the centre of the control on screen, or the mouse
// position when the id names no control with a component.
juce::Point<int> menuPosition (OxCore* core, int controlId)
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;
    const auto control = container != nullptr ? container->FindControlById (controlId)
                                              : juce::WeakReference<OxComponent>();

    if (control != nullptr)
    {
        // Through every transform above it: the editor's zoom and the panel's own.
        if (auto* component = control->GetComponent())
            return component->localPointToGlobal (component->getLocalBounds().toFloat().getCentre()).roundToInt();
    }

    return juce::Desktop::getMousePosition();
}
} // namespace

int OxHost::ShowPopupMenu (const char* const* texts, int count, int tickedIndex, int controlId)  // 229
{
    if (! OxComponent::IsMessageThread())
        return -1;

    // Copied first: the module's texts need not outlive the menu's modal loop.
    // A null text adds nothing, as "{skip}" does.
    juce::StringArray items;

    if (texts != nullptr)
        for (int i = 0; i < count; ++i)
            items.add (texts[i] != nullptr ? Utf8Text::FromModuleText (texts[i]) : juce::String ("{skip}"));

    const PopupMenuBuilder builder (items, tickedIndex);
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (juce::Rectangle<int>().withPosition (menuPosition (core, controlId)));

    // The module and the control whose callback asked are on the stack
    // until the menu closes: nothing that frees them runs meanwhile.
    // Without an instance core (a host object on its own) the native presenter shows it.
    if (core == nullptr)
        return builder.IndexForResult (MenuPresenter().ShowModal (builder.CreateMenu(), options));

    const OxCore::ModalLoopScope modalLoop (*core);
    return builder.IndexForResult (core->GetServices().menus->ShowModal (builder.CreateMenu(), options));
}
