#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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
    // State and resources. The control registry and saved state come with the
    // controls; these keep the order of the loading steps.

    /** The default-state tree takes the module's initial values. */
    void ResetToDefaultState();

    /** Releases what the module's resources hold. */
    void ReleaseResources();

    const juce::ValueTree& GetImportedInfo() const noexcept { return importedInfo; }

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
    juce::ValueTree importedResources, importedLookupTables, importedInfo;
    juce::Array<AutoParameter*> pool; // owned by the processor

    JUCE_DECLARE_NON_COPYABLE (OxContainer)
};
