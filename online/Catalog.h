#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

/** One product's record in the catalogue. Only the fields the core runtime
    reads exist so far; the online subsystem fills in the rest. */
struct CatalogProduct
{
    int productId = 0;
    int revisionNumber = 0;

    // Updates, installers and links: the build on the server, the build the
    // installed copy is compatible with, and the product's web addresses.
    int revisionNumberOnServer = 0;
    int compatibleBuild = 0;
    juce::String releaseBuild;   // "release_build": the server's dotted version
    juce::String filePath;       // the downloaded file
    juce::String help_url, downloadURL, url;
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

    /** Called (when set) after each redownload request, on the caller's thread. */
    std::function<void()> onRedownloadRequested;

    /** A copy of the module package's record; a default one (revision 0)
        while the catalogue holds none. */
    CatalogProduct GetModuleProduct() const;

    /** Replaces the record with the same id, or inserts it sorted by id. */
    void SetProduct (const CatalogProduct& product);

    //==============================================================================
    // Update prompts and toolbar links.

    /** The number of products whose server revision is newer than the one
        held. */
    int CountNeedingDownload (bool includeAll) const;

    /** Asks for every product that needs downloading; the downloads
        themselves are the online client's. Then onDownloadAllNeeded, when
        set. */
    void DownloadAllNeeded (bool includeAll);
    std::function<void (bool includeAll)> onDownloadAllNeeded;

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
    std::atomic<bool> updated { false };

    juce::CriticalSection lock;
    juce::String imageFolder, soundFolder, pluginFolder, moduleFilePath;
    juce::Array<CatalogProduct> products;

    JUCE_DECLARE_NON_COPYABLE (Catalog)
};
