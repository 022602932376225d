// Swapping an installed module update into a running instance: the demo
// engine's build 1 is running, its build 2 (the waveform switch now a button,
// the drive slider now a "saturation" knob) waits as the pending update.
// Checked across the real library boundary: the sound the engine holds, the
// host parameters and the controls they move, the files in the module folder,
// the status strip, a broken update, the one-second coalescing, and blocks
// processed on another thread while the reload runs.

#include "core/AutoParameter.h"
#include "core/module/MenuPresenter.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/WebStatusNoticeWindow.h"
#include "online/OxInternet.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "support/TestHelpers.h"
#include "widgets/OxComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <thread>

using namespace halden::test;

namespace
{
// The demo engine's automation indexes.
constexpr int waveformParameter = 0;
constexpr int cutoffParameter = 2;
constexpr int resonanceParameter = 3;
constexpr int driveParameter = 8;

// Reads the whole content, so the broken-update test can compare the installed module with build 1
// byte by byte and not just by size.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File build2ModuleFile()
{
    return juce::File (HALDEN_DEMO_BUILD2_MODULE_FILE);
}

// Gives each test its own temporary home with build 1 installed and running. Tests place an update
// beside the installed file, ask the GuiManager to reload, and then look at the core, container
// and parameters through the accessors below. Those fetch the objects anew on each call, so a test
// doesn't compare against a container or control it held from before the swap.
class HotReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module file has to be in place before the processor is made, because making the
        // processor is what loads it; the checks below expect build 1 straight away.
        installed = installModuleFile (home, demoModuleFile());
        processor = makeProcessor (withMenus (menus));
        ASSERT_NE (processor, nullptr);
        // The callback owns a share of the counter, so it stays valid however long the GuiManager
        // keeps it. It isn't called for requests that are refused or put off, which lets tests
        // tell those from real reloads.
        gui()->onReloadStarted = [count = reloads] { ++*count; };
        ASSERT_TRUE (core()->HasModule()) << "build 1 did not load";
        ASSERT_EQ (container()->GetBuildNumber(), 1);
    }

    /** How many reloads ran (not deferred requests). */
    int reloadCount() const { return *reloads; }

    void TearDown() override
    {
        // The processor goes before the singletons are reset, so no instance is alive while the
        // process-wide state is cleared. GoogleTest also runs this after a failed assertion in
        // SetUp, when the pointer may still be null, and reset() accepts that.
        processor.reset();
        resetProcessSingletons();
    }

    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    OxContainer* container() const { return core()->GetContainer(); }

    // The update and the backup are recognised by fixed names in the installed module's own
    // folder. After a finished reload neither may be left, whether the update worked or not.
    juce::File pendingUpdate() const { return installed.getSiblingFile ("plugindatafile_update"); }
    juce::File backup() const { return installed.getSiblingFile ("plugindatafile_backup"); }

    // Copies the file, so the source module stays available for other tests when the reload
    // consumes the pending one. A failed assertion here leaves only this helper; the calling test
    // carries on.
    void placeUpdate (const juce::File& moduleFile)
    {
        ASSERT_TRUE (moduleFile.existsAsFile()) << moduleFile.getFullPathName();
        ASSERT_TRUE (moduleFile.copyFileTo (pendingUpdate()));
    }

    // Null when the index is out of range, since juce::Array returns a null pointer there, or when
    // the parameter is not an AutoParameter.
    AutoParameter* parameter (int index) const
    {
        return dynamic_cast<AutoParameter*> (processor->getParameters()[index]);
    }

    // Null when the running build has no control of that name, which is how tests tell build 1
    // ("drive") from build 2 ("saturation").
    OxComponent* control (const char* name) const { return container()->FindControlByName (name).get(); }

    // Asks the module itself for its sound instead of reading the controls, so a knob that shows
    // the right value over an engine holding another one is noticed. An unreadable blob fails the
    // test and yields a default DemoSound.
    DemoSound sound() const
    {
        DemoSound s;
        EXPECT_TRUE (readSoundBlob (moduleSound (*processor), s));
        return s;
    }

    /** Moves a knob as host automation does and waits until the engine has it. */
    void automate (int index, float value)
    {
        auto* p = parameter (index);
        ASSERT_NE (p, nullptr);
        auto* c = p->GetControl();
        ASSERT_NE (c, nullptr);
        // Only the parameter is set here; the control follows through the message loop, so the
        // wait below is needed before the sound is read. The value is normalised, and a difference
        // under 0.001 counts as arrived.
        p->setValue (value);
        EXPECT_TRUE (pumpMessagesUntil ([c, value] { return std::abs (c->GetNormalizedValue() - value) < 1.0e-3; }))
            << c->GetName();
    }

    TempHome home;
    juce::File installed;
    std::shared_ptr<int> reloads = std::make_shared<int> (0);
    std::shared_ptr<TestMenus> menus = std::make_shared<TestMenus>();
    std::unique_ptr<OxpluginAudioProcessor> processor;
};

TEST_F (HotReloadTest, UpdateReplacesTheEngineAndKeepsTheSoundAndTheAutomation)
{
    ASSERT_EQ (parameter (cutoffParameter)->GetControl(), control ("cutoff"));
    automate (cutoffParameter, 0.25f);
    automate (resonanceParameter, 0.8f);
    // Taken after both knobs have been moved, so the comparison after the reload covers values
    // that came in through host automation.
    const auto before = sound();
    ASSERT_NEAR (control ("cutoff")->GetNormalizedValue(), 0.25, 1.0e-3);
    EXPECT_FALSE (parameter (waveformParameter)->IsButton());

    placeUpdate (build2ModuleFile());
    // Measured on the source file, because the pending copy is gone once the reload has succeeded.
    const auto build2Bytes = build2ModuleFile().getSize();
    // Marks the sound as unsaved beforehand, so the later check can show that loading the sound
    // into the new engine does not clear that state.
    gui()->SetDirty (true, false);

    LogCapture log;
    // A true result alone doesn't prove a swap, as a reload put off because of an open menu
    // returns true as well. The build number and the control names below are the proof.
    EXPECT_TRUE (gui()->ReloadUpdatedPlugin (false));

    // Build 2 runs, from the installed file; the update and the backup are gone.
    EXPECT_EQ (container()->GetBuildNumber(), 2);
    EXPECT_NE (control ("saturation"), nullptr);
    EXPECT_EQ (control ("drive"), nullptr);
    EXPECT_FALSE (pendingUpdate().exists());
    EXPECT_FALSE (backup().exists());
    EXPECT_EQ (installed.getSize(), build2Bytes);
    EXPECT_FALSE (core()->GetHost()->reloading);

    // The sound is the one that played before.
    const auto after = sound();
    // Raw engine values are compared within float rounding, while the knob position further down
    // is allowed 0.001.
    EXPECT_FLOAT_EQ (after.cutoff, before.cutoff);
    EXPECT_FLOAT_EQ (after.resonance, before.resonance);
    EXPECT_EQ (after.waveform, before.waveform);
    EXPECT_NEAR (control ("cutoff")->GetNormalizedValue(), 0.25, 1.0e-3);

    // The host's parameters follow the controls by name.
    EXPECT_EQ (parameter (cutoffParameter)->GetControl(), control ("cutoff"));
    // The link is checked from both ends: the parameter must point to the control found by name in
    // the running build, and that control must point back to the same parameter.
    EXPECT_EQ (control ("cutoff")->GetParameter(), parameter (cutoffParameter));
    EXPECT_EQ (parameter (waveformParameter)->GetControl(), control ("waveform"));
    EXPECT_TRUE (parameter (waveformParameter)->IsButton()) << "the switch became a button";
    // Parameter 8 stays in the host's list although its control is gone, so the host's indexes do
    // not shift. Saturation takes the drive slider's place but not its parameter, because the
    // match is by name and not by position.
    EXPECT_EQ (parameter (driveParameter)->GetControl(), nullptr) << "no control of that name any more";
    EXPECT_NE (control ("saturation")->GetParameter(), parameter (driveParameter));

    // The sound's changes are still unsaved, also once the notices have run.
    pumpMessagesFor (300);
    EXPECT_TRUE (gui()->IsDirty());

    // Automation on the knob keeps reaching the new engine.
    automate (cutoffParameter, 0.75f);
    // The knob went from 0.25 to 0.75, so the new engine's cutoff must be higher than the one
    // remembered before the reload.
    EXPECT_GT (sound().cutoff, before.cutoff);

    // The user is told.
    ASSERT_NE (gui()->GetStatusStrip(), nullptr);
    EXPECT_EQ (gui()->GetStatusStrip()->GetDisplayText(), "A new update of Halden has been installed.");
    EXPECT_TRUE (log.contains ("Updated plugin successfully replaced!"));
}

TEST_F (HotReloadTest, BrokenUpdateBringsThePreviousEngineBackWithTheSound)
{
    struct BrokenCase
    {
        const char* name;
        juce::File file;
    };

    const auto empty = home.getHome().getChildFile ("empty.module");
    ASSERT_TRUE (empty.create().wasOk());

    const BrokenCase cases[] = {
        { "damaged file", engineVariantFile ("corrupt.module") },
        { "initialise throws", engineVariantFile ("throwing-init.module") },
        { "no GetModule export", engineVariantFile ("no-getmodule.module") },
        { "wrong API level", engineVariantFile ("api7.module") },
        { "empty file", empty },
    };

    // Read once before the loop: after every case the installed file must again equal this same
    // build 1.
    const auto build1Bytes = bytesOf (installed);

    // The cases share one running instance, so each starts from the engine that the previous one
    // brought back. A rollback that left something behind would also show up in the next case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case ended with this knob at 0.6. Going back to 0.3 makes the final move to
        // 0.6 a real rise again.
        automate (cutoffParameter, 0.3f);
        const auto before = sound();

        placeUpdate (c.file);
        EXPECT_FALSE (gui()->ReloadUpdatedPlugin (false));

        ASSERT_TRUE (core()->HasModule());
        EXPECT_EQ (container()->GetBuildNumber(), 1);
        EXPECT_NE (control ("drive"), nullptr);
        EXPECT_EQ (bytesOf (installed), build1Bytes);
        // A broken update must not stay in the folder, since a pending file found at the next
        // start is applied before the first load.
        EXPECT_FALSE (pendingUpdate().exists());
        EXPECT_FALSE (backup().exists());
        EXPECT_FALSE (core()->GetHost()->reloading);
        EXPECT_TRUE (container()->acceptsInitialSize);
        EXPECT_FLOAT_EQ (sound().cutoff, before.cutoff);
        EXPECT_EQ (parameter (cutoffParameter)->GetControl(), control ("cutoff"));
        EXPECT_EQ (parameter (driveParameter)->GetControl(), control ("drive"));
        EXPECT_TRUE (gui()->GetStatusStrip()->GetDisplayText().isEmpty()) << "no success is reported";

        // Host automation still moves the engine.
        automate (cutoffParameter, 0.6f);
        EXPECT_GT (sound().cutoff, before.cutoff);
    }
}

TEST_F (HotReloadTest, TwoUpdateMessagesWithinASecondGiveOneReload)
{
    placeUpdate (build2ModuleFile());
    auto* internet = OxInternet::GetInstance();

    // The first message starts the one-second wait and the second, about 400 ms later, starts it
    // again. The check at about 1200 ms would already see a reload if the first wait had kept
    // running; the restarted one ends at about 1400 ms.
    internet->sendActionMessage ("plugin_updated");
    pumpMessagesFor (400);
    EXPECT_EQ (reloadCount(), 0) << "deferred by a second";
    internet->sendActionMessage ("plugin_updated");
    pumpMessagesFor (800);
    EXPECT_EQ (reloadCount(), 0) << "the second message started the wait again";

    EXPECT_TRUE (pumpMessagesUntil ([this] { return reloadCount() > 0; }, 3000));
    // Waits longer than another full delay, so a second reload left over from the first message
    // would be counted.
    pumpMessagesFor (1500);
    EXPECT_EQ (reloadCount(), 1);
    EXPECT_EQ (container()->GetBuildNumber(), 2);
}

TEST_F (HotReloadTest, LocalDevelopmentModuleIsNotReplaced)
{
    placeUpdate (build2ModuleFile());
    OxPrefs::getInstance()->LoadPluginLocally = true;
    // The result is kept in a variable so the shared preference can be put back before anything is
    // checked. The refusal comes before onReloadStarted, hence the count of 0, and the pending
    // file is left untouched.
    const bool result = gui()->ReloadUpdatedPlugin (false);
    OxPrefs::getInstance()->LoadPluginLocally = false;

    EXPECT_FALSE (result);
    EXPECT_EQ (reloadCount(), 0);
    EXPECT_EQ (container()->GetBuildNumber(), 1);
    EXPECT_TRUE (pendingUpdate().existsAsFile());
}

TEST_F (HotReloadTest, AudioKeepsRunningOnItsThreadThroughTheReload)
{
    constexpr int blockSize = 256;
    // Preparation happens before the thread starts, with the same block size as the buffer the
    // thread will use.
    processor->prepareToPlay (48000.0, blockSize);
    placeUpdate (build2ModuleFile());
    // The audio thread uses this pointer before, during and after the swap, so the test relies on
    // the host object staying the same while the module behind it changes.
    auto* host = core()->GetHost();

    // Shared between the two threads, hence atomic. The audio thread only counts; the expectations
    // are checked on the main thread.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, skippedBlocks { 0 };
    std::atomic<long> allocationsWhileSkipping { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        const auto reloading = [host]
        {
            // The flag is read under the host's transport lock because the message thread changes
            // it while this thread runs.
            const juce::ScopedLock transport (host->transportLock);
            return host->reloading;
        };

        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();

            // Blocks 0, 50, 100 and so on start a note, so MIDI keeps arriving before, during and
            // after the swap.
            if (i % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

            buffer.clear();
            // The flag is read before and after the block, and the block counts as skipped only
            // when both are true. One that straddles the start or end of the reload may have
            // reached an engine, so its allocations are left out.
            const bool skippedBefore = reloading();
            long allocations = 0;

            {
                // The inner scope limits the count to processBlock, leaving out the test's own
                // MIDI and bookkeeping.
                ScopedAllocationCount count;
                processor->processBlock (buffer, midi);
                allocations = count.allocations();
            }

            if (skippedBefore && reloading())
            {
                ++skippedBlocks;
                allocationsWhileSkipping += allocations;
            }

            ++blocks;
            // A block of 256 samples at 48 kHz lasts about 5.3 ms. With only 0.2 ms of pause the
            // blocks come far more often than in real time, so many can fall inside a short
            // reload.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    pumpMessagesUntil ([&] { return blocks.load() > 50; });
    const auto reloadStart = juce::Time::getMillisecondCounterHiRes();
    const bool reloaded = gui()->ReloadUpdatedPlugin (false);
    const auto reloadMs = juce::Time::getMillisecondCounterHiRes() - reloadStart;
    const int blocksAtReloadEnd = blocks.load();
    pumpMessagesUntil ([&] { return blocks.load() > blocksAtReloadEnd + 50; });
    stop = true;
    // The lambda holds references to locals of this test, so the thread must end before they do.
    // No ASSERT may stand between its start and this join: leaving early would destroy a joinable
    // std::thread, which ends the whole process.
    audio.join();

    EXPECT_TRUE (reloaded);
    EXPECT_EQ (container()->GetBuildNumber(), 2);
    EXPECT_GT (blocks.load(), blocksAtReloadEnd + 50) << "blocks ran on after the reload";

    // Without at least one skipped block the allocation check below would pass without having
    // tested anything.
    EXPECT_GT (skippedBlocks.load(), 0) << "no block ran while the engine was replaced";
    std::cout << "reload took " << reloadMs << " ms; " << skippedBlocks.load() << " blocks skipped meanwhile" << std::endl;

    if (ScopedAllocationCount::isAvailable())
        EXPECT_EQ (allocationsWhileSkipping.load(), 0) << skippedBlocks.load() << " blocks skipped";

    // Build 2 plays.
    const auto out = renderNote (*processor, 20);
    float peak = 0.0f;

    for (auto s : out)
        peak = std::max (peak, std::abs (s));

    EXPECT_GT (peak, 0.01f);
}
//==============================================================================
// An update waiting when the process starts is applied before the first load.
TEST (PendingUpdateAtStart, IsAppliedBeforeTheFirstLoadUnlessItIsEmpty)
{
    struct StartCase
    {
        const char* name;
        bool empty;
        int buildLoaded;
    };

    const StartCase cases[] = {
        { "build 2 waiting", false, 2 },
        { "a 0-byte update", true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a new home and, at the end of the loop, cleared singletons, so it behaves
        // like a fresh process start.
        TempHome home;
        const auto installed = installModuleFile (home, demoModuleFile());
        const auto pending = installed.getSiblingFile ("plugindatafile_update");

        if (c.empty)
            ASSERT_TRUE (pending.create().wasOk());
        else
            ASSERT_TRUE (build2ModuleFile().copyFileTo (pending));

        {
            // The inner scope destroys the processor before the singletons are reset and before
            // the home folder goes. The pending file must be gone in both cases: build 2 is
            // installed from it, while the empty one is discarded and build 1 loads.
            auto processor = makeProcessor();
            ASSERT_NE (processor, nullptr);
            ASSERT_TRUE (processor->GetCore()->HasModule());
            EXPECT_EQ (processor->GetCore()->GetContainer()->GetBuildNumber(), c.buildLoaded);
            EXPECT_FALSE (pending.exists());
        }

        resetProcessSingletons();
    }
}
} // namespace

TEST_F (HotReloadTest, AReloadDueWhileAMenuTheModuleOpenedIsUpWaitsUntilTheMenuHasClosed)
{
    placeUpdate (build2ModuleFile());
    const int reloadsBefore = reloadCount();

    // The user takes a while to answer the menu; meanwhile timer 4 comes due
    // (run here as its tick runs it) and ticks again in the menu's loop.
    class TimerInsideMenu : public MenuPresenter
    {
    public:
        // Members are initialised in declaration order, so the callback is ready before the
        // answering object receives this presenter. Swapping the two members would hand over a
        // presenter whose callback isn't constructed yet.
        TimerInsideMenu (TestMenus& menus, std::function<void()> up) : whileUp (std::move (up)), answering (menus, *this) {}

        int ShowModal (const juce::PopupMenu&, const juce::PopupMenu::Options&) override
        {
            // Runs the callback while ShowPopupMenu is still on the stack, as a real menu's modal
            // loop would. The 0 returned afterwards is JUCE's result for a menu closed without a
            // choice, and the host call turns it into -1.
            whileUp();
            return 0;
        }

    private:
        std::function<void()> whileUp;
        ScopedMenuAnswers answering;
    };

    // Start values that no successful run leaves behind, so the test fails if the presenter is
    // never called.
    bool answeredDeferred = false;
    int reloadsWhileUp = -1, buildWhileUp = -1;

    TimerInsideMenu presenter (*menus, [&]
    {
        answeredDeferred = gui()->ReloadUpdatedPlugin (false);
        // Pumps for longer than the reload delay, so the postponed timer comes due at least once
        // while the menu is still open and has to wait again.
        pumpMessagesFor (GuiManager::reloadDelayMs + 500);
        reloadsWhileUp = reloadCount();
        buildWhileUp = container()->GetBuildNumber();
    });

    const char* const texts[] = { "Saw", "Square" };
    EXPECT_EQ (core()->GetHost()->ShowPopupMenu (texts, 2, -1, 0), -1);

    EXPECT_TRUE (answeredDeferred);
    EXPECT_EQ (reloadsWhileUp, reloadsBefore) << "the module was reloaded inside its own menu's loop";
    EXPECT_EQ (buildWhileUp, 1);

    // Once the menu has closed, the reload runs.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reloadCount() == reloadsBefore + 1; }, 10000));
    EXPECT_EQ (container()->GetBuildNumber(), 2);
    EXPECT_NE (control ("saturation"), nullptr);
}
