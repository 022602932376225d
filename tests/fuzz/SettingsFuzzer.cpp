// Fuzz target: the settings file "Halden.settings", read and written the way
// a process does it: the settings store is made and configured as the
// processor's start-up does (OxPrefs::AddReference, SetIdentity,
// SetSettingsFileOptions), its file opened (where the check runs before
// JUCE's PropertiesFile reads the file, in any of its three forms), every
// value loaded (OxPrefs::Load, the device set-up, the preset folder), every
// value saved again (which makes JUCE parse every value as XML), and the
// store deleted as the last instance does. The file it wrote must pass the
// check, or the next start would set it aside. No processor: the store's
// reference count is this target's alone.

#include "FuzzProcess.h"

#include "core/formats/SettingsFileCheck.h"
#include "core/OxPrefs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::File home, settingsFile;

void start()
{
    if (home != juce::File())
        return;

    home = halden::fuzz::installPrivateHome();
    juce::initialiseJuce_GUI();
    settingsFile = home.getChildFile (".config/Velmora/Halden/Settings/Halden.settings");
    settingsFile.getParentDirectory().createDirectory();

    // JUCE stays up to the end: objects it makes on first use later in the
    // run are gone before an exit handler registered now would run.
    std::atexit ([] { home.deleteRecursively(); });
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static int numRuns = 0;
    start();

    settingsFile.getSiblingFile ("Halden.settings.bad").deleteFile();

    // (JUCE deletes the file for no bytes, which is a case of its own.)
    if (size == 0 ? ! settingsFile.deleteFile() : ! settingsFile.replaceWithData (data, size))
        return 0;

    OxPrefs::AddReference();

    {
        auto& prefs = *OxPrefs::getInstance();
        prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});
        prefs.features.mpe = true;
        prefs.features.openGL = true;
        prefs.SetSettingsFileOptions();
        prefs.SetLoggingOn (prefs.ReadLoggingOn(), true);
        prefs.Load();
        (void) prefs.GetAudioDeviceSettings();
        (void) prefs.GetUserPresetFolder();
        (void) prefs.GetUseOpenGL (true);

        // A changed value makes JUCE write the file: every value is parsed again.
        prefs.tooltipDelayMils = prefs.tooltipDelayMils == 123 ? 124 : 123;
        prefs.Save();
    }

    OxPrefs::ReleaseReference();

    // What the program wrote, it can read at the next start.
    if (const auto check = SettingsFileCheck::CheckFile (settingsFile); check.failed())
    {
        std::fprintf (stderr, "halden fuzz: the settings file written would be set aside: %s\n",
                      check.getErrorMessage().toRawUTF8());
        std::abort();
    }

    // Change messages of the deleted files wait in the queue.
    if (++numRuns % 256 == 0)
        halden::fuzz::FuzzProcess::pumpMessages (1);

    return 0;
}
