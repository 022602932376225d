// OxContainer: the module's resources and its resource lookup tables.
//
// "resources" (in the module file's rez tree): one child per resource, read
//   by the ResourceManager ("id" Uuid text, "type" int, "data" binary).
// "resourceLookup": one child per table, its type the table's name; each
//   property is one entry, the looked-up name -> the value (normally a
//   resource id in text form).

#include "core/container/OxContainer.h"

#include "skin/ResourceManager.h"

bool OxContainer::ImportResources (const juce::ValueTree& resources)
{
    // The new import is acquired before the previous one is released, so
    // resources both share are kept rather than removed and read again.
    auto previous = std::move (importedResourceIds);
    importedResourceIds.clear();

    ResourceManager::GetInstance()->ImportResources (resources);

    for (const auto& child : resources)
        importedResourceIds.addIfNotAlreadyThere (juce::Uuid (child.getProperty ("id").toString()));

    if (auto* manager = ResourceManager::GetInstanceWithoutCreating())
        for (const auto& id : previous)
            manager->ReleaseResource (id);

    return true;
}

void OxContainer::ReleaseResources()
{
    const auto ids = std::move (importedResourceIds);
    importedResourceIds.clear();

    // Without a manager there is nothing left to release.
    if (auto* manager = ResourceManager::GetInstanceWithoutCreating())
        for (const auto& id : ids)
            manager->ReleaseResource (id);
}

//==============================================================================
bool OxContainer::ImportLookupTables (const juce::ValueTree& lookup)
{
    lookupTables.clear();
    reverseLookupTables.clear();

    bool anyEntry = false;

    for (const auto& table : lookup)
    {
        const auto tableName = table.getType().toString();

        for (int i = 0; i < table.getNumProperties(); ++i)
        {
            const auto name = table.getPropertyName (i);
            AddLookupEntry (table.getProperty (name).toString(), name.toString(), tableName);
            anyEntry = true;
        }
    }

    return anyEntry;
}

void OxContainer::AddLookupEntry (const juce::String& value, const juce::String& name, const juce::String& table)
{
    lookupTables[table].set (name, value);
    reverseLookupTables[table].set (value, name);
}

juce::Uuid OxContainer::TranslateThroughLookup (const juce::String& key, const juce::String& table) const
{
    juce::String value;

    if (table.isNotEmpty())
    {
        if (const auto found = lookupTables.find (table); found != lookupTables.end())
            value = found->second.getValue (key, {});
    }
    else
    {
        for (const auto& [tableName, entries] : lookupTables)
        {
            value = entries.getValue (key, {});

            if (value.isNotEmpty())
                break;
        }
    }

    return value.isEmpty() ? juce::Uuid::null() : juce::Uuid (value);
}

juce::String OxContainer::ReverseLookup (const juce::String& value, const juce::String& table) const
{
    if (const auto found = reverseLookupTables.find (table); found != reverseLookupTables.end())
        return found->second.getValue (value, {});

    return {};
}
