/*
 * Keeps the product records and the location of the installed module file. Initialise works out
 * the folders, lets a pending update replace the module and only then records the module's path,
 * which GetModuleFilePath hands out. SetProduct keeps the records unique and ordered by id for the
 * lookups. The paths and the records share one lock.
 */
#include "online/Catalog.h"

#include "core/formats/VarConversion.h"
#include "core/OxPrefs.h"

namespace
{
juce::String withTrailingSeparator (const juce::File& folder)
{
    return folder.getFullPathName() + juce::File::getSeparatorString();
}
} // namespace

juce::String Catalog::GetFolder (const juce::String& name, int shared) const
{
    return withTrailingSeparator (juce::File (OxPrefs::getInstance()->GetProductDataFolder (name, shared != 0)));
}

juce::File Catalog::getModuleDataFile() const
{
    const bool shared = OxPrefs::getInstance()->IsSharedMachineMode();
    return juce::File (OxPrefs::getInstance()->GetProductDataFolder ("Plugin", shared)).getChildFile ("plugindatafile");
}

void Catalog::Initialise()
{
    // ApplyPendingUpdate takes this lock again on the same thread, which works because
    // juce::CriticalSection is re-entrant.
    const juce::ScopedLock sl (lock);
    const bool shared = OxPrefs::getInstance()->IsSharedMachineMode();

    imageFolder = GetFolder ("Images", shared);
    soundFolder = GetFolder ("Sounds", shared);
    pluginFolder = GetFolder ("Plugin", shared);

    auto moduleFile = getModuleDataFile();

    // A downloaded update replaces the installed module before anything loads it.
    ApplyPendingUpdate();

    // Checked after the update step, since a pending update can supply the file where none was
    // installed.
    moduleFilePath = moduleFile.existsAsFile() ? moduleFile.getFullPathName() : juce::String();
}

juce::String Catalog::GetModuleFilePath() const
{
    const juce::ScopedLock sl (lock);
    return moduleFilePath;
}

void Catalog::RedownloadModule (bool deleteFirst)
{
    {
        // The inner block releases the lock before the callback below runs, so the callback does
        // not hold up other threads that use the catalogue.
        const juce::ScopedLock sl (lock);

        if (deleteFirst)
        {
            getModuleDataFile().deleteFile();
            moduleFilePath = {};
        }
    }

    // The request is made with or without deleteFirst; that flag only decides whether the present
    // file goes first.
    if (onRedownloadRequested != nullptr)
        onRedownloadRequested();
}

CatalogProduct Catalog::GetModuleProduct() const
{
    const juce::ScopedLock sl (lock);
    const int moduleId = VarConversion::TextToInt (OxPrefs::getInstance()->moduleProductId);

    for (auto& p : products)
        if (p.productId == moduleId)
            return p;

    CatalogProduct none;
    none.productId = moduleId;
    return none;
}

void Catalog::SetProduct (const CatalogProduct& product)
{
    const juce::ScopedLock sl (lock);

    for (auto& p : products)
    {
        if (p.productId == product.productId)
        {
            p = product;
            return;
        }
    }

    // Finds the first record with a larger id: with ids 2, 5 and 9, a new 7 goes in at index 2. An
    // equal id was already replaced above, so no duplicate arises.
    int index = 0;
    while (index < products.size() && products.getReference (index).productId < product.productId)
        ++index;

    products.insert (index, product);
}
