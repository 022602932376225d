#include "FactoryPresetWriter.h"

#include "core/SafeFileIO.h"
#include "demo-engine/PanelControls.h"
#include "demo-engine/PanelLayout.h"
#include "mapping/MPEManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace FactoryPresets
{
namespace
{
using Field = SoundParameters::Field;
using Kind = PanelLayout::Kind;
using Role = DemoControl::Role;

constexpr int presetFileVersion = 1;

/** The label whose text the user edits; the panel's title shows the patch name. */
constexpr const char* patchNameLabel = "patchName";

/** The values the panel sets without a value control of their own. */
struct OtherValue
{
    const char* name;
    Field field;
};

constexpr OtherValue otherValues[] = {
    { "octave", Field::octave },          // the octave buttons
    { "filterMode", Field::filterMode },  // the filter-mode toggles
    { "waveTable", Field::waveTable }     // the wave table's list
};

/** The field a setting's name stands for: a panel control that holds one
    value of the sound, or one of the other values. */
bool FindField (const char* name, Field& field)
{
    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        if (std::strcmp (PanelLayout::controls[i].name, name) == 0 && PanelControls::specs[i].role == Role::value)
        {
            field = PanelControls::specs[i].field;
            return true;
        }
    }

    for (const auto& other : otherValues)
    {
        if (std::strcmp (other.name, name) == 0)
        {
            field = other.field;
            return true;
        }
    }

    return false;
}

/** The value a row gives the field as the table writes it, if it sets it. */
const Setting* FindSetting (const PresetRow& row, Field field)
{
    for (const auto& setting : row.settings)
    {
        Field f;

        if (FindField (setting.name, f) && f == field)
            return &setting;
    }

    return nullptr;
}

/** A value kept inside its field's range, as a control with that range
    keeps it. */
double InRange (Field field, double value)
{
    const auto& range = SoundParameters::GetRange (field);
    return std::clamp (value, (double) range.minimum, (double) range.maximum);
}

juce::String RowName (const PresetRow& row)
{
    return juce::String ("\"") + row.category + "/" + row.name + "\"";
}

/** A name that makes a folder or file of its own: not empty, not only dots
    or blanks, and unchanged as a legal file name. */
bool IsUsableFileName (const juce::String& name)
{
    return name.trim().isNotEmpty() && ! name.containsOnly (". \t")
        && juce::File::createLegalFileName (name) == name && ! name.startsWithChar ('.');
}
} // namespace

juce::Result MakeSound (const PresetRow& row, SoundParameters& sound)
{
    sound = SoundParameters();
    std::array<bool, SoundParameters::numFields> set {};

    for (const auto& setting : row.settings)
    {
        if (setting.name == nullptr)
            return juce::Result::fail (RowName (row) + ": a setting without a name");

        const auto what = RowName (row) + " setting \"" + setting.name + "\"";
        Field field;

        if (! FindField (setting.name, field))
            return juce::Result::fail (what + ": no such value");

        if (set[(size_t) field])
            return juce::Result::fail (what + ": given twice");

        const auto& range = SoundParameters::GetRange (field);
        const double v = setting.value;

        // The ranges are floats: 0.001 is their 0.001f, a hair above.
        if (! std::isfinite (v) || (float) v < range.minimum || (float) v > range.maximum)
            return juce::Result::fail (what + ": " + juce::String (v) + " lies outside " + juce::String (range.minimum)
                                       + " to " + juce::String (range.maximum));

        if (SoundParameters::IsWhole (field) && v != std::round (v))
            return juce::Result::fail (what + ": " + juce::String (v) + " is not a whole number");

        sound.Set (field, InRange (field, v));
        set[(size_t) field] = true;
    }

    if (! sound.IsValid())
        return juce::Result::fail (RowName (row) + ": not a valid sound");

    return juce::Result::ok();
}

juce::Result MakePanelState (const PresetRow& row, juce::ValueTree& panelState)
{
    SoundParameters sound;
    const auto result = MakeSound (row, sound);

    if (result.failed())
        return result;

    for (int i = 0; i < PanelLayout::numControls; ++i)
    {
        const auto& place = PanelLayout::controls[i];
        const auto& spec = PanelControls::specs[i];
        const juce::Identifier key (place.name);

        // A value the row sets is written as the table gives it (as a user
        // setting the control would leave it); any other as the sound holds it.
        const auto* setting = FindSetting (row, spec.field);
        const double value = setting != nullptr ? InRange (spec.field, setting->value) : sound.Get (spec.field);

        switch (place.kind)
        {
            case Kind::knob:
            case Kind::slider:
            case Kind::waveformSwitch:
                panelState.setProperty (key, value, nullptr);
                break;

            case Kind::toggle:
                // A radio toggle is on for its choice, a value toggle for 1.
                panelState.setProperty (key, spec.role == Role::option ? std::lround (value) == spec.option
                                                                       : value >= 0.5,
                                        nullptr);
                break;

            case Kind::numberEditor:
                panelState.setProperty (key, juce::String (std::lround (value)), nullptr);
                break;

            case Kind::label:
                if (std::strcmp (place.name, patchNameLabel) == 0)
                    panelState.setProperty (key, juce::String::fromUTF8 (row.name), nullptr);
                break;

            case Kind::button:
            default:
                break; // buttons act; they keep no state
        }
    }

    std::array<std::uint8_t, SoundParameters::blobSize> blob {};
    sound.WriteBlob (blob.data());
    panelState.setProperty ("ModuleStateData", juce::var (juce::MemoryBlock (blob.data(), blob.size())), nullptr);
    return juce::Result::ok();
}

juce::Result MakePresetTree (const PresetRow& row, juce::ValueTree& preset)
{
    juce::ValueTree panelState ("pd");
    const auto result = MakePanelState (row, panelState);

    if (result.failed())
        return result;

    preset = juce::ValueTree ("main");
    preset.setProperty ("preset_File_Version", presetFileVersion, nullptr);
    preset.setProperty ("presetName", juce::String::fromUTF8 (row.name), nullptr);
    preset.setProperty ("presetType", row.type, nullptr);
    preset.setProperty ("optionalKeywords", juce::String::fromUTF8 (row.keywords), nullptr);
    preset.setProperty ("standaloneTempo", standaloneTempo, nullptr);

    preset.appendChild (panelState, nullptr);

    juce::ValueTree mpe ("mpe");
    mpe.setProperty ("pitchBendRange", MPEManager::defaultPitchBendRange, nullptr);
    mpe.setProperty ("usesPitchBend", true, nullptr);
    mpe.appendChild (juce::ValueTree ("controls"), nullptr);
    preset.appendChild (mpe, nullptr);

    preset.appendChild (juce::ValueTree ("mappings"), nullptr);
    return juce::Result::ok();
}

juce::Result CheckRows (const std::vector<PresetRow>& rows)
{
    if (rows.empty())
        return juce::Result::fail ("the table has no presets");

    if (! IsUsableFileName (juce::String::fromUTF8 (collectionName)))
        return juce::Result::fail (juce::String ("the collection name \"") + collectionName + "\" is no usable folder name");

    juce::StringArray seen;

    for (const auto& row : rows)
    {
        if (row.name == nullptr || row.category == nullptr || row.keywords == nullptr)
            return juce::Result::fail ("a row lacks its name, category or keywords");

        if (! IsUsableFileName (juce::String::fromUTF8 (row.name))
            || ! IsUsableFileName (juce::String::fromUTF8 (row.category)))
            return juce::Result::fail (RowName (row) + ": the name or category is no usable file name");

        if (row.type < 0 || row.type > 2)
            return juce::Result::fail (RowName (row) + ": the type is not 0, 1 or 2");

        // Folder and file names are compared without letter case, as the
        // preset database compares paths.
        const auto key = (juce::String::fromUTF8 (row.category) + "/" + row.name).toLowerCase();

        if (seen.contains (key))
            return juce::Result::fail (RowName (row) + ": two presets of that name in the category");

        seen.add (key);

        SoundParameters sound;
        const auto result = MakeSound (row, sound);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::File GetPresetFile (const juce::File& folder, const PresetRow& row)
{
    return folder.getChildFile (juce::String::fromUTF8 (collectionName))
        .getChildFile (juce::String::fromUTF8 (row.category))
        .getChildFile (juce::String::fromUTF8 (row.name) + "." + presetExtension);
}

juce::Result WriteCollection (const juce::File& output, int& written)
{
    written = 0;
    const auto& rows = GetRows();
    auto result = CheckRows (rows);

    if (result.failed())
        return result;

    const auto parent = output.getParentDirectory();

    if (! parent.createDirectory())
        return juce::Result::fail ("cannot create " + parent.getFullPathName());

    // Written whole beside the output first (hidden, so no listing shows it).
    const auto staging = parent.getChildFile ("." + output.getFileName() + ".new");

    if (staging.exists() && ! staging.deleteRecursively())
        return juce::Result::fail ("cannot remove " + staging.getFullPathName());

    for (const auto& row : rows)
    {
        juce::ValueTree preset;
        result = MakePresetTree (row, preset);

        if (result.failed())
            return result;

        const auto file = GetPresetFile (staging, row);
        result = file.getParentDirectory().createDirectory();

        if (result.failed())
            return result;

        result = SafeFileIO::ReplaceFile (file, [&preset] (juce::OutputStream& out) { preset.writeToStream (out); });

        if (result.failed())
            return juce::Result::fail (file.getFullPathName() + ": " + result.getErrorMessage());

        ++written;
    }

    if (output.exists() && ! output.deleteRecursively())
        return juce::Result::fail ("cannot remove " + output.getFullPathName());

    if (! staging.moveFileTo (output))
        return juce::Result::fail ("cannot rename " + staging.getFullPathName() + " to " + output.getFullPathName());

    return juce::Result::ok();
}
} // namespace FactoryPresets
