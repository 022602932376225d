#pragma once

#include "online/Catalog.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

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

private:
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
