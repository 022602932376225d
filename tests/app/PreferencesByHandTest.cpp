// The settings panel used as a person uses it, in the standalone program on
// the test's own X server (pointer and keys from xdotool): the toolbar's
// settings item opens the panel, a click on its Interface button shows that
// page, a click turns one of its checkboxes off and Escape closes the panel.
// The settings file on disk then holds the new value and the page shown last.
#include "DemoPanelOnScreen.h"
#include "editor/OxPreferencePanel.h"
#include "editor/OxToolbar.h"
#include "editor/SafeDialog.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using halden::test::DemoPanelProgram;
using halden::test::TempHome;
using halden::test::WaitUntil;
using halden::test::X11Capture;

namespace
{
// Left edges of the standalone row's items: new (70), save (64), the preset
// display (275), previous and next (27 each), then undo, redo and settings (38 each).
constexpr int settingsItemX = 70 + 64 + 275 + 27 + 27 + 2 * 38;
constexpr int iconItemWidth = 38;
constexpr int saveTimeoutMs = 10000;

// The panel's modal frame is centred on the editor (toolbar and panel): a
// one-pixel border around the title bar and the panel.
constexpr int editorWidth = PanelLayout::width;
constexpr int editorHeight = PanelLayout::height + OxToolbar::height;
constexpr int frameWidth = OxPreferencePanel::panelWidth + 2 * SafeDialog::borderWidth;
constexpr int frameHeight = OxPreferencePanel::panelHeight + SafeDialog::titleBarHeight + 2 * SafeDialog::borderWidth;
constexpr int contentX = editorWidth / 2 - frameWidth / 2 + SafeDialog::borderWidth;
constexpr int contentY = editorHeight / 2 - (frameHeight + SafeDialog::titleBarHeight) / 2
                         + SafeDialog::borderWidth + SafeDialog::titleBarHeight;

// Page buttons sit in a row at the panel's top; the page starts below them.
constexpr int interfaceButtonIndex = 1; // General, Interface, ...
constexpr int pageTop = OxPreferencePanel::pageButtonSize + 5;
// "Show Tooltips When Adjusting Controls With Mouse": its tick box.
constexpr int tooltipToggleX = 16 + 12;
constexpr int tooltipToggleY = 149 + 12;

juce::String settingsValue (const TempHome& home, const juce::String& key)
{
    if (const auto xml = juce::parseXML (home.getSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}
} // namespace

TEST (PreferencesByHand, InterfacePageCheckboxClickedAndPanelClosedSavesTheSettingsFile)
{
    const TempHome h;
    DemoPanelProgram program (h);
    const auto problem = program.Start();
    ASSERT_TRUE (problem.isEmpty()) << problem << "\n" << program.Describe();

    auto& pointer = program.pointer;
    const auto describe = [&program] { return program.Describe(); };
    ASSERT_FALSE (program.WaitForWholePanel().IsEmpty()) << "the panel never showed its art" << describe();

    // Editor coordinates to the screen (ToScreen counts from under the toolbar).
    const auto onScreen = [&] (int x, int y, int w, int hgt) { return program.panel.ToScreen (x, y - OxToolbar::height, w, hgt); };
    const auto inPanel = [&] (int x, int y) { return onScreen (contentX + x, contentY + y, 1, 1).getCentre(); };
    const auto panelArea = onScreen (contentX, contentY, OxPreferencePanel::panelWidth, OxPreferencePanel::panelHeight);
    const auto pageArea = panelArea.withTrimmedTop (juce::roundToInt (pageTop * program.panel.scale));

    const auto settledChange = [&] (juce::Rectangle<int> area, const X11Capture& before)
    {
        return halden::test::WaitForSteadyPicture (program.x11, area, [&] (const X11Capture& c) { return c != before; },
                                                   DemoPanelProgram::pictureTimeoutMs);
    };

    // The settings item opens the panel over the editor.
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto closed = halden::test::Capture (program.x11, panelArea);
    ASSERT_TRUE (pointer.Click (onScreen (settingsItemX, 0, iconItemWidth, OxToolbar::height).getCentre())) << describe();
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto opened = settledChange (panelArea, closed);
    ASSERT_FALSE (opened.IsEmpty()) << "the settings panel did not open" << describe();

    // Its Interface button shows that page.
    const auto firstPage = halden::test::Capture (program.x11, pageArea);
    const int buttonCentre = interfaceButtonIndex * OxPreferencePanel::pageButtonSize + OxPreferencePanel::pageButtonSize / 2;
    ASSERT_TRUE (pointer.Click (inPanel (buttonCentre, OxPreferencePanel::pageButtonSize / 2))) << describe();
    ASSERT_TRUE (pointer.MoveTo (program.away));
    const auto interfacePage = settledChange (pageArea, firstPage);
    ASSERT_FALSE (interfacePage.IsEmpty()) << "the page did not change" << describe();

    // The tooltip checkbox is on by default; a click turns it off.
    ASSERT_TRUE (pointer.Click (inPanel (tooltipToggleX, pageTop + tooltipToggleY))) << describe();
    ASSERT_TRUE (pointer.MoveTo (program.away));
    ASSERT_FALSE (settledChange (pageArea, interfacePage).IsEmpty()) << "the checkbox did not change" << describe();

    // Escape closes the panel, which saves the settings. The settings file is
    // written again at each value it takes in turn, so the test waits until
    // the file holds both keys before it compares them.
    ASSERT_TRUE (pointer.Type ({}, { "Escape" })) << describe();
    EXPECT_TRUE (WaitUntil ([&] { return settingsValue (h, "lastPrefPage") == "Interface"
                                      && settingsValue (h, "bShowTooltipsOnMouseDown").isNotEmpty(); },
                            saveTimeoutMs))
        << "lastPrefPage: \"" << settingsValue (h, "lastPrefPage") << "\"" << describe();
    EXPECT_EQ (settingsValue (h, "lastPrefPage"), "Interface");
    EXPECT_EQ (settingsValue (h, "bShowTooltipsOnMouseDown"), "0");
    EXPECT_FALSE (settledChange (panelArea, opened).IsEmpty()) << "the panel did not close" << describe();

    ASSERT_EQ (program.Quit(), std::optional<int> (0)) << describe();
}
