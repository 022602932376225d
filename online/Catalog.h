#pragma once

#include <juce_core/juce_core.h>

/** One product's record in the catalogue. Only the fields the core runtime
    reads exist so far; the online subsystem fills in the rest. */
struct CatalogProduct
{
    int productId = 0;
    int revisionNumber = 0;

    // Update prompts and links: the build on the server, the build the
    // installed copy is compatible with, and the product's web addresses.
    int revisionNumberOnServer = 0;
    int compatibleBuild = 0;
    juce::String help_url, downloadURL;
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
    // Update prompts and toolbar links.

    /** Copies of the records of the program's installer (the installer id
        for this system) and of the application's own store product; default
        records (numbers 0, texts empty) when absent. */
    CatalogProduct GetInstallerProduct() const;
    CatalogProduct GetAppProduct() const;

    /** The number of products whose server revision is newer than the one
        held. */
    int CountNeedingDownload (bool includeAll) const;

    /** Asks for every product that needs downloading; the downloads
        themselves are the online client's. Counts the requests. */
    void DownloadAllNeeded (bool includeAll);
    int GetDownloadAllNeededRequestCount() const noexcept { return downloadAllRequests.load(); }

private:
    CatalogProduct findProductById (const juce::String& id) const;
    std::atomic<int> downloadAllRequests { 0 };

    juce::File getModuleDataFile() const;

    juce::CriticalSection lock;
    juce::String imageFolder, soundFolder, pluginFolder, moduleFilePath;
    juce::Array<CatalogProduct> products;
    std::atomic<int> redownloadRequests { 0 };

    JUCE_DECLARE_NON_COPYABLE (Catalog)
};
