#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The mapping side panel at the editor's left: tab 0 "MIDI", and tab 1
    "MPE" while the editor is in MPE mode. So far its pages are empty; the
    mapping tables come with the MIDI-learn subsystem. Message thread only. */
class TabbedPanel : public juce::Component
{
public:
    explicit TabbedPanel (OxCore& core);
    ~TabbedPanel() override;

    /** Rebuilds the tabs for the editor's current MPE mode, keeping the
        selected tab when it still exists. */
    void BuildTabs();

    /** Selects a tab; an index that does not exist is ignored. */
    void SetCurrentTab (int tab);

    int GetCurrentTab() const;
    int GetNumTabs() const;

    void resized() override;

private:
    OxCore& core;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE (TabbedPanel)
};
