#pragma once

#include <juce_graphics/juce_graphics.h>

/** The arithmetic of zooming the panel onto one control (host entry 12).
    Pure functions, callable on any thread. */
struct ControlZoom
{
    /** The range of scales the panel can be zoomed to. */
    static constexpr double minScale = 0.1;
    static constexpr double maxScale = 10.0;

    /** A zoom request's scale brought into the range (a positive finite scale
        is expected; see IsZoomRequest). */
    static double ClampScale (double scale) noexcept;

    /** Whether the arguments ask for a zoom onto a control. A control id of 0,
        a scale of exactly 1, and a scale that is not a positive finite number
        ask for the zoom to be reset instead. */
    static bool IsZoomRequest (int controlId, double scale) noexcept;

    /** The editor's view position that centres the control in the container's
        area at that scale: with the margins ex = (container width / scale -
        control width) / 2 and ey likewise (truncated), the position is
        ((control x - ex) * scale, (control y - ey) * scale), truncated, and
        saturated to the int range. The control's bounds are in the
        container's own coordinates; the scale must be positive. */
    static juce::Point<int> ViewPosition (juce::Rectangle<int> control, juce::Rectangle<int> container,
                                          double scale) noexcept;
};
