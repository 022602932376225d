#pragma once

/** One second-order low-pass section for an output port channel, used while
    the module runs oversampled. Coefficients first, then the state (last two
    inputs and outputs). a0 is always 1 and not used. */
struct ChannelLevelFilter
{
    double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    /** One step. The module's samples are scaled by 0.2 into the filter and
        by 5 back out. Audio thread. */
    double Process (double x) noexcept
    {
        const double xs = 0.2 * x;
        // The terms that do not depend on the last output first, so only one
        // multiply and one subtraction sit on the feedback path.
        const double y = (b0 * xs + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = xs;
        y2 = y1;
        y1 = y;
        return 5.0 * y;
    }

    void ResetState() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    /** Butterworth low-pass (bilinear transform) at the edge of the device
        band for the given oversampling factor; the state is kept. */
    void DesignForOversampling (double factor) noexcept;
};

/** The internal clock of the standalone program: advances the elapsed time
    and the beat position by one block. */
void AdvanceInternalClock (double& elapsedMs, double& beatPosition,
                           int numSamples, double sampleRate, double tempo) noexcept;
