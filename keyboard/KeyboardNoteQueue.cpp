#include "keyboard/KeyboardNoteQueue.h"

#include <algorithm>
#include <cmath>

namespace
{
// Places of the table, one block per kind that is never dropped.
constexpr int noteOffBase = 0;                        // 16 channels x 128 notes
constexpr int allNotesOffBase = noteOffBase + 16 * 128; // channels 0 (all) to 16
constexpr int keyReleasedBase = allNotesOffBase + 17;   // 128 notes
constexpr int keyPlayedBase = keyReleasedBase + 128;    // 128 notes

std::uint64_t velocityByte (float velocity) noexcept
{
    return (std::uint64_t) std::lround (std::clamp (velocity, 0.0f, 1.0f) * 127.0f);
}

std::size_t roundUpToPowerOfTwo (int value) noexcept
{
    std::size_t size = 2;

    while (size < (std::size_t) value)
        size <<= 1;

    return size;
}
} // namespace

KeyboardNoteQueue::KeyboardNoteQueue (int capacity)
    : cells (std::make_unique<Cell[]> (roundUpToPowerOfTwo (capacity))),
      mask (roundUpToPowerOfTwo (capacity) - 1),
      table (std::make_unique<std::atomic<std::uint64_t>[]> (tablePlaces))
{
    for (std::size_t i = 0; i <= mask; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);

    for (int i = 0; i < tablePlaces; ++i)
        table[(std::size_t) i].store (0, std::memory_order_relaxed);
}

KeyboardNoteQueue::~KeyboardNoteQueue() = default;

//==============================================================================
bool KeyboardNoteQueue::Push (Kind kind, int channel, int note, float velocity) noexcept
{
    // Every atomic operation on the ticket and the push counters is
    // sequentially consistent: TakeAll reads them to know that every push
    // below a ticket has finished (and is visible).
    Event event;
    event.ticket = nextTicket.fetch_add (1);
    event.kind = kind;
    event.channel = channel;
    event.note = note;
    event.velocity = velocity;

    const bool kept = pushEvent (event);
    finishedPushes.fetch_add (1);
    return kept;
}

bool KeyboardNoteQueue::pushEvent (const Event& event) noexcept
{
    if (tryPush (event))
        return true;

    if (event.kind == Kind::noteOn || tablePlaceOf (event) < 0)
        return false;

    keepInTable (event);
    return true;
}

int KeyboardNoteQueue::tablePlaceOf (const Event& event) noexcept
{
    const bool validNote = event.note >= 0 && event.note < 128;

    switch (event.kind)
    {
        case Kind::noteOff:
            return validNote && event.channel >= 1 && event.channel <= 16
                       ? noteOffBase + (event.channel - 1) * 128 + event.note : -1;
        case Kind::allNotesOff:
            return event.channel >= 0 && event.channel <= 16 ? allNotesOffBase + event.channel : -1;
        case Kind::keyReleased:
            return validNote ? keyReleasedBase + event.note : -1;
        case Kind::keyPlayed:
            return validNote ? keyPlayedBase + event.note : -1;
        case Kind::noteOn:
        default:
            return -1;
    }
}

void KeyboardNoteQueue::keepInTable (const Event& event) noexcept
{
    // A later event of the same kind and key replaces one still waiting: the
    // key ends up where the later one leaves it.
    table[(std::size_t) tablePlaceOf (event)].store ((event.ticket << 8) | velocityByte (event.velocity));
    tableUsed.store (true);
}

//==============================================================================
// A bounded ring for many producers (Dmitry Vyukov's design): each place
// carries a sequence number saying whose turn it is, so producers claim
// places with one compare-and-swap and never wait for each other.

bool KeyboardNoteQueue::tryPush (const Event& event) noexcept
{
    auto position = enqueuePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = cells[position & mask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.event = event;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false; // full
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

bool KeyboardNoteQueue::ringHeadReady() const noexcept
{
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    return cells[position & mask].sequence.load (std::memory_order_acquire) == position + 1;
}

bool KeyboardNoteQueue::tryPopBelow (std::uint64_t bound, Event& event) noexcept
{
    // The message thread is the only consumer.
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    auto& cell = cells[position & mask];

    if (cell.sequence.load (std::memory_order_acquire) != position + 1 || cell.event.ticket >= bound)
        return false;

    event = cell.event;
    dequeuePosition.store (position + 1, std::memory_order_relaxed);
    cell.sequence.store (position + mask + 1, std::memory_order_release);
    return true;
}

void KeyboardNoteQueue::TakeAll (std::vector<Event>& into)
{
    // Finished pushes first, then the tickets given: when every ticket given
    // belongs to a finished push, no push with a lower ticket is under way.
    const auto finished = finishedPushes.load();
    const auto bound = nextTicket.load();

    if (finished != bound - 1)
        return;

    // Pushes that began after the tickets were read have higher tickets and
    // lie behind in the ring; they wait for the next call.
    const auto first = into.size();
    Event event;

    while (tryPopBelow (bound, event))
        into.push_back (event);

    if (tableUsed.exchange (false))
    {
        bool left = false;

        for (int place = 0; place < tablePlaces; ++place)
        {
            auto& slot = table[(std::size_t) place];
            auto kept = slot.load();

            // A later event may replace the kept one at any moment.
            while (kept != 0 && (kept >> 8) < bound && ! slot.compare_exchange_weak (kept, 0))
            {
            }

            if (kept == 0)
                continue;

            if ((kept >> 8) >= bound)
            {
                left = true;
                continue;
            }

            Event e;
            e.ticket = kept >> 8;
            e.velocity = (float) (kept & 0xff) / 127.0f;

            if (place < allNotesOffBase)
            {
                e.kind = Kind::noteOff;
                e.channel = place / 128 + 1;
                e.note = place % 128;
            }
            else if (place < keyReleasedBase)
            {
                e.kind = Kind::allNotesOff;
                e.channel = place - allNotesOffBase;
            }
            else if (place < keyPlayedBase)
            {
                e.kind = Kind::keyReleased;
                e.note = place - keyReleasedBase;
            }
            else
            {
                e.kind = Kind::keyPlayed;
                e.note = place - keyPlayedBase;
            }

            into.push_back (e);
        }

        if (left)
            tableUsed.store (true);
    }

    std::sort (into.begin() + (std::ptrdiff_t) first, into.end(),
               [] (const Event& a, const Event& b) { return a.ticket < b.ticket; });
}

bool KeyboardNoteQueue::IsEmpty() const noexcept
{
    return finishedPushes.load() == nextTicket.load() - 1 && ! ringHeadReady() && ! tableUsed.load();
}
