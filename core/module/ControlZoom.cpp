#include "core/module/ControlZoom.h"

#include <cmath>
#include <limits>

bool ControlZoom::IsZoomRequest (int controlId, double scale) noexcept
{
    // A scale of 0 or less (or not a number) would divide by zero or flip the
    // panel: it resets the zoom like 1.0 does.
    return controlId != 0 && scale != 1.0 && std::isfinite (scale) && scale > 0.0;
}

double ControlZoom::ClampScale (double scale) noexcept
{
    return juce::jlimit (minScale, maxScale, scale);
}

namespace
{
int saturatedInt (double value) noexcept
{
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value);
}
} // namespace

juce::Point<int> ControlZoom::ViewPosition (juce::Rectangle<int> control, juce::Rectangle<int> container,
                                            double scale) noexcept
{
    jassert (scale > 0.0);

    // In double throughout: the margins and positions of a far-away control
    // at a large scale do not fit an int.
    const auto marginX = std::trunc (((double) container.getWidth() / scale - control.getWidth()) * 0.5);
    const auto marginY = std::trunc (((double) container.getHeight() / scale - control.getHeight()) * 0.5);

    return { saturatedInt (((double) control.getX() - marginX) * scale),
             saturatedInt (((double) control.getY() - marginY) * scale) };
}
