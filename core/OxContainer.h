#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

class AutoParameter;
class OxCore;
class TempFileLoader;

/** The component that hosts every control the module creates; it also reads
    the module file and loads, unloads and frees the module.

    So far it owns the module loading and the pool of automation parameters
    published while no module is loaded; the control registry, state, themes
    and resources come with the controls. Message thread only.
*/
class OxContainer : public juce::Component
{
public:
    static constexpr int poolSize = 512;
    static constexpr int hostApiLevel = 8;

    explicit OxContainer (OxCore& core);
    ~OxContainer() override;

    //==============================================================================
    // Module loading (OxContainerModule.cpp)

    /** Whether the catalogue names an installed module file that exists as a file. */
    bool IsModuleFilePresent() const;

    /** Loads the installed module file; false on failure (logged). */
    bool LoadModule();

    /** Reads a module file ("BuildNum", "code", "rez") and loads the module.
        Only files in the product's "Plugin" folder are accepted: the "code"
        block is native code that gets run. */
    bool LoadCodeRezFile (const juce::String& path);

    /** API-level check, host object, resources, lookup tables and themes. */
    bool ParseRez (const juce::ValueTree& rez);

    /** Loads the engine library image, creates and initialises the module. */
    bool LoadModuleCode (const juce::MemoryBlock& code);

    /** Local development load: reads a resource file holding a rez tree. */
    bool LoadRezFile (const juce::String& path);

    /** Applies the per-control theme skins of the module's "controlThemes". */
    void ApplyControlThemes();

    /** Frees the module (when one is loaded) and clears the container's art. */
    void UnloadModule();

    /** Releases the module's resources and calls its "FreeModule" export.
        The library stays loaded until the next load or the container's end. */
    void FreeModuleInstance();

    int GetBuildNumber() const noexcept { return buildNumber; }
    int GetRezApiLevel() const noexcept { return rezApiLevel; }
    bool HasLibraryLoader() const noexcept { return loader != nullptr; }

    /** Full path of the loaded library's temporary file (empty when none). */
    juce::String GetLoadedLibraryFile() const;

    //==============================================================================
    // Panel state (OxContainerState.cpp): the "pd" part of presets and of the
    // host state. The stateful controls come with the widgets.

    /** Writes the panel state into the tree: the module's state blob as the
        binary property "ModuleStateData" (a blob of size 0 leaves the tree
        untouched). Runs on its caller's thread; takes the processor lock
        around the module call. */
    void SaveState (juce::ValueTree& tree);

    /** Restores the panel state from the tree: with a module loaded, message
        23, the blob of a binary "ModuleStateData" (module entry 6), message
        24. Runs on its caller's thread; takes the processor lock around each
        module call. */
    void RestoreState (const juce::ValueTree& tree);

    /** Restores the default state captured after the module loaded. */
    void RestoreDefaultState();

    /** Captures the module's initial values as the default state (into an
        empty tree) and restores them. Called right after a module load. */
    void ResetToDefaultState();

    const juce::ValueTree& GetDefaultState() const noexcept { return defaultState; }

    //==============================================================================
    // Resources and lookup tables (OxContainerResources.cpp).

    /** Imports the module's "resources" tree into the process-wide
        ResourceManager and lists every distinct resource id it names (each
        acquired once by the import). Ids still listed from an earlier import
        are released once the new ones are held. Returns true. Message thread. */
    bool ImportResources (const juce::ValueTree& resources);

    /** Releases, once each, the resource ids the last import listed, and
        empties the list. Called when the module is unloaded. Message thread. */
    void ReleaseResources();

    /** The resource ids listed by the last import. */
    const juce::Array<juce::Uuid>& GetImportedResourceIds() const noexcept { return importedResourceIds; }

    /** Clears both directions, then reads the module's "resourceLookup" tree:
        one child per table (its type is the table's name), one property per
        entry (name -> value). True when at least one entry was read. Message thread. */
    bool ImportLookupTables (const juce::ValueTree& lookup);

    /** Adds name -> value to the table and value -> name to its reverse. Message thread. */
    void AddLookupEntry (const juce::String& value, const juce::String& name, const juce::String& table);

    /** The value of the key (compared ignoring case) in the table, read as a
        Uuid; with an empty table name, the first non-empty value of any table
        (tables in name order). The null Uuid when absent. Message thread. */
    juce::Uuid TranslateThroughLookup (const juce::String& key, const juce::String& table) const;

    /** The name under which a value is listed in the table; empty when absent. Message thread. */
    juce::String ReverseLookup (const juce::String& value, const juce::String& table) const;

    const juce::ValueTree& GetImportedInfo() const noexcept { return importedInfo; }

    //==============================================================================
    // Themes (OxContainerThemes.cpp)

    /** Reads the module's theme names, its default theme, the per-control
        theme skins ("controlThemes") and the container's own theme skins
        (its "_MODULE_" child). A module without "themeNames" leaves no theme
        list of an earlier module behind. Message thread. */
    bool ImportThemes (const juce::ValueTree& info);

    const juce::StringArray& GetThemeNames() const noexcept { return themeNames; }
    const juce::String& GetDefaultTheme() const noexcept { return defaultTheme; }
    const juce::String& GetCurrentTheme() const noexcept { return currentTheme; }
    const juce::ValueTree& GetControlThemes() const noexcept { return controlThemes; }

    /** The container's own skin for a theme; empty when the theme names none. */
    juce::String GetThemeSkin (const juce::String& theme) const;

    /** Makes a theme current and tells the module (message 47 with the
        theme's name); an empty name does nothing. Skins of the panel and the
        controls follow the theme once controls exist. Message thread. */
    void SetTheme (const juce::String& theme);

    //==============================================================================
    // Automation parameters

    /** Plug-in builds, when no module is loaded at the end of start-up:
        publishes 512 unbound parameters (once). */
    void CreateAutomationParameters (juce::AudioProcessor& processor);

    /** Plug-in builds, after every successful module load. */
    void BindAutomationParameters (juce::AudioProcessor& processor);

    int GetPoolSize() const noexcept { return pool.size(); }

private:
    void finishLoad (bool result, bool hasBuildNumber);

    OxCore& core;
    std::unique_ptr<TempFileLoader> loader;
    int buildNumber = 0;
    int rezApiLevel = 0;
    juce::ValueTree importedInfo;
    juce::StringArray themeNames;
    juce::String defaultTheme, currentTheme;
    juce::ValueTree controlThemes;
    juce::StringPairArray ownThemeSkins; // theme name -> skin of the container itself
    juce::Array<juce::Uuid> importedResourceIds;
    std::map<juce::String, juce::StringPairArray> lookupTables, reverseLookupTables;
    juce::ValueTree defaultState { "default" };
    juce::Array<AutoParameter*> pool; // owned by the processor

    JUCE_DECLARE_NON_COPYABLE (OxContainer)
};
