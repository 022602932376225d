#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxMeterBase.h"

/** The bar meter the module creates with host entry 193.

    A background picture ("base") with the lit bar ("signal") shown in part:
    from the bottom up to the level (from the top down when the skin's
    "signalReversed" is set), the whole bar at a level of 1 or more, none of
    it at 0 or less. A rise shows at the next tick; a fall takes three ticks.
    A tick repaints only the strip between the old and the new bar end, and
    only when the end moved by a whole pixel.

    Message thread (see OxMeterBase for the level setter).
*/
class OxVUMeter : public OxMeterBase
{
public:
    /** Message thread. The owner may be null (a bare meter). */
    explicit OxVUMeter (OxCore* owner);
    ~OxVUMeter() override;

    bool IsSignalReversed() const noexcept { return signalReversed; }
    StateImageSet& GetBackImages() noexcept { return backImages; }
    StateImageSet& GetSignalImages() noexcept { return signalImages; }

    //==============================================================================
    // Bar geometry, free of any component.

    /** The bar's length in pixels for a level on a meter of that height:
        the integer part of height x level, at most the height; 0 or less
        means no bar. */
    static int BarLength (int height, float level) noexcept;

    /** The strip a tick repaints when the shown level moves from lastShown
        to shown: the meter's full width, from one pixel beyond the upper bar
        end to the lower one. Empty when the bar end stays on the same pixel. */
    static juce::Rectangle<int> ChangedStrip (int width, int height, float lastShown, float shown, bool reversed) noexcept;

    //==============================================================================
    // OxComponent

    /** "signalReversed" from the section "properties", the pictures "base"
        and "signal", both kept pre-scaled at the display's pixel size. */
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "vert-vumeter"; }

    //==============================================================================
    void paint (juce::Graphics&) override;

    /** The 50 ms tick: one ramp step, and the changed strip repainted while
        the meter is on screen. */
    void timerCallback() override;

private:
    StateImageSet backImages { this }, signalImages { this };
    bool signalReversed = false;

    JUCE_DECLARE_NON_COPYABLE (OxVUMeter)
};
