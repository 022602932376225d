#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxComponent.h"

#include <atomic>
#include <memory>
#include <vector>

/** The linear fader the module creates with host entry 58: a horizontal or
    vertical track with a handle travelling along it.

    A JUCE linear slider with the control base, listening to itself and
    painting itself (it is its own look and feel, drawing only the linear
    slider its own way; JUCE's own layout maps the mouse to values). It paints
    from skin art in one of two ways: layered (the track "slider-track-back",
    an optional filled part "slider-track-filled" and the handle
    "slider-handle"), or, when the skin has a "state0" picture, one whole
    picture per position ("state0", "state1", ...) over the track.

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
class OxSlider : public juce::Slider,
                 public OxComponent,
                 public juce::Slider::Listener,
                 public juce::LookAndFeel_V4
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
    bool IsHovered() const noexcept { return isHovered; }
    bool IsMouseDownOnSlider() const noexcept { return mouseIsDown.load(); }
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

    void DeleteSelf() override;
    bool SavesState() override { return true; }
    void RestoreState (const juce::ValueTree& state) override;
    void SaveState (juce::ValueTree& state) override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return IsVertical() ? "vert-slider" : "horiz-slider"; }
    bool ShowsValueTooltip() override { return true; }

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
    double GetNormalizedValue() override;
    double GetValue() override;
    bool IsValueControl() override { return true; }
    bool HasEditableValue() override { return true; }
    bool ShowsControlMenu() override { return true; }
    bool AcceptsMouse() override { return true; }

    //==============================================================================
    // juce::Slider

    /** The module's text for the current value. */
    juce::String getTooltip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

    // juce::Slider::Listener
    void sliderValueChanged (juce::Slider*) override;

    // juce::LookAndFeel_V4
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    int stateIndex() const;
    void updateHandleProportion();
    bool isEnabledForValues() const;

    // The larger of the range's ends.
    double upper() const { return juce::jmax (getMaximum(), getMinimum()); }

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
    std::atomic<bool> mouseIsDown { false };
    std::atomic<bool> enabledInHierarchy { true }; // isEnabled(), kept for other threads

    bool isHovered = false;
    double dragStartValue = 0.0;
    bool draggedSinceMouseDown = false;
    bool suppressNextModuleNotify = false;
    bool gestureStartPending = false;

    JUCE_DECLARE_NON_COPYABLE (OxSlider)
};
