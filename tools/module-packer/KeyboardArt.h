#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The demo keyboard's art, made here: one skin per theme with a picture per
    pitch class (white keys share one drawing, black keys another, each with
    a pressed state), its shapes and overlay colours, the "keyboard" lookup
    table and the keyboard's theme skins. */
namespace KeyboardArt
{
/** Key pictures (SVG): white up, white pressed, black up, black pressed;
    dark then light. */
constexpr const char* keyArtIds[] = {
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0901", "5e1d0a47-3c2b-4f10-9a6e-0000000d0902",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0903", "5e1d0a47-3c2b-4f10-9a6e-0000000d0904",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0905", "5e1d0a47-3c2b-4f10-9a6e-0000000d0906",
    "5e1d0a47-3c2b-4f10-9a6e-0000000d0907", "5e1d0a47-3c2b-4f10-9a6e-0000000d0908"
};

/** The keyboard's skins. */
constexpr const char* darkKeyboardSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0911";
constexpr const char* lightKeyboardSkinId = "5e1d0a47-3c2b-4f10-9a6e-0000000d0912";

/** Adds the pictures and the two skins to the resources, the lookup table to
    the resource lookup, and the keyboard's skins per theme to the control
    themes. */
void Add (juce::ValueTree& resources, juce::ValueTree& resourceLookup, juce::ValueTree& controlThemes);

/** A key's drawing: white or black, up or pressed, for the dark or light theme. */
juce::String KeySvg (bool black, bool pressed, bool light);
} // namespace KeyboardArt
