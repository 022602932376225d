#pragma once

#include "FactoryPresetTable.h"

#include "demo-engine/SoundParameters.h"

#include <juce_data_structures/juce_data_structures.h>

/** Writes the demo engine's factory presets from their table rows
    (FactoryPresetTable.h) as preset files, the way the framework writes a
    preset of the demo engine:

    Preset file: one ValueTree in JUCE's binary stream form, nothing else.
      root "main", properties in this order:
        "preset_File_Version"  int     1
        "presetName"           String  the row's name
        "presetType"           int     the row's type
        "optionalKeywords"     String  the row's keywords
        "standaloneTempo"      double  120
      children in this order:
        "pd"        the panel state: each stateful control's value under its
                    name, in the order of the panel's controls (knobs, slider
                    and switch: double; toggles: bool; the voice-count number
                    editor: its text; the patch-name label: the preset's
                    name), then "ModuleStateData": the engine's state blob
                    as SoundParameters::WriteBlob writes it
        "mpe"       "pitchBendRange" int 48, "usesPitchBend" bool true, an
                    empty child "controls" (no assignments)
        "mappings"  empty (no mappings)
      no "cables" child: the product has no cable manager.

    The controls and the values they hold come from the demo engine's own
    tables (demo-engine/PanelLayout.h, demo-engine/PanelControls.h) and the
    blob from its own state code, so the files follow the engine.

    The files lie at <output>/<collection>/<category>/<name>.haldenpreset.
    Everything here is plain computation on the calling thread; the writing
    function touches only the output folder and its temporary sibling. */
namespace FactoryPresets
{
/** The preset file extension the processor gives the framework at start. */
constexpr const char* presetExtension = "haldenpreset";

/** The tempo the standalone program takes from a preset (its default). */
constexpr double standaloneTempo = 120.0;

/** The sound a row gives: the engine's defaults with the row's settings.
    Fails, naming the setting, for a name that is neither a value control of
    the panel nor one of the values the table may set, a setting given
    twice, a value that is not a number, lies outside its range or is not
    whole where the value is. */
juce::Result MakeSound (const PresetRow& row, SoundParameters& sound);

/** The row's panel state ("pd") as the panel's controls save it. */
juce::Result MakePanelState (const PresetRow& row, juce::ValueTree& panelState);

/** The row's whole preset tree ("main"). */
juce::Result MakePresetTree (const PresetRow& row, juce::ValueTree& preset);

/** Checks every row (usable names, each a legal file name, no two presets
    of one name in a category, its sound) before anything is written. */
juce::Result CheckRows (const std::vector<PresetRow>& rows);

/** Where a row's file lies under a folder of collections. */
juce::File GetPresetFile (const juce::File& folder, const PresetRow& row);

/** Writes every row's file into the output folder, which the tool owns:
    the collection is written whole into a hidden folder beside it, then
    takes the output folder's place, so nothing of an earlier table stays.
    The number of files written goes to written. */
juce::Result WriteCollection (const juce::File& output, int& written);
} // namespace FactoryPresets
