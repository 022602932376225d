// The editor shell of an instance running the demo engine: what loading,
// unloading and shutting down leave behind, the layout of its parts, zoom
// through the editor's transform, the side panel, the container's viewport
// and the commands reached through their keys.
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxpluginAudioProcessorEditor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/GuiManagerViewport.h"
#include "editor/OxPreferencePanel.h"
#include "editor/OxToolbar.h"
#include "editor/WebStatusNoticeWindow.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/TabbedPanel.h"
#include "presets/PresetManager.h"
#include "widgets/OxKnob.h"
#include "widgets/OxLookAndFeel.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

using namespace halden::test;

namespace
{
// Each test makes its own instance, with makeWithEngine() or with a bare makeProcessor(), before
// it touches the accessors below, because they all go through `processor` without a null check.
// Tests set up by one of these two routes differ in whether a module file was in the home when the
// instance started.
class ShellTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The order matters: the editor belongs to the processor and has to go first, and the
        // process-wide singletons are reset only once no instance is left to use them. A test that
        // has already reset the processor passes through here unharmed, since both steps accept
        // that.
        closeEditor();
        processor.reset();
        resetProcessSingletons();
    }

    /** An instance running the demo engine at a design size of 800 x 500. */
    void makeWithEngine()
    {
        // The module file must be in the home before the processor is made, because the instance
        // looks for it while starting up: the check for a module follows directly, with no further
        // load call. Without this line the shell comes up with no module, which other tests here
        // use on purpose.
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        ASSERT_TRUE (core()->HasModule()) << "the demo engine did not load";
        // These numbers carry through the tests below: the toolbar adds 37 pixels to the height,
        // so the whole shell has a design size of 800 x 537.
        container()->SetInitialSize (800, 500);
    }

    OxpluginAudioProcessorEditor& openEditor()
    {
        // JUCE hands back the editor already open, if there is one, as its base type, hence the
        // cast. The pointer is kept so that TearDown() can close the editor.
        editor = dynamic_cast<OxpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Nothing is open once a test has closed the instance itself.
    void closeEditor()
    {
        // The member is cleared before the editor goes, so a second call does not pass on a stale
        // pointer. The helper receives null when the test opened no editor.
        juce::AudioProcessorEditor* open = editor;
        editor = nullptr;

        if (processor != nullptr)
            halden::test::closeEditor (*processor, open);
    }

    bool pressKey (const juce::KeyPress& key)
    {
        // The key goes straight to the command manager's key mappings, so no window or keyboard
        // focus is needed. True means that an enabled command was found for the key and invoked,
        // not that the command changed anything: zooming in at the upper limit still gives true.
        return gui()->GetCommandManager().getKeyMappings()->keyPressed (key, gui());
    }

    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    OxContainer* container() const { return core()->GetContainer(); }

    // Members are destroyed in reverse order, so the temporary home declared first outlives the
    // processor that works in it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxpluginAudioProcessorEditor* editor = nullptr;
};

/** An undoable edit that changes nothing. */
struct CountingAction : juce::UndoableAction
{
    // The undo manager records an action only if perform() returns true. With false, canUndo()
    // would stay false and the tests that need a history would have none.
    bool perform() override { return true; }
    bool undo() override { return true; }
};

/** The lines of the log that are one of the given texts, in the order logged. */
juce::StringArray linesAmong (const juce::StringArray& lines, const juce::StringArray& wanted)
{
    // Lines must match a wanted text exactly, and repeats are kept. Comparing the result with an
    // expected list therefore catches a wrong order, a missing line and a line logged twice.
    juce::StringArray found;

    for (const auto& line : lines)
        if (wanted.contains (line))
            found.add (line);

    return found;
}
} // namespace

//==============================================================================
TEST_F (ShellTest, AfterTheModuleLoadsTheToolbarShowsAboveThePanel)
{
    makeWithEngine();
    auto* toolbar = gui()->GetToolbar();

    EXPECT_EQ (toolbar->getParentComponent(), gui());
    EXPECT_TRUE (toolbar->isVisible());
    EXPECT_EQ (container()->getParentComponent(), gui());
    ASSERT_NE (gui()->GetStatusStrip(), nullptr);
    EXPECT_EQ (gui()->GetStatusStrip()->getParentComponent(), gui());
    // 500 for the panel plus 37 for the toolbar. The status strip adds nothing, because it lies
    // over the content.
    EXPECT_EQ (gui()->GetDesignHeight(), 537);
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::noTab);
}

TEST_F (ShellTest, AShellWhoseModuleNeverLoadsKeepsTheToolbarHiddenAndStillShutsDown)
{
    // No module file is installed first, so the instance starts without an engine.
    processor = makeProcessor();
    ASSERT_FALSE (core()->HasModule());

    auto* toolbar = gui()->GetToolbar();
    EXPECT_EQ (toolbar->getParentComponent(), gui()) << "attached from the start";
    EXPECT_FALSE (toolbar->isVisible());

    // A hidden toolbar takes no room even though it is attached: the container starts at y = 0 and
    // fills the full 450 pixels instead of being pushed down by 37.
    gui()->setSize (700, 450);
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));

    // Capturing starts just before the reset, so the log holds the lines of the shut-down and none
    // from the start-up.
    LogCapture log;
    processor.reset();
    const auto order = linesAmong (log.snapshot(), { "GuiManager::OnShutDown() ENTER", "GuiManager::OnShutDown() EXIT" });
    EXPECT_EQ (order, juce::StringArray ({ "GuiManager::OnShutDown() ENTER", "GuiManager::OnShutDown() EXIT" }));
}

TEST_F (ShellTest, UnloadTakesTheModuleOutAndTheNextLoadBringsEverythingBack)
{
    makeWithEngine();
    auto* toolbar = gui()->GetToolbar();
    // This stands in for an item that a module adds to the toolbar. It takes the first custom id,
    // and the check after it makes sure that there is something for Unload() to remove.
    toolbar->AddHostedControl (nullptr);
    ASSERT_GE (toolbar->GetItemIndex (OxToolbar::firstCustomItemId), 0);
    // The side panel is opened so that Unload() has one to hide; the log and the action message
    // are checked for that below.
    gui()->ShowTabWindow (true, GuiManager::midiTab, false);

    // A named sound with a history, and the stored MPE mode and theme.
    PresetInfo named;
    named.name = named.displayName = "Bright Lead";
    named.presetID = "0123456789abcdef0123456789abcdef";
    gui()->GetPresetManager()->SetCurrentPresetInfo (named);
    // The undo manager takes ownership of the action, so the bare `new` needs no matching delete.
    gui()->GetUndoManager().perform (new CountingAction());
    ASSERT_TRUE (gui()->GetUndoManager().canUndo());

    // These are written to the preferences directly, without telling the shell, so the checks
    // after the reload show that loading reads them from there.
    auto* prefs = OxPrefs::getInstance();
    prefs->features.mpe = true;
    prefs->bMPEMode = true;
    prefs->activeTheme = "Light";

    ActionRecorder recorder;
    gui()->addActionListener (&recorder);

    {
        // The inner scope ends this capture before the later one begins, so each log covers a
        // single operation. The order checked puts the hiding of the side panel inside Unload(),
        // between its enter and exit lines.
        LogCapture log;
        gui()->Unload();

        const auto order = linesAmong (log.snapshot(), { "GuiManager::Unload Plugin enter", "Hiding Tab Window",
                                                     "GuiManager::Unload Plugin exit" });
        EXPECT_EQ (order, juce::StringArray ({ "GuiManager::Unload Plugin enter", "Hiding Tab Window",
                                               "GuiManager::Unload Plugin exit" }));
    }

    EXPECT_FALSE (core()->HasModule());
    EXPECT_FALSE (core()->GetHost()->reloading) << "audio blocks run again";
    EXPECT_FALSE (toolbar->isVisible());
    // GetItemIndex() gives -1 for an id that is not on the toolbar. The item with id 3 is still
    // found in first place, so the toolbar has been trimmed rather than emptied.
    EXPECT_EQ (toolbar->GetItemIndex (OxToolbar::firstCustomItemId), -1) << "the module's own item goes";
    EXPECT_EQ (toolbar->GetItemIndex (3), 0) << "the product's items stay";
    EXPECT_FALSE (gui()->HasTabWindow());
    // Action messages are delivered through the message queue, so this one has to be waited for,
    // while the other results of Unload() can be read at once. The recorder is taken off
    // afterwards because it is a local object.
    EXPECT_TRUE (recorder.waitFor ("TAB_PANEL_HIDDEN"));
    gui()->removeActionListener (&recorder);

    // The module's sound went with it: a blank patch without a history.
    EXPECT_TRUE (gui()->GetPresetManager()->GetCurrentPreset().name.isEmpty());
    EXPECT_TRUE (gui()->GetPresetManager()->GetCurrentPreset().presetID.isEmpty());
    EXPECT_FALSE (gui()->GetUndoManager().canUndo());

    // A host state arriving meanwhile is held for the next load.
    juce::ValueTree state ("savedState");
    state.setProperty ("zoom", 1.25, nullptr);
    state.setProperty ("bUsingMPEInPreset", true, nullptr);
    // With no module loaded there is nothing to apply the state to, so the shell keeps it.
    // GetHeldState() being valid is the sign of a waiting state.
    gui()->LoadPluginStateFromValueTree (state);
    ASSERT_TRUE (gui()->GetHeldState().isValid());

    {
        LogCapture log;
        ASSERT_TRUE (gui()->LoadPluginAndInit());
        EXPECT_TRUE (log.contains ("MPE Mode = true")) << "the stored MPE mode is applied again";
    }

    // The start-up jobs are queued, and the asynchronous update runs them.
    EXPECT_TRUE (gui()->reloadHeldState.load());
    // Both flags can be checked without a race: the jobs run from the message loop, which does not
    // turn until the next line pumps it. The wait then ends when both have been cleared.
    EXPECT_TRUE (gui()->loadPluginMappings.load());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! gui()->reloadHeldState.load() && ! gui()->loadPluginMappings.load(); }, 3000));
    // A held state is used once and then dropped, so it cannot be applied again by a later load.
    // The zoom can be compared exactly because 1.25 has an exact binary form.
    EXPECT_FALSE (gui()->GetHeldState().isValid());
    EXPECT_EQ (gui()->zoom.load(), 1.25) << "the held state was applied";

    EXPECT_TRUE (core()->HasModule());
    EXPECT_TRUE (toolbar->isVisible());
    EXPECT_TRUE (gui()->IsMPEMode());
    EXPECT_EQ (container()->GetCurrentTheme(), "Light") << "the stored theme is applied again";
    ASSERT_NE (engineCalls (*processor), nullptr);
    prefs->features.mpe = false;
    prefs->bMPEMode = false;
}

//==============================================================================
TEST_F (ShellTest, InitBuildsEveryPartBeforeAnyModuleLoads)
{
    processor = makeProcessor();
    ASSERT_FALSE (core()->HasModule());
    auto* shell = gui();

    // The panel at 700 x 450, the toolbar (built, hidden) over it, the strip on top.
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));
    EXPECT_EQ (shell->getBounds().getWidth(), 700);
    EXPECT_EQ (shell->getBounds().getHeight(), 450);
    const int panelIndex = shell->getIndexOfChildComponent (container());
    const int toolbarIndex = shell->getIndexOfChildComponent (shell->GetToolbar());
    const int stripIndex = shell->getIndexOfChildComponent (shell->GetStatusStrip());
    ASSERT_GE (panelIndex, 0);
    EXPECT_GT (toolbarIndex, panelIndex);
    EXPECT_GT (stripIndex, toolbarIndex);
    EXPECT_GT (shell->GetToolbar()->getNumItems(), 0);
    EXPECT_FALSE (shell->GetToolbar()->isVisible());

    EXPECT_NE (shell->GetPresetManager(), nullptr);
    EXPECT_NE (shell->GetUpdater(), nullptr);
    EXPECT_NE (shell->GetPreferencePanel(), nullptr);
    EXPECT_NE (shell->GetMessageBox(), nullptr);
    EXPECT_NE (shell->GetDialogManager(), nullptr);
    EXPECT_EQ (shell->GetCommandManager().getNumCommands(), 16);
    // Asking for the look and feel without creating it keeps the test from making the very
    // instance it wants to find.
    EXPECT_EQ (&shell->getLookAndFeel(), OxLookAndFeel::GetInstanceWithoutCreating());

    // Nothing shown, nothing chosen, nothing zoomed.
    EXPECT_FALSE (shell->HasTabWindow());
    EXPECT_EQ (shell->GetCurrentTab(), GuiManager::noTab);
    EXPECT_EQ (shell->zoom.load(), 1.0);
    EXPECT_EQ (shell->GetViewport(), nullptr);
    EXPECT_EQ (shell->GetAboutBox(), nullptr);
    EXPECT_EQ (shell->GetNotificationDialog(), nullptr);

    // It listens to its undo history: an edit marks the patch modified.
    shell->SetDirty (false, false);
    shell->GetUndoManager().perform (new CountingAction());
    EXPECT_TRUE (pumpMessagesUntil ([shell] { return shell->IsDirty(); }, 2000));
}

namespace
{
struct ShutDownCase
{
    const char* name;
    bool withModule;
};

// GoogleTest takes this text as the last part of the test's name through PrintToStringParamName().
// Names must therefore be unique within a suite and use only letters, digits and underscores. The
// other case types below follow the same rule.
void PrintTo (const ShutDownCase& c, std::ostream* os) { *os << c.name; }

class ShellShutDown : public ShellTest,
                      public ::testing::WithParamInterface<ShutDownCase>
{
};

/** Logs, as each window part of the shell is deleted, which of the shell's
    other parts are still there, so that the log shows the order of the
    shut-down steps. */
class ShutDownWitness : public juce::ComponentListener
{
public:
    // The references stay usable because the callbacks come while the shell is still taking itself
    // apart. The witness must outlive the processor, which holds as the test declares it as a
    // local and resets the processor before the scope ends.
    ShutDownWitness (OxCore& c, GuiManager& g) : core (c), gui (g)
    {
        watch (g.GetStatusStrip(), "status strip");
        watch (g.GetContainer(), "container");
        watch (g.GetPreferencePanel(), "preference panel");
    }

    static constexpr const char* prefix = "shell part deleted: ";

private:
    // The ASSERT_ macros return from the function they stand in, which a constructor does not
    // allow, so the check has its own void function. No listener is removed again: the watched
    // components are deleted first, while the witness is still alive.
    void watch (juce::Component* c, const char* name)
    {
        ASSERT_NE (c, nullptr) << name;
        names[c] = name;
        c->addComponentListener (this);
    }

    // JUCE calls this from the base class destructor, when the derived part of the component is
    // already gone. That is why `c` serves only as a key to its name, and the state is read from
    // the shell's getters instead.
    void componentBeingDeleted (juce::Component& c) override
    {
        const auto yes = [] (bool b) { return juce::String (b ? "yes" : "no"); };
        // Each part is asked for at the moment of deletion, so a "no" means the shell had let go
        // of it by then. A part that is itself being deleted already reads "no", as the container
        // does in its own line.
        juce::Logger::writeToLog (juce::String (prefix) + names[&c]
                                  + " | module " + yes (core.HasModule())
                                  + ", presets " + yes (gui.GetPresetManager() != nullptr)
                                  + ", toolbar items " + juce::String (gui.GetToolbar()->getNumItems())
                                  + ", tips suspended " + yes (gui.GetTooltipManager().IsSuspended())
                                  + ", container " + yes (gui.GetContainer() != nullptr)
                                  + ", updater " + yes (gui.GetUpdater() != nullptr)
                                  + ", preferences " + yes (gui.GetPreferencePanel() != nullptr));
    }

    OxCore& core;
    GuiManager& gui;
    std::map<juce::Component*, juce::String> names;
};
} // namespace

TEST_P (ShellShutDown, RunsEveryStepInOrder)
{
    if (GetParam().withModule)
        makeWithEngine();
    else
        processor = makeProcessor();

    ASSERT_EQ (core()->HasModule(), GetParam().withModule);
    // The witness attaches before the capture starts, and both are in place before the reset,
    // which runs the whole shut-down inside this one statement.
    ShutDownWitness witness (*core(), *gui());
    LogCapture log;
    processor.reset();

    // Two kinds of line are kept in the order logged: the witness's, with the prefix cut off, and
    // the shell's own enter and exit lines.
    juce::StringArray steps;

    for (const auto& line : log.snapshot())
        if (line.startsWith (ShutDownWitness::prefix))
            steps.add (line.substring (juce::String (ShutDownWitness::prefix).length()));
        else if (line.startsWith ("GuiManager::OnShutDown()"))
            steps.add (line);

    // Toolbar items, module, preset manager and bubbles go first; then the
    // status strip, the container, the updater and the preference panel.
    const juce::StringArray expected {
        "GuiManager::OnShutDown() ENTER",
        "status strip | module no, presets no, toolbar items 0, tips suspended yes, container yes, updater yes, preferences yes",
        "container | module no, presets no, toolbar items 0, tips suspended yes, container no, updater yes, preferences yes",
        "preference panel | module no, presets no, toolbar items 0, tips suspended yes, container no, updater no, preferences no",
        "GuiManager::OnShutDown() EXIT"
    };
    // One comparison covers order, gaps and extras. The updater is not watched itself, but its
    // place can be read off: it is "yes" when the container goes and "no" when the preference
    // panel goes, so it is released between the two.
    EXPECT_EQ (steps, expected) << steps.joinIntoString ("\n");
}

// Both cases expect the same lines, so the shut-down must take the same steps whether or not a
// module was ever loaded.
INSTANTIATE_TEST_SUITE_P (Instances, ShellShutDown,
    ::testing::Values (ShutDownCase { "WithTheModule", true }, ShutDownCase { "WhoseModuleNeverLoaded", false }),
    ::testing::PrintToStringParamName());

//==============================================================================
namespace
{
// The flags and the size are the input and the rectangles are the expected result. `panel` is read
// only with `sidePanel` set, and `content` means the viewport's bounds when `viewport` is set,
// otherwise the container's.
struct LayoutCase
{
    const char* name;
    int width, height;
    bool sidePanel, viewport;
    juce::Rectangle<int> toolbar, panel, content, strip;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ShellLayout : public ShellTest,
                    public ::testing::WithParamInterface<LayoutCase>
{
};
} // namespace

TEST_P (ShellLayout, PlacesEachPartWhereItBelongs)
{
    const auto& c = GetParam();
    makeWithEngine();

    if (c.sidePanel)
        gui()->ShowTabWindow (true, GuiManager::midiTab, false);

    if (c.viewport)
        gui()->ShowContainerViewport (true);

    // The parts are switched on first and the size is set last, so the bounds checked come from a
    // layout that already knows about all of them.
    gui()->setBounds (0, 0, c.width, c.height);

    EXPECT_EQ (gui()->GetToolbar()->getBounds(), c.toolbar);

    // The tab panel is looked up only when the case has opened it.
    if (c.sidePanel)
    {
        EXPECT_EQ (gui()->GetTabPanel()->getBounds(), c.panel);
    }

    const auto content = c.viewport ? gui()->GetViewport()->getBounds() : container()->getBounds();
    EXPECT_EQ (content, c.content);

    // The strip lies over the content's bottom edge, in front of it.
    EXPECT_EQ (gui()->GetStatusStrip()->getBounds(), c.strip);
    EXPECT_EQ (gui()->getIndexOfChildComponent (gui()->GetStatusStrip()), gui()->getNumChildComponents() - 1);
}

// The toolbar takes 37 pixels, the side panel 390 and the strip 16, each cut to what is there. At
// 1190 x 537 the content gets 1190 - 390 = 800 by 537 - 37 = 500, and the strip starts at 537 - 16
// = 521. At a width of 300 the side panel shrinks to 300 and leaves 0 for the content. At a height
// of 20 the toolbar takes all 20 and the strip starts at 4. The viewport lies one pixel inside its
// area: 798 x 498 from (391, 38).
INSTANTIATE_TEST_SUITE_P (Sizes, ShellLayout,
    ::testing::Values (
        LayoutCase { "PanelOnly", 800, 537, false, false, { 0, 0, 800, 37 }, {}, { 0, 37, 800, 500 }, { 0, 521, 800, 16 } },
        LayoutCase { "WithTheSidePanel", 1190, 537, true, false, { 0, 0, 1190, 37 }, { 0, 37, 390, 500 },
                     { 390, 37, 800, 500 }, { 0, 521, 1190, 16 } },
        LayoutCase { "NarrowerThanTheSidePanel", 300, 537, true, false, { 0, 0, 300, 37 }, { 0, 37, 300, 500 },
                     { 300, 37, 0, 500 }, { 0, 521, 300, 16 } },
        LayoutCase { "ViewportOnePixelInside", 1190, 537, true, true, { 0, 0, 1190, 37 }, { 0, 37, 390, 500 },
                     { 391, 38, 798, 498 }, { 0, 521, 1190, 16 } },
        LayoutCase { "LowerThanTheToolbar", 800, 20, false, false, { 0, 0, 800, 20 }, {}, { 0, 20, 800, 0 }, { 0, 4, 800, 16 } }),
    ::testing::PrintToStringParamName());

//==============================================================================
TEST_F (ShellTest, TheZoomIsReadBackFromTheShellsOwnTransform)
{
    makeWithEngine();
    EXPECT_EQ (gui()->GetZoom(), 1.0);

    // Unequal scales show how the zoom is read: it is the mean of the two axes, (1.25 + 1.5) / 2 =
    // 1.375.
    gui()->setTransform (juce::AffineTransform::scale (1.25f, 1.5f));
    EXPECT_DOUBLE_EQ (gui()->GetZoom(), 1.375);

    // The panel's own scale (zoom onto a control) is not the editor's zoom.
    gui()->setTransform ({});
    container()->setTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (gui()->GetZoom(), 1.0);
    container()->setTransform ({});
}

TEST_F (ShellTest, TheEditorScalesTheShellFromItsDefaultSizeSoZoomIsNotAppliedTwice)
{
    makeWithEngine();
    // The zoom is set before the editor exists, so the editor has to pick it up as it opens.
    gui()->zoom = 1.5;
    auto& e = openEditor();

    // The shell keeps its unscaled size and the zoom sits in its transform alone, which gives an
    // editor 800 x 1.5 = 1200 wide. If the bounds were scaled as well, the shell would be drawn
    // 1200 x 1.5 = 1800 wide.
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, gui()->GetDefaultWidth(), gui()->GetDesignHeight()));
    EXPECT_EQ (e.getWidth(), 1200);
    EXPECT_NEAR (gui()->GetZoom(), 1.5, 0.001);
}

namespace
{
struct ZoomCase
{
    const char* name;
    double zoom;
    bool sidePanel;
    int width, height;
};

void PrintTo (const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ShellZoom : public ShellTest,
                  public ::testing::WithParamInterface<ZoomCase>
{
};
} // namespace

TEST_P (ShellZoom, SizesTheEditorFromTheDesignSize)
{
    const auto& c = GetParam();
    makeWithEngine();
    auto& e = openEditor();

    // The side panel is opened before the zoom is set, so its 390 pixels are part of the width
    // that is scaled.
    if (c.sidePanel)
        gui()->ShowTabWindow (true, GuiManager::midiTab, false);

    gui()->SetZoom (c.zoom, false);
    EXPECT_EQ (e.getWidth(), c.width);
    EXPECT_EQ (e.getHeight(), c.height);
}

// The height follows from the width and the aspect ratio and is then rounded: at 0.5 the width is
// 400, and 400 / (800 / 537) = 268.5 becomes 269. At 0.995 plain scaling would give a width of
// 1184, so the expected 1190 shows that a zoom this close to 1 is treated as 1.
INSTANTIATE_TEST_SUITE_P (Zooms, ShellZoom,
    ::testing::Values (
        // Within 1 % of 1: the design size exactly.
        ZoomCase { "NearOne", 1.005, false, 800, 537 },
        ZoomCase { "NearOneWithTheSidePanel", 0.995, true, 1190, 537 },
        // 1.5 x 800 = 1200; 1200 / (800 / 537) = 805.5.
        ZoomCase { "OneAndAHalf", 1.5, false, 1200, 806 },
        ZoomCase { "Half", 0.5, false, 400, 269 },
        ZoomCase { "NotANumberCountsAsOne", std::numeric_limits<double>::quiet_NaN(), false, 800, 537 }),
    ::testing::PrintToStringParamName());

TEST_F (ShellTest, TheDesignHeightCountsTheToolbarOnlyWhileItIsAttached)
{
    makeWithEngine();
    EXPECT_EQ (gui()->GetDesignHeight(), 537);
    EXPECT_DOUBLE_EQ (gui()->GetAspectRatio(), 800.0 / 537.0);

    // Removing the toolbar only detaches it; the shell still owns it and GetToolbar() still
    // returns it. It is put back at the end so that the shut-down finds the shell as it was built.
    gui()->removeChildComponent (gui()->GetToolbar());
    EXPECT_EQ (gui()->GetDesignHeight(), 500);
    EXPECT_DOUBLE_EQ (gui()->GetAspectRatio(), 800.0 / 500.0);
    gui()->addChildComponent (gui()->GetToolbar());
}

//==============================================================================
namespace
{
struct ZoomStepCase
{
    const char* name;
    double from;
    juce::KeyPress key;
    double to;
};

void PrintTo (const ZoomStepCase& c, std::ostream* os) { *os << c.name; }

class ZoomKeys : public ShellTest,
                 public ::testing::WithParamInterface<ZoomStepCase>
{
};

// JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS.
const auto ctrl = juce::ModifierKeys::commandModifier;
} // namespace

TEST_P (ZoomKeys, StepByWholePercentsWithinFiftyToAHundredAndFifty)
{
    const auto& c = GetParam();
    makeWithEngine();
    auto& e = openEditor();
    gui()->SetZoom (c.from, true);

    // The key must be taken even where the zoom is already at its limit and nothing changes.
    ASSERT_TRUE (pressKey (c.key));
    // The result is checked in three places: the editor's width in whole pixels (1.1 gives 880),
    // the scale read back from the shell's transform, which gets a small tolerance, and the stored
    // preference, which has to be the stepped value itself.
    EXPECT_EQ (e.getWidth(), juce::roundToInt (800 * c.to));
    EXPECT_NEAR (gui()->GetZoom(), c.to, 0.002);
    EXPECT_NEAR (OxPrefs::getInstance()->lastPluginZoom, c.to, 1e-9) << "a plug-in remembers the zoom";
}

INSTANTIATE_TEST_SUITE_P (Steps, ZoomKeys,
    ::testing::Values (
        ZoomStepCase { "InFromOne", 1.0, juce::KeyPress ('=', ctrl, 0), 1.1 },
        ZoomStepCase { "InStopsAtTheTop", 1.47, juce::KeyPress ('=', ctrl, 0), 1.5 },
        ZoomStepCase { "InAtTheTopStays", 1.5, juce::KeyPress ('=', ctrl, 0), 1.5 },
        ZoomStepCase { "OutStopsAtTheBottom", 0.55, juce::KeyPress ('-', ctrl, 0), 0.5 },
        ZoomStepCase { "OutAtTheBottomStays", 0.5, juce::KeyPress ('-', ctrl, 0), 0.5 },
        ZoomStepCase { "ZeroGoesBackToOne", 1.3, juce::KeyPress ('0'), 1.0 }),
    ::testing::PrintToStringParamName());

TEST_F (ShellTest, TheCommandTableNamesItsSixteenCommandsAndTheirKeys)
{
    makeWithEngine();
    auto& commands = gui()->GetCommandManager();
    ASSERT_EQ (commands.getNumCommands(), 16);

    struct Row
    {
        int id;
        const char* name;
        const char* key;
    };

    // Ids and keys are written out literally, so a renumbered command or a changed default key
    // fails here. Two commands share the name "New Preset", which is why the failure messages for
    // the lookup and the name give the id.
    const Row rows[] = {
        { 0x7000, "New Preset", "ctrl + N" },           { 0x7001, "New Preset", "ctrl + shift + N" },
        { 0x7002, "Save Preset", "ctrl + S" },          { 0x7004, "Undo", "ctrl + Z" },
        { 0x7005, "Redo", "ctrl + Y" },                 { 0x7006, "Show/Hide MIDI Mapping", "ctrl + 2" },
        { 0x7007, "Show/Hide MPE Mapping", "ctrl + 1" }, { 0x7008, "Zoom to 100%", "0" },
        { 0x7009, "Zoom In", "ctrl + =" },              { 0x700A, "Zoom Out", "ctrl + -" },
        { 0x700B, "Next Preset", "ctrl + cursor right" }, { 0x700C, "Previous Preset", "ctrl + cursor left" },
        { 0x700D, "Show/Hide QWERTY Keyboard", "ctrl + K" }, { 0x700E, "Show/Hide Cables", "ctrl + D" },
        { 0x700F, "MIDI Panic!", "ctrl + M" },
    };

    for (const auto& row : rows)
    {
        const auto* info = commands.getCommandForID (row.id);
        ASSERT_NE (info, nullptr) << row.id;
        EXPECT_EQ (info->shortName, row.name) << row.id;

        const auto keys = commands.getKeyMappings()->getKeyPressesAssignedToCommand (row.id);
        // Exactly one key is expected, so a second default key added to a command fails as well.
        ASSERT_EQ (keys.size(), 1) << row.name;
        EXPECT_EQ (keys[0].getTextDescription(), row.key) << row.name;
    }

    // "Save Preset" waits for unsaved changes.
    juce::ApplicationCommandInfo save (0x7002);
    // The flag is set directly and getCommandInfo() is asked straight afterwards, because the
    // command's state is worked out from the flag when it is queried.
    gui()->dirty = false;
    gui()->getCommandInfo (0x7002, save);
    EXPECT_TRUE ((save.flags & juce::ApplicationCommandInfo::isDisabled) != 0);

    // Ids outside the table are not performed; cables do not exist here.
    EXPECT_FALSE (gui()->perform (juce::ApplicationCommandTarget::InvocationInfo (0x7010)));
    EXPECT_FALSE (gui()->perform (juce::ApplicationCommandTarget::InvocationInfo (0x700E)));
}

TEST_F (ShellTest, MappingKeysToggleTheSidePanelAndTheMpeTabOnlyInMpeMode)
{
    makeWithEngine();

    ASSERT_TRUE (pressKey (juce::KeyPress ('2', ctrl, 0)));
    ASSERT_TRUE (gui()->HasTabWindow());
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::midiTab);

    // Without MPE mode the panel has no "MPE" tab: nothing happens.
    ASSERT_FALSE (gui()->IsMPEMode());
    // What counts here is the state afterwards, so the result of the key press is not checked. The
    // panel stays on its single "MIDI" tab.
    pressKey (juce::KeyPress ('1', ctrl, 0));
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::midiTab);
    EXPECT_EQ (gui()->GetTabPanel()->GetNumTabs(), 1);

    // Ctrl+2 on the tab already showing closes the panel. With the panel closed, Ctrl+1 must not
    // open it either while MPE mode is off.
    ASSERT_TRUE (pressKey (juce::KeyPress ('2', ctrl, 0)));
    EXPECT_FALSE (gui()->HasTabWindow());

    pressKey (juce::KeyPress ('1', ctrl, 0));
    EXPECT_FALSE (gui()->HasTabWindow());

    // The feature flag and the mode are both on before the key is pressed. The panel then opens
    // with two tabs, directly on "MPE".
    OxPrefs::getInstance()->features.mpe = true;
    gui()->SetMPEMode (true);
    pressKey (juce::KeyPress ('1', ctrl, 0));
    ASSERT_TRUE (gui()->HasTabWindow());
    EXPECT_EQ (gui()->GetTabPanel()->GetNumTabs(), 2);
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::mpeTab);

    // Ctrl+2 on the "MPE" tab switches to "MIDI", and again closes the panel.
    pressKey (juce::KeyPress ('2', ctrl, 0));
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::midiTab);
    pressKey (juce::KeyPress ('2', ctrl, 0));
    EXPECT_FALSE (gui()->HasTabWindow());
    OxPrefs::getInstance()->features.mpe = false;
}

TEST_F (ShellTest, TheSidePanelIsAnnouncedOnlyWhenItComesOrGoesAndHidingItEndsLearning)
{
    makeWithEngine();
    ActionRecorder recorder;
    gui()->addActionListener (&recorder);

    // Three calls to show the panel must lead to one announcement: the first brings it up, and the
    // other two find it there.
    gui()->ShowTabWindow (true, GuiManager::midiTab, true);
    gui()->ShowTabWindow (true, GuiManager::midiTab, true); // already there: only the tab
    gui()->ShowTabWindow (true, GuiManager::midiTab, false);
    EXPECT_EQ (OxPrefs::getInstance()->lastTabShowing.load(), GuiManager::midiTab);

    auto* mappings = core()->GetControlMappingManager();
    // Learning is switched on so that hiding the panel has something to end. The second hide below
    // finds no panel and must stay silent.
    mappings->SetLearning (true);
    gui()->ShowTabWindow (false, GuiManager::noTab, true);
    EXPECT_FALSE (mappings->IsLearning());
    gui()->ShowTabWindow (false, GuiManager::noTab, true);

    // The messages are queued, so the loop has to run before the recorder is removed; otherwise
    // the list would still be empty. Comparing the whole list also shows that nothing was
    // announced twice.
    pumpMessagesFor (50);
    gui()->removeActionListener (&recorder);
    EXPECT_EQ (recorder.messages, juce::StringArray ({ "TAB_PANEL_SHOWN", "TAB_PANEL_HIDDEN" }));
    EXPECT_EQ (gui()->GetCurrentTab(), GuiManager::noTab);
}

//==============================================================================
namespace
{
/** Counts the moves of a component (a viewport's view moving its content). */
struct MoveCounter : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component& c, bool wasMoved, bool) override
    {
        // JUCE uses the same callback for a change of size, which must not count as a scroll step.
        if (wasMoved)
            positions.add (c.getPosition());
    }

    juce::Array<juce::Point<int>> positions;
};
} // namespace

TEST_F (ShellTest, TheAnimatedScrollReachesItsTargetInTenTicks)
{
    makeWithEngine();
    gui()->setBounds (0, 0, 800, 537);
    gui()->ShowContainerViewport (true);
    // The view can scroll as far as 1600 - 798 = 802 across and 1000 - 498 = 502 down, so the
    // target (800, 500) used below is just within reach and is not cut short.
    container()->SetScale (2.0); // 1600 x 1000 in a view of 798 x 498
    auto* viewport = gui()->GetViewport();
    ASSERT_NE (viewport, nullptr);

    gui()->ScrollViewportTo (0, 0, false);
    ASSERT_EQ (viewport->getViewPosition(), juce::Point<int> (0, 0));

    MoveCounter moves;
    // The listener goes on after the jump to the origin and comes off before the next jump, so it
    // sees the moves of the animation alone.
    container()->addComponentListener (&moves);
    gui()->ScrollViewportTo (800, 500, true);
    ASSERT_TRUE (gui()->IsScrolling());
    // The ticks need a running message loop, so the scroll advances only while messages are
    // pumped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! gui()->IsScrolling(); }, 3000));
    container()->removeComponentListener (&moves);

    // Each tick covers a tenth of the way (the panel's position is in its
    // own, unscaled units).
    ASSERT_EQ (moves.positions.size(), 10);
    // A tenth of (800, 500) is (80, 50) on screen. At scale 2 that is (40, 25) in the panel's
    // units, negative because the content moves against the view.
    EXPECT_EQ (moves.positions.getFirst(), juce::Point<int> (-40, -25));
    EXPECT_EQ (viewport->getViewPosition(), juce::Point<int> (800, 500));

    // Without animation the view jumps and no scroll runs.
    gui()->ScrollViewportTo (100, 200, false);
    EXPECT_FALSE (gui()->IsScrolling());
    EXPECT_EQ (viewport->getViewPosition(), juce::Point<int> (100, 200));

    // Switching the viewport off must hand the container back to the shell as a direct child, as
    // it was before.
    gui()->ShowContainerViewport (false);
    EXPECT_EQ (gui()->GetViewport(), nullptr);
    EXPECT_EQ (container()->getParentComponent(), gui());
}

//==============================================================================
namespace
{
/** The first control of that class inside the component, depth first. */
template <typename Control>
Control* findControl (juce::Component& parent)
{
    // A child is tested before its own children, and its whole branch before the next sibling. The
    // parent itself is not tested, and null comes back when nothing matches.
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Control*> (child))
            return found;

        if (auto* found = findControl<Control> (*child))
            return found;
    }

    return nullptr;
}

/** A wheel turn that started over `origin` and reached `target` (as JUCE
    passes a wheel a component does not take on to its parents). */
void wheelFrom (juce::Component& origin, juce::Component& target, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    // The centre of the origin is converted to the target's coordinates, since a mouse event
    // carries its position relative to the component that receives it.
    const auto at = target.getLocalPoint (&origin, origin.getLocalBounds().getCentre()).toFloat();
    // The event names both components: the target as the receiver and the origin as the place
    // where the wheel turn began. This is what lets the viewport tell a turn over a knob from one
    // over empty space.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &target, &origin, juce::Time::getCurrentTime(),
                                  at, juce::Time::getCurrentTime(), 0, false);
    // The handler is called directly, so anything between origin and target is skipped. With the
    // origin as its own target, the turn reaches the parents only if that component passes it on.
    target.mouseWheelMove (event, details);
}

struct WheelCase
{
    const char* name;
    bool wheelAdjustsControls;
    bool overKnob;      // else over the panel's empty space
    bool atOrigin;      // delivered to the component under the mouse (else straight to the viewport)
    bool knobTurns, viewScrolls;
};

void PrintTo (const WheelCase& c, std::ostream* os) { *os << c.name; }

class ViewportWheel : public ShellTest,
                      public ::testing::WithParamInterface<WheelCase>
{
};
} // namespace

TEST_P (ViewportWheel, GoesToTheKnobOrScrollsTheView)
{
    const auto& c = GetParam();
    makeWithEngine();
    auto* prefs = OxPrefs::getInstance();
    // The preference is kept and put back at the end, as the object is shared by the whole
    // process.
    const bool savedWheel = prefs->bMouseWheelingOverControlsAdjustsValue;
    prefs->bMouseWheelingOverControlsAdjustsValue = c.wheelAdjustsControls;

    gui()->setBounds (0, 0, 800, 537);
    gui()->ShowContainerViewport (true);
    container()->SetScale (2.0); // larger than the view: it can scroll
    auto* viewport = gui()->GetViewport();
    ASSERT_NE (viewport, nullptr);
    // Room to move both ways: the view in the middle, the knob at half its range.
    const juce::Point<int> start (200, 200);
    gui()->ScrollViewportTo (start.x, start.y, false);
    ASSERT_EQ (viewport->getViewPosition(), start);

    auto* knob = findControl<OxKnob> (*container());
    ASSERT_NE (knob, nullptr) << "the demo panel has knobs";
    // The value is set without a notification so that no listener takes it for an edit. It is read
    // back afterwards because a slider may snap it to its interval.
    knob->setValue ((knob->getMinimum() + knob->getMaximum()) / 2.0, juce::dontSendNotification);
    const double knobBefore = knob->getValue();

    // The cast gives both branches a common type; a knob and a container could not otherwise stand
    // in one conditional expression.
    juce::Component& origin = c.overKnob ? static_cast<juce::Component&> (*knob) : *container();

    if (c.atOrigin)
        wheelFrom (origin, origin, 0.5f);
    else
        wheelFrom (origin, *viewport, 0.5f);

    // Only whether something changed is compared, not by how much or in which direction, so the
    // test does not depend on wheel speed or sign.
    EXPECT_EQ (knob->getValue() != knobBefore, c.knobTurns);
    EXPECT_EQ (viewport->getViewPosition() != start, c.viewScrolls) << viewport->getViewPosition().toString();

    prefs->bMouseWheelingOverControlsAdjustsValue = savedWheel;
}

// The second case skips the knob and hands its wheel turn to the viewport while the preference is
// on. Neither may move: the viewport leaves the turn alone because it began over a knob, and the
// knob never received it. With the preference off the same turn scrolls the view.
INSTANTIATE_TEST_SUITE_P (Wheels, ViewportWheel,
    ::testing::Values (
        // The preference on: the knob takes the wheel, the view stays.
        WheelCase { "OverAKnobTurnsIt", true, true, true, true, false },
        WheelCase { "AKnobsWheelReachingTheViewportIsLeftToTheKnob", true, true, false, false, false },
        // Over the panel's empty space the view scrolls.
        WheelCase { "OverEmptySpaceScrolls", true, false, true, false, true },
        WheelCase { "OverEmptySpaceScrollsWithThePreferenceOff", false, false, true, false, true },
        // The preference off: the viewport scrolls even when the wheel began over a knob.
        WheelCase { "AKnobsWheelScrollsWithThePreferenceOff", false, true, false, false, true },
        // ... and the knob passes a wheel over it up to the view.
        WheelCase { "OverAKnobScrollsWithThePreferenceOff", false, true, true, false, true }),
    ::testing::PrintToStringParamName());
