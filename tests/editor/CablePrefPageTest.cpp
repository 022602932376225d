// The Cables preference page of a product with patch cables: the signal
// animation toggle and speed, thickness, the transparency radios, and that
// it works on an instance without any cable drawing (the demo engine has
// no jacks).
#include "PreferencePanelFixture.h"

#include "editor/CablePrefPage.h"

using namespace halden::test;

namespace
{
// These tests drive the widgets of the Cables page and check the live cable settings, then close
// the panel and check what was stored in the temporary home. A test calls start(), sets any
// starting values, and calls page(), which rebuilds the panel so that the widgets open with those
// values. Changes are sent with synchronous notifications, so the settings can be read on the next
// line without running the message loop.
class CablePrefPageTest : public PreferencePanelFixture
{
protected:
    CablePrefPage& page()
    {
        // Set before the rebuild, so that the new panel is made for a product with cables and has
        // the page selected below.
        prefs()->features.cables = true;
        auto& p = rebuildPanel();
        p.Show();
        p.setCurrentPage ("Cables");
        auto* cables = currentPage<CablePrefPage>();
        EXPECT_NE (cables, nullptr);
        return *cables;
    }

    // Returns the live settings by reference, so a test sees what a widget writes and can take
    // pointers to single fields.
    CableSettings& settings() { return prefs()->cableSettings; }
};
} // namespace

TEST_F (CablePrefPageTest, TheSignalToggleStoresNoSpeedAndRestoresTheSlidersSpeed)
{
    start();
    // Must come before page(): the toggle and slider take their state from the setting when the
    // page opens.
    settings().Antensity = 0.7;
    auto& cables = page();
    EXPECT_TRUE (cables.signalToggle.getToggleState());
    EXPECT_DOUBLE_EQ (cables.speedSlider.getValue(), 0.7);

    struct Step
    {
        bool on;
        double speed;
    };

    // The toggle starts on, so each step really changes it. Speed runs 0.7, 0.0, 0.7, 0.0: in the
    // second step the setting already holds 0.0, so the 0.7 has to come from the slider, which
    // kept its value while disabled.
    for (const auto& s : { Step { false, 0.0 }, Step { true, 0.7 }, Step { false, 0.0 } })
    {
        SCOPED_TRACE (s.on);
        cables.signalToggle.setToggleState (s.on, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (settings().Antensity, s.speed);
        EXPECT_EQ (cables.speedSlider.isEnabled(), s.on);
        EXPECT_EQ (cables.speedLabel.isEnabled(), s.on);
    }

    closePanel();
    EXPECT_EQ (storedSetting (home, "Antensity").getDoubleValue(), 0.0);
    // A missing entry would also read as 0.0, so this line proves that the zero was written.
    EXPECT_TRUE (storedSetting (home, "Antensity").isNotEmpty());
}

TEST_F (CablePrefPageTest, AStoredSpeedOfZeroOpensWithTheAnimationOff)
{
    start();

    for (const double speed : { 0.0, 0.3 })
    {
        SCOPED_TRACE (speed);
        settings().Antensity = speed;
        // A new page for each speed, since this checks the state on opening and not a reaction to
        // a change.
        auto& cables = page();
        EXPECT_EQ (cables.signalToggle.getToggleState(), speed != 0.0);
        EXPECT_EQ (cables.speedSlider.isEnabled(), speed != 0.0);
        EXPECT_EQ (cables.speedLabel.isEnabled(), speed != 0.0);
        closePanel();
    }
}

TEST_F (CablePrefPageTest, SlidersAndTogglesWriteTheCableSettings)
{
    start();
    auto& cables = page();

    cables.thicknessSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (settings().CableThickness, 0.1) << "the thinnest cable";
    cables.speedSlider.setValue (0.4, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (settings().Antensity, 0.4);

    cables.allRadio.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (settings().TransButCurJack);
    // Chosen last, so the stored value checked at the end is "1".
    cables.currentJackRadio.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (settings().TransButCurJack);
    EXPECT_FALSE (cables.allRadio.getToggleState()) << "one radio group";

    struct Case
    {
        const char* name;
        juce::ToggleButton* toggle;
        bool* setting;
    };

    const Case cases[] =
    {
        { "animate", &cables.animateToggle, &settings().AnimateCables },
        { "move away", &cables.moveAwayToggle, &settings().CablesMoveAway },
        { "3D", &cables.threeDToggle, &settings().threeDCables },
        { "shadow", &cables.shadowToggle, &settings().CableShadows },
        { "jack animations", &cables.jackAnimationToggle, &settings().bDoJackPlatterAnimations },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.toggle->getToggleState(), *c.setting);
        // Flipped from its current value, so the check works whichever way a setting starts out,
        // and each toggle has a real change to report.
        const bool flipped = ! *c.setting;
        c.toggle->setToggleState (flipped, juce::sendNotificationSync);
        EXPECT_EQ (*c.setting, flipped);
    }

    closePanel();
    EXPECT_DOUBLE_EQ (storedSetting (home, "CableThickness").getDoubleValue(), 0.1);
    EXPECT_EQ (storedSetting (home, "TransButCurJack"), "1");
    // The stored key differs from the member threeDCables. Its "0" comes from the flip above, so
    // the setting was on when the page opened.
    EXPECT_EQ (storedSetting (home, "3DCables"), "0");
}
