#pragma once

#include "core/OpenLink.h"
#include "editor/SafeDialogListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class OxCore;
class SafeMsgDialog;

/** Tells whether a newer build of the program itself exists and helps the
    user get it. The program's installers are products of the online
    catalogue, one per operating system; their record carries the server's
    release version ("release_build"), the revision numbers and, once
    downloaded, the installer file's path. The editor shell owns one per
    editor. Message thread only, unless noted. */
class SoftwareUpdater : public SafeDialogListener,
                        public juce::ActionBroadcaster
{
public:
    SoftwareUpdater (OxCore* core, juce::Component* ownerComponent);
    ~SoftwareUpdater() override;

    /** True when the installer record's "release_build" is a newer
        major.minor.patch than the program's own version. */
    bool IsUpdateAvailable();

    /** Opens the program's download page in the web browser through the
        instance's link opener: the app product's "downloadURL", else the
        maker's web site + "/products/" + the product folder name (lower
        case, blanks as "-") + "/download". False when no address is known or
        the browser could not be started. */
    bool OpenDownloadPage();

    /** True when an installer for the newer version lies on disk; tidies
        stale installer files (only inside the "Downloads" folder) and their
        records. */
    bool CheckForDownloadedInstaller();

    /** "update" answered with Yes sets the accepted flag. Returns true. */
    bool OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData) override;

    bool IsUpdateAccepted() const noexcept { return updateAccepted; }
    SafeMsgDialog* GetMessageBox() const noexcept { return messageBox.get(); }
    const juce::String& GetInstallerProductId() const noexcept { return installerProductId; }

    //==============================================================================
    /** Whether server is a newer dotted version than current. Both must have
        exactly three parts; each part counts as its leading decimal digits
        (0 without any). Any thread. */
    static bool IsNewerVersion (const juce::String& current, const juce::String& server);

    /** Deletes an installer file, but only a file inside the "Downloads"
        folder (symbolic links resolved, no ".." parts); anything else is
        refused and logged. True when the file is gone afterwards. */
    static bool DeleteInstallerFile (const juce::String& path);

    /** Opens an http or https address (surrounding blanks dropped) in the
        desktop's browser through OpenLink (xdg-open with the address as its
        one argument, no shell; launcher as OpenLink::Open takes it). Anything
        else is refused and logged. */
    static bool OpenWebLink (const juce::String& address, const OpenLink::Launcher& launcher = {});

private:
    OxCore* core = nullptr;
    juce::Component* ownerComponent = nullptr;
    juce::String installerProductId;
    bool updateAccepted = false;
    std::unique_ptr<SafeMsgDialog> messageBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoftwareUpdater)
    JUCE_DECLARE_NON_COPYABLE (SoftwareUpdater)
};
