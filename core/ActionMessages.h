#pragma once

#include <juce_core/juce_core.h>

/** The texts that the parts of the framework exchange as JUCE action messages,
    and the names of the built-in preset lists, shared so that every part uses
    the same spelling. Action messages are delivered on the message thread; a
    receiver compares the whole message with a constant, except for the
    prefixes (names ending in "Prefix"), to which the sender appends an id.

    The constants are inline, so they are constructed before any static object
    of a unit that includes this header. Any thread may read them. */
namespace ActionMessages
{
//==============================================================================
// Preset database and browser
inline const juce::String PdbUpdateEverything   { "pdb_update_everything" }; ///< the preset database changed as a whole
inline const juce::String PdbUpdateRecent       { "pdb_update_recent" };     ///< the recent-presets list changed
inline const juce::String PresetDropShowing     { "preset-drop-showing" };   ///< the preset drop-down list was shown
inline const juce::String PresetDropHiding      { "preset-drop-hiding" };    ///< the preset drop-down list was hidden
inline const juce::String SavedPreset           { "saved_preset" };          ///< a preset was saved

inline const juce::String UserPresets           { "User Presets" };          ///< the user preset collection and folder
inline const juce::String ModulePresetsFolder   { "__Module_Presets__" };    ///< the module's own preset folder (not scanned)
inline const juce::String AllPresetsList        { "<All Presets>" };         ///< built-in browser lists
inline const juce::String RecentList            { "<Recent>" };
inline const juce::String FavoritesList         { "<Favorites>" };
inline const juce::String AllCollectionsList    { "<All Collections>" };
inline const juce::String LastSessionPresetFile { "LastSession.preset" };    ///< preset kept between standalone sessions

//==============================================================================
// Editor shell and windows
inline const juce::String PrefsChanged          { "Prefs_Changed" };
inline const juce::String PluginInitialResize   { "Plugin_Initial_Resize" };
inline const juce::String TabPanelShown         { "TAB_PANEL_SHOWN" };
inline const juce::String TabPanelHidden        { "TAB_PANEL_HIDDEN" };
inline const juce::String ShowingModalDialog    { "Showing_Modal_Dialog" };
inline const juce::String ClosingModalDialog    { "Closing Modal Dialog" };
inline const juce::String AppNewCommandLine     { "APP_NEW_COMMAND_LINE" };

//==============================================================================
// Online services
inline const juce::String CatalogGetInfo          { "catalog_getInfo" };
inline const juce::String CatalogGetInfoSuccess   { "catalog_getInfo_success" };
inline const juce::String CatalogGetInfoFail      { "catalog_getInfo_fail" };
inline const juce::String FullCatalogReceived     { "full_catalog_received" };
inline const juce::String PreparingModulesPrefix  { "preparing_Modules_" };   ///< + product id
inline const juce::String Done                    { "done" };
inline const juce::String DownloadingItem         { "downloading_item" };
inline const juce::String DownloadingImage        { "downloading_image" };
inline const juce::String DownloadedImagePrefix   { "downloaded_image_" };    ///< + image id
inline const juce::String DownloadingSound        { "downloading_sound" };
inline const juce::String DownloadedSoundPrefix   { "downloaded_sound_" };    ///< + product id
inline const juce::String DownloadedFilePrefix    { "downloaded_file_" };     ///< + product id
inline const juce::String AllProductDownloadsDone { "all_product_downloads_done" };
inline const juce::String PluginDownloaded        { "plugin_downloaded" };
inline const juce::String PluginUpdated           { "plugin_updated" };
inline const juce::String InstallerDownloaded     { "installer_downloaded" };
inline const juce::String NotificationsReceived   { "notifications_received" };

//==============================================================================
// Publishing and reviews (kept for completeness; nothing sends them)
inline const juce::String PublishStart            { "publish_start" };
inline const juce::String PublishSuccess          { "publish_success" };
inline const juce::String PublishFailed           { "publish_failed" };
inline const juce::String ReviewProductPrefix     { "review_Product_" };     ///< + product id

//==============================================================================
/** The column titles of the control mapping table, in display order:
    "Name", "Type", "Value", "Preset", "Min", "Max", "Curve". Any thread. */
juce::StringArray MappingTableColumns();

/** The names of the skin entry types, indexed by type number 0 to 4: "" (none),
    "image", "color", "data", "audio". Any thread. */
juce::StringArray SkinEntryTypes();
} // namespace ActionMessages
