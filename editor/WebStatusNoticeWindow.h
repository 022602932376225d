#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The online status strip laid over the editor's bottom edge (16 px).
    So far it lets the mouse through to the panel under it and shows only
    the shell's own notices (ShowNotice); its online messages come with the
    online subsystem. Message thread only. */
class WebStatusNoticeWindow : public juce::Component
{
public:
    static constexpr int height = 16;

    WebStatusNoticeWindow()
    {
        setName ("WebStatusNoticeWindow");
        setInterceptsMouseClicks (false, false);
    }

    //==============================================================================
    // Notices of the shell (the module update notice).

    /** Shows the text for the given time, then hides the strip. */
    void ShowNotice (const juce::String& text, int milliseconds)
    {
        displayText = text;
        showingNotice = true;
        const int generation = ++noticeGeneration;
        setVisible (true);
        repaint();

        juce::Component::SafePointer<WebStatusNoticeWindow> self (this);
        juce::Timer::callAfterDelay (juce::jmax (1, milliseconds), [self, generation]
        {
            if (self != nullptr && self->noticeGeneration == generation)
                self->hideNotice();
        });
    }

    /** The text on the strip; empty while it shows none. */
    const juce::String& GetDisplayText() const noexcept { return displayText; }
    bool IsShowingNotice() const noexcept { return showingNotice; }

    void paint (juce::Graphics& g) override
    {
        if (displayText.isEmpty())
            return;

        g.fillAll (juce::Colours::black.withAlpha (0.75f));
        g.setColour (juce::Colours::white);
        g.setFont ((float) height - 4.0f);
        g.drawText (displayText, getLocalBounds().reduced (6, 0), juce::Justification::centredLeft, true);
    }

private:
    void hideNotice()
    {
        showingNotice = false;
        displayText = {};
        repaint();
    }

    juce::String displayText;
    bool showingNotice = false;
    int noticeGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (WebStatusNoticeWindow)
};
