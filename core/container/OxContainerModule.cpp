// OxContainer: reading the module file and loading, unloading and freeing
// the module.
//
// Module file: a binary ValueTree (any root type) with
//   "BuildNum"  int, optional   build number of the module
//   "code"      binary          the engine library image
//   "rez"       binary          a binary ValueTree: "apiVersion" (must be 8) and
//                               the children "resources", "resourceLookup", "info"

#include "core/container/OxContainer.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/VarConversion.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/module/TempFileLoader.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "online/OxInternet.h"
#include "widgets/EightiesAnimation.h"

#include <limits>

namespace
{
using GetModuleFunction = OxModule* (*) (OxHost*);
using FreeModuleFunction = void (*) (OxModule*);
using GetApiVersionFunction = int (*)();

// The module file's "code" is native code that gets run: only the product's
// own "Plugin" folder (per user, or machine-wide in shared mode) may hold it.
bool isInModuleFolder (const juce::File& file)
{
    auto* prefs = OxPrefs::getInstance();

    for (const bool common : { false, true })
        if (file.isAChildOf (juce::File (prefs->GetProductDataFolder ("Plugin", common))))
            return true;

    return false;
}
} // namespace

bool OxContainer::IsModuleFilePresent() const
{
    const auto path = OxInternet::GetInstance()->GetCatalog().GetModuleFilePath();
    return path.isNotEmpty() && juce::File (path).existsAsFile();
}

bool OxContainer::LoadModule()
{
    const auto path = OxInternet::GetInstance()->GetCatalog().GetModuleFilePath();

    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return false;

    return LoadCodeRezFile (path);
}

bool OxContainer::LoadCodeRezFile (const juce::String& path)
{
    // The container's own theme skins go first; themes come with the controls.
    bool result = false;
    bool hasBuildNumber = false;
    const juce::File file (path);

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile() || ! isInModuleFolder (file))
    {
        juce::Logger::writeToLog ("Unable to load " + path);
        finishLoad (false, false);
        return false;
    }

    juce::FileInputStream in (file);

    if (! in.openedOk())
    {
        finishLoad (false, false);
        return false;
    }

    const auto tree = SafeValueTreeReader::ReadFromStream (in, SafeValueTreeReader::Budgets::moduleFile);

    if (! tree.isValid())
    {
        juce::Logger::writeToLog ("Unable to read file " + path);
    }
    else
    {
        hasBuildNumber = tree.hasProperty ("BuildNum");
        buildNumber = VarConversion::ToInt (tree.getProperty ("BuildNum", 0));
        const auto& code = tree["code"];
        const auto& rez = tree["rez"];

        if (! code.isBinaryData())
        {
            juce::Logger::writeToLog ("Error: LoadCodeRezFile: Invalid codeblock.");
        }
        else if (! rez.isBinaryData())
        {
            juce::Logger::writeToLog ("Error: LoadCodeRezFile: Invalid rez block.");
        }
        else
        {
            const auto* rezBytes = rez.getBinaryData();
            const auto rezTree = SafeValueTreeReader::ReadFromData (rezBytes->getData(), rezBytes->getSize(), SafeValueTreeReader::Budgets::moduleFile);

            if (! rezTree.isValid())
            {
                juce::Logger::writeToLog ("Error: LoadCodeRezFile: Invalid rez block 2.");
            }
            else if (ParseRez (rezTree))
            {
                juce::Logger::writeToLog ("Loading module code.");
                result = LoadModuleCode (*code.getBinaryData());
                juce::Logger::writeToLog ("Result: " + juce::String (result ? 1 : 0));
            }
        }
    }

    finishLoad (result, hasBuildNumber);
    return result;
}

void OxContainer::finishLoad (bool result, bool hasBuildNumber)
{
    if (auto* gui = core.GetGuiManager())
    {
        gui->justLoaded = true;

        if (gui->dirty.exchange (false))
            if (auto* toolbar = gui->GetToolbar())
                toolbar->UpdateItemStates();
    }

    if (! result)
        return;

    ResetToDefaultState();

    auto* processor = core.GetProcessor();

    if (processor != nullptr && ! IsStandaloneProgram() && bindParametersOnLoad)
        BindAutomationParameters (*processor);

    if (hasBuildNumber)
    {
        auto& catalog = OxInternet::GetInstance()->GetCatalog();
        auto product = catalog.GetModuleProduct();

        if (product.revisionNumber != buildNumber)
        {
            juce::Logger::writeToLog ("Build loaded was not the same as what was in the file. File was " + juce::String (buildNumber)
                                      + " and db was " + juce::String (product.revisionNumber) + " this has been corrected.");
            product.revisionNumber = buildNumber;
            catalog.SetProduct (product);
        }
    }

    juce::Logger::writeToLog ("Module " + OxPrefs::getInstance()->productName + " Build: " + juce::String (buildNumber));

    // The module runs at the device rate times the oversampling factor; the
    // host object's rate says the same (it is what the module reads).
    if (auto* host = core.GetHost())
    {
        const double factor = juce::jmax (1.0, processor != nullptr ? processor->GetEffectiveFactor() : 1.0);
        host->sampleRate = core.deviceSampleRate * factor;

        if (core.moduleApiLevel > 0)
            core.CallModule ([rate = factor * core.deviceSampleRate] (OxModule& module) { module.SetSampleRate (rate); });
    }

    // The module's panel replaces the loading scene.
    loadingAnimation.reset();
}

bool OxContainer::ParseRez (const juce::ValueTree& rez)
{
    rezApiLevel = VarConversion::ToInt (rez.getProperty ("apiVersion", 0));

    if (rezApiLevel != hostApiLevel)
    {
        juce::Logger::writeToLog ("Module API Level " + juce::String (rezApiLevel) + " does not match Host API Level "
                                  + juce::String (hostApiLevel));
        return false;
    }

    const bool result = core.CreateHost (rezApiLevel);

    if (core.GetHost() != nullptr)
    {
        if (auto resources = rez.getChildWithName ("resources"); resources.isValid())
            ImportResources (resources);

        if (auto lookup = rez.getChildWithName ("resourceLookup"); lookup.isValid())
            ImportLookupTables (lookup);

        // A deep copy: nothing kept here points into the file's tree.
        if (auto info = rez.getChildWithName ("info"); info.isValid())
        {
            importedInfo = info.createCopy();
            ImportThemes (importedInfo);
        }
    }

    return result;
}

bool OxContainer::LoadModuleCode (const juce::MemoryBlock& code)
{
    juce::String error;
    const bool result = LoadModuleLibrary (code.getData(), code.getSize(), error) && StartModule (error);

    if (! result && error.isNotEmpty())
        juce::Logger::writeToLog (error);

    return result;
}

bool OxContainer::LoadModuleLibrary (const void* image, size_t size, juce::String& error)
{
    // Unloading the library would pull the code from under a live module.
    if (core.module != nullptr)
    {
        error = "Cannot replace the library of a loaded module";
        return false;
    }

    // The previous library goes first (nothing of it is in use), then its file.
    loader.reset();
    loader = std::make_unique<TempFileLoader> ("VQ");

    try
    {
        if (size <= (size_t) std::numeric_limits<int>::max() && loader->Load (image, (int) size))
            return true;

        const juce::String loaderError (loader->GetLastError());
        error = loaderError.isNotEmpty() ? loaderError : juce::String ("Failed to load library from memory");
    }
    catch (...)
    {
        error = "Exception loading module into memory";
    }

    return false;
}

bool OxContainer::StartModule (juce::String& error)
{
    // One module at a time, and only from a loaded library.
    if (core.module != nullptr)
    {
        error = "A module is loaded already";
        return false;
    }

    if (loader == nullptr)
    {
        error = "Failed to load library from memory";
        return false;
    }

    auto getModule = reinterpret_cast<GetModuleFunction> (loader->GetProcAddress ("GetModule"));
    auto freeModule = reinterpret_cast<FreeModuleFunction> (loader->GetProcAddress ("FreeModule"));

    if (getModule == nullptr)
    {
        error = "Failed to find GetModule() function";
        return false;
    }

    // Without it the module could never be freed.
    if (freeModule == nullptr)
    {
        error = "Failed to find FreeModule() function";
        return false;
    }

    OxModule* module = nullptr;

    try
    {
        module = getModule (core.GetHost());
    }
    catch (...)
    {
        error = "Exception creating module instance";
        return false;
    }

    if (module == nullptr)
    {
        error = "Failed to create new module";
        return false;
    }

    try
    {
        auto getApiVersion = reinterpret_cast<GetApiVersionFunction> (loader->GetProcAddress ("GetAPIVersion"));
        core.moduleApiLevel = getApiVersion != nullptr ? getApiVersion() : 0;

        {
            // No other call into the module overlaps these.
            const juce::ScopedLock sl (core.GetModuleLock());

            if (core.moduleApiLevel > 2)
                module->SetHostFeatureLevel (2);

            core.SetModule (module);
            module->Initialise();
        }

        // Per-control themes need the controls, which initialise has just created.
        ApplyControlThemes();

        if (auto* host = core.GetHost(); host != nullptr && ! holdReloadingAfterStart)
        {
            const juce::ScopedLock transport (host->transportLock);
            host->reloading = false;
        }

        return true;
    }
    catch (...)
    {
        // Whatever the module made before it failed goes with it: the one
        // free path deletes its controls before the library frees it.
        error = "Exception initializing module instance";
        core.SetModule (module);
        FreeModuleInstance();
        return false;
    }
}

bool OxContainer::LoadRezFile (const juce::String& path)
{
    juce::Logger::writeToLog ("Loading module from file: " + path);

    const juce::File file (path);

    if (! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    if (! ParseRez (SafeValueTreeReader::ReadFromStream (in, SafeValueTreeReader::Budgets::moduleFile)))
        return false;

    loadingAnimation.reset();
    return true;
}

void OxContainer::UnloadModule()
{
    // The controls point into the module's memory: they go before it does.
    DeleteAllControls();

    if (loader != nullptr)
        FreeModuleInstance();
    else
        ReleaseResources();

    // The module's art goes with it: the tile shows again.
    if (background.IsLoaded())
        background.Clear();

    GetSkin().Clear();
    repaint();
}

void OxContainer::FreeModuleInstance()
{
    if (loader == nullptr || core.module == nullptr)
        return;

    // No timer of this module may tick once it is gone.
    core.StopModuleTimers();

    // The controls point into the module's memory: they go before it does.
    DeleteAllControls();
    ReleaseResources();

    // Calls from other threads look at the module under the module lock.
    auto* module = core.module;
    core.SetModule (nullptr);

    if (auto freeModule = reinterpret_cast<FreeModuleFunction> (loader->GetProcAddress ("FreeModule")))
    {
        try
        {
            freeModule (module);
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Exception freeing module instance");
        }
    }
}

juce::String OxContainer::GetLoadedLibraryFile() const
{
    return loader != nullptr ? loader->GetTemporaryFile().getFullPathName() : juce::String();
}
