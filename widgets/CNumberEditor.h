#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The integer editing that a widget mixes in: the user types a number,
    drags up and down, or turns the mouse wheel, and the value is kept within
    a range and rounded to a step. The owner decides what a new value means
    (ValueChanged).

    The range ends are stored as given; "lo" and "hi" below are the smaller
    and the larger of them, and clamping limits to lo..hi. Drag arithmetic is
    done in 64 bits: the default range spans almost 2^31 and its product with
    a drag distance does not fit in an int.

    Message thread, except SetFromText, which the owner's text setter runs on
    whatever thread sets the text (the value and the range ends are atomic).
*/
class CNumberEditor
{
public:
    static constexpr int defaultMinValue = -999999999;
    static constexpr int defaultMaxValue = 999999999;

    /** The most characters the text editor of a number takes. */
    static constexpr int maxEditorCharacters = 12;

    /** owner: the component whose enablement gates dragging and the wheel. */
    explicit CNumberEditor (juce::Component* owner);
    virtual ~CNumberEditor();

    /** The value changed through the editor; no base behaviour. */
    virtual void ValueChanged (int newValue) { juce::ignoreUnused (newValue); }

    /** Number editing on or off. */
    virtual void SetEnabled (bool on) { numberEditing = on; }

    //==============================================================================
    /** True for a text of the characters "-0123456789" only, not empty, with at
        most one "-", which must come first (a lone "-" is valid and reads as 0). */
    static bool IsNumberText (const juce::String& text);

    /** The characters the text editor accepts: with "-" when either end of
        the range is negative. */
    static juce::String AllowedCharacters (int minValue, int maxValue);

    /** The change a vertical drag makes: distance x (hi - lo) / range,
        truncated toward zero, then (for step > 1 and distance < range) to a
        multiple of the step. distance is positive upwards. */
    static juce::int64 DragDelta (juce::int64 distance, int lo, int hi, int range, int step) noexcept;

    //==============================================================================
    /** Any thread. A valid number within lo..hi becomes the value and the text
        is left as it is ("007" stays, its value is 7); anything else puts the
        value back within the range ends and tells the owner (ValueChanged),
        which shows the value's text instead. */
    void SetFromText (const juce::String& text);

    /** Message thread: the range ends as given; a value outside them is
        clamped and the owner told. */
    void SetRange (int newMin, int newMax);

    /** Message thread: the drag rounding and wheel increment; 0 or less is ignored. */
    void SetStep (int newStep) noexcept;

    /** Message thread: the owner's mouse handlers call these. */
    void MouseDown (const juce::MouseEvent& e);
    void MouseDrag (const juce::MouseEvent& e);
    void MouseUp() noexcept { isDragging = false; }
    void MouseWheel (const juce::MouseWheelDetails& wheel);

    int GetNumber() const noexcept { return value.load(); }
    int GetMinValue() const noexcept { return minValue.load(); }
    int GetMaxValue() const noexcept { return maxValue.load(); }
    int GetStep() const noexcept { return step; }
    bool IsNumberEditing() const noexcept { return numberEditing.load(); }

    bool wheelEnabled = false;
    int dragRange = 200;        // pixels of vertical drag for the whole range
    int fineDragRange = 1000;   // the same with Ctrl held at the press

protected:
    /** Message thread: stores the value (clamped to lo..hi) and tells the
        owner when it changed. */
    void changeValue (juce::int64 newValue);

    juce::Component* editorOwner;
    std::atomic<int> minValue { defaultMinValue }, maxValue { defaultMaxValue }, value { -1 };
    int step = 1;
    bool isDragging = false, fineDrag = false;
    int mouseDownX = 0, mouseDownY = 0;
    int valueAtMouseDown = 0;
    std::atomic<bool> numberEditing { false };

private:
    juce::int64 lo() const noexcept { return juce::jmin (minValue.load(), maxValue.load()); }
    juce::int64 hi() const noexcept { return juce::jmax (minValue.load(), maxValue.load()); }
    juce::int64 clamp (juce::int64 v) const noexcept { return juce::jlimit (lo(), hi(), v); }

    JUCE_DECLARE_NON_COPYABLE (CNumberEditor)
};
