/*
 * Compares the program's version with the release version in the online catalogue's installer
 * record, opens the download page and keeps the installer file on disk in step with that record.
 * IsUpdateAvailable feeds CheckForDownloadedInstaller, which decides between reporting the file
 * and clearing it away. Both read a local copy of the record from the shared catalogue, so a
 * change counts only once SetProduct has written it back. The answer to the update dialog arrives
 * separately through OnDialogResult.
 */
#include "editor/SoftwareUpdater.h"

#include "core/OpenLink.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/SafeMsgDialog.h"
#include "online/OxInternet.h"

#include <climits>
#include <cstdlib>

namespace
{
// The leading decimal digits of a version part (13 for "13b"), 0 without any.
juce::int64 leadingNumber (const juce::String& part)
{
    juce::int64 number = 0;

    for (auto p = part.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        // "13b" gives 1, then 13, and stops at the b. The cap below is tested after each digit, so
        // the 64-bit sum cannot overflow however long the part is.
        number = number * 10 + (juce::int64) (*p - '0');

        if (number > (juce::int64) INT_MAX)
            return INT_MAX;
    }

    return number;
}

juce::StringArray versionParts (const juce::String& version)
{
    juce::StringArray parts;
    // Empty parts are kept: "1..2" has three parts and its middle one counts as 0.
    parts.addTokens (version, ".", {});
    return parts;
}

// The path with symbolic links resolved; empty when it cannot be resolved.
juce::String resolvedPath (const juce::File& file)
{
    // With a null buffer realpath allocates the result itself, so it must be copied into the
    // String before free releases it.
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    const juce::String result { juce::CharPointer_UTF8 (resolved) };
    ::free (resolved);
    return result;
}

} // namespace

SoftwareUpdater::SoftwareUpdater (OxCore* c, juce::Component* owner)
    : core (c), ownerComponent (owner)
{
    auto* prefs = OxPrefs::getInstance();
#if JUCE_MAC
    installerProductId = prefs->macInstallerProductId;
#else
    installerProductId = prefs->windowsInstallerProductId;
#endif
    messageBox = std::make_unique<SafeMsgDialog> (core, this, ownerComponent);
}

SoftwareUpdater::~SoftwareUpdater()
{
    // The dialog was handed this object as its listener, so it goes first, while the rest of the
    // object still exists.
    messageBox.reset();
    masterReference.clear();
}

bool SoftwareUpdater::IsNewerVersion (const juce::String& current, const juce::String& server)
{
    const auto mine = versionParts (current);
    const auto theirs = versionParts (server);

    if (mine.size() != 3 || theirs.size() != 3)
        return false;

    // Major, then minor, then patch: the first part that differs decides.
    for (int i = 0; i < 3; ++i)
    {
        // Parts compare as numbers, not text: from 1.9.3 to 1.10.0 the majors tie, then 10 > 9
        // makes the server newer. 1.2.3 and 1.2.3b count as equal.
        const auto a = leadingNumber (mine[i]);
        const auto b = leadingNumber (theirs[i]);

        if (a != b)
            return b > a;
    }

    return false;
}

bool SoftwareUpdater::IsUpdateAvailable()
{
    const auto current = OxPrefs::getInstance()->version;
    CatalogProduct record;

    // The order matters: the record is filled by FindProduct, so its release version may be read
    // only after the lookup has succeeded.
    if (installerProductId.isEmpty()
        || OxInternet::GetInstance()->GetCatalog().FindProduct (installerProductId, record) < 0
        || record.releaseBuild.isEmpty())
        return false;

    juce::Logger::writeToLog ("Current version = " + current + " Server version = " + record.releaseBuild);
    return IsNewerVersion (current, record.releaseBuild);
}

bool SoftwareUpdater::OpenWebLink (const juce::String& address, const OpenLink::Launcher& launcher)
{
    // Surrounding blanks are no part of the address.
    return OpenLink::Open (address.trim(), launcher);
}

bool SoftwareUpdater::OpenDownloadPage()
{
    auto address = OxInternet::GetInstance()->GetCatalog().GetAppProduct().downloadURL;

    if (address.isEmpty())
    {
        auto* prefs = OxPrefs::getInstance();
        auto site = prefs->makerWebSiteURL.trim();

        if (site.isEmpty())
        {
            juce::Logger::writeToLog ("No download page: neither the catalogue nor the settings (MakerWebSiteURL) name one");
            return false;
        }

        // Trailing slashes go first, because the path appended below starts with its own.
        while (site.endsWithChar ('/'))
            site = site.dropLastCharacters (1);

        address = site + "/products/" + prefs->productFolderName.toLowerCase().replaceCharacter (' ', '-') + "/download";
    }

    if (core != nullptr)
        return core->GetServices().links->OpenLink (address.trim());

    return OpenWebLink (address);
}

bool SoftwareUpdater::DeleteInstallerFile (const juce::String& path)
{
    const juce::File file (path);
    const auto downloads = OxInternet::GetInstance()->GetCatalog().GetDownloadsFolder();

    // A path where nothing exists already counts as success; a folder exists without being a file
    // and gives false.
    if (! file.existsAsFile())
        return ! file.exists();

    // This tests the text as it was passed in, before any resolving, so a ".." part is refused
    // even where it would lead back inside.
    bool inside = juce::File::isAbsolutePath (path) && ! path.contains ("/../") && ! path.endsWith ("/..");

    // The folder the file lies in, links resolved, must be inside the
    // Downloads folder, links resolved (a link named as the file is removed
    // itself, never its target).
    if (inside)
    {
        const auto folder = resolvedPath (file.getParentDirectory());
        const auto root = resolvedPath (downloads);
        inside = folder.isNotEmpty() && root.isNotEmpty()
                 && (juce::File (folder) == juce::File (root) || juce::File (folder).isAChildOf (juce::File (root)));
    }

    if (! inside)
    {
        juce::Logger::writeToLog ("Refused to delete an installer outside the Downloads folder: " + path);
        return false;
    }

    if (! file.deleteFile())
    {
        juce::Logger::writeToLog ("Could not delete the old installer " + path);
        return false;
    }

    return true;
}

bool SoftwareUpdater::CheckForDownloadedInstaller()
{
    auto& catalog = OxInternet::GetInstance()->GetCatalog();
    CatalogProduct record;

    if (installerProductId.isEmpty() || catalog.FindProduct (installerProductId, record) < 0)
        return false;

    if (IsUpdateAvailable())
    {
        if (record.revisionNumberOnServer != record.revisionNumber)
        {
            // A newer revision of the same version: the old download is stale.
            juce::Logger::writeToLog ("Revision available...deleting old installer if there...");

            // The path is cleared below even if this deletion fails. The revision number stays
            // behind, so later calls come here again until both numbers match.
            if (record.filePath.isNotEmpty())
                DeleteInstallerFile (record.filePath);

            record.filePath = {};
            catalog.SetProduct (record);
            return false;
        }

        // The stored path alone proves nothing, since the file may have been removed meanwhile.
        if (record.filePath.isNotEmpty() && juce::File (record.filePath).existsAsFile())
        {
            juce::Logger::writeToLog ("An update was found on the hard drive.");
            return true;
        }

        return false;
    }

    // No newer version is on offer, which includes a release version that is empty or not in three
    // parts, so a stored installer has no further use.
    if (record.filePath.isNotEmpty() || record.revisionNumberOnServer != record.revisionNumber)
    {
        juce::Logger::writeToLog ("Clearing filepath and deleting file (if there) for old installer");

        if (record.filePath.isNotEmpty())
            DeleteInstallerFile (record.filePath);

        record.filePath = {};
        // With the path empty and the revisions equal, the next call finds nothing to tidy and
        // skips the write.
        record.revisionNumber = record.revisionNumberOnServer;
        catalog.SetProduct (record);
    }

    return false;
}

bool SoftwareUpdater::OnDialogResult (const juce::String& dialogId, int button, const juce::var&)
{
    // Other buttons and other dialogs leave the flag as it was.
    if (dialogId == "update" && button == 3)
        updateAccepted = true;

    return true;
}
