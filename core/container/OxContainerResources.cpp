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

    // The tree was read from the module file only to be imported: its bytes
    // move into the resources rather than being copied.
    ResourceManager::GetInstance()->ImportResources (resources, true);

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

const juce::String* OxContainer::FindLookupEntry (juce::StringRef key, juce::StringRef table, juce::Uuid& id) const noexcept
{
    // Called on the module's threads too: nothing here makes or frees a
    // string (the map is searched by comparing names, not by a key object).
    id = juce::Uuid::null();
    const bool anyTable = table.isEmpty();

    for (const auto& [tableName, entries] : lookupTables)
    {
        if (! anyTable && tableName != table)
            continue;

        const auto& keys = entries.getAllKeys();
        const int index = keys.indexOf (key, true);

        if (index < 0)
        {
            if (anyTable)
                continue;

            return nullptr;
        }

        const auto& value = entries.getAllValues().getReference (index);

        if (anyTable && value.isEmpty())
            continue;

        id = ResourceIdFromText (value.toRawUTF8());
        return &keys.getReference (index);
    }

    return nullptr;
}

juce::Uuid OxContainer::TranslateThroughLookup (juce::StringRef key, juce::StringRef table) const noexcept
{
    juce::Uuid id;
    FindLookupEntry (key, table, id);
    return id;
}

juce::Uuid OxContainer::ResourceIdFromText (const char* text) noexcept
{
    // As juce::Uuid (String): digits and letters count (a letter beyond 'f'
    // too, as JUCE reads it), two make a byte, a last single one is dropped,
    // anything else (other ASCII, every byte of a multi-byte character) is
    // skipped, and bytes beyond the sixteenth are ignored.
    juce::uint8 bytes[16] = {};
    size_t count = 0;
    int digits = 0;
    unsigned int byte = 0;

    for (auto* p = text; p != nullptr && *p != 0 && count < sizeof (bytes); ++p)
    {
        const auto c = (unsigned char) *p;
        unsigned int digit = 0;

        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'z')
            digit = c - ('a' - 10);
        else if (c >= 'A' && c <= 'Z')
            digit = c - ('A' - 10);
        else
            continue;

        byte = (byte << 4) | digit;

        if (++digits == 2)
        {
            bytes[count++] = (juce::uint8) byte;
            byte = 0;
            digits = 0;
        }
    }

    return juce::Uuid (bytes);
}

juce::String OxContainer::ReverseLookup (const juce::String& value, const juce::String& table) const
{
    if (const auto found = reverseLookupTables.find (table); found != reverseLookupTables.end())
        return found->second.getValue (value, {});

    return {};
}
