// The plug-in editor: its first size (zoom, stored window, screen fit), the
// resize limits and aspect ratio, the tab panel and initial-size messages,
// the OpenGL fallback and the window settings it leaves behind.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxpluginAudioProcessorEditor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "mapping/TabbedPanel.h"
#include "editor/OxToolbar.h"
#include "skin/BrenmarkGLManager.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace halden::test;

namespace
{
//==============================================================================
struct FitCase
{
    // Becomes part of the test's name through PrintTo and PrintToStringParamName, so it must be
    // unique within its suite and use letters, digits and underscores alone.
    const char* name;
    int width, height;
    // Width divided by height. Zero or NaN makes the function derive the ratio from the requested
    // size instead.
    double ratio;
    // Its position is ignored. 10 pixels of its width and 30 of its height are held back when a
    // size is fitted, which gives 1270 x 690 for a 1280 x 720 area.
    juce::Rectangle<int> userArea;
    int expectedWidth, expectedHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. The suites below take their test names from what it prints.
void PrintTo (const FitCase& c, std::ostream* os) { *os << c.name; }

// Needs no processor or editor, because FitToScreen is static and works from its arguments alone.
class EditorFitToScreen : public ::testing::TestWithParam<FitCase>
{
};
} // namespace

// The test for "too big" and the fitting use different widths. A size is left alone up to the full
// 1280 wide and 690 high, but once it is too big it is fitted into 1270 x 690. So 1280 x 690 stays
// as it is, while 1281 x 600 drops to 1270 wide and int (1270 / 2.135) = 594 high.
TEST_P (EditorFitToScreen, KeepsTheRatioInsideTheUserArea)
{
    const auto& c = GetParam();
    const auto fitted = OxpluginAudioProcessorEditor::FitToScreen (c.width, c.height, c.ratio, c.userArea);
    EXPECT_EQ (fitted, juce::Point<int> (c.expectedWidth, c.expectedHeight));
}

INSTANTIATE_TEST_SUITE_P (Sizes, EditorFitToScreen,
    ::testing::Values (
        // o = 690, t = 1270, u = int (1270 / 1.6) = 793; o < u: 1104 x 690.
        FitCase { "HeightBound", 2000, 1250, 1.6, { 0, 0, 1280, 720 }, 1104, 690 },
        FitCase { "TheAreasPositionDoesNotMatter", 2000, 1250, 1.6, { 1920, 300, 1280, 720 }, 1104, 690 },
        // u = int (1270 / 3) = 423 <= 690: the usable width decides.
        FitCase { "WidthBound", 3000, 1000, 3.0, { 0, 0, 1280, 720 }, 1270, 423 },
        // 100 pixels too wide: less than the side panel, fitted all the same.
        FitCase { "SlightlyWiderWithTheSidePanel", 1380, 637, 1380.0 / 637.0, { 0, 0, 1280, 720 }, 1270, 586 },
        FitCase { "OnePixelTooHigh", 1104, 691, 1.6, { 0, 0, 1280, 720 }, 1104, 690 },
        FitCase { "OnePixelTooWide", 1281, 600, 1281.0 / 600.0, { 0, 0, 1280, 720 }, 1270, 594 },
        FitCase { "FitsExactly", 1280, 690, 1.6, { 0, 0, 1280, 720 }, 1280, 690 },
        FitCase { "Fits", 800, 537, 800.0 / 537.0, { 0, 0, 1920, 1080 }, 800, 537 },
        // Without a usable ratio the requested size gives it: 2000 / 1000.
        FitCase { "NoRatio", 2000, 1000, 0.0, { 0, 0, 1280, 720 }, 1270, 635 },
        FitCase { "RatioNotANumber", 2000, 1000, std::numeric_limits<double>::quiet_NaN(), { 0, 0, 1280, 720 }, 1270, 635 }),
    ::testing::PrintToStringParamName());

//==============================================================================
namespace
{
// The trailing space belongs to the prefix. Most checks use StringArray::contains, which compares
// whole entries, so a log text has to match to the last character.
const juce::String editorLog ("OxpluginAudioProcessorEditor::OxpluginAudioProcessorEditor() ");
const juce::String callbackLog ("OxpluginAudioProcessorEditor::actionListenerCallback ");

/** Replaces the main display's user area the instance sees while it lives. */
class ScopedUserArea
{
public:
    // The old area is copied in the initialiser list, before the body overwrites it. An empty
    // optional is kept as such, so "no area set" is restored too. Scopes may be nested as long as
    // they end in reverse order, as locals do.
    ScopedUserArea (TestPointer& p, juce::Rectangle<int> area) : pointer (p), previous (p.userArea)
    {
        pointer.userArea = area;
    }

    ~ScopedUserArea() { pointer.userArea = previous; }

private:
    // A reference, so the TestPointer must outlive this object. The fixture below gets that from
    // the order of its members.
    TestPointer& pointer;
    std::optional<juce::Rectangle<int>> previous;
};

/** A stored host state asking for a zoom. */
juce::MemoryBlock stateWithZoom (double zoom)
{
    // Carries the zoom and no other property, so whatever else a restored state could hold keeps
    // its default. The tree is written in JUCE's binary ValueTree format.
    juce::ValueTree state ("savedState");
    state.setProperty ("zoom", zoom, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

/** The shell, scaled by its transform, covers the editor exactly. */
void expectFillsEditor (const juce::Component& shell, const juce::Component& editor)
{
    // getBounds() leaves out the component's own transform, so it is applied here to get the area
    // covered in the editor. The tolerance absorbs the float rounding of scales such as 805 / 537.
    const auto area = shell.getBounds().toFloat().transformedBy (shell.getTransform());
    EXPECT_NEAR (area.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (area.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (area.getWidth(), (float) editor.getWidth(), 0.01f);
    EXPECT_NEAR (area.getHeight(), (float) editor.getHeight(), 0.01f);
}

/** The value of a key in the settings file; nothing when the key is absent. */
std::optional<juce::String> storedSetting (const TempHome& home, const juce::String& key)
{
    // Reads the file from disk, not the settings in memory, so it shows just what has been saved
    // so far. A missing or unreadable file counts as an absent key, while a key stored with an
    // empty value gives an empty string.
    const auto xml = juce::XmlDocument::parse (home.getSettingsFile());

    if (xml != nullptr)
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return std::nullopt;
}

// Owns one instance and at most one open editor. A test makes the processor, sets up the shell or
// the preferences, and only then opens the editor, because the first size is worked out while the
// editor is constructed.
class PluginEditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The editor goes before its processor, and the processor before the singletons, since it
        // still saves the preferences when it ends. This runs after a failed ASSERT or a skip as
        // well, and does no harm if the test has closed everything itself.
        closeEditor();
        processor.reset();
        resetProcessSingletons();
    }

    /** An instance running the demo engine with the given design size. */
    void makeWithEngine (int designWidth = 800, int designHeight = 500)
    {
        // The module file has to be in place before the processor is made: the module is expected
        // to be loaded as soon as makeProcessor returns.
        installModuleFile (home, demoModuleFile());
        processor = makeProcessor (services());
        // ASSERT needs a function returning void, and a failure leaves this helper, not the test
        // that called it.
        ASSERT_NE (processor, nullptr);
        ASSERT_TRUE (core()->HasModule()) << "the demo engine did not load";

        // As the module asks for its size; the editor is not open yet.
        container()->SetInitialSize (designWidth, designHeight);
    }

    OxpluginAudioProcessorEditor& openEditor()
    {
        // The processor hands back the editor that is already active if there is one, so a second
        // call without closeEditor() would not construct a new one.
        editor = dynamic_cast<OxpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Nothing is open once the instance is closed (closeAndReadLog, or a
    // test that never made one).
    void closeEditor()
    {
        // The member is cleared before the editor is closed, so a later call, such as the one in
        // TearDown, cannot pass the same editor twice.
        juce::AudioProcessorEditor* open = editor;
        editor = nullptr;

        if (processor != nullptr)
            halden::test::closeEditor (*processor, open);
    }

    // Closes the instance so that its log and settings are complete.
    juce::StringArray closeAndReadLog()
    {
        // Afterwards core(), gui() and container() must not be called, and references to the
        // editor are dead. Anything a test needs from them for its log checks has to be fetched
        // first.
        closeEditor();
        processor.reset();
        return logTexts (home);
    }

    // These three go through the processor without a check, so they are valid only between making
    // it and resetting it.
    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    OxContainer* container() const { return core()->GetContainer(); }

    bool waitForSize (int width, int height)
    {
        // The resize follows from an action message, which JUCE delivers through the message loop,
        // so the size cannot be checked right after the call that causes it. Gives up after two
        // seconds and returns false.
        return pumpMessagesUntil ([&] { return editor->getWidth() == width && editor->getHeight() == height; }, 2000);
    }

    /** The instance's services: its screen is the test's. */
    InstanceServices services() const
    {
        // The shared pointer is copied, not the TestPointer. The instance and the test therefore
        // see the same object, and a ScopedUserArea made later in a test still reaches the running
        // instance.
        InstanceServices s;
        s.pointer = pointer;
        return s;
    }

    // The order of these members matters, as they are destroyed from the bottom up: the processor
    // goes first, then the screen restores the area through its reference, then the pointer it
    // refers to is released, and the home folder goes last.
    TempHome home;
    std::shared_ptr<TestPointer> pointer = std::make_shared<TestPointer>();
    // The editor's size arithmetic sees this screen, not the real one.
    ScopedUserArea screen { *pointer, { 0, 0, 1920, 1050 } };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // The open editor, or null. It is set by openEditor() and cleared by closeEditor(); this raw
    // pointer deletes nothing by itself.
    OxpluginAudioProcessorEditor* editor = nullptr;
};
} // namespace

//==============================================================================
TEST_F (PluginEditorTest, WithoutAModuleShowsTheShellAt700By450)
{
    // No module file is installed first, which is what leaves the instance without a module.
    processor = makeProcessor (services());
    ASSERT_FALSE (core()->HasModule());

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 700);
    EXPECT_EQ (e.getHeight(), 450);
    // For the constrainer 0 means that no ratio is enforced, so the empty shell can be resized
    // freely within its limits.
    EXPECT_EQ (e.getConstrainer()->getFixedAspectRatio(), 0.0);
    EXPECT_EQ (gui()->getParentComponent(), &e);
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, 700, 450));
    EXPECT_FALSE (gui()->isTransformed());
    EXPECT_FALSE (gui()->rememberZoom);

    // Fetched now because the core is gone once the log can be read.
    const auto description = core()->GetInstanceDescription();
    const auto texts = closeAndReadLog();
    EXPECT_TRUE (texts.contains (editorLog + "ENTER instance (" + description + ")")) << texts.joinIntoString ("\n");
    EXPECT_TRUE (texts.contains (editorLog + "EXIT instance (" + description + ")"));
    EXPECT_TRUE (texts.contains ("OxpluginAudioProcessorEditor::~OxpluginAudioProcessorEditor() EXIT instance (" + description + ")"));
}

//==============================================================================
namespace
{
struct ZoomCase
{
    const char* name;
    double zoom;
    // The design is 800 x 500 and the toolbar adds 37 to the height, so the unscaled window is 800
    // x 537.
    int expectedWidth, expectedHeight;
};

void PrintTo (const ZoomCase& c, std::ostream* os) { *os << c.name; }

class EditorZoom : public PluginEditorTest,
                   public ::testing::WithParamInterface<ZoomCase>
{
};
} // namespace

TEST_P (EditorZoom, OpensAtTheRestoredZoomOfTheDesignSize)
{
    const auto& c = GetParam();
    makeWithEngine (800, 500);
    // Restored before the editor opens, as a host does it: the constructor reads the zoom for its
    // first size.
    const auto chunk = stateWithZoom (c.zoom);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), c.expectedWidth);
    EXPECT_EQ (e.getHeight(), c.expectedHeight);
    EXPECT_TRUE (gui()->rememberZoom);

    // The shell keeps its design size (toolbar included) and is scaled to the window.
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, 800, 537));
    // The window height is cut to a whole pixel, so the two scales differ slightly: 1200 / 800 =
    // 1.5 across, but 805 / 537 = 1.499 down. One common scale would miss the bottom edge by half
    // a pixel.
    expectFillsEditor (*gui(), e);
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (0, OxToolbar::height, 800, 500));

    const auto texts = closeAndReadLog();
    const auto zoomLine = editorLog + "lastZoom = " + juce::String (c.zoom) + " adjusting width and height to ("
                          + juce::String (c.expectedWidth) + "," + juce::String (c.expectedHeight) + ")";

    // The line is logged only when the zoom really changes the size. 1.0 and the rejected values
    // must leave no trace of it.
    if (c.zoom == 1.5)
        EXPECT_TRUE (texts.contains (zoomLine)) << texts.joinIntoString ("\n");
    else
        EXPECT_FALSE (texts.joinIntoString ("\n").contains ("lastZoom"));
}

INSTANTIATE_TEST_SUITE_P (Zooms, EditorZoom,
    ::testing::Values (
        // int (537 * 1.5) = 805.
        ZoomCase { "OneAndAHalf", 1.5, 1200, 805 },
        ZoomCase { "None", 1.0, 800, 537 },
        // A zoom that is not a positive number counts as none.
        ZoomCase { "Zero", 0.0, 800, 537 },
        ZoomCase { "Negative", -2.0, 800, 537 }),
    ::testing::PrintToStringParamName());

//==============================================================================
namespace
{
struct ScreenCase
{
    const char* name;
    // The module's own size, without the toolbar (37 high) and the side panel (390 wide).
    int designWidth, designHeight;
    bool tabPanel;
    int expectedWidth, expectedHeight;
};

void PrintTo (const ScreenCase& c, std::ostream* os) { *os << c.name; }

class EditorScreenFit : public PluginEditorTest,
                        public ::testing::WithParamInterface<ScreenCase>
{
};
} // namespace

TEST_P (EditorScreenFit, OpensFittedToTheUserArea)
{
    const auto& c = GetParam();
    // Hides the fixture's 1920 x 1050 screen until the test body ends. It has to be there before
    // the editor opens.
    const ScopedUserArea smallScreen (*pointer, { 0, 0, 1280, 720 });
    makeWithEngine (c.designWidth, c.designHeight);
    // Set directly rather than through ShowTabWindow, so the editor already finds the panel wanted
    // when it computes its first size, and no message has to widen it later.
    gui()->showingTab = c.tabPanel;

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), c.expectedWidth);
    EXPECT_EQ (e.getHeight(), c.expectedHeight);
    EXPECT_EQ (gui()->HasTabWindow(), c.tabPanel);
    // Fitting changes the scale and never the layout. The 1440 x 900 shell keeps its bounds and is
    // shown at 690 / 900 = 0.767 in a window of 1104 x 690.
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, c.designWidth + (c.tabPanel ? 390 : 0), c.designHeight + 37));

    const auto texts = closeAndReadLog();
    EXPECT_TRUE (texts.contains (editorLog + "Initial show and fx window was bigger than screen -> resizing to "
                                 + juce::String (c.expectedWidth) + " x " + juce::String (c.expectedHeight)))
        << texts.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Screens, EditorScreenFit,
    ::testing::Values (
        // 1440 x (863 + 37): ratio 1.6.
        ScreenCase { "RatioOnePointSix", 1440, 863, false, 1104, 690 },
        // 990 + 390 = 1380 wide: 100 pixels too wide, less than the side panel.
        ScreenCase { "SlightlyTooWideWithTheSidePanel", 990, 600, true, 1270, 586 }),
    ::testing::PrintToStringParamName());

//==============================================================================
namespace
{
struct TabCase
{
    const char* name;
    double zoom;
    int width, height;   // the editor without the side panel
    int widerWidth;      // and with it
};

void PrintTo (const TabCase& c, std::ostream* os) { *os << c.name; }

class EditorTabPanel : public PluginEditorTest,
                       public ::testing::WithParamInterface<TabCase>
{
};
} // namespace

TEST_P (EditorTabPanel, MessagesChangeTheWidthBy390TimesTheScale)
{
    const auto& c = GetParam();
    const double zoom = c.zoom;
    makeWithEngine (800, 500);
    // Set on the shell itself, without a host state. The editor uses it for its first size in the
    // same way.
    gui()->zoom = zoom;

    auto& e = openEditor();
    const int width = e.getWidth(), height = e.getHeight();
    ASSERT_EQ (width, c.width);
    ASSERT_EQ (height, c.height);
    const int widerWidth = c.widerWidth;
    // Remembered so that the check below can show that opening tab 2 leaves the stored choice as
    // it was.
    const int storedTab = OxPrefs::getInstance()->lastTabShowing.load();

    gui()->ShowTabWindow (true, 2, true);
    ASSERT_TRUE (waitForSize (widerWidth, height)) << e.getWidth() << " x " << e.getHeight();
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, 800 + 390, 537));
    EXPECT_EQ (gui()->GetTabPanel()->getBounds(), juce::Rectangle<int> (0, 37, 390, 500));
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (390, 37, 800, 500));
    // The ratio has to follow the panel. With the old 800 / 537 still in force, the constrainer
    // would work against the wider window.
    EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), 1190.0 / 537.0);
    EXPECT_EQ (gui()->currentTab.load(), 2);
    EXPECT_EQ (OxPrefs::getInstance()->lastTabShowing.load(), storedTab) << "tab 2 means none was chosen";

    // Showing a panel that is already there is not announced again.
    gui()->ShowTabWindow (true, 3, true);
    // There is no change to wait for, so a wrong message gets 50 ms to arrive and widen the
    // window.
    pumpMessagesFor (50);
    EXPECT_EQ (e.getWidth(), widerWidth);

    gui()->ShowTabWindow (false, 3, true);
    ASSERT_TRUE (waitForSize (width, height)) << e.getWidth() << " x " << e.getHeight();
    EXPECT_FALSE (gui()->HasTabWindow());
    EXPECT_EQ (container()->getBounds(), juce::Rectangle<int> (0, 37, 800, 500));
    EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), 800.0 / 537.0);

    const auto texts = closeAndReadLog();
    EXPECT_TRUE (texts.contains (callbackLog + "message=TAB_PANEL_SHOWN"));
    EXPECT_TRUE (texts.contains (callbackLog + "message=TAB_PANEL_HIDDEN"));

    juce::StringArray scaleLines;

    for (auto& text : texts)
        if (text.startsWith (callbackLog + "horizScale:"))
            scaleLines.add (text);

    // One line for showing and one for hiding; a third would mean that the repeated call was
    // announced after all. ASSERT, because the entries are indexed next.
    ASSERT_EQ (scaleLines.size(), 2) << texts.joinIntoString ("\n");
    // Only the first horizontal scale is pinned. The vertical one comes from a cut height (402 /
    // 537 = 0.7486 at zoom 0.75), and after widening the horizontal one is 892 / 1190 = 0.7496, no
    // longer exactly 0.75. The cast to float makes the number print as it does in the log.
    EXPECT_TRUE (scaleLines[0].startsWith (callbackLog + "horizScale:" + juce::String ((float) zoom) + " vertScale: ")) << scaleLines[0];
    EXPECT_TRUE (scaleLines[0].endsWith (" to new size of (" + juce::String (widerWidth) + "," + juce::String (height) + ")")) << scaleLines[0];
    EXPECT_TRUE (scaleLines[1].endsWith (" to new size of (" + juce::String (width) + "," + juce::String (height) + ")")) << scaleLines[1];
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorTabPanel,
    ::testing::Values (
        TabCase { "Unscaled", 1.0, 800, 537, 1190 },
        // 1190 * 1.5 = 1785.
        TabCase { "OneAndAHalf", 1.5, 1200, 805, 1785 },
        // 1190 * 0.75 = 892.5, and back: 800 * 892 / 1190 = 599.66, which
        // must give 600 again, not 599.
        TabCase { "ThreeQuarters", 0.75, 600, 402, 892 }),
    ::testing::PrintToStringParamName());

//==============================================================================
TEST_F (PluginEditorTest, InitialResizeMessageSizesTheWindowToTheNewDesign)
{
    makeWithEngine (800, 500);
    auto& e = openEditor();

    // With the editor already open, the same call that only set the design in makeWithEngine now
    // makes the window follow through a message.
    container()->SetInitialSize (1000, 600);
    ASSERT_TRUE (waitForSize (1000, 637)) << e.getWidth() << " x " << e.getHeight();

    // Limits: the container's 45 % and 170 % of the design, the latter
    // grown by the side panel and the toolbar.
    auto* limits = e.getConstrainer();
    EXPECT_EQ (limits->getMinimumWidth(), 450);
    EXPECT_EQ (limits->getMinimumHeight(), 270);
    // Room for the side panel is included although it is not open, so showing it at the largest
    // size still stays within the limit. The minimum has no such addition.
    EXPECT_EQ (limits->getMaximumWidth(), 1700 + 390);
    EXPECT_EQ (limits->getMaximumHeight(), 1020 + 37);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1000.0 / 637.0);
    EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 637));

    // On a small screen the new design is fitted.
    {
        // Must live until the wait below is over, because the message is handled later and the fit
        // uses the area in force at that moment.
        const ScopedUserArea smallScreen (*pointer, { 0, 0, 1280, 720 });
        container()->SetInitialSize (1600, 1000);
        const auto expected = OxpluginAudioProcessorEditor::FitToScreen (1600, 1037, 1600.0 / 1037.0, { 0, 0, 1280, 720 });
        // Pins the number, so the test does not merely compare FitToScreen with itself. The height
        // decides: 690 * 1600 / 1037 = 1064.6, cut to 1064.
        ASSERT_EQ (expected, juce::Point<int> (1064, 690));
        ASSERT_TRUE (waitForSize (expected.x, expected.y)) << e.getWidth() << " x " << e.getHeight();
    }

    const auto texts = closeAndReadLog();
    EXPECT_TRUE (texts.contains (callbackLog + "message=Plugin_Initial_Resize"));
    EXPECT_TRUE (texts.contains (callbackLog + "message == PLUGIN_INITIAL_RESIZE Initial show and fx window was bigger than screen -> resizing to 1064 x 690"))
        << texts.joinIntoString ("\n");
}

TEST_F (PluginEditorTest, LimitsAndAspectRatioHoldWhenTheHostResizes)
{
    makeWithEngine (800, 500);
    auto& e = openEditor();

    auto* limits = e.getConstrainer();
    EXPECT_EQ (limits->getMinimumWidth(), 360);
    EXPECT_EQ (limits->getMinimumHeight(), 225);
    EXPECT_EQ (limits->getMaximumWidth(), 1360 + 390);
    EXPECT_EQ (limits->getMaximumHeight(), 850 + 37);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 800.0 / 537.0);
    EXPECT_DOUBLE_EQ (gui()->GetAspectRatio(), 800.0 / 537.0);

    // The host drags the corner: the ratio and the limits hold, and the
    // shell is scaled, not laid out again.
    struct Drag
    {
        int width, height;
    };

    // A wrong ratio, a size above both maxima and one below both minima. At 800 / 537 the height
    // limit is met first when growing (887 high goes with about 1321 wide), and the width limit
    // when shrinking (360 wide goes with about 242 high).
    for (const auto drag : { Drag { 1600, 600 }, Drag { 5000, 5000 }, Drag { 100, 100 } })
    {
        SCOPED_TRACE (juce::String (drag.width) + " x " + juce::String (drag.height));
        // Goes through the constrainer as a host's resize does; a plain setBounds would bypass the
        // limits and the ratio.
        e.setBoundsConstrained ({ 0, 0, drag.width, drag.height });

        // Whole pixels cannot give the ratio exactly: 360 / 242 is 1.488 against 1.490.
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 800.0 / 537.0, 0.01);
        EXPECT_GE (e.getWidth(), 360);
        EXPECT_GE (e.getHeight(), 225);
        EXPECT_LE (e.getWidth(), 1750);
        EXPECT_LE (e.getHeight(), 887);
        EXPECT_EQ (gui()->getBounds(), juce::Rectangle<int> (0, 0, 800, 537));
        expectFillsEditor (*gui(), e);
    }
}

//==============================================================================
namespace
{
struct ClosingCase
{
    const char* name;
    bool standalone;
    bool tabPanel;
};

void PrintTo (const ClosingCase& c, std::ostream* os) { *os << c.name; }

class EditorClosing : public PluginEditorTest,
                      public ::testing::WithParamInterface<ClosingCase>
{
};
} // namespace

TEST_P (EditorClosing, WritesTheWindowSettingsAndLeavesTheModuleLoaded)
{
    const auto& c = GetParam();
    // Declared outside the if so that the program counts as standalone until the end of the test,
    // including when the editor closes and the processor saves.
    std::optional<ScopedStandaloneProgram> standalone;

    if (c.standalone)
        standalone.emplace();

    makeWithEngine (800, 500);
    auto* prefs = OxPrefs::getInstance();
    // Both start as the opposite of what is expected, so a value that was never written fails the
    // test. In the standalone cases bShowingTab also decides the first layout, so the call to
    // ShowTabWindow has a real change to announce.
    prefs->bShowingTab = ! c.tabPanel;
    prefs->bLastStandaloneShowTab = ! c.tabPanel;

    auto& e = openEditor();
    gui()->ShowTabWindow (c.tabPanel, 1, true);
    const int width = c.tabPanel ? 1190 : 800;
    ASSERT_TRUE (waitForSize (width, 537)) << e.getWidth() << " x " << e.getHeight();

    closeEditor();
    EXPECT_TRUE (core()->HasModule()) << "closing the editor keeps the module";
    EXPECT_EQ (gui()->getParentComponent(), nullptr);
    EXPECT_EQ (prefs->bShowingTab.load(), c.tabPanel);
    // -1 stands for "no window stored" and is what a plug-in must leave in place.
    EXPECT_EQ (prefs->WindowWidth, c.standalone ? width : -1);
    EXPECT_EQ (prefs->WindowHeight, c.standalone ? 537 : -1);
    // A plug-in leaves this at the opposite value set above; only the standalone program keeps its
    // own record of the panel.
    EXPECT_EQ (prefs->bLastStandaloneShowTab, c.standalone ? c.tabPanel : ! c.tabPanel);

    // The processor saves them when it ends.
    processor.reset();
    // Read after the processor has ended, since the checks above cover only the preferences in
    // memory.
    EXPECT_EQ (storedSetting (home, "bShowingTab"), juce::String (c.tabPanel ? "1" : "0"));

    if (c.standalone)
    {
        EXPECT_EQ (storedSetting (home, "WindowWidth"), juce::String (width));
        EXPECT_EQ (storedSetting (home, "WindowHeight"), juce::String ("537"));
        EXPECT_EQ (storedSetting (home, "bLastStandaloneShowTab"), juce::String (c.tabPanel ? "1" : "0"));
    }
    else
    {
        // The key must be missing altogether; a stored -1 would fail here.
        EXPECT_FALSE (storedSetting (home, "WindowWidth").has_value()) << "a plug-in stores no window size";
    }
}

INSTANTIATE_TEST_SUITE_P (Builds, EditorClosing,
    ::testing::Values (
        ClosingCase { "PluginWithSidePanel", false, true },
        ClosingCase { "PluginWithoutSidePanel", false, false },
        ClosingCase { "StandaloneWithSidePanel", true, true },
        ClosingCase { "StandaloneWithoutSidePanel", true, false }),
    ::testing::PrintToStringParamName());

TEST_F (PluginEditorTest, WithoutAModuleClosingStoresNothing)
{
    processor = makeProcessor (services());
    auto* prefs = OxPrefs::getInstance();
    // Set to true although no panel is shown. If closing recorded the panel's state without a
    // module, this would turn false and the user's choice would be lost.
    prefs->bShowingTab = true;

    openEditor();
    closeEditor();
    EXPECT_TRUE (prefs->bShowingTab.load());
}

//==============================================================================
namespace
{
struct StandaloneCase
{
    const char* name;
    int storedWidth, storedHeight;
    // Which of the two counts depends on the stored size. With a stored window
    // lastStandaloneShowTab decides and showTab is ignored; without one it is showTab. The first
    // two cases set them against each other to prove it.
    bool showTab, lastStandaloneShowTab;
    int expectedWidth, expectedHeight;
    bool expectTabPanel;
};

void PrintTo (const StandaloneCase& c, std::ostream* os) { *os << c.name; }

class EditorStandalone : public PluginEditorTest,
                         public ::testing::WithParamInterface<StandaloneCase>
{
};
} // namespace

TEST_P (EditorStandalone, OpensAtTheStoredWindowSize)
{
    const auto& c = GetParam();
    const ScopedStandaloneProgram standalone;
    makeWithEngine (800, 500);

    auto* prefs = OxPrefs::getInstance();
    // Set once the instance exists and before the editor opens, because the constructor takes its
    // first size from them.
    prefs->WindowWidth = c.storedWidth;
    prefs->WindowHeight = c.storedHeight;
    prefs->bShowingTab = c.showTab;
    prefs->bLastStandaloneShowTab = c.lastStandaloneShowTab;
    gui()->zoom = 1.5; // a plug-in's zoom; the standalone window ignores it

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), c.expectedWidth);
    EXPECT_EQ (e.getHeight(), c.expectedHeight);
    EXPECT_EQ (gui()->HasTabWindow(), c.expectTabPanel);
    // A stored window need not have the design's ratio. 1000 x 700 scales the 800 x 537 shell by
    // 1.25 across and about 1.30 down, and it must still leave no gap.
    expectFillsEditor (*gui(), e);
}

INSTANTIATE_TEST_SUITE_P (Windows, EditorStandalone,
    ::testing::Values (
        StandaloneCase { "StoredSize", 1000, 700, true, false, 1000, 700, false },
        StandaloneCase { "StoredSizeWithSidePanel", 1400, 600, false, true, 1400, 600, true },
        // No stored window: the design size, widened by a side panel shown before.
        StandaloneCase { "FirstStart", -1, -1, false, false, 800, 537, false },
        StandaloneCase { "FirstStartWithSidePanel", -1, -1, true, false, 1190, 537, true }),
    ::testing::PrintToStringParamName());

//==============================================================================
TEST_F (PluginEditorTest, ShellRecordsItsZoomOnceTheEditorHasSizedIt)
{
    makeWithEngine (800, 500);
    gui()->zoom = 1.5;

    // The zoom the shell shows is its own scale.
    gui()->setTransform (juce::AffineTransform::scale (1.25f));
    gui()->setSize (900, 600);
    EXPECT_EQ (gui()->zoom.load(), 1.5) << "not before an editor has sized the shell";

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1200) << "the restored zoom sizes the window";

    // From now on a layout records what the editor's transform shows.
    gui()->ShowTabWindow (true, 0, false);
    // Compared exactly, as the recorded value is the shell's own. The comparison with 1.5 needs a
    // tolerance because the transform holds a scale derived from whole-pixel sizes.
    EXPECT_EQ (gui()->zoom.load(), gui()->GetZoom());
    EXPECT_NEAR (gui()->zoom.load(), 1.5, 0.001);
    EXPECT_EQ (OxPrefs::getInstance()->lastPluginZoom, gui()->GetZoom());
}

//==============================================================================
namespace
{
struct OpenGLCase
{
    const char* name;
    bool useOpenGL, doCheck;
    // Attaching depends on useOpenGL alone. Listening for the result of the check needs both
    // flags: an editor that does not attach has nothing to check.
    bool expectAttached, expectListening;
};

void PrintTo (const OpenGLCase& c, std::ostream* os) { *os << c.name; }

class EditorOpenGL : public PluginEditorTest,
                     public ::testing::WithParamInterface<OpenGLCase>
{
};
} // namespace

TEST_P (EditorOpenGL, FailedCheckFallsBackToSoftwareForGood)
{
    const auto& c = GetParam();
    makeWithEngine (800, 500);

    // The product has no OpenGL feature: switched on here, the core then
    // makes the manager as it would at start-up.
    auto* prefs = OxPrefs::getInstance();
    prefs->features.openGL = true;
    // Stored as on, so the "0" read at the end can only come from the fallback.
    prefs->GetUserFile()->setValue ("UseOpenGL", true);
    prefs->bDoOpenGLCheck = c.doCheck;
    core()->CreateGLManager();
    // Set after the manager is made, so that it exists even in the case where the editor must not
    // attach.
    prefs->UseOpenGL = c.useOpenGL;

    auto* manager = core()->GetGLManager();
    ASSERT_NE (manager, nullptr);

    auto& e = openEditor();
    EXPECT_EQ (e.IsOpenGLAttached(), c.expectAttached);

    // What the manager sends when its check fails.
    manager->sendActionMessage (BrenmarkGLManager::unsupportedMessage);
    pumpMessagesFor (50);

    if (! c.expectListening)
    {
        // The message sent above must have had no effect, so the core still holds the very same
        // manager.
        ASSERT_EQ (core()->GetGLManager(), manager) << "the editor did not ask for the check";

        // The message can still arrive (the editor hears every sender).
        e.actionListenerCallback (BrenmarkGLManager::unsupportedMessage);
    }

    // From here on the local pointer to the manager must not be used; the core has given the
    // manager up.
    EXPECT_EQ (core()->GetGLManager(), nullptr);
    EXPECT_FALSE (e.IsOpenGLAttached());
    EXPECT_FALSE (prefs->UseOpenGL);

    const auto texts = closeAndReadLog();
    // Whole entries are compared, so the "FAILED!" line does not count as this one. The plain line
    // appears only when the editor armed the check.
    EXPECT_EQ (texts.contains ("Testing Open GL"), c.expectListening);
    EXPECT_TRUE (texts.contains ("Testing Open GL: FAILED!")) << texts.joinIntoString ("\n");
    EXPECT_EQ (storedSetting (home, "UseOpenGL"), juce::String ("0")) << "the next start renders in software";
}

INSTANTIATE_TEST_SUITE_P (Settings, EditorOpenGL,
    ::testing::Values (
        OpenGLCase { "CheckArmed", true, true, true, true },
        OpenGLCase { "AttachedWithoutCheck", true, false, true, false },
        OpenGLCase { "NotAttached", false, true, false, false }),
    ::testing::PrintToStringParamName());

TEST_F (PluginEditorTest, OpenGLFailureWhileRenderingStopsTheRenderThreadBeforeTheManagerGoes)
{
    makeWithEngine (800, 500);
    auto* prefs = OxPrefs::getInstance();
    prefs->features.openGL = true;
    prefs->GetUserFile()->setValue ("UseOpenGL", true);
    prefs->bDoOpenGLCheck = true;
    core()->CreateGLManager();
    ASSERT_NE (core()->GetGLManager(), nullptr);

    // On the screen, so the context is made and renders on its own thread.
    auto& e = openEditor();
    // The parameterised test above never puts its editor on the desktop. JUCE makes the native
    // context and starts its render thread only for a component that is showing.
    e.setTopLeftPosition (40, 40);
    e.addToDesktop (0);
    e.setVisible (true);

    if (! pumpMessagesUntil ([&] { return e.GetOpenGLContext().isAttached(); }, 15000))
    {
        // GTEST_SKIP returns at once, so the window has to be taken off the desktop before it.
        e.removeFromDesktop();
        GTEST_SKIP() << "No OpenGL context could be made on this X server; the rendering path was not exercised.";
    }

    // The check passes on a context with buffer objects: the manager stays.
    pumpMessagesFor (300);
    ASSERT_NE (core()->GetGLManager(), nullptr);

    core()->GetGLManager()->sendActionMessage (BrenmarkGLManager::unsupportedMessage);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return core()->GetGLManager() == nullptr; }, 2000));
    // Detaching a JUCE context ends its render thread. Once the manager is gone, the context must
    // be detached already, or the thread could still call into a deleted manager.
    EXPECT_FALSE (e.GetOpenGLContext().isAttached());
    EXPECT_FALSE (e.IsOpenGLAttached());

    // The editor carries on, painted in software.
    e.repaint();
    pumpMessagesFor (50);
    e.removeFromDesktop();
}

TEST_F (PluginEditorTest, SetZoomSizesTheEditorFromTheDefaultSize)
{
    makeWithEngine (800, 500);
    auto& e = openEditor();
    // Taken from the shell, so the expected sizes follow its own idea of the default instead of
    // fixed numbers.
    const int w = gui()->GetDefaultWidth(), h = gui()->GetDesignHeight();

    struct Case
    {
        double zoom;
        int width, height;
    };

    // SetZoom rounds to the nearest pixel, unlike the first size, which is cut. A default width of
    // 800 at 1.005 would come to 804, so that case shows the snap to exactly 1. NaN and negative
    // zooms fall back to the default size.
    const Case cases[] =
    {
        { 0.5, (int) (0.5 * w + 0.5), (int) (0.5 * h + 0.5) },
        { 1.005, w, h },   // within 1 % of 1: exactly the default size
        { 1.25, (int) (1.25 * w + 0.5), (int) (1.25 * h + 0.5) },
        { std::numeric_limits<double>::quiet_NaN(), w, h },
        { -2.0, w, h },
    };

    for (const auto& c : cases)
    {
        // The cases run on one editor without resetting it, so they also show that a zoom is
        // counted from the default size and not from the current one: 1.25 after 0.5 does not give
        // 0.625. The size is checked at once, with no message to wait for.
        gui()->SetZoom (c.zoom, false);
        EXPECT_EQ (e.getWidth(), c.width) << c.zoom;
        EXPECT_NEAR (e.getHeight(), c.height, 1) << c.zoom;
    }
}
