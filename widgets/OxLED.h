#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxForwardingComponent.h"
#include "widgets/TSUpdaterBase.h"

#include <memory>

class OxLED;

/** A change of an LED's blink timer asked for off the message thread (a
    flash, a blink or a stop), carried out there. Each one replaces the whole
    timer state, so only the newest pending change counts. */
class TSLedTimerChange : public TSUpdaterBase
{
public:
    /** Beyond the control base's kinds. */
    static constexpr int kind = 101;

    enum Action { none, flash, blink, stop };

    struct Data
    {
        Action action = none;
        int first = 0;  // flash: ms; blink: period
        int second = 0; // blink: on-time
    };

    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return kind; }
    bool Apply() override;

    Data posted;

private:
    void Latch() override { latched = posted; posted = {}; }
    Data latched;
};

//==============================================================================
/** The indicator lamp the module creates with host entry 98 (and the editor
    for a toolbar item, with pictures of its own).

    Its value is a brightness 0..1, set through the generic value entry. It
    shows it with the skin's "led" (on) and "ledOff" (off) pictures; with
    intermediate pictures "led_1", "led_2", ... the brightness picks one of
    them, and without them a brightness between 0 and 1 cross-fades off and
    on. An LED without pictures draws a shaded ellipse in its colour (red by
    default), in greys below a brightness of 0.4.

    It can blink by itself (Blink): periods start at whole multiples of the
    period on the shared millisecond counter, so every LED of one period
    switches in step. A flash turns it on for a while and then off. The blink
    timer polls every 40 ms and switches on the first tick after a toggle
    time; times are compared across the counter's wrap.

    Message thread, except where a function says otherwise.
*/
class OxLED : public OxForwardingComponent,
              public juce::SettableTooltipClient,
              public juce::MultiTimer
{
public:
    static constexpr int blinkTimerId = 1;
    static constexpr int blinkPollMs = 40;

    /** From the second blink on, the LED stays on at least this long. */
    static constexpr int shortestOnMs = 100;

    /** Below this brightness the drawn LED uses its off shading. */
    static constexpr double drawnOnThreshold = 0.4;

    /** The millisecond clock of the blink timer (tests replace it; null
        restores juce::Time::getMillisecondCounter). Any thread. */
    using Clock = juce::uint32 (*)();
    static void SetClock (Clock clock) noexcept;

    /** The clock's current time. Any thread. */
    static juce::uint32 Now() noexcept;

    /** The owner may be null (the editor's toolbar LED). */
    explicit OxLED (OxCore* owner);
    ~OxLED() override;

    //==============================================================================
    /** Draws the LED itself in this colour (ARGB) from now on: an outline a
        sixth-ish of the width thick (0.15 x width, at least 0.1) and radial
        shadings made from the colour (on) and from greys (off). Repaints. */
    void SetColour (juce::uint32 argb);

    /** On (at the last non-zero brightness) for ms milliseconds, then off;
        a blink stops. */
    void Flash (int ms);

    /** Blinks with that period, on for onMs of it (an on-time longer than
        the period becomes period - 1). The LED goes on at once. Nothing
        happens unless both are above 0. */
    void Blink (int periodMs, int onMs);

    /** Stops blinking or flashing; the LED goes off. */
    void StopBlinking();

    /** Any thread: Flash, Blink or StopBlinking, at once on the message
        thread, otherwise through the update queue (no allocation; the
        queue's lock only). */
    void FlashThreadSafe (int ms);
    void BlinkThreadSafe (int periodMs, int onMs);
    void StopBlinkingThreadSafe();

    /** Two pictures from memory (SVG text or an encoded bitmap each) as the
        off and on pictures, instead of the skin's; the LED takes the size of
        the off picture. SVG text is not copied: it must outlive the LED (as
        compiled-in data does). */
    void SetImageData (const void* offData, int offSize, const void* onData, int onSize);

    //==============================================================================
    double GetLevel() const noexcept { return level; }
    double GetOnLevel() const noexcept { return onLevel; }
    bool IsDrawn() const noexcept { return isDrawn; }
    bool IsFlashing() const noexcept { return isFlashing; }
    int GetOnTime() const noexcept { return onTime; }
    int GetBlinkPeriod() const noexcept { return blinkPeriod; }
    juce::uint32 GetNextToggleTime() const noexcept { return nextToggleTime; }
    juce::uint32 GetNextPeriodStart() const noexcept { return nextPeriodStart; }
    juce::uint32 GetDrawnColour() const noexcept { return drawnColour; }
    float GetOutlineThickness() const noexcept { return outlineThickness; }
    int GetNumLevelImages() const noexcept { return (int) levelImages.size(); }

    //==============================================================================
    // OxComponent

    void DeleteSelf() override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "led"; }

    /** The brightness, limited to 0..1 (not a number counts as 0); a
        non-zero one is also the brightness blinking and flashing use.
        Repaints when it changed. The flags are ignored and the module is not
        called. Off the message thread it does nothing: every thread-safe
        setter queues the value for the message thread as well. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    //==============================================================================
    // juce::Component, juce::MultiTimer

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The blink tick (id 1): switches the LED when its toggle time has
        come; a flash's tick turns it off and stops. */
    void timerCallback (int timerId) override;

private:
    friend class TSLedTimerChange;

    // What Flash, Blink and StopBlinking do after dropping a queued change.
    void flash (int ms);
    void blink (int periodMs, int onMs);
    void stopBlinking();
    void cancelPendingTimerChange();

    void updateDrawnGeometry();
    void postTimerChange (TSLedTimerChange::Data change);

    StateImageSet onImages, offImages;
    std::vector<std::unique_ptr<StateImageSet>> levelImages;

    bool isDrawn = true;
    juce::uint32 drawnColour = 0xffff0000;
    float outlineThickness = 0.1f;
    juce::ColourGradient onGradient, offGradient;

    double level = 0.0;
    double onLevel = 1.0;
    int onTime = 10;
    int blinkPeriod = 20;
    juce::uint32 nextToggleTime = 0;
    juce::uint32 nextPeriodStart = 0;
    bool isFlashing = false;

    TSLedTimerChange timerChange { this };

    JUCE_DECLARE_NON_COPYABLE (OxLED)
};
