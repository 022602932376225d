#pragma once

#include "core/container/ControlRegistry.h"
#include "skin/StateImageSet.h"
#include "widgets/OxComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <vector>

class AutoParameter;
class EightiesAnimation;
class OxCore;
class TempFileLoader;

/** The component that holds the module's panel.

    Every control the module creates through the host object is registered
    here by id and shown as a child; the container paints the panel's
    background (the module's art, or a tile while there is none), keeps the
    design size, saves and restores the values of all stateful controls with
    the module's own state blob, holds the name-to-resource lookup tables, the
    module's themes and the pool of automation parameters, and shows the
    loading animation until a module has loaded. It also reads the module file
    and loads, unloads and frees the module.

    Message thread, except where a function says otherwise. The registry is
    read from any thread without a lock and without waiting (ControlRegistry):
    the module calls host entries on its audio thread. The registry lock (the
    container itself) is taken by the changes to the registry (message
    thread) and by a panel save, so that no control leaves while it writes;
    host calls never take it.
*/
class OxContainer : public juce::Component,
                    public OxComponent,
                    public juce::FileDragAndDropTarget,
                    public juce::ActionBroadcaster,
                    public juce::ActionListener,
                    public juce::CriticalSection,
                    public juce::Button::Listener,
                    public juce::MultiTimer
{
public:
    static constexpr int poolSize = 512;
    static constexpr int hostApiLevel = 8;
    static constexpr int propertiesTimerId = 1001;
    static constexpr int propertiesTimerMs = 1500;

    explicit OxContainer (OxCore& core);
    ~OxContainer() override;

    //==============================================================================
    // The control registry (OxContainerRegistry.cpp).

    /** Any thread: the control with this id, or null. Keeps the id counter
        above the id asked for, so later controls get ids above it. Off the
        message thread the control may go at any time after the answer: use
        WithControlById there. */
    juce::WeakReference<OxComponent> FindControlById (int id);

    /** Any thread, without waiting or allocating: calls function (control)
        for the control with this id and answers true; false for an unknown
        id. Off the message thread the control is not deleted before the
        function returns; the function must not add or delete controls, and
        should be short (a deletion waits for it). Keeps the id counter above
        the id, as FindControlById does. */
    template <typename Function>
    bool WithControlById (int id, Function&& function)
    {
        OxComponent::ReserveId (id);

        if (OxComponent::IsMessageThread())
            return callWith (ControlRegistry::FindById (registry.Current(), id), function);

        const ControlRegistry::ReadScope scope (registry);
        return callWith (ControlRegistry::FindById (scope.Controls(), id), function);
    }

    /** Any thread, without waiting or allocating: calls function (control)
        for every registered control in id order, under the same rules as
        WithControlById. */
    template <typename Function>
    void ForEachControl (Function&& function)
    {
        if (OxComponent::IsMessageThread())
        {
            // The registry may change during a call here: read it again each time.
            for (size_t i = 0; i < registry.Current().size(); ++i)
                function (*registry.Current()[i]);

            return;
        }

        const ControlRegistry::ReadScope scope (registry);

        for (auto* control : scope.Controls())
            function (*control);
    }

    /** Any thread: the first control with this name, or null. */
    juce::WeakReference<OxComponent> FindControlByName (const juce::String& name);

    /** Any thread: the control at that position of the id order, or null. */
    juce::WeakReference<OxComponent> GetControlAt (int index);

    /** Any thread. */
    int GetNumControls() const;

    /** Message thread: registers the control in id order (after controls with
        the same id), gives it its theme skins and listens to its mouse events.
        Takes the registry lock. */
    void AddControl (OxComponent* control);

    /** Message thread: stops listening and takes the control out of the
        registry; once this returns no other thread holds it. Takes the
        registry lock. */
    void RemoveControl (OxComponent* control);

    /** Message thread: takes the control out of the registry, then deletes it. */
    void DeleteControl (OxComponent* control);

    /** Message thread: the module deleted the control (host entry 31), maybe
        from inside one of the control's own callbacks, which then goes on
        with the control. So the control leaves at once what others reach it
        through: the registry (RemoveControl), its parameter, its module
        object (OxComponent::Retire) and its parent component (it is hidden
        too); it is deleted from the message loop, once that callback has
        returned and no modal loop runs on the module's behalf
        (OxCore::ModalLoopScope). */
    void RetireControl (OxComponent* control);

    /** Message thread: deletes the retired controls from the message loop,
        unless a modal loop runs on the module's behalf (its end asks again). */
    void DeleteRetiredControlsLater();

    /** Message thread: how many retired controls wait to be deleted. */
    int GetNumRetiredControls() const noexcept { return (int) retiredControls.size(); }

    /** Message thread: deletes every registered control, and the retired ones. */
    void DeleteAllControls();

    /** Message thread: returns once every host call that was reading the
        registry when it was called has finished (they hold no control longer). */
    void WaitForRegistryReaders();

    /** Message thread: repaints every control completely, then the container. */
    void RefreshAllControls();

    /** Message thread: with a module loaded, stores the module's text for
        every control that shows one. */
    void RefreshControlTexts();

    /** Message thread: the JUCE slider style on every knob. */
    void SetKnobStyle (int sliderStyle);

    /** Message thread: after a preference change: knob style, the
        "activeTheme" preference, then a full refresh. */
    void ApplyKnobStyle();

    /** Message thread: with a module loaded, messages 44 and 46, then a full refresh. */
    void SetMPEMode (bool on);

    //==============================================================================
    // Display (OxContainer.cpp).

    /** Message thread: the module's design size (host entry 4): fitted to the
        main display's user area when it does not fit, with the size limits,
        then "Plugin_Initial_Resize". */
    void SetInitialSize (int width, int height);

    /** The editor's full size for a design size, and that size fitted into a
        user area; pure arithmetic. */
    static juce::Point<int> FitToUserArea (int fullWidth, int fullHeight, juce::Rectangle<int> userArea);

    juce::Rectangle<int> GetDesignBounds() const noexcept { return designBounds; }
    juce::Point<int> GetMinimumSize() const noexcept { return minimumSize; }
    juce::Point<int> GetMaximumSize() const noexcept { return maximumSize; }

    /** Cleared by the editor while it reloads the module after an update, so
        the reload keeps the current size. */
    bool acceptsInitialSize = true;

    // Module hot reload after an update: while set, a module that starts
    // leaves the host object's reloading flag set (the editor clears it once
    // the sound and the links are restored), and a load binds no published
    // automation parameters by index (the editor binds them by control name).
    bool holdReloadingAfterStart = false;
    bool bindParametersOnLoad = true;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;

    /** The container's skin type, which is also the name of its lookup table. */
    static constexpr const char* skinTypeName = "module";

    juce::String GetSkinType() override { return skinTypeName; }
    juce::Uuid LookupResourceId (const juce::String& name) override;
    void LoadImages (SkinDescription& skin) override;

    /** The container's own virtual operation taking a text; it does nothing. */
    virtual void HandleText (const juce::String& text) { juce::ignoreUnused (text); }

    StateImageSet& GetBackground() noexcept { return background; }
    static juce::Image GetTileImage();

    /** The loading animation, until a module has loaded. */
    EightiesAnimation* GetLoadingAnimation() const noexcept { return loadingAnimation.get(); }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void filesDropped (const juce::StringArray&, int, int) override {}
    void actionListenerCallback (const juce::String&) override {}
    void buttonClicked (juce::Button*) override {}
    void timerCallback (int timerId) override;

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

    /** Loads the engine library image, creates and initialises the module
        (LoadModuleLibrary, then StartModule); a failure is logged. Refused
        while a module is loaded: its library stays. */
    bool LoadModuleCode (const juce::MemoryBlock& code);

    /** Replaces the engine library by the image (a new TempFileLoader; the
        previous library is unloaded and its file deleted). False, with the
        reason in error (the loader's own text, "Failed to load library from
        memory" or "Exception loading module into memory"), when it did not
        load; refused while a module is loaded. */
    bool LoadModuleLibrary (const void* image, size_t size, juce::String& error);

    /** The one place where modules are made: creates the module from the
        loaded library ("GetModule"; "FreeModule" must exist too), stores its
        API level, gives it entry 19 when above 2, stores it and initialises
        it under the module lock and the audio lock (no block runs it
        meanwhile), applies the per-control themes and clears
        the host object's reloading flag. On failure error holds the reason
        and nothing of the module is left: an initialisation that throws is
        followed by FreeModuleInstance. */
    bool StartModule (juce::String& error);

    /** Local development load: reads a resource file holding a rez tree. */
    bool LoadRezFile (const juce::String& path);

    /** Applies the per-control theme skins of the module's "controlThemes". */
    void ApplyControlThemes();

    /** Frees the module (when one is loaded) and clears the container's art. */
    void UnloadModule();

    /** The one place where modules are freed: stops the module's timers,
        deletes every control (they point into the module's memory), releases
        the module's resources, clears the module under the module lock and
        the audio lock and calls the library's "FreeModule" with it. The library stays loaded
        until the next load or the container's end. Nothing without a module. */
    void FreeModuleInstance();

    int GetBuildNumber() const noexcept { return buildNumber; }
    int GetRezApiLevel() const noexcept { return rezApiLevel; }
    bool HasLibraryLoader() const noexcept { return loader != nullptr; }

    /** Full path of the loaded library's temporary file (empty when none). */
    juce::String GetLoadedLibraryFile() const;

    //==============================================================================
    // Panel state (OxContainerState.cpp): the "pd" part of presets and of the
    // host state.

    /** Writes the panel state into the tree: one entry per stateful control,
        then the module's state blob as the binary property "ModuleStateData"
        (a blob of size 0 leaves the tree untouched). Runs on its caller's
        thread: the registry lock is held while the controls write (changes
        to the registry wait; host calls do not), the module lock around
        the module call. */
    void SaveState (juce::ValueTree& tree) override;

    /** Restores the panel state from the tree: with a module loaded, message
        23; every stateful control (one whose state the tree lacks comes from
        the default state, logged); the blob of a binary "ModuleStateData"
        (module entry 6); message 24. Message thread (host threads hand their
        state to the message thread first). */
    void RestoreState (const juce::ValueTree& tree) override;

    /** Restores the default state captured after the module loaded. */
    void RestoreDefaultState();

    /** Captures the module's initial values as the default state (into an
        empty tree) and restores them. Called right after a module load. */
    void ResetToDefaultState();

    const juce::ValueTree& GetDefaultState() const noexcept { return defaultState; }

    /** Any thread (a host's state thread): gives every parameter bound to a
        control the value the panel state holds for that control (its
        default when the state has none), without telling the host, so a
        host that reads the parameters as soon as it has handed over a state
        sees the state's values before the message thread has applied it.
        The panel state is the "pd" child of a preset or host state. */
    void StoreParameterValuesFrom (const juce::ValueTree& panelState);

    /** True while RestoreState runs. Controls then keep their value changes
        from the host: RestoreState hands the host the final values that
        changed, once, at its end. Message thread. */
    bool IsRestoringState() const noexcept { return restoringState > 0; }


    //==============================================================================
    // Resources and lookup tables (OxContainerResources.cpp).

    /** Imports the module's "resources" tree into the process-wide
        ResourceManager and lists every distinct resource id it names (each
        acquired once by the import). Ids still listed from an earlier import
        are released once the new ones are held. The bytes of new resources
        are moved out of the tree, which is read from a module file only to
        be imported. Returns true. Message thread. */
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
        (tables in name order). The null Uuid when absent. Any thread, without
        allocating (host entries 5 and 25 use it on the module's threads); the
        tables change only while a module file is read. */
    juce::Uuid TranslateThroughLookup (juce::StringRef key, juce::StringRef table) const noexcept;

    /** As TranslateThroughLookup, and the key as the table spells it (a
        string that lives as long as the tables); null when the key is not
        listed (or, with an empty table name, has no non-empty value). */
    const juce::String* FindLookupEntry (juce::StringRef key, juce::StringRef table, juce::Uuid& id) const noexcept;

    /** A resource id from its text form, read as juce::Uuid reads one (every
        two hexadecimal digits make a byte, other characters are skipped,
        missing bytes are 0), but byte by byte and without the heap. Any thread. */
    static juce::Uuid ResourceIdFromText (const char* text) noexcept;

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

    /** Makes a theme current, switches the panel's and every control's skin
        to it and tells the module (message 47 with the theme's name); an
        empty name does nothing. Message thread. */
    void SetTheme (const juce::String& theme);

    /** Gives a control its skins per theme from the module's "controlThemes". */
    void ApplyThemeSkinsTo (OxComponent& control) const;

    //==============================================================================
    // Automation parameters

    /** Plug-in builds, when no module is loaded at the end of start-up:
        publishes 512 unbound parameters (once). Message thread. */
    void CreateAutomationParameters (juce::AudioProcessor& processor);

    /** Plug-in builds, after every successful module load. Processor
        parameter n belongs to automation index n (below 512; of controls
        sharing an index the later in registry order wins). While the
        processor has no parameters, publishes the controls' own parameters
        with unnamed placeholders in the gaps; otherwise binds the published
        ones (the pool, or those of an earlier load) to the new controls and
        tells the host that parameter information changed. Message thread. */
    void BindAutomationParameters (juce::AudioProcessor& processor);

    int GetPoolSize() const noexcept { return pool.size(); }

    //==============================================================================
    // Module key/value store (OxContainerProperties.cpp)
    //
    // Settings the module keeps across presets and instances, in the file
    // "plugin_properties" of the per-user "Settings" folder, shared by every
    // instance. Every change is written at once; timer 1001 reloads the store
    // when the file changed outside this instance and then sends the module
    // message 49. Message thread only: there is no lock.

    static constexpr int messagePluginPropertiesReloaded = 49;

    /** Reads the file into the store (a damaged file is logged, renamed to
        "plugin_properties.bad" and gives an empty store); without a file the
        store stays as it is. */
    void LoadPluginProperties();

    /** Writes the store to a temporary file renamed into place, so no reader
        ever sees half a file. The file's stamp (time and inode) is taken from
        the temporary file before the rename, so a file another process renames
        into place right after ours is never taken for our own. */
    void SavePluginProperties();

    /** Timer 1001: reloads the store when the file changed outside this
        instance and then, with a module loaded, sends message 49; also sends
        it when a change of this instance first read an outside change (see
        SetPluginProperty). */
    virtual void CheckPluginPropertiesFile();

    /** False while the store is invalid and for an empty key. */
    bool HasPluginProperty (const juce::String& key) const;

    /** Removes a present key and saves; an absent key writes nothing. */
    bool RemovePluginProperty (const juce::String& key);

    /** A copy of the value (arrays and objects cloned); void when absent. */
    juce::var GetPluginProperty (const juce::String& key) const;

    /** The byte count of a binary value; 0 when absent or not binary. */
    int GetPluginPropertyBinarySize (const juce::String& key) const;

    /** Stores a copy of size bytes (none for size 0) as a binary value and
        saves; creates the store when invalid. A negative size, a null pointer
        with bytes to copy or an empty key does nothing. */
    void SetPluginPropertyBinary (const juce::String& key, const void* data, int size);

    /** Stores a deep copy of the value (CopyVarByValue) and saves; creates
        the store when invalid. An empty key does nothing.

        Like every change (removal, binary value), it first reads the file
        again when another process wrote it since this instance last looked,
        and makes the change on top of that: the save then keeps the other
        process's values instead of writing back stale ones. The module hears
        of that outside change (message 49) at the next file check. */
    void SetPluginProperty (const juce::String& key, const juce::var& value);

    /** A copy of the value made only of this side's objects: texts, numbers
        and binary blocks are written to a stream by the value's own code and
        read back here; arrays and DynamicObjects are copied element by element
        (to 64 levels); methods and other objects become void. A value made by
        the engine library (with its own JUCE) then holds nothing of that
        library, so it outlives the library's unloading. Any thread. */
    static juce::var CopyVarByValue (const juce::var& value);

    const juce::ValueTree& GetPluginProperties() const noexcept { return pluginProperties; }
    const juce::String& GetPluginPropertiesPath() const noexcept { return pluginPropertiesPath; }

    /** The file's modification time as last seen by this instance (ms since 1970). */
    juce::int64 GetPluginPropertiesFileTime() const noexcept { return pluginPropertiesFileTime; }

    /** For tests: runs right after a save has renamed its file into place,
        where another process's write may come in. */
    std::function<void()> afterPluginPropertiesRenamed;

    // End of the module key/value store.
    //==============================================================================

private:
    void restoreControlsAndModule (const juce::ValueTree& tree);
    void finishLoad (bool result, bool hasBuildNumber);

    // Deletes the retired controls; unless told to, not while a modal loop
    // runs on the module's behalf.
    void deleteRetiredControls (bool evenInModalLoop);

    struct RetiredControlSweep : public juce::AsyncUpdater
    {
        explicit RetiredControlSweep (OxContainer& c) noexcept : container (c) {}
        void handleAsyncUpdate() override { container.deleteRetiredControls (false); }
        OxContainer& container;
    };

    template <typename Function>
    static bool callWith (OxComponent* control, Function& function)
    {
        if (control == nullptr)
            return false;

        function (*control);
        return true;
    }

    OxCore& core;
    std::unique_ptr<TempFileLoader> loader;
    int buildNumber = 0;
    int rezApiLevel = 0;
    juce::ValueTree importedInfo;
    juce::StringArray themeNames;
    juce::String defaultTheme, currentTheme;
    juce::ValueTree controlThemes;
    juce::Array<juce::Uuid> importedResourceIds;
    std::map<juce::String, juce::StringPairArray> lookupTables, reverseLookupTables;
    juce::ValueTree defaultState { "default" };
    int restoringState = 0;     // RestoreState calls under way
    juce::Array<AutoParameter*> pool; // owned by the processor

    ControlRegistry registry; // the controls, by id; the container deletes them
    std::vector<OxComponent*> retiredControls; // out of the registry, deleted later (RetireControl)
    RetiredControlSweep retiredControlSweep { *this };
    StateImageSet background;
    juce::Image tile;
    juce::Rectangle<int> designBounds { 0, 0, 800, 500 };
    juce::Point<int> minimumSize { 200, 200 }, maximumSize { 3000, 3000 };
    std::unique_ptr<EightiesAnimation> loadingAnimation;

    // Module key/value store (OxContainerProperties.cpp).
    juce::File getPluginPropertiesFile() const;
    void recordPluginPropertiesFileStamp (const juce::File& file);
    bool pluginPropertiesFileChanged (const juce::File& file) const;
    void readOutsideChangeBeforeChanging();

    juce::ValueTree pluginProperties;            // invalid until loaded or first set
    juce::String pluginPropertiesPath;           // set by the first load
    juce::int64 pluginPropertiesFileTime = 0;    // ms since 1970, as last seen here
    juce::uint64 pluginPropertiesFileId = 0;     // the file's inode, as last seen here
    bool pluginPropertiesOutsideChangeUntold = false; // read by a change; message 49 not sent yet
    // End of the module key/value store.

    JUCE_DECLARE_NON_COPYABLE (OxContainer)
};
