/*
 * Checks a downloaded collection archive in stages and hands it to the preset database. Each
 * failed stage logs its reason and returns before the import starts, so a refused archive leaves
 * the database untouched.
 */
#include "online/Catalog.h"

#include "presets/CollectionArchive.h"
#include "presets/PresetDB.h"

bool Catalog::InstallPresetCollection (const juce::File& archive, const juce::String& collectionName)
{
    const auto database = PresetDB::GetInstance();

    if (database == nullptr)
    {
        juce::Logger::writeToLog ("Preset collection not installed (no preset database): " + collectionName);
        return false;
    }

    const auto size = archive.existsAsFile() ? archive.getSize() : (juce::int64) 0;

    // A file that does not exist was given size 0 above, so it is refused together with an empty
    // one.
    if (size <= 0)
    {
        juce::Logger::writeToLog ("Preset collection not installed (no archive): " + archive.getFullPathName());
        return false;
    }

    juce::ZipFile zip (archive);

    // The archive's own size is known here: a zip bomb is refused before
    // the database stops its scanner.
    std::vector<CollectionArchive::Entry> entries;
    // The entry list serves only this check; the import receives the zip object itself.
    const auto checked = CollectionArchive::CheckEntries (zip, entries, {}, size);

    if (checked.failed())
    {
        juce::Logger::writeToLog ("Preset collection not installed (" + collectionName + "): " + checked.getErrorMessage());
        return false;
    }

    return database->ImportCollection (zip, collectionName, true);
}
