/*
 * Draws a colour palette, turns presses on it into a colour or a random state, and offers it as a
 * popup under a swatch or as a menu item. The picker reads the choice from the pixel under the
 * mouse, so the palette picture is both the display and the lookup table. A press or the "Random"
 * button ends in close(), which takes the picker off its parent and sends a change message. The
 * swatch then copies colour and random state from its picker and announces the change to its own
 * listeners, whereas the menu item triggers itself. Owners keep their picker as a member, so
 * closing hides it without deleting it.
 */
#include "editor/ColorPicker.h"

#include "editor/GuiManager.h"
#include "skin/DrawableCache.h"

namespace
{
// Rows from light to dark, columns left to right.
constexpr juce::uint32 swatchColours[ColorPicker::numRows][ColorPicker::numColumns] = {
    { 0xf79979, 0xfaac82, 0xfdca8b, 0xf8f49f, 0xc2de9d, 0xa2d399, 0x88cba0, 0x7bccc7, 0x6ecff5, 0x7aa8d9,
      0x8596ca, 0x8882bd, 0x9d85be, 0xb288b9, 0xf49dc3, 0xf5989e, 0xc2c0c2, 0x707072, 0xc59c68 },
    { 0xf1694e, 0xf69058, 0xfbb15e, 0xf6f171, 0xaad371, 0x78c474, 0x32b777, 0x0dbbb3, 0x32c3f1, 0x3e8ecc,
      0x5675b9, 0x5f5ca8, 0x895ea8, 0xa462a4, 0xf06ca9, 0xf06c74, 0xadadac, 0x525353, 0xa37b50 },
    { 0xec222b, 0xf26824, 0xf79721, 0xf0eb26, 0x90c744, 0x3bb54a, 0x16a84b, 0x12ad9b, 0x26b6e9, 0x0772ba,
      0x0d56a6, 0x2b3891, 0x642e8f, 0x8e298d, 0xeb098e, 0xec195c, 0x979694, 0x464647, 0x8d6438 },
    { 0x9d1d21, 0x9f4423, 0xa36428, 0xada535, 0x58893d, 0x147b3e, 0x0c723c, 0x0e746c, 0x1078a7, 0x084f79,
      0x193866, 0x26235c, 0x40225d, 0x60205e, 0x9f1f5f, 0x9d1b39, 0x8b8c89, 0x343533, 0x774e24 },
    { 0x751113, 0x7b3219, 0x7e4c1f, 0x837e31, 0x3f6731, 0x105e31, 0x115b30, 0x0b5b51, 0x125b87, 0x1a3867,
      0x1c2553, 0x181145, 0x2e1347, 0x491449, 0x7a1648, 0x77102a, 0x6d7172, 0x090909, 0x613919 }
};

// The pitch is one more than the size, which leaves a one-pixel gap between swatches. The last
// column ends at 5 + 18 * 18 + 17 = 346 of 351 pixels, the last row at 4 + 4 * 18 + 17 = 93 of
// 125, leaving room for the button below.
constexpr int swatchSize = 17;
constexpr int swatchPitch = 18;
constexpr int swatchLeft = 5;
constexpr int swatchTop = 4;

constexpr int randomButtonWidth = 77;
constexpr int randomButtonHeight = 19;
constexpr int randomButtonMargin = 5;

// The image cache key of the palette picture.
constexpr juce::int64 paletteCacheKey = 0x48616c64656e5031; // "HaldenP1"

// The "Random" button's faces (77 x 19). The texts stay alive for the whole
// process, as the drawing cache keys them by address.
constexpr char randomNormalSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="77" height="19" viewBox="0 0 77 19">)"
    R"(<rect x="0.5" y="0.5" width="76" height="18" rx="9" ry="9" fill="#7a7a7a"/>)"
    R"(<text x="38.5" y="13.5" font-family="Arial" font-size="11" text-anchor="middle" fill="#000000">Random</text></svg>)";

constexpr char randomOverSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="77" height="19" viewBox="0 0 77 19">)"
    R"(<rect x="1" y="1" width="75" height="17" rx="8.5" ry="8.5" fill="#7a7a7a" stroke="#fee600" stroke-width="2"/>)"
    R"(<text x="38.5" y="13.5" font-family="Arial" font-size="11" text-anchor="middle" fill="#000000">Random</text></svg>)";

constexpr char randomDownSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="77" height="19" viewBox="0 0 77 19">)"
    R"(<rect x="0.5" y="0.5" width="76" height="18" rx="9" ry="9" fill="#fee600"/>)"
    R"(<text x="38.5" y="13.5" font-family="Arial" font-size="11" text-anchor="middle" fill="#000000">Random</text></svg>)";

// The random state's icon: a disc of five coloured sectors in a black ring.
constexpr char randomIconSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="17" height="17" viewBox="0 0 17 17">)"
    R"(<title>toolbar-random-color-icon</title>)"
    R"(<path d="M8.5 8.5 L8.5 1 A7.5 7.5 0 0 1 15.63 6.18 Z" fill="#f15c4a"/>)"
    R"(<path d="M8.5 8.5 L15.63 6.18 A7.5 7.5 0 0 1 12.91 14.57 Z" fill="#fee600"/>)"
    R"(<path d="M8.5 8.5 L12.91 14.57 A7.5 7.5 0 0 1 4.09 14.57 Z" fill="#9e5ba4"/>)"
    R"(<path d="M8.5 8.5 L4.09 14.57 A7.5 7.5 0 0 1 1.37 6.18 Z" fill="#64b245"/>)"
    R"(<path d="M8.5 8.5 L1.37 6.18 A7.5 7.5 0 0 1 8.5 1 Z" fill="#4b9bd5"/>)"
    R"(<circle cx="8.5" cy="8.5" r="7.5" fill="none" stroke="#010101" stroke-width="1.5"/></svg>)";

// Returns a copy owned by the caller, or null when the cache has no drawing. The copy is made
// before Release, as the cached drawing is not ours to use afterwards.
std::unique_ptr<juce::Drawable> copyCachedDrawing (const char* svgText, size_t size)
{
    auto* cached = DrawableCache::Get (svgText, size);

    if (cached == nullptr)
        return {};

    auto copy = cached->createCopy();
    DrawableCache::Release (cached);
    return copy;
}
} // namespace

//==============================================================================
juce::uint32 ColorPicker::GetSwatchColour (int column, int row) noexcept
{
    // Checked in debug builds only; callers must keep both indices in range.
    jassert (juce::isPositiveAndBelow (column, numColumns) && juce::isPositiveAndBelow (row, numRows));
    // The table holds no alpha, so it is added here: column 0, row 0 gives 0xfff79979. mouseDown
    // depends on swatches being fully opaque.
    return 0xff000000 | swatchColours[row][column];
}

juce::Point<int> ColorPicker::GetSwatchCentre (int column, int row) noexcept
{
    // Column 2, row 1 gives x = 5 + 36 + 8 = 49 and y = 4 + 18 + 8 = 30.
    return { swatchLeft + swatchPitch * column + swatchSize / 2, swatchTop + swatchPitch * row + swatchSize / 2 };
}

juce::Image ColorPicker::GetPaletteImage()
{
    // Images share their pixels, so pickers using the cached picture must not draw into it. If the
    // cache doesn't hold it, it is drawn again below.
    auto image = juce::ImageCache::getFromHashCode (paletteCacheKey);

    if (image.isValid())
        return image;

    image = juce::Image (juce::Image::ARGB, paletteWidth, paletteHeight, false);
    // The background has alpha 254, one short of opaque. That is how mouseDown tells a gap from a
    // swatch, so a fully opaque background would make gaps pickable.
    image.clear (image.getBounds(), juce::Colour (backgroundColour));

    for (int row = 0; row < numRows; ++row)
        for (int column = 0; column < numColumns; ++column)
            image.clear ({ swatchLeft + swatchPitch * column, swatchTop + swatchPitch * row, swatchSize, swatchSize },
                         juce::Colour (GetSwatchColour (column, row)));

    juce::ImageCache::addImageToCache (image, paletteCacheKey);
    return image;
}

ColorPicker::ColorPicker()
    : juce::ImageComponent ("ColorPicker"),
      palette (GetPaletteImage())
{
    // Unscaled and at the top left, so a position in the picker is also the position in the
    // picture, as mouseDown assumes.
    setImage (palette, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop
                           | juce::RectanglePlacement::doNotResize);
    setSize (palette.getWidth(), palette.getHeight());

    // The size leaves out the string's terminating zero.
    normalDrawing = copyCachedDrawing (randomNormalSvg, sizeof (randomNormalSvg) - 1);
    overDrawing = copyCachedDrawing (randomOverSvg, sizeof (randomOverSvg) - 1);
    downDrawing = copyCachedDrawing (randomDownSvg, sizeof (randomDownSvg) - 1);
    randomButton.setImages (normalDrawing.get(), overDrawing.get(), downDrawing.get());

    // Needs the size set above: 125 - 19 - 5 puts the button at y 101, below the last swatch row.
    randomButton.setBounds (randomButtonMargin, getHeight() - randomButtonHeight - randomButtonMargin,
                            randomButtonWidth, randomButtonHeight);
    randomButton.addListener (this);
    addAndMakeVisible (randomButton);
}

ColorPicker::~ColorPicker()
{
    // A picker destroyed while still shown would otherwise stay registered with the desktop as a
    // dangling pointer.
    if (listeningGlobally)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

    randomButton.removeListener (this);
}

void ColorPicker::ShowPopup (ColorPicker& picker, juce::Component& anchor, juce::Point<int> pointInAnchor)
{
    // A fresh showing: no press has been handled yet.
    picker.lastHandledPressTime = {};
    picker.lastHandledPressSource = -1;

    // Showing an open picker again must not register it twice, since close() removes it once.
    if (! picker.listeningGlobally)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (&picker);
        picker.listeningGlobally = true;
    }

    // The search starts at the anchor's parent, so an anchor that is itself a GuiManager is tested
    // separately below. With no such editor around it, the top-level component is the host.
    juce::Component* host = anchor.findParentComponentOfClass<GuiManager>();

    if (host == nullptr)
        host = dynamic_cast<GuiManager*> (&anchor) != nullptr ? &anchor : anchor.getTopLevelComponent();

    const auto position = host->getLocalPoint (&anchor, pointInAnchor);
    picker.setVisible (true);
    // addChildComponent leaves visibility alone, hence the explicit setVisible before it.
    host->addChildComponent (picker);
    picker.setBounds (position.x, position.y, picker.getWidth(), picker.getHeight());
    picker.toFront (false);
}

void ColorPicker::mouseDown (const juce::MouseEvent& event)
{
    // While shown as a popup the picker hears a press on itself twice: as the
    // component pressed and as a listener of the whole desktop. The second
    // delivery of the same press is ignored, so one press is one pick.
    if (event.eventTime == lastHandledPressTime && event.source.getIndex() == lastHandledPressSource)
        return;

    // As a desktop listener the picker receives events relative to other components, so the
    // position is converted first.
    const auto position = event.getEventRelativeTo (this).getPosition();

    // Closing here would take the button away before its click arrives, and the random choice
    // would be lost.
    if (randomButton.getBounds().contains (position))
        return; // the button's own click follows

    lastHandledPressTime = event.eventTime;
    lastHandledPressSource = event.source.getIndex();

    // The first test rejects presses outside the picker, including the part of the picture cut off
    // when the picker is made shorter; the second keeps the pixel read inside the picture.
    if (getLocalBounds().contains (position) && palette.getBounds().contains (position))
    {
        const auto pixel = palette.getPixelAt (position.x, position.y);

        // Gaps and margins have alpha 254 and leave the earlier choice as it was.
        if (pixel.getAlpha() == 255)
        {
            colour = pixel.getARGB();
            random = false;
        }
    }

    // Reached after a miss too, so listeners get a message even when colour and random state are
    // unchanged.
    close();
}

void ColorPicker::buttonClicked (juce::Button* button)
{
    if (button != &randomButton)
        return;

    // The colour is kept, so listeners must look at IsRandom() first.
    random = true;
    close();
}

void ColorPicker::close()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // The message is delivered later from the message loop, so listeners run once the picker is
    // off its parent and no longer listening to the desktop.
    sendChangeMessage();

    if (listeningGlobally)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        listeningGlobally = false;
    }
}

//==============================================================================
ColorSquare::ColorSquare (juce::uint32 colourToShow, juce::uint32 hoverOutline)
    : colour (colourToShow), hoverOutlineColour (hoverOutline)
{
    picker.addChangeListener (this);
}

ColorSquare::~ColorSquare()
{
    picker.removeChangeListener (this);
}

// Does not end the random state: the new colour stays unseen until SetRandom (false). Like the
// other setters it sends no change message, which is kept for choices made in the picker.
void ColorSquare::SetColour (juce::uint32 newColour)
{
    colour = newColour;
    repaint();
}

void ColorSquare::SetRandom (bool shouldBeRandom)
{
    random = shouldBeRandom;
    repaint();
}

void ColorSquare::SetOutlineColour (juce::uint32 newColour)
{
    outlineColour = newColour;
    repaint();
}

// A thickness below 1 means no outline, and with it no hover effect.
void ColorSquare::SetOutlineThickness (int thickness)
{
    outlineThickness = thickness;
    repaint();
}

void ColorSquare::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;

    // Hovering changes the outline's colour alone, so without an outline there is nothing to
    // redraw.
    if (outlineThickness >= 1)
        repaint();
}

void ColorSquare::mouseExit (const juce::MouseEvent&)
{
    hovering = false;

    if (outlineThickness >= 1)
        repaint();
}

void ColorSquare::mouseUp (const juce::MouseEvent&)
{
    // The picker starts from the current state, so a press that picks nothing hands back the same
    // values. Opening on release also means that the press which opened it is over before the
    // picker starts listening to the desktop.
    picker.SetColour (colour);
    picker.SetRandom (random);
    ColorPicker::ShowPopup (picker, *this, { 0, getHeight() });
}

void ColorSquare::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &picker)
        return;

    // Taken over before the message below, so this swatch's listeners read the new choice.
    colour = picker.GetColour();
    random = picker.IsRandom();
    repaint();

    sendChangeMessage();
}

void ColorSquare::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    if (random)
    {
        constexpr int cell = 5;

        for (int y = 0; y < bounds.getHeight(); y += cell)
            for (int x = 0; x < bounds.getWidth(); x += cell)
            {
                // Cells alternate by the parity of column plus row: the cell at (0, 0) is white,
                // (5, 0) black and (5, 5) white again.
                g.setColour (((x / cell + y / cell) % 2 == 0) ? juce::Colour (0xffffffff) : juce::Colour (0xff000000));
                // Cells at the right and bottom edges are cut to the bounds; at a width of 17 the
                // last one is 2 pixels wide.
                g.fillRect (juce::Rectangle<int> (x, y, cell, cell).getIntersection (bounds));
            }
    }
    else
    {
        g.fillAll (juce::Colour (colour));
    }

    if (outlineThickness >= 1)
    {
        g.setColour (juce::Colour (hovering ? hoverOutlineColour : outlineColour));
        g.drawRect (bounds, outlineThickness);
    }
}

//==============================================================================
ColorCircle::ColorCircle()
    : ColorSquare (0xffff0000, 0xffffffff), randomIcon (this)
{
    // Only the normal state gets an image, and paint asks for no other.
    randomIcon.SetStateImage (randomIconSvg, sizeof (randomIconSvg) - 1, StateImageSet::normalState);
}

ColorCircle::~ColorCircle() = default;

// Replaces the square's painting entirely; the corners outside the circle are not filled, so what
// lies behind shows through.
void ColorCircle::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    if (random)
    {
        randomIcon.Draw (g, StateImageSet::normalState, false, 0.0f, getLocalBounds());
    }
    else
    {
        g.setColour (juce::Colour (colour));
        g.fillEllipse (bounds);
    }

    if (outlineThickness >= 1)
    {
        g.setColour (juce::Colour (hovering ? hoverOutlineColour : outlineColour));
        // An ellipse's line is centred on its path, so half the thickness is taken off each side:
        // at thickness 2 the path moves in by 1 and the line just touches the bounds.
        const auto inset = (float) outlineThickness * 0.5f;
        g.drawEllipse (bounds.reduced (inset), (float) outlineThickness);
    }
}

//==============================================================================
PopupColorPicker::PopupColorPicker()
    : juce::PopupMenu::CustomComponent (true)
{
    // At a height of 100 the swatches, which end at y 93, stay visible, while the "Random" button
    // at y 101 falls outside and can't be pressed.
    picker.setSize (ColorPicker::paletteWidth, itemHeight);
    picker.addChangeListener (this);
    addAndMakeVisible (picker);
}

PopupColorPicker::~PopupColorPicker()
{
    picker.removeChangeListener (this);
}

void PopupColorPicker::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = ColorPicker::paletteWidth;
    idealHeight = itemHeight;
}

void PopupColorPicker::resized()
{
    // Whatever size the menu gives the item, the picker keeps its own, so swatches are never
    // stretched or cut.
    picker.setBounds (0, 0, ColorPicker::paletteWidth, itemHeight);
}

void PopupColorPicker::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A press on the palette ends the choice: the menu closes with this item.
    if (source == &picker)
        triggerMenuItem();
}
