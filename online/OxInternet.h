#pragma once

#include "online/Catalog.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** One notification the web service sent for the user: shown once in the
    editor's notification box, then marked as read. */
struct ServerNotification
{
    juce::String id, title, text, imageId, imageURL, link, makerId;
    bool seen = false;
};

/** The process-wide client of the maker's web service.

    Created on first use and released by reference count (each instance core
    holds one reference). So far it holds the catalogue, the test-server switch
    and the two base addresses; its worker thread and requests come with the
    online subsystem. Its action messages ("saved_preset" after a preset was
    saved) go to the online status strip. Message thread only, unless noted.
*/
class OxInternet : public juce::ActionBroadcaster
{
public:
    /** The process-wide client, created on first use (no reference taken). */
    static OxInternet* GetInstance();

    /** Creates the client when missing and adds one reference; returns the new count. */
    static int AddReference();

    /** Drops one reference; the last one deletes the client. */
    static void ReleaseReference();

    static int GetReferenceCount() noexcept;

    /** The computer name, with a trailing "(x)" suffix removed and trimmed.
        Any thread. */
    static juce::String GetMachineName();

    /** The base address in use: the staging one with the test-server switch
        on. Empty until the settings name it ("ServiceBaseURL",
        "ServiceStagingBaseURL"): there is no built-in address. */
    juce::String GetServerURL() const;

    /** True when the address in use is set; without it no request is made. */
    bool HasServerURL() const { return GetServerURL().isNotEmpty(); }

    /** Stores the editor handle and queues the start-up actions anew. Without
        an address in use it queues nothing and logs why, once per client.
        Called once per process by the first instance (and again when the
        caches are cleared). */
    void Start (OxCore* core, juce::WeakReference<juce::Component> editor, bool startThread);

    bool IsStarted() const noexcept { return started; }
    juce::StringArray GetQueuedActions() const;

    Catalog& GetCatalog() noexcept { return catalog; }

    /** Adds (on) or removes the listener for the messages of both the
        client and its catalogue. Message thread. */
    void ListenToClientAndCatalog (juce::ActionListener* listener, bool on);

    /** Selects the staging web service instead of the production one. */
    std::atomic<bool> useTestServer { false };

    /** Downloads running now. The download queue comes with the online
        subsystem, which keeps this count; any thread may read it. */
    std::atomic<int> downloadsInProgress { 0 };

    /** True while at least one download runs. Any thread. */
    bool HasDownloadsInProgress() const noexcept { return downloadsInProgress.load() > 0; }

    /** Update prompts: set after a module load found a newer program build,
        taken by the shell's update question in "ask first" mode. */
    std::atomic<bool> updatePromptPending { false };

    //==============================================================================
    // Download state, images and notifications, as the editor's status strip
    // and notification box read them. The worker thread that fills them comes
    // with the online subsystem; until then the setters below are its side.
    // Any thread (under the client's lock).

    /** The process-wide client when it exists, else null (never creates it:
        listeners that outlive it use this to stop listening). */
    static OxInternet* GetInstanceIfExists() noexcept;

    /** True when products are queued, a finished download waits for
        installation, or a download slot is busy. */
    bool IsDownloadingProducts() const;

    /** True when an active slot downloads that product. */
    bool IsDownloading (const juce::String& productId) const;

    /** Product id of the first active slot; empty when none is active. */
    juce::String GetCurrentDownloadID() const;

    /** Product name of the first active slot while its progress is below
        100; empty otherwise. */
    juce::String GetCurrentDownloadName() const;

    /** Progress (0 to 100) of the active slot downloading that product; 100
        when no active slot downloads it. */
    int GetDownloadProgress (const juce::String& productId) const;

    /** Product downloads queued in the current batch and finished in it;
        both go back to 0 once the batch's finished downloads are processed. */
    int GetBatchQueuedCount() const;
    int GetBatchFinishedCount() const;

    /** The worker's side: a product joins the batch's queue, moves into an
        active slot, reports progress, finishes; the batch's finished
        downloads are processed (installed) and the batch ends. */
    void QueueProductDownload (const juce::String& productId);
    void StartProductDownload (const juce::String& productId, const juce::String& productName);
    void SetDownloadProgress (const juce::String& productId, int percent);
    void FinishProductDownload (const juce::String& productId);
    void ProcessFinishedDownloads();

    /** Queues an image of the catalogue's image cache; an image already
        queued moves to the front. "downloaded_image_" + id follows once the
        worker has stored it. */
    void DownloadImage (const juce::String& imageId);
    juce::StringArray GetImageQueue() const;

    /** The received notifications, in arrival order (a copy). */
    juce::Array<ServerNotification> GetNotifications() const;
    void AddNotification (const ServerNotification& notification);

    /** Removes the notification from the list and tells the service that it
        was read (the ids told so far, in order). */
    void MarkNotificationRead (const juce::String& notificationId);
    juce::StringArray GetNotificationsMarkedRead() const;

private:
    struct DownloadSlot
    {
        juce::String productId, productName;
        int progress = 0;
    };

    mutable juce::CriticalSection downloadLock;
    juce::StringArray productQueue, finishedDownloads, imageQueue, readMarks;
    juce::Array<DownloadSlot> activeSlots;
    int batchQueued = 0, batchFinished = 0;
    juce::Array<ServerNotification> notifications;

    OxInternet();
    ~OxInternet() override;

    Catalog catalog;
    juce::String productionBaseURL, stagingBaseURL;
    juce::WeakReference<juce::Component> editorHandle;
    juce::StringArray queuedActions;
    bool started = false;
    bool loggedWhyOffline = false;

    JUCE_DECLARE_NON_COPYABLE (OxInternet)
};
