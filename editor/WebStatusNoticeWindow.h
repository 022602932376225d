#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The online status strip laid over the editor's bottom edge (16 px).
    So far it shows nothing and lets the mouse through to the panel under
    it; its messages come with the online subsystem. Message thread only. */
class WebStatusNoticeWindow : public juce::Component
{
public:
    static constexpr int height = 16;

    WebStatusNoticeWindow()
    {
        setName ("WebStatusNoticeWindow");
        setInterceptsMouseClicks (false, false);
    }

private:
    JUCE_DECLARE_NON_COPYABLE (WebStatusNoticeWindow)
};
