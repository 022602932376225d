#include "core/module/WidgetEntries.h"

#include "core/formats/Utf8Text.h"
#include "core/module/ModuleInterface.h"


namespace WidgetEntries
{
juce::String ModuleText (const char* text)
{
    return Utf8Text::FromModuleText (text);
}

juce::String ModuleFieldText (const char* field, size_t size)
{
    // A field the module filled to its end has no terminating zero: the
    // conversion reads at most its size.
    return Utf8Text::FromBytes (field, size);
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
