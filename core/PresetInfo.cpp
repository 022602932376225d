/*
 * Maps a preset record to and from a flat set of text properties, and compares two records field
 * by field. Reading and writing spell the same key names, so a key changed in one must change in
 * the other, or that field comes back as its default.
 */
#include "core/PresetInfo.h"

#include "core/formats/VarConversion.h"

// The prefix is joined to the key as it stands, so a caller wanting a separator includes it:
// "last." gives "last.name". Each field is assigned, so nothing of the record's earlier contents
// survives.
void PresetInfo::ReadFromProperties (const juce::PropertySet& properties, const juce::String& prefix)
{
    collection = properties.getValue (prefix + "collection");
    category = properties.getValue (prefix + "category");
    name = properties.getValue (prefix + "name");
    displayName = properties.getValue (prefix + "displayName");
    location = properties.getValue (prefix + "location");
    keywords = properties.getValue (prefix + "keywords");
    presetID = properties.getValue (prefix + "presetID");
    // JUCE parses the stored text as an integer and tests for nonzero: "1" gives true, the word
    // "true" gives false.
    bIsEditedFactoryPreset = properties.getBoolValue (prefix + "bIsEditedFactoryPreset", false);
    bIsDeletedFactoryPreset = properties.getBoolValue (prefix + "bIsDeletedFactoryPreset", false);
    presetType = VarConversion::TextToInt (properties.getValue (prefix + "presetType", "0"));
}

void PresetInfo::WriteToProperties (juce::PropertySet& properties, const juce::String& prefix) const
{
    // Empty texts are written too, replacing what an earlier record left under this prefix.
    properties.setValue (prefix + "collection", collection);
    properties.setValue (prefix + "category", category);
    properties.setValue (prefix + "name", name);
    properties.setValue (prefix + "displayName", displayName);
    properties.setValue (prefix + "location", location);
    properties.setValue (prefix + "keywords", keywords);
    properties.setValue (prefix + "presetID", presetID);
    properties.setValue (prefix + "bIsEditedFactoryPreset", bIsEditedFactoryPreset);
    properties.setValue (prefix + "bIsDeletedFactoryPreset", bIsDeletedFactoryPreset);
    properties.setValue (prefix + "presetType", presetType);
}

// Text comparison is case-sensitive, and a differing flag alone makes two records unequal.
bool PresetInfo::operator== (const PresetInfo& other) const
{
    return collection == other.collection
        && category == other.category
        && name == other.name
        && displayName == other.displayName
        && location == other.location
        && keywords == other.keywords
        && presetID == other.presetID
        && presetType == other.presetType
        && bIsEditedFactoryPreset == other.bIsEditedFactoryPreset
        && bIsDeletedFactoryPreset == other.bIsDeletedFactoryPreset;
}
