/*
 * Shows and edits one value on a bar, driven by the mouse, by the module's values or by the host's
 * proportions. SetValue and SetNormalizedValue bring the value into range, pair it with the
 * stepped ModuleValue and hand both to showAndSend; they do nothing while the mouse is held down.
 * For drawing, GetShape gathers size and settings, ComputeLayout turns them and the position into
 * rectangles without touching the slider, and drawLinearSlider fills these with track and handle
 * art or with one whole picture per position, depending on what LoadImages found in the skin.
 */
#include "widgets/OxSlider.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEManager.h"
#include "widgets/ValueEditListener.h"
#include "widgets/ValueWidget.h"

#include <cmath>

namespace
{
// Drag extent of the full travel, whatever the sensitivity.
constexpr int smallestDragExtent = 25;
constexpr int largestDragExtent = 1000;

// A skin with a picture of this name paints one whole picture per position.
const char* const firstFrameName = "state0";
const char* const framePrefix = "state";

const char* const trackBackName = "slider-track-back";
const char* const trackFilledName = "slider-track-filled";
const char* const handleName = "slider-handle";

// A proportion that is not a number would pass through the limits unchanged and make the later int
// casts undefined, so it becomes 0.
double finiteProportion (double proportion) noexcept
{
    return std::isfinite (proportion) ? juce::jlimit (0.0, 1.0, proportion) : 0.0;
}
} // namespace

OxSlider::OxSlider (OxCore* o, bool vertical)
    : OxValueSlider (o, vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal, true)
{
    setRange (0.0, 1.0, 0.0);

    // Ctrl alone swaps to velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::ctrlModifier);
}

OxSlider::~OxSlider()
{
    backArt.Clear();
    filledArt.Clear();
    handleArt.Clear();
    frameArt.clear();
}

//==============================================================================
bool OxSlider::SetRange (double min, double max, double newDefault, int steps)
{
    // Checked before anything is stored, so a refused call leaves the earlier range, value and
    // default as they were.
    if (! ValueWidget::IsUsableRange (min, max, newDefault))
    {
        juce::Logger::writeToLog ("Slider " + GetName().quoted() + ": a range or default that is not finite was refused");
        return false;
    }

    const auto interval = ValueWidget::StepInterval (min, max, steps);

    // ModuleValue works from these copies, so it need not ask JUCE's range, which belongs to the
    // message thread.
    moduleMin = min;
    moduleMax = juce::jmax (min, max);
    moduleStep = interval;

    // The range goes in before the value, because setValue limits the value to the range in force.
    setRange (min, max, interval);
    setValue (newDefault, juce::dontSendNotification);
    setDoubleClickReturnValue (true, newDefault, juce::ModifierKeys::altModifier);
    defaultValue = newDefault;
    hasDefault = true;
    return true;
}

void OxSlider::SetSkew (double skew, bool symmetric)
{
    if (ValueWidget::IsUsableSkew (skew))
        setSkewFactor (skew, symmetric);
}

void OxSlider::SetSkewFromMidPoint (double mid)
{
    double skew = 1.0;

    // The skew is solved from the range in force, so SetRange has to come first; a later SetRange
    // does not work it out again. When no skew is found the old one stays.
    if (ValueWidget::SkewForMidPoint (getMinimum(), getMaximum(), mid, skew))
        setSkewFactor (skew, false);
}

void OxSlider::SetSensitivity (double fraction)
{
    // The drag extent follows the slider's length at this moment: 200 pixels with a fraction of
    // 0.5 ask for 100. resized() does not repeat this.
    const auto length = IsVertical() ? getHeight() : getWidth();
    setMouseDragSensitivity (ValueWidget::DragExtent (length * fraction, smallestDragExtent, largestDragExtent));
}

void OxSlider::SetHandleSize (int width, int height)
{
    const auto artSize = handleArt.GetFullBounds();

    // Asking for the art's own size means no fixed size: the handle then scales with the slider
    // through handleProportion again. Any other size, or one set without full pictures loaded,
    // stays fixed.
    if (handleArt.IsFullLoaded() && width == artSize.getWidth() && height == artSize.getHeight())
    {
        hasHandleSize = false;
    }
    else
    {
        handleWidth = width;
        handleHeight = height;
        hasHandleSize = true;
    }

    resized();
    repaint();
}

void OxSlider::SetTrackThickness (int thickness)
{
    const auto across = getSliderStyle() == LinearHorizontal ? getHeight() : getWidth();

    // A thickness equal to the slider's present size across means the track fills the slider, and
    // keeps filling it after a resize; a fixed one is centred instead.
    if (backArt.IsLoaded() && thickness == across)
    {
        hasTrackThickness = false;
    }
    else
    {
        trackThickness = thickness;
        hasTrackThickness = true;
    }

    resized();
    repaint();
}

void OxSlider::SetRelativeDrag (bool relative)
{
    setSliderSnapsToMousePosition (! relative);
}

double OxSlider::ModuleValue (double value) const noexcept
{
    return ValueWidget::SnapHalfUp (value, moduleMin.load(), moduleMax.load(), moduleStep.load());
}

//==============================================================================
OxSlider::Layout OxSlider::ComputeLayout (const Shape& s, double position) noexcept
{
    const auto w = juce::jmax (0, s.width);
    const auto h = juce::jmax (0, s.height);
    const auto thickness = juce::jmax (0, s.trackThickness);
    Layout layout;

    auto& t = layout.track;

    if (s.hasTrackThickness)
        t = s.vertical ? juce::Rectangle<int> (w / 2 - thickness / 2, 0, thickness, h)
                       : juce::Rectangle<int> (0, h / 2 - thickness / 2, w, thickness);
    else
        t = { 0, 0, w, h };

    // The insets shorten the drawn track only: the maximum end is the top of
    // a vertical slider and the right of a horizontal one.
    if (s.vertical)
        layout.drawnTrack = { t.getX(), t.getY() + s.maxEndInset, t.getWidth(),
                              juce::jmax (0, t.getHeight() - s.maxEndInset - s.minEndInset) };
    else
        layout.drawnTrack = { t.getX() + s.minEndInset, t.getY(),
                              juce::jmax (0, t.getWidth() - s.minEndInset - s.maxEndInset), t.getHeight() };

    int hw = 0, hh = 0;

    if (s.hasHandleSize)
    {
        hw = juce::jmax (0, s.handleWidth);
        hh = juce::jmax (0, s.handleHeight);
    }
    else if (s.vertical)
    {
        hw = t.getWidth();
        hh = juce::jmax (0, (int) ((float) h * s.handleProportion));
    }
    else
    {
        hw = juce::jmax (0, (int) ((float) w * s.handleProportion));
        hh = t.getHeight();
    }

    const auto p = finiteProportion (position);

    if (s.vertical)
    {
        // The handle moves up as the value grows, while y grows downwards. Height 200 with a
        // handle of 40 leaves a travel of 160; at 0.25 the handle starts at 160 - 40 = 120 and the
        // track is split at its centre, 140.
        const auto travel = t.getHeight() - hh;
        layout.handle = { t.getX() + t.getWidth() / 2 - hw / 2, travel - (int) (p * travel), hw, hh };

        const auto split = juce::jlimit (0, t.getHeight(), layout.handle.getY() + hh / 2);
        layout.filledPart = { t.getX(), t.getY(), t.getWidth(), split };
        layout.backPart = { t.getX(), t.getY() + split, t.getWidth(), t.getHeight() - split };
    }
    else
    {
        // Here x grows with the value, so nothing is turned round: a width of 200 with a handle of
        // 20 at 0.25 puts the handle at 45 and the split at 55.
        const auto travel = t.getWidth() - hw;
        layout.handle = { (int) (p * travel), t.getY() + t.getHeight() / 2 - hh / 2, hw, hh };

        const auto split = juce::jlimit (0, t.getWidth(), layout.handle.getX() + hw / 2);
        layout.filledPart = { t.getX(), t.getY(), split, t.getHeight() };
        layout.backPart = { t.getX() + split, t.getY(), t.getWidth() - split, t.getHeight() };
    }

    // The whole-picture frame is centred on the slider and does not move with the position; only
    // the picture chosen for it changes.
    const auto fw = s.hasHandleSize ? hw : w;
    const auto fh = s.hasHandleSize ? hh : juce::jmax (0, (int) ((float) h * s.handleProportion));
    layout.frame = { w / 2 - fw / 2, h / 2 - fh / 2, fw, fh };

    return layout;
}

int OxSlider::FrameIndex (int frameCount, double proportion) noexcept
{
    if (frameCount <= 0)
        return -1;

    // The half added before the cast rounds to the nearest picture: 5 pictures at 0.4 give 4 * 0.4
    // + 0.5 = 2.1, so index 2. The ends give 0 and 4.
    return (int) ((frameCount - 1) * finiteProportion (proportion) + 0.5);
}

OxSlider::Shape OxSlider::GetShape() const noexcept
{
    Shape shape;
    shape.width = getWidth();
    shape.height = getHeight();
    shape.vertical = IsVertical();
    shape.hasTrackThickness = hasTrackThickness;
    shape.trackThickness = trackThickness;
    shape.minEndInset = minEndInset;
    shape.maxEndInset = maxEndInset;
    shape.hasHandleSize = hasHandleSize;
    shape.handleWidth = handleWidth;
    shape.handleHeight = handleHeight;
    shape.handleProportion = handleProportion;
    return shape;
}

OxSlider::Layout OxSlider::GetLayout()
{
    return ComputeLayout (GetShape(), valueToProportionOfLength (getValue()));
}

int OxSlider::stateIndex() const
{
    if (! isEnabled())
        return StateImageSet::disabledState;

    return IsHovered() ? StateImageSet::hoverState : StateImageSet::normalState;
}

void OxSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                 juce::Slider::SliderStyle, juce::Slider&)
{
    const auto state = stateIndex();
    const auto layout = GetLayout();

    if (useFrames)
    {
        if (! layout.drawnTrack.isEmpty())
            backArt.Draw (g, StateImageSet::normalState, false, 0.0f, layout.drawnTrack);

        const auto index = FrameIndex ((int) frameArt.size(), GetNormalizedValue());

        // With no picture loaded the index is -1, which this check turns away.
        if (juce::isPositiveAndBelow (index, (int) frameArt.size()) && ! layout.frame.isEmpty())
            frameArt[(size_t) index]->Draw (g, state, false, 0.0f, layout.frame);
    }
    else if (! layout.drawnTrack.isEmpty())
    {
        if (filledArt.IsLoaded())
        {
            {
                // The inner block ends this clip before the next one is set. Otherwise the two
                // parts, which do not overlap, would leave no area for the filled track. Both
                // pictures are drawn over the whole drawn track, so they line up at the split.
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (layout.backPart);
                backArt.Draw (g, StateImageSet::normalState, false, 0.0f, layout.drawnTrack);
            }

            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (layout.filledPart);
            filledArt.Draw (g, StateImageSet::normalState, false, 0.0f, layout.drawnTrack);
        }
        else
        {
            backArt.Draw (g, StateImageSet::normalState, false, 0.0f, layout.drawnTrack);
        }
    }

    if (! useFrames && ! layout.handle.isEmpty())
        handleArt.Draw (g, state, false, 0.0f, layout.handle);

    // The overlays come last so that they lie on top of the track and handle.
    if (owner != nullptr)
        if (auto* mapping = owner->GetControlMappingManager())
            if (mapping->learning.load())
                mapping->PaintLearnOverlay (g, this);

    if (GetMPEAssignment() != nullptr && owner != nullptr)
        if (auto* mpe = owner->GetMPEManager())
            mpe->PaintMpeOverlay (g, this);
}

//==============================================================================
void OxSlider::updateHandleProportion()
{
    if (! backArt.IsLoaded() || ! handleArt.IsLoaded())
        return;

    // A handle picture 40 high and a track picture 200 high give 0.2, so a slider 150 high gets a
    // handle 30 high. Without both pictures the earlier proportion stays.
    const auto handleSize = handleArt.GetFullBounds();
    const auto backSize = backArt.GetFullBounds();
    const auto handleLength = IsVertical() ? handleSize.getHeight() : handleSize.getWidth();
    const auto backLength = IsVertical() ? backSize.getHeight() : backSize.getWidth();

    // Art with only low-quality pictures has no full length to compare.
    if (backLength > 0)
        handleProportion = (float) handleLength / (float) backLength;
}

void OxSlider::resized()
{
    updateHandleProportion();
    juce::Slider::resized();
}

bool OxSlider::isEnabledForValues() const
{
    // Other threads do not walk the component's parents.
    return IsMessageThread() ? isEnabled() : enabledWithParents.load();
}

//==============================================================================
void OxSlider::LoadImages (SkinDescription& skin)
{
    frameArt.clear();

    // The first picture's name decides the mode. With frames, the filled track and handle art are
    // not loaded here, and drawing does not use them.
    if (skin.FindImage (firstFrameName) < 0)
    {
        useFrames = false;
        backArt.LoadFromSkin (skin, trackBackName);
        filledArt.LoadFromSkin (skin, trackFilledName);
        handleArt.LoadFromSkin (skin, handleName);
        updateHandleProportion();
        return;
    }

    // One picture per position, in order, up to the first that does not load.
    for (int i = 0;; ++i)
    {
        auto frame = std::make_unique<StateImageSet> (this);

        // A gap ends the list: with state0, state1 and state3 only two pictures are used, so a
        // picture's index matches the number in its name.
        if (! frame->LoadFromSkin (skin, framePrefix + juce::String (i)))
            break;

        frameArt.push_back (std::move (frame));
    }

    backArt.LoadFromSkin (skin, trackBackName);
    useFrames = true;
}

//==============================================================================
void OxSlider::SetValue (double value, bool updateDisplay, bool notifyModule, bool)
{
    // A value arriving during a drag would pull the handle from under the mouse. Unlike
    // SetNormalizedValue, this also works on a disabled slider.
    if (mouseIsDown.load() || ! std::isfinite (value))
        return;

    value = juce::jlimit (getMinimum(), upper(), value);

    showAndSend (value, ModuleValue (value), updateDisplay, notifyModule, true);
}

void OxSlider::SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners)
{
    if (! isEnabledForValues() || mouseIsDown.load() || ! std::isfinite (proportion))
        return;

    // Through the inverse of GetNormalizedValue, so that a proportion the
    // host sets is the proportion it reads back.
    const auto value = ProportionToValue (proportion);

    showAndSend (value, ModuleValue (value), updateDisplay, notifyModule, notifyListeners);
}

double OxSlider::ProportionToValue (double proportion)
{
    const auto min = getMinimum();
    const auto top = upper();
    proportion = finiteProportion (proportion);

    // Without a skew the value is computed directly and not snapped to the step: in -10 to 10,
    // 0.25 gives -5, which ValueToProportion turns back into 0.25.
    if (getSkewFactor() == 1.0)
        return min + (top - min) * proportion;

    return top > min ? proportionOfLengthToValue (proportion) : min;
}

double OxSlider::ValueToProportion (double value)
{
    const auto min = getMinimum();
    const auto top = upper();

    // An empty range would mean a division by zero below, so its proportion is 0.
    if (! (top > min))
        return 0.0;

    if (getSkewFactor() == 1.0)
        return juce::jlimit (0.0, 1.0, (value - min) / (top - min));

    return valueToProportionOfLength (value);
}

//==============================================================================
juce::String OxSlider::getTooltip()
{
    return GetValueText();
}

void OxSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A disabled slider neither edits nor resets, and the double-click is not passed on to the
    // module either.
    if (! isEnabled())
        return;

    auto* editor = GetEditListener();

    // Only a control the host can automate has a value editor.
    if (editor != nullptr && OxPrefs::getInstance()->DoubleClickToEdit && hostAutomation && GetAutomationIndex() >= 0)
        editor->EditControlValue (this);
    else
        juce::Slider::mouseDoubleClick (e); // back to the double-click value, as one drag

    ForwardMouseDoubleClick (e);
}
