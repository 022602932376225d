#include "presets/PresetDB.h"

#include "core/OxPrefs.h"

// Interim bodies: the database proper replaces them.

std::mutex PresetDB::instanceMutex;
std::shared_ptr<PresetDB> PresetDB::instance;

std::shared_ptr<PresetDB> PresetDB::GetInstance()
{
    const std::lock_guard<std::mutex> lock (instanceMutex);
    return instance;
}

std::shared_ptr<PresetDB> PresetDB::Acquire (juce::ActionListener* listener)
{
    std::shared_ptr<PresetDB> db;
    {
        const std::lock_guard<std::mutex> lock (instanceMutex);

        if (instance == nullptr)
            instance = std::make_shared<PresetDB>();

        db = instance;
    }

    if (listener != nullptr)
        db->addActionListener (listener);

    db->AddReference();
    return db;
}

void PresetDB::Release (juce::ActionListener* listener)
{
    auto db = GetInstance();

    if (db == nullptr)
        return;

    if (listener != nullptr)
        db->removeActionListener (listener);

    db->ReleaseReference();

    if (db->GetReferenceCount() == 0)
    {
        const std::lock_guard<std::mutex> lock (instanceMutex);
        if (instance == db)
            instance.reset();
    }
}

PresetDB::PresetDB()
    : juce::Thread ("Preset Scanner")
{
    skipFolders.add ("__Module_Presets__");
    presetExtension = OxPrefs::getInstance()->presetFileExtension;
    presetSuffix = "." + presetExtension;
    userPresetFolder = GetDefaultPresetFolder();
}

PresetDB::~PresetDB()
{
    StopScanner (-1);
}

void PresetDB::AddReference() { ++refCount; }
void PresetDB::ReleaseReference() { if (--refCount == 0) Save (true); }
void PresetDB::Start() { Load(); StartScanner(); bLoaded = true; }
bool PresetDB::Load() { juce::Logger::writeToLog ("PresetDB::Load() enter"); juce::Logger::writeToLog ("PresetDB::Load() exit"); return false; }
bool PresetDB::Save (bool) { return false; }

bool PresetDB::SetUserPresetFolder (juce::String path)
{
    if (path.isEmpty())
        return false;

    if (! path.endsWith ("/"))
        path << "/";

    const juce::ScopedLock sl (dbLock);
    userPresetFolder = juce::File (path).isDirectory() ? path : GetDefaultPresetFolder();
    OxPrefs::getInstance()->SetUserPresetFolder (userPresetFolder);
    return true;
}

juce::String PresetDB::GetDefaultPresetFolder() const
{
    return OxPrefs::getInstance()->GetProductDataFolder ("Presets", false) + "/";
}

juce::String PresetDB::GetFactoryPresetFolder() const
{
    auto* prefs = OxPrefs::getInstance();
    return prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()) + "/";
}

juce::String PresetDB::GetUserPresetFolder() const
{
    const juce::ScopedLock sl (dbLock);
    return userPresetFolder.isNotEmpty() ? userPresetFolder : GetDefaultPresetFolder();
}

bool PresetDB::IsFactoryPresetFile (const juce::String&) const { return false; }
bool PresetDB::HasFactoryOriginal (const juce::String&) const { return false; }
juce::String PresetDB::MapToFactory (const juce::String&) const { return {}; }
juce::String PresetDB::MapToUserFolder (const juce::String&) const { return {}; }
bool PresetDB::FactoryCollectionExists (const juce::String&) const { return false; }
bool PresetDB::IsInUserFolder (const juce::String&) const { return false; }
juce::String PresetDB::GetCategoryFolder (int, int) const { return {}; }
bool PresetDB::IsUsableName (const juce::String& name) { return name.trim().isNotEmpty(); }
int PresetDB::GetOrAddCollection (const juce::String&) { return -1; }
int PresetDB::GetOrAddCollectionByName (const juce::String&) { return -1; }
void PresetDB::RemoveCollection (const juce::String&) {}
void PresetDB::ForgetFactoryPresets (const juce::String&) {}
PresetCollection PresetDB::GetCollection (int) const { return {}; }
void PresetDB::SetCollection (int, const PresetCollection&) {}
int PresetDB::GetNumCollections() const { return 0; }
juce::String PresetDB::GetCollectionName (int) const { return {}; }
int PresetDB::FindCollection (const juce::String&) const { return -1; }
int PresetDB::GetNumCategories (int) const { return 0; }
juce::String PresetDB::GetCategoryName (int, int) const { return {}; }
int PresetDB::FindCategory (int, const juce::String&, bool) { return -1; }
int PresetDB::GetNumPresetsInCategory (int, int) const { return 0; }
int PresetDB::GetNumPresetsInCollection (int) const { return 0; }
int PresetDB::FindPresetIndexByID (int, int, const juce::String&) const { return -1; }
int PresetDB::FindPresetIndexByName (int, int, const juce::String&) const { return -1; }
bool PresetDB::FindPresetByID (const juce::String&, PresetInfo&) const { return false; }
bool PresetDB::FillPresetInfo (int, int, int, PresetInfo&) const { return false; }
void PresetDB::AddOrUpdatePreset (PresetInfo&) {}
bool PresetDB::IsFavorite (const juce::String&) const { return false; }
void PresetDB::SetFavorite (const juce::String&, bool) {}
int PresetDB::GetNumFavorites() const { return 0; }
bool PresetDB::GetFavoriteInfo (int, PresetInfo&) const { return false; }
void PresetDB::AddToRecents (const juce::String&, bool) {}
int PresetDB::GetNumRecents() const { return 0; }
bool PresetDB::GetRecentInfo (int, PresetInfo&) const { return false; }
juce::StringArray PresetDB::GetFavorites() const { return {}; }
juce::Array<RecentPresetEntry> PresetDB::GetRecents() const { return {}; }
juce::String PresetDB::TimeToText (juce::Time) { return {}; }
juce::Time PresetDB::TextToTime (const juce::String&) { return {}; }
juce::String PresetDB::NewId() { return juce::Uuid().toString(); }
bool PresetDB::readFavoritesAndRecents() { return false; }
bool PresetDB::writeFavoritesAndRecents() { return false; }
juce::File PresetDB::favoritesFile() const { return {}; }
int PresetDB::addCollectionRecord (const juce::String&, const juce::String&, bool) { return -1; }
