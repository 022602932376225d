#include "core/module/WidgetEntries.h"

#include "core/module/ModuleInterface.h"

#include <cstring>

namespace WidgetEntries
{
juce::String ModuleText (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

juce::String ModuleFieldText (const char* field, size_t size)
{
    // A field the module filled to its end has no terminating zero.
    const auto length = strnlen (field, size);
    return juce::String::fromUTF8 (field, (int) length);
}

bool CanCreateControl (OxCore* core, ModuleControl* moduleControl)
{
    // A component is never made off the message thread.
    return moduleControl != nullptr && OxComponent::IsMessageThread()
        && core != nullptr && core->GetContainer() != nullptr;
}

int AddCreatedControl (OxCore* core, std::unique_ptr<OxComponent> control, ModuleControl* moduleControl)
{
    auto* component = control != nullptr ? control->GetComponent() : nullptr;

    if (component == nullptr || ! CanCreateControl (core, moduleControl))
        return -1;

    auto* container = core->GetContainer();

    control->SetModuleControl (moduleControl);
    control->SetName (ModuleFieldText (moduleControl->fields.name, sizeof (moduleControl->fields.name)));
    control->SetDisplayName (ModuleFieldText (moduleControl->fields.displayName, sizeof (moduleControl->fields.displayName)));

    // From here on the container owns it.
    auto* added = control.release();
    container->AddControl (added);
    container->addAndMakeVisible (component);
    return added->GetId();
}
} // namespace WidgetEntries
