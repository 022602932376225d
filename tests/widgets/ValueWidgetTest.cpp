// What the slider-based widgets share: step intervals, snapping with ties to
// even, drag extents, skew from a mid-point, and moving a slider without
// echoing the value to the module.

#include "widgets/ValueWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::nan ("");
} // namespace

TEST (ValueWidgetArithmetic, StepIntervalsFromStepCounts)
{
    struct Case { double min, max; int steps; double interval; };

    const Case cases[] = {
        { 0.0, 1.0, 0, 0.0 },   // continuous
        { 0.0, 1.0, -3, 0.0 },
        { 0.0, 1.0, 1, 1.0 },   // both ends only
        { 0.0, 1.0, 5, 0.25 },  // 0, 0.25, 0.5, 0.75, 1
        { -12.0, 12.0, 3, 12.0 },
        { 0.0, 1.0, 11, 0.1 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ValueWidget::StepInterval (c.min, c.max, c.steps), c.interval)
            << c.min << ".." << c.max << " in " << c.steps << " steps";
}

TEST (ValueWidgetArithmetic, HalvesRoundToTheEvenNeighbour)
{
    const std::pair<double, double> cases[] = {
        { 0.5, 0.0 }, { 1.5, 2.0 }, { 2.5, 2.0 }, { 3.5, 4.0 },
        { -0.5, 0.0 }, { -1.5, -2.0 }, { -2.5, -2.0 },
        { 0.49, 0.0 }, { 0.51, 1.0 }, { 2.0, 2.0 }, { -7.3, -7.0 },
        { 1.0e300, 1.0e300 },
    };

    for (const auto& [value, rounded] : cases)
        EXPECT_EQ (ValueWidget::RoundHalfToEven (value), rounded) << value;
}

TEST (ValueWidgetArithmetic, SnappingGoesToTheGridWithTiesToEvenAndStaysInRange)
{
    struct Case { double value, min, upper, interval, snapped; };

    const Case cases[] = {
        { 0.125, 0.0, 1.0, 0.25, 0.0 },   // half-way: the even step (0)
        { 0.375, 0.0, 1.0, 0.25, 0.5 },   // half-way: the even step (2)
        { 0.3, 0.0, 1.0, 0.25, 0.25 },
        { 0.4, 0.0, 1.0, 1.0, 0.0 },      // one step: only the ends
        { 0.6, 0.0, 1.0, 1.0, 1.0 },
        { 0.33, 0.0, 1.0, 0.0, 0.33 },    // no interval: unchanged
        { 7.0, 0.0, 1.0, 0.0, 7.0 },      // ... and not clamped either
        { 1.3, 0.0, 1.0, 0.25, 1.0 },     // kept within the range
        { -0.3, 0.0, 1.0, 0.25, 0.0 },
        { 5.0, 2.0, 10.0, 2.0, 6.0 },     // grid from min: 2, 4, 6, ... (5 is 1.5 steps)
        { 1.1, 0.0, 0.9, 0.4, 0.9 },      // a grid point past the top is cut back
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ValueWidget::SnapToStep (c.value, c.min, c.upper, c.interval), c.snapped)
            << c.value << " in " << c.min << ".." << c.upper << " step " << c.interval;
}

TEST (ValueWidgetArithmetic, DragExtentsAreTruncatedAndClampedForAnyDouble)
{
    const std::pair<double, int> cases[] = {
        { 250.0, 250 }, { 250.9, 250 }, { 25.0, 25 }, { 24.99, 25 }, { 1000.0, 1000 }, { 1250.0, 1000 },
        { 0.0, 25 }, { -250.0, 25 },
        { infinity, 1000 },    // more pixels than any int: the largest extent
        { -infinity, 25 },
        { notANumber, 25 },
        { 1.0e300, 1000 }, { -1.0e300, 25 },
    };

    for (const auto& [pixels, extent] : cases)
        EXPECT_EQ (ValueWidget::DragExtent (pixels, 25, 1000), extent) << pixels;
}

TEST (ValueWidgetArithmetic, SkewFromAMidPointStrictlyInsideTheRange)
{
    double skew = 1.0;
    ASSERT_TRUE (ValueWidget::SkewForMidPoint (0.0, 1.0, 0.25, skew));
    EXPECT_DOUBLE_EQ (skew, 0.5) << "0.25 maps to the middle of the travel";
    EXPECT_NEAR (std::pow ((0.25 - 0.0) / 1.0, skew), 0.5, 1.0e-12);

    ASSERT_TRUE (ValueWidget::SkewForMidPoint (20.0, 20000.0, 1000.0, skew));
    EXPECT_NEAR (std::pow ((1000.0 - 20.0) / (20000.0 - 20.0), skew), 0.5, 1.0e-12);

    for (double mid : { 20.0, 20000.0, 10.0, 30000.0, notANumber })
    {
        skew = 3.0;
        EXPECT_FALSE (ValueWidget::SkewForMidPoint (20.0, 20000.0, mid, skew)) << mid;
        EXPECT_EQ (skew, 3.0) << "left alone for " << mid;
    }

    EXPECT_FALSE (ValueWidget::SkewForMidPoint (1.0, 0.0, 0.5, skew)) << "a reversed range has no inside";
}

TEST (ValueWidgetArithmetic, OnlyFinitePositiveSkewsAreUsable)
{
    EXPECT_TRUE (ValueWidget::IsUsableSkew (0.3));
    EXPECT_TRUE (ValueWidget::IsUsableSkew (1.0));

    for (double skew : { 0.0, -1.0, infinity, notANumber })
        EXPECT_FALSE (ValueWidget::IsUsableSkew (skew)) << skew;
}

TEST (ValueWidgetArithmetic, CtrlMakesTheVerticalWheelFine)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = 0.5f;
    wheel.deltaY = 0.25f;

    const auto plain = ValueWidget::FineWheel (wheel, {}, 250);
    EXPECT_EQ (plain.deltaY, 0.25f);

    const auto fine = ValueWidget::FineWheel (wheel, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 250);
    EXPECT_EQ (fine.deltaY, 0.25f / 250.0f);
    EXPECT_EQ (fine.deltaX, 0.5f) << "the horizontal delta is left alone";
}

//==============================================================================
namespace
{
/** A value path: records the suppress flag as each value notification of a
    slider sees it, and uses it up. */
class FlagWatcher : public juce::Slider::Listener
{
public:
    explicit FlagWatcher (bool& f) : flag (f) {}

    void sliderValueChanged (juce::Slider*) override
    {
        seen.push_back (flag);
        flag = false;
    }

    bool& flag;
    std::vector<bool> seen;
};
} // namespace

TEST (ValueWidgetPath, AMoveWithoutEchoLeavesNoFlagBehindWhenTheSliderDoesNotMove)
{
    juce::Slider slider;
    slider.setRange (0.0, 2.0, 1.0);
    bool suppress = false;
    FlagWatcher watcher (suppress);
    slider.addListener (&watcher);

    ValueWidget::MoveWithoutModuleEcho (slider, suppress, 2.0);
    EXPECT_EQ (slider.getValue(), 2.0);
    EXPECT_EQ (watcher.seen, std::vector<bool> ({ true })) << "the value path sees the flag";
    EXPECT_FALSE (suppress);

    // Values the slider does not take: the same one, and one it clamps to
    // where it stands. No notification, and no flag left behind.
    for (double value : { 2.0, 5.0 })
    {
        ValueWidget::MoveWithoutModuleEcho (slider, suppress, value);
        EXPECT_EQ (watcher.seen.size(), 1u) << value;
        EXPECT_FALSE (suppress) << value;
    }

    // So the next change (the user's) goes to the module.
    slider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (watcher.seen, std::vector<bool> ({ true, false }));

    slider.removeListener (&watcher);
}
