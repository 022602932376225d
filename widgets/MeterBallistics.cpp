/*
 * Smooths a meter's level over timer ticks; Step leaves lastShownLevel alone, so the owning meter
 * must record it after drawing.
 */
#include "widgets/MeterBallistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool MeterBallistics::SetLevel (double value) noexcept
{
    // 1e39 is finite as a double but does not fit a float.
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return false;

    const auto v = (float) value;

    if (v == targetLevel)
        return false;

    if (jumpsOnRise && v > lastShownLevel)
    {
        // Above what is shown: the next tick shows it.
        rampLevel = targetLevel = v;
        stepsLeft = 0;
        return true;
    }

    targetLevel = v;
    stepsLeft = rampSteps;
    // From 0 to 1 in two steps gives 0.5; a new target mid-ramp starts from rampLevel.
    stepSize = (v - rampLevel) / (float) rampSteps;
    return true;
}

void MeterBallistics::Step() noexcept
{
    if (stepsLeft > 0)
    {
        --stepsLeft;

        // The last step lands on the target itself, free of rounding.
        shownLevel = stepsLeft > 0 ? rampLevel + stepSize : targetLevel;
        rampLevel = shownLevel;
        return;
    }

    shownLevel = targetLevel;
}

int MeterBallistics::TruncateClamped (float value, int low, int high) noexcept
{
    if (std::isnan (value))
        return std::clamp (0, low, high);

    // Clamped before the cast, since casting an out-of-range float to int is undefined.
    return (int) std::clamp (value, (float) low, (float) high);
}
