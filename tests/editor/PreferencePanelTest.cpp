// The settings panel of an editor: which pages it offers, which page it
// opens ("lastPrefPage" and its fallbacks), and what closing it does
// (the page remembered, "Prefs_Changed" broadcast, the settings file written).
#include "PreferencePanelFixture.h"

#include "editor/GeneralPrefs.h"
#include "editor/InterfacePrefs.h"
#include "editor/CablePrefPage.h"

using namespace halden::test;

namespace
{
using PanelTest = PreferencePanelFixture;
} // namespace

// Each case builds its own panel, because a panel picks its pages from the deliverable and the
// features while it is being constructed. The editor is started just once, before the loop, and
// stays a plug-in instance: start() sees no standalone object yet and so asks for the VST3 wrapper
// type.
TEST_F (PanelTest, OffersItsPagesByDeliverableAndFeatureInA64PixelRow)
{
    struct Case
    {
        const char* name;
        bool standalone;
        bool cables;
        juce::StringArray buttons;
    };

    const Case cases[] =
    {
        { "plug-in", false, false, { "General", "Interface" } },
        { "plug-in with cables", false, true, { "General", "Interface", "Cables" } },
        { "standalone", true, false, { "General", "Interface", "Audio/MIDI" } },
        { "standalone with cables", true, true, { "General", "Interface", "Cables", "Audio/MIDI" } },
    };

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Destroy the previous case's object before making the next one. Assigning the new pointer
        // directly would construct the second ScopedStandaloneProgram while the first still
        // exists.
        standalone.reset();

        if (c.standalone)
            standalone = std::make_unique<ScopedStandaloneProgram>();

        // The feature flag and the standalone object must both be in place before rebuildPanel(),
        // since later changes do not alter a panel already built. TearDown() puts the original
        // features back.
        prefs()->features.cables = c.cables;
        auto& p = rebuildPanel();

        EXPECT_EQ (pageButtons(), c.buttons);
        EXPECT_EQ (p.getButtonSize(), 64);

        // General is built at once, since the framework shows the first page added.
        ASSERT_NE (currentPage<GeneralPrefs>(), nullptr);
        EXPECT_EQ (p.GetCurrentPageComponent()->getName(), "General");
        EXPECT_EQ (p.GetCurrentPageComponent()->getComponentID(), "General");

        p.Show();
        EXPECT_EQ (p.getBounds().getWidth(), 500);
        // The front child is the last button of the row. Buttons stand side by side from x = 0, so
        // with four of them the last one starts at 3 * 64 = 192, and with two at 64.
        EXPECT_EQ (p.getChildComponent (p.getNumChildComponents() - 1)->getBounds(), juce::Rectangle<int> ((c.buttons.size() - 1) * 64, 0, 64, 64));
        // 69 is the 64 pixel button row plus a gap of 5 pixels.
        EXPECT_EQ (p.GetCurrentPageComponent()->getY(), 69) << "the page fills the panel below the buttons";
        ASSERT_NE (p.GetDialog(), nullptr);
        EXPECT_TRUE (p.GetDialog()->IsOpen());
        EXPECT_EQ (p.GetDialog()->GetTitle(), "Settings");
        EXPECT_EQ (p.GetDialog()->GetDialogId(), "Settings");
        EXPECT_TRUE (p.GetDialog()->IsModal());
        EXPECT_FALSE (p.GetDialog()->IsResizable());
        // closePanel() acts on ownPanel while there is one, so the dialog has to be closed before
        // the panel is destroyed on the next line.
        closePanel();
        ownPanel.reset();
    }
}

// Every row goes through the whole cycle: store a page name, build and show a panel, compare the
// page it opened, close it, and compare the name kept in memory and on disk.
TEST_F (PanelTest, OpensTheRememberedPageOrFallsBackToGeneral)
{
    struct Case
    {
        const char* name;
        juce::String stored;
        bool standalone;
        bool cables;
        juce::String shown;    // the current page's name; "" for none
        juce::String remembered; // "lastPrefPage" after closing
    };

    // A page that exists but is not on offer here falls back to General at once. A name that
    // belongs to no page, such as "Sound", opens with no page at all, and only the closing turns
    // the stored name into "General".
    const Case cases[] =
    {
        { "fresh settings", "", false, false, "General", "General" },
        { "Interface", "Interface", false, false, "Interface", "Interface" },
        { "Audio/MIDI written by the standalone program, in a plug-in", "Audio/MIDI", false, false, "General", "General" },
        { "Audio/MIDI in the standalone without a device window", "Audio/MIDI", true, false, "General", "General" },
        { "Cables without the cable feature", "Cables", false, false, "General", "General" },
        { "Cables with the cable feature", "Cables", false, true, "Cables", "Cables" },
        { "a name of no page: buttons only", "Sound", false, false, "", "General" },
    };

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        standalone.reset();

        if (c.standalone)
            standalone = std::make_unique<ScopedStandaloneProgram>();

        prefs()->features.cables = c.cables;
        // Closing the previous case's panel has overwritten this value, so each case sets its own
        // before its panel is built and shown.
        prefs()->lastPrefPage = c.stored;
        auto& p = rebuildPanel();
        p.Show();

        auto* page = p.GetCurrentPageComponent();
        // A missing page is compared as an empty string, which is what the "Sound" row expects.
        EXPECT_EQ (page != nullptr ? page->getName() : juce::String(), c.shown);

        if (page != nullptr)
        {
            EXPECT_EQ (page->getComponentID(), c.shown);
        }

        closePanel();
        EXPECT_EQ (prefs()->lastPrefPage, c.remembered);
        // storedSetting() gives "" for a missing file or key, and no row expects that, so this
        // also proves that the closing wrote the file and did not just change the value in memory.
        EXPECT_EQ (storedSetting (home, "lastPrefPage"), c.remembered);
        ownPanel.reset();
    }
}

TEST_F (PanelTest, ClosingRemembersThePageAcrossARestart)
{
    start();
    auto& p = showPanel();
    EXPECT_NE (currentPage<GeneralPrefs>(), nullptr) << "a fresh settings file opens General";

    // The page has to differ from General, the fallback. Otherwise the second run would open the
    // expected page even if nothing had been remembered.
    p.setCurrentPage ("Interface");
    ASSERT_NE (currentPage<InterfacePrefs>(), nullptr);
    closePanel();
    EXPECT_EQ (storedSetting (home, "lastPrefPage"), "Interface");

    // The program ends and starts again with the same settings file.
    juce::AudioProcessorEditor* open = editor;
    // The same order as in TearDown(): the editor goes before its processor, and the singletons
    // are reset once no instance uses them. The home member survives all this, so the settings
    // file is still there for the second start().
    closeEditor (*processor, open);
    processor.reset();
    resetProcessSingletons();
    start();

    // The reference p belongs to the first instance and must not be used from here on; panel() and
    // currentPage() look up the new instance's panel.
    showPanel();
    EXPECT_NE (currentPage<InterfacePrefs>(), nullptr);
    EXPECT_EQ (panel()->GetCurrentPageComponent()->getName(), "Interface");
}

TEST_F (PanelTest, ClosingAlwaysBroadcastsAndWritesTheSettings)
{
    start();
    // The recorder is a local object while the preferences outlive this function, so it is removed
    // as a listener at the end.
    ActionRecorder recorder;
    prefs()->addActionListener (&recorder);

    // Nothing changed: still one "Prefs_Changed" per closing.
    showPanel();
    closePanel();
    // Action messages are delivered through the message loop, not inside closePanel(), so the test
    // waits before it counts them.
    EXPECT_TRUE (recorder.waitFor ("Prefs_Changed"));
    EXPECT_EQ (recorder.messages.size(), 1);
    EXPECT_FALSE (panel()->GetDialog()->IsOpen());

    // A change on a page reaches the settings file when the panel closes.
    showPanel();
    auto* general = currentPage<GeneralPrefs>();
    ASSERT_NE (general, nullptr);
    // The toggle must start switched on, because the click below is expected to switch it off.
    ASSERT_TRUE (general->undoToggle.getToggleState());
    // triggerClick() only posts the click; the preference changes once the loop has run, hence the
    // pumping.
    general->undoToggle.triggerClick();
    pumpMessagesUntil ([&] { return ! prefs()->AddUndoForControls; });
    EXPECT_FALSE (prefs()->AddUndoForControls) << "stored the moment the control changed";

    closePanel();
    // The recorder was not cleared, so the second closing brings the total to 2.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.messages.size() == 2; }));
    // A false value is written to the file as "0".
    EXPECT_EQ (storedSetting (home, "AddUndoForControls"), "0");
    EXPECT_EQ (storedSetting (home, "lastPrefPage"), "General");

    prefs()->removeActionListener (&recorder);
}

TEST_F (PanelTest, ReopeningShowsValuesChangedMeanwhile)
{
    start();
    showPanel();
    auto* general = currentPage<GeneralPrefs>();
    ASSERT_NE (general, nullptr);
    closePanel();

    // These fields are written directly, without going through the controls, so the toggles can
    // only be right if showing the panel reads the values again.
    prefs()->AddUndoForControls = false;
    prefs()->LoggingOn = false;
    showPanel();

    EXPECT_EQ (currentPage<GeneralPrefs>(), general) << "the same page object, refreshed";
    EXPECT_FALSE (general->undoToggle.getToggleState());
    EXPECT_FALSE (general->logToggle.getToggleState());
    // The folder button follows the logging switch: with LoggingOn false it is disabled.
    EXPECT_FALSE (general->logFolderButton.isEnabled());
    closePanel();
}

TEST_F (PanelTest, SwitchingPagesReplacesThePageObject)
{
    start();
    auto& p = showPanel();

    // The panel starts on General, so each of the three names differs from the page on show and
    // each wait below needs a real switch. The last name is also the one remembered after closing.
    for (const auto& name : { "Interface", "General", "Interface" })
    {
        SCOPED_TRACE (name);

        // As a click on the page's button does.
        for (auto* child : p.getChildren())
            if (auto* button = dynamic_cast<juce::DrawableButton*> (child); button != nullptr && button->getName() == name)
                button->triggerClick();

        // The click is delivered by the loop. The page may be null while it is being exchanged, so
        // the condition checks for that first.
        EXPECT_TRUE (pumpMessagesUntil ([&] { auto* page = p.GetCurrentPageComponent(); return page != nullptr && page->getName() == name; }));
        // Child 0 is the backmost one, so the newly made page must have been put behind the
        // buttons and not simply added on top.
        EXPECT_EQ (p.getChildComponent (0), p.GetCurrentPageComponent()) << "the page lies behind the buttons";
    }

    closePanel();
    EXPECT_EQ (prefs()->lastPrefPage, "Interface");
}
