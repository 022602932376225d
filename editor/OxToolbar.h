#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor toolbar (37 px high). So far it only counts refreshes of its
    item states; the items come with the editor shell. Message thread only. */
class OxToolbar : public juce::Component
{
public:
    static constexpr int height = 37;

    OxToolbar() { setSize (700, height); }

    /** Refreshes the items' texts, states and tooltips. */
    void UpdateItemStates() { ++itemStateUpdates; }

    int GetItemStateUpdateCount() const noexcept { return itemStateUpdates; }

private:
    int itemStateUpdates = 0;
};
