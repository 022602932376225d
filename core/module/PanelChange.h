#pragma once

#include <functional>

class OxContainer;

/** Changes of the module's panel that only the message thread may make.

    The module may call the host object's component-changing entries from any
    of its threads. Such a change runs at once on the message thread; from
    another thread it is posted there, carrying ids rather than pointers, and
    finds the container again when it runs. Once the container is gone the
    posted change does nothing; the change itself looks its controls up again,
    so a control deleted meanwhile is skipped.
*/
namespace PanelChange
{
/** Any thread. Nothing happens for a null container. */
void Run (OxContainer* container, std::function<void (OxContainer&)> change);
} // namespace PanelChange
