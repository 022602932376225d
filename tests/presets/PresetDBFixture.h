#pragma once

// A fresh HOME for one preset-database test: the product's identity and
// preset extension set as a processor instance sets them, the user and
// factory preset folders created, and helpers to write preset files and to
// make databases that are not the process's shared instance.

#include "core/OxPrefs.h"
#include "presets/PresetDB.h"
#include "support/Singletons.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace halden::test
{
class PresetDBFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetProcessSingletons();

        auto* prefs = OxPrefs::getInstance();
        prefs->SetIdentity ("Halden", "Halden", "1.0", {}, {}, {}, {}, {}, {});
        prefs->SetSettingsFileOptions();
        prefs->presetFileExtension = "haldenpreset";

        userFolder = juce::File (prefs->GetProductDataFolder ("Presets", false));
        factoryFolder = juce::File (prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()));
        ASSERT_TRUE (userFolder.createDirectory());
        ASSERT_TRUE (factoryFolder.createDirectory());
    }

    void TearDown() override { resetProcessSingletons(); }

    /** A database of its own (not the shared instance), not loaded. */
    static std::unique_ptr<PresetDB> makeDB() { return std::make_unique<PresetDB>(); }

    /** Writes root/collection/category/fileName.haldenpreset: a "main" tree
        with "presetName", "presetType", "optionalKeywords" and
        "preset_File_Version" 1, and an empty "pd" child. */
    static juce::File writePreset (const juce::File& root, const juce::String& collection, const juce::String& category,
                                   const juce::String& fileName, const juce::String& presetName, int presetType = 1,
                                   const juce::String& keywords = {})
    {
        const auto file = root.getChildFile (collection).getChildFile (category).getChildFile (fileName + ".haldenpreset");
        file.getParentDirectory().createDirectory();

        juce::ValueTree tree ("main");
        tree.setProperty ("presetName", presetName, nullptr);
        tree.setProperty ("presetType", presetType, nullptr);
        tree.setProperty ("optionalKeywords", keywords, nullptr);
        tree.setProperty ("preset_File_Version", 1, nullptr);
        tree.appendChild (juce::ValueTree ("pd"), nullptr);

        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    TempHome home;
    juce::File userFolder, factoryFolder;
};
} // namespace halden::test
