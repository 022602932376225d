#pragma once

#include <juce_core/juce_core.h>

class BenchContext;

/** The demo engine's panel painted the way a window paints it on Linux: the
    area to repaint cleared in a reused ARGB image, a software graphics
    context clipped to that area and scaled by the display scale, then the
    panel's container painted with every control over its background (the
    controls draw through their buffered images, as on screen). The panel is
    the container of a real instance with its editor open, at the design size.

    "panelPaint/scale:<s>/cold:<c>": one iteration paints the whole panel at
    display scale s (1 or 2; the image is s times the panel's size and the
    display scale source answers s, so the background's high-resolution
    picture is chosen at 2). With c = 1 every control has a new value before
    each iteration (set on the message thread outside the measured time), so
    every control draws its art again: the cold paint. With c = 0 nothing
    changed since the last paint: the controls' buffered images are drawn as
    they are.

    "panelUpdate/blockSize:<n>": 50 ms of the audio thread's value updates to
    every control, then their repaint. Outside the measured time a thread
    standing in for the audio thread sets a new value on every control of the
    panel through the host object (entry 19, as the engine does), once per
    block of n samples at 48 kHz for 50 ms (5 blocks of 512, 38 of 64); one
    iteration is the message thread's drain of the update queue (its timer
    callback, which moves every control) and the repaint of the dirty region
    (the union of the controls' bounds: each moved control repaints all of
    itself) at display scale 1. The counter drain_us is the drain's share.

    "panelDirtyPaint": the baseline, the same repaint of the same region with
    no update pending (the controls' buffered images are valid).

    Message thread.
*/
namespace PanelBenchmarks
{
    constexpr const char* paintVariant = "panelPaint";
    constexpr const char* updateVariant = "panelUpdate";
    constexpr const char* dirtyPaintVariant = "panelDirtyPaint";

    /** The drain counter of the update variant, in microseconds per iteration. */
    constexpr const char* drainCounter = "drain_us";

    constexpr int scales[] = { 1, 2 };
    constexpr int blockSizes[] = { 512, 64 };

    /** The time the update queue collects updates between two drains. */
    constexpr int drainPeriodMs = 50;

    /** Blocks of that size the audio thread runs in one drain period at
        48 kHz, a started block counted: 5 for 512 samples, 38 for 64. */
    int BlocksPerDrain (int blockSize);

    /** The keys the median reporter files results under. */
    juce::String PaintKey (int scale, bool cold);
    juce::String UpdateKey (int blockSize);
    juce::String DirtyPaintKey();

    /** Registers the benchmarks; context must outlive the run. */
    void Register (BenchContext& context, int repetitions);
} // namespace PanelBenchmarks
