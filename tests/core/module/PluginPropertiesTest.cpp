// The module's key/value store: its file in the settings folder, the host
// entries 233 to 239 that reach it, instances that share it, and values the
// engine library made that must outlive the library.

#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "support/DemoEngine.h"
#include "support/FileSyncRecorder.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

using namespace halden::test;

namespace
{
const char* const invalidFileLine = "Invalid plugin_properties file.  Resetting.";

/** What a save changes: the content, the inode (every save renames a new
    file into place) and the modification time to the nanosecond. */
struct FileSnapshot
{
    juce::MemoryBlock bytes;
    ino_t inode = 0;
    timespec modified {};

    static FileSnapshot of (const juce::File& file)
    {
        FileSnapshot s;
        file.loadFileAsData (s.bytes);
        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        {
            s.inode = info.st_ino;
            s.modified = info.st_mtim;
        }

        return s;
    }

    bool operator== (const FileSnapshot& o) const
    {
        return bytes == o.bytes && inode == o.inode && modified.tv_sec == o.modified.tv_sec
               && modified.tv_nsec == o.modified.tv_nsec;
    }
};

int load (const int& field)
{
    return __atomic_load_n (&field, __ATOMIC_ACQUIRE);
}

class PluginProperties : public ::testing::Test
{
protected:
    struct Instance
    {
        std::unique_ptr<OxpluginAudioProcessor> processor;
        OxCore* core = nullptr;
        OxContainer* container = nullptr;
        OxHost* host = nullptr;

        HaldenDemoEngineCallRecord& calls() const
        {
            auto* record = engineCalls (*processor);
            EXPECT_NE (record, nullptr);
            static HaldenDemoEngineCallRecord none {};
            return record != nullptr ? *record : none;
        }
    };

    Instance start (bool withEngine)
    {
        if (withEngine && ! getModuleFile().existsAsFile())
            installModuleFile (home, demoModuleFile());

        Instance instance;
        instance.processor = makeProcessor();
        instance.core = instance.processor->GetCore();
        instance.container = instance.core->GetContainer();

        // Without a module there is no host object yet: the test makes one
        // for the instance, as a module load would.
        if (instance.core->GetHost() == nullptr)
            instance.core->CreateHost (OxContainer::hostApiLevel);

        instance.host = instance.core->GetHost();
        return instance;
    }

    juce::File getModuleFile() const { return home.getProductFolder().getChildFile ("Plugin").getChildFile ("plugindatafile"); }
    juce::File storeFile() const { return home.getProductFolder().getChildFile ("Settings").getChildFile ("plugin_properties"); }

    juce::ValueTree readStoreFile() const
    {
        juce::MemoryBlock bytes;
        storeFile().loadFileAsData (bytes);
        return SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::store);
    }

    TempHome home;
};
} // namespace

//==============================================================================
TEST_F (PluginProperties, WithoutAFileTheStoreIsInvalidUntilTheFirstValueCreatesTheFile)
{
    auto a = start (false);

    EXPECT_FALSE (a.container->GetPluginProperties().isValid());
    EXPECT_FALSE (a.host->HasProperty ("volume"));
    EXPECT_TRUE (a.host->GetVarProperty ("volume").isVoid());
    EXPECT_EQ (a.container->GetPluginPropertiesPath(), storeFile().getFullPathName());
    EXPECT_FALSE (storeFile().exists());

    a.host->SetVarProperty ("volume", 0.5);

    const auto written = readStoreFile();
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getType().toString(), "plugin_properties");
    EXPECT_EQ (written.getNumChildren(), 0);
    ASSERT_EQ (written.getNumProperties(), 1);
    EXPECT_EQ ((double) written["volume"], 0.5);
    EXPECT_TRUE (a.host->HasProperty ("volume"));

    // The time the instance recorded is the file's, so its own save is no change.
    struct stat info {};
    ASSERT_EQ (::stat (storeFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (a.container->GetPluginPropertiesFileTime(), (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);

    // Written beside the file and renamed into place: no temporary file is left.
    for (const auto& f : storeFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*plugin_properties*"))
        EXPECT_EQ (f, storeFile());
}

TEST_F (PluginProperties, ValuesOfEveryKindReachAnotherInstanceThroughTheFile)
{
    const unsigned char bytes[] = { 0, 1, 2, 254, 255 };

    const std::vector<std::pair<const char*, juce::var>> cases {
        { "int", 42 },
        { "negativeInt", -7 },
        { "int64", (juce::int64) 1 << 40 },
        { "double", 0.125 },
        { "true", true },
        { "false", false },
        { "text", "Halden" },
        { "emptyText", juce::String() },
        { "unicode", juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f \xe2\x99\xaa") },
        { "array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.5 } } },
        { "binary", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))) },
        { "emptyBinary", juce::var (juce::MemoryBlock()) },
        { "key with spaces.and.dots", "ok" },
    };

    auto a = start (false);

    for (const auto& [key, value] : cases)
        a.host->SetVarProperty (key, value);

    auto b = start (false);

    for (const auto& [key, value] : cases)
    {
        const auto read = b.host->GetVarProperty (key);
        EXPECT_TRUE (read.hasSameTypeAs (value)) << key;
        EXPECT_TRUE (read.equalsWithSameType (value)) << key << ": " << read.toString();
    }

    EXPECT_EQ (b.container->GetPluginProperties().getNumProperties(), (int) cases.size());
}

TEST_F (PluginProperties, BinaryValuesThroughEntries236To238)
{
    auto a = start (false);
    const unsigned char five[] = { 9, 8, 7, 6, 5 };

    a.host->SetBinaryProperty ("five", five, 5);
    a.host->SetBinaryProperty ("empty", nullptr, 0);
    a.host->SetVarProperty ("text", "not binary");

    struct Case
    {
        const char* key;
        bool present;
        int size;
        bool copies;
    };

    const Case cases[] = {
        { "five", true, 5, true },
        { "empty", true, 0, true },      // 0 bytes: still present
        { "text", true, 0, false },      // present, but not binary
        { "absent", false, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (a.host->HasProperty (c.key), c.present);
        EXPECT_EQ (a.host->GetBinaryPropertySize (c.key), c.size);

        std::array<unsigned char, 8> destination;
        destination.fill (0xee);
        EXPECT_EQ (a.host->GetBinaryProperty (c.key, destination.data()), c.copies);

        for (size_t i = 0; i < destination.size(); ++i)
            EXPECT_EQ (destination[i], i < (size_t) c.size ? five[i] : 0xee) << i;
    }

    // A 0-byte value may be fetched into no buffer at all; bytes may not.
    EXPECT_TRUE (a.host->GetBinaryProperty ("empty", nullptr));
    EXPECT_FALSE (a.host->GetBinaryProperty ("five", nullptr));

    // The 0-byte value survives the file as a binary value.
    auto b = start (false);
    EXPECT_TRUE (b.host->HasProperty ("empty"));
    EXPECT_TRUE (b.host->GetVarProperty ("empty").isBinaryData());
    EXPECT_EQ (b.host->GetBinaryPropertySize ("empty"), 0);
    EXPECT_EQ (b.host->GetBinaryPropertySize ("five"), 5);

    // Arguments that name no bytes store nothing.
    a.host->SetBinaryProperty ("negative", five, -1);
    a.host->SetBinaryProperty ("nullData", nullptr, 3);
    a.host->SetBinaryProperty ("", five, 5);
    a.host->SetBinaryProperty (nullptr, five, 5);
    EXPECT_FALSE (a.host->HasProperty ("negative"));
    EXPECT_FALSE (a.host->HasProperty ("nullData"));
    EXPECT_EQ (a.container->GetPluginProperties().getNumProperties(), 3);
}

TEST_F (PluginProperties, AValueHandedOutIsACopy)
{
    auto a = start (false);
    juce::var list (juce::Array<juce::var> { 1, 2 });
    a.host->SetVarProperty ("list", list);

    list.append (3); // the caller's own value changes, the store's does not
    auto handedOut = a.host->GetVarProperty ("list");
    handedOut.append (4);

    const auto stored = a.container->GetPluginProperties()["list"];
    ASSERT_TRUE (stored.isArray());
    EXPECT_EQ (stored.size(), 2);
    EXPECT_NE (stored.getArray(), list.getArray());
}

TEST_F (PluginProperties, RemovingAnAbsentKeyWritesNothing)
{
    auto a = start (false);

    // No store yet: nothing to remove, no file made.
    EXPECT_FALSE (a.host->RemoveProperty ("absent"));
    EXPECT_FALSE (storeFile().exists());

    a.host->SetVarProperty ("kept", 1);
    a.host->SetVarProperty ("removed", 2);
    const auto before = FileSnapshot::of (storeFile());
    juce::Thread::sleep (20); // a write now would show in the time as well

    EXPECT_FALSE (a.host->RemoveProperty ("absent"));
    EXPECT_FALSE (a.host->RemoveProperty (""));
    EXPECT_FALSE (a.host->RemoveProperty (nullptr));
    EXPECT_TRUE (FileSnapshot::of (storeFile()) == before);

    EXPECT_TRUE (a.host->RemoveProperty ("removed"));
    EXPECT_FALSE (FileSnapshot::of (storeFile()) == before);
    EXPECT_FALSE (readStoreFile().hasProperty ("removed"));
    EXPECT_TRUE (readStoreFile().hasProperty ("kept"));
    EXPECT_FALSE (a.host->HasProperty ("removed"));
}

TEST_F (PluginProperties, ADamagedFileAtStartIsLoggedAndGivesAnEmptyStoreWithoutAMessage)
{
    storeFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (storeFile().replaceWithText ("this is not a value tree"));

    auto a = start (true);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return logTexts (home).contains (invalidFileLine); }, 2000));
    EXPECT_EQ (load (a.calls().storeReloadCount), 0);

    // The engine's first start went into the empty store, which replaced the file.
    const auto written = readStoreFile();
    ASSERT_TRUE (written.isValid());
    EXPECT_EQ (written.getNumProperties(), 1);
    EXPECT_EQ ((int) written["DemoEngine.starts"], 1);
}

TEST_F (PluginProperties, DamagedContentsAreLoggedAndKeptAside)
{
    auto a = start (false);
    a.host->SetVarProperty ("good", 1);

    juce::MemoryBlock valid;
    storeFile().loadFileAsData (valid);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty file", juce::MemoryBlock() },
        { "text", juce::MemoryBlock ("garbage", 7) },
        { "cut short", juce::MemoryBlock (valid.getData(), valid.getSize() - 3) },
        { "huge count", juce::MemoryBlock ("plugin_properties\x00\x04\xff\xff\xff\x7f", 23) },
        { "a count of minus 2^31", juce::MemoryBlock ("plugin_properties\x00\x84\x00\x00\x00\x80", 23) },
    };

    const auto keptAs = storeFile().getSiblingFile ("plugin_properties.bad");

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // (replaceWithData deletes the file for 0 bytes.)
        if (bytes.isEmpty())
            ASSERT_TRUE (storeFile().deleteFile() && storeFile().create().wasOk());
        else
            ASSERT_TRUE (storeFile().replaceWithData (bytes.getData(), bytes.getSize()));

        LogCapture log;
        a.container->LoadPluginProperties();

        // The preset scanner may log from its own thread meanwhile: only the
        // store's lines count here.
        juce::StringArray lines;
        for (const auto& line : log.snapshot())
            if (line.contains ("plugin_properties"))
                lines.add (line);

        ASSERT_EQ (lines.size(), 2) << log.snapshot().joinIntoString ("|");
        EXPECT_EQ (lines[0], juce::String (invalidFileLine));
        EXPECT_TRUE (lines[1].contains ("plugin_properties.bad"));
        EXPECT_TRUE (a.container->GetPluginProperties().isValid());
        EXPECT_EQ (a.container->GetPluginProperties().getNumProperties(), 0);

        // Out of the way of the next start, kept as it was.
        EXPECT_FALSE (storeFile().exists());
        juce::MemoryBlock kept;
        keptAs.loadFileAsData (kept);
        EXPECT_EQ (kept, bytes);

        // The next check finds no file and changes nothing; the next change writes one.
        a.container->CheckPluginPropertiesFile();
        a.host->SetVarProperty ("after", 2);
        EXPECT_EQ ((int) readStoreFile()["after"], 2);
    }
}

TEST_F (PluginProperties, AFileTooLargeToBeTheStoreIsNotRead)
{
    auto a = start (false);
    a.host->SetVarProperty ("good", 1);

    // A sparse file of 65 MB: its size alone refuses it.
    std::filesystem::resize_file (storeFile().getFullPathName().toStdString(), (std::uintmax_t) 65 << 20);

    LogCapture log;
    a.container->LoadPluginProperties();

    EXPECT_TRUE (log.contains (invalidFileLine));
    EXPECT_EQ (a.container->GetPluginProperties().getNumProperties(), 0);
    EXPECT_FALSE (storeFile().exists());
    EXPECT_EQ (storeFile().getSiblingFile ("plugin_properties.bad").getSize(), (juce::int64) 65 << 20);
}

TEST_F (PluginProperties, IllFormedTextInTheFileIsReadAsWellFormedText)
{
    // A key "caf\xe0 x" and a text "\xfc" written by something else.
    const char bytes[] = "plugin_properties\0" "\x01\x01" "caf\xe0 x\0" "\x01\x03\x05\xfc\0" "\0";
    storeFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (storeFile().replaceWithData (bytes, sizeof (bytes) - 1));

    auto a = start (false);
    const auto store = a.container->GetPluginProperties();
    ASSERT_EQ (store.getNumProperties(), 1);
    EXPECT_EQ (store.getPropertyName (0).toString(), juce::String (juce::CharPointer_UTF8 ("caf\xef\xbf\xbd x")));
    EXPECT_EQ (store[store.getPropertyName (0)].toString(), juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd")));

    // The module's own bytes for the key find it.
    EXPECT_TRUE (a.host->HasProperty ("caf\xe0 x"));
    EXPECT_FALSE ((bool) a.host->GetVarProperty ("caf\xe0 x"));
}

TEST_F (PluginProperties, AFileDamagedOutsideIsReloadedAndTheModuleTold)
{
    auto a = start (true);
    ASSERT_EQ (load (a.calls().storedStarts), 1);
    const int before = load (a.calls().storeReloadCount);

    // Another program replaces the file with something unreadable.
    const auto damaged = storeFile().getSiblingFile ("damaged");
    ASSERT_TRUE (damaged.replaceWithText ("garbage"));
    ASSERT_TRUE (damaged.moveFileTo (storeFile()));

    LogCapture log;
    a.container->CheckPluginPropertiesFile();

    EXPECT_TRUE (log.contains (invalidFileLine));
    EXPECT_EQ (load (a.calls().storeReloadCount), before + 1);
    EXPECT_EQ (load (a.calls().lastMessageCode), 49);
    EXPECT_EQ (load (a.calls().storedStarts), 0) << "the engine read its counter again";
    EXPECT_EQ (storeFile().getSiblingFile ("plugin_properties.bad").loadFileAsString(), "garbage");
    EXPECT_FALSE (storeFile().exists());

    // Seen once: the next check finds nothing new.
    a.container->CheckPluginPropertiesFile();
    EXPECT_EQ (load (a.calls().storeReloadCount), before + 1);
}

TEST_F (PluginProperties, AnotherInstanceHearsOfAChangeWithinTwoSecondsAndTheWriterDoesNot)
{
    auto a = start (true);
    auto b = start (true);

    // Each engine counted its start in the shared file.
    EXPECT_EQ (load (a.calls().storedStarts), 1);
    EXPECT_EQ (load (b.calls().storedStarts), 2);

    // Both have seen every change so far (B's start is news to A).
    a.container->CheckPluginPropertiesFile();
    b.container->CheckPluginPropertiesFile();
    EXPECT_EQ (load (a.calls().storedStarts), 2);

    const int aBefore = load (a.calls().storeReloadCount);
    const int bBefore = load (b.calls().storeReloadCount);
    const int aMessagesBefore = load (a.calls().messageCount);

    const auto written = juce::Time::getMillisecondCounterHiRes();
    a.host->SetVarProperty ("shared.choice", "from A");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return load (b.calls().storeReloadCount) > bBefore; }, 2000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - written, 2000.0);
    EXPECT_EQ (load (b.calls().storeReloadCount), bBefore + 1);
    EXPECT_EQ (load (b.calls().lastMessageCode), 49);
    EXPECT_EQ (b.host->GetVarProperty ("shared.choice").toString(), "from A");

    // A's own timer has run at least once since its write, and told it nothing.
    pumpMessagesUntil ([] { return false; }, juce::jmax (0, 2000 - (int) (juce::Time::getMillisecondCounterHiRes() - written)));
    EXPECT_EQ (load (a.calls().storeReloadCount), aBefore);
    EXPECT_EQ (load (a.calls().messageCount), aMessagesBefore);
}

TEST_F (PluginProperties, AnotherWriteRightAfterOurRenameIsNotTakenForOurOwn)
{
    auto a = start (true);
    a.container->CheckPluginPropertiesFile();
    const int before = load (a.calls().storeReloadCount);

    // Another process replaces the file in the moment after this instance
    // renamed its own into place (it read ours and added a key).
    a.container->afterPluginPropertiesRenamed = [this]
    {
        auto theirs = readStoreFile();
        ASSERT_TRUE (theirs.isValid());
        theirs.setProperty ("outside", 7, nullptr);

        const auto temporary = storeFile().getSiblingFile ("theirs.tmp");
        {
            juce::FileOutputStream output (temporary);
            ASSERT_TRUE (output.openedOk());
            theirs.writeToStream (output);
        }
        ASSERT_TRUE (temporary.moveFileTo (storeFile()));
    };

    a.host->SetVarProperty ("mine", 1);
    a.container->afterPluginPropertiesRenamed = nullptr;

    // The next check sees their file as the outside change it is.
    a.container->CheckPluginPropertiesFile();
    EXPECT_EQ (load (a.calls().storeReloadCount), before + 1);
    EXPECT_EQ ((int) a.host->GetVarProperty ("outside"), 7);
    EXPECT_EQ ((int) a.host->GetVarProperty ("mine"), 1);

    // And a later change keeps their key.
    a.host->SetVarProperty ("later", 2);
    const auto written = readStoreFile();
    EXPECT_EQ ((int) written["outside"], 7);
    EXPECT_EQ ((int) written["mine"], 1);
    EXPECT_EQ ((int) written["later"], 2);
}

TEST_F (PluginProperties, AChangeBeforeTheCheckSawAnotherWriteKeepsThatWrite)
{
    auto a = start (true);
    auto b = start (true);
    a.container->CheckPluginPropertiesFile();
    b.container->CheckPluginPropertiesFile();
    const int aBefore = load (a.calls().storeReloadCount);

    // B writes, then A changes something before its timer looked at the file.
    const unsigned char bytes[] = { 1, 2, 3 };

    struct Change
    {
        const char* name;
        std::function<void (OxHost&)> apply;
        std::function<void (const juce::ValueTree&)> check;
    };

    const Change changes[] = {
        { "value", [] (OxHost& host) { host.SetVarProperty ("fromA", "a"); },
          [] (const juce::ValueTree& t) { EXPECT_EQ (t["fromA"].toString(), "a"); } },
        { "binary value", [&] (OxHost& host) { host.SetBinaryProperty ("binaryFromA", bytes, 3); },
          [] (const juce::ValueTree& t) { EXPECT_EQ (t["binaryFromA"].getBinaryData()->getSize(), 3u); } },
        { "removal", [] (OxHost& host) { EXPECT_TRUE (host.RemoveProperty ("shared")); },
          [] (const juce::ValueTree& t) { EXPECT_FALSE (t.hasProperty ("shared")); } },
    };

    int round = 0;

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        const juce::String key ("fromB" + juce::String (++round));

        b.host->SetVarProperty ("shared", round);
        b.host->SetVarProperty (key.toRawUTF8(), round);
        a.container->CheckPluginPropertiesFile();
        b.host->SetVarProperty (key.toRawUTF8(), round * 10);

        change.apply (*a.host);

        const auto written = readStoreFile();
        EXPECT_EQ ((int) written[juce::Identifier (key)], round * 10) << "B's write survives A's";
        change.check (written);
        EXPECT_EQ ((int) a.host->GetVarProperty (key.toRawUTF8()), round * 10);

        // A's module hears at the next check that the store changed outside.
        const int reloads = load (a.calls().storeReloadCount);
        a.container->CheckPluginPropertiesFile();
        EXPECT_EQ (load (a.calls().storeReloadCount), reloads + 1);
        a.container->CheckPluginPropertiesFile();
        EXPECT_EQ (load (a.calls().storeReloadCount), reloads + 1);

        // B sees A's change as usual.
        b.container->CheckPluginPropertiesFile();
        change.check (b.container->GetPluginProperties());
    }

    EXPECT_EQ (load (a.calls().lastMessageCode), 49);
    EXPECT_GT (load (a.calls().storeReloadCount), aBefore);
}

TEST_F (PluginProperties, ValuesTheEngineMadeOutliveItsLibrary)
{
    auto a = start (true);
    const auto firstImage = a.container->GetLoadedLibraryFile();
    ASSERT_TRUE (firstImage.isNotEmpty());

    {
        void* handle = ::dlopen (firstImage.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE (handle, nullptr);
        using StoreSamples = void (*) (OxHost*);
        auto storeSamples = reinterpret_cast<StoreSamples> (::dlsym (handle, "HaldenDemoEngineStoreSamples"));
        ASSERT_NE (storeSamples, nullptr);
        storeSamples (a.host);
        ::dlclose (handle);
    }

    // A reload frees the module and closes its library image for good.
    a.container->UnloadModule();
    ASSERT_TRUE (a.container->LoadModule());
    ASSERT_NE (a.container->GetLoadedLibraryFile(), firstImage);
    EXPECT_EQ (::dlopen (firstImage.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the first image is unloaded";

    // Everything the first image stored, read after it is gone.
    const unsigned char bytes[] = { 1, 2, 3, 255 };
    const std::vector<std::pair<const char*, juce::var>> scalars {
        { "DemoEngine.starts", 2 }, // the second image counted its start on top
        { "sample.text", "Halden demo" },
        { "sample.emptyText", juce::String() },
        { "sample.int64", ((juce::int64) 1 << 40) + 1 },
        { "sample.double", 0.25 },
        { "sample.bool", true },
        { "sample.binary", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))) },
        { "sample.emptyBinary", juce::var (juce::MemoryBlock()) },
    };

    for (const auto& [key, value] : scalars)
        EXPECT_TRUE (a.container->GetPluginProperty (key).equalsWithSameType (value)) << key;

    const auto array = a.container->GetPluginProperty ("sample.array");
    ASSERT_TRUE (array.isArray());
    ASSERT_EQ (array.size(), 3);
    EXPECT_EQ (array[0].toString(), "one");
    EXPECT_EQ ((int) array[1], 2);
    ASSERT_NE (array[2].getDynamicObject(), nullptr);
    EXPECT_EQ (array[2].getProperty ("name", {}).toString(), "three");

    const auto object = a.container->GetPluginProperty ("sample.object");
    ASSERT_NE (object.getDynamicObject(), nullptr);
    EXPECT_EQ (object.getProperty ("text", {}).toString(), "four");
    const auto list = object.getProperty ("list", {});
    ASSERT_TRUE (list.isArray());
    EXPECT_EQ ((int) list[0], 5);
    EXPECT_EQ (list[1].toString(), "six");

    // Written again once the first image is gone (the second one's count).
    const auto written = readStoreFile();
    EXPECT_EQ (written["sample.text"].toString(), "Halden demo");
    EXPECT_EQ (written["sample.binary"].getBinaryData()->getSize(), sizeof (bytes));

    // The store goes with the instance, still after the image.
    a.processor.reset();
}

TEST_F (PluginProperties, EveryWriteIsOnDiskBeforeItTakesTheNameAndKeepsTheFilesPermissions)
{
    auto a = start (false);
    a.host->SetVarProperty ("first", 1);
    ASSERT_TRUE (storeFile().existsAsFile());

    // A store made private by its user stays so.
    ASSERT_EQ (::chmod (storeFile().getFullPathName().toRawUTF8(), 0600), 0);

    const ScopedFileSyncRecord record;
    a.host->SetVarProperty ("second", 2);

    juce::String why;
    EXPECT_TRUE (record.EveryRenameOntoWasDurable (storeFile(), why)) << why;
    EXPECT_EQ (record.RenamesOnto (storeFile()), 1);

    struct stat info {};
    ASSERT_EQ (::stat (storeFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ ((int) (info.st_mode & 0777), 0600);
    EXPECT_EQ ((int) readStoreFile()["second"], 2);
}

TEST_F (PluginProperties, TemporaryFilesOfAnInterruptedWriteGoAtTheFirstLoad)
{
    const auto folder = storeFile().getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    const auto leftover = folder.getChildFile (".plugin_properties.Qz81aB");
    const auto notItsOwn = folder.getChildFile (".plugin_properties.bad.Qz81aB");
    ASSERT_TRUE (leftover.replaceWithText ("half a store"));
    ASSERT_TRUE (notItsOwn.replaceWithText ("another file's"));

    auto a = start (false);
    a.container->LoadPluginProperties();

    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (notItsOwn.existsAsFile());
}
