// The control base: ids, the thread-safe setters and their queue, mouse
// forwarding, undo steps and MPE writes into a module control object.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "mapping/MPEAssignment.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halden::test;

namespace
{
// Runs the callable on a fresh thread and joins it before returning. Captures by reference
// therefore stay valid, and whatever the callable wrote or posted is visible to the next line of
// the test. The calling thread is blocked meanwhile, so the callable must not wait for it.
template <typename Function>
void onOtherThread (Function&& function)
{
    std::thread thread (std::forward<Function> (function));
    thread.join();
}

class ControlTest : public ::testing::Test
{
protected:
    // Builds a real processor and borrows the rest from it: the core, its container and the update
    // queue stay owned by the processor.
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        container = core->GetContainer();
        queue = &core->GetGuiManager()->GetUpdateQueue();
        // With the timer running, a tick could apply pending updates between a post and the check
        // that counts them.
        queue->stopTimer(); // the tests drain by hand
    }

    // Creates a control that is both registered with the container, which makes it findable by
    // name and removable with DeleteControl, and a visible JUCE child of it. The bounds of 10, 10,
    // 40, 30 are relied on by later position and size checks. The module control is only pointed
    // to; tests pass a local object.
    TestControl* addControl (const char* controlName, RecordingModuleControl* moduleControl = nullptr)
    {
        auto* control = new TestControl (core);
        control->SetModuleControl (moduleControl);
        control->SetName (controlName);
        control->SetDisplayName (juce::String (controlName).toUpperCase());
        control->setBounds (10, 10, 40, 30);
        container->AddControl (control);
        container->addAndMakeVisible (control);
        return control;
    }

    // Runs one tick synchronously on the test's own thread, which plays the message thread here.
    void drain() { queue->timerCallback(); }

    // Declared before the processor, so it is constructed first and destroyed last: the processor
    // runs entirely within the lifetime of the temporary home.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxContainer* container = nullptr;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
};
} // namespace

//==============================================================================
TEST (ControlIds, CountFromTheCounterAndExplicitIdsRaiseIt)
{
    // The counter is shared by the whole process, so the exact ids below hold only after a reset.
    OxComponent::ResetIdCounterForTesting();

    OxComponent first (nullptr, nullptr);
    EXPECT_EQ (first.GetId(), 100);

    first.SetId (500);
    // Setting 500 moved the counter to 501. The temporary takes that id and leaves 502 for the
    // next control.
    EXPECT_EQ (OxComponent (nullptr, nullptr).GetId(), 501);

    first.SetId (50); // below the counter: the counter stays
    EXPECT_EQ (OxComponent (nullptr, nullptr).GetId(), 502);

    // The temporary above took 502, so the counter is at 503, and reserving an id below it changes
    // nothing.
    OxComponent::ReserveId (502); // already used: the counter stays at 503
    EXPECT_EQ (OxComponent::NextId(), 503);

    // An id at or above the counter moves it to one past that id: 900 gives 901.
    OxComponent::ReserveId (900);
    EXPECT_EQ (OxComponent::NextId(), 901);
}

TEST (ControlIds, TheCounterIsBoundedWhateverIdAModuleAsksFor)
{
    OxComponent::ResetIdCounterForTesting();

    // Each of these ids leaves no usable successor, so the reservation is ignored and the next id
    // is still the initial 100. The limit itself belongs to this group.
    for (int id : { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 1, OxComponent::maxControlId })
    {
        OxComponent::ReserveId (id);
        EXPECT_EQ (OxComponent::NextId(), 100) << id;
        // NextId has just consumed 100, so the counter is put back for the next case.
        OxComponent::ResetIdCounterForTesting();
    }

    // Starting at the limit, the counter hands out the limit again and again instead of stepping
    // past it, so ids at this end are no longer unique.
    OxComponent::ResetIdCounterForTesting (OxComponent::maxControlId);
    EXPECT_EQ (OxComponent::NextId(), OxComponent::maxControlId);
    EXPECT_EQ (OxComponent::NextId(), OxComponent::maxControlId) << "never wraps to negative ids";
    // Moves the counter away from the limit, where tests running later in the same process would
    // get identical ids.
    OxComponent::ResetIdCounterForTesting (1000);
}

TEST (ControlIds, TheComponentIdIsTheControlIdAsText)
{
    TestControl control (nullptr);
    EXPECT_EQ (control.getComponentID(), juce::String (control.GetId()));
    EXPECT_FALSE (control.getWantsKeyboardFocus());

    // SetId must rewrite the JUCE component id as well, or the text would still show the id given
    // at construction.
    control.SetId (4242);
    EXPECT_EQ (control.getComponentID(), "4242");
}

//==============================================================================
TEST_F (ControlTest, AValueSetOffTheMessageThreadReachesTheModuleOnceAndTheDisplayLater)
{
    RecordingModuleControl module;
    auto* control = addControl ("cutoff", &module);

    // The call splits in two: the module is told on the calling thread, while the display part is
    // queued for the message thread.
    onOtherThread ([control] { control->SetValueThreadSafe (0.25, true, true, false, false); });

    EXPECT_EQ (module.setValueCount.load(), 1) << "the module learns the value at once";
    EXPECT_EQ (module.lastSetValue.load(), 0.25);
    EXPECT_EQ (control->displayUpdates.load(), 0) << "no component is touched off the message thread";
    EXPECT_EQ (queue->GetNumPending(), 1);

    drain();

    EXPECT_EQ (control->displayUpdates.load(), 1);
    EXPECT_EQ (control->displayedValue.load(), 0.25);
    EXPECT_EQ (control->messageThreadCalls.load(), 1);
    // The queued part must be applied without notifying the module, otherwise one change would
    // arrive there twice.
    EXPECT_EQ (module.setValueCount.load(), 1) << "applying the update does not call the module again";
    EXPECT_EQ (queue->GetNumPending(), 0);
}

TEST_F (ControlTest, OnTheMessageThreadTheSettersActAtOnce)
{
    RecordingModuleControl module;
    auto* control = addControl ("cutoff", &module);

    // The same call as from another thread, but on the message thread it takes the direct path,
    // with nothing left for a tick to apply.
    control->SetValueThreadSafe (0.5, true, true, false, false);
    EXPECT_EQ (control->displayedValue.load(), 0.5);
    EXPECT_EQ (module.setValueCount.load(), 1);

    // The display follows to 0.75 while the module's count stays at the 1 from the call above.
    // Sending the value back would echo the module's own change.
    control->SetValueFromModule (0.75);
    EXPECT_EQ (control->displayedValue.load(), 0.75);
    EXPECT_EQ (module.setValueCount.load(), 1) << "a value from the module is not sent back to it";
    // Two flags are compared: one holds what the control saw during the set, the other is the live
    // marker, which must have dropped again once the call returned.
    EXPECT_TRUE (control->lastValueFromModule.load()) << "marked while it is set";
    EXPECT_FALSE (control->valueFromModule.load()) << "and only then";

    control->SetPosition (3, 4);
    EXPECT_EQ (control->getPosition(), juce::Point<int> (3, 4));
    EXPECT_EQ (queue->GetNumPending(), 0);
}

TEST_F (ControlTest, NormalizedValuesAreClampedInTheBaseForm)
{
    auto* control = addControl ("mix");

    // Too high, too low and in range: 1.7 becomes 1.0, -0.2 becomes 0.0 and 0.4 passes unchanged.
    // For this control the normalized value and the value are the same number.
    const struct { double proportion, expected; } cases[] = { { 1.7, 1.0 }, { -0.2, 0.0 }, { 0.4, 0.4 } };

    for (auto& c : cases)
    {
        control->SetNormalizedValue (c.proportion, true, false, false);
        EXPECT_EQ (control->GetValue(), c.expected) << c.proportion;
    }
}

TEST_F (ControlTest, TheNormalizedAndPropertySettersFollowTheSamePattern)
{
    RecordingModuleControl module;
    auto* control = addControl ("mix", &module);

    onOtherThread ([control]
    {
        // Both calls come from one thread and are of different kinds, so neither replaces the
        // other in the queue.
        control->SetNormalizedValueThreadSafe (0.3, true, true, false);
        control->SetDoublePropertyThreadSafe (7.0, "ctrl1.x", true, true);
    });

    EXPECT_EQ (module.setValueCount.load(), 1);
    // The number is available before the tick, whereas the property name is recorded only when the
    // message thread applies the update.
    EXPECT_EQ (control->lastProperty.load(), 7.0) << "the flagged property is applied at once";
    EXPECT_EQ (control->lastPropertyName, "") << "but not on the message thread yet";

    drain();
    EXPECT_EQ (control->displayedValue.load(), 0.3);
    EXPECT_EQ (control->lastPropertyName, "ctrl1.x");
    EXPECT_EQ (module.setValueCount.load(), 1);
}

TEST_F (ControlTest, ALaterChangeOfOneKindReplacesTheEarlierOnly)
{
    auto* x = addControl ("x");
    auto* y = addControl ("y");

    // Five posts for two controls. Only the second SetValueThreadSafe on x meets a pending update
    // of its own kind and control.
    onOtherThread ([x, y]
    {
        x->SetValueThreadSafe (1.0, true, false, false, false);
        x->SetNormalizedValueThreadSafe (0.5, true, false, false); // another kind: kept
        x->SetValueThreadSafe (1.5, true, false, false, false);
        y->SetVisible (false);
        y->SetPosition (7, 8);
    });

    // Pending are x's normalized value, x's value, y's visibility and y's position; the value 1.0
    // was replaced.
    EXPECT_EQ (queue->GetNumPending(), 4);
    drain();

    EXPECT_EQ (x->displayUpdates.load(), 2) << "the replaced value is never applied";
    // The replacement goes to the back of the queue: the normalized 0.5 is applied first and 1.5
    // last. Had 1.5 taken over the place of 1.0, the display would end at 0.5.
    EXPECT_EQ (x->displayedValue.load(), 1.5) << "the value came after the normalized value";
    EXPECT_FALSE (y->isVisible());
    EXPECT_EQ (y->getPosition(), juce::Point<int> (7, 8));
}

namespace
{
/** A control that records, process-wide, the order in which values reach it. */
class OrderedControl : public TestControl
{
public:
    // The log is held by reference and shared between controls, so the vector must be alive
    // whenever a value is set.
    OrderedControl (OxCore* owner, std::vector<juce::String>& log) : TestControl (owner), order (log) {}

    // Logs before delegating, so an entry marks the moment the value arrives. Calls are recorded
    // with the control's name, for example "Y=2", which is why the tests name each control first.
    void SetValue (double v, bool updateDisplay, bool notifyModule, bool notifyListeners) override
    {
        order.push_back (GetName() + "=" + juce::String (v));
        TestControl::SetValue (v, updateDisplay, notifyModule, notifyListeners);
    }

    std::vector<juce::String>& order;
};
} // namespace

TEST_F (ControlTest, ReplacementOrderAppliesTheOtherControlFirst)
{
    std::vector<juce::String> order;
    auto* x = new OrderedControl (core, order);
    x->SetName ("X");
    auto* y = new OrderedControl (core, order);
    y->SetName ("Y");
    container->AddControl (x);
    container->AddControl (y);

    onOtherThread ([x, y]
    {
        x->SetValueThreadSafe (1.0, true, false, false, false);
        y->SetValueThreadSafe (2.0, true, false, false, false);
        // X is posted again while its 1.0 is still pending. The old entry is dropped and 3.0
        // queues behind Y.
        x->SetValueThreadSafe (3.0, true, false, false, false);
    });

    drain();
    // Updating X in place would give "X=3" before "Y=2".
    EXPECT_EQ (order, (std::vector<juce::String> { "Y=2", "X=3" }));
}

TEST_F (ControlTest, AControlDeletedBeforeTheTickIsNeverReached)
{
    auto* control = addControl ("gone");
    // Kept only as a key for the lookup after deletion; it is never dereferenced.
    const void* address = control;

    onOtherThread ([control]
    {
        control->SetValueThreadSafe (0.9, true, false, false, false);
        control->Repaint ({}, false);
        control->SetVisible (false);
    });

    // Value, repaint and visibility are three kinds, so all three are pending when the control
    // goes away.
    ASSERT_EQ (queue->GetNumPending(), 3);
    // Deleting the control must withdraw its pending updates as well, since the next tick would
    // otherwise reach a destroyed object.
    container->DeleteControl (control);

    EXPECT_TRUE (TestControl::WasDeleted (address));
    EXPECT_EQ (queue->GetNumPending(), 0) << "the control's updates went with it";
    drain(); // nothing to apply, nothing reached
    EXPECT_EQ (container->FindControlByName ("gone").get(), nullptr);
}

namespace
{
/** While its value is applied, another thread posts for it and for a peer. */
class PostingControl : public OrderedControl
{
public:
    using OrderedControl::OrderedControl;

    // Logs and applies the value first, then lets a second thread post while the tick is still
    // inside this call. The message thread check keeps the detour to values applied by the tick.
    void SetValue (double v, bool updateDisplay, bool notifyModule, bool notifyListeners) override
    {
        OrderedControl::SetValue (v, updateDisplay, notifyModule, notifyListeners);

        if (peer != nullptr && IsMessageThread())
        {
            // Clearing the peer makes this happen once. Otherwise the 3.0 posted below would
            // trigger another pair of posts when it is applied, and so on with each tick.
            auto* other = std::exchange (peer, nullptr);
            std::thread poster ([this, other]
            {
                other->SetValueThreadSafe (2.0, true, false, false, false);
                SetValueThreadSafe (3.0, true, false, false, false);
            });
            // Blocks the message thread in the middle of a tick until both posts are done. Posting
            // must therefore not wait for anything the tick holds while it applies a value, or
            // this join would never return.
            poster.join();
        }
    }

    // Null means the control just logs, as its base class does.
    OxComponent* peer = nullptr;
};
} // namespace

TEST_F (ControlTest, PostsMadeWhileTheTickAppliesWaitForTheNextTick)
{
    std::vector<juce::String> order;
    auto* a = new PostingControl (core, order);
    a->SetName ("A");
    auto* b = new OrderedControl (core, order);
    b->SetName ("B");
    container->AddControl (a);
    container->AddControl (b);
    a->peer = b;

    onOtherThread ([a] { a->SetValueThreadSafe (1.0, true, false, false, false); });

    // The first tick applies A=1 and, while doing so, receives B=2 and A=3. It works only on what
    // was pending when it began, so both stay behind.
    drain();
    EXPECT_EQ (order, (std::vector<juce::String> { "A=1" }));
    EXPECT_EQ (queue->GetNumPending(), 2);

    // The second tick applies them in posting order. A's peer is already cleared, so nothing new
    // is posted and the queue ends empty.
    drain();
    EXPECT_EQ (order, (std::vector<juce::String> { "A=1", "B=2", "A=3" }));
    EXPECT_EQ (queue->GetNumPending(), 0);
}

TEST_F (ControlTest, PostingNeverTouchesTheHeapReplacementsIncluded)
{
    // Without a working allocation count the test could prove nothing, so it is skipped rather
    // than passed.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc in this build";

    std::vector<TestControl*> controls;

    // The controls are created before counting starts, so their own allocations are left out.
    for (int i = 0; i < 40; ++i)
        controls.push_back (addControl (("c" + juce::String (i)).toRawUTF8()));

    // Starts at a value that fails the final check, so a count that was never taken cannot pass
    // for zero.
    long allocations = -1;

    onOtherThread ([&]
    {
        // Created inside the thread function, so starting the thread is not part of the count.
        ScopedAllocationCount counted;

        // Replacing a pending update must not shrink the list (and a later
        // burst grow it again).
        for (int round = 0; round < 3; ++round)
        {
            // The first two controls get a value here and another in the loop below, so
            // replacements occur even in the first round. Nothing is drained between rounds, so
            // the later rounds replace or join updates still pending for every control.
            controls[0]->SetValueThreadSafe (round, true, false, false, false);
            controls[1]->SetValueThreadSafe (round, true, false, false, false);

            for (auto* control : controls)
            {
                control->SetValueThreadSafe (round + 0.5, true, false, false, false);
                control->Repaint ({}, false);
                control->Repaint ({ 1, 1, 2, 2 }, false);
                control->SetPosition (round, round);
            }
        }

        // Read while the counter is still in scope and handed out through the capture; the check
        // itself runs after the join.
        allocations = counted.allocations();
    });

    EXPECT_EQ (allocations, 0);
    drain();
    // The last round has index 2, so the surviving value is 2 + 0.5 = 2.5.
    EXPECT_EQ (controls[5]->displayedValue.load(), 2.5);
}

TEST_F (ControlTest, ARepaintFromAnotherThreadCoversTheControlAndNewerAreasAreJoined)
{
    auto* control = addControl ("meter");

    // Two posts from two different threads end in one pending repaint, because updates are matched
    // by control and kind, not by the thread that posts.
    onOtherThread ([control] { control->Repaint ({ 1, 1, 5, 5 }, false); });
    onOtherThread ([control] { control->Repaint ({ 20, 20, 4, 4 }, false); });
    EXPECT_EQ (queue->GetNumPending(), 1) << "one pending repaint per control";

    // An empty rectangle asks for the whole control, and it too joins the pending repaint.
    onOtherThread ([control] { control->Repaint ({}, false); });
    EXPECT_EQ (queue->GetNumPending(), 1);

    // On the message thread a hidden control is not repainted and nothing is queued.
    control->setVisible (false);
    control->Repaint ({}, false);
    EXPECT_EQ (queue->GetNumPending(), 1);

    // Forced repaints are queued from the message thread too.
    control->Repaint ({ 0, 0, 2, 2 }, true);
    // The forced area joins the repaint already pending, so the count stays at 1.
    EXPECT_EQ (queue->GetNumPending(), 1);
    drain();
    EXPECT_EQ (queue->GetNumPending(), 0);
}

TEST_F (ControlTest, PlainComponentsGetRepaintsOfTheirOwn)
{
    // Neither component is an OxComponent, so each needs a repainter object to act as its target
    // in the queue.
    juce::Component a, b;
    TSRepainter forA (&a), forB (&b);
    // Registration comes before the first post, and the matching Withdraw before the repainter is
    // destroyed.
    queue->Register (forA);
    queue->Register (forB);

    onOtherThread ([&]
    {
        // The callable edits the target's pending state in place, so a second post for the same
        // target adds to the first area instead of overwriting it.
        queue->Post (forA, [] (TSRepainter& u) { u.AddArea ({ 0, 0, 1, 1 }); });
        queue->Post (forB, [] (TSRepainter& u) { u.AddArea ({ 0, 0, 1, 1 }); });
        queue->Post (forA, [] (TSRepainter& u) { u.AddArea ({ 5, 5, 1, 1 }); });
    });

    EXPECT_EQ (queue->GetNumPending(), 2) << "two plain components are two targets";
    // The areas (0, 0, 1, 1) and (5, 5, 1, 1) are joined to their bounding rectangle, which
    // reaches from 0 to 6 in both directions.
    EXPECT_EQ (forA.posted.area, juce::Rectangle<int> (0, 0, 6, 6)) << "the newer area joins the pending one";

    drain();
    // The queue belongs to the fixture and outlives these local repainters, so it must let go of
    // them before the test body ends.
    queue->Withdraw (forA);
    queue->Withdraw (forB);
}

//==============================================================================
namespace
{
// Builds an event as JUCE would deliver it, with the component as both target and originator and
// the pointer at 12, 7. The press position equals the current one and the event is not marked as
// dragged. Callers here keep the single click, even for double clicks: the forwarding method
// called decides, not the click count.
juce::MouseEvent makeEvent (juce::Component& component, juce::ModifierKeys mods, int clicks = 1)
{
    const juce::Point<float> position (12.0f, 7.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, juce::Time::getCurrentTime(), position,
                             juce::Time::getCurrentTime(), clicks, false);
}
} // namespace

TEST_F (ControlTest, MouseForwardingTruthTable)
{
    using MK = juce::ModifierKeys;
    enum Event { move, drag, exitEvent, down, up, doubleClick };

    // The rows vary the event, the button and the three switches. Move and drag share entry 35,
    // while presses and releases differ by button: down is 37 or 39, up is 38 or 40. A disabled
    // control forwards nothing except a press, and that only with downWhenDisabled set; the
    // matching release stays behind.
    const struct Case
    {
        const char* what;
        Event event;
        int mods;
        bool forwarding, enabled, downWhenDisabled;
        int expectedEntry; // 0: nothing reaches the module
    } cases[] = {
        { "move",                         move,        0,                                     true,  true,  false, 35 },
        { "drag",                         drag,        MK::leftButtonModifier,                true,  true,  false, 35 },
        { "exit",                         exitEvent,   0,                                     true,  true,  false, 36 },
        { "left down",                    down,        MK::leftButtonModifier,                true,  true,  false, 37 },
        { "left up",                      up,          MK::leftButtonModifier,                true,  true,  false, 38 },
        { "right down",                   down,        MK::rightButtonModifier,               true,  true,  false, 39 },
        { "right up",                     up,          MK::rightButtonModifier,               true,  true,  false, 40 },
        { "double click",                 doubleClick, MK::leftButtonModifier,                true,  true,  false, 41 },
        { "right double click",           doubleClick, MK::rightButtonModifier,               true,  true,  false, 0 },
        { "middle down",                  down,        MK::middleButtonModifier,              true,  true,  false, 0 },
        { "forwarding off",               down,        MK::leftButtonModifier,                false, true,  false, 0 },
        { "disabled down",                down,        MK::rightButtonModifier,               true,  false, false, 0 },
        { "disabled down, forwarded",     down,        MK::rightButtonModifier,               true,  false, true,  39 },
        { "disabled up, never",           up,          MK::rightButtonModifier,               true,  false, true,  0 },
        { "disabled move",                move,        0,                                     true,  false, true,  0 },
        { "shift left down",              down,        MK::leftButtonModifier | MK::shiftModifier, true, true, false, 37 },
    };

    RecordingModuleControl module;
    auto* control = addControl ("canvas", &module);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One module control serves all rows, so the calls of the previous row must go first.
        module.Clear();
        control->SetMouseForwarding (c.forwarding);
        control->SetForwardMouseDownWhenDisabled (c.downWhenDisabled);
        container->setEnabled (c.enabled); // a disabled parent disables the control

        const auto e = makeEvent (*control, MK (c.mods));

        // The forwarding methods are called directly, without JUCE's own dispatch, so the enabled
        // check under test is the one inside them.
        switch (c.event)
        {
            case move:        control->ForwardMouseMove (e); break;
            case drag:        control->ForwardMouseDrag (e); break;
            case exitEvent:   control->ForwardMouseExit (e); break;
            case down:        control->ForwardMouseDown (e); break;
            case up:          control->ForwardMouseUp (e); break;
            case doubleClick: control->ForwardMouseDoubleClick (e); break;
        }

        const auto calls = module.Calls();

        if (c.expectedEntry == 0)
        {
            EXPECT_TRUE (calls.empty());
            continue;
        }

        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0].entry, c.expectedEntry);
        // The modifier flags arrive unchanged. With shift held, a left press still goes to entry
        // 37 and shift is seen only here.
        EXPECT_EQ (calls[0].modifiers, c.mods);

        // No position is checked for an exit.
        if (c.event != exitEvent)
        {
            EXPECT_EQ (calls[0].x, 12);
            EXPECT_EQ (calls[0].y, 7);
        }
    }

    container->setEnabled (true);
}

TEST_F (ControlTest, MouseForwardingDecidesWhetherTheControlTakesClicks)
{
    auto* control = addControl ("canvas");
    // Both start as true, so the first pair of checks passes only if the values were really
    // changed to false.
    bool takesClicks = true, takesChildClicks = true;

    control->SetMouseForwarding (false);
    control->getInterceptsMouseClicks (takesClicks, takesChildClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (takesChildClicks);

    control->SetMouseForwarding (true);
    control->getInterceptsMouseClicks (takesClicks, takesChildClicks);
    EXPECT_TRUE (takesClicks);
    EXPECT_TRUE (takesChildClicks);
}

//==============================================================================
TEST_F (ControlTest, UndoStepsFindTheirControlByName)
{
    RecordingModuleControl module;
    auto* control = addControl ("cutoff", &module);
    auto& undoManager = core->GetGuiManager()->GetUndoManager();

    // The mouse has already moved the value: the first perform does nothing.
    control->SetValue (0.8, true, false, false);
    undoManager.beginNewTransaction ("Set CUTOFF");
    // The undo manager takes ownership of the step and performs it at once. The control already
    // stands at the new value 0.8, so this first run has to leave the module alone; 0.2 is the
    // value to return to.
    undoManager.perform (new OxComponentUndo (core, control, 0.2, 0.8, true));
    EXPECT_EQ (module.setValueCount.load(), 0);
    EXPECT_EQ (undoManager.getUndoDescription(), "Set CUTOFF");

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (control->GetValue(), 0.2);
    EXPECT_EQ (module.lastSetValue.load(), 0.2) << "undo tells the module";

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (control->GetValue(), 0.8);
    // One call came from the undo and one from the redo; the initial perform added none.
    EXPECT_EQ (module.setValueCount.load(), 2);

    // The panel was rebuilt: a new control with the same name takes the step.
    container->DeleteControl (control);
    auto* rebuilt = addControl ("cutoff", &module);
    // The redo above left the step undoable. It now finds the new control by name, which shows
    // that it does not depend on the deleted object.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (rebuilt->GetValue(), 0.2);

    // No control of that name: nothing happens, and the step still counts as done.
    container->DeleteControl (rebuilt);
    // A step built without a control has no name to look for and must cope with that in both
    // directions.
    OxComponentUndo orphan (core, nullptr, 0.0, 1.0, false);
    EXPECT_TRUE (orphan.perform());
    EXPECT_TRUE (orphan.undo());
    // JUCE's undo manager clears its history when an action reports failure, so a step whose
    // control is gone has to return true.
    EXPECT_TRUE (undoManager.redo());
}

TEST (ControlUndo, HasTheFixedSizeAndNeverCoalesces)
{
    OxComponentUndo a (nullptr, nullptr, 0.0, 1.0, false), b (nullptr, nullptr, 1.0, 2.0, false);
    EXPECT_EQ (a.getSizeInUnits(), 40);
    // Returning null tells JUCE to keep the two actions apart, so a later step is not merged into
    // an earlier one.
    EXPECT_EQ (a.createCoalescedAction (&b), nullptr);
}

//==============================================================================
TEST_F (ControlTest, AnMpeAssignmentIsCopiedIntoTheModuleControl)
{
    RecordingModuleControl module;
    // A reference into the module control itself: what the test writes here is seen by the
    // control, and what the control writes shows up here.
    auto& fields = GetModuleControlFields (module);
    fields.mpeActive = true;
    auto* control = addControl ("cutoff", &module);

    MPEAssignment assignment;
    assignment.relativeMode = 1;
    assignment.minimum = -0.5;
    assignment.maximum = 0.5;
    assignment.amount = 0.8;
    control->SetMPEAssignment (&assignment);

    // A single call, entry 46 with 1.0, announces the assignment; the settings themselves are
    // written straight into the fields.
    EXPECT_EQ (module.Entries(), (std::vector<int> { 46 }));
    EXPECT_EQ (module.Calls()[0].value, 1.0);
    EXPECT_TRUE (fields.mpeRelative);
    EXPECT_EQ (fields.mpeMinimum, -0.5);
    EXPECT_EQ (fields.mpeMaximum, 0.5);
    EXPECT_EQ (fields.mpeAmount, 0.8);

    for (int channel = 0; channel < 15; ++channel)
        EXPECT_EQ (fields.mpeMarks[channel], 1) << channel;

    EXPECT_EQ (fields.mpeMarks[15], 0) << "the 16th entry is left alone";

    // Values per channel.
    std::fill (std::begin (fields.mpeMarks), std::end (fields.mpeMarks), (uint16_t) 0);

    // Valid channels are 0 to 15, so 16 and -1 lie just outside on either side and must leave all
    // 16 marks at zero.
    control->ApplyMPEValue (16, 0.5, false, false);
    control->ApplyMPEValue (-1, 0.5, false, false);
    EXPECT_EQ (std::count (std::begin (fields.mpeMarks), std::end (fields.mpeMarks), 0), 16);

    // The value is clamped to 1.0, not to the assignment's maximum of 0.5. As it is new for the
    // channel, the channel is marked with 1.
    control->ApplyMPEValue (3, 3.0, false, false);
    EXPECT_EQ (module.mpeValues[3], 1.0);
    EXPECT_EQ (fields.mpeMarks[3], 1);

    // The mark is cleared by hand so that the next call can show whether it sets one.
    fields.mpeMarks[3] = 0;
    control->ApplyMPEValue (3, 1.0, false, false);
    EXPECT_EQ (fields.mpeMarks[3], 0) << "the same value without a note changes nothing";

    // The value is still 1.0, so the mark of 2 comes from the note flag alone.
    control->ApplyMPEValue (3, 1.0, true, false);
    EXPECT_EQ (fields.mpeMarks[3], 2) << "a note marks the channel even with the same value";

    // With this relative assignment a negative value is kept and not raised to zero.
    control->ApplyMPEValue (4, -0.25, false, false);
    EXPECT_EQ (module.mpeValues[4], -0.25);

    // The reset flag wins over the value passed with it: 0.7 is ignored and the channel goes back
    // to 0.0.
    control->ApplyMPEValue (4, 0.7, false, true);
    EXPECT_EQ (module.mpeValues[4], 0.0) << "reset";

    // Removing the assignment tells the module, and values are then ignored.
    control->SetMPEAssignment (nullptr);
    EXPECT_EQ (module.Entries().back(), 46);
    EXPECT_EQ (module.Calls().back().value, 0.0);
    // Even with the note flag set, channel 5 keeps its initial 0.0, because there is no assignment
    // any more.
    control->ApplyMPEValue (5, 0.5, true, false);
    EXPECT_EQ (module.mpeValues[5], 0.0);
}

TEST_F (ControlTest, AnUnchangedAssignmentMarksNothingWhenTheModuleIsNotMpeActive)
{
    RecordingModuleControl module;
    auto& fields = GetModuleControlFields (module);
    auto* control = addControl ("cutoff", &module);

    MPEAssignment assignment;
    // Copies the module's present settings into the assignment, so that setting it changes none of
    // these three.
    assignment.minimum = fields.mpeMinimum;
    assignment.maximum = fields.mpeMaximum;
    assignment.amount = fields.mpeAmount;
    control->SetMPEAssignment (&assignment);
    EXPECT_EQ (std::count (std::begin (fields.mpeMarks), std::end (fields.mpeMarks), 0), 16);

    // One differing setting is enough to have the channels marked, even though the module has not
    // been made MPE active.
    assignment.amount = 0.3;
    control->SetMPEAssignment (&assignment);
    EXPECT_EQ (fields.mpeMarks[0], 1);
    EXPECT_EQ (fields.mpeAmount, 0.3);
}

TEST (ModuleControlLayout, FieldsSitAtTheirByteOffsets)
{
    RecordingModuleControl module;
    // The offsets are measured in bytes from the start of the object. Adding, resizing or
    // reordering a member ahead of one of these fields moves it and fails the test.
    const auto* base = reinterpret_cast<const char*> (&module);
    auto& fields = GetModuleControlFields (module);

    EXPECT_EQ (reinterpret_cast<const char*> (fields.name) - base, 8);
    EXPECT_EQ (reinterpret_cast<const char*> (fields.displayName) - base, 520);
    EXPECT_EQ (reinterpret_cast<const char*> (&fields.mpeActive) - base, 1432);
    EXPECT_EQ (reinterpret_cast<const char*> (fields.mpeMarks) - base, 1436);
    EXPECT_EQ (reinterpret_cast<const char*> (&fields.mpeValues) - base, 1496);
    EXPECT_STREQ (fields.name, "ctl");
}

//==============================================================================
TEST_F (ControlTest, SmallOperationsOnTheComponent)
{
    auto* control = addControl ("shape");

    // JUCE keeps the alpha in 8 bits.
    control->SetTransparency (0.25);
    // Transparency is the inverse of alpha, so 0.25 becomes 0.75, give or take one 8-bit step.
    EXPECT_NEAR (control->getAlpha(), 0.75f, 1.0f / 255.0f);
    // Out-of-range values are clamped before the inversion: 3.0 counts as 1.0 and gives alpha 0,
    // -1.0 counts as 0.0 and gives alpha 1.
    control->SetTransparency (3.0);
    EXPECT_FLOAT_EQ (control->getAlpha(), 0.0f);
    control->SetTransparency (-1.0);
    EXPECT_FLOAT_EQ (control->getAlpha(), 1.0f);

    control->SetSize (70, 20);
    // Only the size changes; the top-left corner is still the 10, 10 from addControl.
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (10, 10, 70, 20));

    EXPECT_DOUBLE_EQ (control->GetScale(), 1.0);
    control->SetScale (1.5);
    EXPECT_DOUBLE_EQ (control->GetScale(), 1.5);
    // Puts the scale back, so the checks that follow work on an unscaled control.
    control->SetScale (1.0);

    auto* other = addControl ("other");
    // The other control is already a child of the container; adding it here moves it, since a JUCE
    // component has one parent at a time.
    EXPECT_TRUE (control->AddChildControl (other));
    EXPECT_EQ (other->getParentComponent(), control);
    EXPECT_TRUE (control->RemoveChildControl (other));
    EXPECT_FALSE (control->AddChildControl (nullptr));
    // Removal left the control without a parent, so it is put back under the container.
    container->addAndMakeVisible (other);

    control->SetStackIndex (0);
    // Index 0 is the rearmost child in JUCE's order. Restacking must not move the control, hence
    // the position check that follows.
    EXPECT_EQ (container->getIndexOfChildComponent (control), 0);
    EXPECT_EQ (control->getPosition(), juce::Point<int> (10, 10));

    EXPECT_EQ (control->GetValueText(), "") << "no module control, no text";
}

TEST_F (ControlTest, TheValueTextComesFromTheModuleControl)
{
    RecordingModuleControl module;
    auto* control = addControl ("cutoff", &module);
    // All three flags are off, yet the text reflects the new value: it is asked of the module
    // control on demand, not taken from the display.
    control->SetValue (0.5, false, false, false);
    EXPECT_EQ (control->GetValueText(), "0.50 units");
}

TEST (ColorComponent, FillsWithItsColour)
{
    ColorComponent colour;
    colour.setSize (4, 4);
    colour.SetColour (0xff336699);

    // The image starts out cleared, so the colour read back can only come from the component's
    // painting.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    colour.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff336699u);
}

//==============================================================================
// A skin id the store does not hold is refused alike, whichever thread asks:
// the control keeps the skin it shows.
TEST (ControlSkins, AnUnknownSkinIdKeepsTheCurrentSkinOnEveryThread)
{
    TempHome home;
    // The module file is installed before the processor is created, so that the core has a module
    // to load and the container a skin to show.
    installModuleFile (home, demoModuleFile());

    {
        auto processor = makeProcessor();
        auto* core = processor->GetCore();
        ASSERT_TRUE (core->HasModule());
        auto* container = core->GetContainer();
        auto& queue = core->GetGuiManager()->GetUpdateQueue();
        queue.stopTimer();

        auto* control = new TestControl (core);
        container->AddControl (control);
        container->addAndMakeVisible (control);

        // The container's own skin supplies an id that is certain to be in the store.
        const auto panelSkin = container->GetSkin().GetId();
        ASSERT_FALSE (panelSkin.isNull());
        ASSERT_TRUE (control->ApplySkinId (panelSkin));
        ASSERT_EQ (control->GetSkin().GetId(), panelSkin);

        // A default-constructed juce::Uuid is a new random id, not a null one, so this is a
        // well-formed id that the store does not hold.
        const juce::Uuid unknown;
        EXPECT_FALSE (control->ApplySkinId (unknown));
        EXPECT_EQ (control->GetSkin().GetId(), panelSkin);

        // The caller gets no usable answer here, so the check is on the state after the tick: the
        // control still shows the panel's skin.
        onOtherThread ([&] { control->ApplySkinId (unknown); });
        queue.timerCallback();
        EXPECT_EQ (control->GetSkin().GetId(), panelSkin);

        // A known id posted from another thread is applied.
        container->DeleteControl (control);
        // A fresh control has no skin yet. On the old one, which already shows this skin, applying
        // it would change nothing visible.
        control = new TestControl (core);
        container->AddControl (control);
        onOtherThread ([&] { control->ApplySkinId (panelSkin); });
        // Still null before the tick: the request from the other thread is only queued, and the
        // next tick applies it.
        EXPECT_TRUE (control->GetSkin().GetId().isNull());
        queue.timerCallback();
        EXPECT_EQ (control->GetSkin().GetId(), panelSkin);
    }

    // Runs after the inner scope has destroyed the processor, so nothing created above still uses
    // the singletons.
    resetProcessSingletons();
}
