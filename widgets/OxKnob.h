#pragma once

#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"
#include "widgets/OxValueSlider.h"

/** The rotary control the module creates with host entry 34.

    A rotary value slider (OxValueSlider: the mouse, the drag's bookkeeping
    and the value path of a change) that draws only the rotary slider its
    own way: an upright back picture ("knobBack"), a top picture
    ("knobTop") turned to the value angle, and an optional value ring from a
    "dial-ring" skin (the unlit part "dialOff", the lit arc "dialOn"). The
    user's "KnobStyle" decides how the mouse turns it.

    Every change the user makes goes to the module's control object (entry 8,
    the first one of a drag with the gesture-start flag), to the host
    automation parameter (plug-ins, without echo) and to the value bubble; a
    finished drag becomes one undo step "Set " + the display name.

    Message thread, except the value setters' module notification, which runs
    on whatever thread the control base's thread-safe setters are called from
    (it reads the range and the mouse flag, and calls the module only).
*/
class OxKnob : public OxValueSlider
{
public:
    /** Message thread. The owner may be null (a bare knob). */
    explicit OxKnob (OxCore* owner);
    ~OxKnob() override;

    //==============================================================================
    // What the host entries do.

    /** Range min..max cut into steps (0: continuous, 1: both ends only), the
        ring value kept inside it, double-click and Alt-click returning to the
        default, the panlike ring flag, and the value set to the default
        without notification. A range or default that is not finite, or a
        range whose width is not, is refused: everything stays as it was and
        the answer is false (ValueWidget::IsUsableRange). Message thread. */
    bool SetRange (double min, double max, double newDefault, bool panlikeRing, int steps);

    /** The ring skin registered under the name in the "dial-ring" lookup
        table; an unknown name changes nothing, a skin that does not load
        leaves the ring cleared. Message thread. */
    void SetRingSkin (const juce::String& name);

    /** Angles in degrees, clockwise from twelve o'clock; an end not after
        the start goes round once more (equal angles give a full turn). No
        repaint. Message thread. */
    void SetRotaryRange (float startDegrees, float endDegrees);

    /** The drag extent of the full travel: 250 / sensitivity pixels within
        25..1000; a sensitivity of 0 or less gives 25. Message thread. */
    void SetSensitivity (double sensitivity);

    /** JUCE's skew; factors that are not finite numbers above 0 are ignored.
        Repaints. Message thread. */
    void SetSkew (double skew, bool symmetric);

    /** Puts mid at the middle of the travel (symmetric skew off); only for
        min < mid < max. Repaints. Message thread. */
    void SetSkewFromMidPoint (double mid);

    /** Whether the ring shows the knob's value or the ring value. No repaint. */
    void SetRingFollowsValue (bool follows) noexcept { ringFollowsValue = follows; }

    /** A new ring value (not clamped) repaints the knob. Message thread. */
    void SetRingValue (double value);

    double GetRingValue() const noexcept { return ringValue; }
    bool GetRingFollowsValue() const noexcept { return ringFollowsValue; }
    bool IsPanlike() const noexcept { return panlike; }
    float GetDialSize() const noexcept { return dialSize; }
    const SkinDescription& GetRingSkin() const noexcept { return ringSkin; }
    StateImageSet& GetBackArt() noexcept { return backArt; }
    StateImageSet& GetTopArt() noexcept { return topArt; }
    StateImageSet& GetRingOffArt() noexcept { return ringOffArt; }
    StateImageSet& GetRingOnArt() noexcept { return ringOnArt; }

    //==============================================================================
    // Ring geometry, free of any component (angles in radians, clockwise from
    // twelve o'clock).

    /** The two arcs of the ring for a ring angle within the travel. The lit
        arc runs from the start of travel (from its centre when panlike) to
        the ring angle; the unlit arc is the rest of the circle. Each is drawn
        only when longer than 0.01 radian; the lit one is widened by 0.05
        radian at each end. */
    struct RingArcs
    {
        float offFrom = 0.0f, offTo = 0.0f;
        bool drawOff = false;
        float litFrom = 0.0f, litTo = 0.0f;
        bool drawLit = false;
    };

    static RingArcs ComputeRingArcs (float startAngle, float endAngle, float ringAngle, bool panlikeRing) noexcept;

    /** How far the knob's art moves in from each side for a ring: the ring
        width (dialSize, in ring-art pixels) scaled to the knob's width. 0 for
        a ring art without width; never negative, never beyond the knob. */
    static int RingInset (int knobWidth, int ringArtWidth, float dialSize) noexcept;

    //==============================================================================
    // OxComponent

    void CollectUsedResources (juce::Array<BrenResource*>& used) override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "knob"; }

    /** Any thread for the module notification (display updates belong to
        the message thread). Dropped while the mouse is down on the knob. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;
    void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** The inverse of ValueToProportion, snapped to the step: linear with
        symmetric skew, JUCE's skewed mapping otherwise. */
    double ProportionToValue (double proportion) override;

    /** Linear (clamped to 0..1) with symmetric skew, JUCE's skewed mapping otherwise. */
    double ValueToProportion (double value) override;
    bool HasEditableValue() override { return true; }

    //==============================================================================
    // juce::Slider

    /** The value editor with "DoubleClickToEdit" on; otherwise back to the
        default as one drag, its bubble staying until the mouse moves. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // juce::LookAndFeel_V4
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

protected:
    /** Every press but one that arms MIDI learn, popup-menu clicks too. */
    bool pressStartsDrag (const juce::MouseEvent& e) override;

private:
    int stateIndex() const;
    void drawRingArc (juce::Graphics& g, StateImageSet& art, float fromAngle, float toAngle);

    StateImageSet backArt { this }, topArt { this };
    StateImageSet ringOffArt { this }, ringOnArt { this };
    SkinDescription ringSkin;
    float dialSize = 0.0f;
    bool panlike = false;
    bool ringFollowsValue = true;
    double ringValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE (OxKnob)
};
