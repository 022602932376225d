/*
 * Produces the panel's artwork in two forms: SVG text for controls and indicators, and pixels for
 * the panel background and the animated logo. Sizes come from PanelLayout and nearly all colours
 * from a Theme, so the drawings follow the layout that places them. The SVG functions keep no
 * state and do not depend on each other; each builds a whole document from its arguments, and
 * states of one part share their geometry where they are meant to overlap. DrawPanel paints back
 * to front, so its order matters, and it takes its still logo from DrawLogo, which also makes the
 * animation's frames.
 */
#include "PanelArt.h"

#include "demo-engine/PanelLayout.h"

namespace PanelArt
{
namespace
{
// Six digits without alpha; transparency goes into the separate opacity attributes.
juce::String Hex (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false);
}

juce::String Number (double value)
{
    return juce::String (value, 2);
}

juce::String SvgStart (int width, int height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width) + "\" height=\""
         + juce::String (height) + "\" viewBox=\"0 0 " + juce::String (width) + " " + juce::String (height) + "\">\n";
}

// A fill refers to the id as url(#id), so it has to be unique within one document. The coordinates
// 0 to 1 are fractions of the filled shape, so the gradient spans a shape of any height.
juce::String VerticalGradient (const char* id, juce::Colour top, juce::Colour bottom)
{
    return juce::String ("    <linearGradient id=\"") + id + "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
           "      <stop offset=\"0\" stop-color=\"" + Hex (top) + "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" + Hex (bottom) + "\"/>\n"
           "    </linearGradient>\n";
}

// A point at the angle (clockwise from twelve o'clock) on a circle.
juce::Point<double> OnCircle (double centre, double radius, double degrees)
{
    // SVG's y grows downwards, hence the minus before the cosine: 0 degrees gives (centre, centre
    // - radius) and 90 gives (centre + radius, centre). One centre serves both axes, so this suits
    // square art.
    const auto a = juce::degreesToRadians (degrees);
    return { centre + radius * std::sin (a), centre - radius * std::cos (a) };
}
} // namespace

// The colours are assigned by position, so this list, the one in GetLightTheme and the order of
// Theme's fields have to change together; a colour inserted in the middle shifts those after it.
// The theme is built on the first call, and the reference stays valid until the program ends.
const Theme& GetDarkTheme()
{
    static const Theme theme {
        juce::Colour (0xff2c3037), juce::Colour (0xff17191d), juce::Colour (0xff111316),
        juce::Colour (0xff23262c), juce::Colour (0xff3b414b), juce::Colour (0xff343a43),
        juce::Colour (0xffe0a040), juce::Colour (0xffe6e8ec), juce::Colour (0xffc3c8d0), juce::Colour (0xff8a93a3),
        juce::Colour (0xff4a505a),

        juce::Colour (0xff16181c), juce::Colour (0xff3b414b), juce::Colour (0xff5e6470), juce::Colour (0xff1d2026),
        juce::Colour (0xff6e7583), juce::Colour (0xff262a31), juce::Colour (0xff8a93a3), juce::Colour (0xfff2f2f2),

        juce::Colour (0xff0c0d10), juce::Colour (0xff3b414b), juce::Colour (0xff30353d), juce::Colour (0xff6a717d),
        juce::Colour (0xff2a2e35), juce::Colour (0xff7d8592), juce::Colour (0xff343941), juce::Colour (0xff0c0d10),
        juce::Colour (0xfff2f2f2),

        juce::Colour (0xff121418), juce::Colour (0xff3b414b), juce::Colour (0xff262a31), juce::Colour (0xff8a93a3),
        juce::Colour (0xff15171b),

        juce::Colour (0xff0e1013),
        juce::Colour (0xff3d434d), juce::Colour (0xff272b32), juce::Colour (0xff474e59), juce::Colour (0xff2e333b),
        juce::Colour (0xff1c1f24), juce::Colour (0xff121418), juce::Colour (0xff0c0d10)
    };

    return theme;
}

const Theme& GetLightTheme()
{
    static const Theme theme {
        juce::Colour (0xfff0f2f5), juce::Colour (0xffc9ced6), juce::Colour (0xffe2e5ea),
        juce::Colour (0xffe6e9ee), juce::Colour (0xff9aa2ad), juce::Colour (0xffbfc5ce),
        juce::Colour (0xff2f6fd0), juce::Colour (0xff1d2026), juce::Colour (0xff3a414c), juce::Colour (0xff6b7480),
        juce::Colour (0xffa7aeb8),

        juce::Colour (0xffd3d8df), juce::Colour (0xff9aa2ad), juce::Colour (0xffffffff), juce::Colour (0xffbcc2cb),
        juce::Colour (0xffffffff), juce::Colour (0xffd0d5dc), juce::Colour (0xff8a929d), juce::Colour (0xff2a2e35),

        juce::Colour (0xffaab1bb), juce::Colour (0xff9aa2ad), juce::Colour (0xffdfe3e8), juce::Colour (0xffffffff),
        juce::Colour (0xffc3c8d0), juce::Colour (0xffffffff), juce::Colour (0xffd5dae1), juce::Colour (0xff8a929d),
        juce::Colour (0xff2a2e35),

        juce::Colour (0xfff6f7f9), juce::Colour (0xff9aa2ad), juce::Colour (0xffdde1e7), juce::Colour (0xff5a6270),
        juce::Colour (0xffffffff),

        juce::Colour (0xfffafbfc),
        juce::Colour (0xffffffff), juce::Colour (0xffd7dce3), juce::Colour (0xffffffff), juce::Colour (0xffe4e8ed),
        juce::Colour (0xffc3c9d2), juce::Colour (0xffb4bbc5), juce::Colour (0xff8a929d)
    };

    return theme;
}

//==============================================================================
juce::String KnobBackSvg (const Theme& theme, bool hover)
{
    // The circles below are written with fixed coordinates around 32, so a different knobArtSize
    // would leave the drawing off centre.
    constexpr double centre = 32.0;

    auto svg = SvgStart (PanelLayout::knobArtSize, PanelLayout::knobArtSize);
    svg << "  <defs>\n"
           "    <radialGradient id=\"body\" cx=\"0.38\" cy=\"0.3\" r=\"0.8\">\n"
           "      <stop offset=\"0\" stop-color=\"" << Hex (hover ? theme.knobHoverLight : theme.knobBodyLight) << "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" << Hex (hover ? theme.knobHoverDark : theme.knobBodyDark) << "\"/>\n"
           "    </radialGradient>\n"
        << VerticalGradient ("skirt", theme.knobSkirt.brighter (0.15f), theme.knobSkirt.darker (0.2f))
        << "  </defs>\n";

    // A soft shadow, the ridged skirt, then the body.
    svg << "  <circle cx=\"32\" cy=\"33.5\" r=\"30\" fill=\"#000000\" fill-opacity=\"0.3\"/>\n"
           "  <circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"url(#skirt)\" stroke=\"" << Hex (theme.knobSkirtEdge)
        << "\" stroke-width=\"1\"/>\n";

    // Ridges, one every 10 degrees, lie between the body's radius of 23 and the skirt's of 30. For
    // i = 9 the angle is 90 degrees, and the line runs from (57.5, 32) to (61, 32).
    for (int i = 0; i < 36; ++i)
    {
        const auto inner = OnCircle (centre, 25.5, i * 10.0), outer = OnCircle (centre, 29.0, i * 10.0);
        svg << "  <line x1=\"" << Number (inner.x) << "\" y1=\"" << Number (inner.y) << "\" x2=\"" << Number (outer.x)
            << "\" y2=\"" << Number (outer.y) << "\" stroke=\"" << Hex (theme.knobRim)
            << "\" stroke-opacity=\"0.35\" stroke-width=\"1\"/>\n";
    }

    svg << "  <circle cx=\"32\" cy=\"32\" r=\"23\" fill=\"url(#body)\" stroke=\"" << Hex (theme.knobRim)
        << "\" stroke-opacity=\"0.5\" stroke-width=\"1\"/>\n"
           "</svg>\n";
    return svg;
}

// Holds just the pointer on a transparent ground, so it can lie over KnobBackSvg. It stands at
// twelve o'clock: 30.6 plus half the width of 2.8 is 32, the knob's axis, so turning the picture
// about that point moves the pointer around the body.
juce::String KnobTopSvg (const Theme& theme)
{
    auto svg = SvgStart (PanelLayout::knobArtSize, PanelLayout::knobArtSize);
    svg << "  <rect x=\"30.6\" y=\"10\" width=\"2.8\" height=\"14\" rx=\"1.4\" fill=\"" << Hex (theme.knobPointer) << "\"/>\n"
           "</svg>\n";
    return svg;
}

juce::String RingSvg (bool lit)
{
    constexpr double centre = PanelLayout::ringArtSize / 2.0;
    constexpr double radius = 28.5;

    // Taking off a full turn leaves the point where it is, since sine and cosine repeat every 360
    // degrees.
    const auto start = OnCircle (centre, radius, PanelLayout::knobStartDegrees - 360.0);
    const auto end = OnCircle (centre, radius, PanelLayout::knobEndDegrees);

    // From the start through the top to the end: the long way, clockwise.
    auto svg = SvgStart (PanelLayout::ringArtSize, PanelLayout::ringArtSize);
    // In the arc flags 0 1 1 the first 1 picks the longer of the two possible arcs and the second
    // the clockwise direction. That is right as long as the knob's range is more than half a turn.
    // Lit and unlit rings differ in stroke colour and opacity but not in shape, so one covers the
    // other exactly.
    svg << "  <path d=\"M " << Number (start.x) << " " << Number (start.y) << " A " << Number (radius) << " "
        << Number (radius) << " 0 1 1 " << Number (end.x) << " " << Number (end.y) << "\" fill=\"none\" stroke=\""
        << (lit ? "#F08A24" : "#8A93A3") << "\" stroke-opacity=\"" << (lit ? "1" : "0.4")
        << "\" stroke-width=\"3.5\" stroke-linecap=\"round\"/>\n"
           "</svg>\n";
    return svg;
}

juce::String SliderTrackSvg (const Theme& theme, bool lit)
{
    constexpr int w = PanelLayout::sliderArtWidth, h = PanelLayout::sliderArtHeight;
    constexpr int handle = PanelLayout::sliderHandleHeight;

    // The handle's centre travels from handle / 2 to h - handle / 2; the
    // stripe covers exactly that, the ticks mark tenths of it.
    auto svg = SvgStart (w, h);
    // With h = 120 and handle = 20, for example, top is 10 and travel is 100, so the ticks stand
    // at 10, 20 and so on up to 110.
    const double top = handle / 2.0, travel = h - handle;

    for (int i = 0; i <= 10; ++i)
    {
        const double y = top + travel * i / 10.0;
        // Ticks 0, 5 and 10 are the long ones, from x 3 to 9 and from 19 to 25.
        const double length = i % 5 == 0 ? 6.0 : 4.0;
        svg << "  <line x1=\"" << Number (9.0 - length) << "\" y1=\"" << Number (y) << "\" x2=\"9\" y2=\"" << Number (y)
            << "\" stroke=\"" << Hex (theme.sliderTicks) << "\" stroke-width=\"1\"/>\n"
            << "  <line x1=\"19\" y1=\"" << Number (y) << "\" x2=\"" << Number (19.0 + length) << "\" y2=\"" << Number (y)
            << "\" stroke=\"" << Hex (theme.sliderTicks) << "\" stroke-width=\"1\"/>\n";
    }

    // Slot and stripe are both centred on x 14, the slot reaching 3 units past the stripe at
    // either end. The stripe's colour is the sole difference between the lit and the unlit
    // picture, so one can be laid over part of the other without a seam.
    svg << "  <rect x=\"11\" y=\"" << Number (top - 3.0) << "\" width=\"6\" height=\"" << Number (travel + 6.0)
        << "\" rx=\"3\" fill=\"" << Hex (theme.sliderSlot) << "\"/>\n"
        << "  <rect x=\"12.5\" y=\"" << Number (top) << "\" width=\"3\" height=\"" << Number (travel)
        << "\" rx=\"1.5\" fill=\"" << Hex (lit ? theme.accent : theme.sliderDim) << "\"/>\n"
           "</svg>\n";
    return svg;
}

// The line across the cap is 1.5 high and starts 0.75 above the middle. It marks the handle's
// centre, the point whose travel SliderTrackSvg draws.
juce::String SliderHandleSvg (const Theme& theme, bool hover)
{
    constexpr int w = PanelLayout::sliderArtWidth, h = PanelLayout::sliderHandleHeight;

    auto svg = SvgStart (w, h);
    svg << "  <defs>\n"
        << VerticalGradient ("cap", hover ? theme.handleHoverLight : theme.handleLight,
                             hover ? theme.handleHoverDark : theme.handleDark)
        << "  </defs>\n"
           "  <rect x=\"1\" y=\"1\" width=\"" << (w - 2) << "\" height=\"" << (h - 2) << "\" rx=\"3\" fill=\"url(#cap)\" stroke=\""
        << Hex (theme.handleEdge) << "\" stroke-width=\"1\"/>\n"
           "  <rect x=\"4\" y=\"" << Number (h / 2.0 - 0.75) << "\" width=\"" << (w - 8) << "\" height=\"1.5\" fill=\""
        << Hex (theme.handleLine) << "\"/>\n"
           "</svg>\n";
    return svg;
}

// The position counts from 0, left to right, in the order of the pictures; a value outside 0 to 3
// leaves no segment lit. The sine's control points lie at -2 and 14, outside the box of 12, but
// the curve goes three quarters of the way to them from 6, so it just touches 0 and 12.
juce::String WaveformSwitchSvg (const Theme& theme, int position)
{
    // The waveforms in a 20 x 12 box: saw, square, triangle, sine.
    static const char* const pictures[] = {
        "M0 12 L10 0 L10 12 L20 0",
        "M0 12 L0 0 L10 0 L10 12 L20 12 L20 0",
        "M0 6 L5 0 L15 12 L20 6",
        "M0 6 C3 -2 7 -2 10 6 C13 14 17 14 20 6"
    };

    constexpr int w = PanelLayout::switchArtWidth, h = PanelLayout::switchArtHeight;
    // The segments start at x 3, 34, 65 and 96 with gaps of 2, and the last ends at 125, so an art
    // width of 128 gives equal insets. An icon 20 wide has 4.5 free on each side of its segment,
    // which puts the first at 7.5.
    constexpr double segmentWidth = 29.0, step = 31.0, inset = 3.0;

    auto svg = SvgStart (w, h);
    svg << "  <rect x=\"0.5\" y=\"0.5\" width=\"" << (w - 1) << "\" height=\"" << (h - 1) << "\" rx=\"6\" fill=\""
        << Hex (theme.switchFrame) << "\" stroke=\"" << Hex (theme.switchOutline) << "\" stroke-width=\"1\"/>\n";

    for (int i = 0; i < 4; ++i)
    {
        const double x = inset + step * i;
        const bool chosen = i == position;

        svg << "  <rect x=\"" << Number (x) << "\" y=\"" << Number (inset) << "\" width=\"" << Number (segmentWidth)
            << "\" height=\"" << Number (h - 2.0 * inset) << "\" rx=\"4\" fill=\""
            << Hex (chosen ? theme.accent : theme.switchSegment) << "\"/>\n"
            << "  <path transform=\"translate(" << Number (x + (segmentWidth - 20.0) / 2.0) << " " << Number ((h - 12.0) / 2.0)
            << ")\" d=\"" << pictures[i] << "\" fill=\"none\" stroke=\"" << Hex (chosen ? theme.switchIconOn : theme.switchIcon)
            << "\" stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    }

    svg << "</svg>\n";
    return svg;
}

//==============================================================================
juce::Image DrawPanel (const Theme& theme, int scale, const juce::Typeface::Ptr& typeface)
{
    using namespace PanelLayout;

    juce::Image image (juce::Image::RGB, width * scale, height * scale, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    const auto font = [&typeface] (float size, float kerning)
    {
        return juce::Font (typeface).withHeight (size).withExtraKerningFactor (kerning);
    };

    g.setGradientFill (juce::ColourGradient (theme.backgroundTop, 0.0f, 0.0f,
                                             theme.backgroundBottom, 0.0f, (float) height, false));
    g.fillAll();

    // The title bar: the name, what it is, an accent under the name, and
    // the recessed windows of the two displays (their labels draw the text).
    const int barHeight = titleBarHeight;
    g.setColour (theme.titleBar.withAlpha (0.55f));
    g.fillRect (0, 0, width, barHeight);
    g.setColour (theme.sectionOutline);
    g.fillRect (0, barHeight, width, 1);

    g.setColour (theme.title);
    g.setFont (font (21.0f, 0.18f));
    g.drawText ("HALDEN", 16, 6, 120, 26, juce::Justification::centredLeft, false);
    g.setColour (theme.accent);
    g.fillRect (17, 32, 30, 2);

    g.setColour (theme.dimText);
    g.setFont (font (10.5f, 0.12f));
    g.drawText ("DEMO SYNTHESIZER", 126, 10, 200, 20, juce::Justification::centredLeft, false);

    // These windows are painted before the sections, whose fill is opaque, so they suit controls
    // outside the sections; displays that lie on a section get their window from the later
    // displayWindows loop.
    for (const auto& control : controls)
    {
        if (control.kind != Kind::label && control.kind != Kind::numberEditor)
            continue;

        const auto window = juce::Rectangle<int> (control.box.x, control.box.y, control.box.width, control.box.height)
                                .toFloat()
                                .expanded ((float) displayInset);
        g.setColour (theme.displayBack);
        g.fillRoundedRectangle (window, 3.0f);
        g.setColour (theme.sectionOutline);
        // Pulled in by half the line's width, so the outline lies within the window and not across
        // its edge.
        g.drawRoundedRectangle (window.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRect (window.getX() + 2.0f, window.getY() + 1.0f, window.getWidth() - 4.0f, 1.0f);
    }

    // Screws in the corners.
    for (const auto& p : { juce::Point<float> (6.0f, 6.0f), juce::Point<float> ((float) width - 6.0f, 6.0f),
                           juce::Point<float> (6.0f, (float) height - 6.0f),
                           juce::Point<float> ((float) width - 6.0f, (float) height - 6.0f) })
    {
        g.setColour (theme.screw);
        g.fillEllipse (p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);
        g.setColour (theme.backgroundBottom);
        g.drawLine (p.x - 2.0f, p.y, p.x + 2.0f, p.y, 1.0f);
    }

    // The sections: a recessed frame, the title and a rule under it.
    for (const auto& section : sections)
    {
        const auto area = juce::Rectangle<int> (section.box.x, section.box.y, section.box.width, section.box.height).toFloat();

        // The gradient's ends are panel coordinates, not fractions of the shape as in the SVG art,
        // so they are taken afresh from each section's area.
        g.setGradientFill (juce::ColourGradient (theme.section.brighter (0.04f), 0.0f, area.getY(),
                                                 theme.section.darker (0.06f), 0.0f, area.getBottom(), false));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (theme.sectionOutline);
        g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);

        g.setColour (theme.accent);
        g.setFont (font (11.0f, 0.16f));
        g.drawText (section.title, section.box.x + 10, section.box.y + sectionTitleOffset, section.box.width - 20,
                    sectionTitleHeight, juce::Justification::centredLeft, false);

        g.setColour (theme.rule);
        g.fillRect (section.box.x + 10, section.box.y + sectionRuleOffset, section.box.width - 20, 1);
    }

    // Over the sections: the displays' windows (the shapes the engine makes
    // outline them again) and the light's round bezel.
    for (const auto& box : displayWindows)
    {
        const auto window = juce::Rectangle<int> (box.x, box.y, box.width, box.height).toFloat();
        g.setColour (theme.displayBack);
        g.fillRoundedRectangle (window, 4.0f);
        g.setColour (theme.sectionOutline);
        g.drawRoundedRectangle (window.reduced (0.5f), 4.0f, 1.0f);
    }

    {
        const auto bezel = juce::Rectangle<int> (ledWindow.x, ledWindow.y, ledWindow.width, ledWindow.height).toFloat();
        g.setColour (theme.displayBack);
        g.fillEllipse (bezel);
        g.setColour (theme.sectionOutline);
        g.drawEllipse (bezel.reduced (0.5f), 1.0f);
    }

    // The logo's middle frame, still: the animation plays over it.
    for (const auto& display : displays)
    {
        if (display.kind != DisplayKind::animation)
            continue;

        const auto logo = DrawLogo (theme);
        const auto& frame = logo.frames[(size_t) logoFrames / 2];

        // The frame holds palette indices row by row, so pixel (x, y) is entry y * logoWidth + x.
        // Each is painted as a square of one panel unit, which becomes scale by scale bitmap
        // pixels, so the still lines up with an animation shown at logoWidth by logoHeight units.
        for (int y = 0; y < logoHeight; ++y)
        {
            for (int x = 0; x < logoWidth; ++x)
            {
                g.setColour (logo.palette[frame[(size_t) (y * logoWidth + x)]]);
                g.fillRect (display.box.x + x, display.box.y + y, 1, 1);
            }
        }
    }

    // The captions, centred under their controls, on their row's line.
    g.setColour (theme.text);
    g.setFont (font (10.0f, 0.1f));

    for (const auto& control : controls)
    {
        if (control.label == nullptr)
            continue;

        // A control whose top lies above the lower edge of the first section counts as upper row,
        // which needs sections[0] to belong to that row. Captions of one row share a line whatever
        // the height of their controls.
        const int top = control.box.y < sections[0].box.GetBottom() ? labelTop : secondRowLabelTop;
        g.drawText (control.label, control.box.GetCentreX() - 40, top, 80, labelHeight,
                    juce::Justification::centred, false);
    }

    // The separators the engine draws as lines, drawn here as well.
    g.setColour (theme.rule);

    for (const auto& display : displays)
        if (display.kind == DisplayKind::line)
            g.drawLine ((float) display.box.x, (float) display.box.y, (float) display.box.GetRight(),
                        (float) display.box.GetBottom(), 1.0f);

    // The rule colour has to be replaced before text is drawn; the font is still the one set for
    // the control captions.
    g.setColour (theme.text);

    for (const auto& display : displays)
        if (display.caption != nullptr)
            g.drawText (display.caption, display.box.GetCentreX() - 40, display.captionTop, 80, labelHeight,
                        juce::Justification::centred, false);

    return image;
}
} // namespace PanelArt

namespace PanelArt
{
juce::String ButtonSvg (const Theme& theme, ButtonFace face)
{
    constexpr int w = PanelLayout::buttonArtWidth, h = PanelLayout::buttonArtHeight;

    // Raised while up (light from above), sunk while pressed; the toggle's
    // on face is lit in the accent colour, like a lamp in the key.
    juce::Colour top = theme.buttonTop, bottom = theme.buttonBottom;

    switch (face)
    {
        case ButtonFace::hover:   top = theme.buttonHoverTop; bottom = theme.buttonHoverBottom; break;
        case ButtonFace::pushed:  top = theme.buttonPushedTop; bottom = theme.buttonPushedBottom; break;
        case ButtonFace::on:      top = theme.accent.brighter (0.25f); bottom = theme.accent.darker (0.15f); break;
        case ButtonFace::onHover: top = theme.accent.brighter (0.45f); bottom = theme.accent; break;
        case ButtonFace::up:
        default:                  break;
    }

    // The pushed face alone counts as sunk: it moves down one unit, from y 1 to y 2 at the same
    // height, and loses its shadow and highlight. The two lit faces stay raised, so a toggle that
    // is on differs by colour and not by position.
    const bool sunk = face == ButtonFace::pushed;

    auto svg = SvgStart (w, h);
    svg << "  <defs>\n" << VerticalGradient ("face", top, bottom) << "  </defs>\n";

    if (! sunk)
        svg << "  <rect x=\"1\" y=\"2\" width=\"" << (w - 2) << "\" height=\"" << (h - 2)
            << "\" rx=\"4\" fill=\"#000000\" fill-opacity=\"0.3\"/>\n";

    svg << "  <rect x=\"1\" y=\"" << (sunk ? 2 : 1) << "\" width=\"" << (w - 2) << "\" height=\"" << (h - 3)
        << "\" rx=\"4\" fill=\"url(#face)\" stroke=\"" << Hex (theme.buttonEdge) << "\" stroke-width=\"1\"/>\n";

    if (! sunk)
        svg << "  <rect x=\"4\" y=\"2\" width=\"" << (w - 8) << "\" height=\"1\" fill=\"#ffffff\" fill-opacity=\"0.12\"/>\n";

    svg << "</svg>\n";
    return svg;
}
} // namespace PanelArt

namespace PanelArt
{
namespace
{
// Gives the same text as Hex above. The unnamed namespaces inside PanelArt are one and the same
// within a source file, so a second function of that signature needs another name. Num and Start
// likewise repeat Number and SvgStart, and a change of format has to be made in both sets.
juce::String Hex2 (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false);
}

juce::String Num (double value)
{
    return juce::String (value, 2);
}

juce::String Start (int width, int height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width) + "\" height=\""
         + juce::String (height) + "\" viewBox=\"0 0 " + juce::String (width) + " " + juce::String (height) + "\">\n";
}

// The lit colour of the displays: the accent, brightened.
juce::Colour Lit (const Theme& theme)
{
    return theme.accent.brighter (0.2f);
}
} // namespace

juce::String LedSvg (const Theme& theme, int level)
{
    constexpr int size = PanelLayout::ledArtSize;
    // Levels outside 0 to 3 are clamped, so amount is 0, 1/3, 2/3 or 1 and the blends stay between
    // the unlit and the lit colours. At level 1 the highlight's opacity is 0.15 + 0.35 / 3,
    // written as 0.27.
    const float amount = juce::jlimit (0, 3, level) / 3.0f;
    const auto off = theme.switchSegment;
    const auto core = off.interpolatedWith (Lit (theme), amount);
    const auto rim = off.darker (0.4f).interpolatedWith (theme.accent.darker (0.3f), amount);

    auto svg = Start (size, size);
    svg << "  <defs>\n"
           "    <radialGradient id=\"lamp\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">\n"
           "      <stop offset=\"0\" stop-color=\"" << Hex2 (core.brighter (0.6f * amount + 0.1f)) << "\"/>\n"
           "      <stop offset=\"1\" stop-color=\"" << Hex2 (core) << "\"/>\n"
           "    </radialGradient>\n"
           "  </defs>\n"
           "  <circle cx=\"7\" cy=\"7\" r=\"6.5\" fill=\"" << Hex2 (rim) << "\"/>\n"
           "  <circle cx=\"7\" cy=\"7\" r=\"5.2\" fill=\"url(#lamp)\"/>\n"
           "  <circle cx=\"5.5\" cy=\"5.2\" r=\"1.4\" fill=\"#ffffff\" fill-opacity=\"" << Num (0.15 + 0.35 * amount) << "\"/>\n"
           "</svg>\n";
    return svg;
}

juce::String CounterBackSvg (const Theme& theme)
{
    constexpr int w = PanelLayout::counterBackWidth, h = PanelLayout::counterBackHeight;

    auto svg = Start (w, h);
    svg << "  <rect x=\"0.5\" y=\"0.5\" width=\"" << (w - 1) << "\" height=\"" << (h - 1) << "\" rx=\"3\" fill=\""
        << Hex2 (theme.displayBack) << "\" stroke=\"" << Hex2 (theme.sectionOutline) << "\" stroke-width=\"1\"/>\n"
           "</svg>\n";
    return svg;
}

juce::String CounterDigitSvg (const Theme& theme, int digit)
{
    constexpr int w = PanelLayout::counterDigitWidth, h = PanelLayout::counterDigitHeight;

    // The segments a, b, c, d, e, f, g (top, top right, bottom right,
    // bottom, bottom left, top left, middle) as rectangles.
    struct Segment
    {
        double x, y, width, height;
    };

    // The order here is the bit order of masks, so the two tables have to change together. The
    // coordinates are fixed and reach to x 17 and y 18.5, which counterDigitWidth and
    // counterDigitHeight have to leave room for.
    static const Segment segments[] = {
        { 7.0, 1.5, 8.0, 2.0 }, { 15.0, 3.0, 2.0, 6.5 }, { 15.0, 10.5, 2.0, 6.5 }, { 7.0, 16.5, 8.0, 2.0 },
        { 5.0, 10.5, 2.0, 6.5 }, { 5.0, 3.0, 2.0, 6.5 }, { 7.0, 9.0, 8.0, 2.0 }
    };

    // Bit n lights segment n.
    static const int masks[] = { 0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f };
    // Digit 4 takes 0x66, bits 1, 2, 5 and 6: both right segments, the top left and the middle. A
    // digit outside 0 to 9 gives 0, a place with its seven segments drawn unlit.
    const int mask = digit >= 0 && digit <= 9 ? masks[digit] : 0;

    auto svg = Start (w, h);

    for (int i = 0; i < 7; ++i)
    {
        const bool on = (mask & (1 << i)) != 0;
        const auto& s = segments[i];
        svg << "  <rect x=\"" << Num (s.x) << "\" y=\"" << Num (s.y) << "\" width=\"" << Num (s.width) << "\" height=\""
            << Num (s.height) << "\" rx=\"1\" fill=\"" << Hex2 (on ? Lit (theme) : theme.switchSegment) << "\"/>\n";
    }

    svg << "</svg>\n";
    return svg;
}

juce::String BarMeterSvg (const Theme& theme, bool lit)
{
    constexpr int w = PanelLayout::barMeterArtWidth, h = PanelLayout::barMeterArtHeight;
    constexpr int count = PanelLayout::barMeterSegments;
    constexpr double margin = 2.0, step = (h - 2.0 * margin) / count;

    auto svg = Start (w, h);

    // The unlit picture brings the background and the lit one leaves it transparent, so the lit
    // segments can lie over the unlit picture.
    if (! lit)
        svg << "  <rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h << "\" rx=\"3\" fill=\""
            << Hex2 (theme.displayBack) << "\"/>\n";

    // From the bottom: green, then the accent, the top two red.
    for (int i = 0; i < count; ++i)
    {
        // A segment leaves 0.75 of its step free above and below. With h = 124 and 12 segments,
        // step is 10 and segment 0 runs from y 112.75 to 121.25; segments 0 to 6 are then green, 7
        // to 9 take the accent and 10 and 11 are red.
        const double y = h - margin - (i + 1) * step + 0.75;
        const auto colour = i >= count - 2 ? juce::Colour (0xffe5484d)
                          : i >= count - 5 ? theme.accent
                                           : juce::Colour (0xff4cc38a);
        svg << "  <rect x=\"3\" y=\"" << Num (y) << "\" width=\"" << (w - 6) << "\" height=\"" << Num (step - 1.5)
            << "\" rx=\"1\" fill=\"" << Hex2 (lit ? colour : theme.switchSegment) << "\"/>\n";
    }

    svg << "</svg>\n";
    return svg;
}

juce::String NeedleFaceSvg (const Theme& theme)
{
    constexpr int w = PanelLayout::needleArtWidth, h = PanelLayout::needleArtHeight;

    // The needle turns about a point 0.2 heights below the face, its length
    // the face's height; the scale lies just inside its tip.
    const double cx = w / 2, cy = 1.2 * h, radius = h - 10.0;

    // Angles count clockwise from straight up as in OnCircle, but about a pivot below the picture.
    // For h = 100 the pivot is at y 120 and the radius is 90, so a point at 0 degrees on the scale
    // has y 30.
    const auto at = [&] (double degrees, double r)
    {
        const auto a = juce::degreesToRadians (degrees);
        return juce::Point<double> (cx + r * std::sin (a), cy - r * std::cos (a));
    };

    auto svg = Start (w, h);
    svg << "  <rect x=\"0.5\" y=\"0.5\" width=\"" << (w - 1) << "\" height=\"" << (h - 1) << "\" rx=\"4\" fill=\""
        << Hex2 (theme.displayBack) << "\"/>\n";

    const double start = PanelLayout::needleStartDegrees, end = PanelLayout::needleEndDegrees;
    const auto from = at (start, radius), to = at (end, radius), red = at (end - 14.0, radius);

    // The flags 0 0 1 ask for the shorter arc, clockwise, which fits while the needle's range is
    // less than half a turn. The red arc covers the last 14 degrees and comes second, so it lies
    // over the thin one.
    svg << "  <path d=\"M " << Num (from.x) << " " << Num (from.y) << " A " << Num (radius) << " " << Num (radius)
        << " 0 0 1 " << Num (to.x) << " " << Num (to.y) << "\" fill=\"none\" stroke=\"" << Hex2 (theme.dimText)
        << "\" stroke-width=\"1.2\"/>\n"
        << "  <path d=\"M " << Num (red.x) << " " << Num (red.y) << " A " << Num (radius) << " " << Num (radius)
        << " 0 0 1 " << Num (to.x) << " " << Num (to.y) << "\" fill=\"none\" stroke=\"#e5484d\" stroke-width=\"3\"/>\n";

    for (int i = 0; i <= 10; ++i)
    {
        const double degrees = start + (end - start) * i / 10.0;
        // Marks grow inwards from the arc, 7 units at both ends and in the middle, 4 in between.
        const auto inner = at (degrees, radius - (i % 5 == 0 ? 7.0 : 4.0)), outer = at (degrees, radius);
        svg << "  <line x1=\"" << Num (inner.x) << "\" y1=\"" << Num (inner.y) << "\" x2=\"" << Num (outer.x)
            << "\" y2=\"" << Num (outer.y) << "\" stroke=\"" << Hex2 (theme.text) << "\" stroke-width=\"1\"/>\n";
    }

    svg << "</svg>\n";
    return svg;
}

// Eight hex digits with alpha first, in contrast to the six of Hex2. It is the Lit colour, so a
// needle drawn with it matches the counter digits.
juce::String NeedleColourText (const Theme& theme)
{
    return Lit (theme).toDisplayString (true).toUpperCase();
}

// Draws each frame as a grey strength picture and reduces it to sixteen steps, so colour lives in
// the palette alone and both themes give the same indices. The frames hold one index per pixel,
// row by row, the layout GifWriter::WriteAnimation asks for.
LogoFrames DrawLogo (const Theme& theme)
{
    constexpr int w = PanelLayout::logoWidth, h = PanelLayout::logoHeight, count = PanelLayout::logoFrames;
    constexpr int shades = 16;

    LogoFrames logo;

    // Index 0 the window, then the accent in growing strength.
    for (int i = 0; i < shades; ++i)
        logo.palette.push_back (theme.displayBack.interpolatedWith (Lit (theme), (float) i / (shades - 1)));

    for (int frame = 0; frame < count; ++frame)
    {
        // The strength of each pixel, drawn in white on black.
        juce::Image mask (juce::Image::RGB, w, h, true, juce::SoftwareImageType());

        {
            juce::Graphics g (mask);
            // The swing grows evenly from 0.25 in the first frame to 0.95 in the last; dividing by
            // count - 1 needs at least two frames. Even the widest wave stays more than 3 units
            // from the top and bottom, which leaves room for the 2 units the broad stroke reaches
            // beyond the path.
            const float swing = 0.25f + 0.7f * (float) frame / (count - 1);
            const float centre = h / 2.0f, amplitude = swing * (h / 2.0f - 3.0f);

            juce::Path wave;

            // Runs to w inclusive, one past the last pixel, so the wave reaches the right edge.
            for (int x = 0; x <= w; ++x)
            {
                // Two cycles of a wave with its octave, fading in and out at the ends.
                const float t = (float) x / w;
                const float envelope = std::sin (juce::MathConstants<float>::pi * t);
                const float value = std::sin (4.0f * juce::MathConstants<float>::pi * t)
                                  + 0.35f * std::sin (8.0f * juce::MathConstants<float>::pi * t);
                // The sine and its octave add up to 1.35 at most, so dividing by that keeps y
                // within amplitude of the centre. The envelope is 0 at both ends, where the wave
                // meets the centre line.
                const float y = centre - amplitude * envelope * value / 1.35f;

                if (x == 0)
                    wave.startNewSubPath ((float) x, y);
                else
                    wave.lineTo ((float) x, y);
            }

            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.fillRect (4, (int) centre, w - 8, 1);
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.strokePath (wave, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (juce::Colours::white);
            g.strokePath (wave, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // The Graphics object is gone by now, so drawing on the mask has ended before its pixels
        // are read.
        std::vector<juce::uint8> pixels ((size_t) (w * h));

        // Brightness 0 to 1 becomes index 0 to 15. Where the centre line shows alone, white at a
        // quarter strength on black, the product is about 3.8 and the index 4.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[(size_t) (y * w + x)] = (juce::uint8) juce::jlimit (0, shades - 1,
                                                                           juce::roundToInt (mask.getPixelAt (x, y).getBrightness() * (shades - 1)));

        logo.frames.push_back (std::move (pixels));
    }

    return logo;
}
} // namespace PanelArt
