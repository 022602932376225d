#pragma once

#include "widgets/OxComponent.h"

/** The scrollbar's look: a background and a rounded thumb in two colours,
    no buttons and no skin pictures. The thumb is drawn lighter while the
    mouse is over the bar. Message thread. */
class OxScrollbarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 defaultThumbColour = 0xff7a7a7a;
    static constexpr juce::uint32 defaultBackgroundColour = 0xff141414;

    OxScrollbarLookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 8; }

    /** Negative (or not-a-number) sizes give square corners. */
    void SetThumbCornerSize (float size) noexcept;
    float GetThumbCornerSize() const noexcept { return thumbCornerSize; }

    /** A colour's red, green and blue moved a fifth of the way to white
        (each truncated), alpha kept: the thumb under the mouse. */
    static juce::uint32 Lighten (juce::uint32 argb) noexcept;

    /** The thumb's drawn rectangle: its rectangle less one pixel on every
        side, a side that would be below 3 pixels made 0. */
    static juce::Rectangle<int> ThumbArea (juce::Rectangle<int> thumb) noexcept;

private:
    float thumbCornerSize = 4.0f;
};

//==============================================================================
/** The scrollbar the module creates with host entry 158: a JUCE scrollbar
    with the control base, drawn by its own OxScrollbarLookAndFeel.

    The module sets its range, visible size, start, step and colours (host
    entries 159 to 165); those changes are not announced back. When the user
    moves it, the new start, truncated to an int, is written into the module
    control object's scrollbarPosition field and announced through module
    control entry 50 as event 18 (a start the module already knows is not
    announced again). Mouse events are also forwarded to the module control
    object as the control base does.

    Message thread.
*/
class OxScrollbar : public juce::ScrollBar,
                    public OxComponent,
                    private juce::ScrollBar::Listener
{
public:
    /** The event code of module control entry 50 for a position the user set. */
    static constexpr int positionChangedEvent = 18;

    /** Message thread. The owner may be null (a bare scrollbar). */
    OxScrollbar (OxCore* owner, bool vertical);
    ~OxScrollbar() override;

    /** Message thread: the module's changes, none of them announced. */
    void SetRange (int minimum, int maximum);
    void SetVisibleSize (int size);
    void SetStart (int start);
    void SetStep (int step);
    void SetThumbColour (juce::uint32 argb);
    void SetBackgroundColour (juce::uint32 argb);
    void SetCornerSize (double size);

    OxScrollbarLookAndFeel& GetScrollbarLookAndFeel() noexcept { return scrollbarLookAndFeel; }

    // The control base.
    void DeleteSelf() override;
    void LoadImages (SkinDescription&) override {}
    juce::String GetSkinType() override { return "scrollbar"; }
    bool AcceptsMouse() override { return true; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void moduleMovedTo (double start) noexcept { startKnownToModule = start; }

    OxScrollbarLookAndFeel scrollbarLookAndFeel;
    juce::WeakReference<juce::LookAndFeel> previousLookAndFeel;
    double startKnownToModule = 0.0;

    JUCE_DECLARE_NON_COPYABLE (OxScrollbar)
};
