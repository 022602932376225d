// The native collection archives work on the process's preset database, so
// they live beside it; the services that hand them out sit below presets/.
#include "core/InstanceServices.h"
#include "presets/PresetDB.h"

bool NativeCollectionArchives::CheckStructure (const juce::String& path, juce::String& problem, int& presetCount)
{
    presetCount = 0;

    if (const auto database = PresetDB::GetInstance())
        return database->CheckZipStructure (path, problem, presetCount);

    problem = "The preset library is not loaded.";
    return false;
}

juce::String NativeCollectionArchives::SuggestName (const juce::String& path)
{
    const auto database = PresetDB::GetInstance();
    return database != nullptr ? database->GetZipCollectionName (path) : juce::String();
}

bool NativeCollectionArchives::Import (const juce::String& path, const juce::String& collectionName)
{
    const auto database = PresetDB::GetInstance();

    if (database == nullptr)
        return false;

    // The archive is opened again for the import and closed after it.
    juce::ZipFile archive (juce::File { path });
    return database->ImportCollection (archive, collectionName, false);
}

juce::StringArray NativeCollectionArchives::PresetsReplaced (const juce::String& path, const juce::String& collectionName)
{
    const auto database = PresetDB::GetInstance();
    return database != nullptr ? database->PresetsReplacedByImport (path, collectionName) : juce::StringArray();
}
