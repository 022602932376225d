#pragma once

#include <juce_core/juce_core.h>

/** One preset's record, copied by value.

    Stored in a property set (the settings file keeps the last preset loaded)
    as ten keys, each the given prefix followed by:
    "collection", "category", "name", "displayName", "location", "keywords",
    "presetID" (texts), "bIsEditedFactoryPreset", "bIsDeletedFactoryPreset"
    (booleans as 0/1) and "presetType" (integer).
*/
struct PresetInfo
{
    juce::String collection, category, name, displayName, location, keywords, presetID;
    int presetType = 0;
    bool bIsEditedFactoryPreset = false;
    bool bIsDeletedFactoryPreset = false;

    /** Reads the ten keys back: a missing text becomes empty, a missing flag
        false, a missing type 0. Any thread (the property set has its own lock). */
    void ReadFromProperties (const juce::PropertySet& properties, const juce::String& prefix);

    /** Writes the ten keys; does not save a properties file itself (a file
        without a save delay writes each changed key at once). Any thread. */
    void WriteToProperties (juce::PropertySet& properties, const juce::String& prefix) const;

    bool operator== (const PresetInfo& other) const;
    bool operator!= (const PresetInfo& other) const { return ! operator== (other); }
};
