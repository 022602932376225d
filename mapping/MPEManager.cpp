#include "mapping/MPEManager.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "mapping/MPEAssignment.h"
#include "widgets/OxComponent.h"

#include <cmath>

namespace
{
// The dimension that clears a channel on every assigned control.
constexpr int resetDimension = 3;
} // namespace

MPEManager::MPEManager (OxCore& c)
    : core (c)
{
}

double MPEManager::ShapeExpression (const MPEAssignment& assignment, double value, double bipolarValue) noexcept
{
    auto x = assignment.polarity == 1 && assignment.relativeMode == 0 ? bipolarValue : value;
    const auto curve = (double) assignment.curve;

    if (curve != 0.0 && x != 0.0)
    {
        const auto exponent = curve > 0.0 ? 1.0 / (curve + 1.0) : 1.0 - curve;
        x = x > 0.0 ? std::pow (x, exponent) : -std::pow (-x, exponent);
    }

    return x;
}

void MPEManager::ApplyNoteExpression (int dimension, int channel, double value, double bipolarValue, bool force)
{
    const juce::ScopedLock sl (lock);

    auto* container = core.GetContainer();

    if (container == nullptr)
        return;

    // The registry is read without its lock (no control is deleted while it
    // is visited), so a panel save on another thread does not hold this up.
    container->ForEachControl ([&] (OxComponent& control)
    {
        const auto* assignment = control.GetMPEAssignment();

        if (assignment == nullptr)
            return;

        if (dimension == resetDimension)
            control.ApplyMPEValue (channel, 0.0, false, true);
        else if (assignment->dimension == dimension)
            control.ApplyMPEValue (channel, ShapeExpression (*assignment, value, bipolarValue), force, false);
    });
}

void MPEManager::PaintMpeOverlay (juce::Graphics&, OxComponent*)
{
    // The overlay comes with the MPE subsystem.
}
