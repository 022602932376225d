#include "core/SafeFileIO.h"

#include "support/FileSyncRecorder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

TEST (SafeFileIOTest, AReplacedFileKeepsItsPermissionsAndAPrivateOneIsTheOwnersOnly)
{
    TempHome home;

    struct Case
    {
        const char* what;
        int existingMode;   // -1: no file before
        SafeFileIO::FileAccess access;
        int expectedMode;
    };

    const Case cases[] = {
        { "a private file stays private", 0600, SafeFileIO::FileAccess::keepOrShared, 0600 },
        { "a group-writable file stays so", 0664, SafeFileIO::FileAccess::keepOrShared, 0664 },
        { "a new file", -1, SafeFileIO::FileAccess::keepOrShared, 0644 },
        { "a secret's file becomes private", 0644, SafeFileIO::FileAccess::ownerOnly, 0600 },
        { "a new secret's file", -1, SafeFileIO::FileAccess::ownerOnly, 0600 },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = home.getHome().getChildFile ("file" + juce::String (n++));

        if (c.existingMode >= 0)
        {
            ASSERT_TRUE (file.replaceWithText ("old"));
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) c.existingMode), 0);
        }

        ASSERT_TRUE (SafeFileIO::ReplaceFile (file, "new", 3, c.access).wasOk());

        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ ((int) (info.st_mode & 0777), c.expectedMode);
        EXPECT_EQ (file.loadFileAsString(), "new");
    }
}

TEST (SafeFileIOTest, TheNewFileIsOnDiskBeforeItsRenameAndTheRenameAfterIt)
{
    TempHome home;
    const auto file = home.getHome().getChildFile ("durable.bin");
    ASSERT_TRUE (file.replaceWithText ("old"));

    halden::test::ScopedFileSyncRecord record;
    ASSERT_TRUE (SafeFileIO::ReplaceFile (file, "new", 3).wasOk());

    juce::String why;
    EXPECT_TRUE (record.EveryRenameOntoWasDurable (file, why)) << why;
    EXPECT_EQ (record.RenamesOnto (file), 1);
}

TEST (SafeFileIOTest, LeftoversOfInterruptedWritesGoUnlessSomeoneStillHoldsThem)
{
    TempHome home;
    const auto folder = home.getHome().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto outside = home.getHome().getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("outside"));

    const auto file = [&] (const juce::String& name)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("x"));
        return f;
    };

    const auto leftover = file (".data.bin.Ab3dE9");
    const auto held = file (".data.bin.Zz9Zz9");
    const juce::File kept[] = {
        held,
        file (".data.bin.toolong1"),        // not six characters
        file (".data.bin.Ab-dE9"),          // not letters and digits
        file (".other.bin.Ab3dE9"),         // another target
        file ("data.bin.Ab3dE9"),           // not hidden
        file ("data.bin"),
    };
    const auto notAFile = folder.getChildFile (".data.bin.Qq1Qq1");
    ASSERT_TRUE (notAFile.createDirectory());
    const auto link = folder.getChildFile (".data.bin.Ll1Ll1");
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    // A process still writing holds its file's lock.
    const int fd = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);

    const int removed = SafeFileIO::RemoveLeftoverTemporaryFiles (folder, [] (const juce::String& target) { return target == "data.bin"; });
    EXPECT_EQ (removed, 1);
    EXPECT_FALSE (leftover.exists());

    for (const auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();

    EXPECT_TRUE (notAFile.isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), "outside");

    // Once it lets go, its file counts as left over too.
    ::close (fd);
    EXPECT_EQ (SafeFileIO::RemoveLeftoverTemporaryFiles (folder, [] (const juce::String& target) { return target == "data.bin"; }), 1);
    EXPECT_FALSE (held.exists());
}

TEST (SafeFileIOTest, LeftoverFoldersGoWithTheirContentsUnlessLocked)
{
    TempHome home;
    const auto folder = home.getHome().getChildFile ("folder");
    ASSERT_TRUE (folder.createDirectory());
    const auto outside = home.getHome().getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("keep.txt").create().wasOk());

    const auto leftover = folder.getChildFile (".import-0123456789ab");
    ASSERT_TRUE (leftover.getChildFile ("Pads").getChildFile ("Warm.preset").create().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (leftover.getChildFile ("Pads").getChildFile ("link"), true));
    const auto replaced = folder.getChildFile (".replaced-0123456789ab");
    ASSERT_TRUE (replaced.createDirectory());

    const auto inUse = folder.getChildFile (".import-ba9876543210");
    ASSERT_TRUE (inUse.createDirectory());
    auto lock = std::make_unique<SafeFileIO::EntryLock> (inUse);
    ASSERT_TRUE (lock->IsHeld());

    const juce::File kept[] = { folder.getChildFile (".import-"), folder.getChildFile ("import-x"), folder.getChildFile (".imported") };

    for (const auto& f : kept)
        ASSERT_TRUE (f.createDirectory());

    const auto aFile = folder.getChildFile (".import-file");
    ASSERT_TRUE (aFile.create().wasOk());

    EXPECT_EQ (SafeFileIO::RemoveLeftoverTemporaryFolders (folder, { ".import-", ".replaced-" }), 2);
    EXPECT_FALSE (leftover.exists());
    EXPECT_FALSE (replaced.exists());
    EXPECT_TRUE (inUse.isDirectory());
    EXPECT_TRUE (aFile.existsAsFile());
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile()) << "a link inside is removed, never followed";

    for (const auto& f : kept)
        EXPECT_TRUE (f.isDirectory()) << f.getFileName();

    lock.reset();
    EXPECT_EQ (SafeFileIO::RemoveLeftoverTemporaryFolders (folder, { ".import-" }), 1);
    EXPECT_FALSE (inUse.exists());
}

TEST (SafeFileIOTest, CleaningBesideAWriterNeverBreaksAWrite)
{
    TempHome home;
    const auto file = home.getHome().getChildFile ("busy.bin");
    const juce::String text = juce::String::repeatedString ("A", 100000);

    std::atomic<bool> done { false };
    std::atomic<int> removed { 0 };

    // Another process's start-up cleaning, over and over.
    std::thread cleaner ([&]
    {
        while (! done)
            removed += SafeFileIO::RemoveLeftoverTemporaryFiles (home.getHome(), [] (const juce::String& target) { return target == "busy.bin"; });
    });

    int failures = 0;

    for (int i = 0; i < 200; ++i)
        if (SafeFileIO::ReplaceFile (file, text.toRawUTF8(), (size_t) text.length()).failed())
            ++failures;

    done = true;
    cleaner.join();

    // A temporary file taken in the moment between its making and its lock
    // is made again: every write still lands.
    EXPECT_EQ (failures, 0);
    EXPECT_EQ (file.getSize(), (juce::int64) text.length());
}
