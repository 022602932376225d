// The loading animation: the tick (phase, twinkle, floor spacing), the timer
// control, the floor line rows and painting into software images.

#include "widgets/EightiesAnimation.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
void tick (EightiesAnimation& animation, int count, int id = EightiesAnimation::timerId)
{
    for (int i = 0; i < count; ++i)
        animation.timerCallback (id);
}

// A started animation; the timer is stopped again so only the test ticks it.
class EightiesAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        animation.setSize (784, 468);
        animation.Start();
        animation.stopTimer (EightiesAnimation::timerId);
    }

    EightiesAnimation animation;
};

juce::Image paintInto (EightiesAnimation& animation, int width, int height)
{
    animation.setSize (width, height);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    animation.paint (g);
    return image;
}

//==============================================================================
TEST (EightiesAnimationSetup, StartLoadsTheArtAndRunsTheTimer)
{
    EightiesAnimation animation;
    EXPECT_FALSE (animation.isArtLoaded());
    EXPECT_FALSE (animation.isTimerRunning (EightiesAnimation::timerId));

    animation.Start();
    EXPECT_TRUE (animation.isArtLoaded());
    EXPECT_TRUE (animation.isRunning());
    EXPECT_TRUE (animation.isTimerRunning (EightiesAnimation::timerId));
    EXPECT_EQ (60, animation.getTimerInterval (EightiesAnimation::timerId));

    // Driving off keeps a running scene's timer.
    animation.SetDriving (false);
    EXPECT_TRUE (animation.isTimerRunning (EightiesAnimation::timerId));
}

TEST (EightiesAnimationSetup, DrivingAloneStartsAndStopsTheTimer)
{
    EightiesAnimation animation;
    animation.SetDriving (true);
    EXPECT_TRUE (animation.isArtLoaded());
    EXPECT_TRUE (animation.isTimerRunning (EightiesAnimation::timerId));

    animation.SetDriving (false);
    EXPECT_FALSE (animation.isTimerRunning (EightiesAnimation::timerId));
}

TEST (EightiesAnimationSetup, ArtKeepsTheViewBox)
{
    EightiesAnimation animation;
    ASSERT_TRUE (animation.LoadArt());
    ASSERT_TRUE (animation.LoadArt()); // replacing the pictures works too

    // The horizontal stretch of the stars is the component's width over the
    // stars picture's width of 784.
    animation.setSize (1568, 468);
    animation.Start();
    animation.stopTimer (EightiesAnimation::timerId);
    tick (animation, 1);

    const auto t = animation.getStarsTransform();
    EXPECT_FLOAT_EQ (2.0f, t.mat00);
    EXPECT_FLOAT_EQ (0.0f, t.mat01);
    EXPECT_FLOAT_EQ (0.0f, t.mat10);
    EXPECT_FLOAT_EQ (1.0f, t.mat11);
}

//==============================================================================
TEST_F (EightiesAnimationTest, PhaseAndOpacityTable)
{
    struct Case
    {
        int ticks;
        float phase;   // after wrapping at 4 pi
        float opacity; // |sin (ticks * 0.03)| held within 0.2 .. 1
    };

    const auto fourPi = 4.0f * juce::MathConstants<float>::pi;
    const auto opacityAt = [] (double x) { return (float) juce::jlimit (0.2, 1.0, std::abs (std::sin (x))); };

    const Case cases[] =
    {
        { 1,    0.03f, 0.2f },
        { 10,   0.3f,  0.29552f },
        { 50,   1.5f,  opacityAt (1.5) },
        { 100,  3.0f,  0.2f },
        { 150,  4.5f,  opacityAt (4.5) },   // beyond pi: the sine must still hold
        { 300,  9.0f,  opacityAt (9.0) },   // 18 seconds in
        { 419,  12.57f - fourPi, opacityAt (12.57) },
        { 1000, 30.0f - 2.0f * fourPi, opacityAt (30.0) },
    };

    int done = 0;

    for (const auto& c : cases)
    {
        tick (animation, c.ticks - done);
        done = c.ticks;

        EXPECT_NEAR (c.phase, animation.getPhase(), 2.0e-3f) << c.ticks << " ticks";
        EXPECT_NEAR (c.opacity, animation.getStarsOpacity(), 3.0e-3f) << c.ticks << " ticks";
    }
}

TEST_F (EightiesAnimationTest, StillTwinklingAfterAThousandTicks)
{
    tick (animation, 1000);

    // A full twinkle (pi / 0.03 ticks) later the opacity has been both dim
    // and bright, and every tick has changed something.
    float lowest = 1.0f, highest = 0.0f;
    auto previousPhase = animation.getPhase();

    for (int i = 0; i < 110; ++i)
    {
        tick (animation, 1);
        EXPECT_NE (previousPhase, animation.getPhase());
        previousPhase = animation.getPhase();
        lowest = juce::jmin (lowest, animation.getStarsOpacity());
        highest = juce::jmax (highest, animation.getStarsOpacity());
        EXPECT_GE (animation.getPhase(), 0.0f);
        EXPECT_LT (animation.getPhase(), 4.0f * juce::MathConstants<float>::pi);
    }

    EXPECT_FLOAT_EQ (0.2f, lowest);
    EXPECT_GT (highest, 0.99f);
}

TEST_F (EightiesAnimationTest, OtherTimerIdsChangeNothing)
{
    tick (animation, 3);
    const auto phase = animation.getPhase();
    const auto opacity = animation.getStarsOpacity();

    tick (animation, 5, 4999);
    tick (animation, 5, 0);

    EXPECT_EQ (phase, animation.getPhase());
    EXPECT_EQ (opacity, animation.getStarsOpacity());
}

TEST (EightiesAnimationTick, IdleSceneStaysStill)
{
    EightiesAnimation animation;
    tick (animation, 20);
    EXPECT_EQ (0.0f, animation.getPhase());
    EXPECT_EQ (1.0f, animation.getStarsOpacity());
    EXPECT_EQ (1.0f, animation.getLineSpacing());
}

TEST (EightiesAnimationTick, DrivingSpacingCycle)
{
    const float expected[] = { 1.05f, 1.10f, 1.15f, 1.20f, 1.25f, 1.0f, 1.05f };

    EightiesAnimation::TickState state;

    for (auto spacing : expected)
    {
        state = EightiesAnimation::advance (state, false, true);
        EXPECT_NEAR (spacing, state.lineSpacing, 1.0e-5f);
    }

    EXPECT_EQ (1, state.tickCount);
    EXPECT_NEAR (7 * 0.03f, state.phase, 1.0e-5f);
    EXPECT_EQ (1.0f, state.starsOpacity); // not running: no twinkle
}

TEST (EightiesAnimationTick, DrivingTurnsTheStarsAboutTheirCentre)
{
    EightiesAnimation animation;
    animation.setSize (784, 468);
    animation.SetDriving (true);
    animation.stopTimer (EightiesAnimation::timerId);
    tick (animation, 10);

    // Rotation by phase / 2 = 0.15 about (392, 234), the horizontal scale 1.
    const auto expected = juce::AffineTransform::rotation (0.15f, 392.0f, 234.0f);
    const auto t = animation.getStarsTransform();
    EXPECT_NEAR (expected.mat00, t.mat00, 1.0e-4f);
    EXPECT_NEAR (expected.mat01, t.mat01, 1.0e-4f);
    EXPECT_NEAR (expected.mat02, t.mat02, 1.0e-2f);
    EXPECT_NEAR (expected.mat10, t.mat10, 1.0e-4f);
    EXPECT_NEAR (expected.mat12, t.mat12, 1.0e-2f);
}

//==============================================================================
TEST (EightiesAnimationFloor, LineRows)
{
    const auto rows = EightiesAnimation::floorLineRows (800, 1.0f);
    ASSERT_GE (rows.size(), 5u);
    EXPECT_EQ (400, rows[0]);
    EXPECT_EQ (401, rows[1]);
    EXPECT_EQ (404, rows[2]);
    EXPECT_EQ (409, rows[3]);
    EXPECT_EQ (415, rows[4]);

    // The last row is the first at or below the bottom.
    EXPECT_GE (rows.back(), 800);
    EXPECT_LT (rows[rows.size() - 2], 800);

    // Wider spacing, fewer lines; an empty component gets just one.
    EXPECT_LT (EightiesAnimation::floorLineRows (800, 1.25f).size(), rows.size());
    EXPECT_EQ (std::vector<int> { 0 }, EightiesAnimation::floorLineRows (0, 1.0f));
}

TEST_F (EightiesAnimationTest, PaintsAtAnySize)
{
    const int sizes[][2] = { { 0, 0 }, { 1, 1 }, { 0, 300 }, { 300, 0 }, { 100, 50 }, { 784, 468 }, { 1000, 800 } };

    for (const auto& size : sizes)
    {
        tick (animation, 1);
        const auto image = paintInto (animation, size[0], size[1]);
        EXPECT_TRUE (image.isValid()) << size[0] << " x " << size[1];
    }
}

TEST_F (EightiesAnimationTest, FloorLineColours)
{
    const auto image = paintInto (animation, 1000, 800);

    // Left of the centrepiece: the first line is the near colour, later ones
    // shade towards pure red with their depth into the lower half.
    EXPECT_EQ (0xff8b0000u, image.getPixelAt (10, 400).getARGB());
    EXPECT_EQ (juce::Colour (0xff8b0000).interpolatedWith (juce::Colour (0xffff0000), 15.0f / 400.0f).getARGB(),
               image.getPixelAt (10, 415).getARGB());

    // The sky and the floor between lines are painted, not left transparent.
    EXPECT_EQ (0xff, image.getPixelAt (10, 10).getAlpha());
    EXPECT_EQ (0xff, image.getPixelAt (10, 412).getAlpha());
}
} // namespace
