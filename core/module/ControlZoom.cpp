#include "core/module/ControlZoom.h"

#include <cmath>

bool ControlZoom::IsZoomRequest (int controlId, double scale) noexcept
{
    // A scale of 0 or less (or not a number) would divide by zero or flip the
    // panel: it resets the zoom like 1.0 does.
    return controlId != 0 && scale != 1.0 && std::isfinite (scale) && scale > 0.0;
}

juce::Point<int> ControlZoom::ViewPosition (juce::Rectangle<int> control, juce::Rectangle<int> container,
                                            double scale) noexcept
{
    jassert (scale > 0.0);

    const auto marginX = (int) (((double) container.getWidth() / scale - control.getWidth()) * 0.5);
    const auto marginY = (int) (((double) container.getHeight() / scale - control.getHeight()) * 0.5);

    return { (int) ((control.getX() - marginX) * scale),
             (int) ((control.getY() - marginY) * scale) };
}
