#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The online status strip laid over the editor's bottom edge (16 px): it
    tells the user what the online services are doing (fetching the
    catalogue, downloading content) and that a preset was saved. It fades in
    when an activity starts, runs a row of dots (and a percentage while a
    product downloads) and fades out a second after the activity ends. The
    shell can also show a text of its own for a fixed time (ShowNotice),
    which online messages do not interrupt.

    It listens to the online client and its catalogue from construction to
    destruction, lets the mouse through to the panel under it and is opaque.
    Message thread only. */
class WebStatusNoticeWindow : public juce::Component,
                              public juce::ActionListener,
                              public juce::MultiTimer,
                              public juce::ComponentListener
{
public:
    static constexpr int height = 16;

    static constexpr int animationTimerId = 1; // the dots, every 500 ms while an activity runs
    static constexpr int hideTimerId = 2;      // one shot: the strip fades out
    static constexpr int animationIntervalMs = 500;
    static constexpr int hideDelayMs = 1000;
    static constexpr int fadeInMs = 300;
    static constexpr int fadeOutMs = 2000;
    static constexpr int maxDots = 7;

    static constexpr juce::uint32 backgroundColour = 0xff141414;
    static constexpr juce::uint32 textColour = 0xff17b4b4;

    /** The time source of the strip's timers and fades. The strip uses its
        own timers and animator unless a clock is set (tests step time). */
    struct Clock
    {
        virtual ~Clock() = default;
        virtual void startTimer (WebStatusNoticeWindow& strip, int timerId, int intervalMs) = 0;
        virtual void stopTimer (WebStatusNoticeWindow& strip, int timerId) = 0;
        virtual bool isTimerRunning (const WebStatusNoticeWindow& strip, int timerId) const = 0;
        virtual void fadeIn (WebStatusNoticeWindow& strip, int ms) = 0;
        virtual void fadeOut (WebStatusNoticeWindow& strip, int ms) = 0;
    };

    explicit WebStatusNoticeWindow (juce::Component* shell = nullptr);
    ~WebStatusNoticeWindow() override;

    /** Null gives the strip its own timers and animator back. Running
        timers are not carried over. */
    void SetClock (Clock* newClock);

    /** Shows text for the given time; online messages are ignored meanwhile. */
    void ShowNotice (const juce::String& text, int milliseconds);

    void actionListenerCallback (const juce::String& message) override;
    void timerCallback (int timerId) override;

    void paint (juce::Graphics& g) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override {}

    /** The text painted: the display text, the percentage while a product
        downloads, then the dots. */
    juce::String GetShownText() const;

    const juce::String& GetDisplayText() const noexcept { return displayText; }
    const juce::String& GetItemId() const noexcept { return itemId; }
    const juce::String& GetLastMessage() const noexcept { return lastMessage; }
    int GetProgressPercent() const noexcept { return progressPercent; }
    bool IsShowingNotice() const noexcept { return showingNotice; }
    bool IsTimerActive (int timerId) const;

private:
    void startStripTimer (int timerId, int ms);
    void stopStripTimer (int timerId);
    void fadeStripIn();
    void fadeStripOut();
    void listen (bool on);

    juce::String lastMessage;
    juce::String itemId;
    juce::String displayText;
    int dotCount = 0;
    int progressPercent = 0;
    bool showingNotice = false;

    juce::ComponentAnimator animator; // the fades
    juce::Component* shell = nullptr;
    Clock* clock = nullptr;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (WebStatusNoticeWindow)
};
