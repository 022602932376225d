#include "presets/PresetDB.h"

bool PresetDB::CheckZipStructure (const juce::String&, juce::String& error, int& count) const
{
    error = {};
    count = 0;
    return false;
}

juce::String PresetDB::GetZipCollectionName (const juce::String&) const
{
    return {};
}

bool PresetDB::ZipHasCollectionFolder (juce::ZipFile&) const
{
    return false;
}

bool PresetDB::ImportCollection (juce::ZipFile&, const juce::String&, bool)
{
    return false;
}
