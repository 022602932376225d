// The list side of the preset manager: categories and rows built from the
// preset database, search, type filter, favourites and recents, the
// category and preset menus and their questions.
#include "presets/PresetManager.h"

#include "presets/PresetDropList.h"
#include "presets/SavePresetWindow.h"

// Placeholder bodies until the lists are implemented on their branch.
void PresetManager::RebuildPresetList (const juce::String&) {}
bool PresetManager::SelectCategory (const juce::String&) { return true; }
bool PresetManager::SelectCategoryAtIndex (int) { return true; }
int PresetManager::FindOrAddCategory (const juce::String&, bool, bool) { return -1; }
juce::String PresetManager::GetCurrentCategoryName (bool) const { return {}; }
int PresetManager::GetCategoryCount (const juce::String&) const { return 0; }
juce::StringArray PresetManager::GetCategoryNames() const { return {}; }
void PresetManager::SetSearchText (const juce::String&) {}
bool PresetManager::MatchesSearch (const PresetInfo&) const { return true; }
void PresetManager::SetTypeFilter (int) {}
void PresetManager::RefreshRecentCategory() {}
void PresetManager::RefreshFavoritesCategory() {}
int PresetManager::FindIndexByPresetID (const juce::String&) const { return -1; }
int PresetManager::FindIndexByLocation (const juce::String&) const { return -1; }
int PresetManager::FindIndexByDisplayName (const juce::String&) const { return -1; }
int PresetManager::FindIndexByName (const juce::String&) const { return -1; }
void PresetManager::SelectPresetByName (const juce::String&) {}
void PresetManager::ShowCollection (const juce::String&) {}
juce::String PresetManager::GetSelectedCollection() const { return {}; }
void PresetManager::GetCollectionNames (juce::StringArray&) const {}
bool PresetManager::ShowPresetDropList (juce::Component*, juce::Point<int>) { return true; }
void PresetManager::HideDropList() {}
void PresetManager::ShowCategoryMenu (juce::Point<int>, const juce::String&) {}
void PresetManager::ShowPresetMenu (juce::Point<int>, const PresetInfo&) {}
bool PresetManager::DeleteCategory (const juce::String&) { return false; }
bool PresetManager::DeletePresetByID (const juce::String&) { return false; }
bool PresetManager::IsFavorite (const juce::String&) const { return false; }
void PresetManager::SetFavorite (const PresetInfo&, bool) {}
void PresetManager::HideTypeControls() {}
void PresetManager::actionListenerCallback (const juce::String&) {}
bool PresetManager::onListDialogResult (const juce::String&, int, const juce::var&) { return true; }
