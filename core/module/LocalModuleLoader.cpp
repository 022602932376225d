/*
 * Brings up a module from two separate files: it settles both paths, loads the resource file, then
 * the library's bytes, and starts the module. Each stage runs only if the one before succeeded,
 * and a failure leaves its text in one error string that is logged near the end. The paths are
 * held by reference to the preferences, so a file picked once is found again by the next load.
 */
#include "core/module/LocalModuleLoader.h"

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"

#include <limits>

namespace LocalModuleLoader
{
std::function<juce::File (const juce::String&, const juce::String&)> chooseFile;

namespace
{
juce::File askForFile (const juce::String& title, const juce::String& pattern)
{
    // The hook takes precedence over the dialog. Where modal loops are not permitted and no hook
    // is set, the result is an empty File, which locateFile treats like a cancelled dialog.
    if (chooseFile != nullptr)
        return chooseFile (title, pattern);

   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (title, {}, pattern.isEmpty() ? juce::String ("*") : pattern);

    if (chooser.browseForFileToOpen())
        return chooser.getResult();
   #endif

    return {};
}

// A path preference naming an existing file, or the file the user picks.
juce::String locateFile (juce::String& preference, const juce::String& missingText,
                         const juce::String& title, const juce::String& pattern)
{
    // The absolute path test comes before the File is built, because JUCE expects a full path
    // there.
    if (preference.isNotEmpty() && juce::File::isAbsolutePath (preference) && juce::File (preference).existsAsFile())
        return preference;

    juce::Logger::writeToLog (missingText + preference);
    juce::Logger::writeToLog (title);

    const auto chosen = askForFile (title, pattern);

    // A cancelled choice keeps the old preference, so the path returned may still name no file.
    // The caller finds that out when it tries to load it.
    if (chosen.existsAsFile())
        preference = chosen.getFullPathName();

    return preference;
}

// The library file's bytes (the loader takes at most an int's worth).
bool readLibrary (const juce::String& path, juce::MemoryBlock& bytes, juce::String& reason)
{
    const juce::File file (path);

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
    {
        reason = "No library file: " + path;
        return false;
    }

    // The size is tested first, so a file too large for the loader is never read into memory.
    if (file.getSize() > (juce::int64) std::numeric_limits<int>::max() || ! file.loadFileAsData (bytes))
    {
        reason = "Cannot read " + path;
        return false;
    }

    return true;
}
} // namespace

bool Load (OxpluginAudioProcessor& processor)
{
    auto* core = processor.GetCore();
    auto* container = core->GetContainer();

    // The library of a running module stays where it is.
    if (core->HasModule())
    {
        juce::Logger::writeToLog ("Cannot replace the library of a loaded module");
        return false;
    }

    // Blocks are skipped until the new module has initialised.
    if (auto* host = core->GetHost())
    {
        const juce::ScopedLock transport (host->transportLock);
        host->reloading = true;
    }

    juce::String error ("No module file loaded.");

    // The host is created before the preferences are consulted, so a failure here returns without
    // asking the user for files.
    if (! core->CreateHost (OxContainer::hostApiLevel))
        return false;

    auto* prefs = OxPrefs::getInstance();

    // The engine library is a shared object here.
    const auto libraryPath = locateFile (prefs->pluginFileLocation, "Library file not found: ",
                                         "Locate the plugin *module* file", "*.so");
    // Both paths are settled before either file is opened, so the user may be asked for two files
    // even if the resource then fails to load.
    const auto resourcePath = locateFile (prefs->pluginResourceFileLocation, "Resource file not found: ",
                                          "Locate the plugin *resource* file", "*.module;*.resource");
    bool result = false;

    if (! container->LoadRezFile (resourcePath))
    {
        error = "Failed to open plugin resource file";
    }
    else
    {
        juce::MemoryBlock image;
        juce::String reason;

        // The library is handed over only if its bytes were read in full, and reason is filled by
        // whichever step failed. The image buffer lives until the end of this branch, so it is
        // still there while StartModule runs.
        if (! readLibrary (libraryPath, image, reason)
            || ! container->LoadModuleLibrary (image.getData(), image.getSize(), reason))
        {
            // The system loader's reason names the private copy it was
            // given; the developer knows the file by its own name.
            const auto copy = container->GetLoadedLibraryFile();

            if (copy.isNotEmpty())
                reason = reason.replace (copy, libraryPath);

            juce::Logger::writeToLog (reason);
            error = "Failed to open module file";
        }
        else
        {
            result = container->StartModule (error);
        }
    }

    // StartModule receives error with its initial text still in it, so that text is what gets
    // logged if it fails without setting its own.
    if (! result && error.isNotEmpty())
        juce::Logger::writeToLog (error);

    if (result)
    {
        // The editor shell is told last, once the default state has been taken and a plug-in's
        // parameters are bound.
        container->ResetToDefaultState();

        if (! IsStandaloneProgram())
            container->BindAutomationParameters (processor);

        core->GetGuiManager()->OnPluginLoaded();
    }

    return result;
}
} // namespace LocalModuleLoader
