#pragma once

#include "demo-engine/PanelLayout.h"

#include <juce_data_structures/juce_data_structures.h>

/** The demo engine's panel resources, made by the packer at build time: the
    "resources", "resourceLookup" and "info" trees of its rez tree.

    Resources (Uuid, type):
      dark background, full layer     PNG, twice the design size   1
      dark background, low layer      PNG, the design size         1
      light background, both layers  the same                     1
      knob face, full layer           SVG                          1
      knob face, low layer            SVG                          1
      activity light                  GIF, 3 frames, 16 x 16       1
      font                            Liberation Sans              6
      dark and light panel skins      "skin" trees                 4
      dial skin                       "skin" tree                  4
      panel control art               SVG (PanelArt.h)             1
      knob, slider, switch, button
      and toggle skins                "skin" trees, per theme      4
      two value ring skins            "skin" trees                 4
      display art (light, counter,
      meters)                         SVG, per theme               1
      their skins                     "skin" trees, per theme      4
      the logo                        GIF, 8 frames, per theme     1

    The panel skins name their background in the section "background" ("back"
    the low layer, "back hi-res" the full one) and again as the image "panel"
    with its "panel-low-quality" layer; the dial skin names the knob face as
    the image "knob" / "knob-low-quality" and the light as "activity". The
    background shows the panel layout (demo-engine/PanelLayout.h): sections
    with titles and the captions of the controls.

    Control skins, each with the keys its widget reads:
      knob          "knobBack" (normal, hover), "knobTop" (normal)
      value ring    "dialOff", "dialOn" (normal); properties "dialSize"
                    (the ring's width in its 64-pixel art) and "panlike"
      slider        "slider-track-back" (the lit track, shown below the
                    handle), "slider-track-filled" (the dim track, shown
                    above it), "slider-handle" (normal, hover)
      switch        "state0" to "state3" (normal), "direction" "horizontal"
      button        "button" (normal, hover, pushed)
      toggle        "button" (normal, hover: off), "buttonDown" (normal,
                    hover: on)
      light         "led" (on), "ledOff", "led_1" and "led_2" (partly lit)
      counter       "back", "numoff", "num0" to "num9"
      bar meter     "base", "signal"; section "properties" entry
                    "properties": "signalReversed" (false)
      needle meter  "base"; section "needle" entry "needle":
                    "startDegrees", "endDegrees", "color" (AARRGGBB),
                    "borderSize"
    The labels have no skin: the engine gives them font and colours per
    theme (PanelLayout.h), over the display windows the background draws.

    Lookup tables: "module" ("background", "background-light" -> the panel
    skins; "activity" -> the GIF), "dial" ("knob" -> the dial skin), and one
    per control skin type naming the control skins the engine applies:
    "knob" ("knob-dark", "knob-light"), "vert-slider" ("slider-dark",
    "slider-light"), "switch" ("waveform-dark", "waveform-light"), "button"
    ("button-dark", "button-light"), "toggle" ("toggle-dark",
    "toggle-light"), "dial-ring" ("ring", "ring-centred"), "led",
    "digital-counter", "vert-vumeter" and "analog-vumeter" (each
    "<kind>-dark", "<kind>-light" as PanelLayout::displays names them), and
    "image" ("logo-dark", "logo-light" -> the logo's GIFs).
    Themes: "Dark" (the default) and "Light"; "_MODULE_" names each theme's
    panel skin by its Uuid, and one child per skinned panel control or
    display names its skin per theme.
*/
namespace DemoResources
{
// Fixed ids, so the module's resources keep their identity between builds.
constexpr const char* darkBackgroundId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0101";
constexpr const char* darkBackgroundLowId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0102";
constexpr const char* lightBackgroundId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0103";
constexpr const char* lightBackgroundLowId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0104";
constexpr const char* knobFaceId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0201";
constexpr const char* knobFaceLowId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0202";
constexpr const char* activityGifId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0301";
constexpr const char* fontId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0401";
constexpr const char* darkPanelSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0501";
constexpr const char* lightPanelSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0502";
constexpr const char* dialSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0503";

// The controls' skins.
constexpr const char* darkKnobSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0701";
constexpr const char* lightKnobSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0702";
constexpr const char* ringSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0703";
constexpr const char* centredRingSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0704";
constexpr const char* darkSliderSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0705";
constexpr const char* lightSliderSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0706";
constexpr const char* darkSwitchSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0707";
constexpr const char* lightSwitchSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0708";
constexpr const char* darkButtonSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0709";
constexpr const char* lightButtonSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070a";
constexpr const char* darkToggleSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070b";
constexpr const char* lightToggleSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070c";

// The controls' art (SVG): knob back, back on hover and pointer, dark then light.
constexpr const char* knobArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0601", "5e1d0a47-3c2b-4f10-9a6e-0000000d0602",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0603", "5e1d0a47-3c2b-4f10-9a6e-0000000d0604",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0605", "5e1d0a47-3c2b-4f10-9a6e-0000000d0606"
};

// The ring's track and lit arc.
constexpr const char* ringArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0611", "5e1d0a47-3c2b-4f10-9a6e-0000000d0612"
};

// Slider: lit track, dim track, handle, handle on hover; dark then light.
constexpr const char* sliderArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0621", "5e1d0a47-3c2b-4f10-9a6e-0000000d0622",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0623", "5e1d0a47-3c2b-4f10-9a6e-0000000d0624",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0625", "5e1d0a47-3c2b-4f10-9a6e-0000000d0626",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0627", "5e1d0a47-3c2b-4f10-9a6e-0000000d0628"
};

// Waveform switch: positions 0 to 3, dark then light.
constexpr const char* switchArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0631", "5e1d0a47-3c2b-4f10-9a6e-0000000d0632",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0633", "5e1d0a47-3c2b-4f10-9a6e-0000000d0634",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0635", "5e1d0a47-3c2b-4f10-9a6e-0000000d0636",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0637", "5e1d0a47-3c2b-4f10-9a6e-0000000d0638"
};

// Buttons and toggles: up, hover, pushed, on, on under the pointer; dark then light.
constexpr const char* buttonArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0641", "5e1d0a47-3c2b-4f10-9a6e-0000000d0642",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0643", "5e1d0a47-3c2b-4f10-9a6e-0000000d0644",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0645", "5e1d0a47-3c2b-4f10-9a6e-0000000d0646",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0647", "5e1d0a47-3c2b-4f10-9a6e-0000000d0648",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0649", "5e1d0a47-3c2b-4f10-9a6e-0000000d064a"
};

// The displays' skins.
constexpr const char* darkLedSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070d";
constexpr const char* lightLedSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070e";
constexpr const char* darkCounterSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d070f";
constexpr const char* lightCounterSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0710";
constexpr const char* darkBarMeterSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0711";
constexpr const char* lightBarMeterSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0712";
constexpr const char* darkNeedleSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0713";
constexpr const char* lightNeedleSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0714";

// The logo's animation (GIF), dark then light.
constexpr const char* logoGifIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0302", "5e1d0a47-3c2b-4f10-9a6e-0000000d0303"
};

// The light: off, level 1, level 2, on; dark then light.
constexpr const char* ledArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0801", "5e1d0a47-3c2b-4f10-9a6e-0000000d0802",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0803", "5e1d0a47-3c2b-4f10-9a6e-0000000d0804",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0805", "5e1d0a47-3c2b-4f10-9a6e-0000000d0806",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0807", "5e1d0a47-3c2b-4f10-9a6e-0000000d0808"
};

// The counter: back, the unlit cell, the digits 0 to 9; dark then light.
constexpr const char* counterArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0811", "5e1d0a47-3c2b-4f10-9a6e-0000000d0812",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0813", "5e1d0a47-3c2b-4f10-9a6e-0000000d0814",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0815", "5e1d0a47-3c2b-4f10-9a6e-0000000d0816",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0817", "5e1d0a47-3c2b-4f10-9a6e-0000000d0818",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0819", "5e1d0a47-3c2b-4f10-9a6e-0000000d081a",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d081b", "5e1d0a47-3c2b-4f10-9a6e-0000000d081c",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0821", "5e1d0a47-3c2b-4f10-9a6e-0000000d0822",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0823", "5e1d0a47-3c2b-4f10-9a6e-0000000d0824",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0825", "5e1d0a47-3c2b-4f10-9a6e-0000000d0826",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0827", "5e1d0a47-3c2b-4f10-9a6e-0000000d0828",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0829", "5e1d0a47-3c2b-4f10-9a6e-0000000d082a",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d082b", "5e1d0a47-3c2b-4f10-9a6e-0000000d082c"
};

// The meters: the bar's base and signal, the needle's face; dark then light.
constexpr const char* barMeterArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0831", "5e1d0a47-3c2b-4f10-9a6e-0000000d0832",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0833", "5e1d0a47-3c2b-4f10-9a6e-0000000d0834"
};
constexpr const char* needleArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0841", "5e1d0a47-3c2b-4f10-9a6e-0000000d0842"
};

/** The name under which the embedded font is registered. */
constexpr const char* fontFileName = "LiberationSans-Regular.ttf";

/** The full background layer: twice the panel's design size, for screens
    that show it larger; the low layer has the design size. */
constexpr int backgroundWidth = 2 * PanelLayout::width, backgroundHeight = 2 * PanelLayout::height;
constexpr int gifSize = 16, gifFrames = 3;

/** Fills the three children of a rez tree (their types stay as given) with
    the demo resources; the font's bytes are read from fontFile. Fails when
    the font cannot be read or a picture cannot be encoded. */
juce::Result Build (const juce::File& fontFile,
                    juce::ValueTree& resources,
                    juce::ValueTree& resourceLookup,
                    juce::ValueTree& info);
} // namespace DemoResources
