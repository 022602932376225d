#pragma once

#include "core/container/OxContainer.h"
#include "core/module/PanelChange.h"
#include "core/OxCore.h"

#include <cmath>
#include <cstddef>
#include <memory>

class ModuleControl;

/** What the host object's widget blocks share: making a control for a create
    entry, finding a widget of one kind by id, and reading the module's texts.

    An id that names no control, or a control of another kind, makes an entry
    do nothing (getters give their fallback). The widget found is held by weak
    reference for the call.
*/
namespace WidgetEntries
{
/** A module's zero-terminated UTF-8 text as a String (empty for null). The
    module keeps its text; the String is a copy. Any thread. */
juce::String ModuleText (const char* text);

/** The text of a fixed-size field of a module control object, up to its first
    zero byte or the end of the field. Any thread. */
juce::String ModuleFieldText (const char* field, size_t size);

/** A colour entry's four integers as 32-bit ARGB, each cut to its low
    8 bits. Any thread. */
constexpr juce::uint32 PackColour (int red, int green, int blue, int alpha) noexcept
{
    return ((juce::uint32) (alpha & 0xff) << 24) | ((juce::uint32) (red & 0xff) << 16)
         | ((juce::uint32) (green & 0xff) << 8) | (juce::uint32) (blue & 0xff);
}

/** Whether a create entry can make a control: on the message thread, with
    a container and a module control object. Any thread. */
bool CanCreateControl (OxCore* core, ModuleControl* moduleControl);

/** Message thread. A create entry's common part: binds the module control
    object to the new control, names it from the object's name and display
    name fields, registers it with the container, makes it visible and adds
    it as the container's last child (which then owns it). Returns the
    control's id, or -1 (the control deleted) without a module control object
    or a container, or when called off the message thread (a component is
    never made there). */
int AddCreatedControl (OxCore* core, std::unique_ptr<OxComponent> control, ModuleControl* moduleControl);

/** Any thread. Runs change (widget) on the message thread (at once there,
    otherwise posted, looking the id up again when it runs) when the id names
    a control of that kind. */
template <typename Widget, typename Function>
void ChangeWidget (OxCore* core, int id, Function change)
{
    PanelChange::Run (core != nullptr ? core->GetContainer() : nullptr, [id, change] (OxContainer& container)
    {
        const auto control = container.FindControlById (id);

        if (auto* widget = dynamic_cast<Widget*> (control.get()))
            change (*widget);
    });
}

/** Any thread, without waiting or allocating (so also the module's audio
    thread): the answer of read (widget) when the id names a control of that
    kind, which cannot go while read runs; otherwise the fallback. read must
    be short and must not add or delete controls. */
template <typename Widget, typename Result, typename Function>
Result ReadWidget (OxCore* core, int id, Result fallback, Function read)
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return fallback;

    auto result = fallback;

    container->WithControlById (id, [&result, &read] (OxComponent& control)
    {
        if (auto* widget = dynamic_cast<Widget*> (&control))
            result = read (*widget);
    });

    return result;
}

/** Any thread. ReadWidget for a number that may come out of a range without
    extent: a non-finite answer gives 0.0, as an unknown id does. */
template <typename Widget, typename Function>
double ReadFiniteNumber (OxCore* core, int id, Function read)
{
    const double answer = ReadWidget<Widget> (core, id, 0.0, read);
    return std::isfinite (answer) ? answer : 0.0;
}
} // namespace WidgetEntries
