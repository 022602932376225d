#pragma once

#include <atomic>
#include <memory>
#include <vector>

class OxComponent;

/** The container's controls in id order, readable from any thread without
    waiting and without touching the heap.

    The list is never changed in place: every change copies it, publishes the
    copy and then waits until no reader can still be using the list it
    replaced, before freeing that list. A reader (ReadScope) counts itself in
    one of two counters for as long as it looks at a list; a change moves new
    readers to the other counter and waits for the first one to drain. So a
    control taken out of the list is out of every reader's hands once the
    change returns, and can be deleted at once.

    Readers hold a list only for a lookup and one short host call. Changes
    are made on the message thread only, never from inside a ReadScope (the
    change would wait for itself), and wait at most for the readers that were
    running when they started.
*/
class ControlRegistry
{
public:
    using List = std::vector<OxComponent*>;

    ControlRegistry();
    ~ControlRegistry();

    //==============================================================================
    /** Any thread but the message thread: holds the list current when it was
        made; the controls on it are not deleted while the scope lives. Never
        waits (a change in progress sends it to the other counter) and never
        allocates. */
    class ReadScope
    {
    public:
        explicit ReadScope (const ControlRegistry& registry) noexcept;
        ~ReadScope() noexcept;

        const List& Controls() const noexcept { return *list; }

    private:
        std::atomic<int>* counter = nullptr;
        const List* list = nullptr;

        ReadScope (const ReadScope&) = delete;
        ReadScope& operator= (const ReadScope&) = delete;
    };

    //==============================================================================
    /** The current list, for the thread that changes it (the message thread)
        and for a thread that holds the lock its owner takes around changes. */
    const List& Current() const noexcept { return *current.load(); }

    /** Message thread: inserts the control after every control whose id is
        not above its own; a control already listed is left as it is. */
    void Insert (OxComponent* control);

    /** Message thread: takes the control out; false when it was not listed. */
    bool Remove (const OxComponent* control);

    /** Message thread: empties the list and hands back what it held. */
    List RemoveAll();

    /** Message thread: returns once every reader that was running when it
        was called has finished. */
    void WaitForReaders();

    //==============================================================================
    // Searches of a list sorted by id.

    /** The first position after every control whose id is not above the id. */
    static int FirstIndexAfter (const List& list, int id) noexcept;

    /** The first control with the id, or null. */
    static OxComponent* FindById (const List& list, int id) noexcept;

    /** The position of this very control, or -1. */
    static int IndexOf (const List& list, const OxComponent* control) noexcept;

private:
    /** Makes the list current, waits until no reader holds the one it
        replaces, and frees that one. */
    void publish (std::unique_ptr<List> next);

    std::atomic<List*> current;
    std::atomic<unsigned> epoch { 0 };
    mutable std::atomic<int> readers[2] {};

    ControlRegistry (const ControlRegistry&) = delete;
    ControlRegistry& operator= (const ControlRegistry&) = delete;
};
