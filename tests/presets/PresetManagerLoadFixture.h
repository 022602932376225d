#pragma once

// An instance with the demo engine and five presets "Step 0" to "Step 4" in
// one category of the user collection, written by the manager's own save and
// listed as the current category; with helpers to load rows, read the
// engine's sound back and press the question box's buttons.
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "editor/GuiManager.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace halden::test
{
const juce::String userCollection ("User Presets");
const juce::String stepCategory ("Steps");
constexpr int rowCount = 5;

/** Records the action messages of a broadcaster while it lives. */
struct MessageRecorder : public juce::ActionListener
{
    explicit MessageRecorder (juce::ActionBroadcaster& b) : broadcaster (b) { broadcaster.addActionListener (this); }
    ~MessageRecorder() override { broadcaster.removeActionListener (this); }
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    juce::ActionBroadcaster& broadcaster;
    juce::StringArray messages;
};

struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** An instance with the demo engine and five presets "Step 0" to "Step 4"
    in "User Presets" / "Steps", each with a cutoff of its own, listed as the
    current category. A test that answers the desktop itself sets services
    before this SetUp runs. */
class PresetManagerLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halden::test::installModuleFile (home, halden::test::demoModuleFile());
        processor = halden::test::makeProcessor (services, juce::AudioProcessor::wrapperType_VST3);
        pumpMessagesFor (50);
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_TRUE (core->HasModule());
        presets = core->GetPresetManager();
        gui = core->GetGuiManager();
        ASSERT_NE (presets, nullptr);
        ASSERT_NE (gui, nullptr);
        database = PresetDB::GetInstance();
        ASSERT_NE (database, nullptr);
        waitForScanner();

        for (int i = 0; i < rowCount; ++i)
        {
            setSound (cutoffOf (i));
            auto info = record ("Step " + juce::String (i));
            ASSERT_TRUE (presets->SavePreset (info, true, false));
        }

        listSteps();
        ASSERT_EQ (presets->GetNumPresetsInCategory(), rowCount);

        for (int i = 0; i < rowCount; ++i)
            ASSERT_EQ (presets->GetPresetNameAtIndex (i), "Step " + juce::String (i));

        setSound (cutoffOf (9));
        gui->SetDirty (false, false);
    }

    void TearDown() override
    {
        pumpMessagesFor (20);
        database.reset();
        processor.reset();
        pumpMessagesFor (20);
    }

    static float cutoffOf (int row) { return 500.0f + 250.0f * (float) row; }

    static PresetInfo record (const juce::String& name, const juce::String& category = stepCategory)
    {
        PresetInfo info;
        info.collection = userCollection;
        info.category = category;
        info.name = name;
        info.displayName = name;
        return info;
    }

    /** Writes "Factory Lead" (category "Leads", the sound of row 7) into the
        factory folder; its file. */
    juce::File writeFactoryLead()
    {
        const auto file = juce::File (database->GetFactoryPresetFolder())
                              .getChildFile (userCollection).getChildFile ("Leads").getChildFile ("Factory Lead.haldenpreset");
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        setSound (cutoffOf (7));
        juce::ValueTree tree ("main");
        presets->WritePresetTree (tree, record ("Factory Lead", "Leads"), false, false);
        EXPECT_TRUE (PresetManager::ReplacePresetFile (file, tree).wasOk());
        return file;
    }

    void waitForScanner()
    {
        pumpMessagesUntil ([this] { return ! database->isThreadRunning(); }, 10000);
        pumpMessagesFor (20);
    }

    void listSteps()
    {
        presets->RebuildPresetList (userCollection);
        presets->SelectCategory (stepCategory);
    }

    void setSound (float cutoff)
    {
        const auto blob = halden::test::soundBlob (0, cutoff);
        core->module->RestoreState (blob.getData(), (int) blob.getSize());
        pumpMessagesFor (20);
    }

    float soundCutoff()
    {
        DemoSound sound;
        EXPECT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), sound));
        return sound.cutoff;
    }

    /** Loads a row and lets the delayed clear run. */
    bool loadRow (int row)
    {
        const bool loaded = presets->LoadPresetAtIndex (row);
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
        return loaded;
    }

    void expectCurrentRow (int row)
    {
        EXPECT_EQ (presets->GetCurrentPresetIndex(), row);
        EXPECT_EQ (presets->GetCurrentPreset().name, "Step " + juce::String (row));
        EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (row));
    }

    void pressQuestionButton (const juce::String& text)
    {
        auto& box = presets->GetQuestionBox();

        for (int i = 0; i < 3; ++i)
            if (auto* button = box.GetButton (i); button != nullptr && button->isVisible() && button->getButtonText() == text)
            {
                button->triggerClick();
                pumpMessagesFor (30);
                return;
            }

        ADD_FAILURE() << "no button " << text;
    }

    halden::test::TempHome home;
    InstanceServices services;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    PresetManager* presets = nullptr;
    GuiManager* gui = nullptr;
    std::shared_ptr<PresetDB> database;
};
} // namespace halden::test
