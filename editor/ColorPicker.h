#pragma once

#include "skin/StateImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The cable colour palette: 5 rows of 19 swatches with a "Random" button
    below them. A press on a swatch picks its colour; a press anywhere else
    (between swatches, outside the picker while it is shown as a popup) picks
    nothing. Every press that ends the choice, and the "Random" button, close
    the picker and send one change message; listeners then read GetColour()
    and IsRandom(). What random means is up to the owner.

    The picker takes the size of its palette picture (351 x 125). Message
    thread only.
*/
class ColorPicker : public juce::ImageComponent,
                    public juce::ChangeBroadcaster,
                    public juce::Button::Listener
{
public:
    static constexpr int paletteWidth = 351;
    static constexpr int paletteHeight = 125;
    static constexpr int numColumns = 19;
    static constexpr int numRows = 5;
    static constexpr juce::uint32 initialColour = 0xffffa500;
    static constexpr juce::uint32 backgroundColour = 0xfe282827;

    ColorPicker();
    ~ColorPicker() override;

    juce::uint32 GetColour() const noexcept { return colour; }
    bool IsRandom() const noexcept { return random; }
    void SetColour (juce::uint32 newColour) noexcept { colour = newColour; }
    void SetRandom (bool shouldBeRandom) noexcept { random = shouldBeRandom; }

    /** The palette picture, drawn once per process and kept in the image cache. */
    static juce::Image GetPaletteImage();

    /** The colour of the swatch in that column and row (fully opaque). */
    static juce::uint32 GetSwatchColour (int column, int row) noexcept;

    /** The centre of the swatch in that column and row, in picker coordinates. */
    static juce::Point<int> GetSwatchCentre (int column, int row) noexcept;

    /** Shows the picker over the editor that holds the anchor (or the anchor's
        top-level component) at that point of the anchor, and listens to every
        press of the desktop until the picker closes. */
    static void ShowPopup (ColorPicker& picker, juce::Component& anchor, juce::Point<int> pointInAnchor);

    /** Whether the picker is shown through ShowPopup and not closed yet. */
    bool IsShowingAsPopup() const noexcept { return listeningGlobally; }

    juce::DrawableButton& GetRandomButton() noexcept { return randomButton; }

    void mouseDown (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;

private:
    void close();

    juce::Image palette;
    juce::uint32 colour = initialColour;
    bool random = false;
    juce::DrawableButton randomButton { "Random", juce::DrawableButton::ImageStretched };

    std::unique_ptr<juce::Drawable> normalDrawing, overDrawing, downDrawing;
    bool listeningGlobally = false;
    juce::Time lastHandledPressTime;
    int lastHandledPressSource = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPicker)
};

/** A square swatch showing a colour, or a checkerboard for the random state.
    A click opens its own picker right below it; the choice made there is taken
    over and announced with a change message. Message thread only. */
class ColorSquare : public juce::Component,
                    public juce::ChangeListener,
                    public juce::ChangeBroadcaster
{
public:
    ColorSquare (juce::uint32 colour, juce::uint32 hoverOutlineColour);
    ~ColorSquare() override;

    juce::uint32 GetColour() const noexcept { return colour; }
    bool IsRandom() const noexcept { return random; }
    void SetColour (juce::uint32 newColour);
    void SetRandom (bool shouldBeRandom);

    void SetOutlineColour (juce::uint32 newColour);
    void SetOutlineThickness (int thickness);
    bool IsHovering() const noexcept { return hovering; }

    ColorPicker& GetPicker() noexcept { return picker; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;

protected:
    juce::uint32 colour;
    bool random = false;
    juce::uint32 hoverOutlineColour;
    bool hovering = false;
    juce::uint32 outlineColour = 0xff000000;
    int outlineThickness = 2;
    ColorPicker picker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorSquare)
};

/** The round swatch: a filled circle, or a five-colour disc for the random
    state. Used by the toolbar's cable colour item. */
class ColorCircle : public ColorSquare
{
public:
    ColorCircle();
    ~ColorCircle() override;

    void paint (juce::Graphics& g) override;

private:
    StateImageSet randomIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorCircle)
};

/** The palette as a custom popup-menu item (the swatch rows only, no "Random"
    button). A pick closes the menu with the item's id; the caller keeps a
    reference to the item and reads GetPicker().GetColour() afterwards. */
class PopupColorPicker : public juce::PopupMenu::CustomComponent,
                         private juce::ChangeListener
{
public:
    static constexpr int itemHeight = 100;

    PopupColorPicker();
    ~PopupColorPicker() override;

    ColorPicker& GetPicker() noexcept { return picker; }

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ColorPicker picker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupColorPicker)
};
