#include "core/SafeFileIO.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using halden::test::TempHome;

TEST (SafeFileIOTest, ReadsWholeFilesUpToTheCapOnly)
{
    TempHome home;
    const auto folder = home.getHome();
    const auto file = folder.getChildFile ("data.bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    struct Case
    {
        const char* name;
        juce::File file;
        juce::int64 cap;
        bool ok;
    };

    ASSERT_EQ (::mkfifo (folder.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    folder.getChildFile ("folder.bin").createDirectory();

    const Case cases[] = {
        { "within the cap", file, 10, true },
        { "larger than the cap", file, 9, false },
        { "missing", folder.getChildFile ("none"), 100, false },
        { "a folder", folder.getChildFile ("folder.bin"), 100, false },
        { "a named pipe (must not wait for a writer)", folder.getChildFile ("pipe"), 100, false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock block ("x", 1);
        const auto result = SafeFileIO::ReadFile (c.file, c.cap, block);
        EXPECT_EQ (result.wasOk(), c.ok) << c.name << ": " << result.getErrorMessage();

        if (c.ok)
            EXPECT_EQ (block.toString(), "0123456789") << c.name;
        else
            EXPECT_EQ (block.getSize(), 0u) << c.name;
    }
}

TEST (SafeFileIOTest, ReplacesTheFileWholeAndLeavesNoTemporaryBehind)
{
    TempHome home;
    const auto file = home.getHome().getChildFile ("preset.bin");
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (SafeFileIO::ReplaceFile (file, "new contents", 12).wasOk());
    EXPECT_EQ (file.loadFileAsString(), "new contents");

    const auto written = SafeFileIO::ReplaceFile (file, [] (juce::OutputStream& out) { out.writeString ("streamed"); });
    ASSERT_TRUE (written.wasOk());
    EXPECT_EQ (file.getSize(), 9);   // with its terminating zero

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (home.getHome(), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    EXPECT_EQ (names, juce::StringArray ("preset.bin"));
}

TEST (SafeFileIOTest, AFailedReplacementKeepsTheOldFile)
{
    TempHome home;

    // The target is a folder with contents: the rename fails after the
    // temporary file was written, and the folder stays as it was.
    const auto target = home.getHome().getChildFile ("taken");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside.txt").replaceWithText ("kept"));

    EXPECT_FALSE (SafeFileIO::ReplaceFile (target, "new", 3).wasOk());
    EXPECT_EQ (target.getChildFile ("inside.txt").loadFileAsString(), "kept");

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (home.getHome(), false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    EXPECT_EQ (names, juce::StringArray ("taken")) << "the temporary file is removed";

    // No folder: nothing is written anywhere.
    EXPECT_FALSE (SafeFileIO::ReplaceFile (home.getHome().getChildFile ("no/such/file"), "x", 1).wasOk());
}

TEST (SafeFileIOTest, AReaderNeverSeesAPartFile)
{
    TempHome home;
    const auto file = home.getHome().getChildFile ("shared.bin");
    const juce::String a = juce::String::repeatedString ("A", 200000);
    const juce::String b = juce::String::repeatedString ("B", 300000);
    ASSERT_TRUE (SafeFileIO::ReplaceFile (file, a.toRawUTF8(), (size_t) a.length()).wasOk());

    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            const auto& text = (i % 2) == 0 ? b : a;
            SafeFileIO::ReplaceFile (file, text.toRawUTF8(), (size_t) text.length());
        }

        done = true;
    });

    int reads = 0;

    while (! done)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (SafeFileIO::ReadFile (file, 1 << 20, block).wasOk());
        const auto text = block.toString();
        ASSERT_TRUE (text == a || text == b) << "read " << text.length() << " bytes";
        ++reads;
    }

    writer.join();
    EXPECT_GT (reads, 0);
}
