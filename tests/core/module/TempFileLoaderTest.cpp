/*
 * Exercises a loader that takes a shared library as bytes in memory, writes them to a temporary
 * file and resolves functions from the loaded image. The tests read a fixture library into a
 * block, pass it to Load, look up exports through GetProcAddress and call them. The loader already
 * has a file name before Load, and the tests use it to compare names or to put something in the
 * way first. File checks that depend on the loader's destruction run after an inner block has
 * ended its life. Failures are seen as a false or null result together with the text from
 * GetLastError.
 */
#include "core/module/TempFileLoader.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#ifndef HALDEN_LOADER_FIXTURE_PATH
 #error "The core tests need the loader fixture library (tests/support/LoaderFixture.cmake)"
#endif

namespace
{
// A small shared object built with the tests: it exports halden_fixture_value
// (returns 7) and halden_fixture_count (counts its calls in its own data).
typedef int (*IntFunction)();

// Uses EXPECT because ASSERT needs a function returning void. If the read fails, the failure is
// recorded and the caller goes on with whatever the block holds.
juce::MemoryBlock fixtureBytes()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (juce::File (HALDEN_LOADER_FIXTURE_PATH).loadFileAsData (bytes));
    EXPECT_GT (bytes.getSize(), 0u);
    return bytes;
}

bool load (TempFileLoader& loader, const juce::MemoryBlock& bytes)
{
    return loader.Load (bytes.getData(), (int) bytes.getSize());
}

// Permission bits of the entry itself: lstat does not follow a symbolic link, so a link is not
// mistaken for its target. The mask 07777 drops the file type but keeps the special bits. A failed
// call gives -1, which equals no real mode.
int fileMode (const juce::File& file)
{
    struct stat info {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

class TempFileLoaderTest : public testing::Test
{
protected:
    halden::test::TempHome home;
};

TEST_F (TempFileLoaderTest, LoadsTheLibraryFromAPrivateHiddenFile)
{
    const auto bytes = fixtureBytes();
    juce::File file;

    {
        TempFileLoader loader;
        const auto pickedName = loader.GetTemporaryFile();
        EXPECT_FALSE (pickedName.exists());

        ASSERT_TRUE (load (loader, bytes)) << loader.GetLastError();
        EXPECT_STREQ (loader.GetLastError(), "");

        auto value = reinterpret_cast<IntFunction> (loader.GetProcAddress ("halden_fixture_value"));
        ASSERT_NE (value, nullptr) << loader.GetLastError();
        EXPECT_EQ (value(), 7);

        file = loader.GetTemporaryFile();
        EXPECT_EQ (file, pickedName);
        EXPECT_EQ (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
        EXPECT_TRUE (file.getFileName().startsWith (".temp_")) << file.getFileName();
        EXPECT_TRUE (file.getFileName().endsWith ("VQ")) << file.getFileName();
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_FALSE (file.isSymbolicLink());
        // Owner read and write only; the library loads without an execute bit.
        EXPECT_EQ (fileMode (file), 0600);
        EXPECT_EQ (file.getSize(), (juce::int64) bytes.getSize());
    }

    // The loader was destroyed at the end of the block above, and its file went with it.
    EXPECT_FALSE (file.exists());
}

TEST_F (TempFileLoaderTest, GivesEachLoadItsOwnFileAndImage)
{
    const auto bytes = fixtureBytes();
    TempFileLoader first, second;
    ASSERT_TRUE (load (first, bytes)) << first.GetLastError();
    ASSERT_TRUE (load (second, bytes)) << second.GetLastError();
    EXPECT_NE (first.GetTemporaryFile(), second.GetTemporaryFile());

    auto countFirst = reinterpret_cast<IntFunction> (first.GetProcAddress ("halden_fixture_count"));
    auto countSecond = reinterpret_cast<IntFunction> (second.GetProcAddress ("halden_fixture_count"));
    ASSERT_NE (countFirst, nullptr);
    ASSERT_NE (countSecond, nullptr);
    // Different addresses for the same export show that the second load did not just return the
    // first image.
    EXPECT_NE (countFirst, countSecond);

    // Each image counts in its own data.
    EXPECT_EQ (countFirst(), 1);
    EXPECT_EQ (countFirst(), 2);
    EXPECT_EQ (countSecond(), 1);

    // Loading again replaces the image and its file: a fresh image, a new name,
    // and the old file is gone.
    const auto oldFile = first.GetTemporaryFile();
    ASSERT_TRUE (load (first, bytes)) << first.GetLastError();
    EXPECT_NE (first.GetTemporaryFile(), oldFile);
    EXPECT_FALSE (oldFile.exists());
    EXPECT_TRUE (first.GetTemporaryFile().existsAsFile());
    // The earlier pointer belongs to the replaced image, so it must be looked up again before any
    // call.
    countFirst = reinterpret_cast<IntFunction> (first.GetProcAddress ("halden_fixture_count"));
    ASSERT_NE (countFirst, nullptr);
    // The old image had counted to 2; starting again at 1 shows fresh data.
    EXPECT_EQ (countFirst(), 1);
}

TEST_F (TempFileLoaderTest, ReportsMissingExportsAndOrdinals)
{
    const auto bytes = fixtureBytes();
    TempFileLoader loader;
    EXPECT_EQ (loader.GetProcAddress ("halden_fixture_value"), nullptr);   // nothing loaded
    ASSERT_TRUE (load (loader, bytes)) << loader.GetLastError();

    // Names are compared exactly by the system; hidden symbols are not exports.
    for (const char* name : { "halden_fixture_missing", "HALDEN_FIXTURE_VALUE", "calls" })
    {
        EXPECT_EQ (loader.GetProcAddress (name), nullptr) << name;
        EXPECT_STRNE (loader.GetLastError(), "") << name;
    }

    EXPECT_EQ (loader.GetProcAddress (MemoryLoader::ordinalName (1)), nullptr);
    EXPECT_STRNE (loader.GetLastError(), "");
}

TEST_F (TempFileLoaderTest, FailsOnBytesThatAreNoLibrary)
{
    const auto bytes = fixtureBytes();

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // The text is 19 characters without its terminator. The truncated case keeps the real
    // library's first 100 bytes, so it begins correctly but lacks the rest.
    const Case cases[] = {
        { "text", juce::MemoryBlock ("not a shared object", 19) },
        { "empty", juce::MemoryBlock() },
        { "truncated", juce::MemoryBlock (bytes.getData(), 100) }
    };

    for (const auto& c : cases)
    {
        TempFileLoader loader;
        EXPECT_FALSE (load (loader, c.bytes)) << c.name;

        // The system loader's own words, naming the file.
        const juce::String error (loader.GetLastError());
        EXPECT_TRUE (error.contains (loader.GetTemporaryFile().getFileName())) << c.name << ": " << error;
        EXPECT_EQ (loader.GetProcAddress ("halden_fixture_value"), nullptr) << c.name;
    }
}

TEST_F (TempFileLoaderTest, NeverUsesAnEntryPlantedAtItsName)
{
    const auto bytes = fixtureBytes();
    const auto victim = home.getHome().getChildFile ("victim.txt");

    enum Planted { symlinkToFile, danglingSymlink, plainFile };

    for (auto planted : { symlinkToFile, danglingSymlink, plainFile })
    {
        ASSERT_TRUE (victim.replaceWithText ("keep me"));

        juce::File plantedName;

        {
            TempFileLoader loader;
            // The name is known before Load runs, which lets the test occupy it first.
            plantedName = loader.GetTemporaryFile();

            switch (planted)
            {
                case symlinkToFile:   ASSERT_TRUE (victim.createSymbolicLink (plantedName, false)); break;
                case danglingSymlink: ASSERT_TRUE (home.getHome().getChildFile ("nowhere").createSymbolicLink (plantedName, false)); break;
                case plainFile:       ASSERT_TRUE (plantedName.replaceWithText ("someone else's")); break;
            }

            ASSERT_TRUE (load (loader, bytes)) << loader.GetLastError();
            // Load still succeeds, but under another name.
            EXPECT_NE (loader.GetTemporaryFile(), plantedName);
            EXPECT_EQ (fileMode (loader.GetTemporaryFile()), 0600);

            auto value = reinterpret_cast<IntFunction> (loader.GetProcAddress ("halden_fixture_value"));
            ASSERT_NE (value, nullptr);
            EXPECT_EQ (value(), 7);
        }

        // Nothing was written through the planted entry, and it is still there.
        EXPECT_EQ (victim.loadFileAsString(), "keep me") << planted;
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE (home.getHome().getChildFile ("nowhere").exists()) << planted;
        // The link test is needed because existsAsFile follows links and is false for the dangling
        // one.
        EXPECT_TRUE (plantedName.isSymbolicLink() || plantedName.existsAsFile()) << planted;

        if (planted == plainFile)
        {
            EXPECT_EQ (plantedName.loadFileAsString(), "someone else's");
        }

        // The loader leaves the planted entry behind, so the test removes it.
        plantedName.deleteFile();
    }
}
} // namespace
