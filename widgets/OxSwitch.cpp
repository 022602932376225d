#include "widgets/OxSwitch.h"

#include "core/OxCore.h"
#include "mapping/ControlMappingManager.h"
#include "widgets/ValueEditListener.h"
#include "widgets/ValueWidget.h"

#include <cmath>

namespace
{
// The skin names the picture of position i "state" + i.
juce::String positionArtName (int index)
{
    return "state" + juce::String (index);
}

// How far below a whole position a proportion made from it may come back.
constexpr double positionTolerance = 1.0e-6;
} // namespace

OxSwitch::OxSwitch (OxCore* o)
    : OxValueSlider (o, juce::Slider::LinearVertical, true)
{
    // Drags are relative: the switch never jumps to the pointer.
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (pixelsAtSpeedOne);
    setRange (0.0, provisionalMaximum, 1.0);
}

OxSwitch::~OxSwitch()
{
    positionArt.clear();
}

//==============================================================================
void OxSwitch::SetDefault (double newDefault)
{
    defaultValue = newDefault;
    hasDefault = true;
    setDoubleClickReturnValue (true, newDefault, juce::ModifierKeys::altModifier);
}

void OxSwitch::SetSensitivity (double speed)
{
    setMouseDragSensitivity (DragExtentForSpeed (speed));
}

int OxSwitch::DragExtentForSpeed (double speed) noexcept
{
    // 0, negative and not-a-number speeds never divide: the shortest extent.
    if (! (speed > 0.0))
        return smallestDragExtent;

    return ValueWidget::DragExtent ((1.0 / speed) * pixelsAtSpeedOne, smallestDragExtent, largestDragExtent);
}

double OxSwitch::NextClickPosition (double current, int count, int& direction) noexcept
{
    auto next = std::trunc (current) + direction;

    if (next >= count)
    {
        direction = -1;
        next = count - 2 < 0 ? 0 : count - 2;
    }
    else if (next < 0)
    {
        direction = 1;
        next = count > 1 ? 1 : count - 1;
    }

    return next;
}

//==============================================================================
void OxSwitch::LoadImages (SkinDescription& skin)
{
    positionArt.clear();

    // Pictures that do not load leave no gap: position k shows the k-th one that did.
    for (int i = 0; skin.FindImage (positionArtName (i)) >= 0; ++i)
    {
        auto art = std::make_unique<StateImageSet> (this);

        if (art->LoadFromSkin (skin, positionArtName (i)))
            positionArt.add (art.release());
    }

    const auto vertical = skin.GetSkinProperty ("direction").toString() == "vertical";
    setSliderStyle (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);

    const auto count = positionArt.size();
    positionCount = count;

    // JUCE keeps the value inside the new range without notification.
    if (count >= 2)
        setRange (0.0, count - 1, 1.0);

    if (getValue() >= count)
    {
        setValue (0.0, juce::dontSendNotification);
        SetDefault (0.0);
    }

    repaint();
}

//==============================================================================
void OxSwitch::SetValue (double value, bool updateDisplay, bool notifyModule, bool)
{
    if (mouseIsDown.load() || ! std::isfinite (value))
        return;

    value = ValueWidget::RoundHalfToEven (value);

    // The slider clamps a value outside the range and then may not move at
    // all; the echo flag does not outlive the call either way.
    showAndSend (value, value, updateDisplay, notifyModule, true);
}

void OxSwitch::SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners)
{
    if (! enabledWithParents.load() || mouseIsDown.load() || ! std::isfinite (proportion))
        return;

    const auto min = getMinimum();
    const auto value = ValueWidget::RoundHalfToEven (min + (upper() - min) * juce::jlimit (0.0, 1.0, proportion));

    showAndSend (value, value, updateDisplay, notifyModule, notifyListeners);
}

double OxSwitch::ProportionToValue (double proportion)
{
    const auto min = getMinimum();
    const auto value = min + (upper() - min) * juce::jlimit (0.0, 1.0, proportion);
    const auto nearest = ValueWidget::RoundHalfToEven (value);

    // k / (n - 1) x (n - 1) can come out a hair below k; truncating that
    // would give the position below.
    if (std::abs (value - nearest) <= positionTolerance)
        return nearest;

    return std::trunc (value);
}

double OxSwitch::ValueToProportion (double value)
{
    const auto min = getMinimum();
    const auto top = upper();

    if (! (top > min))
        return 0.0;

    return juce::jlimit (0.0, 1.0, (value - min) / (top - min));
}

//==============================================================================
int OxSwitch::stateIndex() const
{
    if (! isEnabled())
        return StateImageSet::disabledState;

    return IsHovered() ? StateImageSet::hoverState : StateImageSet::normalState;
}

bool OxSwitch::mappingIsLearning() const
{
    auto* mapping = owner != nullptr ? owner->GetControlMappingManager() : nullptr;
    return mapping != nullptr && mapping->learning.load();
}

void OxSwitch::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                 juce::Slider::SliderStyle, juce::Slider&)
{
    const auto value = getValue();

    // One whole picture per position, over the whole switch.
    if (value >= 0.0 && value < positionArt.size())
        positionArt.getUnchecked ((int) value)->Draw (g, stateIndex());

    if (mappingIsLearning())
        owner->GetControlMappingManager()->PaintLearnOverlay (g, this);
}

//==============================================================================
bool OxSwitch::pressReturnsToDefault (const juce::MouseEvent& e) const
{
    // What the slider's press handling checks before it returns to the
    // double-click value instead of starting a drag.
    const auto returnValue = getDoubleClickReturnValue();

    return isDoubleClickReturnEnabled() && e.mods.withoutMouseButtons() == juce::ModifierKeys::altModifier
        && getMinimum() <= returnValue && returnValue <= getMaximum();
}

bool OxSwitch::pressStartsDrag (const juce::MouseEvent& e)
{
    // A press that arms MIDI learn, or opens the control menu, does not move the switch.
    pressReturnedToDefault = false;

    if (! OxValueSlider::pressStartsDrag (e))
        return false;

    pressReturnedToDefault = pressReturnsToDefault (e);
    return true;
}

bool OxSwitch::mayNotifyModule()
{
    auto* editor = GetEditListener();
    return editor == nullptr || ! editor->IsModalChooserOpen();
}

void OxSwitch::clickStep()
{
    const auto current = getValue();
    const auto next = NextClickPosition (current, positionCount.load(), stepDirection);

    // Inside the press's drag: the module hears it with the gesture-start flag.
    setValue (next, juce::sendNotificationSync);
    ValueWidget::RecordClickStep (*this, std::trunc (current), next);
}

void OxSwitch::releasedWithoutMenu (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && positionCount.load() > 0 && ! pressReturnedToDefault)
        clickStep();

    pressReturnedToDefault = false;
}

void OxSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && hostAutomation && mappingIsLearning())
    {
        // Learn mode: no step, no menu, no forwarding. A press learn arming
        // did not take has started the slider's drag, though, and its end
        // closes the host gesture and the undo bookkeeping.
        mouseIsDown = false;
        draggedSinceMouseDown = false;
        juce::Slider::mouseUp (e);
        return;
    }

    OxValueSlider::mouseUp (e);
}

void OxSwitch::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Its two clicks have stepped twice already; the double-click itself
    // neither returns to the default nor edits the value.
    ForwardMouseDoubleClick (e);
}
