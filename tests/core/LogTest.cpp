// The log: files, line format, machine report, rotation, switching, and
// logging from several threads while the writer is replaced.
#include "core/OxPrefs.h"
#include "core/TimeStampLogger.h"
#include "online/OxInternet.h"
#include "support/Singletons.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

namespace
{
// The stamp takes twelve characters and the space after it one, so the text starts at index 13,
// where readLoggedTexts cuts. The text may be empty.
const std::regex stampedLine (R"(^\d\d:\d\d:\d\d\.\d\d\d .*$)");
const juce::String asterisks = juce::String::repeatedString ("*", 58);

// regex_match succeeds only when the pattern covers the whole text, so extra characters at either
// end fail even without anchors.
bool matches (const juce::String& text, const std::regex& pattern)
{
    return std::regex_match (text.toStdString(), pattern);
}

/** The lines of a log file. Fails the test when a line does not end in CR LF. */
juce::StringArray readLines (const juce::File& file)
{
    const auto content = file.loadFileAsString();
    juce::StringArray lines;
    int start = 0;

    // start stands just after the last CR LF found. For "a\r\nb\r\n" the ends are 1 and 4, start
    // moves to 3 and then 6, and the search from 6 finds nothing, leaving an empty rest. An empty
    // file gives no lines and no failure here.
    for (;;)
    {
        const auto end = content.indexOf (start, "\r\n");

        if (end < 0)
        {
            EXPECT_EQ (content.substring (start), juce::String()) << "text after the last CR LF in " << file.getFileName();
            break;
        }

        const auto line = content.substring (start, end);
        // The search splits only at the pair, so a lone CR or LF stays inside the line and is
        // caught here.
        EXPECT_FALSE (line.containsAnyOf ("\r\n")) << "bare line break in " << file.getFileName();
        lines.add (line);
        start = end + 2;
    }

    return lines;
}

/** The time-stamped lines after JUCE's opening block, without their stamps.
    Checks the opening block and the stamp of every line. */
juce::StringArray readLoggedTexts (const juce::File& file)
{
    const auto lines = readLines (file);
    juce::StringArray texts;

    if (lines.size() < 5)
    {
        ADD_FAILURE() << "no opening block in " << file.getFileName();
        return texts;
    }

    EXPECT_EQ (lines[0], juce::String());
    EXPECT_EQ (lines[1], asterisks);
    EXPECT_EQ (lines[2], "Halden firing up - caution!");
    EXPECT_TRUE (lines[3].startsWith ("Log started: ")) << lines[3];
    EXPECT_EQ (lines[4], juce::String());     // FileLogger ends its block with a blank line

    for (int i = 5; i < lines.size(); ++i)
    {
        EXPECT_TRUE (matches (lines[i], stampedLine)) << "line " << i << ": " << lines[i];
        // "09:04:03.007 hello" becomes "hello".
        texts.add (lines[i].substring (13));
    }

    return texts;
}

// Names rise by a minute with the index: 0 gives Log2020-01-01_00-00-00.txt and 24 gives
// Log2020-01-01_00-24-00.txt. The modification time is independent of the name, so a caller can
// set the two orders against each other.
juce::File makeOldLog (const juce::File& folder, int index, juce::Time modified)
{
    const auto name = "Log" + (juce::Time (2020, 0, 1, 0, 0, 0) + juce::RelativeTime::minutes (index)).formatted ("%Y-%m-%d_%H-%M-%S") + ".txt";
    auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithText ("old log " + juce::String (index)));
    // This must follow the write, which would set the time to now.
    EXPECT_TRUE (file.setLastModificationTime (modified));
    return file;
}

class LogTest : public ::testing::Test
{
protected:
    // Several tests end with the store still open, and a failed ASSERT leaves a test early, so the
    // reset belongs here and not at the end of each test.
    void TearDown() override { halden::test::resetProcessSingletons(); }

    // Takes one reference before asking for the instance. The name and version set here are what
    // the tests expect in the first line of the machine report. Don't use the returned reference
    // after closeStore.
    OxPrefs& openStore()
    {
        OxPrefs::AddReference();
        auto& prefs = *OxPrefs::getInstance();
        prefs.SetIdentity ("Halden", "Halden", "1.0.13", {}, {}, {}, "12", {}, {});
        prefs.SetSettingsFileOptions();
        return prefs;
    }

    // Releases until the count is zero, so it also covers a test that took extra references, and
    // does nothing when none is left.
    void closeStore()
    {
        while (OxPrefs::GetReferenceCount() > 0)
            OxPrefs::ReleaseReference();
    }

    // Looks at files directly in the folder, not in subfolders. Sorting makes the result
    // independent of the order in which the file system lists them.
    juce::Array<juce::File> filesInLogFolder() const
    {
        auto files = home.getLogFolder().findChildFiles (juce::File::findFiles, false);
        files.sort();
        return files;
    }

    halden::test::TempHome home;
};

//==============================================================================
TEST_F (LogTest, LogFileNamesAndLineFormat)
{
    // A number needs a space before its brackets and digits alone inside them. The capital L
    // counts, and nothing may follow ".txt".
    const std::pair<const char*, bool> names[] = {
        { "Log2026-12-15_22-05-30.txt", true },
        { "Log2026-12-15_22-05-30 (2).txt", true },
        { "Log2026-12-15_22-05-30 (14).txt", true },
        { "Log2026-12-15_22-05-30(2).txt", false },
        { "Log2026-12-15_22-05-30 ().txt", false },
        { "Log2026-12-15_22-05-30 (2x).txt", false },
        { "Log2026-12-15_22-05-3x.txt", false },
        { "log2026-12-15_22-05-30.txt", false },
        { "Log2026-12-15_22-05-30.txt.txt", false },
        { "Log.txt", false },
        { "notes.txt", false },
    };

    for (auto [name, isLog] : names)
        EXPECT_EQ (TimeStampLogger::IsLogFileName (name), isLog) << name;

    const auto folder = home.getLogFolder();
    // juce::Time counts months from 0, so 11 is December.
    const juce::Time start (2026, 11, 15, 22, 5, 30, 0);
    EXPECT_EQ (TimeStampLogger::GetNewLogFile (folder, start), folder.getChildFile ("Log2026-12-15_22-05-30.txt"));

    // Creating each proposed file takes its name, so the next call has to move on: no number at
    // first, then (2), then (3). There is no (1).
    folder.getChildFile ("Log2026-12-15_22-05-30.txt").create();
    EXPECT_EQ (TimeStampLogger::GetNewLogFile (folder, start), folder.getChildFile ("Log2026-12-15_22-05-30 (2).txt"));

    folder.getChildFile ("Log2026-12-15_22-05-30 (2).txt").create();
    EXPECT_EQ (TimeStampLogger::GetNewLogFile (folder, start), folder.getChildFile ("Log2026-12-15_22-05-30 (3).txt"));

    EXPECT_EQ (TimeStampLogger::FormatLine (juce::Time (2026, 11, 15, 9, 4, 3, 7), "hello"), "09:04:03.007 hello");
    // An empty message keeps the space after the stamp, so such a line still matches stampedLine.
    EXPECT_EQ (TimeStampLogger::FormatLine (juce::Time (2026, 11, 15, 23, 59, 59, 999), ""), "23:59:59.999 ");
}

TEST_F (LogTest, StartingTheLogWritesTheOpeningBlockAndTheMachineReport)
{
    auto& prefs = openStore();
    // The log's name holds the second in which it started. Times taken on both sides allow for the
    // clock passing into the next second during the start.
    const auto before = juce::Time::getCurrentTime();
    prefs.SetLoggingOn (true, true);
    const auto after = juce::Time::getCurrentTime();
    juce::Logger::writeToLog ("first line of the test");

    const auto files = filesInLogFolder();
    ASSERT_EQ (files.size(), 1);
    const auto name = files[0].getFileName();
    EXPECT_TRUE (matches (name, std::regex (R"(^Log\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.txt$)"))) << name;
    EXPECT_TRUE (name == "Log" + before.formatted ("%Y-%m-%d_%H-%M-%S") + ".txt"
                 || name == "Log" + after.formatted ("%Y-%m-%d_%H-%M-%S") + ".txt") << name;
    EXPECT_EQ (TimeStampLogger::GetActiveLogFile(), files[0]);

    const auto report = readLoggedTexts (files[0]);
    const auto displays = juce::Desktop::getInstance().getDisplays().displays;
    // Thirteen fixed lines, two for each display and the line logged above. One display gives 16,
    // none gives 14.
    ASSERT_EQ (report.size(), 13 + 2 * displays.size() + 1);

    const auto computer = juce::SystemStats::getComputerName();
    EXPECT_EQ (report[0], "Halden version = 1.0.13");
    EXPECT_EQ (report[1], "O/S = Linux (64 bits)");
    EXPECT_EQ (report[2], "Actual Computer Name = " + computer);
    EXPECT_EQ (report[3], "Clean Computer Name = " + OxInternet::GetMachineName());
    EXPECT_EQ (report[4], "Host Name = " + computer);
    EXPECT_EQ (report[5], "Display Language = " + juce::SystemStats::getDisplayLanguage());
    // Processor counts and speed are checked for their form only, while the values around them are
    // compared with what JUCE reports now.
    EXPECT_TRUE (matches (report[6], std::regex (R"(^Num CPUS = \d+ # Physical CPUS = \d+$)"))) << report[6];
    EXPECT_TRUE (matches (report[7], std::regex (R"(^CPU Speed = \d+ MegaHz$)"))) << report[7];
    EXPECT_EQ (report[8], "RAM = " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + " MB");
    EXPECT_EQ (report[9], "CPU Model = " + juce::SystemStats::getCpuModel());
    EXPECT_EQ (report[10], "CPU Vendor = " + juce::SystemStats::getCpuVendor());
    EXPECT_TRUE (matches (report[11], std::regex ("^SSE: (true|false), SSE2: (true|false), SSE3: (true|false), "
                                                  "SSE41: (true|false), SSE42: (true|false), MMX: (true|false)$")))
        << report[11];
    EXPECT_EQ (report[12], "Build = Linux");

    int mainDisplays = 0;

    for (int n = 0; n < displays.size(); ++n)
    {
        const auto& d = displays.getReference (n);
        const auto area = d.totalArea;
        EXPECT_EQ (report[13 + 2 * n], "Display " + juce::String (n) + " DPI = " + juce::String (d.dpi)
                                           + " & scale = " + juce::String (d.scale));
        EXPECT_EQ (report[14 + 2 * n], "Display " + juce::String (n) + "  Size = " + juce::String (area.getX()) + " "
                                           + juce::String (area.getY()) + " " + juce::String (area.getWidth()) + " "
                                           + juce::String (area.getHeight()) + (d.isMain ? " (MAIN)" : ""));
        mainDisplays += report[14 + 2 * n].endsWith (" (MAIN)") ? 1 : 0;
    }

    // A machine without displays has no main one, so the expected count depends on the list.
    EXPECT_EQ (mainDisplays, displays.isEmpty() ? 0 : 1);
    EXPECT_EQ (report[report.size() - 1], "first line of the test");
}

TEST_F (LogTest, ALogStartedInTheSameSecondGetsANumber)
{
    // Taken names for this second and the next few, so the start cannot miss them.
    const auto folder = home.getLogFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> taken;

    for (int s = 0; s < 4; ++s)
    {
        auto f = folder.getChildFile ("Log" + (now + juce::RelativeTime::seconds (s)).formatted ("%Y-%m-%d_%H-%M-%S") + ".txt");
        ASSERT_TRUE (f.replaceWithText ("earlier log"));
        taken.add (f);
    }

    auto& prefs = openStore();
    prefs.SetLoggingOn (true, true);

    const auto active = TimeStampLogger::GetActiveLogFile();
    ASSERT_TRUE (active.existsAsFile());
    EXPECT_TRUE (active.getFileName().endsWith (" (2).txt")) << active.getFileName();
    // Without its number the name must be one of the taken ones, which shows that the number came
    // from a clash.
    EXPECT_TRUE (taken.contains (folder.getChildFile (active.getFileName().replace (" (2)", "")))) << active.getFileName();

    // The earlier logs must be neither overwritten nor appended to.
    for (auto& f : taken)
        EXPECT_EQ (f.loadFileAsString(), "earlier log") << f.getFileName();
}

TEST_F (LogTest, StartingKeepsTheNineteenNewestLogsAndOtherFiles)
{
    // Two counts above the limit, one exactly at it and one below: the start must delete 6, 1, 0
    // and 0 old logs.
    for (const int oldLogs : { 25, 20, 19, 5 })
    {
        SCOPED_TRACE ("old logs: " + juce::String (oldLogs));
        const auto folder = home.getLogFolder();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        // Modification times run against the names, so sorting by name would
        // pick the wrong files.
        const juce::Time base (2021, 0, 1, 0, 0, 0);
        juce::Array<juce::File> logs;

        // A higher index means a later name but an older file. With 25 logs, number 0 is dated 25
        // hours after the base and number 24 one hour after it.
        for (int i = 0; i < oldLogs; ++i)
            logs.add (makeOldLog (folder, i, base + juce::RelativeTime::hours (oldLogs - i)));

        // These files are older than all the logs, so trimming by age without checking the name
        // would delete them first. Three of the names come close to the log pattern.
        const juce::Time ancient (2001, 0, 1, 0, 0, 0);
        juce::Array<juce::File> others;

        for (auto* name : { "notes.txt", "Log-notes.txt", "Log2020-01-01_00-00-00(2).txt", "Log2020-01-01_00-00-00.txt.bak" })
        {
            auto f = folder.getChildFile (name);
            ASSERT_TRUE (f.replaceWithText ("keep me"));
            f.setLastModificationTime (ancient);
            others.add (f);
        }

        auto& prefs = openStore();
        prefs.SetLoggingOn (true, true);

        // Index 0 is the newest, so the nineteen to keep are 0 to 18.
        for (int i = 0; i < oldLogs; ++i)
            EXPECT_EQ (logs[i].existsAsFile(), i < 19) << logs[i].getFileName();

        for (auto& f : others)
            EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

        int logCount = 0;

        for (auto& f : filesInLogFolder())
            logCount += TimeStampLogger::IsLogFileName (f.getFileName()) ? 1 : 0;

        // The log just started comes on top of those kept: 25 old logs leave 20 files, 5 leave 6.
        EXPECT_EQ (logCount, juce::jmin (oldLogs, 19) + 1);
        EXPECT_TRUE (TimeStampLogger::GetActiveLogFile().existsAsFile());
        // The next round needs a fresh start. With logging still on, SetLoggingOn would start no
        // new log and trim nothing.
        closeStore();
    }
}

TEST_F (LogTest, SwitchingOnWhileOnStartsNothing)
{
    auto& prefs = openStore();
    prefs.SetLoggingOn (true, true);
    const auto first = TimeStampLogger::GetActiveLogFile();

    prefs.SetLoggingOn (true, true);
    // Both values of the second argument are tried, and neither may start a new file or write a
    // second report.
    prefs.SetLoggingOn (true, false);

    EXPECT_EQ (TimeStampLogger::GetActiveLogFile(), first);
    EXPECT_EQ (filesInLogFolder().size(), 1);

    int reports = 0;

    // A restart that reused the same file would not show in the file count, but it would show as a
    // second version line.
    for (auto& text : readLoggedTexts (first))
        reports += text.startsWith ("Halden version = ") ? 1 : 0;

    EXPECT_EQ (reports, 1);
}

TEST_F (LogTest, LoggingOffWritesNoFileUntilSwitchedOn)
{
    // The setting is written in the XML form of a JUCE properties file before the store opens, so
    // the store finds logging already off.
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", "LoggingOn");
    value->setAttribute ("val", "0");
    ASSERT_TRUE (home.getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.writeTo (home.getSettingsFile(), {}));

    auto& prefs = openStore();
    // The stored choice is read and applied before Load, and Load must not switch logging on
    // afterwards.
    prefs.SetLoggingOn (prefs.ReadLoggingOn(), true);
    prefs.Load();
    juce::Logger::writeToLog ("nobody keeps this");

    EXPECT_FALSE (prefs.LoggingOn);
    EXPECT_FALSE (TimeStampLogger::HasActiveWriter());
    EXPECT_TRUE (filesInLogFolder().isEmpty());

    // Switched on later from the preferences: a file with the full report.
    prefs.SetLoggingOn (true, true);
    EXPECT_TRUE (prefs.LoggingOn);
    ASSERT_EQ (filesInLogFolder().size(), 1);
    const auto texts = readLoggedTexts (filesInLogFolder()[0]);
    EXPECT_EQ (texts[0], "Halden version = 1.0.13");
    EXPECT_TRUE (texts.contains ("Build = Linux"));
    // Text logged while logging is off is dropped, not held back for the next file.
    EXPECT_FALSE (texts.contains ("nobody keeps this"));

    // Switched off: the writer goes, the file stays.
    prefs.SetLoggingOn (false, true);
    EXPECT_FALSE (prefs.LoggingOn);
    EXPECT_FALSE (TimeStampLogger::HasActiveWriter());
    EXPECT_EQ (filesInLogFolder().size(), 1);
}

TEST_F (LogTest, FinalExitIsTheLastLineWhenTheLastReferenceGoes)
{
    auto& prefs = openStore();
    // With openStore's reference this makes two, so the first release below must leave the writer
    // running and the second must end it.
    OxPrefs::AddReference();
    prefs.SetLoggingOn (true, true);
    const auto file = TimeStampLogger::GetActiveLogFile();

    OxPrefs::ReleaseReference();
    EXPECT_TRUE (TimeStampLogger::HasActiveWriter());

    juce::Logger::writeToLog ("~OxpluginAudioProcessor EXIT");
    OxPrefs::ReleaseReference();
    EXPECT_FALSE (TimeStampLogger::HasActiveWriter());
    // If the writer were still active, this would become the last line and the checks below would
    // fail.
    juce::Logger::writeToLog ("after the end");

    const auto texts = readLoggedTexts (file);
    // Stops here if there are too few lines, since the checks below count back from the end.
    ASSERT_GE (texts.size(), 2);
    EXPECT_EQ (texts[texts.size() - 2], "~OxpluginAudioProcessor EXIT");
    EXPECT_EQ (texts[texts.size() - 1], "~OxPrefs() Final exit");
}

TEST_F (LogTest, ClearLogsEmptiesOnlyTheProductLogFolder)
{
    // This folder belongs to the maker and not to the product, so it must survive both rounds.
    const auto makerLogs = home.getHome().getChildFile (".config").getChildFile ("Velmora").getChildFile ("Logs");
    ASSERT_TRUE (makerLogs.createDirectory());
    ASSERT_TRUE (makerLogs.getChildFile ("OtherProduct.txt").replaceWithText ("another product's log"));

    for (const bool loggingOn : { true, false })
    {
        SCOPED_TRACE (loggingOn ? "logging on" : "logging off");
        auto& prefs = openStore();
        prefs.SetLoggingOn (loggingOn, true);
        ASSERT_TRUE (home.getLogFolder().createDirectory());
        // Clearing removes this file too, whereas the trimming at a start leaves files with other
        // names alone.
        ASSERT_TRUE (home.getLogFolder().getChildFile ("notes.txt").replaceWithText ("x"));
        const auto before = TimeStampLogger::GetActiveLogFile();

        prefs.ClearLogs();

        EXPECT_EQ (prefs.LoggingOn, loggingOn);
        EXPECT_EQ (TimeStampLogger::HasActiveWriter(), loggingOn);
        EXPECT_FALSE (home.getLogFolder().getChildFile ("notes.txt").exists());
        EXPECT_TRUE (makerLogs.getChildFile ("OtherProduct.txt").existsAsFile());

        if (loggingOn)
        {
            // Only the new log remains, with a new report.
            const auto files = filesInLogFolder();
            ASSERT_EQ (files.size(), 1);
            EXPECT_EQ (TimeStampLogger::GetActiveLogFile(), files[0]);
            // An earlier log must have been active, but its name is not compared with the new one:
            // in an emptied folder, a log restarted within the same second can get the same name.
            EXPECT_NE (before, juce::File());
            EXPECT_EQ (readLoggedTexts (files[0])[0], "Halden version = 1.0.13");
        }
        else
        {
            // With logging off nothing needs the folder again, so the folder itself must be gone.
            // With logging on it stays, to hold the new log.
            EXPECT_FALSE (home.getLogFolder().exists());
        }

        closeStore();
    }
}

TEST_F (LogTest, ALoggedTextIsCutAtItsBoundAndSaysHowMuchWasLeftOut)
{
    auto& prefs = openStore();
    prefs.SetLoggingOn (true, true);

    // A name from outside of 2 MB (two-byte characters at its end, so the
    // bound counts characters, not bytes), a text exactly at the bound, and
    // one character more.
    const auto bound = TimeStampLogger::maxMessageCharacters;
    const auto accent = juce::String::charToString ((juce::juce_wchar) 0xe9);
    // That is 2,097,152 characters, of which the last eight take two bytes each in UTF-8.
    const auto hugeName = juce::String::repeatedString ("n", 2 * 1024 * 1024 - 8) + juce::String::repeatedString (accent, 8);
    const auto atBound = juce::String::repeatedString ("b", bound);
    const auto pastBound = juce::String::repeatedString ("c", bound) + accent;

    juce::Logger::writeToLog ("Preset refused: its tree is \"" + hugeName + "\"");
    juce::Logger::writeToLog (atBound);
    juce::Logger::writeToLog (pastBound);
    const auto file = TimeStampLogger::GetActiveLogFile();
    // Closing ends the writer before the file is measured and read. The path has to be fetched
    // first, while there is still an active log.
    closeStore();

    ASSERT_TRUE (file.existsAsFile());
    // The 2 MB name alone would break this limit if it were written uncut.
    EXPECT_LT (file.getSize(), 64 * 1024);

    juce::StringArray texts;

    // Picks out the three test texts from among the report and closing lines. The match is
    // case-sensitive, so "Build = Linux" is not taken for a "b" text.
    for (const auto& text : readLoggedTexts (file))
        if (text.startsWith ("Preset refused") || text.startsWith ("b") || text.startsWith ("c"))
            texts.add (text);

    ASSERT_EQ (texts.size(), 3);

    const auto whole = "Preset refused: its tree is \"" + hugeName + "\"";
    // The words and quotes around the name add 30 characters, so the whole is 2,097,182 long and
    // the marker must give that number less the bound.
    EXPECT_EQ (texts[0], whole.substring (0, bound) + " [... " + juce::String (whole.length() - bound) + " more characters not logged]");
    EXPECT_EQ (texts[1], atBound);
    // The accent is the one character left out. A count in bytes would say 2.
    EXPECT_EQ (texts[2], pastBound.substring (0, bound) + " [... 1 more characters not logged]");
}

TEST_F (LogTest, ThreadsLogWhileTheWriterIsSwitched)
{
    auto& prefs = openStore();
    prefs.SetLoggingOn (true, true);

    // Eighty known characters at the end of each line make a cut or mixed line fail the pattern
    // below.
    const juce::String payload = juce::String::repeatedString ("0123456789", 8);
    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    std::vector<std::thread> workers;

    for (int t = 0; t < 4; ++t)
    {
        // The worker's number is captured by value because the loop changes it. The rest is
        // captured by reference, which holds because the threads are joined before those locals
        // go.
        workers.emplace_back ([&, t]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                juce::Logger::writeToLog ("worker " + juce::String (t) + " line " + juce::String (i) + " " + payload);
                // Counts calls, including those made while logging is off, so it can be higher
                // than the number of lines in the files.
                ++written;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });
    }

    // Each round leaves a short gap without a writer and then about 4 ms with one. Workers pause
    // for 300 microseconds between lines, so they keep logging across the switches.
    for (int round = 0; round < 25; ++round)
    {
        prefs.SetLoggingOn (false, true);
        juce::Thread::sleep (1);
        prefs.SetLoggingOn (true, true);

        // Clears the folder once, midway, while the workers are logging. Rounds on both sides of
        // it switch the writer as usual.
        if (round == 12)
            prefs.ClearLogs();

        juce::Thread::sleep (4);
    }

    stop = true;

    // The workers are joined before the store closes, so the files are complete and no longer
    // changing when they are read.
    for (auto& w : workers)
        w.join();

    closeStore();
    EXPECT_GT (written.load(), 0);

    const std::regex workerLine ("^worker [0-3] line \\d+ " + payload.toStdString() + "$");
    int workerLines = 0;
    const auto files = filesInLogFolder();
    EXPECT_GE (files.size(), 1);
    // A start keeps at most nineteen older logs beside its own, hence twenty.
    EXPECT_LE (files.size(), 20);

    for (auto& file : files)
    {
        // readLoggedTexts also checks the line ends, opening block and stamps of each file, so
        // damage outside the workers' lines fails as well.
        for (auto& text : readLoggedTexts (file))
        {
            if (text.startsWith ("worker "))
            {
                EXPECT_TRUE (matches (text, workerLine)) << text;
                ++workerLines;
            }
        }
    }

    // No exact number can be expected, since lines logged during the gaps or before the clearing
    // are gone.
    EXPECT_GT (workerLines, 0);
}
} // namespace
