// The on-screen keyboard's note queue: what it drops once its ring is full
// (note-ons only), what it keeps however full it is (note-offs, all-notes-
// offs, key reports), the order it hands everything back in, and many
// threads adding at once while another takes.

#include "keyboard/KeyboardNoteQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Kind = KeyboardNoteQueue::Kind;

// One Push of a case. The velocity is the same for all of them and is not compared there.
struct Added
{
    Kind kind;
    int channel, note;
};

// The names are indexed by the enumerator's value, so their order must match that of Kind; a kind
// added there needs a name here.
std::string describe (Kind kind, int channel, int note)
{
    const char* names[] = { "on", "off", "all-off", "played", "released" };
    return std::string (names[(int) kind]) + " " + std::to_string (channel) + "/" + std::to_string (note);
}

// Fields that mean nothing for a kind are written as 0: the channel of a key report and the note
// of an all-notes-off. That is why a keyPlayed pushed with channel 1 is expected as "played 0/50".
std::vector<std::string> describe (const std::vector<KeyboardNoteQueue::Event>& events)
{
    std::vector<std::string> texts;

    for (const auto& e : events)
        texts.push_back (describe (e.kind, e.kind == Kind::keyPlayed || e.kind == Kind::keyReleased ? 0 : e.channel,
                                   e.kind == Kind::allNotesOff ? 0 : e.note));

    return texts;
}
} // namespace

TEST (KeyboardNoteQueue, AFullRingDropsOnlyNoteOnsAndHandsEverythingBackInTheOrderItCame)
{
    struct Case
    {
        const char* what;
        std::vector<Added> added;
        // What Push returns for the entry of added at the same index, so both lists need the same
        // length.
        std::vector<bool> accepted;
        std::vector<std::string> taken;
    };

    // The ring holds four events. In the second case notes 60 to 63 fill it, so the note-ons for
    // 64 and 3/10 are refused while the four other kinds are still accepted: ten pushed, eight
    // taken. In the third, the second note-off for 5/70 replaces the first and takes its own later
    // place, so 6/70 comes out ahead of it; channel and note together make the key.
    const Case cases[] = {
        { "room for everything",
          { { Kind::noteOn, 1, 60 }, { Kind::keyPlayed, 1, 50 }, { Kind::noteOff, 1, 60 } },
          { true, true, true },
          { "on 1/60", "played 0/50", "off 1/60" } },
        { "past the ring's room a note-on is dropped, the others are kept in order",
          { { Kind::noteOn, 1, 60 }, { Kind::noteOn, 1, 61 }, { Kind::noteOn, 1, 62 }, { Kind::noteOn, 1, 63 },
            { Kind::noteOn, 1, 64 }, { Kind::noteOff, 1, 61 }, { Kind::keyPlayed, 1, 50 }, { Kind::allNotesOff, 2, 0 },
            { Kind::keyReleased, 1, 50 }, { Kind::noteOn, 3, 10 } },
          { true, true, true, true, false, true, true, true, true, false },
          { "on 1/60", "on 1/61", "on 1/62", "on 1/63", "off 1/61", "played 0/50", "all-off 2/0", "released 0/50" } },
        { "a later note-off of the same key replaces one still kept",
          { { Kind::noteOn, 1, 60 }, { Kind::noteOn, 1, 61 }, { Kind::noteOn, 1, 62 }, { Kind::noteOn, 1, 63 },
            { Kind::noteOff, 5, 70 }, { Kind::noteOff, 6, 70 }, { Kind::noteOff, 5, 70 }, { Kind::allNotesOff, 0, 0 } },
          { true, true, true, true, true, true, true, true },
          { "on 1/60", "on 1/61", "on 1/62", "on 1/63", "off 6/70", "off 5/70", "all-off 0/0" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KeyboardNoteQueue queue (4);
        ASSERT_EQ (queue.GetCapacity(), 4);
        EXPECT_TRUE (queue.IsEmpty());

        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ (queue.Push (c.added[i].kind, c.added[i].channel, c.added[i].note, 0.5f), c.accepted[i])
                << describe (c.added[i].kind, c.added[i].channel, c.added[i].note);

        EXPECT_FALSE (queue.IsEmpty());
        std::vector<KeyboardNoteQueue::Event> taken;
        queue.TakeAll (taken);
        EXPECT_EQ (describe (taken), c.taken);
        EXPECT_TRUE (queue.IsEmpty());

        // Emptied: the ring takes note-ons again.
        EXPECT_TRUE (queue.Push (Kind::noteOn, 1, 1, 1.0f));
        // Emptied first, so the comparison sees only the second take, whether or not TakeAll
        // clears the vector itself.
        taken.clear();
        queue.TakeAll (taken);
        EXPECT_EQ (describe (taken), std::vector<std::string> { "on 1/1" });
    }
}

// If a note-off kept aside were handed over late, it could follow a newer note-on of the same key
// and cut that note short. The second half plays this through: 62 ends in the first take and must
// still be on after the second.
TEST (KeyboardNoteQueue, ANoteOffKeptOutsideTheRingStillComesBeforeANoteOnAddedAfterIt)
{
    KeyboardNoteQueue queue (2);
    queue.Push (Kind::noteOn, 1, 60, 1.0f);
    queue.Push (Kind::noteOn, 1, 61, 1.0f);
    queue.Push (Kind::noteOff, 1, 60, 0.25f); // the ring is full: kept aside

    std::vector<KeyboardNoteQueue::Event> taken;
    queue.TakeAll (taken);
    ASSERT_EQ (taken.size(), 3u);
    // The tolerance is one step of 1/127, which leaves room for a velocity stored as a MIDI value.
    EXPECT_NEAR (taken[2].velocity, 0.25f, 1.0f / 127.0f);

    // Kept aside again, then the key is played again through the emptied ring.
    queue.Push (Kind::noteOn, 1, 62, 1.0f);
    queue.Push (Kind::noteOn, 1, 63, 1.0f);
    queue.Push (Kind::noteOff, 1, 62, 0.0f);
    taken.clear();
    std::vector<KeyboardNoteQueue::Event> first;
    queue.TakeAll (first);
    queue.Push (Kind::noteOn, 1, 62, 1.0f);
    queue.TakeAll (taken);
    EXPECT_EQ (describe (first), (std::vector<std::string> { "on 1/62", "on 1/63", "off 1/62" }));
    EXPECT_EQ (describe (taken), std::vector<std::string> { "on 1/62" });
}

TEST (KeyboardNoteQueue, ManyThreadsAddingWhileOneTakesLoseNoNoteOffAndKeepEachThreadsOrder)
{
    KeyboardNoteQueue queue (64);
    constexpr int producers = 4;
    constexpr int rounds = 20000;
    std::atomic<int> running { producers };
    std::vector<std::thread> threads;

    for (int p = 0; p < producers; ++p)
    {
        // The queue and the counter are shared by reference, but p is copied because the loop
        // changes it while the threads run.
        threads.emplace_back ([&queue, &running, p]
        {
            // Each thread plays and ends the notes of its own channel in turn.
            for (int round = 0; round < rounds; ++round)
            {
                // The results are ignored: with the ring full this note-on may be dropped, while
                // the note-off after it must get through.
                queue.Push (Kind::noteOn, p + 1, round % 128, 1.0f);
                queue.Push (Kind::noteOff, p + 1, round % 128, 0.0f);
            }

            // Comes after the thread's last Push, so a count of zero means that everything has
            // been added.
            --running;
        });
    }

    // The taker keeps, per channel and note, whether the last event left it on.
    bool on[producers][128] {};
    int offs[producers] {};
    std::vector<KeyboardNoteQueue::Event> taken;
    std::uint64_t lastTicket = 0;

    for (;;)
    {
        // Read before TakeAll, not after. Otherwise a thread could add its last events and finish
        // between the take and the check, and an empty take would end the loop with those events
        // still queued.
        const bool finished = running.load() == 0;
        taken.clear();
        queue.TakeAll (taken);

        for (const auto& e : taken)
        {
            // The channel is used as an array index below, so it is checked first.
            ASSERT_GE (e.channel, 1);
            ASSERT_LE (e.channel, producers);
            on[e.channel - 1][e.note] = e.kind == Kind::noteOn;

            if (e.kind == Kind::noteOff)
                ++offs[e.channel - 1];
        }

        // Within one take the tickets rise.
        for (size_t i = 1; i < taken.size(); ++i)
            ASSERT_LT (taken[i - 1].ticket, taken[i].ticket);

        if (! taken.empty())
            lastTicket = taken.back().ticket;

        // An empty take alone is not enough, since the producers may just be slow. The loop ends
        // when a take that began after all of them had finished brings nothing.
        if (finished && taken.empty())
            break;
    }

    for (auto& t : threads)
        t.join();

    // Each thread ends every note it plays, so no flag may remain set. With 20000 rounds over 128
    // notes each note is ended 156 or 157 times; even if those were folded together as far as
    // possible, one note-off per note remains, hence at least 128.
    for (int p = 0; p < producers; ++p)
    {
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE (on[p][note]) << "channel " << p + 1 << " note " << note << " was left on";

        // A note-off is only ever folded into a later one of the same key.
        EXPECT_GE (offs[p], 128);
    }

    EXPECT_GT (lastTicket, 0u);
}
