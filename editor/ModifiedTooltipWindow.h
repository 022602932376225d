#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The process's tooltip window (one per process, owned by the first
    instance's core): JUCE's tooltip window named "tooltip" with a 700 ms
    delay, except that a value control of an editor shows no ordinary tooltip
    and hands the hover to that editor's value bubbles instead.
    Message thread only. */
class ModifiedTooltipWindow : public juce::TooltipWindow
{
public:
    static constexpr int delayMs = 700;

    ModifiedTooltipWindow();

    /** A value control of an editor (not the control container itself):
        asks the editor for a hover bubble under the tooltip preferences and
        returns an empty text. Anything else: JUCE's own rule. */
    juce::String getTipFor (juce::Component& component) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModifiedTooltipWindow)
};
