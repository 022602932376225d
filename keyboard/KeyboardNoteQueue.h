#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The notes an on-screen keyboard has still to apply and the key reports it
    has still to send, in the order they came.

    Any thread may add to it (the module's audio thread included): adding
    never waits and never allocates. The message thread alone takes from it.

    The ring has a fixed number of places. When it is full, a note-on is
    dropped; a note-off, an all-notes-off and the key reports of notes played
    on screen never are: they are kept in a table with one place per kind and
    key (channel and note, channel, or note), where a later one of the same
    kind and key replaces an earlier one still waiting. Everything
    carries a ticket from one counter, in the order the adding threads took
    them. TakeAll hands back, merged in ticket order, everything below the
    next ticket to be given, and only when no thread is adding at that
    moment: then nothing with a lower ticket can still arrive, and a note-off
    kept in the table comes after the note-on it ends even when that note-on
    went through the ring.
*/
class KeyboardNoteQueue
{
public:
    enum class Kind : std::uint8_t
    {
        noteOn,
        noteOff,
        allNotesOff, // channel 0: every channel
        keyPlayed,
        keyReleased
    };

    struct Event
    {
        std::uint64_t ticket = 0;
        Kind kind = Kind::noteOn;
        int channel = 0;
        int note = 0;
        float velocity = 0.0f;
    };

    /** Capacity is rounded up to a power of two. Message thread. */
    explicit KeyboardNoteQueue (int capacity);
    ~KeyboardNoteQueue();

    /** Any thread, lock-free, no allocation. Channel 1..16 (0..16 for an
        all-notes-off), note 0..127 and velocity 0..1 are the caller's to
        check. False when the event was dropped (only note-ons ever are). */
    bool Push (Kind kind, int channel, int note, float velocity) noexcept;

    /** The message thread: appends everything added so far to the list, in
        the order it was added. Takes nothing while another thread is in the
        middle of adding (what it adds could belong before what waits); the
        caller asks again later. */
    void TakeAll (std::vector<Event>& into);

    /** The message thread: nothing waits to be taken and no other thread is
        adding. */
    bool IsEmpty() const noexcept;

    /** Places in the ring, and in the table that keeps what is never dropped. */
    int GetCapacity() const noexcept { return (int) (mask + 1); }
    static constexpr int tablePlaces = 16 * 128 + 17 + 128 + 128;

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        Event event;
    };

    bool pushEvent (const Event& event) noexcept;
    bool tryPush (const Event& event) noexcept;
    bool tryPopBelow (std::uint64_t bound, Event& event) noexcept;
    bool ringHeadReady() const noexcept;
    void keepInTable (const Event& event) noexcept;
    static int tablePlaceOf (const Event& event) noexcept;

    std::unique_ptr<Cell[]> cells;
    std::size_t mask = 0;
    alignas (64) std::atomic<std::size_t> enqueuePosition { 0 };
    alignas (64) std::atomic<std::size_t> dequeuePosition { 0 };
    alignas (64) std::atomic<std::uint64_t> nextTicket { 1 };
    alignas (64) std::atomic<std::uint64_t> finishedPushes { 0 }; // Push calls that have returned

    // Ticket (upper 56 bits) and velocity byte (lower 8) of a kept event; 0: none.
    std::unique_ptr<std::atomic<std::uint64_t>[]> table;
    std::atomic<bool> tableUsed { false };

    KeyboardNoteQueue (const KeyboardNoteQueue&) = delete;
    KeyboardNoteQueue& operator= (const KeyboardNoteQueue&) = delete;
};
