#pragma once

#include <vector>

/** The demo engine's factory presets as parameter tables: one row per
    preset with its name, category, type and keywords and the values it
    gives the sound. FactoryPresetWriter turns each row into a preset file.

    A setting names a panel control that holds one value of the sound
    ("waveform", "fineTune", "cutoff", "resonance", "attack", "decay",
    "sustain", "release", "drive", "volume", "mono", "voiceCount"; the names
    of demo-engine/PanelLayout.h) or one of the values the panel sets
    otherwise: "octave" (the octave buttons, -2 to 2), "filterMode" (the
    filter-mode toggles: 0 low-pass, 1 band-pass, 2 high-pass) and
    "waveTable" (the wave table's list: 0 the waveform switch's choice, 1 to
    23 a shape of demo-engine/WaveTables.cpp). Values are in the sound's own
    units (Hz, seconds, cents, 0 to 1); whatever a row leaves out keeps the
    engine's default. */
namespace FactoryPresets
{
struct Setting
{
    const char* name;
    double value;
};

struct PresetRow
{
    const char* name;       // the preset's name and file name
    const char* category;   // its category folder
    int type;               // "presetType": 0 none, 1 effect, 2 instrument
    const char* keywords;   // "optionalKeywords": words the browser's search finds
    std::vector<Setting> settings;
};

/** The collection's name and folder. */
constexpr const char* collectionName = "Halden Factory";

/** The rows, in the order they are written. */
const std::vector<PresetRow>& GetRows();
} // namespace FactoryPresets
