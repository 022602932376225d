#include "core/module/PanelChange.h"

#include "core/container/OxContainer.h"

void PanelChange::Run (OxContainer* container, std::function<void (OxContainer&)> change)
{
    if (container == nullptr || change == nullptr)
        return;

    if (OxComponent::IsMessageThread())
    {
        change (*container);
        return;
    }

    // The container is deleted on the message thread only, so the weak
    // reference answers reliably when the posted change runs there.
    juce::WeakReference<OxComponent> reference (container);

    juce::MessageManager::callAsync ([reference, change = std::move (change)]
    {
        if (auto* stillThere = reference.get())
            change (*static_cast<OxContainer*> (stillThere));
    });
}
