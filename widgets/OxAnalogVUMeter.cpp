#include "widgets/OxAnalogVUMeter.h"

#include "core/formats/VarConversion.h"
#include "core/OxUtils.h"

#include <cmath>

namespace
{
// Shown at -1 before the first tick; every change ramps over two ticks.
const MeterBallistics needleBallistics { -1.0f, 2, false };

// A skin's needle thickness is kept within this.
constexpr int largestBorderSize = 1000;

// Repaint margin around a needle of up to 2 pixels (its half width and antialiasing).
constexpr int needleMargin = 2;

int integerPart (float value) noexcept
{
    // Needle ends lie within a few meter heights of the meter.
    return MeterBallistics::TruncateClamped (value, -(1 << 24), 1 << 24);
}
} // namespace

OxAnalogVUMeter::OxAnalogVUMeter (OxCore* o)
    : OxMeterBase (o, needleBallistics)
{
    // Clicks reach what lies beneath until mouse forwarding is switched on.
    UpdateMouseInterception();
}

OxAnalogVUMeter::~OxAnalogVUMeter()
{
    backImages.Clear();
}

//==============================================================================
juce::Point<float> OxAnalogVUMeter::NeedlePivot (int width, int height) noexcept
{
    return { (float) (width / 2), 1.2f * (float) height };
}

juce::Point<float> OxAnalogVUMeter::NeedleTip (int width, int height, float angle) noexcept
{
    const auto pivot = NeedlePivot (width, height);
    const auto length = (float) height;
    return { (float) integerPart (std::cos (angle) * length) + pivot.x,
             (float) integerPart (std::sin (angle) * length) + pivot.y };
}

juce::Rectangle<int> OxAnalogVUMeter::NeedleBox (juce::Point<float> pivot, juce::Point<float> tip) noexcept
{
    const int px = integerPart (pivot.x), py = integerPart (pivot.y);
    const int tx = integerPart (tip.x), ty = integerPart (tip.y);
    return { juce::jmin (px, tx), juce::jmin (py, ty), std::abs (tx - px), std::abs (ty - py) };
}

juce::Rectangle<int> OxAnalogVUMeter::NeedleRepaintArea (juce::Rectangle<int> oldBox, juce::Rectangle<int> newBox,
                                                         int needleThickness) noexcept
{
    // A box of no width or no height is still a needle line (straight up or
    // sideways); only a single point holds none.
    const auto holdsNeedle = [] (juce::Rectangle<int> box) { return box.getWidth() > 0 || box.getHeight() > 0; };

    juce::Rectangle<int> area;

    if (holdsNeedle (oldBox) && holdsNeedle (newBox))
        area = juce::Rectangle<int>::leftTopRightBottom (juce::jmin (oldBox.getX(), newBox.getX()),
                                                         juce::jmin (oldBox.getY(), newBox.getY()),
                                                         juce::jmax (oldBox.getRight(), newBox.getRight()),
                                                         juce::jmax (oldBox.getBottom(), newBox.getBottom()));
    else if (holdsNeedle (oldBox))
        area = oldBox;
    else if (holdsNeedle (newBox))
        area = newBox;
    else
        return {};

    const int margin = juce::jmax (needleMargin, (juce::jmax (0, needleThickness) + 1) / 2 + 1);
    return { area.getX() - margin, area.getY() - margin, area.getWidth() + 2 * margin, area.getHeight() + 2 * margin };
}

juce::uint32 OxAnalogVUMeter::ParseColour (const juce::String& text) noexcept
{
    juce::uint32 colour = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);

        if (digit >= 0)
            colour = (colour << 4) | (juce::uint32) digit;
    }

    return colour;
}

float OxAnalogVUMeter::SkinAngle (int degrees) noexcept
{
    // Subtracted in 64 bits: a skin's number may be any int.
    return (float) ((juce::int64) degrees - 90) * degreesToRadians;
}

//==============================================================================
void OxAnalogVUMeter::UpdateNeedle (bool force)
{
    ballistics.Step();

    if (! force)
    {
        if (ballistics.shownLevel == ballistics.lastShownLevel)
            return;

        // The shown level stays marked as not drawn, so the first tick on
        // screen draws it.
        if (! OxUtils::IsShownInWindow (*this))
            return;
    }

    const auto angle = startAngle + (endAngle - startAngle) * ballistics.shownLevel;
    const int width = getWidth(), height = getHeight();
    const auto pivot = NeedlePivot (width, height);
    const auto tip = NeedleTip (width, height, angle);
    const auto newBox = NeedleBox (pivot, tip);
    const auto oldBox = NeedleBox (pivot, needleTip);

    if (newBox != oldBox)
    {
        needleTip = tip;
        const auto area = NeedleRepaintArea (oldBox, newBox, borderSize);

        if (! area.isEmpty())
            repaint (area);
    }

    ballistics.lastShownLevel = ballistics.shownLevel;
}

//==============================================================================
void OxAnalogVUMeter::LoadImages (SkinDescription& skin)
{
    backImages.LoadFromSkin (skin, "base");
    backImages.SetCacheScaledImages (false);

    // A missing property reads as 0 (for the colour: fully transparent).
    const auto needle = [&skin] (const char* property) { return skin.GetProperty ("needle", "needle", property); };
    startAngle = SkinAngle (VarConversion::ToInt (needle ("startDegrees")));
    endAngle = SkinAngle (VarConversion::ToInt (needle ("endDegrees")));
    needleColour = ParseColour (needle ("color").toString());
    borderSize = juce::jlimit (0, largestBorderSize, VarConversion::ToInt (needle ("borderSize")));

    UpdateNeedle (true);
}

//==============================================================================
void OxAnalogVUMeter::paint (juce::Graphics& g)
{
    backImages.Draw (g, StateImageSet::normalState);

    const int width = getWidth(), height = getHeight();
    const juce::Rectangle<int> clip (borderSize, borderSize, juce::jmax (0, width - 2 * borderSize),
                                     juce::jmax (0, height - 2 * borderSize));

    if (! g.reduceClipRegion (clip))
        return;

    const auto pivot = NeedlePivot (width, height);
    g.setColour (juce::Colour (needleColour));
    g.drawLine ({ pivot, needleTip }, (float) borderSize);
}

void OxAnalogVUMeter::resized()
{
    UpdateNeedle (true);
}

void OxAnalogVUMeter::timerCallback()
{
    UpdateNeedle (false);
}
