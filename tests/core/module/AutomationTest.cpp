// Host automation parameters (publishing, the pool, binding and rebinding by
// automation index, the two directions of a value) and the module's own undo
// steps through host entries 8 and 9 and module entry 9.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/ModuleUndo.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "online/OxInternet.h"
#include "support/DemoEngine.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
/** A value control with a range of 0 to 10 and an optional step count. */
class SteppedControl : public TestControl
{
public:
    // A step count of 0 makes the control continuous, because IsDiscrete is derived from it.
    SteppedControl (OxCore* instance, int numSteps) : TestControl (instance), steps (numSteps) {}

    // Maps the control's own range to the host's range of 0 to 1, so a default of 5.0 is published
    // as 0.5.
    double ValueToProportion (double v) override { return v / 10.0; }
    int GetNumSteps() override { return steps; }
    bool IsDiscrete() override { return steps > 0; }

    const int steps;
};

/** A button control: a JUCE button with the control base. */
class TestButton : public juce::Button,
                   public OxComponent
{
public:
    // The JUCE base is constructed before OxComponent, so the component passed on through this
    // already exists. The instance may be null for tests that need no core.
    explicit TestButton (OxCore* instance = nullptr) : juce::Button ("button"), OxComponent (instance, this) {}

    void paintButton (juce::Graphics&, bool, bool) override {}
    // Keeps each value in order and ignores the flags, so a test sees both what arrived and how
    // many times.
    void SetValue (double v, bool, bool, bool) override { values.push_back (v); }

    std::vector<double> values;
};

/** Records what a host would hear from the processor. */
class HostListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other kinds of processor change are left out, so the counter stands for parameter
        // information alone.
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }

    std::vector<std::pair<int, float>> changes;
    int parameterInfoChanges = 0;
};

/** A module object that records its undo calls. */
class RecordingModule : public halden::test::NeutralModule
{
public:
    struct UndoCall
    {
        juce::String name;
        double value;
        // Kept to tell null from set. The contents are copied into bytes, so the test need not
        // follow this pointer after the call.
        const void* data;
        std::vector<char> bytes; // the first bytes the data held
    };


    // Takes the place of a real module's undo entry. It notes the call first and then tries to
    // record a step itself, with the answer kept in pushDuringUndo.
    void ApplyUndo (const char* name, double value, const void* data) override
    {
        UndoCall call { juce::String::fromUTF8 (name), value, data, {} };

        // The call carries no length, so the test has to set bytesToRead to a size that the data
        // really has.
        if (data != nullptr)
            call.bytes.assign (static_cast<const char*> (data), static_cast<const char*> (data) + bytesToRead);

        calls.push_back (call);

        // A module that records while it undoes is refused.
        if (host != nullptr)
            pushDuringUndo.push_back (host->PushValueUndo ("again", "Again", 0.0, 1.0));
    }

    std::vector<UndoCall> calls;
    // One entry for each ApplyUndo call made while host is set, holding whether the nested push
    // was accepted.
    std::vector<bool> pushDuringUndo;
    OxHost* host = nullptr;
    size_t bytesToRead = 0;
};

/** A JUCE application object, which is what marks the standalone program. */
class TinyApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "HaldenTest"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

// Returns null for a parameter of another type and also for an index out of range, since JUCE's
// array then gives null.
AutoParameter* automationParameter (juce::AudioProcessor& processor, int index)
{
    return dynamic_cast<AutoParameter*> (processor.getParameters()[index]);
}

// The demo engine without its own controls: the tests place theirs.
juce::File panelFreeModule()
{
    return engineVariantFile ("no-panel.module");
}

// Owns a temporary home and one processor, and gives the tests raw pointers into it. A usual
// course is start, unloadModule, addControl for each control and then loadModule, which publishes
// or binds the parameters.
class AutomationTest : public ::testing::Test
{
protected:
    // The listener is declared after the processor and so is destroyed before it. It must be
    // removed here, or the processor would keep a dangling pointer. A test may have reset the
    // processor already.
    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeListener (&host);
    }

    // The engine file has to be in place before the processor is made, so that the processor finds
    // it while starting. The listener comes last, so what happens during construction is not
    // recorded. Without the engine, the processor starts with the pool of unbound parameters.
    void start (bool withEngine)
    {
        if (withEngine)
            installModuleFile (home, panelFreeModule());

        processor = makeProcessor();
        core = processor->GetCore();
        container = core->GetContainer();
        processor->addListener (&host);
    }

    // Creates a control, hands it to the container and makes it automatable. Further arguments go
    // to the control's constructor after the core. The name is derived from the display name, so
    // "Output Level" becomes "outputlevel".
    template <typename ControlType = TestControl, typename... Args>
    ControlType* addControl (const juce::String& displayName, int automationIndex, Args&&... args)
    {
        auto* control = new ControlType (core, std::forward<Args> (args)...);
        control->SetName (displayName.toLowerCase().removeCharacters (" "));
        control->SetDisplayName (displayName);
        container->AddControl (control);
        container->addAndMakeVisible (control);
        // This comes after the display name is set, because the control's new parameter takes its
        // name from it.
        control->MakeAutomatable (automationIndex);
        return control;
    }

    void unloadModule() { container->UnloadModule(); }

    /** Loads the demo engine (again): the controls added before stand for
        the ones a module makes while it initialises. */
    void loadModule()
    {
        installModuleFile (home, panelFreeModule());
        OxInternet::GetInstance()->GetCatalog().Initialise(); // finds the installed file
        // A failure here leaves this helper but not the test that called it.
        ASSERT_TRUE (container->LoadModule());
    }

    // Declared first and so destroyed last, after the processor that works inside it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxContainer* container = nullptr;
    HostListener host;
};
} // namespace

//==============================================================================
TEST (AutoParameterNames, NameAndDisplayNameForms)
{
    struct Case { const char* name; const char* displayName; int maximum; const char* expected; };
    // The limit applies to the joined text and not to each name: nine characters of "Cutoff
    // (Filter Cutoff)" are "Cutoff (F". Equal names are shown once, and a limit of zero or less
    // gives an empty text.
    const Case cases[] = {
        { "Cutoff", "Filter Cutoff", 100, "Cutoff (Filter Cutoff)" },
        { "Cutoff", "Cutoff", 100, "Cutoff" },
        { "Cutoff", "", 100, "Cutoff" },
        { "", "Filter Cutoff", 100, " (Filter Cutoff)" },
        { "Cutoff", "Filter Cutoff", 9, "Cutoff (F" },
        { "Cutoff", "Cutoff", 3, "Cut" },
        { "Cutoff", "Filter Cutoff", 0, "" },
        { "Cutoff", "Filter Cutoff", -1, "" },
    };

    for (const auto& c : cases)
    {
        AutoParameter parameter (c.name, c.displayName);
        EXPECT_EQ (parameter.getName (c.maximum), juce::String (c.expected))
            << c.name << " / " << c.displayName << " / " << c.maximum;
    }

    AutoParameter parameter ("Cutoff", "Cutoff");
    parameter.SetDisplayName ("Filter Cutoff");
    EXPECT_EQ (parameter.getName (100), "Cutoff (Filter Cutoff)");

    // Unbinding clears both names and the value lookup, yet the parameter stays automatable.
    // Unloading a module is milder: there the published names remain.
    parameter.Unbind();
    EXPECT_EQ (parameter.getName (100), "");
    EXPECT_EQ (parameter.getLabel(), "");
    EXPECT_EQ (parameter.getValueForText ("0.5"), 0.0f);
    EXPECT_TRUE (parameter.isAutomatable());
}

TEST (AutoParameterValues, AButtonParameterSnapsAndEqualValuesLeaveTheControlAlone)
{
    TestButton button;
    AutoParameter parameter ("Gate", "Gate", &button);
    ASSERT_TRUE (parameter.IsButton());

    // controlValues is the whole history up to this step and not just what the step added, as the
    // button is shared by all the steps.
    struct Step { float set; float stored; std::vector<double> controlValues; };
    // The value snaps first and is compared afterwards, with 0.5 going up. So 0.7 becomes 1,
    // equals what is stored and does not reach the button a second time.
    const Step steps[] = {
        { 0.4f, 0.0f, {} },             // snaps to the stored 0: nothing happens
        { 0.5f, 1.0f, { 1.0 } },
        { 0.7f, 1.0f, { 1.0 } },        // snaps to the stored 1
        { 1.0f, 1.0f, { 1.0 } },        // equal: nothing
        { 0.49f, 0.0f, { 1.0, 0.0 } },
    };

    for (const auto& step : steps)
    {
        parameter.setValue (step.set);
        EXPECT_EQ (parameter.getValue(), step.stored) << "set " << step.set;
        EXPECT_EQ (button.values, step.controlValues) << "set " << step.set;
    }

    // A plain control takes the value as it is, once.
    TestControl plain (nullptr);
    AutoParameter plainParameter ("Level", "Level", &plain);
    EXPECT_FALSE (plainParameter.IsButton());
    plainParameter.setValue (0.3f);
    // The repeated value is the point of this line: the counters below must stay at 1.
    plainParameter.setValue (0.3f);
    EXPECT_EQ (plainParameter.getValue(), 0.3f);
    EXPECT_EQ (plain.displayUpdates.load(), 1);
    EXPECT_EQ (plain.moduleNotifications.load(), 1);
    // The control holds the float widened to double, which is not the same number as the double
    // 0.3.
    EXPECT_EQ (plain.value.load(), (double) 0.3f);

    // Unbinding lets go of the control and the control of the parameter.
    plain.SetParameter (&plainParameter);
    // The link has two ends, and both must be cleared so that neither object is left pointing at
    // the other. The stored value falls back to 0 as well.
    plainParameter.Unbind();
    EXPECT_EQ (plain.GetParameter(), nullptr);
    EXPECT_EQ (plainParameter.GetControl(), nullptr);
    EXPECT_EQ (plainParameter.getValue(), 0.0f);
    plainParameter.setValue (0.9f);
    EXPECT_EQ (plain.displayUpdates.load(), 1) << "an unbound parameter only stores";
}

TEST (AutoParameterValues, TheStandaloneProgramOnlyRecordsTheIndex)
{
    // This pointer is shared by the whole process, so it is saved and put back before the plug-in
    // half of the test.
    const auto previous = juce::JUCEApplicationBase::createInstance;
    // JUCE treats a program as standalone when this pointer is set. What the function would return
    // does not matter here.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    {
        // The inner block ends the application object's life before the pointer is restored.
        TinyApplication application;
        TestControl control (nullptr);
        control.MakeAutomatable (4);
        EXPECT_EQ (control.GetAutomationIndex(), 4);
        EXPECT_EQ (control.GetParameter(), nullptr);
        // Without a parameter, opening a gesture and pushing a value must both do nothing,
        // including leaving gestureOpen unset.
        control.BeginGesture();
        control.PushValueToParameter (true);
        EXPECT_FALSE (control.gestureOpen);
    }

    juce::JUCEApplicationBase::createInstance = previous;

    // A plug-in makes the parameter once, named after the display name.
    TestControl control (nullptr);
    control.SetDisplayName ("Resonance");
    control.MakeAutomatable (4);
    auto* parameter = control.GetParameter();
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getName (100), "Resonance");
    EXPECT_EQ (parameter->GetControl(), &control);
    // A second call changes the index but keeps the same parameter object, so pointers to it stay
    // good.
    control.MakeAutomatable (6);
    EXPECT_EQ (control.GetAutomationIndex(), 6);
    EXPECT_EQ (control.GetParameter(), parameter);
}

//==============================================================================
TEST_F (AutomationTest, AModuleLoadPublishesOneParameterPerIndexWithPlaceholdersInTheGaps)
{
    start (true);
    ASSERT_NE (core->module, nullptr);
    // Nothing may be published yet. Otherwise the later load would bind existing parameters
    // instead of publishing new ones.
    ASSERT_EQ (processor->getParameters().size(), 0) << "the demo engine makes no automatable controls";

    unloadModule();
    // The controls are added in the order 3, 0, 2 to show that the index decides the published
    // order. Index 1 is left out on purpose.
    auto* three = addControl ("Release", 3);
    auto* zero = addControl ("Cutoff", 0);
    auto* two = addControl<SteppedControl> ("Waveform", 2, 3);
    zero->value = 0.25;
    // The default is given in the control's own range and converted by ValueToProportion, 5.0 to
    // 0.5. The current value is taken as a proportion as it stands.
    two->defaultValue = 5.0;
    two->value = 0.5;
    loadModule();

    const auto& parameters = processor->getParameters();
    // The highest index is 3, so four parameters are needed to keep every position equal to its
    // index.
    ASSERT_EQ (parameters.size(), 4);

    struct Expected { OxComponent* control; const char* name; float value; float defaultValue; int steps; bool discrete; };
    const int defaultSteps = juce::AudioProcessor::getDefaultNumParameterSteps();
    // The second row is the gap: a parameter without name or control that still reports itself as
    // automatable, as a host would expect of a fixed list.
    const Expected expected[] = {
        { zero, "Cutoff", 0.25f, 0.0f, defaultSteps, false },
        { nullptr, "", 0.0f, 0.0f, defaultSteps, false },
        { two, "Waveform", 0.5f, 0.5f, 3, true },
        { three, "Release", 0.0f, 0.0f, defaultSteps, false },
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto& e = expected[i];
        auto* parameter = automationParameter (*processor, i);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), e.name) << i;
        EXPECT_EQ (parameter->GetControl(), e.control) << i;
        // Here this flag tells whether a control is bound, which sets placeholders apart from real
        // parameters.
        EXPECT_EQ (parameter->isMetaParameter(), e.control != nullptr) << i;
        EXPECT_EQ (parameter->getValue(), e.value) << i;
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), e.defaultValue) << i;
        EXPECT_EQ (parameter->getNumSteps(), e.steps) << i;
        EXPECT_EQ (parameter->isDiscrete(), e.discrete) << i;
        EXPECT_TRUE (parameter->isAutomatable()) << i;

        if (e.control != nullptr)
        {
            EXPECT_EQ (e.control->GetParameter(), parameter) << i;
        }
    }

    EXPECT_EQ (container->GetPoolSize(), 0);
    EXPECT_EQ (host.parameterInfoChanges, 0) << "a first publication changes nothing the host knew";
}

TEST_F (AutomationTest, ThePoolIsBoundWhenAModuleLoadsLaterAndTheHostIsTold)
{
    start (false);
    // The pool is published before any module is there, so a host that reads the list early
    // already has a slot for each index.
    ASSERT_EQ (processor->getParameters().size(), OxContainer::poolSize);

    RecordingModuleControl moduleControl ("level", "Level");
    auto* zero = addControl ("Cutoff", 0);
    auto* two = addControl ("Level", 2);
    auto* three = addControl<TestButton> ("Gate", 3);
    two->SetModuleControl (&moduleControl);
    // The control made this parameter itself. The load replaces it with the pool's parameter at
    // index 2, so the pointer is not used after that.
    auto* ownOfTwo = two->GetParameter();
    ownOfTwo->SetDisplayName ("Output Level");

    loadModule();

    // Binding fills existing slots and must not change the number of parameters the host has seen.
    EXPECT_EQ (processor->getParameters().size(), OxContainer::poolSize);
    // The pool counts as used up after one load, and later loads go by the published parameters.
    EXPECT_EQ (container->GetPoolSize(), 0);
    // Names and bindings changed in many slots, but one notice covers them all.
    EXPECT_EQ (host.parameterInfoChanges, 1);

    auto* p0 = automationParameter (*processor, 0);
    auto* p2 = automationParameter (*processor, 2);
    auto* p3 = automationParameter (*processor, 3);
    EXPECT_EQ (p0->GetControl(), zero);
    EXPECT_EQ (zero->GetParameter(), p0);
    EXPECT_EQ (p0->getName (100), "Cutoff");
    EXPECT_EQ (p2->getName (100), "Level (Output Level)") << "the names of the control's own parameter";
    EXPECT_EQ (two->GetParameter(), p2);
    EXPECT_TRUE (p3->IsButton());
    EXPECT_EQ (three->GetParameter(), p3);

    // One index lies in the gap, one just above the highest bound control and one is the last that
    // can be bound at all.
    for (int i : { 1, 4, 511 })
    {
        auto* unbound = automationParameter (*processor, i);
        EXPECT_EQ (unbound->getName (100), "") << i;
        EXPECT_FALSE (unbound->isMetaParameter()) << i;
    }

    // The host moves the control, which tells the module; nothing echoes back.
    p2->setValue (0.25f);
    EXPECT_DOUBLE_EQ (two->value.load(), 0.25);
    EXPECT_DOUBLE_EQ (moduleControl.lastSetValue.load(), 0.25);
    // A value set by the host must not be reported back to it, or the two would answer each other.
    EXPECT_TRUE (host.changes.empty());

    // From the audio thread the module hears at once, the display follows.
    std::thread ([p2] { p2->setValue (0.75f); }).join();
    // join makes the other thread's work visible, and no message has been pumped yet. The module
    // must therefore have been told on that thread itself.
    EXPECT_DOUBLE_EQ (moduleControl.lastSetValue.load(), 0.75);
    // The display changes on the message thread, so the loop has to run before the new value
    // shows.
    EXPECT_TRUE (pumpMessagesUntil ([two] { return two->displayedValue.load() == 0.75; }));

    // A user change reaches the host once, without coming back.
    const int notifications = two->moduleNotifications.load();
    two->value = 0.5;
    two->PushValueToParameter (true);
    // The second push carries the value that the host already has, so it must add no change.
    two->PushValueToParameter (true);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0], std::make_pair (2, 0.5f));
    EXPECT_EQ (p2->getValue(), 0.5f);
    // A change that starts at the control must not return to it through the parameter and notify
    // the module again.
    EXPECT_EQ (two->moduleNotifications.load(), notifications);
}

TEST_F (AutomationTest, IndicesFrom512AreNotBoundAndOfTwoControlsWithOneIndexTheLaterWins)
{
    for (const bool withPool : { true, false })
    {
        SCOPED_TRACE (withPool ? "pool" : "published at load");
        start (! withPool); // the first case installs the engine for the second

        // With the engine installed, the processor has loaded it, and it must go before the
        // controls are placed. In the first round there is nothing to unload.
        if (! withPool)
            unloadModule();

        auto* beyond = addControl ("Beyond", 512);
        auto* far = addControl ("Far", 100000);
        auto* first = addControl ("First", 1);
        auto* later = addControl ("Later", 1);
        // Ids grow with each control, and the higher id is what makes a control the later one.
        ASSERT_GT (later->GetId(), first->GetId());
        loadModule();

        const auto& parameters = processor->getParameters();
        // Without the pool two parameters are enough, a placeholder at 0 and the bound one at 1.
        // The indices 512 and 100000 must not stretch the list.
        EXPECT_EQ (parameters.size(), withPool ? OxContainer::poolSize : 2);

        auto* p1 = automationParameter (*processor, 1);
        EXPECT_EQ (p1->GetControl(), later);
        EXPECT_EQ (p1->getName (100), "Later");
        EXPECT_EQ (later->GetParameter(), p1);

        // A control that loses its place is not left without a parameter. It keeps the private
        // one, still bound to it, so pushing a value has somewhere to go.
        for (auto* kept : std::initializer_list<OxComponent*> { first, beyond, far })
        {
            SCOPED_TRACE (kept->GetDisplayName());
            ASSERT_NE (kept->GetParameter(), nullptr) << "keeps its own parameter";
            EXPECT_FALSE (parameters.contains (kept->GetParameter())) << "which the host never sees";
            EXPECT_EQ (kept->GetParameter()->GetControl(), kept);
        }

        // The fixture is used twice in one test, so the listener leaves the old processor and its
        // records are cleared before the next round.
        processor->removeListener (&host);
        processor.reset();
        host.changes.clear();
        host.parameterInfoChanges = 0;
    }
}

TEST_F (AutomationTest, AfterAReloadThePublishedParametersAreBoundAgainByIndex)
{
    start (true);
    unloadModule();
    addControl ("Cutoff", 0);
    addControl ("Level", 1);
    loadModule();
    ASSERT_EQ (processor->getParameters().size(), 2);

    // These pointers are used across the reload, which relies on the published parameters staying
    // the same objects for as long as the processor lives.
    auto* p0 = automationParameter (*processor, 0);
    auto* p1 = automationParameter (*processor, 1);
    p1->setValue (0.4f);

    // The module goes: the parameters keep their names and values but lose their controls.
    unloadModule();
    EXPECT_EQ (p1->getName (100), "Level");
    EXPECT_FALSE (p1->isMetaParameter());
    EXPECT_EQ (p1->getValue(), 0.4f);
    EXPECT_EQ (p1->getDefaultValue(), 0.0f);
    // A host may go on automating while no module is loaded. The value is stored although there is
    // no control to move.
    p1->setValue (0.6f);
    EXPECT_EQ (p1->getValue(), 0.6f);

    // The new module's controls take the same parameters over, by index.
    RecordingModuleControl moduleControl ("level", "Level");
    // The names differ from the old ones and the order is reversed, so a match by name or by
    // position would fail here.
    auto* level = addControl ("Volume", 1);
    auto* cutoff = addControl ("Brightness", 0);
    level->SetModuleControl (&moduleControl);
    loadModule();

    ASSERT_EQ (processor->getParameters().size(), 2);
    EXPECT_EQ (automationParameter (*processor, 0), p0);
    EXPECT_EQ (p0->GetControl(), cutoff);
    EXPECT_EQ (p0->getName (100), "Brightness");
    EXPECT_EQ (p1->GetControl(), level);
    EXPECT_EQ (level->GetParameter(), p1);
    // The first load had no parameters to rebind and counts for nothing. The second is the one
    // notice.
    EXPECT_EQ (host.parameterInfoChanges, 1) << "told when a load found parameters published";

    p1->setValue (0.8f);
    EXPECT_EQ (level->value.load(), (double) 0.8f);
    EXPECT_EQ (moduleControl.lastSetValue.load(), (double) 0.8f);
}

// Runs host changes against deletion of the controls, which would crash or corrupt memory if a
// parameter could still use a control that is being deleted.
TEST_F (AutomationTest, HostChangesWhileTheControlsAreReplacedNeverReachADeletedOne)
{
    start (true);
    unloadModule();
    addControl ("Cutoff", 0);
    addControl ("Level", 1);
    loadModule();
    auto* p0 = automationParameter (*processor, 0);
    auto* p1 = automationParameter (*processor, 1);

    // The host automates from its own thread while the panel is rebuilt.
    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };
    std::thread hostThread ([&]
    {
        // The value climbs from 0 in steps of 0.01 and returns to 0 after passing 0.9, so nearly
        // every call brings a change that has to go through to a control.
        for (float v = 0.0f; ! stop; v = v > 0.9f ? 0.0f : v + 0.01f, ++changes)
        {
            p0->setValue (v);
            p1->setValue (1.0f - v);
        }
    });

    // At least 40 rounds run, and more until the host thread has made 1000 changes. This makes
    // sure the two threads really overlap, even if the host thread starts late.
    for (int round = 0; round < 40 || changes.load() < 1000; ++round)
    {
        container->DeleteAllControls();
        addControl ("Cutoff", 0);
        addControl ("Level", 1);
        // Binds directly, without a module load, so that many rounds fit in a short time.
        container->BindAutomationParameters (*processor);
    }

    stop = true;
    // The thread uses local variables by reference and sets the same parameters, so it must have
    // ended before the checks below.
    hostThread.join();

    auto* level = dynamic_cast<TestControl*> (p1->GetControl());
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->GetParameter(), p1);
    // A value equal to the stored one would not reach the control. A stored 0.6 leads to 0.25 and
    // a stored 0.4 to 0.75, so the new value is at least 0.25 away.
    p1->setValue (p1->getValue() > 0.5f ? 0.25f : 0.75f);
    EXPECT_EQ ((float) level->value.load(), p1->getValue());
}

TEST_F (AutomationTest, HostEntry32MakesAKnownControlAutomatable)
{
    start (true);
    auto* hostObject = core->GetHost();
    ASSERT_NE (hostObject, nullptr);

    // Added without the fixture's helper, which would already have made the control automatable.
    auto* control = new TestControl (core);
    control->SetDisplayName ("Drive");
    container->AddControl (control);

    hostObject->MakeControlAutomatable (control->GetId() + 1000, 2); // unknown id: nothing
    hostObject->MakeControlAutomatable (control->GetId(), 2);
    EXPECT_EQ (control->GetAutomationIndex(), 2);
    // The call through the host object must do the same as MakeAutomatable on the control: set the
    // index and create a parameter named after the display name.
    ASSERT_NE (control->GetParameter(), nullptr);
    EXPECT_EQ (control->GetParameter()->getName (100), "Drive");
}

//==============================================================================
TEST (ModuleUndoStep, NeverMergesAndWeighs416Units)
{
    ModuleUndo step (nullptr, "x", 0.0, nullptr, 0, 1.0, nullptr, 0);
    ModuleUndo other (nullptr, "x", 1.0, nullptr, 0, 2.0, nullptr, 0);
    // JUCE's undo manager adds these units up to decide how much history to keep.
    EXPECT_EQ (step.getSizeInUnits(), 416);
    // Null means that the two steps cannot be joined, although they share a name and follow on
    // from each other.
    EXPECT_EQ (step.createCoalescedAction (&other), nullptr);

    // Without a module nothing is called and both directions still succeed.
    EXPECT_TRUE (step.perform());
    // JUCE clears the history when a step reports failure, so a step must report success even if
    // there is no module to tell.
    EXPECT_TRUE (step.undo());
    EXPECT_TRUE (step.perform());
}

TEST_F (AutomationTest, ModuleStepsUndoAndRedoThroughModuleEntry9)
{
    start (true);
    auto* hostObject = core->GetHost();
    auto* gui = core->GetGuiManager();
    auto& undoManager = gui->GetUndoManager();
    // Kept so that the real engine can be put back at the end.
    auto* engine = core->module;

    RecordingModule module;
    module.host = hostObject;
    // The core now points at an object on this test's stack, so the pointer has to be changed
    // again before the test returns.
    core->module = &module;
    // Cleared first, so that finding it set afterwards is the work of the push.
    gui->dirty = false;

    // A value step: recorded without calling the module.
    EXPECT_TRUE (hostObject->PushValueUndo ("cutoff", "Change Cutoff", 0.25, 0.75));
    EXPECT_TRUE (module.calls.empty()) << "the step is in effect when it is recorded";
    EXPECT_TRUE (gui->dirty.load());
    EXPECT_EQ (gui->undoTransactionName, "Change Cutoff");
    EXPECT_TRUE (gui->undoTransactionPending);
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Cutoff");

    // A data step in its own transaction; the blocks are copies.
    char before[] = { 1, 2, 3 };
    // Must match the block pushed next, since ApplyUndo is given no length.
    module.bytesToRead = sizeof (before);
    // The state before the edit has three bytes and the state after it has none, so undo must pass
    // data and redo must pass null.
    EXPECT_TRUE (hostObject->PushModuleUndo ("pattern", "Edit Pattern", before, (int) sizeof (before), nullptr, 0));
    // Changing the caller's array after the push shows that the step kept its own copy: the undo
    // below still has to deliver 1, 2, 3.
    before[0] = 9;
    EXPECT_EQ (undoManager.getUndoDescription(), "Edit Pattern");

    struct Expected { const char* name; double value; bool hasData; };
    // Looks at the latest call alone. The total number of calls is checked separately after the
    // four moves.
    const auto check = [&module] (const Expected& e)
    {
        ASSERT_FALSE (module.calls.empty());
        const auto& call = module.calls.back();
        EXPECT_EQ (call.name, e.name);
        EXPECT_EQ (call.value, e.value);
        EXPECT_EQ (call.data != nullptr, e.hasData);

        if (e.hasData)
        {
            EXPECT_EQ (call.bytes, (std::vector<char> { 1, 2, 3 }));
        }
    };

    // The newest step is undone first, and redo goes the other way. Undo passes the value from
    // before the change, 0.25, and redo the one after it, 0.75.
    ASSERT_TRUE (undoManager.undo());
    check ({ "pattern", 0.0, true });
    ASSERT_TRUE (undoManager.undo());
    check ({ "cutoff", 0.25, false });
    ASSERT_TRUE (undoManager.redo());
    check ({ "cutoff", 0.75, false });
    ASSERT_TRUE (undoManager.redo());
    check ({ "pattern", 0.0, false });
    // Two undos and two redos make four calls. The two pushes added none.
    EXPECT_EQ (module.calls.size(), 4u);

    EXPECT_EQ (module.pushDuringUndo, std::vector<bool> (4, false)) << "no step is recorded while one is undone";
    // Had one of the refused pushes got through, its name "Again" would stand here or the redo
    // steps would have been lost.
    EXPECT_EQ (undoManager.getUndoDescription(), "Edit Pattern");

    // No module: nothing is called, and undo still succeeds.
    core->module = nullptr;
    EXPECT_TRUE (undoManager.undo());
    EXPECT_EQ (module.calls.size(), 4u);

    // Restored before the fixture destroys the processor, which would otherwise find no module to
    // release.
    core->module = engine;
}

TEST_F (AutomationTest, TheDemoEngineRecordsAndUndoesItsWaveformChanges)
{
    start (true);
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    auto& undoManager = core->GetGuiManager()->GetUndoManager();

    // The waveform field of the engine's state blob: a little-endian int at offset 8.
    const auto waveform = [this]
    {
        int size = 0;
        const auto* blob = static_cast<const juce::uint8*> (core->module->SaveState (&size));
        // The field covers bytes 8 to 11, so the blob must hold at least 12. A missing or short
        // blob gives -1, which none of the checks expects.
        return blob != nullptr && size >= 12 ? (int) juce::ByteOrder::littleEndianInt (blob + 8) : -1;
    };

    ASSERT_EQ (waveform(), 0);

    // Controller 70 at 127 picks the sine; the engine's timer records the step.
    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // The event sits at sample 10 of a block of 64, so one processBlock call is enough to deliver
    // it.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 70, 127), 10);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (waveform(), 3);

    // The change was made during audio processing, but the step is recorded by a timer, which
    // needs the message loop to run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return undoManager.canUndo(); }));
    EXPECT_EQ (undoManager.getUndoDescription(), "Change Waveform");
    EXPECT_EQ (__atomic_load_n (&calls->undoStepsRecorded, __ATOMIC_RELAXED), 1);
    // Recording a step must not apply it, as the new waveform is already playing.
    EXPECT_EQ (calls->undoCount, 0);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (calls->undoCount, 1);
    EXPECT_EQ (calls->lastUndoValue, 0.0);
    EXPECT_EQ (waveform(), 0);

    ASSERT_TRUE (undoManager.redo());
    // The engine counts undo and redo together, because both arrive through the same entry and
    // differ in the value passed.
    EXPECT_EQ (calls->undoCount, 2);
    EXPECT_EQ (calls->lastUndoValue, 3.0);
    EXPECT_EQ (waveform(), 3);

    // Changes made by the undo history are not recorded again.
    pumpMessagesFor (350);
    // The wait gave the engine's timer time to notice the waveform set by the redo. A count still
    // at 1 shows that it did not take this for a new user change.
    EXPECT_EQ (__atomic_load_n (&calls->undoStepsRecorded, __ATOMIC_RELAXED), 1);
    EXPECT_FALSE (undoManager.canRedo());
}
