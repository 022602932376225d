#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxValueSlider.h"

#include <atomic>
#include <memory>
#include <vector>

/** The linear fader the module creates with host entry 58: a horizontal or
    vertical track with a handle travelling along it.

    A linear value slider (OxValueSlider: the mouse, the drag's bookkeeping
    and the value path of a change) that draws only the linear slider its
    own way (JUCE's own layout maps the mouse to values) and repaints on
    hover. It paints from skin art in one of two ways: layered (the track
    "slider-track-back", an optional filled part "slider-track-filled" and
    the handle "slider-handle"), or, when the skin has a "state0" picture,
    one whole picture per position ("state0", "state1", ...) over the track.

    Every change the user makes goes to the module's control object (entry 8,
    the first one of a drag with the gesture-start flag, values snapped to the
    module's step), to the host automation parameter (plug-ins, without echo)
    and to the value bubble; a finished drag becomes one undo step "Set " +
    the display name.

    Message thread, except the value setters' module notification, which runs
    on whatever thread the control base's thread-safe setters are called from
    (it reads the range, the module's step and the mouse and enablement flags,
    and calls the module only).
*/
class OxSlider : public OxValueSlider
{
public:
    /** Message thread. The owner may be null (a bare slider). */
    OxSlider (OxCore* owner, bool vertical);
    ~OxSlider() override;

    //==============================================================================
    // What the host entries do. Message thread.

    /** Range min..max cut into steps (0: continuous, 1: both ends only),
        kept also as the module's snapping range; the value set to the default
        without notification; double-click and Alt-click returning to the
        default, which is recorded as the control's default. A range or
        default that is not finite, or a range whose width is not, is
        refused: everything stays as it was and the answer is false
        (ValueWidget::IsUsableRange). */
    bool SetRange (double min, double max, double newDefault, int steps);

    /** JUCE's skew; factors that are not finite numbers above 0 are ignored. No repaint. */
    void SetSkew (double skew, bool symmetric);

    /** Puts mid at the middle of the travel (symmetric skew off); only for
        min < mid < max. No repaint. */
    void SetSkewFromMidPoint (double mid);

    /** The drag extent of the full travel: the slider's length (height of a
        vertical slider, width of a horizontal one) times the fraction, in
        whole pixels within 25..1000. */
    void SetSensitivity (double fraction);

    /** The handle's size in pixels; the handle art's own picture size means
        "size the handle from the art" again. Runs the resize handling and
        repaints. */
    void SetHandleSize (int width, int height);

    /** The track's thickness across the travel; with track art, the slider's
        own size across means "the track fills the slider" again. Runs the
        resize handling and repaints. */
    void SetTrackThickness (int thickness);

    /** With relative drag the handle does not jump to the pointer; a drag
        moves the value by its distance over the drag extent. */
    void SetRelativeDrag (bool relative);

    /** Pixels cut from the drawn track at its minimum end (bottom, left) and
        maximum end (top, right); negative counts as 0. No repaint. */
    void SetMinEndInset (int pixels) noexcept { minEndInset = juce::jmax (0, pixels); }
    void SetMaxEndInset (int pixels) noexcept { maxEndInset = juce::jmax (0, pixels); }

    //==============================================================================
    bool IsVertical() const noexcept { return getSliderStyle() == LinearVertical; }
    bool UsesFrames() const noexcept { return useFrames; }
    int GetFrameCount() const noexcept { return (int) frameArt.size(); }
    float GetHandleProportion() const noexcept { return handleProportion; }
    bool HasHandleSize() const noexcept { return hasHandleSize; }
    juce::Point<int> GetHandleSize() const noexcept { return { handleWidth, handleHeight }; }
    bool HasTrackThickness() const noexcept { return hasTrackThickness; }
    int GetTrackThickness() const noexcept { return trackThickness; }
    int GetMinEndInset() const noexcept { return minEndInset; }
    int GetMaxEndInset() const noexcept { return maxEndInset; }
    StateImageSet& GetBackArt() noexcept { return backArt; }
    StateImageSet& GetFilledArt() noexcept { return filledArt; }
    StateImageSet& GetHandleArt() noexcept { return handleArt; }

    /** The value the module receives for a value: snapped to the module's
        step, halves going up, within the module's range. Any thread. */
    double ModuleValue (double value) const noexcept;

    //==============================================================================
    // Geometry, free of any component (any thread). Halves are integer
    // halves (rounded toward zero); sizes below 0 count as 0.

    /** The numbers that shape a slider's picture. */
    struct Shape
    {
        int width = 0, height = 0;
        bool vertical = true;
        bool hasTrackThickness = false;
        int trackThickness = 0;
        int minEndInset = 0, maxEndInset = 0;
        bool hasHandleSize = false;
        int handleWidth = 0, handleHeight = 0;
        float handleProportion = 0.2f;
    };

    /** Where the parts go for a position (0..1, skew applied) along the travel. */
    struct Layout
    {
        juce::Rectangle<int> track;      // the track, across the whole travel
        juce::Rectangle<int> drawnTrack; // the track less the end insets: where the track art goes
        juce::Rectangle<int> handle;     // the handle (it travels the whole track, insets or not)
        juce::Rectangle<int> filledPart; // of the track: from the handle centre to the top, or from the left end to it
        juce::Rectangle<int> backPart;   // of the track: the rest
        juce::Rectangle<int> frame;      // where a whole-position picture goes
    };

    static Layout ComputeLayout (const Shape& shape, double position) noexcept;

    /** The picture shown for a proportion among a number of frames: the
        nearest, halves going up; -1 without frames. */
    static int FrameIndex (int frameCount, double proportion) noexcept;

    /** This slider's shape and its layout at the current value. Message thread. */
    Shape GetShape() const noexcept;
    Layout GetLayout();

    //==============================================================================
    // OxComponent

    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return IsVertical() ? "vert-slider" : "horiz-slider"; }

    /** Any thread for the module notification (display updates belong to
        the message thread). Dropped while the mouse is down on the slider. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** As SetValue, and also dropped while the slider or a parent is
        disabled. The proportion goes through ProportionToValue. */
    void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** The inverse of ValueToProportion (not snapped): linear while the skew
        factor is exactly 1, JUCE's skewed mapping otherwise. */
    double ProportionToValue (double proportion) override;

    /** Linear (clamped to 0..1) while the skew factor is exactly 1, JUCE's
        skewed mapping otherwise. */
    double ValueToProportion (double value) override;
    bool HasEditableValue() override { return true; }

    //==============================================================================
    // juce::Slider

    /** The module's text for the current value. */
    juce::String getTooltip() override;

    /** The value editor with "DoubleClickToEdit" on, for a control the host
        can automate; otherwise back to the default as one drag. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    // juce::LookAndFeel_V4
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

protected:
    /** Only the left button drags. */
    bool dragMovesValue (const juce::MouseEvent& e) override { return e.mods.isLeftButtonDown(); }

private:
    int stateIndex() const;
    void updateHandleProportion();
    bool isEnabledForValues() const;

    StateImageSet backArt { this }, filledArt { this }, handleArt { this };
    std::vector<std::unique_ptr<StateImageSet>> frameArt;
    bool useFrames = false;

    float handleProportion = 0.2f;
    int handleWidth = 0, handleHeight = 0;
    bool hasHandleSize = false;
    int trackThickness = 0;
    bool hasTrackThickness = false;
    int minEndInset = 0, maxEndInset = 0;

    // Written on the message thread, read by the value setters on any thread.
    std::atomic<double> moduleMin { 0.0 }, moduleMax { 0.0 }, moduleStep { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (OxSlider)
};
