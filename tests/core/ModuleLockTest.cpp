// Every call the framework makes into the module off the audio thread holds
// the processor lock, so it never overlaps the module's process call.

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

using namespace halden::test;

namespace
{
/** Notes, for every call it receives, whether the processor lock was held
    meanwhile (another thread cannot take it then). */
class LockProbeModule final : public NeutralModule
{
public:
    explicit LockProbeModule (juce::CriticalSection& processorLock) : lock (processorLock) {}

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
    void TimerTick (int) override { note ("entry 18"); }

    /** Call -> whether the lock was held during every such call. */
    std::map<juce::String, bool> heldDuring;

private:
    void note (const juce::String& call)
    {
        const bool held = isHeld();
        const auto found = heldDuring.find (call);
        heldDuring[call] = found == heldDuring.end() ? held : (found->second && held);
    }

    bool isHeld() const
    {
        bool taken = false;

        std::thread ([this, &taken]
        {
            if (lock.tryEnter())
            {
                taken = true;
                lock.exit();
            }
        }).join();

        return ! taken;
    }

    juce::CriticalSection& lock;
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
        module = std::make_unique<LockProbeModule> (*processor);
        core->module = module.get();
    }

    void TearDown() override
    {
        if (core != nullptr)
        {
            core->GetModuleTimer().StopAll();
            core->module = nullptr;
        }
    }

    TempHome home;
    std::unique_ptr<LockProbeModule> module;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    RecordingModuleControl moduleControl;
};
} // namespace

TEST_F (ModuleLock, EveryCallOffTheAudioThreadHoldsTheProcessorLock)
{
    auto* container = core->GetContainer();
    auto* gui = core->GetGuiManager();

    struct Case
    {
        const char* what;
        std::function<void()> action;
        juce::StringArray calls;
    };

    const Case cases[] = {
        { "state restore", [&]
          {
              juce::ValueTree state ("pd");
              const char bytes[] = { 9, 9 };
              state.setProperty ("ModuleStateData", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);
              container->RestoreState (state);
          }, { "message 23", "entry 6", "message 24" } },
        { "state save", [&]
          {
              juce::ValueTree state ("pd");
              container->SaveState (state);
          }, { "entry 5" } },
        { "MPE mode", [&] { container->SetMPEMode (true); }, { "message 44", "message 46" } },
        { "theme", [&] { container->SetTheme ("Dark"); }, { "message 47" } },
        { "question answered", [&] { gui->OnDialogResult ("ModuleQuestion", 1, "tag"); }, { "message 48" } },
        { "store changed on disk", [&]
          {
              container->SetPluginProperty ("key", 1);
              const juce::File store (container->GetPluginPropertiesPath());
              const auto replacement = store.getSiblingFile ("replacement");
              replacement.replaceWithText ("garbage");
              replacement.moveFileTo (store);
              container->CheckPluginPropertiesFile();
          }, { "message 49" } },
        { "control text", [&]
          {
              auto* control = new TestControl (core);
              control->moduleText = true;
              control->SetModuleControl (&moduleControl);
              container->AddControl (control);
              container->RefreshControlTexts();
          }, { "entry 4" } },
        { "undo", [&]
          {
              core->GetHost()->PushValueUndo ("step", "Step", 0.0, 1.0);
              gui->GetUndoManager().undo();
          }, { "entry 9" } },
        { "module timer", [&]
          {
              core->GetModuleTimer().Start (7, 5);
              pumpMessagesUntil ([&] { return module->heldDuring.count ("entry 18") > 0; });
              core->GetModuleTimer().StopAll();
          }, { "entry 18" } },
        { "shut-down", [&] { processor.reset(); core = nullptr; }, { "entry 2" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        module->heldDuring.clear();
        c.action();

        for (const auto& call : c.calls)
        {
            ASSERT_EQ (module->heldDuring.count (call), 1u) << call << " was not made";
            EXPECT_TRUE (module->heldDuring[call]) << call;
        }
    }
}
