#include "presets/PresetDB.h"

#include "core/OxPrefs.h"

namespace
{
PresetDB* database = nullptr;
int users = 0;
} // namespace

PresetDB* PresetDB::GetInstance() noexcept
{
    return database;
}

PresetDB* PresetDB::AddUser()
{
    if (database == nullptr)
        database = new PresetDB();

    ++users;
    return database;
}

void PresetDB::ReleaseUser()
{
    if (--users < 1)
    {
        users = 0;
        delete database;
        database = nullptr;
    }
}

PresetDB::PresetDB()
    : juce::Thread ("Preset Scanner"),
      userPresetFolder (juce::File (OxPrefs::getInstance()->GetProductDataFolder ("User Presets", false)))
{
}

PresetDB::~PresetDB()
{
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (10000);
}

void PresetDB::Load()
{
    juce::Logger::writeToLog ("PresetDB::Load() enter");
}

void PresetDB::SetUserPresetFolder (const juce::String& path)
{
    const juce::File folder (path);

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || folder.existsAsFile())
        return;

    userPresetFolder = folder;

    // The stored folder ends with a separator.
    auto stored = folder.getFullPathName();
    if (! stored.endsWith (juce::File::getSeparatorString()))
        stored << juce::File::getSeparatorString();

    OxPrefs::getInstance()->SetUserPresetFolder (stored);
}

void PresetDB::UseUserPresetFolder (const juce::String& path)
{
    if (path.isNotEmpty())
        SetUserPresetFolder (path);
}

juce::File PresetDB::GetUserPresetFolder() const
{
    return userPresetFolder;
}

void PresetDB::run()
{
    // Scanning comes with the preset subsystem; until then the thread only waits to be stopped.
    while (! threadShouldExit())
        wakeUp.wait (1000);
}
