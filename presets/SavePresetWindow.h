#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;

/** The save window's content: category, name, keywords, type and
    collection. So far it holds the type choice and counts the requests to
    open it; the fields and the saving come with the save window.
    Message thread only. */
class SavePresetWindow : public juce::Component
{
public:
    explicit SavePresetWindow (PresetManager& manager);

    /** Fills the fields from the current record and opens the window. */
    void ShowDialog() { ++showRequests; }
    int GetShowRequestCount() const noexcept { return showRequests; }

    /** Hides the "Type:" label with its "Effect" and "Instrument" toggles. */
    void HideTypeControls();

private:
    PresetManager& manager;
    juce::Label typeLabel;
    juce::ToggleButton effectButton { "Effect" }, instrumentButton { "Instrument" };
    int showRequests = 0;

    JUCE_DECLARE_NON_COPYABLE (SavePresetWindow)
};
