#pragma once

/** The level smoothing the panel meters share, free of any component.

    The module sets a target level; a timer tick every tickIntervalMs moves
    the shown level towards it. A change ramps over rampSteps ticks in equal
    steps and lands exactly on the target on the last one. A meter that
    jumps on a rise (the bar meter) shows a level above what it showed at
    the previous tick at once and ramps only on the way down.

    Plain data: the owning meter reads and writes it on the message thread.
*/
struct MeterBallistics
{
    /** Interval of the meters' timers. */
    static constexpr int tickIntervalMs = 50;

    MeterBallistics (float initialLastShownLevel, int stepsPerRamp, bool jumpOnRise) noexcept
        : lastShownLevel (initialLastShownLevel), rampSteps (stepsPerRamp), jumpsOnRise (jumpOnRise)
    {
    }

    /** A new target level. Answers false, changing nothing, for a value that
        is not a finite number (as a float) or equals the target. Values are
        not clamped. */
    bool SetLevel (double value) noexcept;

    /** The first part of every tick: one step along the ramp, or the target
        when no ramp is running. */
    void Step() noexcept;

    /** The integer part of value, clamped into low..high first (0 when it
        is not a number, or low when 0 lies outside). Levels are not clamped,
        so a meter turns level products into pixels through this. */
    static int TruncateClamped (float value, int low, int high) noexcept;

    float shownLevel = 0.0f;     // the level shown now
    float lastShownLevel;        // the level shown at the previous tick
    float targetLevel = 0.0f;    // the last level set
    float rampLevel = 0.0f;      // where the ramp towards the target stands
    int stepsLeft = 0;           // ticks left in the ramp
    float stepSize = 0.0f;       // change per tick while ramping
    int rampSteps;               // ticks a ramp lasts
    bool jumpsOnRise;
};
