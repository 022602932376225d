#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The demo engine's panel art, drawn here: SVG texts for the controls and
    the panel background as a picture. Everything follows the panel layout
    the engine uses (demo-engine/PanelLayout.h), in one of two themes.

    The SVGs keep to what JUCE's SVG reader draws: circles, rectangles, paths
    with straight lines, arcs and curves, and linear and radial gradients.
    Each has a view box of the art's own size, which the widgets scale to the
    control. */
namespace PanelArt
{
/** The colours of one theme. */
struct Theme
{
    juce::Colour backgroundTop, backgroundBottom, titleBar;
    juce::Colour section, sectionOutline, rule;
    juce::Colour accent, title, text, dimText, screw;

    juce::Colour knobSkirt, knobSkirtEdge, knobBodyLight, knobBodyDark, knobHoverLight, knobHoverDark,
                 knobRim, knobPointer;

    juce::Colour sliderSlot, sliderTicks, sliderDim, handleLight, handleDark, handleHoverLight,
                 handleHoverDark, handleEdge, handleLine;

    juce::Colour switchFrame, switchOutline, switchSegment, switchIcon, switchIconOn;

    juce::Colour displayBack;

    juce::Colour buttonTop, buttonBottom, buttonHoverTop, buttonHoverBottom, buttonPushedTop, buttonPushedBottom,
                 buttonEdge;
};

const Theme& GetDarkTheme();
const Theme& GetLightTheme();

/** The knob's fixed back (body and skirt) and its pointer (drawn pointing up;
    the knob turns it), in a 64-pixel box. */
juce::String KnobBackSvg (const Theme& theme, bool hover);
juce::String KnobTopSvg (const Theme& theme);

/** The value ring, in a 64-pixel box: the track (lit false) or the lit arc,
    both along the knobs' travel. The same for both themes. */
juce::String RingSvg (bool lit);

/** The drive slider's track, lit (the level below the handle) or dim (above
    it), and its handle. */
juce::String SliderTrackSvg (const Theme& theme, bool lit);
juce::String SliderHandleSvg (const Theme& theme, bool hover);

/** The waveform switch at one of its four positions: a row of four segments
    with the waveforms' pictures, the chosen one lit. */
juce::String WaveformSwitchSvg (const Theme& theme, int position);

/** A face of the buttons and toggles: up, up under the pointer, pressed;
    a toggle's on face, and on under the pointer. */
enum class ButtonFace
{
    up,
    hover,
    pushed,
    on,
    onHover
};

/** A button or toggle face in its art box (the text is the widget's). */
juce::String ButtonSvg (const Theme& theme, ButtonFace face);

/** The MIDI light: off, two partly lit levels (1, 2 of 3) and fully on
    (level 3), in its art box. */
juce::String LedSvg (const Theme& theme, int level);

/** The voice counter: its back (the window behind both cells), a cell
    with nothing lit (digit -1) and the digits 0 to 9 as seven segments. */
juce::String CounterBackSvg (const Theme& theme);
juce::String CounterDigitSvg (const Theme& theme, int digit);

/** The bar meter: its base (the unlit segments) and the lit signal. */
juce::String BarMeterSvg (const Theme& theme, bool lit);

/** The needle meter's face: a scale along the needle's sweep. */
juce::String NeedleFaceSvg (const Theme& theme);

/** The needle's colour as the meter's skin gives it: eight hexadecimal
    digits, alpha first. */
juce::String NeedleColourText (const Theme& theme);

/** The logo's frames: a waveform whose swing grows from frame 0 to the last
    (the panel plays them back and forth), as palette indices, with the
    palette (the theme's window colour to its accent). */
struct LogoFrames
{
    std::vector<juce::Colour> palette;
    std::vector<std::vector<juce::uint8>> frames;
};

LogoFrames DrawLogo (const Theme& theme);

/** The panel background at scale times the design size: gradient, title,
    framed sections with their titles, the windows of the title bar's
    displays and the captions under the controls (in the typeface given). */
juce::Image DrawPanel (const Theme& theme, int scale, const juce::Typeface::Ptr& typeface);
} // namespace PanelArt
