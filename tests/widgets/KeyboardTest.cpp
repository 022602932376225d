// The on-screen keyboard widget and its host entries (123 to 143, 201, 202):
// creation, the note range rule, notes the module queues (from any thread)
// lighting the keys and coming back as module messages, keys played with
// the mouse reported to the module and, with the processor as MIDI-out sink,
// reaching the audio thread as MIDI without heap work there.
//
// Keyboards are made through the host object of a real processor with a
// module object made here that records its messages and the MIDI of every
// block it processes.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "keyboard/OxKeyboard.h"
#include "demo-engine/PanelLayout.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
/** Records its messages (code and integers) and, without heap work, the MIDI
    of every block it processes. */
class RecordingModule : public NeutralModule
{
public:
    // One recorded message. The double and the pointer that come with a message are not kept, so a
    // test cannot check them here.
    struct MessageCall
    {
        ModuleControl* control;
        int code, a, b, c;
    };

    // Records a message first and calls the hook second, so a hook that looks at Messages()
    // already finds the message it is told about. The codes let through are 39 to 42; others
    // return before the lock and the hook.
    void* Message (ModuleControl* control, int code, double, int a, int b, int c, void*) override
    {
        // Only the keyboard's messages.
        if (code < 39 || code > 42)
            return nullptr;

        {
            // The inner scope ends before the hook runs. Two tests block in the hook while another
            // thread works, and this lock must not be held during that wait.
            const juce::ScopedLock sl (lock);
            messages.push_back ({ control, code, a, b, c });
        }

        if (onMessage)
            onMessage (code);

        return nullptr;
    }

    // Copies the block's three-byte events into a fixed array. It takes no lock and grows no
    // container, because one test counts the heap calls made while a block is processed.
    void Process (int, juce::MidiBuffer* midi, int) override
    {
        if (midi == nullptr)
            return;

        for (const auto metadata : *midi)
        {
            // Load here and store below are two steps, which is enough as long as one thread at a
            // time processes blocks.
            const int index = midiCount.load();

            // Events of another length are skipped, and once 256 are stored further ones are
            // dropped until Clear() resets the count.
            if (index < (int) midiEvents.size() && metadata.numBytes == 3)
            {
                midiEvents[(size_t) index] = { metadata.data[0], metadata.data[1], metadata.data[2] };
                // The count goes up after the slot is written, so a thread that reads the count
                // finds every event below it complete.
                midiCount = index + 1;
            }
        }
    }

    // Returns a copy made under the lock, so callers can walk it while further messages are being
    // added. Two calls may give different lists; take one copy when several checks must agree.
    std::vector<MessageCall> Messages() const
    {
        const juce::ScopedLock sl (lock);
        return messages;
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;

        for (const auto& m : Messages())
            codes.push_back (m.code);

        return codes;
    }

    // Resets the MIDI count but leaves the old bytes in the array; entries at or above midiCount
    // mean nothing. Call it while no block is running, as Process() could otherwise store its own
    // count over the reset.
    void Clear()
    {
        const juce::ScopedLock sl (lock);
        messages.clear();
        midiCount = 0;
    }

    // Called after a message is recorded, on the thread that delivers it. Tests whose hook
    // captures locals by reference set it back to nullptr before those locals go away.
    std::function<void (int)> onMessage;
    // The first midiCount entries are valid, each holding status byte, note and velocity for a
    // note event.
    std::array<std::array<juce::uint8, 3>, 256> midiEvents {};
    std::atomic<int> midiCount { 0 };

private:
    // Guards the message list; the MIDI array and its count are not covered by it.
    juce::CriticalSection lock;
    std::vector<MessageCall> messages;
};

// Fixture with a real processor whose core points at the recording module below. Members are
// destroyed in reverse order, so the module goes before the processor and has to be detached
// first, which TearDown() does.
class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        // A failed assertion here ends the set-up and the test body is skipped, but TearDown()
        // still runs; core is already set by then.
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        // The core gets a plain pointer to a member of this fixture, put in place before the
        // processor is prepared and runs its first block.
        core->module = &module;
        processor->prepareToPlay (48000.0, blockSize);
    }

    void TearDown() override
    {
        // Must happen while both objects are alive: the module member is destroyed before the
        // processor and would leave the core with a dangling pointer.
        core->module = nullptr;
    }

    // Creates a keyboard through the host and looks it up by the id it returns. Gives nullptr when
    // that id does not lead to an OxKeyboard, so callers assert on the result before using it.
    OxKeyboard* make (int orientation = 0)
    {
        const int id = host->CreateKeyboard (&control, orientation);
        auto* keyboard = dynamic_cast<OxKeyboard*> (container->FindControlById (id).get());

        // The mouse tests rely on this size: a click at y = 90 is 90 of 100 pixels down the key.
        if (keyboard != nullptr)
            keyboard->setBounds (0, 0, 300, 100);

        return keyboard;
    }

    /** One block on this thread; the MIDI the module saw is recorded. */
    void runBlock()
    {
        // Both are emptied first, so any MIDI the module records in this block was added by the
        // processor itself.
        buffer.clear();
        midi.clear();
        processor->processBlock (buffer, midi);
    }

    static constexpr int blockSize = 256;
    // Declared before the processor, so the temporary home is there before the processor is made
    // and outlives it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // The three pointers below are borrowed from the processor and are valid as long as it lives.
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    RecordingModule module;
    RecordingModuleControl control { "keys", "Keys" };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

/** Runs the call on a thread of its own and waits up to 5 s for it: true when
    it returned. A call that stays blocked is left to finish by itself later
    (the thread is detached), so a lock held too long fails the test instead
    of hanging it. */
template <typename Function>
bool returnsFromAnotherThread (Function call)
{
    // Shared with the thread because the wait can time out: this function then returns while the
    // thread still runs and will signal the event later. The callable is copied into the thread
    // for the same reason.
    auto done = std::make_shared<juce::WaitableEvent>();
    std::thread ([done, call] { call(); done->signal(); }).detach();
    return done->wait (5000);
}

// The first two codes report keys played on screen, the last two notes the module queued, sent
// once they are applied. In the integers, a is the note; for queued notes b is the velocity from 0
// to 127 and c the channel from 1 to 16.
constexpr int keyPlayed = 39, keyReleased = 40, queuedOnApplied = 41, queuedOffApplied = 42;
} // namespace

// The widget takes its names from the control object and wraps an inner keyboard component that
// fills it. Keyboard focus belongs to that inner component, not to the widget around it.
TEST_F (KeyboardTest, CreatingAKeyboardRegistersItNamedByItsControlObject)
{
    auto* keyboard = make (2);
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->GetName(), "keys");
    EXPECT_EQ (keyboard->GetDisplayName(), "Keys");
    EXPECT_EQ (keyboard->GetModuleControl(), &control);
    EXPECT_EQ (keyboard->GetSkinType(), "keyboard");
    EXPECT_TRUE (keyboard->isVisible());
    EXPECT_EQ (keyboard->getParentComponent(), container);
    EXPECT_EQ (keyboard->GetKeyboard().getOrientation(), 2);
    EXPECT_EQ (keyboard->GetKeyboard().getBounds(), keyboard->getLocalBounds());
    EXPECT_EQ (keyboard->GetKeyboard().getNumKeyMappings(), 0) << "no computer keys until the module maps some";
    EXPECT_FALSE (keyboard->getWantsKeyboardFocus());
    EXPECT_TRUE (keyboard->GetKeyboard().getWantsKeyboardFocus());

    // Without a control object no keyboard is made and the id returned is -1.
    EXPECT_EQ (host->CreateKeyboard (nullptr, 0), -1);
}

// Tries an id that belongs to a control of another type and one that belongs to nothing. Both must
// be ignored by the entries that act, and answered with false or 0 by those that ask.
TEST_F (KeyboardTest, EntriesOnAnIdThatNamesNoKeyboardDoNothing)
{
    auto other = std::make_unique<TestControl> (core);
    const int otherId = other->GetId();
    container->AddControl (other.get());

    for (int id : { otherId, 999999 })
    {
        host->KeyboardNoteOn (id, 1, 60, 1.0f);
        host->KeyboardAllNotesOff (id, 0);
        host->FeedKeyboardMidi (id, &midi);
        host->SetKeyboardNoteRange (id, 10, 20);
        EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 60));
        EXPECT_EQ (host->GetKeyboardMiddleCOctave (id), 0);
    }

    // The test owns this control, so it has to leave the container before the unique_ptr destroys
    // it.
    container->RemoveControl (other.get());
}

TEST_F (KeyboardTest, TheNoteRangeRule)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);

    // The lowest note is kept within 0..126 and the highest within lowest + 1..127, so at least
    // two notes remain. For 127..127 the lowest becomes 126 and the highest stays 127; for 70..50
    // the highest is raised to 71.
    const struct Case { int lowest, highest, wantLow, wantHigh; } cases[] = {
        { 0, 127, 0, 127 }, { 60, 60, 60, 61 }, { 127, 127, 126, 127 }, { -5, 200, 0, 127 },
        { 70, 50, 70, 71 }, { 36, 96, 36, 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.lowest) + ".." + std::to_string (c.highest));
        host->SetKeyboardNoteRange (keyboard->GetId(), c.lowest, c.highest);
        // One call sets both the filter for incoming notes and the range of keys shown, and the
        // two must agree.
        EXPECT_EQ (keyboard->GetLowestIncomingNote(), c.wantLow);
        EXPECT_EQ (keyboard->GetHighestIncomingNote(), c.wantHigh);
        EXPECT_EQ (keyboard->GetKeyboard().getRangeStart(), c.wantLow);
        EXPECT_EQ (keyboard->GetKeyboard().getRangeEnd(), c.wantHigh);
    }
}

// Five events go in and three messages come out: note 60 on, note 62 on, note 62 off. Note 30 is
// below the range and the controller is not a note, so neither is queued.
TEST_F (KeyboardTest, FedMidiQueuesOnlyNotesInRangeAndVelocityZeroIsANoteOff)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    host->SetKeyboardNoteRange (id, 36, 96);

    juce::MidiBuffer fed;
    fed.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 100), 0);  // below the range
    fed.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 1);
    fed.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 2);         // not a note
    fed.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 90), 3);
    fed.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 0), 4);    // velocity 0: note-off
    host->FeedKeyboardMidi (id, &fed);
    // A null buffer must be accepted and add nothing to the queue.
    host->FeedKeyboardMidi (id, nullptr);

    // Feeding only queues the notes. They are applied, and the module is told, while the message
    // thread runs its loop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() >= 3; }));
    const auto messages = module.Messages();
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_EQ (messages[0].code, queuedOnApplied);
    EXPECT_EQ (messages[0].a, 60);
    // The velocity comes back on the 0..127 scale exactly as it was fed.
    EXPECT_EQ (messages[0].b, 100);
    EXPECT_EQ (messages[0].c, 3);
    EXPECT_EQ (messages[0].control, &control);
    EXPECT_EQ (messages[1].code, queuedOnApplied);
    EXPECT_EQ (messages[2].code, queuedOffApplied);
    EXPECT_EQ (messages[2].a, 62);
    EXPECT_TRUE (host->IsKeyboardNoteOn (id, 3, 60));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 3, 62));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 30));
}

TEST_F (KeyboardTest, ModuleNotesFromAnotherThreadLightTheKeysAndAreNotPlayedBack)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    // With a sink in place, a module note mistaken for a played key would turn up as MIDI in the
    // next block, so the zero count further down means something.
    keyboard->SetMidiOutSink (processor.get());
    const int id = keyboard->GetId();
    host->SetKeyboardNoteRange (id, 48, 71);
    host->SetKeyboardScrollButtonsVisible (id, false);

    // Key-down overlay opaque red, everything else plain.
    host->SetKeyboardColours (id, 0xffffffff, 0xff000000, 0x00000000, 0x00000000, 0xffff0000,
                              0xff000000, 0xffffffff, 0xff808080, 0xff000000, 0x00000000);

    // After the join the note is merely queued; the key lights once messages are pumped below.
    std::thread moduleThread ([&] { host->KeyboardNoteOn (id, 2, 60, 0.5f); });
    moduleThread.join();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return host->IsKeyboardNoteOn (id, 2, 60); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.Messages().empty(); }));
    EXPECT_EQ (module.Codes(), (std::vector<int> { queuedOnApplied })) << "no key-played message";

    runBlock();
    EXPECT_EQ (module.midiCount.load(), 0) << "a module note is not sent back as MIDI";

    // The key shows pressed once the keyboard's timer has seen the change.
    pumpMessagesFor (120);
    const auto keyArea = keyboard->GetKeyboard().getRectangleForKey (60);
    const auto snapshot = keyboard->GetKeyboard().createComponentSnapshot (keyboard->GetKeyboard().getLocalBounds());
    // Centre of the key and 20 pixels above its bottom edge: note 60 is a white key, and this spot
    // lies below the shorter black keys beside it.
    const auto pixel = snapshot.getPixelAt ((int) keyArea.getCentreX(), (int) keyArea.getBottom() - 20);
    // Red key-down overlay under the half-transparent orange of a held note; white when up.
    EXPECT_GT (pixel.getRed(), 200);
    EXPECT_LT (pixel.getGreen(), 120) << "the key is drawn down";
    EXPECT_LT (pixel.getBlue(), 60);

    // Channel 0 means every channel. Nothing is pumped between this call and the check, so a
    // release made on the message thread has to show at once.
    host->KeyboardAllNotesOff (id, 0);
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 2, 60));
}

TEST_F (KeyboardTest, TheEntriesAModuleCallsFromItsAudioThreadNeverWaitForTheContainersLock)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);

    // The message thread holds the container's lock (as while it saves or
    // changes the panel); the module's audio thread must not wait for it.
    const juce::ScopedLock heldByTheMessageThread (*container);

    // The notes are captured by copy, so a call still blocked after the timeout does not read a
    // local that has gone.
    EXPECT_TRUE (returnsFromAnotherThread ([this, id, notes]
    {
        host->FeedKeyboardMidi (id, &notes);
        host->IsKeyboardNoteOn (id, 1, 60);
        host->KeyboardNoteOn (id, 1, 62, 0.5f);
        host->KeyboardNoteOff (id, 1, 62, 0.0f);
        host->KeyboardAllNotesOff (id, 1);
        host->GetKeyboardMiddleCOctave (id);
    })) << "an entry waited for the container's lock";
}

// No MIDI sink is set here, in contrast to the next test: the click must produce messages 39 and
// 40 and no MIDI in the block that follows.
TEST_F (KeyboardTest, ClickingAModuleKeyboardReportsToTheModuleOnlyAndNothingToTheProcessor)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    host->SetKeyboardNoteRange (id, 48, 71);
    // Without the scroll buttons the keys start at the left edge, which the fixed mouse position
    // below depends on.
    host->SetKeyboardScrollButtonsVisible (id, false);

    FakeMouse mouse (keyboard->GetKeyboard());
    keyboard->GetKeyboard().setVisible (true);
    container->setBounds (0, 0, 400, 200);
    container->setVisible (true);
    // Gives the panel a window, so the keys count as showing while the mouse acts on them; it is
    // taken off again before the results are checked.
    container->addToDesktop (0);

    // With the range starting at 48, x = 22 falls on the second white key, note 50.
    mouse.press ({ 22.0f, 90.0f });
    // The press is waited for before the release is sent, so the two reports cannot be mixed up.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() == 1; }));
    mouse.release ({ 22.0f, 90.0f });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() == 2; }));
    container->removeFromDesktop();

    const auto messages = module.Messages();
    EXPECT_EQ (messages[0].code, keyPlayed);
    EXPECT_EQ (messages[0].a, 50);
    EXPECT_EQ (messages[1].code, keyReleased);
    EXPECT_EQ (messages[1].a, 50);

    runBlock();
    EXPECT_EQ (module.midiCount.load(), 0);
}

// A second thread plays the audio thread and runs a block each time one is asked for, while this
// thread presses keys and pumps messages. Until that thread is joined, the buffer and the MIDI
// buffer belong to it.
TEST_F (KeyboardTest, MousePressesReachTheAudioThreadAsMidiWithoutHeapWork)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    keyboard->SetMidiOutSink (processor.get());
    const int id = keyboard->GetId();
    host->SetKeyboardNoteRange (id, 48, 71);
    host->SetKeyboardScrollButtonsVisible (id, false);
    container->setBounds (0, 0, 400, 200);
    container->setVisible (true);
    container->addToDesktop (0);

    FakeMouse mouse (keyboard->GetKeyboard());
    // Reserves room up front, so events added during a block do not make the buffer grow on the
    // audio thread. Clearing a MidiBuffer keeps its storage.
    midi.ensureSize (4096);

    // The audio thread: a block whenever asked, counting its heap work after a warm-up.
    std::atomic<int> blocksWanted { 0 }, blocksDone { 0 };
    std::atomic<long> heapCalls { 0 };
    std::atomic<bool> stop { false };
    std::thread audioThread ([&]
    {
        int done = 0;

        while (! stop)
        {
            if (done >= blocksWanted.load())
            {
                std::this_thread::yield();
                continue;
            }

            // Created after the idle check, so it spans the work of a single block, including the
            // clearing of its buffers.
            ScopedAllocationCount count;
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);

            // The first ten blocks, numbered 0 to 9, may allocate while things settle. They match
            // the blocks (10) call made before any key is pressed.
            if (done >= 10)
                heapCalls += count.allocations() + count.frees();

            // Published after the block has finished, so whoever sees the new number can rely on
            // the module having processed that block.
            blocksDone = ++done;
        }
    });

    // Asks for n more blocks and pumps messages until they are done. After the first call for 10,
    // a call for 2 sets the target to 12.
    const auto blocks = [&] (int n)
    {
        blocksWanted += n;
        const int target = blocksWanted.load();
        return pumpMessagesUntil ([&] { return blocksDone.load() >= target; });
    };

    ASSERT_TRUE (blocks (10));

    // Pressed at the very back edge of the key: the mouse-position factor is 0,
    // yet the note-on carries velocity 1, not 0 (which would be a note-off).
    for (int round = 0; round < 20; ++round)
    {
        // At y = 0 the point lies between the black keys, so the press still lands on note 50.
        mouse.press ({ 22.0f, 0.0f });
        ASSERT_TRUE (blocks (2));
        mouse.release ({ 22.0f, 0.0f });
        ASSERT_TRUE (blocks (2));
    }

    mouse.press ({ 22.0f, 90.0f });
    ASSERT_TRUE (blocks (2));
    mouse.release ({ 22.0f, 90.0f });
    ASSERT_TRUE (blocks (2));

    stop = true;
    // Joined before the recorded MIDI and the heap count are read, so nothing is still writing to
    // them.
    audioThread.join();
    container->removeFromDesktop();

    // Twenty rounds give 40 events, a note-on and a note-off each, and the last press and release
    // add two.
    ASSERT_EQ (module.midiCount.load(), 42);

    for (int i = 0; i < 40; i += 2)
    {
        // 0x90 and 0x80 are note-on and note-off on channel 1.
        EXPECT_EQ (module.midiEvents[(size_t) i][0], 0x90);
        EXPECT_EQ (module.midiEvents[(size_t) i][1], 50);
        EXPECT_EQ (module.midiEvents[(size_t) i][2], 1) << "a note-on's velocity is at least 1";
        EXPECT_EQ (module.midiEvents[(size_t) i + 1][0], 0x80);
        EXPECT_EQ (module.midiEvents[(size_t) i + 1][1], 50);
    }

    EXPECT_EQ (module.midiEvents[40][0], 0x90);
    // 0.9 of 127 is 114.3, sent as 114.
    EXPECT_EQ (module.midiEvents[40][2], 114) << "pressed 90 of 100 pixels down the key: 0.9 of full velocity";
    EXPECT_EQ (module.midiEvents[41][0], 0x80);

    // Where allocations cannot be counted, a zero would prove nothing, so the check is left out.
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (heapCalls.load(), 0) << "the audio thread made heap calls";
    }
}

// Note 60 is applied and reported as 41; the hook has another thread queue its note-off and waits
// for that call. If the drain held the keyboard's lock while calling the module, that thread would
// be stuck until the hook's wait timed out.
TEST_F (KeyboardTest, TheDrainCallsTheModuleOutsideTheKeyboardsLock)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();

    // While told of an applied note, the module queues another from its own
    // thread and waits for that call to return.
    std::atomic<bool> queuedFromOtherThread { false };
    module.onMessage = [&] (int code)
    {
        // Other codes pass through, and once the flag is set a further note-on would not start
        // another thread.
        if (code != queuedOnApplied || queuedFromOtherThread)
            return;

        auto* h = host;
        // The host pointer and the id are captured by value, as the thread may outlive this scope
        // if the call blocks.
        queuedFromOtherThread = returnsFromAnotherThread ([h, id] { h->KeyboardNoteOff (id, 1, 60, 0.0f); });
    };

    host->KeyboardNoteOn (id, 1, 60, 1.0f);
    // 15 seconds leave room for the hook's own wait of up to 5, so a held lock shows as a failed
    // expectation rather than as this wait running out.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Codes().size() >= 2; }, 15000));
    module.onMessage = nullptr;
    // Gives a surplus message time to arrive before the list is compared exactly.
    pumpMessagesFor (100);

    EXPECT_TRUE (queuedFromOtherThread.load()) << "the other thread waited for the keyboard's lock";
    EXPECT_EQ (module.Codes(), (std::vector<int> { queuedOnApplied, queuedOffApplied }));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 60));
}

// The same idea for the lock of the note state: the report of a played key must reach the module
// after that lock is released, or the module's other thread could not release notes while the
// module handles the report.
TEST_F (KeyboardTest, KeyReportsReachTheModuleOutsideTheNoteStatesLock)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();

    // Told of a played key, the module releases notes from its own thread
    // (as its audio thread may, holding the module lock) and waits.
    std::atomic<bool> releasedFromOtherThread { false };
    module.onMessage = [&] (int code)
    {
        if (code != keyPlayed)
            return;

        auto* h = host;
        releasedFromOtherThread = returnsFromAnotherThread ([h, id] { h->KeyboardAllNotesOff (id, 0); });
    };

    // Changes the note state directly instead of going through the module's queue, so it is
    // reported as 39 and not as 41.
    keyboard->GetState().noteOn (1, 64, 1.0f); // as a key played on screen
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.Messages().empty(); }, 15000));
    module.onMessage = nullptr;
    pumpMessagesFor (100);

    EXPECT_TRUE (releasedFromOtherThread.load()) << "the other thread waited for the note state's lock";
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 64));
}

TEST_F (KeyboardTest, ChannelsNotesAndVelocitiesAreCheckedWhereTheModuleHandsThemOver)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    auto& keys = keyboard->GetKeyboard();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    // A module counting channels from 0, channels past 16, notes outside
    // 0..127 and a velocity that is no number: refused, note-offs included.
    const struct Refused { int channel, note; float velocity; } refused[] = {
        { 0, 60, 1.0f }, { 17, 60, 1.0f }, { -1, 60, 1.0f }, { 256, 60, 1.0f },
        { 1, 128, 1.0f }, { 1, -1, 1.0f }, { 1, 60, notANumber },
    };

    for (const auto& r : refused)
        host->KeyboardNoteOn (id, r.channel, r.note, r.velocity);

    for (const auto& r : refused)
        if (! std::isnan (r.velocity))
            host->KeyboardNoteOff (id, r.channel, r.note, 0.0f);

    // Then notes the entries take: velocities kept within 0..1, a note-off
    // whose velocity is no number taken as 0.
    host->KeyboardNoteOn (id, 1, 61, 5.0f);
    // Minus infinity is limited to 0, yet this remains a note-on and is reported as 41 with
    // velocity 0. That differs from fed MIDI, where a note-on with velocity 0 counts as a
    // note-off.
    host->KeyboardNoteOn (id, 16, 62, -infinity);
    host->KeyboardNoteOff (id, 16, 62, notANumber);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() >= 3; }));
    // The wait above ends at three messages; the extra time lets a refused note show up as a
    // fourth.
    pumpMessagesFor (50);

    const auto messages = module.Messages();
    ASSERT_EQ (messages.size(), 3u) << "nothing of the refused notes reaches the module";
    EXPECT_EQ (messages[0].code, queuedOnApplied);
    EXPECT_EQ (messages[0].a, 61);
    EXPECT_EQ (messages[0].b, 127);
    EXPECT_EQ (messages[0].c, 1);
    EXPECT_EQ (messages[1].code, queuedOnApplied);
    EXPECT_EQ (messages[1].b, 0);
    EXPECT_EQ (messages[1].c, 16);
    EXPECT_EQ (messages[2].code, queuedOffApplied);
    EXPECT_EQ (messages[2].a, 62);
    EXPECT_EQ (messages[2].b, 0);

    // Note 62 was played and ended, so 61 on channel 1 is what remains.
    EXPECT_EQ (keys.GetNumHeldNotes(), 1) << "only note 61 is held";
    EXPECT_TRUE (keys.IsNoteHeld (1, 61));
    EXPECT_EQ (keyboard->GetState().getNoteCount (60), 0);

    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_FALSE (host->IsKeyboardNoteOn (id, channel, 60)) << channel;

    // A real channel-1 note lights its key and goes out again.
    module.Clear();
    host->KeyboardNoteOn (id, 1, 60, 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host->IsKeyboardNoteOn (id, 1, 60); }));
    EXPECT_TRUE (keys.IsNoteNumberHeld (60));
    host->KeyboardNoteOff (id, 1, 60, 0.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() >= 2; }));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 60));
    EXPECT_FALSE (keys.IsNoteNumberHeld (60));

    // All notes off: a channel past 16 releases nothing, one below 1 every channel.
    host->KeyboardAllNotesOff (id, 17);
    // Nothing should happen, so there is no condition to wait for; the time gives a wrong release
    // the chance to appear.
    pumpMessagesFor (50);
    EXPECT_TRUE (host->IsKeyboardNoteOn (id, 1, 61));
    host->KeyboardAllNotesOff (id, -3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! host->IsKeyboardNoteOn (id, 1, 61); }));
    EXPECT_EQ (keys.GetNumHeldNotes(), 0);
}

// When the queue is full, note-ons may be lost but whatever ends a note may not, or keys would
// stay lit. The test overfills the queue while it cannot drain, then checks which entries got
// through and in what order.
TEST_F (KeyboardTest, NoteOffsAndTheUsersKeyReportsAreNeverDroppedWhenTheQueueIsFull)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    host->SetKeyboardNoteRange (id, 48, 71);
    host->SetKeyboardScrollButtonsVisible (id, false);
    container->setBounds (0, 0, 400, 200);
    container->setVisible (true);
    container->addToDesktop (0);

    // The user holds a key; the module holds a note of its own.
    FakeMouse mouse (keyboard->GetKeyboard());
    mouse.press ({ 22.0f, 90.0f });
    host->KeyboardNoteOn (id, 2, 64, 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Messages().size() == 2; }));
    ASSERT_EQ (module.Codes(), (std::vector<int> { keyPlayed, queuedOnApplied }));
    ASSERT_TRUE (host->IsKeyboardNoteOn (id, 2, 64));
    // From here on the recorded messages come from the overfilled queue and the key's release.
    module.Clear();

    // The module's thread fills the queue (the message thread is busy), then
    // ends its note, releases channel 3 and plays one note too many.
    std::thread ([&]
    {
        // The last 50 of these note-ons find no room. The remainder keeps every note within
        // 0..127; a note outside would be refused instead of taking a place.
        for (int i = 0; i < OxKeyboard::queueCapacity + 50; ++i)
            host->KeyboardNoteOn (id, 3, i % 128, 0.5f);

        // This note-off and the all-notes-off after it must be kept although the queue is full;
        // the note-on on channel 4 may be dropped.
        host->KeyboardNoteOff (id, 2, 64, 0.0f);
        host->KeyboardAllNotesOff (id, 3);
        host->KeyboardNoteOn (id, 4, 70, 1.0f);
    }).join();

    // The user lets go of the key while the queue is still full.
    mouse.release ({ 22.0f, 90.0f });
    container->removeFromDesktop();

    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        // One copy of the codes serves both searches, so they look at the same list.
        const auto codes = module.Codes();
        return std::find (codes.begin(), codes.end(), keyReleased) != codes.end()
            && std::find (codes.begin(), codes.end(), queuedOffApplied) != codes.end();
    })) << "the key's release or the module's note-off was dropped";
    pumpMessagesFor (50);

    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 2, 64));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 4, 70)) << "the note-on past the queue's room is dropped";

    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (host->IsKeyboardNoteOn (id, 3, note)) << "the all-notes-off came after the notes it ends";

    EXPECT_FALSE (keyboard->GetKeyboard().IsNoteNumberHeld (50));

    // In order: the module's notes as far as they fit, its note-off, then the key.
    const auto messages = module.Messages();
    // An index of -1 means the message has not been seen yet.
    int noteOns = 0, offAt = -1, releaseAt = -1;

    for (int i = 0; i < (int) messages.size(); ++i)
    {
        if (messages[(size_t) i].code == queuedOnApplied)
        {
            ++noteOns;
            // The surviving note-ons are those of channel 3; one from channel 4 would mean the
            // surplus note got in.
            EXPECT_EQ (messages[(size_t) i].c, 3);
            EXPECT_LT (offAt, 0) << "a note-on after the note-off";
        }
        else if (messages[(size_t) i].code == queuedOffApplied)
        {
            offAt = i;
        }
        else if (messages[(size_t) i].code == keyReleased && messages[(size_t) i].a == 50)
        {
            releaseAt = i;
        }
    }

    // Exactly as many note-ons as the queue holds: none of the first ones lost and none of the 50
    // surplus ones let in.
    EXPECT_EQ (noteOns, OxKeyboard::queueCapacity);
    EXPECT_GT (offAt, 0);
    // The user let go after the module's thread had finished, so this report comes last.
    EXPECT_GT (releaseAt, offAt);
}

// The threads outrun the drain at will, so some note-ons may be dropped. Every note is still
// followed by its own note-off, which is why no key may be lit at the end, whatever the timing.
TEST_F (KeyboardTest, NotesQueuedFromManyThreadsAtOnceEndWithTheirNoteOffs)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();

    // Four module threads, each playing and ending notes on a channel of its
    // own as fast as it can, while the message thread drains.
    std::atomic<int> running { 4 };
    // Joined below, before the locals they refer to go out of scope.
    std::vector<std::thread> threads;

    for (int channel = 1; channel <= 4; ++channel)
    {
        // The channel is captured by value because the loop variable changes while the threads
        // run; the counter is shared by reference.
        threads.emplace_back ([this, id, channel, &running]
        {
            for (int round = 0; round < 2000; ++round)
            {
                // Steps of 7 modulo 128 visit every note before one repeats, since 7 and 128 have
                // no common factor.
                const int note = (round * 7 + channel) % 128;
                host->KeyboardNoteOn (id, channel, note, 0.5f);

                // In every third round the next note up sounds too, so two notes of the channel
                // overlap.
                if (round % 3 == 0)
                    host->KeyboardNoteOn (id, channel, (note + 1) % 128, 0.5f);

                host->KeyboardNoteOff (id, channel, note, 0.0f);

                if (round % 3 == 0)
                    host->KeyboardNoteOff (id, channel, (note + 1) % 128, 0.0f);

                // Rounds 0, 500, 1000 and 1500 also release the whole channel, mixing both kinds
                // of release in the queue.
                if (round % 500 == 0)
                    host->KeyboardAllNotesOff (id, channel);
            }

            // Lowered after the thread's last call, so at 0 everything has been queued.
            --running;
        });
    }

    // Pumps instead of joining straight away, so the queue is drained while the threads are still
    // filling it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return running.load() == 0; }, 60000));

    for (auto& t : threads)
        t.join();

    // Applies what was still queued when the last thread finished.
    pumpMessagesFor (100);

    for (int channel = 1; channel <= 4; ++channel)
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE (host->IsKeyboardNoteOn (id, channel, note)) << channel << " " << note;

    EXPECT_EQ (keyboard->GetKeyboard().GetNumHeldNotes(), 0);
}

// Holds two locks the message thread may own and calls the entries from another thread.
// IsKeyboardNoteOn is among them, so even reading whether a note is on must do without these
// locks.
TEST_F (KeyboardTest, TheModulesThreadsNeverWaitForALockTheMessageThreadHoldsWhilePainting)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    // A note that is already lit gives the all-notes-off below something to end.
    host->KeyboardNoteOn (id, 1, 60, 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host->IsKeyboardNoteOn (id, 1, 60); }));

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (2, 62, 0.5f), 0);

    {
        // The message thread paints the keys (it reads the held notes under
        // the note state's lock) and holds the keyboard's own lock.
        const juce::ScopedLock painting (keyboard->GetState().getLock());
        const juce::ScopedLock keyboardLock (*keyboard);

        EXPECT_TRUE (returnsFromAnotherThread ([this, id, notes]
        {
            host->KeyboardNoteOn (id, 1, 64, 0.5f);
            host->KeyboardNoteOff (id, 1, 64, 0.0f);
            host->FeedKeyboardMidi (id, &notes);
            host->KeyboardAllNotesOff (id, 1);
            host->IsKeyboardNoteOn (id, 1, 60);
        })) << "an entry waited for a lock the message thread held";
    }

    // What was queued is applied in order once the message thread drains.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! host->IsKeyboardNoteOn (id, 1, 60); }));
    // The note fed on channel 2 survives, because the all-notes-off was for channel 1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host->IsKeyboardNoteOn (id, 2, 62); }));
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, 64));
}

TEST_F (KeyboardTest, SettingTheValueReleasesEverythingThenPlaysTheNoteOfThatValue)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    // Played on channel 5, away from channel 1 where the value's note goes, so its release shows
    // that every channel is cleared.
    keyboard->GetState().noteOn (5, 40, 1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Codes() == std::vector<int> { keyPlayed }; }));
    module.Clear();

    // The value spans notes 0 to 127: 0.5 of 127 is 63.5, which plays note 63.
    keyboard->SetNormalizedValue (0.5, true, false, false);
    // Checked without pumping: the old notes are released within the call, while the new note goes
    // through the queue and lights later.
    EXPECT_FALSE (host->IsKeyboardNoteOn (id, 5, 40));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host->IsKeyboardNoteOn (id, 1, 63); }));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return module.Codes().size() >= 2; }));
    const auto messages = module.Messages();
    EXPECT_EQ (messages.front().code, keyReleased) << "note 40 was a key played on screen";
    // The new note is reported as a queued one, at full velocity and on channel 1, and not as a
    // key the user played.
    EXPECT_EQ (messages.back().code, queuedOnApplied);
    EXPECT_EQ (messages.back().a, 63);
    EXPECT_EQ (messages.back().b, 127);
    EXPECT_EQ (messages.back().c, 1);
}

// Huge and infinite values are limited to note 0 or 127 instead of overflowing when turned into a
// note number.
TEST_F (KeyboardTest, AValueOutsideTheKeysPlaysTheNearestKeyAndNoNumberPlaysNothing)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();

    const std::pair<double, int> cases[] = {
        { 1.0e300, 127 },
        { 2.0, 127 },
        { -std::numeric_limits<double>::infinity(), 0 },
        { -1.0e300, 0 },
        { std::numeric_limits<double>::infinity(), 127 },
    };

    for (const auto& [proportion, note] : cases)
    {
        SCOPED_TRACE (proportion);
        module.Clear();
        keyboard->SetNormalizedValue (proportion, true, false, false);
        // The binding is copied into a variable of the lambda's own, as a structured binding
        // cannot be captured directly in C++17.
        ASSERT_TRUE (pumpMessagesUntil ([&, note = note] { return host->IsKeyboardNoteOn (id, 1, note); }));
        // Neighbouring cases can want the same key, as 1.0e300 and 2.0 both do. The message
        // recorded since Clear() shows that the note was played anew.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! module.Messages().empty() && module.Messages().back().code == queuedOnApplied; }));
        EXPECT_EQ (module.Messages().back().a, note);
    }

    // No number: what was held is released and nothing is played.
    module.Clear();
    keyboard->SetNormalizedValue (std::numeric_limits<double>::quiet_NaN(), true, false, false);
    pumpMessagesFor (100);

    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (host->IsKeyboardNoteOn (id, 1, note)) << note;

    // A release of the note held before may still be reported; a new note-on may not.
    for (const auto& message : module.Messages())
        EXPECT_NE (message.code, queuedOnApplied);
}

TEST_F (KeyboardTest, TheSettersReachTheKeyboardComponent)
{
    auto* keyboard = make();
    ASSERT_NE (keyboard, nullptr);
    const int id = keyboard->GetId();
    auto& keys = keyboard->GetKeyboard();

    host->SetKeyboardKeySizes (id, 20.0f, 0.5f, 0.6f);
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), 20.0f);
    EXPECT_FLOAT_EQ (keys.getBlackNoteWidthProportion(), 0.5f);
    EXPECT_FLOAT_EQ (keys.getBlackNoteLengthProportion(), 0.6f);

    host->SetKeyboardScrollButtonWidth (id, 20);
    EXPECT_EQ (keys.getScrollButtonWidth(), 20);
    // 1.5 is limited to 1.0, and the false makes the velocity fixed instead of taken from the
    // mouse position.
    host->SetKeyboardVelocity (id, 1.5f, false);
    EXPECT_FLOAT_EQ (keys.getVelocity(), 1.0f);
    EXPECT_FALSE (keys.getUsesMousePositionForVelocity());
    host->SetKeyboardMidiChannel (id, 4);
    EXPECT_EQ (keys.getMidiChannel(), 4);

    host->SetKeyboardKeyLabel (id, 60, "Kick");
    EXPECT_EQ (keys.GetKeyLabel (60), "Kick");
    host->RemoveKeyboardKeyLabel (id, 60);
    EXPECT_EQ (keys.GetKeyLabel (60), "");
    host->SetKeyboardKeyLabel (id, 61, "Snare");
    host->ClearKeyboardKeyLabels (id);
    EXPECT_EQ (keys.GetKeyLabel (61), "");

    // Maps the computer key to offset 0. The component must then use the key in both cases of the
    // letter, and ignore it once the offset's mapping is removed.
    host->SetKeyboardKeyMapping (id, 'a', 0);
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('a', 0, 0)));
    EXPECT_TRUE (keys.keyPressed (juce::KeyPress ('A', 0, 0)));
    host->RemoveKeyboardKeyMapping (id, 0);
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('a', 0, 0)));
    host->SetKeyboardKeyMapOctave (id, 4);
    EXPECT_EQ (keys.getKeyPressBaseOctave(), 4);
    host->SetKeyboardShowKeyLetters (id, true);
    EXPECT_TRUE (keys.showKeyLetters);

    host->SetKeyboardMiddleCOctave (id, 4);
    EXPECT_EQ (host->GetKeyboardMiddleCOctave (id), 4);

    // 0, 1 and 2 are taken as given; other values such as 7 and -1 fall back to 0.
    const struct Case { int given, taken; } orientations[] = { { 1, 1 }, { 2, 2 }, { 0, 0 }, { 7, 0 }, { -1, 0 } };

    for (const auto& c : orientations)
    {
        host->SetKeyboardOrientation (id, c.given);
        EXPECT_EQ (keys.getOrientation(), c.taken) << c.given;
    }

    // Sixteen mappings, one for each offset from 0 to 15.
    keyboard->SetDefaultKeyMap();
    EXPECT_EQ (keys.getNumKeyMappings(), 16);
    EXPECT_EQ (keys.GetHighestMappedNote(), 15);
}

//==============================================================================
// The demo engine's keyboard, across the real library boundary.

namespace
{
// Fixture that has the processor load the demo module from a file, where the fixture above plugs
// in a module object. The keyboard is the one the demo's own panel creates.
class DemoKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file has to be in the temporary home before the processor is made, as the module is
        // expected to be loaded straight afterwards.
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor();
        ASSERT_TRUE (processor->GetCore()->HasModule());
        processor->prepareToPlay (48000.0, blockSize);
        // Ends up as nullptr when the panel has no keyboard of that name; the tests assert on it
        // first.
        keyboard = dynamic_cast<OxKeyboard*> (processor->GetCore()->GetContainer()->FindControlByName ("keyboard").get());
    }

    // Processes one block with the given events and returns the highest level in either channel,
    // with 0 meaning silence. The events are copied into the fixture's buffer, because
    // processBlock may change the one it is given.
    float blockPeak (const juce::MidiBuffer& events)
    {
        buffer.clear();
        midi = events;
        processor->processBlock (buffer, midi);
        return buffer.getMagnitude (0, blockSize);
    }

    static constexpr int blockSize = 512;
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxKeyboard* keyboard = nullptr;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST_F (DemoKeyboardTest, TheDemoPanelHasAFiveOctaveSkinnedKeyboard)
{
    ASSERT_NE (keyboard, nullptr);
    // 36 to 96 is 61 keys: five octaves and the closing C.
    EXPECT_EQ (keyboard->GetKeyboard().getRangeStart(), 36);
    EXPECT_EQ (keyboard->GetKeyboard().getRangeEnd(), 96);
    EXPECT_TRUE (keyboard->GetKeyboard().IsKeyImageMode()) << "the keys are drawn from the skin's pictures";
    EXPECT_EQ (keyboard->getBounds(), juce::Rectangle<int> (PanelLayout::keyboardBox.x, PanelLayout::keyboardBox.y,
                                                            PanelLayout::keyboardBox.width, PanelLayout::keyboardBox.height));
}

TEST_F (DemoKeyboardTest, AKeyPlayedOnScreenSoundsAndNotesTheEngineReceivesLightTheKeys)
{
    ASSERT_NE (keyboard, nullptr);
    const juce::MidiBuffer none;

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (blockPeak (none), 0.0f) << "silent before any key";

    // A key played on screen: the engine hears it (message 39) and plays it.
    keyboard->GetState().noteOn (1, 60, 1.0f);
    // Each check runs another block, so audio keeps being processed while messages are pumped and
    // the engine learns of the key.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return blockPeak (none) > 0.01f; }));
    keyboard->GetState().noteOff (1, 60, 0.0f);
    pumpMessagesFor (50);

    // A note from the host lights its key.
    juce::MidiBuffer fromHost;
    // Channel 2 keeps this note apart from the key played on channel 1 above.
    fromHost.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 90), 0);
    // Run for its effect on the engine, which passes the note on to the keyboard; the level does
    // not matter here.
    blockPeak (fromHost);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return keyboard->GetState().isNoteOn (2, 67); }));

    juce::MidiBuffer offFromHost;
    offFromHost.addEvent (juce::MidiMessage::noteOff (2, 67), 0);
    blockPeak (offFromHost);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! keyboard->GetState().isNoteOn (2, 67); }));
}
