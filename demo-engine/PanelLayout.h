#pragma once

// The demo engine's panel: where each control sits, which skins it shows and
// the labelled sections around the controls. The engine places its controls
// from these numbers, and the module packer draws the panel background and
// writes the skins' lookup tables and theme tables from them, so the art and
// the controls always agree. Plain data, included by both.

namespace PanelLayout
{
/** The panel's design size in pixels. */
constexpr int width = 796;
constexpr int height = 404;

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

/** Two rows: the sound (top) and how it is played (bottom), each section of
    the bottom row under the one it belongs with. */
constexpr Section sections[] = {
    { "OSCILLATOR", { 12, 48, 216, 156 } },
    { "FILTER", { 238, 48, 140, 156 } },
    { "ENVELOPE", { 388, 48, 268, 156 } },
    { "OUTPUT", { 666, 48, 118, 156 } },
    { "KEYBOARD", { 12, 212, 216, 84 } },
    { "FILTER MODE", { 238, 212, 140, 84 } },
    { "VOICES", { 388, 212, 268, 84 } },
    { "RESET", { 666, 212, 118, 84 } }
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
    { "waveform",  "WAVE",    Kind::waveformSwitch, { 22, 112, 128, 32 }, waveformDarkSkin, waveformLightSkin, nullptr, nullptr },
    { "fineTune",  "FINE",    Kind::knob,           { 162, 100, 56, 56 }, knobDarkSkin, knobLightSkin, centredRingSkin, nullptr },
    { "cutoff",    "CUTOFF",  Kind::knob,           { 248, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "resonance", "RESO",    Kind::knob,           { 312, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "attack",    "ATTACK",  Kind::knob,           { 398, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "decay",     "DECAY",   Kind::knob,           { 462, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "sustain",   "SUSTAIN", Kind::knob,           { 526, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "release",   "RELEASE", Kind::knob,           { 590, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },
    { "drive",     "DRIVE",   Kind::slider,         { 676, 82, 28, 92 },  sliderDarkSkin, sliderLightSkin, nullptr, nullptr },
    { "volume",    "VOLUME",  Kind::knob,           { 718, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin, nullptr },

    { "octaveDown",     nullptr, Kind::button, { 24, 250, 92, 24 },  buttonDarkSkin, buttonLightSkin, nullptr, "Octave -" },
    { "octaveUp",       nullptr, Kind::button, { 124, 250, 92, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Octave +" },
    { "filterLowPass",  nullptr, Kind::toggle, { 248, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "LP" },
    { "filterBandPass", nullptr, Kind::toggle, { 290, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "BP" },
    { "filterHighPass", nullptr, Kind::toggle, { 332, 250, 38, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "HP" },
    { "mono",           "MODE",  Kind::toggle, { 404, 250, 64, 24 }, toggleDarkSkin, toggleLightSkin, nullptr, "Mono" },
    { "panic",          nullptr, Kind::button, { 678, 250, 94, 24 }, buttonDarkSkin, buttonLightSkin, nullptr, "Panic" },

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
/** The on-screen keyboard under the sections: five octaves from C2 (notes
    36 to 96), keys drawn from the "keyboard" skins of each theme. */
constexpr Box keyboardBox { 20, 308, 756, 86 };
constexpr int keyboardLowestNote = 36, keyboardHighestNote = 96;
constexpr float keyboardKeyWidth = 21.0f;
constexpr const char* keyboardName = "keyboard";
constexpr const char* keyboardSkinType = "keyboard";
constexpr const char* keyboardDarkSkin = "keyboard-dark";
constexpr const char* keyboardLightSkin = "keyboard-light";
} // namespace PanelLayout
