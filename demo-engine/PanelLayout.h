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
constexpr int height = 216;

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

constexpr Section sections[] = {
    { "OSCILLATOR", { 12, 48, 216, 156 } },
    { "FILTER", { 238, 48, 140, 156 } },
    { "ENVELOPE", { 388, 48, 268, 156 } },
    { "OUTPUT", { 666, 48, 118, 156 } }
};

/** The section titles' baseline area and the rule under them. */
constexpr int sectionTitleTop = 56, sectionTitleHeight = 14, sectionRuleY = 76;

/** The captions under the controls, one row for all. */
constexpr int labelTop = 180, labelHeight = 14;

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
    waveformSwitch
};

/** One control of the panel. */
struct Control
{
    const char* name;        // the control's name: its key in panel states and theme tables
    const char* label;       // the caption under it on the panel
    Kind kind;
    Box box;
    const char* darkSkin;    // its skin in the theme "Dark" (the default) ...
    const char* lightSkin;   // ... and in the theme "Light"
    const char* ring;        // a knob's value ring, or null
};

/** The controls, in the order of the engine's sound values
    (SoundParameters::Field). */
constexpr Control controls[] = {
    { "waveform",  "WAVE",    Kind::waveformSwitch, { 22, 112, 128, 32 }, waveformDarkSkin, waveformLightSkin, nullptr },
    { "fineTune",  "FINE",    Kind::knob,           { 162, 100, 56, 56 }, knobDarkSkin, knobLightSkin, centredRingSkin },
    { "cutoff",    "CUTOFF",  Kind::knob,           { 248, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "resonance", "RESO",    Kind::knob,           { 312, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "attack",    "ATTACK",  Kind::knob,           { 398, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "decay",     "DECAY",   Kind::knob,           { 462, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "sustain",   "SUSTAIN", Kind::knob,           { 526, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "release",   "RELEASE", Kind::knob,           { 590, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin },
    { "drive",     "DRIVE",   Kind::slider,         { 676, 82, 28, 92 },  sliderDarkSkin, sliderLightSkin, nullptr },
    { "volume",    "VOLUME",  Kind::knob,           { 718, 100, 56, 56 }, knobDarkSkin, knobLightSkin, ringSkin }
};

constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));

/** The art's own sizes (view boxes): the widgets scale it to the boxes above. */
constexpr int knobArtSize = 64;
constexpr int sliderArtWidth = 28, sliderArtHeight = 92, sliderHandleHeight = 16;
constexpr int switchArtWidth = 128, switchArtHeight = 32;
} // namespace PanelLayout
