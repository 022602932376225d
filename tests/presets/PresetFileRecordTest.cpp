// The preset record in a property set: the ten "last-preset-" keys in their
// order, a set without them, and records written and read back.

#include "core/PresetInfo.h"

#include <gtest/gtest.h>

namespace
{
const juce::String prefix ("last-preset-");

// Each of the ten fields gets a value other than its default. A field left out when writing or
// reading then shows up in a comparison.
PresetInfo fullRecord()
{
    PresetInfo info;
    info.collection = "Halden Factory";
    info.category = "Pad";
    info.name = "Slow Glass";
    info.displayName = "Slow Glass (edited)";
    info.location = "/home/u/.config/Velmora/Halden/Presets/Halden Factory/Pad/Slow Glass.haldenpreset";
    info.keywords = "warm wide";
    info.presetID = "0123456789abcdef0123456789abcdef";
    info.presetType = 2;
    info.bIsEditedFactoryPreset = true;
    info.bIsDeletedFactoryPreset = true;
    return info;
}

TEST (PresetFileRecord, TheTenKeysAreWrittenInTheRecordsOrder)
{
    juce::PropertySet properties;
    fullRecord().WriteToProperties (properties, prefix);

    const auto& all = properties.getAllProperties();
    // The array comparison depends on order as well as content. bool fields come before presetType
    // in the file, unlike in fullRecord above.
    EXPECT_EQ (all.getAllKeys(),
               juce::StringArray ({ "last-preset-collection", "last-preset-category", "last-preset-name",
                                    "last-preset-displayName", "last-preset-location", "last-preset-keywords",
                                    "last-preset-presetID", "last-preset-bIsEditedFactoryPreset",
                                    "last-preset-bIsDeletedFactoryPreset", "last-preset-presetType" }));
    // A property set stores text, so the type 2 reads "2" and true reads "1".
    EXPECT_EQ (all["last-preset-presetType"], "2");
    EXPECT_EQ (all["last-preset-bIsEditedFactoryPreset"], "1");
}

TEST (PresetFileRecord, ASetWithoutTheKeysReadsAsTheEmptyRecord)
{
    juce::PropertySet properties;
    properties.setValue ("other", "x");
    // The record starts out full, so reading has to reset the fields whose keys are missing;
    // leaving them alone would keep "Slow Glass".
    auto info = fullRecord();
    info.ReadFromProperties (properties, prefix);
    EXPECT_EQ (info, PresetInfo());
}

TEST (PresetFileRecord, RecordsComeBackEqual)
{
    auto withoutLocation = fullRecord();
    withoutLocation.location = {};
    auto plain = PresetInfo();
    plain.name = "Only a name";

    for (const auto& written : { fullRecord(), withoutLocation, plain, PresetInfo() })
    {
        juce::PropertySet properties;
        // With a full record already there, an empty field has to overwrite the old value. If
        // withoutLocation skipped its empty location, the path of the first write would come back
        // and the records would differ.
        fullRecord().WriteToProperties (properties, prefix);   // older values are replaced
        written.WriteToProperties (properties, prefix);
        PresetInfo read;
        read.ReadFromProperties (properties, prefix);
        EXPECT_EQ (read, written) << written.name;
    }
}
} // namespace
