/*
 * Shows the mapping pages as tabs that fill the whole panel. BuildTabs makes the tab set from the
 * editor's MPE mode, and has to be called again when that mode changes.
 */
#include "mapping/TabbedPanel.h"

#include "core/OxCore.h"
#include "editor/GuiManager.h"

namespace
{
constexpr int tabBarDepth = 26;
} // namespace

TabbedPanel::TabbedPanel (OxCore& c)
    : core (c)
{
    setName ("TabbedPanel");
    tabs.setTabBarDepth (tabBarDepth);
    tabs.setOutline (0);
    addAndMakeVisible (tabs);
    BuildTabs();
}

TabbedPanel::~TabbedPanel() = default;

void TabbedPanel::BuildTabs()
{
    // Read before clearTabs, which drops the selection.
    const int selected = tabs.getCurrentTabIndex();
    const auto background = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    tabs.clearTabs();
    // The final true hands the page to the tab component, which deletes it when the tabs are
    // cleared.
    tabs.addTab ("MIDI", background, new juce::Component ("MIDI"), true);

    if (auto* gui = core.GetGuiManager(); gui != nullptr && gui->IsMPEMode())
        tabs.addTab ("MPE", background, new juce::Component ("MPE"), true);

    // The index is -1 on the first build and becomes 0. If tab 1 was selected and MPE is now off,
    // the limit is 0 and "MIDI" is selected.
    tabs.setCurrentTabIndex (juce::jlimit (0, tabs.getNumTabs() - 1, juce::jmax (0, selected)), false);
}

void TabbedPanel::SetCurrentTab (int tab)
{
    if (juce::isPositiveAndBelow (tab, tabs.getNumTabs()))
        tabs.setCurrentTabIndex (tab, false);
}

int TabbedPanel::GetCurrentTab() const
{
    return tabs.getCurrentTabIndex();
}

int TabbedPanel::GetNumTabs() const
{
    return tabs.getNumTabs();
}

void TabbedPanel::resized()
{
    tabs.setBounds (getLocalBounds());
}
