// Every call the framework makes into the module off the audio thread holds
// the module lock, so no two of them overlap. Only the calls that must fall
// between two blocks (the rate, the prepare-to-play message, the shut-down
// of an instance that goes) hold the audio lock (the processor lock) as
// well; every other call leaves the module's process call free to run, so
// the audio thread never waits for the message thread's call into the module.

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "keyboard/OxKeyboard.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

using namespace halden::test;

namespace
{
/** Notes, for every call it receives, whether the module lock and the audio
    lock were held meanwhile (another thread cannot take them then), and
    lets a test act while the call is inside the module (onCall). */
class LockProbeModule final : public NeutralModule
{
public:
    LockProbeModule (juce::CriticalSection& moduleCallLock, juce::CriticalSection& audioLock)
        : moduleLock (moduleCallLock), blockLock (audioLock) {}

    void ShutDown() override { note ("entry 2"); }
    void* Message (ModuleControl*, int code, double, int, int, int, void*) override
    {
        note ("message " + juce::String (code));
        return nullptr;
    }
    const char* GetControlText (ModuleControl*) override { note ("entry 4"); return "text"; }
    const void* SaveState (int* size) override
    {
        note ("entry 5");
        *size = (int) sizeof (blob);
        return blob;
    }
    void RestoreState (const void*, int) override { note ("entry 6"); }
    void ApplyUndo (const char*, double, const void*) override { note ("entry 9"); }
    void ControlValueText (ModuleControl*, double, const char*) override { note ("entry 10"); }
    void SetSampleRate (double rate) override
    {
        lastRate = rate;

        // Called back inside Process (host entry 231): the audio thread.
        if (! inProcess)
            note ("entry 15");
    }

    std::atomic<double> lastRate { 0.0 };
    std::atomic<bool> inProcess { false };
    void TimerTick (int) override { note ("entry 18"); }

    void Process (int, juce::MidiBuffer*, int) override
    {
        ++processCalls;
        inProcess = true;

        if (host != nullptr && oversamplingToAsk > 0)
            host->SetModuleOversampling (oversamplingToAsk);

        inProcess = false;
        processed.signal();
    }

    /** When set, Process asks for that oversampling (host entry 231). */
    OxHost* host = nullptr;
    int oversamplingToAsk = 0;

    struct Held
    {
        bool moduleLock = true; // during every such call
        bool audioLock = true;
    };

    /** Call -> which locks were held during every such call. */
    std::map<juce::String, Held> heldDuring;

    /** Called from inside each call above (message thread), after the locks
        were looked at. */
    std::function<void (const juce::String&)> onCall;

    std::atomic<int> processCalls { 0 };
    juce::WaitableEvent processed { true };

private:
    void note (const juce::String& call)
    {
        const bool module = isHeld (moduleLock);
        const bool audio = isHeld (blockLock);
        const auto found = heldDuring.find (call);
        auto& held = heldDuring[call];
        held.moduleLock = found == heldDuring.end() ? module : (held.moduleLock && module);
        held.audioLock = found == heldDuring.end() ? audio : (held.audioLock && audio);

        if (onCall)
            onCall (call);
    }

    static bool isHeld (juce::CriticalSection& lock)
    {
        bool taken = false;

        std::thread ([&lock, &taken]
        {
            if (lock.tryEnter())
            {
                taken = true;
                lock.exit();
            }
        }).join();

        return ! taken;
    }

    juce::CriticalSection& moduleLock;
    juce::CriticalSection& blockLock;
    const char blob[4] = { 1, 2, 3, 4 };
};

class ModuleLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        module = std::make_unique<LockProbeModule> (core->GetModuleLock(), *processor);
        core->module = module.get();
        core->moduleApiLevel = 8;
        processor->prepareToPlay (48000.0, 256);
        module->heldDuring.clear();
    }

    void TearDown() override
    {
        if (core != nullptr)
        {
            core->GetModuleTimer().StopAll();
            core->module = nullptr;
        }
    }

    struct Case
    {
        const char* what;
        std::function<void()> action;
        juce::StringArray calls;
        bool betweenBlocks; // the calls must not overlap the module's process call
    };

    /** Every kind of call the framework makes into the module off the audio
        thread; the instance's shut-down last. */
    std::vector<Case> makeCases()
    {
        auto* container = core->GetContainer();
        auto* gui = core->GetGuiManager();

        return {
            { "module timer", [this]
              {
                  core->GetModuleTimer().Start (7, 5);
                  pumpMessagesUntil ([this] { return module->heldDuring.count ("entry 18") > 0; });
                  core->GetModuleTimer().StopAll();
              }, { "entry 18" }, false },
            { "key played on a module keyboard", [this]
              {
                  const int id = core->GetHost()->CreateKeyboard (&keyboardControl, 0);
                  auto* keyboard = dynamic_cast<OxKeyboard*> (core->GetContainer()->FindControlById (id).get());
                  ASSERT_NE (keyboard, nullptr);
                  keyboard->GetState().noteOn (1, 60, 1.0f);
                  keyboard->DrainQueues();
                  keyboard->GetState().noteOff (1, 60, 0.0f);
                  keyboard->DrainQueues();
              }, { "message 39", "message 40" }, false },
            { "state restore", [container]
              {
                  juce::ValueTree state ("pd");
                  const char bytes[] = { 9, 9 };
                  state.setProperty ("ModuleStateData", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);
                  container->RestoreState (state);
              }, { "message 23", "entry 6", "message 24" }, false },
            { "state save", [container]
              {
                  juce::ValueTree state ("pd");
                  container->SaveState (state);
              }, { "entry 5" }, false },
            { "MPE mode", [container] { container->SetMPEMode (true); }, { "message 44", "message 46" }, false },
            { "theme", [container] { container->SetTheme ("Dark"); }, { "message 47" }, false },
            { "question answered", [gui] { gui->OnDialogResult ("ModuleQuestion", 1, "tag"); }, { "message 48" }, false },
            { "store changed on disk", [container]
              {
                  container->SetPluginProperty ("key", 1);
                  const juce::File store (container->GetPluginPropertiesPath());
                  const auto replacement = store.getSiblingFile ("replacement");
                  replacement.replaceWithText ("garbage");
                  replacement.moveFileTo (store);
                  container->CheckPluginPropertiesFile();
              }, { "message 49" }, false },
            { "control text", [this, container]
              {
                  auto* control = new TestControl (core);
                  control->moduleText = true;
                  control->SetModuleControl (&moduleControl);
                  container->AddControl (control);
                  container->RefreshControlTexts();
              }, { "entry 4" }, false },
            { "typed value", [this, container]
              {
                  auto* control = new TestControl (core);
                  control->SetModuleControl (&valueControl);
                  container->AddControl (control);
                  control->NotifyModuleProperty (0.5, "0.5");
              }, { "entry 10" }, false },
            { "undo", [this, gui]
              {
                  core->GetHost()->PushValueUndo ("step", "Step", 0.0, 1.0);
                  gui->GetUndoManager().undo();
              }, { "entry 9" }, false },
            { "oversampling", [this] { processor->SetQualityFactor (2); }, { "entry 15" }, true },
            { "prepare to play", [this] { processor->prepareToPlay (44100.0, 256); }, { "entry 15", "message 43" }, true },
            { "shut-down", [this] { processor.reset(); core = nullptr; }, { "entry 2" }, true },
        };
    }

    TempHome home;
    std::unique_ptr<LockProbeModule> module;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    RecordingModuleControl moduleControl;
    RecordingModuleControl valueControl { "value", "Value" };
    RecordingModuleControl keyboardControl { "keys", "Keys" };
};
} // namespace

TEST_F (ModuleLock, CallsOffTheAudioThreadHoldTheModuleLockAndOnlyThoseBetweenBlocksTheAudioLock)
{
    for (const auto& c : makeCases())
    {
        SCOPED_TRACE (c.what);
        module->heldDuring.clear();
        c.action();

        for (const auto& call : c.calls)
        {
            ASSERT_EQ (module->heldDuring.count (call), 1u) << call << " was not made";
            EXPECT_TRUE (module->heldDuring[call].moduleLock) << call;
            EXPECT_EQ (module->heldDuring[call].audioLock, c.betweenBlocks) << call;
        }
    }
}

TEST_F (ModuleLock, ABlockRunsTheModuleWhileACallFromTheMessageThreadWaitsInsideIt)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (const auto& c : makeCases())
    {
        if (c.betweenBlocks)
            continue;

        SCOPED_TRACE (c.what);
        module->heldDuring.clear();
        module->processed.reset();

        // The first call of the case stays inside the module until a block
        // has run the module's process call (or 5 s have passed: then the
        // block waited for the call to return).
        juce::WaitableEvent entered;
        bool first = true, processedWhileInside = false;

        module->onCall = [&] (const juce::String&)
        {
            if (! std::exchange (first, false))
                return;

            entered.signal();
            processedWhileInside = module->processed.wait (5000);
        };

        // The audio thread: one block once the call is inside the module.
        std::thread audioThread ([&]
        {
            if (entered.wait (10000))
            {
                buffer.clear();
                midi.clear();
                processor->processBlock (buffer, midi);
            }
        });

        c.action();
        audioThread.join();
        module->onCall = nullptr;

        EXPECT_FALSE (first) << "no call reached the module";
        EXPECT_TRUE (processedWhileInside) << "the block waited for the call to leave the module";
    }
}

TEST_F (ModuleLock, OversamplingAskedForInsideABlockDoesNotWaitForACallFromTheMessageThread)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    module->host = core->GetHost();
    module->oversamplingToAsk = 2;
    module->processed.reset();

    // A timer tick on the message thread stays inside the module until the
    // block, which asks for twice the rate from inside the process call,
    // has returned (or 5 s have passed).
    juce::WaitableEvent entered, blockReturned;
    bool ticked = false, blockReturnedWhileInside = false;

    module->onCall = [&] (const juce::String& call)
    {
        if (call != "entry 18" || std::exchange (ticked, true))
            return;

        entered.signal();
        blockReturnedWhileInside = blockReturned.wait (5000);
    };

    std::thread audioThread ([&]
    {
        if (entered.wait (10000))
        {
            processor->processBlock (buffer, midi);
            blockReturned.signal();
        }
    });

    core->GetModuleTimer().Start (7, 5);
    pumpMessagesUntil ([this] { return module->heldDuring.count ("entry 18") > 0; });
    core->GetModuleTimer().StopAll();
    audioThread.join();
    module->onCall = nullptr;

    EXPECT_TRUE (blockReturnedWhileInside) << "the block waited for the timer tick to leave the module";
    EXPECT_EQ (module->processCalls.load(), 1);
    EXPECT_EQ (processor->GetEffectiveFactor(), 2.0);
    EXPECT_EQ (module->lastRate.load(), 96000.0) << "the module's rate follows at once, inside its block";
}
