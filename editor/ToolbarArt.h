#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The toolbar's drawings, painted in code in the toolbar's colour scheme.
    Every drawing is 37 px high and drawn at the origin; states are 0 normal,
    1 hover, 2 pressed, 3 disabled (the normal drawing dimmed). */
namespace ToolbarArt
{
    constexpr int height = 37;

    /** Width of the icon drawn for the button id; 0 when that id has no icon. */
    int IconWidth (int itemId) noexcept;

    /** The icon of a button id. With highlight the quality disc is yellow
        (oversampling above 1x). Nothing for ids without an icon. */
    void DrawIcon (juce::Graphics& g, int itemId, int state, bool highlight = false);

    /** The cable toggle (38 x 37): a grey disc when off, light purple when on. */
    void DrawCableToggle (juce::Graphics& g, bool on, int state);

    /** The preset field (275 x 37), with the EDITED pill when modified. */
    constexpr int presetDisplayWidth = 275;
    void DrawPresetDisplay (juce::Graphics& g, bool modified, int state);

    /** The tempo pill (134 x 37): TEMPO on the left half, the value field on the right. */
    constexpr int tempoWidth = 134;
    constexpr juce::uint32 tempoFieldColour = 0xffd0d0d0;
    void DrawTempo (juce::Graphics& g, int state);

    /** The colour item's background (38 x 37): a disc over a down chevron. */
    void DrawColourItemBackground (juce::Graphics& g, int state);

    /** SVG text of the MIDI lamp (27 x 7), off and on. */
    const char* MidiLampSvg (bool on) noexcept;

    /** SVG texts of the transparency popup's slider: the track (121 x 33, a
        dark bar 99 x 5 with light end marks) and the knob (15 x 37, a yellow
        disc). Static storage: the drawing cache keys them by address. */
    const char* TransparencyTrackSvg() noexcept;
    const char* TransparencyKnobSvg() noexcept;
    constexpr int transparencyTrackWidth = 121, transparencyTrackHeight = 33;
    constexpr int transparencyKnobWidth = 15, transparencyKnobHeight = 37;
}
