#include "core/container/ControlRegistry.h"

#include "widgets/OxComponent.h"

#include <juce_core/juce_core.h>

// Every atomic operation here is sequentially consistent: a reader counts
// itself and then checks the epoch, a change moves the epoch and then reads
// the counter, so at least one of the two sees the other (a reader that
// missed the move is waited for; one that saw it counts itself again in the
// other counter before it reads the list).

ControlRegistry::ControlRegistry()
    : current (new List())
{
}

ControlRegistry::~ControlRegistry()
{
    delete current.load();
}

//==============================================================================
ControlRegistry::ReadScope::ReadScope (const ControlRegistry& registry) noexcept
{
    for (;;)
    {
        const auto epoch = registry.epoch.load();
        auto& candidate = registry.readers[epoch & 1];
        ++candidate;

        if (registry.epoch.load() == epoch)
        {
            counter = &candidate;
            break;
        }

        // A change moved the epoch meanwhile: count under the new one.
        --candidate;
    }

    list = registry.current.load();
}

ControlRegistry::ReadScope::~ReadScope() noexcept
{
    --*counter;
}

//==============================================================================
void ControlRegistry::publish (std::unique_ptr<List> next)
{
    std::unique_ptr<List> previous (current.exchange (next.release()));

    // Readers from now on read the new list; the previous one goes once no
    // reader holds it.
    WaitForReaders();
}

void ControlRegistry::WaitForReaders()
{
    // Only the message thread changes the registry, and it never reads it
    // through a ReadScope, so it never waits for itself.
    jassert (OxComponent::IsMessageThread());

    // Readers from now on count in the other counter; those counted in this
    // one started before the call.
    const auto epochBefore = epoch.fetch_add (1);

    auto& counter = readers[epochBefore & 1];

    while (counter.load() != 0)
        juce::Thread::yield();
}

void ControlRegistry::Insert (OxComponent* control)
{
    const auto& list = Current();

    if (control == nullptr || IndexOf (list, control) >= 0)
        return;

    auto next = std::make_unique<List>();
    next->reserve (list.size() + 1);
    *next = list;
    next->insert (next->begin() + FirstIndexAfter (list, control->GetId()), control);
    publish (std::move (next));
}

bool ControlRegistry::Remove (const OxComponent* control)
{
    const auto& list = Current();
    const int index = control != nullptr ? IndexOf (list, control) : -1;

    if (index < 0)
        return false;

    auto next = std::make_unique<List> (list);
    next->erase (next->begin() + index);
    publish (std::move (next));
    return true;
}

ControlRegistry::List ControlRegistry::RemoveAll()
{
    auto removed = Current();

    if (! removed.empty())
        publish (std::make_unique<List>());

    return removed;
}

//==============================================================================
int ControlRegistry::FirstIndexAfter (const List& list, int id) noexcept
{
    int lo = 0, hi = (int) list.size();

    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;

        if (list[(size_t) mid]->GetId() <= id)
            lo = mid + 1;
        else
            hi = mid;
    }

    return lo;
}

OxComponent* ControlRegistry::FindById (const List& list, int id) noexcept
{
    int index = FirstIndexAfter (list, id);

    if (index == 0 || list[(size_t) index - 1]->GetId() != id)
        return nullptr;

    // The first of the controls with that id.
    --index;

    while (index > 0 && list[(size_t) index - 1]->GetId() == id)
        --index;

    return list[(size_t) index];
}

int ControlRegistry::IndexOf (const List& list, const OxComponent* control) noexcept
{
    // Controls with equal ids sit together; the one asked for is among them.
    for (int i = FirstIndexAfter (list, control->GetId()); --i >= 0;)
    {
        const auto* candidate = list[(size_t) i];

        if (candidate == control)
            return i;

        if (candidate->GetId() != control->GetId())
            break;
    }

    return -1;
}
