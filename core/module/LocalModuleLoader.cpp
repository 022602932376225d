// OxpluginAudioProcessor: the local development load of a module library and
// its file choosers.

#include "core/OxpluginAudioProcessor.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"

#include <dlfcn.h>

namespace
{
juce::File chooseFile (const juce::String& title, const juce::String& pattern)
{
    if (OxpluginAudioProcessor::chooseFileForLocalLoad != nullptr)
        return OxpluginAudioProcessor::chooseFileForLocalLoad (title, pattern);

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
    if (preference.isNotEmpty() && juce::File::isAbsolutePath (preference) && juce::File (preference).existsAsFile())
        return preference;

    juce::Logger::writeToLog (missingText + preference);
    juce::Logger::writeToLog (title);

    const auto chosen = chooseFile (title, pattern);

    if (chosen.existsAsFile())
        preference = chosen.getFullPathName();

    return preference;
}
} // namespace

std::function<juce::File (const juce::String&, const juce::String&)> OxpluginAudioProcessor::chooseFileForLocalLoad;

bool OxpluginAudioProcessor::LoadModuleLocally()
{
    using GetModuleFunction = OxModule* (*) (OxHost*);
    using GetApiVersionFunction = int (*)();

    if (auto* host = core->GetHost())
        host->reloading = true;

    juce::String error ("No module file loaded.");

    if (! core->CreateHost (OxContainer::hostApiLevel))
        return false;

    auto* prefs = OxPrefs::getInstance();
    auto* container = core->GetContainer();

    // The engine library is a shared object here.
    const auto libraryPath = locateFile (prefs->pluginFileLocation, "Library file not found: ",
                                         "Locate the plugin *module* file", "*.so");
    const auto resourcePath = locateFile (prefs->pluginResourceFileLocation, "Resource file not found: ",
                                          "Locate the plugin *resource* file", "*.module;*.resource");
    bool result = false;

    if (! container->LoadRezFile (resourcePath))
    {
        error = "Failed to open plugin resource file";
    }
    else
    {
        localModuleLibrary.reset();
        auto library = std::make_unique<juce::DynamicLibrary>();

        if (libraryPath.isEmpty() || ! library->open (libraryPath))
        {
            error = "Failed to open module file";

            if (const char* reason = dlerror())
                juce::Logger::writeToLog (juce::String::fromUTF8 (reason));
        }
        else if (auto getModule = reinterpret_cast<GetModuleFunction> (library->getFunction ("GetModule")); getModule == nullptr)
        {
            error = "Failed to find GetModule() function";
            localModuleLibrary = std::move (library);
        }
        else
        {
            localModuleLibrary = std::move (library);
            OxModule* module = nullptr;

            try
            {
                module = getModule (core->GetHost());
            }
            catch (...)
            {
                module = nullptr;
            }

            if (module == nullptr)
            {
                error = "Failed to create new module";
            }
            else
            {
                try
                {
                    auto getApiVersion = reinterpret_cast<GetApiVersionFunction> (localModuleLibrary->getFunction ("GetAPIVersion"));
                    core->moduleApiLevel = getApiVersion != nullptr ? getApiVersion() : 0;

                    const juce::ScopedLock sl (core->GetModuleLock());

                    if (core->moduleApiLevel > 2)
                        module->SetHostFeatureLevel (2);

                    core->module = module;
                    module->Initialise();
                    container->ApplyControlThemes();
                    core->GetHost()->reloading = false;
                    error = {};
                    result = true;
                }
                catch (...)
                {
                    error = "Exception initializing module instance";
                    core->SetModule (nullptr);
                }
            }
        }
    }

    if (error.isNotEmpty())
        juce::Logger::writeToLog (error);

    if (result)
    {
        container->ResetToDefaultState();

        if (! IsStandaloneProgram())
            container->BindAutomationParameters (*this);

        core->GetGuiManager()->OnPluginLoaded();
    }

    return result;
}

void OxpluginAudioProcessor::FreeModule()
{
    using FreeModuleFunction = void (*) (OxModule*);

    if (core == nullptr || core->module == nullptr)
        return;

    core->StopModuleTimers();
    auto* module = core->module;
    core->SetModule (nullptr);

    if (localModuleLibrary != nullptr)
        if (auto freeModule = reinterpret_cast<FreeModuleFunction> (localModuleLibrary->getFunction ("FreeModule")))
            freeModule (module);
}
