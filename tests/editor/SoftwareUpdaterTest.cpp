// The software updater: the version comparison, the installer record's
// handling against real files in the product's Downloads folder, the refusal
// to delete anything outside it, and the download page opened through the
// desktop opener with an argument vector.

#include "core/OpenLink.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/SoftwareUpdater.h"
#include "online/OxInternet.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace halden::test;

namespace
{
// Serves as the record's productId and, as text, as the name of the installer's sub-folder in
// Downloads and the key for FindProduct, so the helpers below all speak of the same product.
constexpr int installerId = 5212; // the product's installer for this system

// Each test gets a new processor whose links end in started instead of a browser. The helpers
// write to the process-wide preferences and catalogue, which the updater under test then reads, so
// a test sets its state through them first and calls updater() afterwards.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The opener has to be in services before makeProcessor, since the processor receives its
        // services in that call. If the processor is missing, the fatal assertion also keeps the
        // test body from running, so updater() can dereference it unchecked.
        InstanceServices services;
        services.links = std::make_shared<LauncherLinkOpener> (recorder());
        processor = makeProcessor (services);
        ASSERT_NE (processor, nullptr);
        // The baseline for tests that set no version of their own: against it a stored release of
        // 1.1.0 is newer, while 1.0.13 and 1.0.9 are not.
        prefs()->version = "1.0.13";
    }

    void TearDown() override
    {
        // The processor goes while the singletons are still in place. It also goes before started,
        // which the opener's lambda writes to: started is declared after processor, so plain
        // member destruction would remove it first.
        processor.reset();
        resetProcessSingletons();
    }

    // The accessors look the object up at each call instead of keeping a pointer, so nothing here
    // refers to a singleton from before a reset.
    static OxPrefs* prefs() { return OxPrefs::getInstance(); }
    static Catalog& catalog() { return OxInternet::GetInstance()->GetCatalog(); }
    SoftwareUpdater& updater() { return *processor->GetCore()->GetGuiManager()->GetUpdater(); }

    // The id is the same at each call, and the table tests count on a later call replacing the
    // earlier record.
    static void storeInstaller (const juce::String& release, int revision, int revisionOnServer, const juce::String& path)
    {
        CatalogProduct record;
        record.productId = installerId;
        record.releaseBuild = release;
        record.revisionNumber = revision;
        record.revisionNumberOnServer = revisionOnServer;
        record.filePath = path;
        catalog().SetProduct (record);
    }

    // FindProduct fills the record passed to it and gives a negative number when there is none. An
    // ASSERT can't be used in a function that returns a value, so after a miss the test goes on
    // with a default record.
    static CatalogProduct installerRecord()
    {
        CatalogProduct record;
        EXPECT_GE (catalog().FindProduct (juce::String (installerId), record), 0);
        return record;
    }

    /** A file with content in the Downloads folder (sub-folder per product, as downloads lie). */
    static juce::File downloadedInstaller()
    {
        // Gives Downloads/5212/Halden-setup.deb. The folder is made before the file is written,
        // and both steps are checked, because a file that was never written would later look like
        // one the updater had deleted.
        auto file = catalog().GetDownloadsFolder().getChildFile (juce::String (installerId)).getChildFile ("Halden-setup.deb");
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText ("installer"));
        return file;
    }

    // Declared before the processor, so the temporary home exists when SetUp builds the processor
    // and is destroyed after it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    /** A launcher that records what would be started ("xdg-open|<link>") in started. */
    OpenLink::Launcher recorder()
    {
        // The lambda holds this, so it may be called only while the fixture lives.
        return [this] (const juce::StringArray& arguments)
        {
            // Joining with a bar makes the number of arguments visible: a link split in two would
            // read "xdg-open|a|b" and fail the comparison.
            started.add (arguments.joinIntoString ("|"));
            return true;
        };
    }

    juce::StringArray started;
};

//==============================================================================
struct VersionCase
{
    // The first two fields go to IsNewerVersion in this order; newer is the answer expected for
    // the server's version.
    const char* current;
    const char* server;
    bool newer;
};

TEST (SoftwareVersion, ComparesMajorMinorPatchNumerically)
{
    // A version without exactly three parts gives false on either side, even where its first
    // number is greater, as in 2.0 against 1.0.13. Letters after the digits are dropped: 1.0.13b
    // is newer than 1.0.12 because 13 > 12, but not newer than 1.0.13 because 13 equals 13.
    const VersionCase cases[] = {
        { "1.0.13", "1.0.9", false },     // 13 > 9 as numbers, not as text
        { "1.0.13", "1.1.0", true },
        { "1.0.13", "1.0.13", false },
        { "1.0.13", "1.0.14", true },
        { "1.0.13", "2.0", false },       // two parts: no answer but false
        { "1.0.13", "2.0.0.1", false },   // four parts
        { "1.0", "2.0.0", false },
        { "1.0.13", "1.0.13b", false },   // "13b" counts as 13
        { "1.0.12", "1.0.13b", true },
        { "1.0.13b", "1.0.14", true },
        { "1.9.99", "2.0.0", true },      // a greater major wins
        { "2.0.0", "1.99.99", false },
        { "1.0.13", "1.0.x", false },     // no digits: 0
        { "1.0.13", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoftwareUpdater::IsNewerVersion (c.current, c.server), c.newer) << c.current << " vs " << c.server;
}

TEST_F (UpdaterTest, UpdateAvailableFromTheInstallerRecord)
{
    // Without a record: no update, and nothing logged.
    {
        // Each step has a log capture of its own, so a line written by an earlier call can't
        // satisfy or spoil the check.
        LogCapture log;
        EXPECT_FALSE (updater().IsUpdateAvailable());
        EXPECT_FALSE (log.contains ("Current version"));
    }

    // A few rows are enough, as the comparison has its own test. These show that the preferences'
    // version and the record's release build are the two values compared.
    const VersionCase cases[] = {
        { "1.0.13", "1.0.9", false },
        { "1.0.13", "1.1.0", true },
        { "1.0.13", "2.0", false },
        { "1.0.13", "1.0.13b", false },
    };

    for (const auto& c : cases)
    {
        prefs()->version = c.current;
        // Equal revisions keep the revision handling out of it, leaving the version to decide.
        storeInstaller (c.server, 1, 1, {});
        LogCapture log;
        EXPECT_EQ (updater().IsUpdateAvailable(), c.newer) << c.server;
        EXPECT_TRUE (log.contains (juce::String ("Current version = ") + c.current + " Server version = " + c.server));
    }

    // A record that has no release build offers no update either.
    storeInstaller ({}, 1, 1, {});
    EXPECT_FALSE (updater().IsUpdateAvailable());
}

//==============================================================================
// The installer record's handling: each row starts from a record and a file
// and says what the check answers and leaves behind.
struct RecordCase
{
    // The first fields describe the state before the check, the later ones its answer and what it
    // leaves in the record and on disk.
    const char* name;
    const char* release;      // the program is 1.0.13
    int revision, revisionOnServer;
    bool withFile;
    bool answer;
    bool fileKept;
    bool pathKept;
    // The two revision rows differ here. With no newer version, 3 against 4 on the server ends as
    // 4; with a newer version, 4 against 5 stays 4.
    int revisionAfter;
    const char* logLine;      // empty: none of the three lines
};

TEST_F (UpdaterTest, DownloadedInstallerRecordHandling)
{
    // The version decides first. If it is newer, equal revisions with a file on disk answer true
    // and keep everything, while a higher published revision drops the file and the path. If it is
    // not newer, an old file or differing revisions lead to the tidying, and with neither nothing
    // is logged.
    const RecordCase cases[] = {
        { "newer version, downloaded", "1.1.0", 4, 4, true, true, true, true, 4, "An update was found on the hard drive." },
        { "newer version, higher revision published", "1.1.0", 4, 5, true, false, false, false, 4,
          "Revision available...deleting old installer if there..." },
        { "newer version, not downloaded", "1.1.0", 4, 4, false, false, false, false, 4, "" },
        { "no newer version, old installer on disk", "1.0.13", 4, 4, true, false, false, false, 4,
          "Clearing filepath and deleting file (if there) for old installer" },
        { "no newer version, revisions differ", "1.0.9", 3, 4, false, false, false, false, 4,
          "Clearing filepath and deleting file (if there) for old installer" },
        { "no newer version, nothing to tidy", "1.0.13", 4, 4, false, false, false, false, 4, "" },
    };

    // Without a record there is nothing to check.
    EXPECT_FALSE (updater().CheckForDownloadedInstaller());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.withFile ? downloadedInstaller() : juce::File();
        storeInstaller (c.release, c.revision, c.revisionOnServer, c.withFile ? file.getFullPathName() : juce::String());

        LogCapture log;
        EXPECT_EQ (updater().CheckForDownloadedInstaller(), c.answer);

        const auto record = installerRecord();

        // Rows without a file hold a default File, for which there is nothing on disk to look at.
        if (c.withFile)
        {
            EXPECT_EQ (file.existsAsFile(), c.fileKept);
        }

        EXPECT_EQ (record.filePath.isNotEmpty(), c.pathKept);
        EXPECT_EQ (record.revisionNumber, c.revisionAfter);
        // Whatever the row, the check leaves the release build as it was stored.
        EXPECT_EQ (record.releaseBuild, juce::String (c.release));

        // Each of the three lines must appear exactly when it is the row's own, so a row also
        // fails on a wrong extra line, and a row with an empty logLine fails on any of them.
        for (const auto* line : { "An update was found on the hard drive.",
                                  "Revision available...deleting old installer if there...",
                                  "Clearing filepath and deleting file (if there) for old installer" })
            EXPECT_EQ (log.contains (line), juce::String (line) == c.logLine) << line;

        // The first row keeps its file, which must not lie there when a later row starts.
        file.deleteFile();
    }
}

TEST_F (UpdaterTest, InstallerOutsideTheDownloadsFolderIsNeverDeleted)
{
    // The folder has to exist before the symbolic link can be made inside it.
    const auto downloads = catalog().GetDownloadsFolder();
    ASSERT_TRUE (downloads.createDirectory().wasOk());

    const auto outside = home.getHome().getChildFile ("precious.txt");
    const auto userDownloads = home.getHome().getChildFile ("Downloads").getChildFile ("Halden-setup.deb");
    const auto linkedFolder = home.getHome().getChildFile ("elsewhere");
    ASSERT_TRUE (linkedFolder.createDirectory().wasOk());
    const auto behindLink = linkedFolder.getChildFile ("Halden-setup.deb");
    // The link lies in Downloads but leads to a folder outside it. A path through it begins with
    // the Downloads path, so comparing the text of the two paths would not notice.
    ASSERT_EQ (::symlink (linkedFolder.getFullPathName().toRawUTF8(),
                          downloads.getChildFile ("link").getFullPathName().toRawUTF8()), 0);

    struct PathCase
    {
        // The file that must survive. The recorded path leads to it, directly in the first two
        // rows, by climbing out with ".." in the third and through the link in the fourth.
        juce::File file;
        juce::String recordedPath;
    };

    const PathCase cases[] = {
        { outside, outside.getFullPathName() },
        { userDownloads, userDownloads.getFullPathName() },    // a "Downloads" folder, but not the product's
        { outside, downloads.getFullPathName() + "/../../../../../precious.txt" },
        { behindLink, downloads.getChildFile ("link").getFullPathName() + "/Halden-setup.deb" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.recordedPath.toStdString());
        ASSERT_TRUE (c.file.getParentDirectory().createDirectory().wasOk());
        // Written anew for each row, since two rows share the same file.
        ASSERT_TRUE (c.file.replaceWithText ("keep me"));
        // Shows that the recorded path really reaches the file. Without this, a path leading
        // nowhere, say if Downloads were no longer five folders below the home, would pass as a
        // refusal.
        ASSERT_TRUE (juce::File (c.recordedPath).existsAsFile());

        // A higher revision asks for the old installer to go.
        storeInstaller ("1.1.0", 1, 2, c.recordedPath);
        LogCapture log;
        EXPECT_FALSE (updater().CheckForDownloadedInstaller());
        EXPECT_TRUE (c.file.existsAsFile());
        EXPECT_EQ (c.file.loadFileAsString(), "keep me");
        EXPECT_TRUE (log.contains ("Refused to delete an installer outside the Downloads folder: " + c.recordedPath));

        // The record no longer names it.
        EXPECT_TRUE (installerRecord().filePath.isEmpty());
    }

    // Inside, the same request deletes.
    const auto inside = downloadedInstaller();
    // The counterpart to the rows above: a function that refused everything would pass those but
    // fail here.
    EXPECT_TRUE (SoftwareUpdater::DeleteInstallerFile (inside.getFullPathName()));
    EXPECT_FALSE (inside.exists());
}

//==============================================================================
TEST_F (UpdaterTest, DownloadPageOpensThroughTheOpenerWithOneArgument)
{
    // No address anywhere: nothing is started.
    prefs()->makerWebSiteURL = {};
    EXPECT_FALSE (updater().OpenDownloadPage());
    EXPECT_TRUE (started.isEmpty());

    // The maker's site with the product folder's name.
    const auto folderName = prefs()->productFolderName;
    // The trailing slash is not doubled when products/ is added, and the folder name "Halden
    // Synth" turns into halden-synth.
    prefs()->makerWebSiteURL = "https://www.example.com/";
    prefs()->productFolderName = "Halden Synth";
    EXPECT_TRUE (updater().OpenDownloadPage());
    // Put back before the assertion, which would leave the test early on failure.
    prefs()->productFolderName = folderName;
    ASSERT_EQ (started.size(), 1);
    EXPECT_EQ (started[0], "xdg-open|https://www.example.com/products/halden-synth/download");

    // The catalogue's own download address wins.
    prefs()->appProductId = "5300";
    // The number matches the text "5300" in the preferences. The maker's site is still set, so
    // both addresses are available and the result shows which is preferred.
    CatalogProduct app;
    app.productId = 5300;
    // A shell would act on the & and the $( ). Arriving unchanged within one argument shows that
    // none is involved.
    app.downloadURL = "https://downloads.example.com/halden?os=linux&x=$(reboot)";
    catalog().SetProduct (app);
    EXPECT_TRUE (updater().OpenDownloadPage());
    ASSERT_EQ (started.size(), 2);
    EXPECT_EQ (started[1], "xdg-open|https://downloads.example.com/halden?os=linux&x=$(reboot)");

    // Only web addresses are opened.
    for (const auto* address : { "file:///etc/passwd", "ftp://example.com/setup", "javascript:alert(1)",
                                 "--help", "smb://server/share" })
    {
        app.downloadURL = address;
        catalog().SetProduct (app);
        LogCapture log;
        // The maker's site is still set here, so a refused catalogue address is not replaced by
        // the fallback: started stays at the two earlier entries.
        EXPECT_FALSE (updater().OpenDownloadPage()) << address;
        EXPECT_EQ (started.size(), 2) << address;
    }

    prefs()->appProductId = {};
}

TEST_F (UpdaterTest, YesToTheUpdateQuestionIsRemembered)
{
    EXPECT_FALSE (updater().IsUpdateAccepted());
    // OnDialogResult returns true for all three calls, so its return value does not tell
    // acceptance. The dialog id and the result have to match together: "update" with 2 and
    // "askToUpdate" with 3 both leave the flag unset.
    EXPECT_TRUE (updater().OnDialogResult ("update", 2, {}));
    EXPECT_TRUE (updater().OnDialogResult ("askToUpdate", 3, {}));
    EXPECT_FALSE (updater().IsUpdateAccepted());
    EXPECT_TRUE (updater().OnDialogResult ("update", 3, {}));
    EXPECT_TRUE (updater().IsUpdateAccepted());
}
} // namespace

namespace
{
TEST_F (UpdaterTest, OnlyWebAddressesReachTheOpener)
{
    struct LinkCase
    {
        const char* address;
        const char* argument;   // null: refused
    };

    // The scheme is matched regardless of case but passed on as written, and surrounding spaces
    // are trimmed. A scheme without the two slashes or without a host is refused, as is text that
    // merely contains a web address after an option.
    const LinkCase cases[] = {
        { "http://example.com/page", "http://example.com/page" },
        { "HTTPS://Example.com/Download?a=1&b=$(x)", "HTTPS://Example.com/Download?a=1&b=$(x)" },
        { "  https://example.com/  ", "https://example.com/" },
        { "https:example.com", nullptr },
        { "https://", nullptr },
        { "file:///etc/passwd", nullptr },
        { "/usr/bin/xterm", nullptr },
        { "-e https://example.com", nullptr },
        { "mailto:someone@example.com", nullptr },
    };

    for (const auto& c : cases)
    {
        // Emptied for each row, so comparing the whole list also shows that exactly one program
        // was started.
        started.clear();
        LogCapture log;
        EXPECT_EQ (SoftwareUpdater::OpenWebLink (c.address, recorder()), c.argument != nullptr) << c.address;

        if (c.argument != nullptr)
        {
            EXPECT_EQ (started, juce::StringArray (juce::String ("xdg-open|") + c.argument)) << c.address;
        }
        else
        {
            EXPECT_TRUE (started.isEmpty()) << c.address;
            EXPECT_TRUE (log.contains ("OpenLink: refused to open")) << c.address;
        }
    }
}
} // namespace
