#pragma once

#include <juce_core/juce_core.h>

/** One product's record in the catalogue. Only the fields the core runtime
    reads exist so far; the online subsystem fills in the rest. */
struct CatalogProduct
{
    int productId = 0;
    int revisionNumber = 0;

    // Updates and installers.
    int revisionNumberOnServer = 0;
    int compatibleBuild = 0;
    juce::String releaseBuild;   // "release_build": the server's dotted version
    juce::String filePath;       // the downloaded file
    juce::String downloadURL;
};

/** The product catalogue held by the online client.

    So far it knows where the installed module data file lives
    ("Plugin/plugindatafile" in the product folder), applies a pending module
    update and records redownload requests; fetching the catalogue from the web
    service comes with the online subsystem. Message thread only, unless noted.
*/
class Catalog
{
public:
    Catalog() = default;

    /** Sets the content folders and the module data file path, and moves a
        pending module update ("plugindatafile_update") into place. Called once
        per process by the first instance. */
    void Initialise();

    /** The folder of the given name in the product folder (the machine-wide
        one when shared is non-zero), with a trailing separator. */
    juce::String GetFolder (const juce::String& name, int shared) const;

    /** Full path of the installed module data file; empty when none is installed. */
    juce::String GetModuleFilePath() const;

    /** Deletes the module data file and asks for the module product to be
        downloaded again. */
    void RedownloadModule (bool deleteFirst);

    /** How often a redownload of the module was requested in this process. */
    int GetRedownloadRequestCount() const noexcept { return redownloadRequests.load(); }

    /** A copy of the module package's record; a default one (revision 0)
        while the catalogue holds none. */
    CatalogProduct GetModuleProduct() const;

    /** Replaces the record with the same id, or inserts it sorted by id. */
    void SetProduct (const CatalogProduct& product);

    //==============================================================================
    // Module updates and installer records (CatalogUpdates.cpp).

    /** Copies the record with that numeric id into product; its index, or -1
        (product untouched) when absent. Any thread. */
    int FindProduct (const juce::String& productId, CatalogProduct& product) const;

    /** Copies of the records of the software installer for the running system
        and of the application's own store product; a default record (with
        the id) when absent. Any thread. */
    CatalogProduct GetInstallerProduct() const;
    CatalogProduct GetAppProduct() const;

    /** The folder downloaded installers and other products lie in: "Cache/
        Downloads" of the user's product folder. */
    juce::File GetDownloadsFolder() const;

    /** Moves a pending module update ("plugindatafile_update") over the
        installed module file. The installed file is kept first as
        "plugindatafile_backup" (see RestoreModuleBackup). A 0-byte update is
        deleted. True when an update was moved into place. Message thread. */
    bool ApplyPendingUpdate();

    /** Puts the backup taken by ApplyPendingUpdate back in place of the
        installed module (the update that replaced it is dropped). True when
        a backup was restored. Message thread. */
    bool RestoreModuleBackup();

    /** Deletes the backup once the updated module has loaded. Message thread. */
    void DiscardModuleBackup();

    /** The pending update and the backup, next to the installed module file. */
    juce::File GetPendingUpdateFile() const;
    juce::File GetModuleBackupFile() const;

private:
    juce::File getModuleDataFile() const;

    juce::CriticalSection lock;
    juce::String imageFolder, soundFolder, pluginFolder, moduleFilePath;
    juce::Array<CatalogProduct> products;
    std::atomic<int> redownloadRequests { 0 };

    JUCE_DECLARE_NON_COPYABLE (Catalog)
};
