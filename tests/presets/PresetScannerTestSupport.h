#pragma once

// Shared helpers of the scanner tests: preset files written as the product
// writes them, a database started the way the first instance starts it, and
// a look at its trees.

#include "core/OxPrefs.h"
#include "presets/PresetDB.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace halden::test::scanner
{
inline const juce::String extension ("haldenpreset");

/** The bytes of a preset file: root "main" with the properties the scanner
    reads and a "pd" child standing in for the sound. */
inline juce::MemoryBlock presetBytes (const juce::String& presetName, int presetType = 1,
                                      const juce::String& keywords = "warm", int payloadValues = 64)
{
    juce::ValueTree preset ("main");
    preset.setProperty ("presetName", presetName, nullptr);
    preset.setProperty ("presetType", presetType, nullptr);
    preset.setProperty ("optionalKeywords", keywords, nullptr);
    preset.setProperty ("preset_File_Version", 3, nullptr);

    juce::ValueTree pd ("pd");

    for (int i = 0; i < payloadValues; ++i)
        pd.setProperty ("c" + juce::String (i), i * 0.01, nullptr);

    preset.appendChild (pd, nullptr);

    juce::MemoryOutputStream out;
    preset.writeToStream (out);
    return out.getMemoryBlock();
}

/** Writes a preset file (folders made as needed) and gives its path. */
inline juce::File writePreset (const juce::File& root, const juce::String& collection, const juce::String& category,
                               const juce::String& fileName, const juce::String& presetName = {})
{
    const auto file = root.getChildFile (collection).getChildFile (category).getChildFile (fileName + "." + extension);
    file.getParentDirectory().createDirectory();
    const auto bytes = presetBytes (presetName.isNotEmpty() ? presetName : fileName);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

/** Moves a file's modification time by some seconds (a later edit). */
inline void touchLater (const juce::File& file, int seconds = 5)
{
    file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (seconds));
}

/** One preset node as the database holds it. */
struct Node
{
    juce::String collection, category, id, displayName, location;
    bool isFactory = false;
    bool fakeDeleted = false;
};

/** Every preset node, keyed "collection/category/name". */
inline std::map<juce::String, Node> nodesOf (const PresetDB& db)
{
    std::map<juce::String, Node> nodes;
    const juce::ScopedLock sl (db.GetLock());

    for (int c = 0; c < db.GetNumCollections(); ++c)
    {
        const auto record = db.GetCollection (c);

        for (const auto& category : record.presetTree)
            for (const auto& preset : category)
            {
                Node node { record.collectionName, category.getType().toString(), preset["id"].toString(),
                            preset["displayName"].toString(), preset["location"].toString(),
                            (bool) preset["isfactorypreset"], (bool) preset["bFakeDeleted"] };
                nodes[record.collectionName + "/" + node.category + "/" + preset.getType().toString()] = node;
            }
    }

    return nodes;
}

inline juce::StringArray collectionNames (const PresetDB& db)
{
    juce::StringArray names;

    for (int c = 0; c < db.GetNumCollections(); ++c)
        names.add (db.GetCollectionName (c));

    names.sort (false);
    return names;
}

/** Records every log line while it exists, from any thread (the scanner
    logs on its own), then puts the previous logger back. */
using ScannerLog = LogCapture;

/** A database on the test's HOME, started as the first instance starts it. */
class Database
{
public:
    Database()
    {
        OxPrefs::getInstance()->presetFileExtension = extension;
        db = std::make_shared<PresetDB>();
        db->addActionListener (&recorder);
    }

    ~Database()
    {
        db->StopScanner (-1);
        db->removeActionListener (&recorder);
    }

    PresetDB& operator*() const { return *db; }
    PresetDB* operator->() const { return db.get(); }

    /** The first run (Start), or one more (Rescan), waited for to its end
        (the pass, the save and its message). */
    bool scan (int timeoutMs = 20000)
    {
        const int before = recorder.messages.size();

        if (db->IsLoaded())
            db->Rescan();
        else
            db->Start();

        return pumpMessagesUntil ([&] { return ! db->isThreadRunning() && recorder.messages.size() > before; }, timeoutMs);
    }

    /** Asks for a scan and waits for the end of the next pass (its message);
        the run may go on (files being written are looked at again later). */
    bool pass (int timeoutMs = 20000)
    {
        const int before = recorder.messages.size();

        if (db->IsLoaded())
            db->Rescan();
        else
            db->Start();

        return pumpMessagesUntil ([&] { return recorder.messages.size() > before; }, timeoutMs);
    }

    /** Waits for the scanner thread to end. */
    bool idle (int timeoutMs = 20000)
    {
        return pumpMessagesUntil ([&] { return ! db->isThreadRunning(); }, timeoutMs);
    }

    juce::File factory() const { return juce::File (db->GetFactoryPresetFolder()); }
    juce::File user() const { return juce::File (db->GetUserPresetFolder()); }

    std::shared_ptr<PresetDB> db;
    ActionRecorder recorder;
};
} // namespace halden::test::scanner
