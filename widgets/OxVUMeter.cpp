/*
 * Shows a level as a partly revealed "signal" picture over a background picture. Each timer tick
 * advances the ballistics by one step and repaints only the strip the bar end crossed; paint then
 * draws the bar from the same shownLevel. Painting and strip both convert levels with pixelsOf, so
 * they agree on where the bar ends.
 */
#include "widgets/OxVUMeter.h"

#include "core/OxUtils.h"

namespace
{
// Rise at once (from 0), fall in three ticks.
const MeterBallistics barBallistics { 0.0f, 3, true };

// A level product in pixels. Levels are not clamped; products beyond the
// meter by more than a pixel or two draw and repaint the same as those just
// beyond it, so they are cut there before the conversion.
int pixelsOf (int height, float level) noexcept
{
    return MeterBallistics::TruncateClamped ((float) height * level, -2, height + 2);
}
} // namespace

OxVUMeter::OxVUMeter (OxCore* o)
    : OxMeterBase (o, barBallistics)
{
}

OxVUMeter::~OxVUMeter()
{
    backImages.Clear();
    signalImages.Clear();
}

//==============================================================================
int OxVUMeter::BarLength (int height, float level) noexcept
{
    // pixelsOf lets values run up to height + 2, so the top is cut here: at height 100 a level of
    // 1.5 gives 102, then 100. Negative results pass through, and paint draws no bar for them.
    return juce::jmin (height, pixelsOf (height, level));
}

juce::Rectangle<int> OxVUMeter::ChangedStrip (int width, int height, float lastShown, float shown, bool reversed) noexcept
{
    const int shownPix = pixelsOf (height, shown);
    const int lastPix = pixelsOf (height, lastShown);

    if (shownPix == lastPix)
        return {};

    const int hiPix = juce::jmax (shownPix, lastPix);
    const int loPix = juce::jmin (shownPix, lastPix);
    // With height 100, a move from 0.25 to 0.5 gives 25 and 50, so y is 49 and the strip is 26
    // high, rows 49 to 74. The rows that change are 50 to 74. Reversed, the strip is rows 25 to 50
    // and rows 25 to 49 change.
    const int y = reversed ? loPix : height - hiPix - 1;
    return { 0, y, width, hiPix - loPix + 1 };
}

//==============================================================================
void OxVUMeter::LoadImages (SkinDescription& skin)
{
    signalReversed = (bool) skin.GetProperty ("properties", "properties", "signalReversed");
    backImages.LoadFromSkin (skin, "base");
    signalImages.LoadFromSkin (skin, "signal");
    backImages.SetCacheScaledImages (true);
    signalImages.SetCacheScaledImages (true);
}

//==============================================================================
void OxVUMeter::paint (juce::Graphics& g)
{
    backImages.Draw (g, StateImageSet::normalState);

    const int width = getWidth(), height = getHeight();
    const int length = BarLength (height, ballistics.shownLevel);

    if (length > 0)
        signalImages.DrawClipped (signalReversed ? juce::Rectangle<int> (0, 0, width, length)
                                                 : juce::Rectangle<int> (0, height - length, width, length),
                                  g);
}

void OxVUMeter::timerCallback()
{
    ballistics.Step();

    if (ballistics.shownLevel != ballistics.lastShownLevel && OxUtils::IsShownInWindow (*this))
    {
        const auto strip = ChangedStrip (getWidth(), getHeight(), ballistics.lastShownLevel, ballistics.shownLevel,
                                         signalReversed);

        if (! strip.isEmpty())
            repaint (strip);
    }

    // Updated even when nothing was repainted. No movement gets lost: a slow fall that stays on
    // one pixel for a tick is caught by the tick in which it crosses to the next.
    ballistics.lastShownLevel = ballistics.shownLevel;
}
