// The editor shell's side of presets with the real demo engine and five
// listed presets: MIDI program changes from the host (the row is the
// program number modulo the row count), the "Save Your Changes?" prompts
// before a program change and before a blank patch, and the modified mark,
// which follows edits and survives a rescan of the lists.
#include "PresetManagerLoadFixture.h"

#include "presets/SavePresetWindow.h"

#if defined(HALDEN_DEMO_MODULE_FILE)

namespace
{
using namespace halden::test;

class ShellPresetPrompts : public PresetManagerLoad
{
protected:
    /** One audio block carrying a MIDI program change, as a host sends it. */
    void sendProgramChange (int program)
    {
        processor->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        processor->processBlock (buffer, midi);
    }

    void pressShellButton (const juce::String& text)
    {
        auto* box = gui->GetMessageBox();

        for (int i = 0; i < 3; ++i)
            if (auto* button = box->GetButton (i); button->isVisible() && button->getButtonText() == text)
                return box->buttonClicked (button);

        ADD_FAILURE() << "no button " << text;
    }

    juce::String shownDialogId() const
    {
        auto* box = gui->GetMessageBox();
        return box->IsShowing() ? box->GetFrame()->GetDialogId() : juce::String();
    }
};
} // namespace

TEST_F (ShellPresetPrompts, AProgramChangeLoadsTheProgramNumberModuloTheRowCount)
{
    OxPrefs::getInstance()->bProgramChangesChangePresets = true;

    struct Case
    {
        int program, row;
    };

    for (const auto c : { Case { 2, 2 }, Case { 7, 2 }, Case { 100, 0 }, Case { 104, 4 }, Case { 5, 0 } })
    {
        loadRow (1);
        sendProgramChange (c.program);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetCurrentPresetIndex() == c.row && ! presets->IsLoading(); }))
            << "program " << c.program;
        expectCurrentRow (c.row);
        EXPECT_FALSE (gui->IsDirty());
    }
}

TEST_F (ShellPresetPrompts, AProgramChangeOverUnsavedChangesAsksFirst)
{
    auto* prefs = OxPrefs::getInstance();
    prefs->bProgramChangesChangePresets = true;
    prefs->bAskToSave = true;

    // No: the changes go and the program's row loads.
    loadRow (1);
    gui->SetDirty (true, false);
    sendProgramChange (8);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownDialogId() == "programChangeSwitchDirty"; }));
    EXPECT_EQ ((int) gui->GetMessageBox()->GetUserData(), 3) << "the row, not the program number";
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 1) << "nothing loads before the answer";
    pressShellButton ("No");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! presets->IsLoading(); }));
    expectCurrentRow (3);
    EXPECT_FALSE (gui->IsDirty());

    // Yes: the preset is saved over its own file first, then the row loads.
    setSound (1234.0f);
    gui->SetDirty (true, false);
    sendProgramChange (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownDialogId() == "programChangeSwitchDirty"; }));
    pressShellButton ("Yes");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! presets->IsLoading(); }));
    expectCurrentRow (0);

    loadRow (3);
    EXPECT_FLOAT_EQ (soundCutoff(), 1234.0f) << "the changed sound was saved as row 3";

    // Cancel: everything stays.
    gui->SetDirty (true, false);
    sendProgramChange (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownDialogId() == "programChangeSwitchDirty"; }));
    pressShellButton ("Cancel");
    pumpMessagesFor (50);
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 3);
    EXPECT_TRUE (gui->IsDirty());
}

TEST_F (ShellPresetPrompts, ANewPatchOverUnsavedChangesAsksFirst)
{
    OxPrefs::getInstance()->bAskToSave = true;
    loadRow (2);
    const auto newPreset = juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0);

    // Cancel keeps everything.
    gui->SetDirty (true, false);
    ASSERT_TRUE (gui->GetCommandManager().getKeyMappings()->keyPressed (newPreset, gui));
    ASSERT_EQ (shownDialogId(), "newDoc");
    pressShellButton ("Cancel");
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 2);
    EXPECT_TRUE (gui->IsDirty());

    // No: a blank patch without a question about its own history.
    ASSERT_TRUE (gui->GetCommandManager().getKeyMappings()->keyPressed (newPreset, gui));
    pressShellButton ("No");
    pumpMessagesFor (50);
    EXPECT_EQ (presets->GetCurrentPresetIndex(), -1);
    EXPECT_TRUE (presets->GetCurrentPreset().name.isEmpty());
    EXPECT_FALSE (gui->IsDirty());

    // With nothing unsaved Ctrl+N asks nothing; without a file of its own
    // "Yes" would open the save window, here the blank patch is just made.
    ASSERT_TRUE (gui->GetCommandManager().getKeyMappings()->keyPressed (newPreset, gui));
    EXPECT_FALSE (gui->GetMessageBox()->IsShowing());
}

TEST_F (ShellPresetPrompts, EditsMarkThePatchModifiedAndARescanLeavesTheMark)
{
    loadRow (2);
    pumpMessagesFor (50);
    ASSERT_FALSE (gui->IsDirty());

    // An undoable edit.
    struct Step : juce::UndoableAction
    {
        bool perform() override { return true; }
        bool undo() override { return true; }
    };

    gui->GetUndoManager().beginNewTransaction ("Edit");
    gui->GetUndoManager().perform (new Step());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gui->IsDirty(); }));

    // The lists are rebuilt (as after a rescan): the sound is still unsaved.
    presets->actionListenerCallback ("pdb_update_everything");
    pumpMessagesFor (50);
    EXPECT_TRUE (gui->IsDirty());

    // A load replaces the patch: nothing unsaved.
    OxPrefs::getInstance()->bAskToSave = false;
    loadRow (3);
    pumpMessagesFor (50);
    EXPECT_FALSE (gui->IsDirty());
}

#endif
