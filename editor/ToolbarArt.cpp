/*
 * Paints the toolbar's icons and fields with plain JUCE shapes at fixed pixel positions. DrawIcon
 * looks up the width for a button id, fills the background, hands over to one small glyph function
 * and finishes with a divider on the 38 px icons. The other public drawing functions do the same
 * for items that carry state of their own, such as a toggle or a tempo. The glyph functions share
 * one palette and take the state as a number, from which glyphColour picks the shade. The slider
 * and lamp pictures are returned as constant SVG text instead of being painted.
 */
#include "editor/ToolbarArt.h"

namespace ToolbarArt
{
namespace
{
const juce::Colour background (0xff24192f), pressedBackground (0xff0d0318);
const juce::Colour glyphNormal (0xff79797a), glyphHover (0xffa188b9), glyphPressed (0xff67507e);
const juce::Colour accent (0xffd5bdef), divider (0xff67507e);

juce::Colour glyphColour (int state)
{
    // State 3 has no colour of its own and falls to the normal one; DrawIcon does the dimming for
    // it.
    switch (state)
    {
        case 1:  return glyphHover;
        case 2:  return glyphPressed;
        default: return glyphNormal;
    }
}

void fillBackground (juce::Graphics& g, int width, int state)
{
    // The fill is opaque and covers the full height, so it has to come before the glyph. Hover
    // keeps the normal background and only the pressed state darkens it.
    g.setColour (state == 2 ? pressedBackground : background);
    g.fillRect (0, 0, width, height);
}

void drawDivider (juce::Graphics& g, int width)
{
    g.setColour (divider);
    // The divider takes the last pixel column: x = 37 for a width of 38.
    g.fillRect (width - 1, 0, 1, height);
}

// A small down chevron under a glyph: the item opens a menu or a popup.
void drawChevron (juce::Graphics& g, float cx, juce::Colour colour)
{
    juce::Path p;
    // The chevron occupies y 29 to 32, so a glyph that uses it has to end above 29. The quality
    // disc, for example, ends at 25.
    p.startNewSubPath (cx - 3.0f, 29.0f);
    p.lineTo (cx, 32.0f);
    p.lineTo (cx + 3.0f, 29.0f);
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.5f));
}

void drawWord (juce::Graphics& g, const juce::String& word, juce::Rectangle<float> area, float size, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (size, juce::Font::bold));
    g.drawText (word, area, juce::Justification::centred, false);
}

void drawBubble (juce::Graphics& g, int width, const juce::String& word, int state)
{
    const auto c = glyphColour (state);
    // The bubble follows the icon's width: at 70 it runs from x 4 to 65. The corner radius of 9.5
    // is half its height of 19, which makes the ends fully round.
    const auto bubble = juce::Rectangle<float> (4.0f, 9.0f, (float) width - 9.0f, 19.0f);
    g.setColour (c);
    g.drawRoundedRectangle (bubble, 9.5f, 1.5f);

    if (state == 2)
    {
        g.setColour (accent.withAlpha (0.25f));
        // The tint is inset by the outline's thickness so that it stays within the outline, and
        // the word is drawn after it to remain on top.
        g.fillRoundedRectangle (bubble.reduced (1.5f), 8.0f);
    }

    drawWord (g, word, bubble, 11.0f, state == 2 ? accent : c);
}

void drawArrow (juce::Graphics& g, bool left, int state)
{
    const auto c = glyphColour (state);
    // The field spans x 1 to 26 of the 27 px icon, leaving one free column on each side. Its
    // centre, 13.5 by 18.5, is the point about which the two triangles mirror each other.
    const auto field = juce::Rectangle<float> (1.0f, 9.0f, 25.0f, 19.0f);
    g.setColour (c.withAlpha (0.35f));
    g.fillRoundedRectangle (field, 3.0f);
    juce::Path p;
    const float cx = field.getCentreX(), cy = field.getCentreY();
    if (left)
        p.addTriangle (cx - 5.0f, cy, cx + 4.0f, cy - 5.0f, cx + 4.0f, cy + 5.0f);
    else
        p.addTriangle (cx + 5.0f, cy, cx - 4.0f, cy - 5.0f, cx - 4.0f, cy + 5.0f);
    g.setColour (state == 2 ? accent : c);
    g.fillPath (p);
}

void drawUndoRedo (juce::Graphics& g, bool redo, int state)
{
    const auto c = glyphColour (state);
    juce::Path arc;
    // JUCE measures these angles clockwise from twelve o'clock in radians. Redo runs from -1.9 to
    // 1.6, ending just past three o'clock (about 1.57); undo is the mirror image and ends near
    // nine o'clock.
    arc.addCentredArc (19.0f, 20.0f, 7.0f, 7.0f, 0.0f, redo ? -1.9f : 1.9f, redo ? 1.6f : -1.6f, true);
    g.setColour (c);
    g.strokePath (arc, juce::PathStrokeType (2.0f));
    // The head sits where the arc ends: centre 19 plus or minus the radius 7 gives 26 or 12. A
    // change of the arc's centre or radius must be carried over here.
    const float tipX = redo ? 26.0f : 12.0f;
    juce::Path head;
    head.addTriangle (tipX - 4.0f, 16.0f, tipX + 4.0f, 16.0f, tipX, 21.0f);
    g.fillPath (head);
}

void drawSettings (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    g.setColour (c);
    const float cx = 19.0f, cy = 18.5f;

    for (int i = 0; i < 8; ++i)
    {
        // Eight teeth at steps of a quarter of pi, that is 45 degrees, make the full turn.
        const float a = (float) i * juce::MathConstants<float>::pi / 4.0f;
        juce::Path tooth;
        // The tooth is built around the origin, so the rotation turns it about the wheel's centre
        // before the translation moves it into place. It covers radius 5 to 9 and overlaps the
        // ring, which covers 4.5 to 7.5, so no gap shows between them.
        tooth.addRectangle (-2.0f, -9.0f, 4.0f, 4.0f);
        g.fillPath (tooth, juce::AffineTransform::rotation (a).translated (cx, cy));
    }

    g.drawEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 3.0f);
}

void drawZoom (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    g.setColour (c);
    g.drawEllipse (12.0f, 8.0f, 13.0f, 13.0f, 1.8f);
    g.drawLine (23.5f, 19.5f, 27.0f, 23.0f, 2.5f);
    // The two strokes of the plus sign cross at the lens centre, 18.5 by 14.5.
    g.drawLine (15.0f, 14.5f, 22.0f, 14.5f, 1.5f);
    g.drawLine (18.5f, 11.0f, 18.5f, 18.0f, 1.5f);
    drawChevron (g, 19.0f, c);
}

void drawQuality (juce::Graphics& g, int state, bool highlight)
{
    const auto c = glyphColour (state);
    const auto disc = juce::Rectangle<float> (9.5f, 6.0f, 19.0f, 19.0f);
    // Yellow replaces only the normal shade; hover and pressed keep theirs, so the button still
    // answers the mouse while highlighted. A disabled icon arrives here as state 0 and may be
    // yellow too, under the dimming.
    g.setColour (highlight && state == 0 ? juce::Colour (0xfff4f965) : c);
    g.fillEllipse (disc);
    // The letter takes the background colour, so it looks cut out of the disc.
    drawWord (g, "Q", disc, 13.0f, background);
    drawChevron (g, 19.0f, c);
}

void drawMidi (juce::Graphics& g, int state)
{
    drawWord (g, "MIDI", { 0.0f, 7.0f, 38.0f, 16.0f }, 11.0f, state == 2 ? accent : glyphColour (state));
}

void drawMpe (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    g.setColour (c);
    g.drawRoundedRectangle (6.0f, 11.0f, 26.0f, 15.0f, 3.0f, 1.5f);
    drawWord (g, "MPE", { 6.0f, 11.0f, 26.0f, 15.0f }, 10.0f, state == 2 ? accent : c);
}

void drawTransparency (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            // Cells whose row and column add up to an even number are solid, the others faint,
            // which gives a chequerboard. Four cells of 3.5 px make a 14 px square from x 12 to
            // 26.
            g.setColour ((row + col) % 2 == 0 ? c : c.withAlpha (0.3f));
            g.fillRect (12.0f + 3.5f * (float) col, 8.0f + 3.5f * (float) row, 3.5f, 3.5f);
        }
    drawChevron (g, 19.0f, c);
}

void drawKeyboard (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    g.setColour (c);
    g.drawRoundedRectangle (7.0f, 11.0f, 24.0f, 15.0f, 2.0f, 1.5f);
    // The keys start at x 10, 14, 18, 22 and 26 and are 2.5 px wide, so the last ends at 28.5,
    // inside the frame's right edge at 31.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            g.fillRect (10.0f + 4.0f * (float) col, 14.0f + 4.0f * (float) row, 2.5f, 2.5f);
    g.fillRect (13.0f, 22.0f, 12.0f, 2.0f);
}

void drawPanic (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    juce::Path triangle;
    triangle.addTriangle (19.0f, 8.0f, 30.0f, 28.0f, 8.0f, 28.0f);
    g.setColour (c);
    g.strokePath (triangle, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved));
    g.fillRect (18.0f, 14.0f, 2.0f, 8.0f);
    g.fillRect (18.0f, 24.0f, 2.0f, 2.0f);
}

void drawHelp (juce::Graphics& g, int state)
{
    const auto c = glyphColour (state);
    const auto disc = juce::Rectangle<float> (9.5f, 9.0f, 19.0f, 19.0f);
    g.setColour (c);
    g.drawEllipse (disc, 1.5f);
    drawWord (g, "?", disc, 14.0f, state == 2 ? accent : c);
}

void drawUpdate (juce::Graphics& g, int state)
{
    const auto red = juce::Colour (state == 2 ? 0xff990000 : 0xffff1a1a);
    const auto area = juce::Rectangle<float> (3.0f, 8.0f, 125.0f, 21.0f);
    // The outline spans x 3 to 128 of the 131 px icon. Its first 21 px, as wide as it is high,
    // form the red square, and the text is centred in what remains.
    g.setColour (red);
    g.fillRoundedRectangle (area.withWidth (21.0f), 4.0f);
    drawWord (g, "!", area.withWidth (21.0f), 14.0f, juce::Colours::white);
    g.setColour (glyphColour (state));
    g.drawRoundedRectangle (area, 4.0f, 1.5f);
    drawWord (g, "UPDATE AVAILABLE", area.withTrimmedLeft (21.0f), 10.0f, state == 2 ? accent : glyphColour (state));
}

// The load item's folder with a blue arrow (normal state only).
void drawFolder (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffd9b45a));
    g.fillRoundedRectangle (8.0f, 11.0f, 10.0f, 5.0f, 1.5f);
    g.fillRoundedRectangle (8.0f, 13.0f, 23.0f, 15.0f, 2.0f);
    juce::Path arrow;
    arrow.startNewSubPath (20.0f, 25.0f);
    // The shaft ends at y 17, one pixel inside the head, whose base lies at 18, so the two join
    // without a gap.
    arrow.lineTo (20.0f, 17.0f);
    g.setColour (juce::Colour (0xff2a7bde));
    g.strokePath (arrow, juce::PathStrokeType (2.5f));
    juce::Path head;
    head.addTriangle (15.5f, 18.0f, 24.5f, 18.0f, 20.0f, 12.5f);
    g.fillPath (head);
}
} // namespace

// CustomToolbarButton takes its item width from this table too, so the layout and the drawing
// agree. A new icon needs a width here and a case in DrawIcon: without the width nothing is drawn,
// and without the case the folder appears.
int IconWidth (int itemId) noexcept
{
    switch (itemId)
    {
        case 3: return 70;
        case 4: case 25: case 26: return 39;
        case 5: return 64;
        case 7: case 8: return 27;
        case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 17: case 20: case 21: case 23: return 38;
        case 24: return 131;
        default: return 0;
    }
}

void DrawIcon (juce::Graphics& g, int itemId, int state, bool highlight)
{
    const auto width = IconWidth (itemId);

    if (width == 0)
        return;

    const bool disabled = state == 3;
    // The glyph functions never see state 3; they draw the normal picture, and the layer opened
    // below fades it.
    const int drawn = disabled ? 0 : state;

    // The load bitmap has only its normal picture.
    const bool folder = itemId == 4 || itemId == 25 || itemId == 26;

    juce::Graphics::ScopedSaveState save (g);

    // The layer fades background and glyph together as one picture. Fading each shape by itself
    // would let overlapping ones show through each other.
    if (disabled)
        g.beginTransparencyLayer (0.4f);

    fillBackground (g, width, folder ? 0 : drawn);

    switch (itemId)
    {
        case 3:  drawBubble (g, width, "NEW", drawn); break;
        case 5:  drawBubble (g, width, "SAVE", drawn); break;
        case 7:  drawArrow (g, true, drawn); break;
        case 8:  drawArrow (g, false, drawn); break;
        case 9:  drawUndoRedo (g, false, drawn); break;
        case 10: drawUndoRedo (g, true, drawn); break;
        case 11: drawSettings (g, drawn); break;
        case 12: drawZoom (g, drawn); break;
        case 13: drawQuality (g, drawn, highlight); break;
        case 14: drawMidi (g, drawn); break;
        case 15: drawMpe (g, drawn); break;
        case 17: drawTransparency (g, drawn); break;
        case 20: drawKeyboard (g, drawn); break;
        case 21: drawPanic (g, drawn); break;
        case 23: drawHelp (g, drawn); break;
        case 24: drawUpdate (g, drawn); break;
        // Ids without an icon have already returned, so only the three folder ids, 4, 25 and 26,
        // get here.
        default: drawFolder (g); break;
    }

    // The width decides: arrows (27), folders (39) and the wider word buttons get no divider.
    if (width == 38)
        drawDivider (g, width);

    // This must pair with the begin call above, under the same condition, and come before the
    // saved graphics state is restored.
    if (disabled)
        g.endTransparencyLayer();
}

void DrawCableToggle (juce::Graphics& g, bool on, int state)
{
    const int drawn = state == 3 ? 0 : state;
    fillBackground (g, 38, drawn);
    const auto disc = juce::Rectangle<float> (9.5f, 9.0f, 19.0f, 19.0f);
    // The disc shows on or off and, when on, looks the same in every state; the press is then seen
    // in the background and the cable.
    g.setColour (on ? glyphHover : glyphColour (drawn).withAlpha (0.6f));
    g.fillEllipse (disc);
    juce::Path cable;
    cable.startNewSubPath (13.0f, 22.0f);
    cable.cubicTo (15.0f, 12.0f, 23.0f, 26.0f, 25.0f, 15.0f);
    g.setColour (drawn == 2 ? accent : background);
    g.strokePath (cable, juce::PathStrokeType (2.0f));
    drawDivider (g, 38);
}

void DrawPresetDisplay (juce::Graphics& g, bool modified, int state)
{
    fillBackground (g, presetDisplayWidth, 0);
    const auto field = juce::Rectangle<float> (1.0f, 9.0f, 273.0f, 19.0f);
    // The strip around the field always keeps the normal background, so hover and press change
    // only the field and the pill.
    g.setColour (state == 2 ? juce::Colour (0xff3a2d48) : state == 1 ? glyphHover : glyphNormal);
    g.fillRoundedRectangle (field, 4.0f);

    if (modified)
    {
        // The pill covers x 222 to 267 and so stays within the field, which ends at 274.
        const auto pill = juce::Rectangle<float> (222.0f, 12.0f, 45.0f, 13.0f);
        const auto c = juce::Colour (state == 2 ? 0xffc747b2 : state == 1 ? 0xffe3a3d8 : 0xff999999);
        g.setColour (background);
        g.fillRoundedRectangle (pill, 6.5f);
        drawWord (g, "EDITED", pill, 9.0f, c);
    }
}

void DrawTempo (juce::Graphics& g, int state)
{
    fillBackground (g, tempoWidth, 0);
    // Only hover has its own shade here; a press draws like the normal state.
    const auto c = state == 1 ? glyphHover : glyphNormal;

    // The pill ends with the value field, which is its right half (x 71 to 124).
    const auto pill = juce::Rectangle<float> (2.0f, 8.5f, 122.0f, 19.0f);
    juce::Path outline;
    outline.addRoundedRectangle (pill, 9.5f);
    g.setColour (c);
    g.fillPath (outline);
    drawWord (g, "TEMPO", pill.withRight (71.0f), 11.0f, background);

    juce::Graphics::ScopedSaveState save (g);
    // The value field is a plain rectangle from x 71 to the pill's end, so it is clipped to the
    // outline to take on the round right end. The saved state lifts the clip again on return.
    g.reduceClipRegion (outline);
    g.setColour (juce::Colour (tempoFieldColour));
    g.fillRect (pill.withLeft (71.0f));
}

void DrawColourItemBackground (juce::Graphics& g, int state)
{
    fillBackground (g, 38, state);
    g.setColour (glyphColour (state));
    // The ring's centre lies at x 19, the same as the chevron's tip below it.
    g.drawEllipse (9.5f, 7.0f, 19.0f, 19.0f, 1.5f);
    drawChevron (g, 19.0f, glyphColour (state));
    drawDivider (g, 38);
}

const char* MidiLampSvg (bool on) noexcept
{
    // The arrays are static, so the returned pointer stays valid and unchanged after the call. The
    // two pictures differ only in the three fills inside the black frame.
    static const char off[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"27\" height=\"7\" viewBox=\"0 0 27 7\">"
        "<rect x=\"0\" y=\"0\" width=\"27\" height=\"7\" fill=\"#000000\"/>"
        "<rect x=\"1\" y=\"1\" width=\"25\" height=\"5\" fill=\"#79797a\"/>"
        "<rect x=\"1\" y=\"1\" width=\"25\" height=\"1\" fill=\"#999999\"/>"
        "<rect x=\"1\" y=\"5\" width=\"25\" height=\"1\" fill=\"#4d4e4e\"/></svg>";
    static const char lit[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"27\" height=\"7\" viewBox=\"0 0 27 7\">"
        "<rect x=\"0\" y=\"0\" width=\"27\" height=\"7\" fill=\"#000000\"/>"
        "<rect x=\"1\" y=\"1\" width=\"25\" height=\"5\" fill=\"#00ccff\"/>"
        "<rect x=\"1\" y=\"1\" width=\"25\" height=\"1\" fill=\"#93e5f9\"/>"
        "<rect x=\"1\" y=\"5\" width=\"25\" height=\"1\" fill=\"#0272aa\"/></svg>";
    return on ? lit : off;
}

const char* TransparencyTrackSvg() noexcept
{
    // The dark bar runs from x 11 to 110, with an end mark on either side of it.
    static const char track[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"121\" height=\"33\" viewBox=\"0 0 121 33\">"
        "<title>toolbar-transparent-slider-bar</title>"
        "<rect x=\"11\" y=\"14\" width=\"99\" height=\"5\" rx=\"1\" fill=\"#0d0318\" stroke=\"#4d4e4e\" stroke-width=\"0.5\"/>"
        "<rect x=\"9\" y=\"11\" width=\"1.5\" height=\"11\" fill=\"#d5bdef\"/>"
        "<rect x=\"110.5\" y=\"11\" width=\"1.5\" height=\"11\" fill=\"#d5bdef\"/></svg>";
    return track;
}

const char* TransparencyKnobSvg() noexcept
{
    // The circle sits in the middle of the 37 px height, at y 18.5, and its radius of 7 nearly
    // fills the 15 px width.
    static const char knob[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"15\" height=\"37\" viewBox=\"0 0 15 37\">"
        "<title>toolbar-transparent-knob</title>"
        "<circle cx=\"7.5\" cy=\"18.5\" r=\"7\" fill=\"#fff200\" stroke=\"#24192f\" stroke-width=\"0.5\"/></svg>";
    return knob;
}
} // namespace ToolbarArt
