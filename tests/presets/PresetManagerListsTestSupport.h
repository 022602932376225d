#pragma once

// An instance with its preset manager and the process's live preset
// database, its scanner stopped so the test alone changes the database;
// presets are real files in the user preset folder recorded in the database.

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "support/ProcessorFactory.h"
#include "support/TestServices.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace halden::test
{
class PresetListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (withMenus (menus));
        ASSERT_NE (processor, nullptr);
        presets = processor->GetCore()->GetPresetManager();
        ASSERT_NE (presets, nullptr);
        db = PresetDB::GetInstance();
        ASSERT_NE (db, nullptr);
        ASSERT_TRUE (db->StopScanner (20000));
        userFolder = juce::File (db->GetUserPresetFolder());
    }

    void TearDown() override
    {
        presets = nullptr;
        db.reset();
        processor.reset();
    }

    /** Writes the preset file and records it in the database; the file lies in
        the collection's folder (by default named as the collection). */
    PresetInfo add (const juce::String& collection, const juce::String& category, const juce::String& name,
                    int type = 1, const juce::String& keywords = {}, const juce::String& folder = {})
    {
        const auto file = userFolder.getChildFile (folder.isNotEmpty() ? folder : collection)
                              .getChildFile (category).getChildFile (name + ".haldenpreset");
        file.getParentDirectory().createDirectory();

        juce::ValueTree tree ("main");
        tree.setProperty ("presetName", name, nullptr);
        tree.setProperty ("presetType", type, nullptr);
        tree.setProperty ("optionalKeywords", keywords, nullptr);
        tree.setProperty ("preset_File_Version", 1, nullptr);
        tree.appendChild (juce::ValueTree ("pd"), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

        PresetInfo info;
        info.collection = collection;
        info.category = category;
        info.name = info.displayName = name;
        info.keywords = keywords;
        info.presetType = type;
        info.location = file.getFullPathName();
        info.presetID = PresetDB::NewId();
        db->AddOrUpdatePreset (info);
        return info;
    }

    /** The display names of the current category's rows. */
    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        const auto& categories = presets->GetCategories();
        const int index = presets->GetCurrentCategoryIndex();

        if (juce::isPositiveAndBelow (index, categories.size()))
            for (const auto& row : categories.getReference (index).rows)
                names.add (row.displayName);

        return names;
    }

    TempHome home;
    std::shared_ptr<TestMenus> menus = std::make_shared<TestMenus>(); // the instance's menus: a test points them at its presenter
    std::unique_ptr<OxpluginAudioProcessor> processor;
    PresetManager* presets = nullptr;
    std::shared_ptr<PresetDB> db;
    juce::File userFolder;
};
} // namespace halden::test
