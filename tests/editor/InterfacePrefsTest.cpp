// The Interface preference page: the OpenGL and MPE boxes, which controls a
// product shows, the knob style, the theme reaching the demo engine, and
// the settings its toggles write.
#include "PreferencePanelFixture.h"

#include "editor/InterfacePrefs.h"
#include "support/LogCapture.h"

#include <cstring>

using namespace halden::test;

namespace
{
class InterfacePrefsTest : public PreferencePanelFixture
{
protected:
    // Opens the page on the test's own panel if there is one, otherwise on the GuiManager's.
    // Preferences the page should show must be set before this call. The page survives closePanel,
    // as the theme test uses its reference again after reopening, but after rebuildPanel the tests
    // fetch it anew.
    InterfacePrefs& page()
    {
        auto& p = ownPanel != nullptr ? *ownPanel : *gui()->GetPreferencePanel();
        p.Show();
        p.setCurrentPage ("Interface");
        auto* interface = currentPage<InterfacePrefs>();
        EXPECT_NE (interface, nullptr);
        return *interface;
    }

    /** The message boxes shown since the capture started, by title. */
    static juce::StringArray boxesShown (const LogCapture& log)
    {
        juce::StringArray titles;

        for (const auto& line : log.snapshot())
            if (line.startsWith ("MsgDlg: "))
                titles.add (line.fromFirstOccurrenceOf ("MsgDlg: ", false, false).upToFirstOccurrenceOf (". Body => ", false, false));

        return titles;
    }
};
} // namespace

TEST_F (InterfacePrefsTest, OpenGLAsksForARestartOnlyWhenTheSettingDiffersFromWhatThePageShowed)
{
    start();
    prefs()->features.openGL = true;

    struct Step
    {
        const char* name;
        bool stored;              // "UseOpenGL" when the page shows the settings
        std::vector<bool> clicks; // toggle states, in order
        // Boxes expected over all the clicks together, not for each click.
        int boxes;
        bool warning;
    };

    // Each click is compared with the state the page opened with. In the first step it opened off:
    // switching on differs and asks for a restart, switching off again matches and stays silent,
    // so two clicks give one box. The slowdown warning belongs only to a box raised by switching
    // on.
    const Step steps[] =
    {
        { "on, then off again", false, { true, false }, 1, true },
        { "off from on", true, { false }, 1, false },
        { "off and on again", true, { false, true }, 1, false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        prefs()->UseOpenGL = s.stored;
        auto& interface = page();
        EXPECT_TRUE (interface.openGLToggle.isVisible());
        EXPECT_EQ (interface.openGLToggle.getToggleState(), s.stored);
        // The page remembers this value when it opens. The preference can't serve for the
        // comparison, because every click overwrites it at once.
        EXPECT_EQ (interface.GetOpenGLAtOpen(), s.stored);

        LogCapture log;
        juce::String body;

        for (const bool state : s.clicks)
        {
            interface.openGLToggle.setToggleState (state, juce::sendNotificationSync);
            EXPECT_EQ (prefs()->UseOpenGL, state);

            // Keeps the text of the first box only, so a later click can't replace the body that
            // is checked after the loop.
            if (shownBox().isNotEmpty() && body.isEmpty())
                body = shownBoxBody();
        }

        juce::StringArray expected;

        for (int i = 0; i < s.boxes; ++i)
            expected.add ("Restart of Halden Required");

        // Comparing the whole list catches a surplus box and one with another title, not just a
        // missing one.
        EXPECT_EQ (boxesShown (log), expected);
        EXPECT_TRUE (body.startsWith ("This change will be made when Halden is restarted."));
        EXPECT_EQ (body.contains ("\n\nWarning: If your computer does not support hardware acceleration, this may actually slow down Halden or increase CPU usage."),
                   s.warning);
        dismissBox();
        // Closing makes the next step open the page again and take over the newly stored setting
        // as its starting point.
        closePanel();
    }

    EXPECT_EQ (storedSetting (home, "UseOpenGL"), "1") << "the panel's closing wrote the last state";
}

TEST_F (InterfacePrefsTest, MpeModeSwitchesAtOnceAndWarnsWhenSwitchedOn)
{
    start();
    prefs()->features.mpe = true;
    // Switched on explicitly, since the warning depends on this preference and the box itself
    // offers a checkbox to stop it.
    prefs()->bDisplayMPEWarning = true;
    auto& interface = page();
    ASSERT_TRUE (interface.mpeToggle.isVisible());
    EXPECT_FALSE (interface.mpeToggle.getToggleState());

    struct Step
    {
        bool on;
        bool warned;
    };

    for (const auto& s : { Step { true, true }, Step { false, false } })
    {
        SCOPED_TRACE (s.on ? "on" : "off");
        // A new capture for each step, so the box from switching on isn't counted again when the
        // mode is switched off.
        LogCapture log;
        interface.mpeToggle.setToggleState (s.on, juce::sendNotificationSync);

        EXPECT_EQ (prefs()->bMPEMode, s.on);
        EXPECT_EQ (gui()->IsMPEMode(), s.on) << "the shell switched at once";
        EXPECT_EQ (boxesShown (log).contains ("MPE Controller Required!"), s.warned);

        if (s.warned)
        {
            EXPECT_EQ (shownBox(), "mpeWarning: MPE Controller Required!");
            EXPECT_EQ (shownBoxBody(), "MPE Mode requires an MPE-compatible MIDI controller. Without a proper MPE controller, "
                                       "Halden will only play a single voice.");
            EXPECT_EQ (gui()->GetMessageBox()->GetCheckbox().getButtonText(), "Do Not Show This Again");
        }

        dismissBox();
    }
}

TEST_F (InterfacePrefsTest, TheProductsFeaturesDecideWhichTogglesShow)
{
    struct Case
    {
        const char* name;
        bool mpe, openGL;
        // The OpenGL toggle moves up 26 pixels, from 297 to 271, only when it is shown and the MPE
        // toggle is not. With neither feature it is hidden and keeps its usual place.
        juce::Point<int> openGLPosition;
    };

    const Case cases[] =
    {
        { "neither", false, false, { 16, 297 } },
        { "MPE only", true, false, { 16, 297 } },
        { "OpenGL only: it takes the MPE toggle's place", false, true, { 16, 271 } },
        { "both", true, true, { 16, 297 } },
    };

    start();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prefs()->features.mpe = c.mpe;
        prefs()->features.openGL = c.openGL;
        // The panel is built again for each case so that its layout follows the features just set.
        rebuildPanel();
        auto& interface = page();

        EXPECT_EQ (interface.mpeToggle.isVisible(), c.mpe);
        EXPECT_EQ (interface.openGLToggle.isVisible(), c.openGL);
        EXPECT_EQ (interface.openGLToggle.getPosition(), c.openGLPosition);
        EXPECT_EQ (interface.openGLToggle.getWidth(), 368);
        closePanel();
    }
}

TEST_F (InterfacePrefsTest, AKnobStyleOutOfRangeShowsAndStoresVerticalDrag)
{
    start();

    struct Case
    {
        int stored;
        int shownId;
        int storedAfter;
    };

    // The preference counts from 0 and the combo box ids from 1, because JUCE uses id 0 for no
    // selection. A stored 2 therefore shows id 3 and stays 2, while 7 and -1 lie outside 0 to 2,
    // show id 1 and are corrected to 0.
    for (const auto& c : { Case { 7, 1, 0 }, Case { 2, 3, 2 }, Case { 1, 2, 1 }, Case { -1, 1, 0 } })
    {
        SCOPED_TRACE (c.stored);
        prefs()->KnobStyle = c.stored;
        rebuildPanel();
        auto& interface = page();

        EXPECT_EQ (interface.knobStyle.getSelectedId(), c.shownId);
        // The correction may reach the preference only through the message loop, so the test waits
        // for it instead of reading it at once.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return prefs()->KnobStyle == c.storedAfter; }));
        EXPECT_EQ (interface.knobStyle.getText(), juce::StringArray ({ "Vertical Drag", "Horizontal Drag", "Rotary Drag" })[c.shownId - 1]);
        closePanel();
    }

    // Chosen by the user: stored at once, saved with the closing.
    auto& interface = page();
    // A synchronous notification runs the handler before the call returns, so the preference can
    // be read on the next line without pumping messages.
    interface.knobStyle.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (prefs()->KnobStyle, 2);
    closePanel();
    EXPECT_EQ (storedSetting (home, "KnobStyle"), "2");
}

TEST_F (InterfacePrefsTest, AChosenThemeReachesTheEngine)
{
    start();
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    auto& interface = page();

    ASSERT_TRUE (interface.themeList.isVisible());
    // Items are read by index from 0 but selected by id from 1, so the selection of id 2 further
    // down means "Light".
    ASSERT_EQ (interface.themeList.getNumItems(), 2);
    EXPECT_EQ (interface.themeList.getItemText (0), "Dark");
    EXPECT_EQ (interface.themeList.getItemText (1), "Light");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return prefs()->activeTheme == "Dark"; })) << "the current theme is shown and stored";

    ActionRecorder recorder;
    // Added only after the current theme has been stored, so that the message awaited below comes
    // from the new choice. The recorder is a local object and must be removed before the test
    // ends.
    prefs()->addActionListener (&recorder);
    interface.themeList.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (prefs()->activeTheme, "Light");
    EXPECT_TRUE (recorder.waitFor ("Prefs_Changed")) << "broadcast at once, before the panel closes";

    // Through the shell's "Prefs_Changed" to the container and message 47.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::strcmp (calls->lastThemeName, "Light") == 0; }));
    EXPECT_STREQ (calls->lastThemeName, "Light");
    EXPECT_EQ (core()->GetContainer()->GetCurrentTheme(), "Light");
    prefs()->removeActionListener (&recorder);

    // Reopened, the list shows the theme the container has now.
    closePanel();
    // Changes the theme in the container while the preference still says "Light". On reopening,
    // the container's value wins, and the preference is brought into line with it.
    core()->GetContainer()->SetTheme ("Dark");
    page();
    EXPECT_EQ (interface.themeList.getText(), "Dark");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return prefs()->activeTheme == "Dark"; }));
}

TEST_F (InterfacePrefsTest, WithoutAChoiceOfThemesTheStoredThemeIsLeftAlone)
{
    start (false); // no module: no themes
    prefs()->activeTheme = "Light";
    ActionRecorder recorder;
    prefs()->addActionListener (&recorder);

    auto& interface = page();
    EXPECT_FALSE (interface.themeList.isVisible());
    EXPECT_FALSE (interface.themeLabel.isVisible());
    // Gives delayed list notifications time to arrive; checked straight away, a late write of an
    // empty name would go unnoticed.
    pumpMessagesFor (200);

    EXPECT_EQ (prefs()->activeTheme, "Light") << "no empty theme name is written";
    EXPECT_TRUE (recorder.messages.isEmpty());
    prefs()->removeActionListener (&recorder);
}

TEST_F (InterfacePrefsTest, TogglesStoreTheirSettingsAtOnce)
{
    start();
    auto& interface = page();

    struct Case
    {
        const char* name;
        juce::ToggleButton* toggle;
        // Reads the preference afresh on each call, so one table row serves for the checks before
        // and after the clicks.
        std::function<bool()> setting;
    };

    const Case cases[] =
    {
        { "wheel", &interface.wheelToggle, [this] { return prefs()->bMouseWheelingOverControlsAdjustsValue; } },
        { "tips on mouse down", &interface.mouseTipsToggle, [this] { return prefs()->bShowTooltipsOnMouseDown; } },
        { "tips on automation", &interface.otherTipsToggle, [this] { return prefs()->bShowTooltipsWhenAdjustingAControl; } },
        { "program changes", &interface.programChangeToggle, [this] { return prefs()->bProgramChangesChangePresets; } },
        { "save prompt", &interface.savePromptToggle, [this] { return prefs()->bAskToSave; } },
        { "mappings", &interface.mappingsToggle, [this] { return prefs()->bRememberLastPluginControllerInfo; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.toggle->getToggleState(), c.setting()) << "shown as stored";

        for (int i = 0; i < 2; ++i)
        {
            c.toggle->triggerClick();
            pumpMessagesUntil ([&] { return c.toggle->getToggleState() == c.setting(); }, 1000);
            EXPECT_EQ (c.toggle->getToggleState(), c.setting());
        }
    }

    // The double-click radios: one group.
    interface.defaultRadio.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (prefs()->DoubleClickToEdit);
    // Nothing switches this radio off directly; selecting the other one in the group does.
    EXPECT_FALSE (interface.editRadio.getToggleState());
    interface.editRadio.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (prefs()->DoubleClickToEdit);

    interface.delaySlider.setValue (2000.0, juce::sendNotificationSync);
    EXPECT_EQ (prefs()->tooltipDelayMils, 2000);
    EXPECT_EQ (gui()->GetTooltipManager().GetHoverDelay(), 2000) << "the bubbles wait as long at once";
    // A value of 5 lies below the slider's range, so the slider limits it to 10 before the
    // preference is written.
    interface.delaySlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (prefs()->tooltipDelayMils, 10) << "the slider's smallest value";
}

TEST_F (InterfacePrefsTest, ResetWindowSizeGivesAPluginEditorTheDefaultSizeWhereItIs)
{
    start();
    // Position and size both differ from the defaults, so the final check can show that the size
    // is reset while the corner stays at 30, 40.
    editor->setBounds (30, 40, 1100, 760);
    auto& interface = page();

    interface.sizeButton.triggerClick();
    // The click is delivered through the message loop, so the test waits for the width first and
    // then compares the complete bounds.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->getWidth() == gui()->GetDefaultWidth(); }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, gui()->GetDefaultWidth(), gui()->GetDesignHeight()));
}
