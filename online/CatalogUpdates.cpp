// Catalog: the pending module update with its backup, and the records of the
// software installer and the application's own product.

#include "online/Catalog.h"

#include "core/formats/VarConversion.h"
#include "core/OxPrefs.h"

namespace
{
// The installer product for the running system.
juce::String installerProductId()
{
    // The choice is made when compiling: every platform other than macOS takes the Windows id.
    auto* prefs = OxPrefs::getInstance();
#if JUCE_MAC
    return prefs->macInstallerProductId;
#else
    return prefs->windowsInstallerProductId;
#endif
}

CatalogProduct defaultRecord (const juce::String& id)
{
    CatalogProduct none;
    none.productId = VarConversion::TextToInt (id);
    return none;
}
} // namespace

// The text id is converted once and compared as a number. The copy is made under the lock, so the
// caller's record stays usable afterwards, but the index holds only until SetProduct inserts a
// record in front of it.
int Catalog::FindProduct (const juce::String& productId, CatalogProduct& product) const
{
    const juce::ScopedLock sl (lock);
    const int id = VarConversion::TextToInt (productId);

    for (int i = 0; i < products.size(); ++i)
    {
        if (products.getReference (i).productId == id)
        {
            product = products.getReference (i);
            return i;
        }
    }

    return -1;
}

CatalogProduct Catalog::GetInstallerProduct() const
{
    const auto id = installerProductId();
    // Filled in before the search because FindProduct leaves its output alone on a miss; the
    // caller then gets revision 0 with the right id.
    auto record = defaultRecord (id);
    FindProduct (id, record);
    return record;
}

CatalogProduct Catalog::GetAppProduct() const
{
    const auto id = OxPrefs::getInstance()->appProductId;
    auto record = defaultRecord (id);

    // An empty id names no product, so it is not looked up and cannot match a record by the number
    // it converts to.
    if (id.isNotEmpty())
        FindProduct (id, record);

    return record;
}

juce::File Catalog::GetDownloadsFolder() const
{
    // The cache is always the user's, also in shared machine mode.
    return juce::File (OxPrefs::getInstance()->GetProductDataFolder ("Cache", false)).getChildFile ("Downloads");
}

juce::File Catalog::GetPendingUpdateFile() const
{
    // Derived from the module file's own path, so the update follows it between the shared and the
    // user's folder and the move stays within one folder.
    return getModuleDataFile().getSiblingFile ("plugindatafile_update");
}

juce::File Catalog::GetModuleBackupFile() const
{
    return getModuleDataFile().getSiblingFile ("plugindatafile_backup");
}

// First step of a module change: it leaves a backup of the old module, after which either
// DiscardModuleBackup accepts the new one or RestoreModuleBackup goes back. Initialise calls it
// with the lock already held.
bool Catalog::ApplyPendingUpdate()
{
    const juce::ScopedLock sl (lock);
    const auto update = GetPendingUpdateFile();

    if (! update.existsAsFile())
        return false;

    juce::Logger::writeToLog ("Update found - initiating plugin replacement.");

    if (update.getSize() <= 0)
    {
        juce::Logger::writeToLog ("Found update file of 0 kb.  Deleting and aborting the update.");
        update.deleteFile();
        return false;
    }

    const auto installed = getModuleDataFile();
    const auto backup = GetModuleBackupFile();

    // The installed module is kept until the update has proved it loads.
    if (installed.existsAsFile())
    {
        backup.deleteFile();

        // Without a backup there would be no way back, so the module is not touched. The pending
        // file stays where it is, and the next call tries again.
        if (! installed.copyFileTo (backup))
        {
            juce::Logger::writeToLog ("Could not keep a backup of the installed module. Aborting the update.");
            return false;
        }
    }
    else
    {
        // With no installed module, a backup still lying here is from an earlier change;
        // RestoreModuleBackup would otherwise put it over the new module.
        backup.deleteFile();
    }

    // A rename within the folder: the installed file is replaced in one step.
    if (! update.moveFileTo (installed))
    {
        juce::Logger::writeToLog ("Attempted to copy the update file and failed. Aborting the update.");
        backup.deleteFile();
        return false;
    }

    juce::Logger::writeToLog ("Updated plugin successfully replaced!");
    // Set here too, so GetModuleFilePath is right even when the call does not come from
    // Initialise.
    moduleFilePath = installed.getFullPathName();
    return true;
}

// The backup is moved and not copied, so a second call finds none and returns false.
bool Catalog::RestoreModuleBackup()
{
    const juce::ScopedLock sl (lock);
    const auto backup = GetModuleBackupFile();

    if (! backup.existsAsFile())
        return false;

    const auto installed = getModuleDataFile();

    if (! backup.moveFileTo (installed))
    {
        juce::Logger::writeToLog ("Could not restore the previous module from " + backup.getFullPathName());
        return false;
    }

    juce::Logger::writeToLog ("The previous module was restored.");
    moduleFilePath = installed.getFullPathName();
    return true;
}

// After this RestoreModuleBackup has nothing to restore, so it must wait until the new module is
// known to load.
void Catalog::DiscardModuleBackup()
{
    const juce::ScopedLock sl (lock);
    GetModuleBackupFile().deleteFile();
}

int Catalog::CountNeedingDownload (bool) const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    // Only a strictly newer server revision counts: 12 against 10 does, 10 against 10 does not. A
    // record whose server revision is still the default 0 is not counted for an installed revision
    // of 0 or more.
    for (auto& p : products)
        if (p.revisionNumberOnServer > p.revisionNumber)
            ++count;

    return count;
}

void Catalog::DownloadAllNeeded (bool includeAll)
{
    juce::Logger::writeToLog ("Catalog::DownloadAllNeeded: " + juce::String (CountNeedingDownload (false)) + " product(s)");

    // Called even when the count is 0, and outside the lock, which CountNeedingDownload has
    // released by then.
    if (onDownloadAllNeeded != nullptr)
        onDownloadAllNeeded (includeAll);
}
