// The keyboard note state: notes per channel, the count of accepted note-ons
// that gates note-off, all-notes-off per channel and for all, and the
// listener reports.

#include "keyboard/MyMidiKeyboardState.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// Plays short scripts of note-ons, note-offs and all-notes-off calls into a new keyboard state and
// compares the listener's reports, one channel's on/off bit and one note's count with what the
// case expects. The bit belongs to a channel and a note, while the count is kept per note over the
// channels together, so several cases pick a script where the two disagree. Two further tests
// cover channel masks with listener order, and four threads playing the same notes at once.
struct RecordingListener : public MyMidiKeyboardStateListener
{
    void handleNoteOn (MyMidiKeyboardState*, int channel, int note, float velocity) override
    {
        // 0.5f times 100 is exactly 50, so the cast drops nothing and the scripts can expect texts
        // such as "on 1 60 50".
        calls.push_back ("on " + std::to_string (channel) + " " + std::to_string (note) + " " + std::to_string ((int) (velocity * 100)));
    }

    void handleNoteOff (MyMidiKeyboardState*, int channel, int note, float) override
    {
        calls.push_back ("off " + std::to_string (channel) + " " + std::to_string (note));
    }

    std::vector<std::string> calls;
};

// One step of a script: 'n' note-on, 'f' note-off, 'a' all notes off (channel).
struct Step
{
    char kind;
    // An 'a' step ignores the note, and its channel 0 stands for every channel.
    int channel, note;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
    // After the script: (channel, note) -> on?, and the count of a note.
    int queryChannel, queryNote;
    bool on;
    int countNote, count;
};
} // namespace

TEST (KeyboardNoteState, ScriptsOfNotesGiveTheStateAndReportsExpected)
{
    // In the last case note 60 counts 3 after the note-ons; channel 2 was struck twice but is
    // reported off once, because a report follows the bit and not the count.
    const Case cases[] = {
        { "one note on", { { 'n', 1, 60 } }, { "on 1 60 50" }, 1, 60, true, 60, 1 },
        { "two note-ons then one note-off: the key is off, one count stays",
          { { 'n', 1, 60 }, { 'n', 1, 60 }, { 'f', 1, 60 } },
          { "on 1 60 50", "on 1 60 50", "off 1 60" }, 1, 60, false, 60, 1 },
        { "a second note-off after that finds the bit clear and is silent",
          { { 'n', 1, 60 }, { 'n', 1, 60 }, { 'f', 1, 60 }, { 'f', 1, 60 } },
          { "on 1 60 50", "on 1 60 50", "off 1 60" }, 1, 60, false, 60, 1 },
        { "channels are apart: a note-off on channel 2 leaves channel 1 on",
          { { 'n', 1, 60 }, { 'f', 2, 60 } }, { "on 1 60 50" }, 1, 60, true, 60, 1 },
        { "channel 2 is not on when only channel 1 is", { { 'n', 1, 60 } }, { "on 1 60 50" }, 2, 60, false, 60, 1 },
        { "a note-off for a note never on is silent", { { 'f', 1, 61 } }, {}, 1, 61, false, 61, 0 },
        { "note 128 does nothing", { { 'n', 1, 128 }, { 'f', 1, 128 } }, {}, 1, 128, false, 128, 0 },
        { "note -1 does nothing", { { 'n', 1, -1 } }, {}, 1, -1, false, -1, 0 },
        { "a channel outside 1..16 is counted and reported but sets no bit",
          { { 'n', 17, 64 } }, { "on 17 64 50" }, 1, 64, false, 64, 1 },
        { "all notes off on channel 1 releases only channel 1",
          { { 'n', 1, 60 }, { 'n', 2, 60 }, { 'a', 1, 0 } },
          { "on 1 60 50", "on 2 60 50", "off 1 60" }, 2, 60, true, 60, 1 },
        { "all notes off for every channel then releases channel 2 and clears the counts",
          { { 'n', 1, 60 }, { 'n', 2, 60 }, { 'n', 2, 60 }, { 'a', 1, 0 }, { 'a', 0, 0 } },
          { "on 1 60 50", "on 2 60 50", "on 2 60 50", "off 1 60", "off 2 60" }, 2, 60, false, 60, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MyMidiKeyboardState state;
        RecordingListener listener;
        state.addListener (&listener);

        for (const auto& step : c.steps)
        {
            if (step.kind == 'n')
                state.noteOn (step.channel, step.note, 0.5f);
            else if (step.kind == 'f')
                state.noteOff (step.channel, step.note, 0.0f);
            else
                state.allNotesOff (step.channel);
        }

        EXPECT_EQ (listener.calls, c.heard);
        EXPECT_EQ (state.isNoteOn (c.queryChannel, c.queryNote), c.on);
        EXPECT_EQ (state.getNoteCount (c.countNote), c.count);
        // The listener is destroyed before the state, being declared after it, so it is taken out
        // while both still live.
        state.removeListener (&listener);
    }
}

TEST (KeyboardNoteState, ChannelMasksAndListenersLastAddedFirst)
{
    MyMidiKeyboardState state;
    std::vector<int> order;

    struct Tagged : public MyMidiKeyboardStateListener
    {
        Tagged (std::vector<int>& o, int t) : out (o), tag (t) {}
        void handleNoteOn (MyMidiKeyboardState*, int, int, float) override { out.push_back (tag); }
        void handleNoteOff (MyMidiKeyboardState*, int, int, float) override {}
        std::vector<int>& out;
        int tag;
    } first (order, 1), second (order, 2);

    state.addListener (&first);
    state.addListener (&second);
    state.addListener (&first); // no duplicate
    state.noteOn (3, 40, 1.0f);

    // The repeated add of the first listener must neither give a third tag nor move it to the
    // front.
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));
    // Bit channel - 1 of the mask stands for a channel: channel 3 is 1 << 2 = 0x0004, and 0x0003
    // covers channels 1 and 2.
    EXPECT_TRUE (state.isNoteOnForChannels (0x0004, 40));
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, 40));
    EXPECT_FALSE (state.isNoteOnForChannels (0x0003, 40));
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 128));

    state.removeListener (&first);
    state.removeListener (&second);
}

TEST (KeyboardNoteState, NotesFromManyThreadsKeepTheCountsRight)
{
    MyMidiKeyboardState state;
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&state, t]
        {
            for (int i = 0; i < 2000; ++i)
            {
                // Each thread has a channel of its own, so no thread clears another's bit, but the
                // four share the counts of the same notes. An update lost between threads would
                // leave some count off zero.
                state.noteOn (t + 1, i % 128, 1.0f);
                state.noteOff (t + 1, i % 128, 0.0f);
            }
        });

    // The counts are read after the joins, when no thread can be between a note-on and its
    // note-off.
    for (auto& thread : threads)
        thread.join();

    for (int note = 0; note < 128; ++note)
    {
        EXPECT_EQ (state.getNoteCount (note), 0) << note;
        EXPECT_FALSE (state.isNoteOnForChannels (0xffff, note)) << note;
    }
}
