/*
 * Maps values to knob travel and back, and paints the knob and its value ring. The setters write
 * the slider's range, skew and angles or the ring fields; drawRotarySlider later reads them and
 * hands the ring's geometry to ComputeRingArcs and RingInset, which use nothing but their
 * arguments. Values pushed from outside are dropped during a mouse press, otherwise clamped,
 * snapped to the step and passed to showAndSend. The range has to be set before
 * SetSkewFromMidPoint, which works from the current limits. SetRange and SetRingSkin both write
 * the panlike flag, so the later call decides it.
 */
#include "widgets/OxKnob.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEManager.h"
#include "widgets/ValueEditListener.h"
#include "widgets/ValueWidget.h"

#include <cmath>

namespace
{
// Drag extent of the full travel: 250 pixels at sensitivity 1, within 25..1000.
constexpr double pixelsAtSensitivityOne = 250.0;
// These limits take over at a sensitivity of 10 (250 / 10 = 25) and of 0.25 (250 / 0.25 = 1000).
constexpr int smallestDragExtent = 25;
constexpr int largestDragExtent = 1000;

// Ring arcs shorter than this are not drawn; the lit arc is widened by the
// overlap at each end so it meets the unlit one without a gap.
constexpr float shortestArc = 0.01f;
constexpr float litArcOverlap = 0.05f;

// The lookup table that names ring skins.
const char* const ringLookupTable = "dial-ring";
} // namespace

OxKnob::OxKnob (OxCore* o)
    : OxValueSlider (o, juce::Slider::RotaryVerticalDrag, false)
{
    // The ring pictures are always drawn in their normal state, so just these two can be asked for
    // a disabled look.
    backArt.SetRoundDisabledOverlay (true);
    topArt.SetRoundDisabledOverlay (true);

    // Ctrl alone swaps to velocity mode; without it a drag is absolute
    // relative to where it started.
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::ctrlModifier);
    // The preference is read once, at construction; nothing below reads it again.
    setSliderStyle (OxPrefs::KnobStyleToSliderStyle (OxPrefs::getInstance()->KnobStyle));
}

OxKnob::~OxKnob()
{
    // The picture sets were built with a pointer to this knob, so they are emptied while the knob
    // is still whole.
    ringSkin.Clear();
    ringOffArt.Clear();
    ringOnArt.Clear();
    backArt.Clear();
    topArt.Clear();
}

//==============================================================================
bool OxKnob::SetRange (double min, double max, double newDefault, bool panlikeRing, int steps)
{
    // Tested before the first write, so a refused call leaves no half-changed range behind.
    if (! ValueWidget::IsUsableRange (min, max, newDefault))
    {
        juce::Logger::writeToLog ("Knob " + GetName().quoted() + ": a range or default that is not finite was refused");
        return false;
    }

    setRange (min, max, ValueWidget::StepInterval (min, max, steps));
    // jlimit needs a lower limit that is not above the upper one. With min 5 and max 2 both limits
    // become 5, and so does the ring value.
    ringValue = juce::jlimit (min, juce::jmax (min, max), ringValue);
    setDoubleClickReturnValue (true, newDefault, juce::ModifierKeys::altModifier);
    panlike = panlikeRing;
    // Has to follow setRange: the slider confines a value to the range it has at that moment.
    setValue (newDefault, juce::dontSendNotification);
    return true;
}

void OxKnob::SetRingSkin (const juce::String& name)
{
    auto* container = GetContainer();

    if (container == nullptr)
        return;

    const auto id = container->TranslateThroughLookup (name, ringLookupTable);

    if (id.isNull())
        return;

    // The old ring goes only after the name was found. If the new skin then fails to load,
    // dialSize and panlike keep their former values, but drawing skips the ring because neither
    // picture is loaded.
    ringSkin.Clear();
    ringOffArt.Clear();
    ringOnArt.Clear();

    if (ringSkin.LoadById (id) && ringSkin.IsValid())
    {
        ringOffArt.LoadFromSkin (ringSkin, "dialOff");
        ringOnArt.LoadFromSkin (ringSkin, "dialOn");
        dialSize = (float) (double) ringSkin.GetSkinProperty ("dialSize");
        panlike = (bool) ringSkin.GetSkinProperty ("panlike");
    }

    repaint();
}

void OxKnob::SetRotaryRange (float startDegrees, float endDegrees)
{
    // From 225 to 135 degrees the end becomes 495, a travel of 270 degrees through twelve o'clock.
    // The final true makes a circular drag stop at the ends instead of jumping across to the other
    // one.
    const auto end = startDegrees >= endDegrees ? endDegrees + 360.0f : endDegrees;
    setRotaryParameters (juce::degreesToRadians (startDegrees), juce::degreesToRadians (end), true);
}

void OxKnob::SetSensitivity (double sensitivity)
{
    // 0, negative and not-a-number sensitivities never divide: the shortest extent.
    setMouseDragSensitivity (sensitivity > 0.0
                                 ? ValueWidget::DragExtent (pixelsAtSensitivityOne / sensitivity,
                                                            smallestDragExtent, largestDragExtent)
                                 : smallestDragExtent);
}

void OxKnob::SetSkew (double skew, bool symmetric)
{
    if (! ValueWidget::IsUsableSkew (skew))
        return;

    // The symmetric flag also selects the branch in the proportion functions below, so changing it
    // changes which proportion stands for the same value.
    setSkewFactor (skew, symmetric);
    repaint();
}

void OxKnob::SetSkewFromMidPoint (double mid)
{
    double skew = 1.0;

    // The skew fits the present limits only. For 0..100 and a mid of 25 it is 0.5; if the range
    // then becomes 0..200, the slider keeps that skew and the middle of the travel shows 50.
    if (! ValueWidget::SkewForMidPoint (getMinimum(), getMaximum(), mid, skew))
        return;

    setSkewFactor (skew, false);
    repaint();
}

void OxKnob::SetRingValue (double value)
{
    if (value == ringValue)
        return;

    ringValue = value;
    repaint();
}

//==============================================================================
OxKnob::RingArcs OxKnob::ComputeRingArcs (float start, float end, float ringAngle, bool panlikeRing) noexcept
{
    // Example with a travel of -2.5..2.5 and a ring angle of 1: the lit arc is -2.55..1.05 and the
    // unlit one 1..3.78. When panlike, the centre is 0, so the lit arc is -0.05..1.05 and the
    // unlit one 1..6.28.
    auto hi = ringAngle;
    auto lo = start;

    if (panlikeRing)
    {
        const auto centre = start + (end - start) * 0.5f;

        if (ringAngle > centre)
        {
            hi = ringAngle;
            lo = centre;
        }
        else
        {
            hi = centre;
            lo = ringAngle;
        }
    }

    RingArcs arcs;

    // The unlit arc goes on from the lit one's end round to its start.
    arcs.offFrom = hi;
    // Arcs run clockwise, so the way back to lo needs a full turn added. The unlit arc therefore
    // also covers the gap between the end and the start of travel.
    arcs.offTo = hi >= lo ? lo + juce::MathConstants<float>::twoPi : lo;
    arcs.drawOff = std::abs (arcs.offTo - arcs.offFrom) > shortestArc;

    arcs.litFrom = lo - litArcOverlap;
    arcs.litTo = hi + litArcOverlap;
    // Measured before the widening. At the start of travel hi equals lo, and the widened arc would
    // still light 0.1 radian.
    arcs.drawLit = std::abs (hi - lo) > shortestArc;
    return arcs;
}

int OxKnob::RingInset (int knobWidth, int ringArtWidth, float ringWidth) noexcept
{
    if (ringArtWidth <= 0 || knobWidth <= 0)
        return 0;

    // The cast comes first to avoid an integer division: a 60 pixel knob with 120 pixel art and a
    // ring width of 10 gives 5, where 60 / 120 in integers would give 0.
    const auto inset = (double) knobWidth / ringArtWidth * ringWidth;

    // Written as a negation so that not-a-number is caught along with zero and negative widths.
    if (! (inset > 0.0))
        return 0;

    // Limited before the cast, because converting a double beyond the int range is undefined.
    return (int) juce::jmin (inset, (double) knobWidth);
}

int OxKnob::stateIndex() const
{
    if (! isEnabled())
        return StateImageSet::disabledState;

    return isMouseOver (true) ? StateImageSet::hoverState : StateImageSet::normalState;
}

void OxKnob::drawRingArc (juce::Graphics& g, StateImageSet& art, float fromAngle, float toAngle)
{
    const auto bounds = getLocalBounds();
    juce::Path pie;
    // The wedge reaches to the centre; the ring shape comes from the picture, which is drawn over
    // the full bounds so that the lit and unlit parts line up. The saved state lifts the clip
    // again before the knob's own pictures are drawn.
    pie.addPieSegment (bounds.toFloat(), fromAngle, toAngle, 0.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (pie);
    art.Draw (g, StateImageSet::normalState, false, 0.0f, bounds);
}

void OxKnob::drawRotarySlider (juce::Graphics& g, int, int, int, int, float position, float start, float end,
                               juce::Slider&)
{
    // A range without extent gives no position; the knob then stands at its start.
    if (! std::isfinite (position))
        position = 0.0f;

    const auto span = end - start;
    const auto valueAngle = start + position * span;
    auto ringAngle = valueAngle;

    if (! ringFollowsValue)
    {
        auto ringPosition = (float) valueToProportionOfLength (ringValue);
        ringAngle = start + span * (std::isfinite (ringPosition) ? ringPosition : 0.0f);
    }

    auto target = getLocalBounds();

    if (ringOffArt.IsLoaded() || ringOnArt.IsLoaded())
    {
        // The unlit part is painted first, so the widened ends of the lit arc lie on top of it.
        const auto arcs = ComputeRingArcs (start, end, ringAngle, panlike);

        if (ringOffArt.IsLoaded() && arcs.drawOff)
            drawRingArc (g, ringOffArt, arcs.offFrom, arcs.offTo);

        if (ringOnArt.IsLoaded() && arcs.drawLit)
            drawRingArc (g, ringOnArt, arcs.litFrom, arcs.litTo);

        auto& ringArt = ringOffArt.IsLoaded() ? ringOffArt : ringOnArt;
        const auto ringArtWidth = ringArt.IsFullLoaded() ? ringArt.GetFullBounds().getWidth()
                                                         : ringArt.GetLowBounds().getWidth();
        const auto inset = RingInset (getWidth(), ringArtWidth, dialSize);

        // An inset may be as large as the knob's width, so twice the inset can exceed it; the size
        // then stops at 0.
        target = { inset, inset, juce::jmax (0, getWidth() - 2 * inset), juce::jmax (0, getHeight() - 2 * inset) };
    }

    const auto state = stateIndex();
    backArt.Draw (g, state, false, 0.0f, target);
    // Turned by the value angle, not the ring angle, so a separate ring value moves the ring while
    // the top picture stays put.
    topArt.Draw (g, state, true, valueAngle, target);

    if (hostAutomation && owner != nullptr)
        if (auto* mapping = owner->GetControlMappingManager())
            if (mapping->learning.load())
                mapping->PaintLearnOverlay (g, this);

    if (GetMPEAssignment() != nullptr && owner != nullptr)
        if (auto* mpe = owner->GetMPEManager())
            mpe->PaintMpeOverlay (g, this);
}

//==============================================================================
void OxKnob::CollectUsedResources (juce::Array<BrenResource*>& used)
{
    OxComponent::CollectUsedResources (used);
    ringSkin.ApplyResources (used);
}

void OxKnob::LoadImages (SkinDescription& skin)
{
    // The ring pictures are left alone here, since they come from their own skin through
    // SetRingSkin.
    backArt.LoadFromSkin (skin, "knobBack");
    topArt.LoadFromSkin (skin, "knobTop");
}

//==============================================================================
void OxKnob::SetValue (double value, bool updateDisplay, bool notifyModule, bool)
{
    // A value arriving during a press is lost, not kept for later. Infinity is dropped too, not
    // clamped to an end.
    if (mouseIsDown.load() || ! std::isfinite (value))
        return;

    const auto min = getMinimum();
    const auto top = upper();
    value = ValueWidget::SnapToStep (juce::jlimit (min, top, value), min, top, getInterval());

    // The last flag is always true here, whatever the caller passed; SetNormalizedValue hands on
    // the caller's own.
    showAndSend (value, value, updateDisplay, notifyModule, true);
}

void OxKnob::SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners)
{
    if (mouseIsDown.load() || ! std::isfinite (proportion))
        return;

    const auto min = getMinimum();
    const auto top = upper();
    proportion = juce::jlimit (0.0, 1.0, proportion);

    // Without symmetric skew the host's proportion follows the skewed travel.
    if (! isSymmetricSkew())
        proportion = top > min ? (proportionOfLengthToValue (proportion) - min) / (top - min) : 0.0;

    // For 0..100 with a plain skew of 0.5, a proportion of 0.5 stands for 25. It becomes 0.25
    // above and 25 again here, the same result as ProportionToValue.
    const auto value = ValueWidget::SnapToStep (min + (top - min) * proportion, min, top, getInterval());

    showAndSend (value, value, updateDisplay, notifyModule, notifyListeners);
}

double OxKnob::ProportionToValue (double proportion)
{
    // The inverse of ValueToProportion, so that a proportion the host or a
    // mapping hands over comes back as the same proportion.
    const auto min = getMinimum();
    const auto top = upper();
    proportion = juce::jlimit (0.0, 1.0, proportion);

    const auto value = isSymmetricSkew() ? min + (top - min) * proportion
                                         : proportionOfLengthToValue (proportion);

    // Snapping limits the round trip: for 0..10 in steps of 1, 0.43 gives 4, which maps back to
    // 0.4.
    return ValueWidget::SnapToStep (value, min, top, getInterval());
}

double OxKnob::ValueToProportion (double value)
{
    const auto min = getMinimum();
    const auto top = upper();

    // An empty range would divide by zero below.
    if (! (top > min))
        return 0.0;

    if (isSymmetricSkew())
        return juce::jlimit (0.0, 1.0, (value - min) / (top - min));

    // With a plain skew of 0.5 on 0..100, value 25 gives 0.5; the symmetric branch above gives
    // 0.25 for any skew.
    return valueToProportionOfLength (value);
}

//==============================================================================
bool OxKnob::pressStartsDrag (const juce::MouseEvent& e)
{
    // A press that arms MIDI learn does not move the knob.
    return ! ValueWidget::PressArmsLearn (*this, e);
}

void OxKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // While this flag is set, SetValue and SetNormalizedValue return at once, so it is cleared
    // before an editor opens.
    mouseIsDown = false;
    wasDoubleClicked = true;

    auto* editor = GetEditListener();
    auto* prefs = OxPrefs::getInstance();

    if (editor != nullptr && prefs->DoubleClickToEdit)
    {
        editor->EditControlValue (this);
    }
    else
    {
        if (editor != nullptr && prefs->bShowTooltipsWhenAdjustingAControl)
            editor->ShowControlTip (this, false, 1);

        // Back to the double-click value (within the range), as one drag.
        juce::Slider::mouseDoubleClick (e);
    }

    ForwardMouseDoubleClick (e);
}
