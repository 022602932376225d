#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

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
class Catalog : public juce::ActionBroadcaster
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

    // What the status strip and the notification box read.

    /** False at creation; set once the catalogue has merged a server reply. Any thread. */
    bool IsUpdated() const noexcept { return updated.load(); }
    void SetUpdated (bool isUpdated) noexcept { updated = isUpdated; }

    /** Loads the cached picture imageId + ".png" of the image folder (at most
        maxImageBytes). A missing or unreadable picture is requested from the
        online client (OxInternet::DownloadImage) and the result is false; an
        empty id, or one that is not a plain file name, is false without a
        request. With checkOnly the picture is only looked for. Message thread. */
    bool GetProductImage (const juce::String& imageId, juce::Image& image, bool checkOnly);

    /** The folder of the image cache. */
    juce::File GetImageFolder() const;

    static constexpr juce::int64 maxImageBytes = 8 * 1024 * 1024;

    //==============================================================================
    // Installing downloaded preset collections (CatalogPresets.cpp).

    /** Installs a downloaded preset collection archive into the factory
        preset folder under the collection's name, through the live preset
        database; the archive is checked before anything is written. False
        (logged) when there is no database, the archive is refused or the
        import fails. The online worker thread or the message thread. */
    static bool InstallPresetCollection (const juce::File& archive, const juce::String& collectionName);

private:
    CatalogProduct findProductById (const juce::String& id) const;
    std::atomic<int> downloadAllRequests { 0 };

    juce::File getModuleDataFile() const;
    std::atomic<bool> updated { false };

    juce::CriticalSection lock;
    juce::String imageFolder, soundFolder, pluginFolder, moduleFilePath;
    juce::Array<CatalogProduct> products;
    std::atomic<int> redownloadRequests { 0 };

    JUCE_DECLARE_NON_COPYABLE (Catalog)
};
