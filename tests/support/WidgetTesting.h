#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <vector>

namespace halden::test
{
/** Mouse events for one component, with the positions, times and click
    counts JUCE's mouse source gives them, handed straight to its handlers.
    Message thread. */
class FakeMouse
{
public:
    static inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    explicit FakeMouse (juce::Component& c) : component (c) {}

    void press (juce::Point<float> at, juce::ModifierKeys mods = leftButton, int clicks = 1);
    void dragTo (juce::Point<float> at);
    void release (juce::Point<float> at, int clicks = 1);

    /** A press and a release at one point. */
    void click (juce::Point<float> at, juce::ModifierKeys mods = leftButton);

    /** Down, up, down, up, then the double-click, as JUCE delivers them. */
    void doubleClick (juce::Point<float> at);

    void move (juce::Point<float> at);
    void enter (juce::Point<float> at);
    void exit (juce::Point<float> at);
    void wheel (juce::Point<float> at, float deltaY, juce::ModifierKeys mods = {});

private:
    juce::Time nextTime() { return juce::Time (clock += 10); }
    juce::MouseEvent event (juce::Point<float> at, int clicks, juce::Time when) const;

    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    juce::ModifierKeys buttons;
    bool dragged = false;
    juce::int64 clock = 1000000;
};

/** Ranges and defaults a module may pass that no knob or slider can take:
    not finite, or with a width (max - min) beyond the doubles. */
struct HostileRange
{
    const char* what;
    double min, max, defaultValue;
};

inline const HostileRange hostileRanges[] = {
    { "NaN minimum", std::numeric_limits<double>::quiet_NaN(), 1.0, 0.5 },
    { "NaN maximum", 0.0, std::numeric_limits<double>::quiet_NaN(), 0.5 },
    { "NaN default", 0.0, 1.0, std::numeric_limits<double>::quiet_NaN() },
    { "infinite minimum", -std::numeric_limits<double>::infinity(), 1.0, 0.5 },
    { "infinite maximum", 0.0, std::numeric_limits<double>::infinity(), 0.5 },
    { "infinite default", 0.0, 1.0, -std::numeric_limits<double>::infinity() },
    { "width beyond the doubles", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 0.0 },
};

/** What a host hears from the processor. */
class HostListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override { changes.push_back (value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

    std::vector<float> changes;
    int gestureBegins = 0, gestureEnds = 0;
};
} // namespace halden::test
