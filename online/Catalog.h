#pragma once

#include <juce_core/juce_core.h>

/** One product's record in the catalogue. Only the fields the core runtime
    reads exist so far; the online subsystem fills in the rest. */
struct CatalogProduct
{
    int productId = 0;
    int revisionNumber = 0;

    // About box: the product's web page.
    juce::String url;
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

    // About box.
    /** A copy of the application's own store product record (its id is
        OxPrefs' appProductId); a default one while the catalogue holds none. */
    CatalogProduct GetAppProduct() const;

    /** Replaces the record with the same id, or inserts it sorted by id. */
    void SetProduct (const CatalogProduct& product);

private:
    juce::File getModuleDataFile() const;

    juce::CriticalSection lock;
    juce::String imageFolder, soundFolder, pluginFolder, moduleFilePath;
    juce::Array<CatalogProduct> products;
    std::atomic<int> redownloadRequests { 0 };

    JUCE_DECLARE_NON_COPYABLE (Catalog)
};
