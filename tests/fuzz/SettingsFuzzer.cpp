// Fuzz target: the settings file "Halden.settings", read and written the way
// a process does it: the settings store is made and configured as the
// processor's start-up does (OxPrefs::AddReference, SetIdentity,
// SetSettingsFileOptions), its file opened (where the check runs before
// JUCE's PropertiesFile reads the file, in any of its three forms), every
// value loaded (OxPrefs::Load, the device set-up, the preset folder), the
// values saved again (which makes JUCE parse every value as XML), and the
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

#include <stdlib.h>

namespace
{
juce::File home, settingsFile;

/** A private HOME in memory when the system has /dev/shm: every changed
    value writes the settings file, with an fsync, some 60 times a run. */
juce::File installHomeInMemory()
{
    char pattern[] = "/dev/shm/halden-fuzz-XXXXXX";

    if (const char* made = ::mkdtemp (pattern))
    {
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
        ::setenv ("HOME", made, 1);
        return juce::File (juce::String::fromUTF8 (made));
    }

    return halden::fuzz::installPrivateHome();
}

void start()
{
    if (home != juce::File())
        return;

    home = installHomeInMemory();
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

        // A changed value makes the store write the file, parsing every
        // value again. Save changes some 60 values and writes the file once,
        // flushed to disk; it runs for one input in 16 (chosen by the input,
        // so that each input always takes the same path), the others change
        // one value on its own.
        prefs.tooltipDelayMils = prefs.tooltipDelayMils == 123 ? 124 : 123;

        if (size % 16 == 0)
            prefs.Save();
        else if (auto* file = prefs.GetUserFile())
            file->setValue ("tooltipDelayMils", prefs.tooltipDelayMils);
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
