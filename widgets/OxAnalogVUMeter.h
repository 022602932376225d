#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxMeterBase.h"

/** The needle meter the module creates with host entry 102.

    A face picture ("base") with a needle line over it. The needle turns
    about a pivot 0.2 heights below the meter's bottom edge, centred
    horizontally, and is as long as the meter is high; its angle runs from
    the skin's "startDegrees" at level 0 to "endDegrees" at level 1
    (clockwise from straight up). Every level change ramps over two ticks.
    A tick repaints only the box around the old and the new needle.

    It lets mouse clicks through to what lies beneath until mouse forwarding
    is switched on for it.

    Message thread (see OxMeterBase for the level setter).
*/
class OxAnalogVUMeter : public OxMeterBase
{
public:
    /** Degrees to radians as the skin's angles are read: 3.14 / 180 as a float. */
    static constexpr float degreesToRadians = 0.017444445f;

    /** Message thread. The owner may be null (a bare meter). */
    explicit OxAnalogVUMeter (OxCore* owner);
    ~OxAnalogVUMeter() override;

    float GetStartAngle() const noexcept { return startAngle; }
    float GetEndAngle() const noexcept { return endAngle; }
    juce::uint32 GetNeedleColour() const noexcept { return needleColour; }
    int GetBorderSize() const noexcept { return borderSize; }
    juce::Point<float> GetNeedleTip() const noexcept { return needleTip; }
    StateImageSet& GetBackImages() noexcept { return backImages; }

    //==============================================================================
    // Needle geometry, free of any component (y grows downwards).

    /** The pivot of a meter of that size: (width / 2 in integers, 1.2 x height). */
    static juce::Point<float> NeedlePivot (int width, int height) noexcept;

    /** The needle's end at an angle in radians (-pi/2 is straight up): the
        integer parts of cos and sin of the angle times the height, added to
        the pivot. */
    static juce::Point<float> NeedleTip (int width, int height, float angle) noexcept;

    /** The box a needle spans, from the integer parts of its ends. A
        vertical or horizontal needle gives a box of no width or height. */
    static juce::Rectangle<int> NeedleBox (juce::Point<float> pivot, juce::Point<float> tip) noexcept;

    /** What to repaint when the needle moves from the old box to the new one:
        the smallest rectangle holding both, each a needle line even when it
        has no width or no height (a box that is a single point holds no
        needle), grown on every side by 2 pixels or, for a needle thicker
        than 2 pixels, by half its thickness and one pixel more. */
    static juce::Rectangle<int> NeedleRepaintArea (juce::Rectangle<int> oldBox, juce::Rectangle<int> newBox,
                                                   int needleThickness) noexcept;

    /** A skin colour text: each hexadecimal digit shifts in from the right,
        other characters are skipped, the last eight digits count (ARGB). */
    static juce::uint32 ParseColour (const juce::String& text) noexcept;

    /** A skin angle ("startDegrees", "endDegrees") in radians: (degrees - 90)
        times degreesToRadians, in single precision. */
    static float SkinAngle (int degrees) noexcept;

    //==============================================================================
    /** Message thread. One ramp step, then the needle for the shown level,
        repainting the boxes of the old and the new needle when they differ.
        Without force nothing is computed while the meter is not on screen or
        the shown level has not changed; a level that changed while the meter
        was hidden is drawn by the first tick on screen. */
    void UpdateNeedle (bool force);

    //==============================================================================
    // OxComponent

    /** The picture "base" (not kept pre-scaled); "startDegrees", "endDegrees",
        "color" and "borderSize" from the section "needle"; then the needle. */
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "analog-vumeter"; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 50 ms tick: UpdateNeedle without force. */
    void timerCallback() override;

private:
    StateImageSet backImages { this };
    float startAngle = 0.0f, endAngle = 0.0f;
    juce::uint32 needleColour = 0;
    int borderSize = 0;
    juce::Point<float> needleTip;

    JUCE_DECLARE_NON_COPYABLE (OxAnalogVUMeter)
};
