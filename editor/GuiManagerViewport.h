#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The viewport "ccview" that shows the control container enlarged while
    the module zooms onto a control. With "bMouseWheelingOverControlsAdjustsValue"
    on, the wheel over a knob, slider or switch turns the control instead of
    scrolling. Message thread only. */
class GuiManagerViewport : public juce::Viewport
{
public:
    explicit GuiManagerViewport (OxCore* core);

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    OxCore* core;

    JUCE_DECLARE_NON_COPYABLE (GuiManagerViewport)
};
