#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's About window, created on first use with the editor shell as
    its owner. So far it only counts how often it was shown; the window itself
    comes with the editor shell. Message thread only. */
class AboutBox
{
public:
    explicit AboutBox (juce::Component& owner) noexcept : ownerComponent (owner) {}

    /** Shows the window. */
    void Show() { ++showCount; }

    int GetShowCount() const noexcept { return showCount; }
    juce::Component& GetOwner() const noexcept { return ownerComponent; }

private:
    juce::Component& ownerComponent;
    int showCount = 0;

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
