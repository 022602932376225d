#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The decorative scene that fills the panel while no module is loaded: a
    night sky with twinkling stars over a red perspective floor, with a
    centrepiece picture in the middle.

    The art is four built-in SVG pictures, parsed once by LoadArt. One timer
    (id 5000, every 60 ms) advances the scene: while running the stars fade in
    and out; while driving the stars also turn slowly and the floor lines move.

    Message thread only, like every component.
*/
class EightiesAnimation : public juce::Component,
                          public juce::MultiTimer
{
public:
    static constexpr int timerId = 5000;
    static constexpr int timerPeriodMs = 60;
    static constexpr float phaseStep = 0.03f;

    /** Message thread. Loads nothing yet. */
    EightiesAnimation();

    /** Message thread. Stops the timer and deletes the pictures. */
    ~EightiesAnimation() override;

    /** Message thread. Parses the four built-in pictures, replacing any earlier
        ones; true only when all four parsed.
    */
    bool LoadArt();

    /** Message thread. Makes the stars twinkle: loads the art when needed and,
        once it is loaded, starts the timer.
    */
    void Start();

    /** Message thread. Turns the moving floor and turning stars on or off.
        On loads the art when needed and starts the timer; off stops the timer
        unless the scene is running.
    */
    void SetDriving (bool on);

    /** Message thread (the timer, or a test). Advances the scene by one tick;
        ids other than timerId are ignored.
    */
    void timerCallback (int id) override;

    /** Message thread. */
    void paint (juce::Graphics&) override;

    //==============================================================================
    /** The state one tick changes. */
    struct TickState
    {
        float lineSpacing = 1.0f;
        int tickCount = 0;
        float phase = 0.0f;
        float starsOpacity = 1.0f;
    };

    /** Any thread. The state after one tick from the given one. The phase
        wraps after two full turns of the stars (4 pi) so that it stays in the
        range where the sine approximation holds and the stars keep twinkling.
    */
    static TickState advance (TickState state, bool running, bool driving) noexcept;

    /** Any thread. The twinkle opacity for a phase: |sin (phase)| held within
        0.2 .. 1.0, using JUCE's fast sine approximation on the phase brought
        into -pi .. pi.
    */
    static float opacityForPhase (float phase) noexcept;

    /** Any thread. The rows of the floor lines for a component of the given
        height: from height / 2 down, the i-th gap being i * 1.5 * lineSpacing;
        the last row is the first at or below the height.
    */
    static std::vector<int> floorLineRows (int height, float lineSpacing);

    //==============================================================================
    /** Message thread. Accessors for the animation's state. */
    bool isArtLoaded() const noexcept                        { return artLoaded; }
    bool isRunning() const noexcept                          { return running; }
    bool isDriving() const noexcept                          { return driving; }
    float getPhase() const noexcept                          { return state.phase; }
    float getStarsOpacity() const noexcept                   { return state.starsOpacity; }
    float getLineSpacing() const noexcept                    { return state.lineSpacing; }
    juce::AffineTransform getStarsTransform() const noexcept { return starsTransform; }

private:
    void startTimerWhenArtLoaded();

    bool artLoaded = false;
    bool running = false;
    bool driving = false;

    std::unique_ptr<juce::Drawable> backgroundArt, floorArt, starsArt, centrepieceArt;

    TickState state;
    juce::AffineTransform starsTransform;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EightiesAnimation)
};
