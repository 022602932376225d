/*
 * Turns typed text, vertical drags and wheel turns into one integer kept within a range. Drags and
 * the wheel go through changeValue, which clamps and reports only real changes. Typed text is
 * accepted silently or rejected with a report. A drag needs MouseDown first, since it works from
 * the value and position stored there.
 */
#include "widgets/CNumberEditor.h"

#include <cmath>
#include <limits>

namespace
{
// A valid number text as a 64-bit integer; digits beyond its range saturate
// (such a number lies outside any int range anyway).
juce::int64 readNumber (const juce::String& text)
{
    // Leaves room for one more digit: a result at this limit, times 10 plus 9, still fits in 64
    // bits.
    constexpr auto limit = std::numeric_limits<juce::int64>::max() / 10 - 9;
    auto p = text.getCharPointer();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 result = 0;

    for (; ! p.isEmpty(); ++p)
    {
        if (result > limit)
            return negative ? std::numeric_limits<juce::int64>::min() : std::numeric_limits<juce::int64>::max();

        result = result * 10 + (juce::int64) (*p - '0');
    }

    return negative ? -result : result;
}
} // namespace

CNumberEditor::CNumberEditor (juce::Component* o)
    : editorOwner (o)
{
}

CNumberEditor::~CNumberEditor() = default;

//==============================================================================
bool CNumberEditor::IsNumberText (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    int index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p, ++index)
    {
        const auto c = *p;

        if (c == '-' ? index != 0 : (c < '0' || c > '9'))
            return false;
    }

    return true;
}

juce::String CNumberEditor::AllowedCharacters (int minV, int maxV)
{
    return minV < 0 || maxV < 0 ? "0123456789-" : "0123456789";
}

juce::int64 CNumberEditor::DragDelta (juce::int64 distance, int lo, int hi, int range, int step) noexcept
{
    if (range <= 0)
        return 0;

    // Both factors fit in 32 bits, so the product fits in 64.
    auto delta = distance * ((juce::int64) hi - (juce::int64) lo) / range;

    // Rounds toward zero: 50 pixels of 200 over 0..100 give 25, which step 10 makes 20. A full
    // upward drag skips this, so an end that is off the step, such as 105, can still be reached.
    if (step > 1 && distance < range)
        delta = delta / step * step;

    return delta;
}

//==============================================================================
void CNumberEditor::SetFromText (const juce::String& text)
{
    if (IsNumberText (text))
    {
        // Saturated numbers fail the range test below, so the cast to int cannot lose digits.
        const auto number = readNumber (text);

        if (number >= lo() && number <= hi())
        {
            value = (int) number;
            return;
        }
    }

    // Back to the previous value, within the ends as they were given.
    const int restored = juce::jmax (juce::jmin (value.load(), maxValue.load()), minValue.load());
    value = restored;
    // Called even when the value is unchanged, because the rejected text still has to be replaced.
    ValueChanged (restored);
}

void CNumberEditor::SetRange (int newMin, int newMax)
{
    // Stored first, since clamp reads the new ends.
    minValue = newMin;
    maxValue = newMax;

    const int current = value.load();

    if (current < newMin || current > newMax)
    {
        const int clamped = (int) clamp (current);
        value = clamped;
        ValueChanged (clamped);
    }
}

void CNumberEditor::SetStep (int newStep) noexcept
{
    if (newStep > 0)
        step = newStep;
}

void CNumberEditor::changeValue (juce::int64 newValue)
{
    const int clamped = (int) clamp (newValue);

    if (clamped != value.load())
    {
        value = clamped;
        ValueChanged (clamped);
    }
}

//==============================================================================
void CNumberEditor::MouseDown (const juce::MouseEvent& e)
{
    if (! numberEditing || ! e.mods.isLeftButtonDown())
        return;

    // Drags are measured from this value, not from the last move, so rounding never accumulates
    // and returning to the press point restores it.
    valueAtMouseDown = value.load();
    isDragging = true;
    fineDrag = e.mods.isCtrlDown();

    // Nearest integer, ties to the even one (the default rounding mode).
    mouseDownX = (int) std::nearbyint (e.position.x);
    mouseDownY = (int) std::nearbyint (e.position.y);
}

void CNumberEditor::MouseDrag (const juce::MouseEvent& e)
{
    if (! numberEditing || ! isDragging || minValue.load() == maxValue.load() || editorOwner == nullptr || ! editorOwner->isEnabled())
        return;

    const int range = fineDrag ? fineDragRange : dragRange;
    const juce::int64 distance = (juce::int64) mouseDownY - (juce::int64) e.y;
    const auto delta = DragDelta (distance, (int) lo(), (int) hi(), range, step);
    const bool forwards = minValue.load() <= maxValue.load();

    // With the ends given as 100 and 0, dragging up lowers the value, still moving from the first
    // end toward the second.
    changeValue ((juce::int64) valueAtMouseDown + (forwards ? delta : -delta));
}

void CNumberEditor::MouseWheel (const juce::MouseWheelDetails& wheel)
{
    // The wheel is ignored during a drag, whose next move would overwrite its change.
    if (! numberEditing || ! wheelEnabled || isDragging || editorOwner == nullptr || ! editorOwner->isEnabled())
        return;

    // A horizontal wheel (no vertical delta) counts as upwards.
    const bool down = wheel.deltaY < 0.0f || (wheel.deltaY > 0.0f && wheel.isReversed);
    // Held in 64 bits so that adding the step cannot overflow before changeValue clamps.
    const juce::int64 current = value.load();

    changeValue (down ? current - step : current + step);
}
