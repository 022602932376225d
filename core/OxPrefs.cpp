#include "core/OxPrefs.h"

#include "core/formats/SettingsFileCheck.h"
#include "core/formats/Utf8Text.h"
#include "core/formats/VarConversion.h"
#include "core/formats/XmlTextCheck.h"
#include "core/OxUtils.h"
#include "core/SafeFileIO.h"
#include "core/TimeStampLogger.h"
#include "online/OxInternet.h"

#if JUCE_LINUX
 #include <clocale>
 #include <langinfo.h>
#endif

namespace
{
// The user's language and region as JUCE's SystemStats::getDisplayLanguage
// gives them ("en-GB"). On Linux JUCE 7.0.5 reads them by switching the
// process's C locale to the environment's and never switches it back, which
// in a plug-in changes the host's number formatting; here they are read from
// a locale object of their own.
juce::String getDisplayLanguage()
{
   #if JUCE_LINUX
    auto locale = ::newlocale (LC_ALL_MASK, "", (locale_t) nullptr);

    if (locale == (locale_t) nullptr)
        locale = ::duplocale (LC_GLOBAL_LOCALE);

    if (locale == (locale_t) nullptr)
        return {};

    auto result = juce::String::fromUTF8 (::nl_langinfo_l (_NL_IDENTIFICATION_LANGUAGE, locale));
    const auto region = juce::String::fromUTF8 (::nl_langinfo_l (_NL_IDENTIFICATION_TERRITORY, locale));
    ::freelocale (locale);

    if (region.isNotEmpty())
        result << "-" << region;

    return result;
   #else
    return juce::SystemStats::getDisplayLanguage();
   #endif
}

OxPrefs* instance = nullptr;
int referenceCount = 0;

const juce::String lastPresetPrefix ("last-preset-");

/** Window keys belong to the standalone program, the only deliverable with a
    JUCE application object. */
bool isStandaloneProgram()
{
    return juce::JUCEApplicationBase::getInstance() != nullptr;
}

/** A whole number of the settings file (which is outside text): its leading
    integer clamped into the int range, the default when the key is missing. */
int readInt (const juce::PropertySet& file, const juce::String& key, int defaultValue)
{
    return file.containsKey (key) ? VarConversion::TextToInt (file.getValue (key)) : defaultValue;
}

bool readBool (const juce::PropertySet& file, const juce::String& key, bool defaultValue)
{
    return readInt (file, key, defaultValue ? 1 : 0) != 0;
}

juce::String getOperatingSystemText()
{
    using Stats = juce::SystemStats;
    const auto type = Stats::getOperatingSystemType();

    if ((type & Stats::Windows) == 0)
        return Stats::getOperatingSystemName();

    const std::pair<Stats::OperatingSystemType, const char*> windowsNames[] = {
        { Stats::Win2000, "Windows 2000" },
        { Stats::WinXP, "Windows XP" },
        { Stats::WinVista, "Windows Vista" },
        { Stats::Windows7, "Windows 7" },
        { Stats::Windows8_0, "Windows 8.0" },
        { Stats::Windows8_1, "Windows 8.1" },
        { Stats::Windows10, "Windows 10" }
    };

    for (const auto& [windowsType, name] : windowsNames)
        if (windowsType == type)
            return name;

    return "Unknown OS";
}

const char* trueOrFalse (bool value)
{
    return value ? "true" : "false";
}

/** The settings file as JUCE keeps it, holding only values JUCE can write
    back and read again. JUCE parses every value as XML whenever it saves the
    file, so a value that would hang or overflow that parser (a preset name
    taken from a file, say), or whose escaped form would take too long to
    read back, is dropped with a log line, and a text that is not well-formed
    UTF-8 is repaired, before each save. Message thread; takes the property
    set's lock. */
class CheckedPropertiesFile final : public juce::PropertiesFile
{
public:
    /** JUCE never writes the file (the options say so); onChange hears of
        every change, and the store writes. */
    CheckedPropertiesFile (const juce::File& fileToUse, const Options& optionsToUse, std::function<void()> onChangeToCall)
        : juce::PropertiesFile (fileToUse, optionsToUse), onChange (std::move (onChangeToCall))
    {
    }

protected:
    void propertyChanged() override
    {
        keepOnlySafeValues();
        juce::PropertiesFile::propertyChanged();

        if (onChange != nullptr)
            onChange();
    }

private:
    void keepOnlySafeValues()
    {
        const juce::ScopedLock sl (getLock());
        auto& entries = getAllProperties();

        for (int i = entries.size(); --i >= 0;)
        {
            const auto key = entries.getAllKeys()[i];
            const auto value = entries.getAllValues()[i];
            const auto repaired = Utf8Text::Repair (value);
            auto check = SettingsFileCheck::CheckValue (repaired);

            if (Utf8Text::Repair (key) != key)
                check = juce::Result::fail ("a key that is not well-formed UTF-8");
            else if (XmlTextCheck::AttributeWork (key) > XmlTextCheck::maxQuotedReferenceWork
                     || XmlTextCheck::AttributeWork (repaired) > XmlTextCheck::maxQuotedReferenceWork)
                check = juce::Result::fail ("so many characters to escape that reading the file back would take too long");

            if (check.failed())
            {
                juce::Logger::writeToLog ("Settings: the value of \"" + Utf8Text::Repair (key) + "\" is not stored: it holds "
                                          + check.getErrorMessage());
                entries.remove (i);
            }
            else if (repaired != value)
            {
                entries.set (key, repaired);
            }
        }
    }

    std::function<void()> onChange;
};

// Values that change together within this time go out in one write.
constexpr int saveSoonDelayMs = 1000;
} // namespace

/** Runs a SaveSoon on the message thread. */
struct OxPrefs::DelayedSave final : private juce::Timer
{
    explicit DelayedSave (OxPrefs& ownerToSave) : owner (ownerToSave) {}
    ~DelayedSave() override { stopTimer(); }

    void Start()
    {
        // A waiting save is not put off again: changes that keep coming are
        // still written every second.
        if (! isTimerRunning())
            startTimer (saveSoonDelayMs);
    }

    void Cancel() { stopTimer(); }
    bool IsPending() const { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        owner.Save();
    }

    OxPrefs& owner;
};

//==============================================================================
OxPrefs* OxPrefs::getInstance()
{
    if (instance == nullptr)
        instance = new OxPrefs();

    return instance;
}

void OxPrefs::AddReference()
{
    getInstance();
    ++referenceCount;
}

void OxPrefs::ReleaseReference()
{
    if (--referenceCount < 1)
    {
        // An unbalanced release must not leave the count negative: the next
        // instance would not be recognised as the first of the process.
        referenceCount = 0;
        delete instance;
        instance = nullptr;
    }
}

int OxPrefs::GetReferenceCount()
{
    return referenceCount;
}

OxPrefs::OxPrefs()
    : delayedSave (std::make_unique<DelayedSave> (*this))
{
    // Installed before any worker thread can log, so JUCE's logger pointer is
    // written while nothing reads it.
    TimeStampLogger::InstallRouter();
}

OxPrefs::~OxPrefs()
{
    // What is not on disk yet goes now (the online client may be gone
    // already: its switch is not looked at).
    const bool savePending = delayedSave->IsPending();
    delayedSave.reset();

    if (savePending)
        saveValues (false);
    else if (settingsFileDirty)
        writeSettingsFile();

    userFile.reset();
    fallbackFile.reset();

    juce::Logger::writeToLog ("~OxPrefs() Final exit");
    TimeStampLogger::SetActiveWriter (nullptr);
}

//==============================================================================
void OxPrefs::SetIdentity (const juce::String& newProductName, const juce::String& newProductFolderName, const juce::String& newVersion,
                           const juce::String& clientId, const juce::String& clientSecret, const juce::String& clientBase64,
                           const juce::String& newModuleProductId, const juce::String& windowsInstallerId, const juce::String& macInstallerId)
{
    // Every instance stores the same identity, while other threads (the
    // preset scanner, the online client) read it: a text is only replaced
    // when it differs, so a reader never sees it change under it.
    assignIfDifferent (productName, newProductName);
    assignIfDifferent (productFolderName, newProductFolderName);
    assignIfDifferent (version, newVersion);

    // The credentials normally come from the settings file; the build passes none.
    if (clientId.isNotEmpty())
        serviceClientId = clientId;

    if (clientSecret.isNotEmpty())
        serviceClientSecret = clientSecret;

    if (clientBase64.isNotEmpty())
        serviceClientBase64 = clientBase64;
    else if (clientId.isNotEmpty() || clientSecret.isNotEmpty())
        updateClientBase64();

    assignIfDifferent (moduleProductId, newModuleProductId);
    assignIfDifferent (windowsInstallerProductId, windowsInstallerId);
    assignIfDifferent (macInstallerProductId, macInstallerId);
}

void OxPrefs::SetServiceIdentifiers (const juce::String& first, const juce::String& second)
{
    assignIfDifferent (serviceIdentifier1, first);
    assignIfDifferent (serviceIdentifier2, second);
}

void OxPrefs::assignIfDifferent (juce::String& stored, const juce::String& value)
{
    if (stored != value)
        stored = value;
}

void OxPrefs::updateClientBase64()
{
    serviceClientBase64 = (serviceClientId.isNotEmpty() && serviceClientSecret.isNotEmpty())
                              ? juce::Base64::toBase64 (serviceClientId + ":" + serviceClientSecret)
                              : juce::String();
}

void OxPrefs::readServiceSettings()
{
    if (userFile == nullptr)
        return;

    const auto& file = *userFile;
    bool credentialsRead = false;

    for (auto [key, field] : { std::pair<const char*, juce::String*> { "ServiceClientId", &serviceClientId },
                               std::pair<const char*, juce::String*> { "ServiceClientSecret", &serviceClientSecret } })
    {
        const auto value = file.getValue (key).trim();

        if (value.isNotEmpty())
        {
            *field = value;
            credentialsRead = true;
        }
    }

    if (credentialsRead)
        updateClientBase64();

    for (auto [key, field] : { std::pair<const char*, juce::String*> { "ServiceBaseURL", &serviceBaseURL },
                               std::pair<const char*, juce::String*> { "ServiceStagingBaseURL", &serviceStagingBaseURL },
                               std::pair<const char*, juce::String*> { "MakerWebSiteURL", &makerWebSiteURL } })
    {
        const auto value = file.getValue (key).trim();

        if (value.isNotEmpty())
            *field = value;
    }
}

//==============================================================================
void OxPrefs::SetSettingsFileOptions()
{
    fileOptions.applicationName = productName;
    fileOptions.filenameSuffix = ".settings";
    fileOptions.folderName = "Velmora/" + productFolderName + "/Settings";
    fileOptions.storageFormat = juce::PropertiesFile::storeAsXML;
    fileOptions.ignoreCaseOfKeyNames = false;
    fileOptions.commonToAllUsers = false;
    fileOptions.processLock = nullptr;

    // JUCE's own saving leaves the rename itself unflushed (the folder is
    // never synced), makes the file readable by all and writes it once per
    // changed value: the store writes the file itself (writeSettingsFile), in
    // the form JUCE reads.
    fileOptions.millisecondsBeforeSaving = -1;
    fileOptions.doNotSave = true;
}

void OxPrefs::OpenPropertiesFiles()
{
    if (fileOptions.applicationName.isEmpty())
        return;

    // JUCE would put the file in ~/<folder> on Linux; the settings belong in
    // the user's application-data folder (~/.config) like every other product file.
    const auto settingsFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile (fileOptions.folderName.isNotEmpty() ? fileOptions.folderName
                                                                                     : fileOptions.applicationName)
                                  .getChildFile (fileOptions.applicationName)
                                  .withFileExtension (fileOptions.filenameSuffix);

    const bool opening = userFile == nullptr;

    if (opening)
    {
        // What a write cut short by a kill or a crash left beside the file
        // (only when no process is writing it).
        SafeFileIO::RemoveLeftoverTemporaryFiles (settingsFile.getParentDirectory(), [&settingsFile] (const juce::String& target)
        {
            return target == settingsFile.getFileName();
        });
    }

    // JUCE's PropertiesFile trusts the file: it is checked first.
    if (opening && ! setAsideUnsafeSettingsFile (settingsFile))
        return;

    if (userFile == nullptr)
        userFile = std::make_unique<CheckedPropertiesFile> (settingsFile, fileOptions, [this] { settingsValueChanged(); });

    if (fallbackFile == nullptr)
        fallbackFile = std::make_unique<CheckedPropertiesFile> (settingsFile, fileOptions, nullptr);

    userFile->setFallbackPropertySet (fallbackFile.get());

    if (opening)
        readServiceSettings();
}

bool OxPrefs::setAsideUnsafeSettingsFile (const juce::File& file)
{
    if (settingsFileRefused)
        return false;

    const auto check = SettingsFileCheck::CheckFile (file);

    if (check.wasOk())
        return true;

    const auto keptAs = file.getSiblingFile (file.getFileName() + ".bad");

    if (file.moveFileTo (keptAs))
    {
        logSettingsLine ("Settings file " + file.getFullPathName() + " was not read: " + check.getErrorMessage()
                         + ". It is kept as " + keptAs.getFileName() + "; the settings start from their defaults.");
        return true;
    }

    // Left where it is, JUCE would read it at every start.
    settingsFileRefused = true;
    logSettingsLine ("Settings file " + file.getFullPathName() + " was not read: " + check.getErrorMessage()
                     + ". It cannot be moved aside, so settings are neither read nor written.");
    return false;
}

void OxPrefs::logSettingsLine (const juce::String& line)
{
    juce::Logger::writeToLog (line);

    // The file is opened before the log starts: the line goes into the log then.
    if (! TimeStampLogger::HasActiveWriter())
        pendingLogLines.add (line);
}

bool OxPrefs::IsOpen() const
{
    return userFile != nullptr;
}

juce::PropertiesFile* OxPrefs::GetUserFile()
{
    if (userFile == nullptr)
        OpenPropertiesFiles();

    return userFile.get();
}

//==============================================================================
void OxPrefs::Load()
{
    auto* file = GetUserFile();

    if (file == nullptr)
        return;

    const auto& f = *file;

    LoadPluginLocally = readBool (f, "LoadPluginLocally", false);
    features.localModule = LoadPluginLocally;

    if (isStandaloneProgram())
    {
        WindowWidth = readInt (f, "WindowWidth", -1);
        WindowHeight = readInt (f, "WindowHeight", -1);
        WindowX = readInt (f, "WindowX", -1);
        WindowY = readInt (f, "WindowY", -1);
    }

    bShowingTab = readBool (f, "bShowingTab", false);
    lastTabShowing = readInt (f, "lastTabShowing", 0);

    {
        const auto tempo = f.getValue ("LastStandaloneTempo", "120.0").getFloatValue();
        LastStandaloneTempo = (tempo >= 1.0f && tempo <= 450.0f) ? tempo : 120.0f;
    }

    LastStandaloneQuality = VarConversion::TextToInt (f.getValue ("LastStandaloneQuality", "1"));

    auto& cables = cableSettings;
    cables.TransparencyLevel = juce::jlimit (0.0f, 1.0f, (float) f.getDoubleValue ("TransparencyLevel", 0.3));
    cables.Antensity = f.getDoubleValue ("Antensity", 0.5);
    cables.threeDCables = readBool (f, "3DCables", true);
    cables.CableShadows = readBool (f, "CableShadows", true);
    cables.TransButCurJack = readBool (f, "TransButCurJack", true);
    cables.CablesMoveAway = readBool (f, "CablesMoveAway", false);

    {
        const auto colourText = f.getValue ("CableColor").trim();

        if (colourText.isNotEmpty())
            cables.CableColor = juce::Colour ((juce::uint32) colourText.getHexValue32());
    }

    cables.AnimateCables = readBool (f, "AnimateCables", true);
    cables.RandomCableColor = readBool (f, "RandomCableColor", true);
    cables.CableThickness = f.getDoubleValue ("CableThickness", 1.0);
    cables.bDoJackPlatterAnimations = readBool (f, "bDoJackPlatterAnimations", true);
    cables.ShowingCables = readBool (f, "ShowingCables", true);

    AddUndoForControls = readBool (f, "AddUndoForControls", true);
    DoubleClickToEdit = readBool (f, "DoubleClickToEdit", true);
    LoggingOn = readBool (f, "LoggingOn", true);
    tooltipDelayMils = readInt (f, "tooltipDelayMils", 700);
    bMouseWheelingOverControlsAdjustsValue = readBool (f, "bMouseWheelingOverControlsAdjustsValue", false);

    if (features.openGL)
        UseOpenGL = readBool (f, "UseOpenGL", false);

    bProgramChangesChangePresets = readBool (f, "bProgramChangesChangePresets", true);
    LoadLastPresetStandalone = readBool (f, "LoadLastPresetStandalone", true);
    LastPresetLoadedForStandalone = f.getValue ("LastPresetLoadedForStandalone");
    lastPreset.ReadFromProperties (f, lastPresetPrefix);
    bLastStandaloneShowTab = readBool (f, "bLastStandaloneShowTab", false);
    UpdateMode = readInt (f, "UpdateMode", 0);
    bShouldShowUpdatesOnToolbar = readBool (f, "bShouldShowUpdatesOnToolbar", true);
    lastInstallerBuildWeAskedAbout = readInt (f, "lastInstallerBuildWeAskedAbout", -1);
    lastPluginBuildNumWeAskedAbout = readInt (f, "lastPluginBuildNumWeAskedAbout", -1);
    lastPrefPage = f.getValue ("lastPrefPage");
    lastPluginZoom = f.getDoubleValue ("lastPluginZoom", 1.0);
    bRememberLastPluginControllerInfo = readBool (f, "bRememberLastPluginControllerInfo", true);
    activeTheme = f.getValue ("activeTheme");

    if (features.mpe)
    {
        bMPEMode = readBool (f, "bMPEMode", false);
        bShowMPEHighlitedControls = readBool (f, "bShowMPEHighlitedControls", true);
        bDisplayMPEWarning = readBool (f, "bDisplayMPEWarning", true);
    }

    bAskToSave = readBool (f, "bAskToSave", false);
    bLocalWantsNotifications = readBool (f, "bLocalWantsNotifications", true);
    bAwaitingMessageFromServer = readBool (f, "bAwaitingMessageFromServer", false);
    bShowTooltipsWhenAdjustingAControl = readBool (f, "bShowTooltipsWhenAdjustingAControl", false);
    bAllowDraggingOfModulesFromAnySpot = readBool (f, "bAllowDraggingOfModulesFromAnySpot", false);
    bShowTooltipsOnMouseDown = readBool (f, "bShowTooltipsOnMouseDown", true);
    bPinPresetDrop = readBool (f, "bPinPresetDrop", false);

    {
        const auto style = readInt (f, "KnobStyle", 0);

        if (IsValidKnobStyle (style))
            KnobStyle = style;
    }

    bDoOpenGLCheck = readBool (f, "bDoOpenGLCheck", true);
    audioDeviceSettings = f.getXmlValue ("audioDeviceSettings");
    pluginFileLocation = f.getValue ("pluginFileLocation");
    pluginResourceFileLocation = f.getValue ("pluginResourceFileLocation");

    SetLoggingOn (LoggingOn, false);

    UseTestServer = readBool (f, "UseTestServer", false);
    readServiceSettings();
    bNewMappingsAreGlobal = readBool (f, "bNewMappingsAreGlobal", true);
}

void OxPrefs::Save()
{
    saveValues (true);
}

void OxPrefs::saveValues (bool askOnlineClient)
{
    if (delayedSave != nullptr)
        delayedSave->Cancel();

    auto* file = GetUserFile();

    if (file == nullptr)
        return;

    // The values are set first; the file is written once at the end, when
    // any of them changed.
    ++savesRunning;
    const juce::ScopeGuard written { [this]
    {
        if (--savesRunning == 0 && settingsFileDirty)
            writeSettingsFile();
    } };

    auto& f = *file;

    if (isStandaloneProgram())
    {
        f.setValue ("WindowWidth", WindowWidth);
        f.setValue ("WindowHeight", WindowHeight);
        f.setValue ("WindowX", WindowX);
        f.setValue ("WindowY", WindowY);
    }

    f.setValue ("bShowingTab", bShowingTab.load());
    f.setValue ("lastTabShowing", lastTabShowing.load());
    f.setValue ("LastStandaloneTempo", (double) LastStandaloneTempo);
    f.setValue ("LastStandaloneQuality", LastStandaloneQuality);

    const auto& cables = cableSettings;
    f.setValue ("TransparencyLevel", (double) cables.TransparencyLevel);
    f.setValue ("Antensity", cables.Antensity);
    f.setValue ("3DCables", cables.threeDCables);
    f.setValue ("CableShadows", cables.CableShadows);
    f.setValue ("TransButCurJack", cables.TransButCurJack);
    f.setValue ("CablesMoveAway", cables.CablesMoveAway);
    f.setValue ("CableColor", juce::String::toHexString ((int) cables.CableColor.getARGB()));
    f.setValue ("AnimateCables", cables.AnimateCables);
    f.setValue ("RandomCableColor", cables.RandomCableColor);
    f.setValue ("CableThickness", cables.CableThickness);
    f.setValue ("bDoJackPlatterAnimations", cables.bDoJackPlatterAnimations);
    f.setValue ("ShowingCables", cables.ShowingCables);

    f.setValue ("AddUndoForControls", AddUndoForControls);
    f.setValue ("DoubleClickToEdit", DoubleClickToEdit);
    f.setValue ("LoggingOn", LoggingOn);
    f.setValue ("tooltipDelayMils", tooltipDelayMils);
    f.setValue ("bMouseWheelingOverControlsAdjustsValue", bMouseWheelingOverControlsAdjustsValue);

    if (features.openGL)
        f.setValue ("UseOpenGL", UseOpenGL);

    f.setValue ("bProgramChangesChangePresets", bProgramChangesChangePresets);
    f.setValue ("LoadLastPresetStandalone", LoadLastPresetStandalone);
    f.setValue ("LastPresetLoadedForStandalone", LastPresetLoadedForStandalone);
    lastPreset.WriteToProperties (f, lastPresetPrefix);
    f.setValue ("bLastStandaloneShowTab", bLastStandaloneShowTab);
    f.setValue ("UpdateMode", UpdateMode);
    f.setValue ("bShouldShowUpdatesOnToolbar", bShouldShowUpdatesOnToolbar);
    f.setValue ("lastInstallerBuildWeAskedAbout", lastInstallerBuildWeAskedAbout);
    f.setValue ("lastPluginBuildNumWeAskedAbout", lastPluginBuildNumWeAskedAbout);
    f.setValue ("lastPrefPage", lastPrefPage);
    f.setValue ("lastPluginZoom", lastPluginZoom);
    f.setValue ("bRememberLastPluginControllerInfo", bRememberLastPluginControllerInfo);
    f.setValue ("activeTheme", activeTheme);

    if (features.mpe)
    {
        f.setValue ("bMPEMode", bMPEMode);
        f.setValue ("bShowMPEHighlitedControls", bShowMPEHighlitedControls);
        f.setValue ("bDisplayMPEWarning", bDisplayMPEWarning);
    }

    f.setValue ("bAskToSave", bAskToSave);
    f.setValue ("bLocalWantsNotifications", bLocalWantsNotifications);
    f.setValue ("bAwaitingMessageFromServer", bAwaitingMessageFromServer);
    f.setValue ("bShowTooltipsWhenAdjustingAControl", bShowTooltipsWhenAdjustingAControl);
    f.setValue ("bAllowDraggingOfModulesFromAnySpot", bAllowDraggingOfModulesFromAnySpot);
    f.setValue ("bShowTooltipsOnMouseDown", bShowTooltipsOnMouseDown);
    f.setValue ("bPinPresetDrop", bPinPresetDrop);
    f.setValue ("KnobStyle", IsValidKnobStyle (KnobStyle) ? KnobStyle : 0);
    f.setValue ("bDoOpenGLCheck", bDoOpenGLCheck);

    if (audioDeviceSettings != nullptr)
        f.setValue ("audioDeviceSettings", audioDeviceSettings.get());

    f.setValue ("pluginFileLocation", pluginFileLocation);
    f.setValue ("pluginResourceFileLocation", pluginResourceFileLocation);

    // "UseTestServer" only mirrors the online client here; the key is never
    // written, so a value set by hand in the file survives.
    if (askOnlineClient)
        UseTestServer = OxInternet::GetInstance()->useTestServer.load();

    f.setValue ("bNewMappingsAreGlobal", bNewMappingsAreGlobal);
}

void OxPrefs::SaveSoon()
{
    delayedSave->Start();
}

bool OxPrefs::IsSaveSoonPending() const
{
    return delayedSave->IsPending();
}

void OxPrefs::settingsValueChanged()
{
    settingsFileDirty = true;

    if (savesRunning == 0)
        writeSettingsFile();
}

void OxPrefs::writeSettingsFile()
{
    if (userFile == nullptr)
        return;

    // The form JUCE's PropertiesFile writes and reads: one VALUE element per
    // key, a value that parses as XML stored as a child element.
    juce::XmlElement doc ("PROPERTIES");
    {
        const juce::ScopedLock sl (userFile->getLock());
        const auto& properties = userFile->getAllProperties();

        for (int i = 0; i < properties.size(); ++i)
        {
            auto* element = doc.createNewChildElement ("VALUE");
            element->setAttribute ("name", properties.getAllKeys()[i]);

            if (auto child = juce::parseXML (properties.getAllValues()[i]))
                element->addChildElement (child.release());
            else
                element->setAttribute ("val", properties.getAllValues()[i]);
        }
    }

    juce::MemoryOutputStream bytes;
    doc.writeTo (bytes, {});

    const auto file = userFile->getFile();
    file.getParentDirectory().createDirectory();
    const auto result = SafeFileIO::ReplaceFile (file, bytes.getData(), bytes.getDataSize(), SafeFileIO::FileAccess::ownerOnly);

    // A file that cannot be written is tried again with the next change.
    settingsFileDirty = result.failed();

    if (result.failed())
        juce::Logger::writeToLog ("Settings: cannot write the settings file: " + result.getErrorMessage());
}

void OxPrefs::NotifyListeners()
{
    sendActionMessage ("Prefs_Changed");
}

//==============================================================================
std::unique_ptr<juce::XmlElement> OxPrefs::GetAudioDeviceSettings()
{
    auto* file = GetUserFile();

    if (file == nullptr)
        return {};

    auto xml = file->getXmlValue ("audioDeviceSettings");

    if (xml != nullptr)
        audioDeviceSettings = std::make_unique<juce::XmlElement> (*xml);

    return xml;
}

bool OxPrefs::GetUseOpenGL (bool reread)
{
    if (! features.openGL)
        return false;

    if (reread)
    {
        auto* file = GetUserFile();
        UseOpenGL = file != nullptr && readBool (*file, "UseOpenGL", false);
    }

    return UseOpenGL;
}

juce::String OxPrefs::GetUserPresetFolder()
{
    auto* file = GetUserFile();
    return file != nullptr ? file->getValue ("UserPresetFolder") : juce::String();
}

void OxPrefs::SetUserPresetFolder (const juce::String& path)
{
    if (auto* file = GetUserFile())
        file->setValue ("UserPresetFolder", path);
}

bool OxPrefs::ReadLoggingOn()
{
    if (auto* file = GetUserFile())
        LoggingOn = readBool (*file, "LoggingOn", LoggingOn);

    return LoggingOn;
}

//==============================================================================
void OxPrefs::SetLoggingOn (bool on, bool storeSetting)
{
    if (storeSetting)
        LoggingOn = on;

    if (on)
    {
        if (! TimeStampLogger::HasActiveWriter())
            startLog();
    }
    else
    {
        TimeStampLogger::SetActiveWriter (nullptr);
    }
}

void OxPrefs::startLog()
{
    const juce::File folder (GetProductDataFolder ("Logs", false));

    // The 19 newest logs stay; with the new one that makes 20.
    TimeStampLogger::DeleteOldLogs (folder, 19);

    auto writer = std::make_unique<TimeStampLogger> (TimeStampLogger::GetNewLogFile (folder, juce::Time::getCurrentTime()),
                                                     productName + " firing up - caution!");
    TimeStampLogger::SetActiveWriter (std::move (writer));
    writeMachineReport();

    for (const auto& line : pendingLogLines)
        juce::Logger::writeToLog (line);

    pendingLogLines.clear();
}

void OxPrefs::writeMachineReport()
{
    using Stats = juce::SystemStats;
    const auto log = [] (const juce::String& line) { juce::Logger::writeToLog (line); };

    log (productName + " version = " + version);
    log ("O/S = " + getOperatingSystemText() + (sizeof (void*) == 8 ? " (64 bits)" : " ( 32 bits )"));
    log ("Actual Computer Name = " + Stats::getComputerName());
    log ("Clean Computer Name = " + OxInternet::GetMachineName());
    log ("Host Name = " + Stats::getComputerName());
    log ("Display Language = " + getDisplayLanguage());
    log ("Num CPUS = " + juce::String (Stats::getNumCpus()) + " # Physical CPUS = " + juce::String (Stats::getNumPhysicalCpus()));
    log ("CPU Speed = " + juce::String (Stats::getCpuSpeedInMegahertz()) + " MegaHz");
    log ("RAM = " + juce::String (Stats::getMemorySizeInMegabytes()) + " MB");
    log ("CPU Model = " + Stats::getCpuModel());
    log ("CPU Vendor = " + Stats::getCpuVendor());
    log (juce::String ("SSE: ") + trueOrFalse (Stats::hasSSE())
         + ", SSE2: " + trueOrFalse (Stats::hasSSE2())
         + ", SSE3: " + trueOrFalse (Stats::hasSSE3())
         + ", SSE41: " + trueOrFalse (Stats::hasSSE41())
         + ", SSE42: " + trueOrFalse (Stats::hasSSE42())
         + ", MMX: " + trueOrFalse (Stats::hasMMX()));
   #if JUCE_WINDOWS
    log ("Build = Windows");
   #elif JUCE_MAC
    log ("Build = Mac");
   #else
    log ("Build = Linux");
   #endif

    int index = 0;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto number = juce::String (index++);
        const auto area = display.totalArea;

        log ("Display " + number + " DPI = " + juce::String (display.dpi) + " & scale = " + juce::String (display.scale));
        log ("Display " + number + "  Size = " + juce::String (area.getX()) + " " + juce::String (area.getY()) + " "
             + juce::String (area.getWidth()) + " " + juce::String (area.getHeight()) + (display.isMain ? " (MAIN)" : ""));
    }
}

void OxPrefs::ClearLogs()
{
    const bool wasOn = LoggingOn;
    SetLoggingOn (false, true);

    // The product's own log folder: the maker folder's "Logs" may hold the logs
    // of other products.
    juce::File (GetProductDataFolder ("Logs", false)).deleteRecursively();

    SetLoggingOn (wasOn, true);
}

//==============================================================================
bool OxPrefs::IsSharedMachineMode() const
{
    const auto marker = juce::File (OxUtils::GetAppDataFolder (true, true)).getChildFile ("Shared").getChildFile ("init.data");
    return marker.existsAsFile() || features.sharedMachine;
}

juce::String OxPrefs::GetProductDataFolder (const juce::String& subFolder, bool common) const
{
    auto folder = juce::File (OxUtils::GetAppDataFolder (common, true)).getChildFile (productFolderName);

    if (subFolder.isNotEmpty())
        folder = folder.getChildFile (subFolder);

    return folder.getFullPathName();
}

juce::Slider::SliderStyle OxPrefs::KnobStyleToSliderStyle (int style) noexcept
{
    switch (style)
    {
        case 1:  return juce::Slider::RotaryHorizontalDrag;
        case 2:  return juce::Slider::Rotary;
        default: return juce::Slider::RotaryVerticalDrag;
    }
}
