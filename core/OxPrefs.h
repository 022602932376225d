#pragma once

#include <atomic>

#include "core/CableSettings.h"
#include "core/PresetInfo.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The process's settings store: every preference value, the product's
    identity and feature flags, and the settings file they live in.

    A process-wide singleton counted by the processor instances. The settings
    file is ~/.config/Velmora/<product folder>/Settings/<product>.settings (a
    JUCE properties file in XML form, private to the user: it can hold the
    service's client secret), shared by every deliverable of the product; the
    process that saves last decides its content. It is written durably (a
    temporary file flushed to disk and renamed into place): once by each Save,
    however many values changed, and at once for a value set on its own;
    SaveSoon saves a little later, folding what changes meanwhile into the
    same write.

    The web-service client id and secret and the service addresses are settings
    too ("ServiceClientId", "ServiceClientSecret", "ServiceBaseURL",
    "ServiceStagingBaseURL"): read whenever the file is opened and by Load,
    never written, never logged.

    Listeners receive "Prefs_Changed" from NotifyListeners. All operations run
    on the message thread; other threads may read single fields.
*/
class OxPrefs : public juce::ActionBroadcaster
{
public:
    //==============================================================================
    /** The singleton, created on first use; the reference count is unchanged. */
    static OxPrefs* getInstance();

    /** Creates the singleton when missing and adds one reference. */
    static void AddReference();

    /** Drops one reference; when the count falls below 1 the singleton is
        deleted (which also ends the log). */
    static void ReleaseReference();

    static int GetReferenceCount();

    //==============================================================================
    /** Stores the product identity. An empty client id, secret or Base64 text
        keeps the value read from the settings file. */
    void SetIdentity (const juce::String& productName, const juce::String& productFolderName, const juce::String& version,
                      const juce::String& clientId, const juce::String& clientSecret, const juce::String& clientBase64,
                      const juce::String& moduleProductId, const juce::String& windowsInstallerId, const juce::String& macInstallerId);

    /** The two further identifiers the web service needs. */
    void SetServiceIdentifiers (const juce::String& first, const juce::String& second);

    /** Sets the file options from the identity: "<product>.settings" in
        "Velmora/<product folder>/Settings", XML, keys compared with case, per
        user, no inter-process lock; the store writes the file itself. */
    void SetSettingsFileOptions();

    /** Opens the user file and its fallback (both on the same file) when they
        are not open; nothing while no product name is set. Then reads the
        web-service settings. A file JUCE's reading would hang or crash on
        (see SettingsFileCheck) is first renamed to "<name>.bad" with a log
        line, so the settings start from their defaults. Temporary files that
        an interrupted write of the settings file left beside it go first. */
    void OpenPropertiesFiles();

    /** True once the user file object exists. */
    bool IsOpen() const;

    /** The user file, opened when needed; nullptr when no file can be opened. */
    juce::PropertiesFile* GetUserFile();

    /** Reads every preference from the file (missing keys keep their defaults). */
    void Load();

    /** Writes every preference to the file; the file is written once when
        any value changed, not at all otherwise. */
    void Save();

    /** Save, about a second from now (message thread): for values that
        change while the program runs (the preset loaded, the window, the
        audio device), so a crash loses little. Calls meanwhile join the same
        save; Save and the store's end run it at once. */
    void SaveSoon();

    /** A SaveSoon is waiting. */
    bool IsSaveSoonPending() const;

    /** Sends "Prefs_Changed" to the listeners. */
    void NotifyListeners();

    /** Reads "audioDeviceSettings" from the file now; when present it also
        replaces the stored device set-up. The caller owns the result. */
    std::unique_ptr<juce::XmlElement> GetAudioDeviceSettings();

    /** False without the OpenGL feature; otherwise the "UseOpenGL" field, read
        from the file first when reread is set. */
    bool GetUseOpenGL (bool reread);

    /** "UserPresetFolder" from the file ("" when missing or without a file). */
    juce::String GetUserPresetFolder();

    /** Writes "UserPresetFolder" to the file now. */
    void SetUserPresetFolder (const juce::String& path);

    /** Reads "LoggingOn" from the file again into the field and returns it. */
    bool ReadLoggingOn();

    /** Starts the log (when none is running) or stops it; with storeSetting the
        "LoggingOn" field becomes on (written by the next Save). Starting deletes
        old logs beyond the newest 19 and writes the machine report. */
    void SetLoggingOn (bool on, bool storeSetting);

    /** Stops the log, deletes the product's "Logs" folder and starts a new log
        when logging was on. */
    void ClearLogs();

    /** True when <common documents>/Velmora/Shared/init.data is a file, or
        with the shared-machine feature. */
    bool IsSharedMachineMode() const;

    /** <app data>/Velmora/<product folder>[/<subFolder>]; the machine-wide
        folder when common is set. */
    juce::String GetProductDataFolder (const juce::String& subFolder, bool common) const;

    //==============================================================================
    /** "KnobStyle" values 0, 1, 2 and JUCE's rotary knob styles. */
    static bool IsValidKnobStyle (int style) noexcept { return style >= 0 && style <= 2; }
    static juce::Slider::SliderStyle KnobStyleToSliderStyle (int style) noexcept;

    //==============================================================================
    /** One product feature flag. Other threads read the flags (the preset
        scanner and the online client whether the machine is shared, a host's
        state thread the oversampling) while the start-up of a further
        instance stores them again on the message thread, so each is an
        atomic that copies and converts like a bool. */
    class FeatureFlag
    {
    public:
        FeatureFlag (bool on = false) noexcept : value (on) {}
        FeatureFlag (const FeatureFlag& other) noexcept : value (other.load()) {}

        FeatureFlag& operator= (const FeatureFlag& other) noexcept
        {
            value.store (other.load(), std::memory_order_relaxed);
            return *this;
        }

        operator bool() const noexcept { return load(); }

    private:
        bool load() const noexcept { return value.load (std::memory_order_relaxed); }

        std::atomic<bool> value;
    };

    /** Product feature flags, fixed once per process by the processor's start-up. */
    struct ProductFeatures
    {
        FeatureFlag cables, mpe, midiPanic, openGL, qwertyKeyboard, presets, undo, zoom, tempo, midiLearn,
                    oversampling, sharedMachine, afterLoad, localModule;
    };

    ProductFeatures features;

    //==============================================================================
    // Identity.
    juce::String version, productName, productFolderName;
    juce::String serviceClientId, serviceClientSecret, serviceClientBase64, moduleProductId,
                 windowsInstallerProductId, macInstallerProductId, serviceIdentifier1, serviceIdentifier2;
    juce::String presetFileExtension { "preset" };
    // Toolbar links and the About box: the application's own store product in the catalogue,
    // and the documentation site opened when that product names no help page.
    juce::String appProductId;
    juce::String documentationURL { "https://www.velmora.com/halden/docs" };
    // The web service's addresses: empty until the settings name them, and
    // while the one in use is empty the online client makes no requests.
    juce::String serviceBaseURL, serviceStagingBaseURL;

    // Software updates: the maker's web site ("MakerWebSiteURL"; no address
    // is built in), whose download page the updater opens.
    juce::String makerWebSiteURL;

    //==============================================================================
    // Preferences, named after their keys in the settings file, in file order.
    int WindowWidth = -1;                       // standalone program only
    int WindowHeight = -1;
    int WindowX = -1;                           // -1: centre the window
    int WindowY = -1;
    // Read by the host's state thread while the message thread may write them.
    std::atomic<bool> bShowingTab { false };
    std::atomic<int> lastTabShowing { 0 };
    float LastStandaloneTempo = 120.0f;         // 1..450, else 120
    int LastStandaloneQuality = 1;
    CableSettings cableSettings;                // the cable keys
    bool AddUndoForControls = true;
    bool DoubleClickToEdit = true;
    bool LoggingOn = true;
    int tooltipDelayMils = 700;
    bool bMouseWheelingOverControlsAdjustsValue = false;
    bool UseOpenGL = false;                     // only with the OpenGL feature
    bool bProgramChangesChangePresets = true;   // read by the audio thread
    bool LoadLastPresetStandalone = true;
    juce::String LastPresetLoadedForStandalone;
    PresetInfo lastPreset;                      // keys "last-preset-..."
    bool bLastStandaloneShowTab = false;
    int UpdateMode = 0;
    bool bShouldShowUpdatesOnToolbar = true;
    int lastInstallerBuildWeAskedAbout = -1;
    int lastPluginBuildNumWeAskedAbout = -1;
    juce::String lastPrefPage;
    double lastPluginZoom = 1.0;
    bool bRememberLastPluginControllerInfo = true;
    juce::String activeTheme;
    bool bMPEMode = false;                      // the MPE keys only with the MPE feature
    bool bShowMPEHighlitedControls = true;
    bool bDisplayMPEWarning = true;
    bool bAskToSave = false;
    bool bLocalWantsNotifications = true;
    bool bAwaitingMessageFromServer = false;
    bool bShowTooltipsWhenAdjustingAControl = false;
    bool bAllowDraggingOfModulesFromAnySpot = false;
    bool bShowTooltipsOnMouseDown = true;
    bool bPinPresetDrop = false;
    int KnobStyle = 0;                          // 0, 1, 2: see KnobStyleToSliderStyle
    bool bDoOpenGLCheck = true;
    std::unique_ptr<juce::XmlElement> audioDeviceSettings;
    juce::String pluginFileLocation;
    juce::String pluginResourceFileLocation;
    bool bNewMappingsAreGlobal = true;
    bool UseTestServer = false;                 // read, never written
    bool LoadPluginLocally = false;             // read, never written

private:
    OxPrefs();
    ~OxPrefs() override;

    /** Checks the settings file before JUCE reads it; an unsafe one is moved
        to "<name>.bad" with a log line. False when it is unsafe and could
        not be moved (the store then stays closed). */
    bool setAsideUnsafeSettingsFile (const juce::File& file);
    void logSettingsLine (const juce::String& line);
    void readServiceSettings();
    void updateClientBase64();

    /** Replaces the stored text only when the value differs. */
    static void assignIfDifferent (juce::String& stored, const juce::String& value);

    void startLog();
    void writeMachineReport();

    /** The user file's values changed: written now, or at the end of the
        Save that changes them. */
    void settingsValueChanged();
    void writeSettingsFile();
    void saveValues (bool askOnlineClient);

    struct DelayedSave;
    std::unique_ptr<DelayedSave> delayedSave;
    int savesRunning = 0;           // Save is setting values: one write at its end
    bool settingsFileDirty = false; // values changed since the file was written

    juce::PropertiesFile::Options fileOptions;
    std::unique_ptr<juce::PropertiesFile> userFile, fallbackFile;
    bool settingsFileRefused = false;
    juce::StringArray pendingLogLines;  // written when the log starts

    JUCE_DECLARE_NON_COPYABLE (OxPrefs)
};
