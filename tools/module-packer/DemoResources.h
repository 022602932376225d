#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The demo engine's panel resources, made by the packer at build time: the
    "resources", "resourceLookup" and "info" trees of its rez tree.

    Resources (Uuid, type):
      dark background, full layer     PNG 400 x 240         1
      dark background, low layer      PNG 200 x 120         1
      light background, full layer    PNG 400 x 240         1
      light background, low layer     PNG 200 x 120         1
      knob face, full layer           SVG                   1
      knob face, low layer            SVG                   1
      activity light                  GIF, 3 frames, 16 x 16 1
      font                            Liberation Sans       6
      dark and light panel skins      "skin" trees          4
      dial skin                       "skin" tree           4

    The panel skins name their background in the section "background" ("back"
    the low layer, "back hi-res" the full one) and again as the image "panel"
    with its "panel-low-quality" layer; the dial skin names the knob face as
    the image "knob" / "knob-low-quality" and the light as "activity".

    Lookup tables: "module" ("background", "background-light" -> the panel
    skins; "activity" -> the GIF) and "dial" ("knob" -> the dial skin).
    Themes: "Dark" (the default) and "Light"; "_MODULE_" names each theme's
    panel skin by its Uuid.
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

/** The name under which the embedded font is registered. */
constexpr const char* fontFileName = "LiberationSans-Regular.ttf";

constexpr int backgroundWidth = 400, backgroundHeight = 240;
constexpr int gifSize = 16, gifFrames = 3;

/** Fills the three children of a rez tree (their types stay as given) with
    the demo resources; the font's bytes are read from fontFile. Fails when
    the font cannot be read or a picture cannot be encoded. */
juce::Result Build (const juce::File& fontFile,
                    juce::ValueTree& resources,
                    juce::ValueTree& resourceLookup,
                    juce::ValueTree& info);
} // namespace DemoResources
