#include "presets/PresetDB.h"

bool PresetDB::DeletePreset (PresetInfo&, bool)
{
    return false;
}

bool PresetDB::DeleteCategory (int, int)
{
    return false;
}

void PresetDB::RestoreFactoryPreset (PresetInfo&) {}

void PresetDB::RestoreCollectionFromFactory (const juce::String&, bool) {}

void PresetDB::RestoreAllFromFactory() {}
