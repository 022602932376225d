#pragma once

// The demo engine's panel: where each control sits, which skins it shows and
// the labelled sections around the controls. The engine places its controls
// from these numbers, and the module packer draws the panel background and
// writes the skins' lookup tables and theme tables from them, so the art and
// the controls always agree. Plain data, included by both.

namespace PanelLayout
{
/** The panel's design size in pixels: three rows of sections, then the
    on-screen keyboard along the bottom. The editor's toolbar is as wide as
    the panel, so the panel is wide enough for the standalone program's
    whole default toolbar row (948 px at 100 %); the right-hand column of
    sections takes the room the controls do not need. */
constexpr int width = 960;
constexpr int height = 540;

struct Box
{
    int x, y, width, height;

    constexpr int GetCentreX() const noexcept { return x + width / 2; }
    constexpr int GetRight() const noexcept { return x + width; }
    constexpr int GetBottom() const noexcept { return y + height; }
};

/** A framed group of controls with its title. */
struct Section
{
    const char* title;
    Box box;
};

/** Three rows: the sound (top), how it is played (middle), each section
    under the one it belongs with, and what the engine shows (bottom): the
    wave table's list, the output level, the scope and the status. */
constexpr Section sections[] = {
    { "OSCILLATOR", { 12, 48, 216, 156 } },
    { "FILTER", { 238, 48, 140, 156 } },
    { "ENVELOPE", { 388, 48, 268, 156 } },
    { "OUTPUT", { 666, 48, 282, 156 } },
    { "KEYBOARD", { 12, 212, 216, 84 } },
    { "FILTER MODE", { 238, 212, 140, 84 } },
    { "VOICES", { 388, 212, 268, 84 } },
    { "RESET", { 666, 212, 282, 84 } },
    { "WAVE TABLE", { 12, 304, 216, 128 } },
    { "LEVEL", { 238, 304, 140, 128 } },
    { "SCOPE", { 388, 304, 268, 128 } },
    { "STATUS", { 666, 304, 282, 128 } }
};

/** The section titles' area and the rule under them, from the section's top. */
constexpr int sectionTitleOffset = 8, sectionTitleHeight = 14, sectionRuleOffset = 28;

/** The captions under the controls, one line per row of sections. */
constexpr int labelTop = 180, secondRowLabelTop = 278, labelHeight = 14;

/** The title bar's displays (the patch name and the last control touched),
    drawn as recessed windows behind their labels. */
constexpr int titleBarHeight = 40;

// Skin types (the container's lookup table names) and the skin names the
// controls use in each of them.
constexpr const char* knobSkinType = "knob";
constexpr const char* sliderSkinType = "vert-slider";
constexpr const char* switchSkinType = "switch";
constexpr const char* ringSkinType = "dial-ring";

constexpr const char* knobDarkSkin = "knob-dark";
constexpr const char* knobLightSkin = "knob-light";
constexpr const char* sliderDarkSkin = "slider-dark";
constexpr const char* sliderLightSkin = "slider-light";
constexpr const char* waveformDarkSkin = "waveform-dark";
constexpr const char* waveformLightSkin = "waveform-light";

constexpr const char* buttonSkinType = "button";
constexpr const char* toggleSkinType = "toggle";
constexpr const char* buttonDarkSkin = "button-dark";
constexpr const char* buttonLightSkin = "button-light";
constexpr const char* toggleDarkSkin = "toggle-dark";
constexpr const char* toggleLightSkin = "toggle-light";

/** The value rings: lit from the start of travel, or from its centre. */
constexpr const char* ringSkin = "ring";
constexpr const char* centredRingSkin = "ring-centred";

/** The knobs turn from 225 degrees (clockwise from twelve o'clock) through
    the top to 135 degrees; the ring art follows the same arc. */
constexpr float knobStartDegrees = 225.0f, knobEndDegrees = 135.0f;

/** The ring's width in the ring art's 64-pixel box: the knob's own art is
    drawn inside it. */
constexpr int ringArtSize = 64, ringWidth = 7;

enum class Kind
{
    knob,
    slider,
    waveformSwitch,
    button,
    toggle,
    label,
    numberEditor
};

/** One control of the panel. */
struct Control
{
    const char* name;        // the control's name: its key in panel states and theme tables
    const char* label;       // the caption under it on the panel, or null
    Kind kind;
    Box box;
    const char* darkSkin;    // its skin in the theme "Dark" (the default) ... (null: labels, no skin)
    const char* lightSkin;   // ... and in the theme "Light"
    const char* ring;        // a knob's value ring, or null
    const char* text;        // the text on a button or toggle, a label's first text; or null
};

/** The controls: first one per value of the engine's sound, in the order of
    SoundParameters::Field (their automation indexes), then the buttons and
    toggles (automated after them), then the labels. */
constexpr Control controls[] = {
#if HALDEN_DEMO_ENGINE_BUILD == 2
    // Build 2, the update the hot-reload tests install: the waveform is a
    // button (saw or square), the drive slider has become the "saturation"
    // knob (the same sound value and automation index under a new name).
    { "waveform",  "WAVE",    Kind::button,         { 22, 116, 128, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Square" },
#else
    { "waveform",  "WAVE",    Kind::waveformSwitch, { 22, 112, 128, 32 }, waveformDarkSkin, waveformLightSkin, nullptr, nullptr },
#endif
    { "fineTune",  "FINE",    Kind::knob,           { 162, 100, 56, 56 }, knobDarkSkin, knobLightSkin, centredRingSkin, nullptr },
    { "cutoff",    "CUTOFF",  Kind::knob,           { 248, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "resonance", "RESO",    Kind::knob,           { 312, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "attack",    "ATTACK",  Kind::knob,           { 398, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "decay",     "DECAY",   Kind::knob,           { 462, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "sustain",   "SUSTAIN", Kind::knob,           { 526, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "release",   "RELEASE", Kind::knob,           { 590, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
#if HALDEN_DEMO_ENGINE_BUILD == 2
    { "saturation", "SAT",    Kind::knob,           { 670, 108, 40, 40 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
#else
    { "drive",     "DRIVE",   Kind::slider,         { 676, 82, 28, 92 },  sliderDarkSkin, sliderLightSkin, nullptr, nullptr },
#endif
    { "volume",    "VOLUME",  Kind::knob,           { 718, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },

    { "octaveDown",     nullptr, Kind::button, { 24, 250, 92, 24 },  buttonDarkSkin, buttonLightSkin, nullptr, "Octave -" },
    { "octaveUp",       nullptr, Kind::button, { 124, 250, 92, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Octave +" },
    { "filterLowPass",  nullptr, Kind::toggle, { 248, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "LP" },
    { "filterBandPass", nullptr, Kind::toggle, { 290, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "BP" },
    { "filterHighPass", nullptr, Kind::toggle, { 332, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "HP" },
    { "mono",           "MODE",  Kind::toggle, { 404, 250, 64, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "Mono" },
    { "panic",          nullptr, Kind::button, { 678, 250, 45, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Panic" },
    { "initPatch",      nullptr, Kind::button, { 727, 250, 45, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Init" },

    { "voiceCount",     "COUNT", Kind::numberEditor, { 496, 250, 48, 24 }, nullptr, nullptr, nullptr, "16" },
    { "patchName",      nullptr, Kind::label,        { 330, 9, 200, 22 },  nullptr, nullptr, nullptr, "Init" },
    { "lastTouched",    nullptr, Kind::label,        { 552, 9, 224, 22 },  nullptr, nullptr, nullptr, "" }
};

constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));

/** The number of controls that stand for one sound value each (the first ones). */
constexpr int numValueControls = 10;

/** A label's or number editor's window, drawn on the background around it. */
constexpr int displayInset = 2;

/** Text colours (ARGB) per theme: on buttons, on toggles that are on, and
    in the labels; the labels' font and its heights. */
struct TextColours
{
    unsigned int buttonText, toggleOnText, labelText;
};

constexpr TextColours darkText { 0xffc3c8d0u, 0xff15171bu, 0xffe0a040u };
constexpr TextColours lightText { 0xff3a414cu, 0xffffffffu, 0xff2f6fd0u };

constexpr const char* fontName = "Liberation Sans";
constexpr int buttonFontHeight = 11, labelFontHeight = 13;

/** The art's own sizes (view boxes): the widgets scale it to the boxes above. */
constexpr int knobArtSize = 64;
constexpr int sliderArtWidth = 28, sliderArtHeight = 92, sliderHandleHeight = 16;
constexpr int switchArtWidth = 128, switchArtHeight = 32;
constexpr int buttonArtWidth = 64, buttonArtHeight = 24;

//==============================================================================
// The displays of the bottom row: what the engine shows rather than what the
// user sets. Shapes frame them (made first, so they lie beneath); the panel
// background draws the same windows, so the panel looks the same without
// the shapes.

enum class DisplayKind
{
    rectangle,   // an outlined frame (box: its bounds)
    ellipse,     // an outlined ring (box: its bounds)
    line,        // a separator from (x, y) to (x + width, y + height)
    led,         // lights when a note arrives
    counter,     // the voices sounding, two digits
    barMeter,    // the output's peak
    needleMeter, // the same on a needle
    animation,   // the logo, an animated GIF from the resources
    canvas,      // the scope, painted by the engine
    scrollbar,   // scrolls the wave table's list
    listRow      // one row of the wave table's list (a label)
};

struct Display
{
    const char* name;         // the control's name (panel states, theme tables)
    const char* displayName;
    const char* caption;      // drawn on the background under it at captionTop, or null
    int captionTop;
    DisplayKind kind;
    Box box;
    const char* skinType;     // the lookup table of its skins, or null (no skin)
    const char* darkSkin;
    const char* lightSkin;
};

constexpr const char* ledSkinType = "led";
constexpr const char* counterSkinType = "digital-counter";
constexpr const char* barMeterSkinType = "vert-vumeter";
constexpr const char* needleMeterSkinType = "analog-vumeter";

/** The wave table's list: rows of this height, this many at a time. */
constexpr int listRows = 5, listRowHeight = 17;

constexpr Display displays[] = {
    { "waveTableFrame",  "Wave Table Frame",  nullptr, 0, DisplayKind::rectangle, { 18, 336, 204, 89 }, nullptr, nullptr, nullptr },
    { "levelFrame",      "Level Frame",       nullptr, 0, DisplayKind::rectangle, { 246, 336, 126, 74 }, nullptr, nullptr, nullptr },
    { "scopeFrame",      "Scope Frame",       nullptr, 0, DisplayKind::rectangle, { 396, 336, 252, 90 }, nullptr, nullptr, nullptr },
    { "counterFrame",    "Counter Frame",     nullptr, 0, DisplayKind::rectangle, { 720, 338, 52, 26 }, nullptr, nullptr, nullptr },
    { "ledBezel",        "Light Bezel",       nullptr, 0, DisplayKind::ellipse, { 679, 341, 20, 20 }, nullptr, nullptr, nullptr },
    { "levelSeparator",  "Level Separator",   nullptr, 0, DisplayKind::line, { 276, 340, 0, 66 }, nullptr, nullptr, nullptr },
    { "statusSeparator", "Status Separator",  nullptr, 0, DisplayKind::line, { 676, 388, 98, 0 }, nullptr, nullptr, nullptr },

    { "midiLight",     "MIDI Activity",  "MIDI",    368, DisplayKind::led, { 682, 344, 14, 14 }, ledSkinType, "led-dark", "led-light" },
    { "voicesPlaying", "Voices Playing", "PLAYING", 368, DisplayKind::counter, { 722, 340, 48, 22 }, counterSkinType, "counter-dark", "counter-light" },
    { "peakMeter",     "Output Peak",    "PEAK",    412, DisplayKind::barMeter, { 252, 338, 18, 70 }, barMeterSkinType, "meter-dark", "meter-light" },
    { "levelMeter",    "Output Level",   "LEVEL",   412, DisplayKind::needleMeter, { 282, 338, 86, 70 }, needleMeterSkinType, "needle-dark", "needle-light" },
    { "logo",          "Logo",           nullptr,   0, DisplayKind::animation, { 680, 394, 90, 30 }, nullptr, nullptr, nullptr },
    { "scope",         "Scope",          nullptr,   0, DisplayKind::canvas, { 398, 338, 248, 86 }, nullptr, nullptr, nullptr },
    { "waveTableScroll", "Wave Table Scroll", nullptr, 0, DisplayKind::scrollbar, { 206, 338, 12, 85 }, nullptr, nullptr, nullptr },

    { "waveTableRow1", "Wave Table Row 1", nullptr, 0, DisplayKind::listRow, { 22, 338 + 0 * listRowHeight, 180, listRowHeight }, nullptr, nullptr, nullptr },
    { "waveTableRow2", "Wave Table Row 2", nullptr, 0, DisplayKind::listRow, { 22, 338 + 1 * listRowHeight, 180, listRowHeight }, nullptr, nullptr, nullptr },
    { "waveTableRow3", "Wave Table Row 3", nullptr, 0, DisplayKind::listRow, { 22, 338 + 2 * listRowHeight, 180, listRowHeight }, nullptr, nullptr, nullptr },
    { "waveTableRow4", "Wave Table Row 4", nullptr, 0, DisplayKind::listRow, { 22, 338 + 3 * listRowHeight, 180, listRowHeight }, nullptr, nullptr, nullptr },
    { "waveTableRow5", "Wave Table Row 5", nullptr, 0, DisplayKind::listRow, { 22, 338 + 4 * listRowHeight, 180, listRowHeight }, nullptr, nullptr, nullptr }
};

constexpr int numDisplays = (int) (sizeof (displays) / sizeof (displays[0]));

/** The windows the background draws behind the displays (the list with its
    scrollbar, each meter, the scope, the counter; the light's bezel is
    round). */
constexpr Box displayWindows[] = {
    { 18, 336, 204, 89 }, { 250, 336, 22, 74 }, { 280, 336, 90, 74 }, { 396, 336, 252, 90 }, { 720, 338, 52, 26 }
};
constexpr Box ledWindow { 679, 341, 20, 20 };

/** The lookup table "image" names the logo's animation per theme. */
constexpr const char* logoDarkImage = "logo-dark";
constexpr const char* logoLightImage = "logo-light";
constexpr int logoWidth = 90, logoHeight = 30, logoFrames = 8;

/** The displays' colours (ARGB) per theme: the shapes' outlines, the
    separators, the light's bezel, the list's text, its selected row and
    scrollbar, and the scope (its background is the windows' colour). */
struct DisplayColours
{
    unsigned int frameOutline, separator, bezelFill, bezelOutline;
    unsigned int listText, selectedText, selectedBack, scrollThumb, scrollBack;
    unsigned int scopeBack, scopeGrid, scopeTrace;
};

constexpr DisplayColours darkDisplays { 0xff4a525eu, 0xff3b414bu, 0xff0c0d10u, 0xff5a6270u,
                                        0xffc3c8d0u, 0xff15171bu, 0xffe0a040u, 0xff6a717du, 0xff15171bu,
                                        0xff0e1013u, 0xff262b33u, 0xffe0a040u };
constexpr DisplayColours lightDisplays { 0xff9aa2adu, 0xffbfc5ceu, 0xffdde1e7u, 0xff8a929du,
                                         0xff3a414cu, 0xffffffffu, 0xff2f6fd0u, 0xffa7aeb8u, 0xffe6e9eeu,
                                         0xfffafbfcu, 0xffe2e6ebu, 0xff2f6fd0u };

/** The art's own sizes of the displays. */
constexpr int ledArtSize = 14;
constexpr int counterBackWidth = 48, counterBackHeight = 22, counterDigitWidth = 22, counterDigitHeight = 20;
constexpr int barMeterArtWidth = 18, barMeterArtHeight = 70, barMeterSegments = 14;
constexpr int needleArtWidth = 86, needleArtHeight = 70;

/** The needle's sweep (degrees clockwise from straight up) and width. */
constexpr int needleStartDegrees = -35, needleEndDegrees = 35, needleBorder = 2;

/** The on-screen keyboard under the sections: five octaves from C2 (notes
    36 to 96), keys drawn from the "keyboard" skins of each theme. */
constexpr Box keyboardBox { 21, 448, 918, 86 };
constexpr int keyboardLowestNote = 36, keyboardHighestNote = 96;
constexpr float keyboardKeyWidth = 25.5f;
constexpr const char* keyboardName = "keyboard";
constexpr const char* keyboardSkinType = "keyboard";
constexpr const char* keyboardDarkSkin = "keyboard-dark";
constexpr const char* keyboardLightSkin = "keyboard-light";
} // namespace PanelLayout
