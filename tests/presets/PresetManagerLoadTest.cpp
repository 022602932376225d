// The preset manager loading, saving and stepping with the real demo engine
// and the real preset database: five presets in one category written by the
// manager's own save, stepping with wrap-around, the "Save Changes?" question
// and its answers, a load refused while the previous one is finishing, a
// blank patch, saves over factory presets and listed files, failing saves,
// and the host's program list.

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "editor/GuiManager.h"
#include "editor/OxToolTipManager.h"
#include "editor/SafeMsgDialog.h"
#include "online/OxInternet.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "presets/SavePresetWindow.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

#if defined(HALDEN_DEMO_MODULE_FILE)

#include "PresetManagerLoadFixture.h"

namespace
{
using namespace halden::test;

//==============================================================================
struct StepCase
{
    // Becomes the last part of the test's name, so each case needs its own name made of letters
    // and digits only.
    const char* name;
    int start; // -1: no current row
    int delta;
    // The row expected to be current after the step, counted from 0 to 4 in the five-row category.
    int expected;
};

// GoogleTest finds this overload when it prints a parameter. PrintToStringParamName builds the
// test names from that text, and the default byte dump of the struct would not be a valid name.
void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class PresetManagerStep : public PresetManagerLoad,
                          public ::testing::WithParamInterface<StepCase>
{
};
} // namespace

// Loading may go on after StepPreset returns, so the test waits for IsLoading to fall before it
// looks at the row, the messages, the host's program list and the recents.
TEST_P (PresetManagerStep, LoadsTheNeighbouringRowWithWrapAround)
{
    const auto& c = GetParam();

    // The unbraced if and else pair up correctly because the GoogleTest assertion macros are
    // written so that they do not capture a following else.
    if (c.start >= 0)
        ASSERT_TRUE (loadRow (c.start));
    else
        presets->NewPreset();

    // Created after the starting load, so a "preset_loaded" found here can only come from the step
    // itself.
    MessageRecorder loaded (*presets);
    presets->StepPreset (c.delta);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (20);

    expectCurrentRow (c.expected);
    EXPECT_TRUE (loaded.messages.contains ("preset_loaded"));

    // The host's program list follows the current category.
    EXPECT_EQ (processor->getNumPrograms(), rowCount);
    // For "LastForwardGivesFirst", row 4 plus 1 wraps to 0, so the host must see program 0 and the
    // name "Step 0".
    EXPECT_EQ (processor->getCurrentProgram(), c.expected);
    EXPECT_EQ (processor->getProgramName (c.expected), "Step " + juce::String (c.expected));

    // The loaded preset joined the recents.
    const auto recents = database->GetRecents();
    ASSERT_FALSE (recents.isEmpty());
    // Matched by preset id at any position in the recents; the order of the list is not checked
    // here.
    EXPECT_TRUE (std::any_of (recents.begin(), recents.end(),
                              [this] (const RecentPresetEntry& e) { return e.presetID == presets->GetCurrentPreset().presetID; }));
}

// With five rows, 4 + 1 wraps to 0 and 0 - 1 wraps to 4. Having no current row is a case of its
// own: stepping back from -1 by plain modulo would give (-1 - 1 + 5) % 5 = 3, but the first row is
// expected in both directions.
INSTANTIATE_TEST_SUITE_P (Rows, PresetManagerStep,
    ::testing::Values (StepCase { "LastForwardGivesFirst", 4, +1, 0 },
                       StepCase { "FirstBackGivesLast", 0, -1, 4 },
                       StepCase { "MiddleForward", 2, +1, 3 },
                       StepCase { "NoneForwardGivesFirst", -1, +1, 0 },
                       StepCase { "NoneBackGivesFirst", -1, -1, 0 }),
    ::testing::PrintToStringParamName());

//==============================================================================
// Stepping in the other categories: a second real category, "<All Presets>",
// "<Favorites>" (Step 1, Step 3, Step 4, in the order they were marked) and
// "<Recent>" (Step 0, Step 1, Step 2 loaded in that order).
namespace
{
// Presets are named here instead of numbered, because the same preset sits at a different row in
// each category.
struct CategoryStepCase
{
    const char* name;
    const char* category;
    const char* start; // the preset loaded before the step; nullptr: none
    int delta;
    const char* expected;
};

void PrintTo (const CategoryStepCase& c, std::ostream* os) { *os << c.name; }

// Adds the case parameter to the shared fixture, plus the link from a preset's name to the sound
// it was saved with.
class PresetManagerCategoryStep : public PresetManagerLoad,
                                  public ::testing::WithParamInterface<CategoryStepCase>
{
protected:
    // Gives the cutoff a preset was saved with, so a loaded sound can be checked from the name
    // alone. "Step 3" ends in 3 and gives cutoffOf (3). "Aardvark" and "Zebra" have no trailing
    // number and would both read as 0, the same as "Step 0", so they get 7 and 8, which no row
    // uses.
    static float cutoffOfName (const juce::String& name)
    {
        return name == "Aardvark" ? cutoffOf (7) : name == "Zebra" ? cutoffOf (8)
                                                                  : cutoffOf (name.getTrailingIntValue());
    }
};
} // namespace

// Builds the lists first, then picks the category, then loads the starting preset and steps. The
// order matters because rows are counted in whichever category is shown at that moment.
TEST_P (PresetManagerCategoryStep, LoadsTheNeighbouringRowOfTheCategoryShown)
{
    const auto& c = GetParam();

    // "Other" holds two presets; "Aardvark" sorts first in "<All Presets>".
    for (const auto* extra : { "Aardvark", "Zebra" })
    {
        // The sound is set before the save so that each file holds a cutoff of its own, which the
        // check after the step relies on.
        setSound (cutoffOfName (extra));
        auto info = record (extra, "Other");
        ASSERT_TRUE (presets->SavePreset (info, true, false));
    }

    // These rows count in the five-step category, so the marking has to happen before
    // SelectCategory changes what an index means.
    for (int row : { 1, 3, 4 })
    {
        PresetInfo info;
        ASSERT_TRUE (presets->GetPresetAtIndex (row, info));
        database->SetFavorite (info.presetID, true);
    }

    // Three loads in a row fill the recents, leaving "Step 2" as the newest entry.
    for (int row : { 0, 1, 2 })
        ASSERT_TRUE (loadRow (row));

    pumpMessagesFor (30);
    // The list is rebuilt once the saves, favourites and loads are all in place, and only then is
    // the category chosen, so the step works on a list that includes them.
    presets->RebuildPresetList (userCollection);
    ASSERT_TRUE (presets->SelectCategory (c.category));
    pumpMessagesFor (30);

    if (c.start != nullptr)
    {
        // The row is looked up in the category now shown. A negative result means the preset is
        // not listed, and the test stops there instead of loading a wrong row.
        const int row = presets->FindIndexByName (c.start);
        ASSERT_GE (row, 0) << c.start << " is not listed in " << c.category;
        ASSERT_TRUE (loadRow (row));
        ASSERT_EQ (presets->GetCurrentPreset().name, c.start);
        pumpMessagesFor (30);
    }
    else
    {
        // Clears the current preset left by the three loads above; otherwise the step would start
        // from "Step 2" and not from nothing.
        presets->NewPreset();
        pumpMessagesFor (30);
    }

    MessageRecorder loaded (*presets);
    presets->StepPreset (c.delta);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (30);

    // The step must stay in the category shown. Reaching "Aardvark" from "<All Presets>" must not
    // switch the view to "Other", where that preset was saved.
    EXPECT_EQ (presets->GetCurrentCategoryName (false), c.category);
    EXPECT_EQ (presets->GetCurrentPreset().name, c.expected);
    // The name and the sound are checked separately, so a step that changes only the label, or
    // only the engine, fails.
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOfName (c.expected));
    EXPECT_TRUE (loaded.messages.contains ("preset_loaded"));

    // The current row is the loaded preset's row in the category shown, and
    // the host's program list names it.
    const int row = presets->GetCurrentPresetIndex();
    // An assertion and not an expectation, because the row is used as an index in the lines that
    // follow.
    ASSERT_GE (row, 0);
    EXPECT_EQ (presets->GetPresetNameAtIndex (row), c.expected);
    EXPECT_EQ (processor->getCurrentProgram(), row);
    EXPECT_EQ (processor->getProgramName (row), c.expected);
    EXPECT_EQ (processor->getNumPrograms(), presets->GetNumPresetsInCategory());
}

// The recents run newest first: Step 2, Step 1, Step 0. Loading "Step 0" to start from it may move
// it to the front, giving 0, 2, 1, but that is the same circle. Either way the next row is "Step
// 2" and the previous one is "Step 1". The favourites keep the order 1, 3, 4, so going forward
// from "Step 4" wraps to "Step 1".
INSTANTIATE_TEST_SUITE_P (Categories, PresetManagerCategoryStep,
    ::testing::Values (CategoryStepCase { "OtherLastForwardGivesFirst", "Other", "Zebra", +1, "Aardvark" },
                       CategoryStepCase { "OtherFirstBackGivesLast", "Other", "Aardvark", -1, "Zebra" },
                       CategoryStepCase { "AllLastForwardGivesFirst", "<All Presets>", "Zebra", +1, "Aardvark" },
                       CategoryStepCase { "AllFirstBackGivesLast", "<All Presets>", "Aardvark", -1, "Zebra" },
                       CategoryStepCase { "AllMiddleForward", "<All Presets>", "Step 0", +1, "Step 1" },
                       CategoryStepCase { "AllNoneBackGivesFirst", "<All Presets>", nullptr, -1, "Aardvark" },
                       CategoryStepCase { "FavoritesLastForwardGivesFirst", "<Favorites>", "Step 4", +1, "Step 1" },
                       CategoryStepCase { "FavoritesFirstBackGivesLast", "<Favorites>", "Step 1", -1, "Step 4" },
                       CategoryStepCase { "FavoritesNoneForwardGivesFirst", "<Favorites>", nullptr, +1, "Step 1" },
                       CategoryStepCase { "RecentForward", "<Recent>", "Step 0", +1, "Step 2" },
                       CategoryStepCase { "RecentBack", "<Recent>", "Step 0", -1, "Step 1" },
                       CategoryStepCase { "RecentNoneForwardGivesNewest", "<Recent>", nullptr, +1, "Step 2" }),
    ::testing::PrintToStringParamName());

//==============================================================================
TEST_F (PresetManagerLoad, AModifiedPatchAsksBeforeLoadingAndLoadsNothing)
{
    // The starting row is loaded while the patch is still unmodified and before asking is switched
    // on, so this load raises no question.
    ASSERT_TRUE (loadRow (1));
    OxPrefs::getInstance()->bAskToSave = true;
    gui->SetDirty (true, false);
    // Cutoff 8 belongs neither to row 1 nor to row 3, so the sound check at the end notices a load
    // of either one.
    setSound (cutoffOf (8));

    halden::test::LogCapture log;
    // The call returns false at once and leaves the question open; the answer arrives later
    // through the box's buttons.
    EXPECT_FALSE (presets->LoadPresetAtIndex (3));
    pumpMessagesFor (30);

    auto& box = presets->GetQuestionBox();
    EXPECT_TRUE (box.IsShowing());
    EXPECT_TRUE (log.contains ("MsgDlg: Save Changes?. Body => Would you like to save your work before proceeding?"));
    // The box carries the row that was asked for, so the answer can be applied to row 3 even
    // though row 1 is still current.
    EXPECT_EQ ((int) box.GetUserData(), 3);
    ASSERT_NE (box.GetFrame(), nullptr);
    EXPECT_EQ (box.GetFrame()->GetTitle(), "Save Changes?");

    EXPECT_EQ (presets->GetCurrentPresetIndex(), 1);
    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 1");
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8));
}

namespace
{
// One answer to the question, with what it should do to the patch, the save window and the waiting
// row.
struct AnswerCase
{
    const char* name;
    juce::String button; // empty: the frame's close button
    bool loads;
    bool saveWindowOpens;
    // What GetPendingIndex should return after the answer; -1 means that no row is waiting.
    int pendingIndex;
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class PresetManagerAnswer : public PresetManagerLoad,
                            public ::testing::WithParamInterface<AnswerCase>
{
};
} // namespace

// Each case asks for row 3 while a modified row 1 is current, gives one answer and checks the
// patch, the save window, the waiting row and the drop list.
TEST_P (PresetManagerAnswer, TheLoadQuestionsAnswers)
{
    const auto& c = GetParam();
    ASSERT_TRUE (loadRow (1));
    OxPrefs::getInstance()->bAskToSave = true;
    gui->SetDirty (true, false);
    setSound (cutoffOf (8));

    // A row left waiting by an earlier question must not survive a cancel.
    presets->SetPendingIndex (2);
    // Puts the drop list on row 3 while row 1 is current, as a click on that row would. The last
    // check needs this difference to see the selection go back.
    presets->GetDropList().SelectPresetRow (3, false);
    ASSERT_FALSE (presets->GetSaveWindow().IsDialogShowing());

    ASSERT_FALSE (presets->LoadPresetAtIndex (3));
    pumpMessagesFor (30);

    // No button stands for the frame's close button, so the closing callback is called directly
    // with the "load" name of this question.
    if (c.button.isEmpty())
        presets->GetQuestionBox().OnDialogClosed ("load");
    else
        pressQuestionButton (c.button);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (20);

    EXPECT_EQ (presets->GetSaveWindow().IsDialogShowing(), c.saveWindowOpens);
    // The row set beforehand was 2, so the result shows what each answer did: 3 means it was
    // replaced by the row asked for, 2 that it was left alone, -1 that it was cleared.
    EXPECT_EQ (presets->GetPendingIndex(), c.pendingIndex);

    if (c.loads)
    {
        expectCurrentRow (3);
        EXPECT_FALSE (gui->IsDirty());
    }
    else
    {
        EXPECT_EQ (presets->GetCurrentPresetIndex(), 1);
        EXPECT_EQ (presets->GetCurrentPreset().name, "Step 1");
        // Still the unsaved sound, not the stored sound of row 1: turning the load down must not
        // reload the current preset either.
        EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8));
        EXPECT_TRUE (gui->IsDirty());
    }

    // Only "Cancel" and the close button meet both conditions. "Yes" leaves row 3 waiting and "No"
    // loads it.
    if (c.pendingIndex < 0 && ! c.loads)
    {
        EXPECT_EQ (presets->GetDropList().GetSelectedPresetRow(), 1); // the current row selected again
    }
}

// "Yes" does not load by itself: it opens the save window and keeps row 3 waiting until the save
// is done. "No" loads row 3 straight away and never touches the waiting row.
INSTANTIATE_TEST_SUITE_P (Answers, PresetManagerAnswer,
    ::testing::Values (AnswerCase { "YesOpensTheSaveWindowAndKeepsTheRow", "Yes", false, true, 3 },
                       AnswerCase { "NoLoads", "No", true, false, 2 },
                       AnswerCase { "CancelKeepsThePatch", "Cancel", false, false, -1 },
                       AnswerCase { "CloseButtonKeepsThePatch", {}, false, false, -1 }),
    ::testing::PrintToStringParamName());

// Follows the whole chain: the load question, the save window, the overwrite question, the save,
// and then the load of the row that was waiting.
TEST_F (PresetManagerLoad, YesSavesThePatchThenLoadsTheRow)
{
    ASSERT_TRUE (loadRow (1));
    OxPrefs::getInstance()->bAskToSave = true;
    gui->SetDirty (true, false);
    setSound (cutoffOf (8));

    ASSERT_FALSE (presets->LoadPresetAtIndex (3));
    pumpMessagesFor (30);
    pressQuestionButton ("Yes");
    auto& saveWindow = presets->GetSaveWindow();
    ASSERT_TRUE (saveWindow.IsDialogShowing());
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8)) << "nothing loads before the save";

    // The window offers the current preset; saving over it asks first.
    saveWindow.BuildAndSave();
    pumpMessagesFor (30);
    auto& overwrite = saveWindow.GetQuestionBox();
    ASSERT_TRUE (overwrite.IsShowing());
    bool pressed = false;

    // The button is found by its text, not its position, and missing or hidden buttons are
    // skipped. The loop stops at the first match, so just one click is sent.
    for (int i = 0; i < 3 && ! pressed; ++i)
        if (auto* button = overwrite.GetButton (i); button != nullptr && button->isVisible() && button->getButtonText() == "Yes")
        {
            // triggerClick only posts the click. It takes effect when messages are pumped, which
            // is why the pumping below has to come before any check.
            button->triggerClick();
            pressed = true;
        }

    // Without a "Yes" button the test stops here, since nothing would have been saved and the
    // later checks would mislead.
    ASSERT_TRUE (pressed);
    pumpMessagesFor (30);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (20);

    // Saved, then the row asked for is loaded, and nothing waits any more.
    expectCurrentRow (3);
    EXPECT_FALSE (gui->IsDirty());
    EXPECT_EQ (presets->GetPendingIndex(), -1);
    EXPECT_FALSE (saveWindow.IsDialogShowing());
    // Saving over "Step 1" replaces its file, so the category keeps its row count and gains no
    // second entry.
    EXPECT_EQ (presets->GetNumPresetsInCategory(), rowCount);

    // Row 3 is loaded by now, so cutoff 8 can only come back from the file of row 1, whose own
    // sound was different before the save. No question appears although asking is still on,
    // because the patch is no longer modified.
    ASSERT_TRUE (loadRow (1));
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (8)) << "the changed sound was saved as Step 1";
}

// The counterpart of the question tests: the patch is modified in the same way, but with asking
// off the load goes through at once.
TEST_F (PresetManagerLoad, WithoutAskToSaveAModifiedPatchIsReplaced)
{
    OxPrefs::getInstance()->bAskToSave = false;
    gui->SetDirty (true, false);

    halden::test::LogCapture log;
    EXPECT_TRUE (loadRow (2));
    // Looks for the prefix shared by the logged dialogs, so a dialog with any title counts as a
    // failure, not just "Save Changes?".
    EXPECT_FALSE (log.contains ("MsgDlg: "));
    EXPECT_FALSE (presets->GetQuestionBox().IsShowing());
    expectCurrentRow (2);
    EXPECT_FALSE (gui->IsDirty());
}

// A finished load keeps IsLoading true until a later message clears it. Until then both ways of
// starting another load must do nothing.
TEST_F (PresetManagerLoad, ALoadWhileTheDelayedClearIsPendingIsRefused)
{
    ChangeCounter changes (*presets);
    // No messages are pumped from here until the wait below, so the clear cannot run in between
    // and the two attempts that follow do meet a load in progress.
    ASSERT_TRUE (presets->LoadPresetAtIndex (1));
    ASSERT_TRUE (presets->IsLoading());

    EXPECT_FALSE (presets->LoadPresetAtIndex (2));
    presets->StepPreset (+1);
    // Either attempt would have moved to row 2: the direct load asks for it, and a step of +1 from
    // row 1 leads there.
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 1);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (20);
    expectCurrentRow (1);
    EXPECT_GE (changes.count, 1);

    // The same row that was refused before is accepted now, which shows that the refusal was
    // temporary.
    EXPECT_TRUE (loadRow (2));
    expectCurrentRow (2);
}

TEST_F (PresetManagerLoad, AFileOutsideTheListsTakesTheBrowsersCategoryAndCollection)
{
    // A preset file the lists do not hold (one opened or dropped from elsewhere).
    const auto outside = home.getHome().getChildFile ("Downloads").getChildFile ("Outsider.haldenpreset");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    setSound (cutoffOf (6));
    juce::ValueTree tree ("main");
    // The file is written through the tree and ReplacePresetFile, not through SavePreset, so that
    // it does not join the database or the lists.
    presets->WritePresetTree (tree, record ("Outsider", "Elsewhere"), false, false);
    ASSERT_TRUE (PresetManager::ReplacePresetFile (outside, tree).wasOk());

    for (const juce::String category : { stepCategory, juce::String ("<All Presets>") })
    {
        // Row 2 counts in the step category, so that category must be shown here. The last line of
        // the loop selects it again for the second pass.
        ASSERT_TRUE (loadRow (2));
        ASSERT_TRUE (presets->SelectCategory (category));
        const auto before = presets->GetCurrentPreset();
        // Moves the engine away from cutoff 6, so finding 6 afterwards proves that the sound came
        // from the file.
        setSound (cutoffOf (0));

        ASSERT_TRUE (presets->LoadPresetFile (outside.getFullPathName(), true));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));

        const auto now = presets->GetCurrentPreset();
        EXPECT_EQ (now.name, "Outsider");
        EXPECT_EQ (now.displayName, "Outsider");
        // The file itself says "Elsewhere", but the category shown wins, even when it is "<All
        // Presets>".
        EXPECT_EQ (now.category, category);
        EXPECT_EQ (now.collection, presets->GetSelectedCollection());
        EXPECT_EQ (now.location, outside.getFullPathName());
        EXPECT_EQ (now.presetID, before.presetID) << "the id is the caller's";
        // The preset is current but has no row in the list, hence -1.
        EXPECT_EQ (presets->GetCurrentPresetIndex(), -1);
        EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (6));
        ASSERT_TRUE (presets->SelectCategory (stepCategory));
    }
}

TEST_F (PresetManagerLoad, ALoadShowsNoValueBubblesAndLeavesTheTooltipsRunning)
{
    // The editor on screen, with value bubbles on for every change.
    auto* prefs = OxPrefs::getInstance();
    // The preferences object is shared by the whole process, so the old values are kept and put
    // back at the end for the tests that follow.
    const bool onMouseDown = prefs->bShowTooltipsOnMouseDown;
    const bool whenAdjusting = prefs->bShowTooltipsWhenAdjustingAControl;
    prefs->bShowTooltipsOnMouseDown = prefs->bShowTooltipsWhenAdjustingAControl = true;
    gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gui->setVisible (true);
    pumpMessagesFor (50);

    auto& tips = gui->GetTooltipManager();
    ASSERT_FALSE (tips.IsSuspended());
    // The number of tips is compared before and after, so a bubble left behind by any of the loads
    // shows up as a difference.
    const int tipsBefore = tips.GetNumTips();

    // Every control the load changes would report its new value.
    for (int row : { 1, 4, 0 })
    {
        ASSERT_TRUE (loadRow (row));
        expectCurrentRow (row);
    }

    EXPECT_EQ (tips.GetNumTips(), tipsBefore);
    EXPECT_FALSE (tips.IsSuspended());

    // Suspended tooltips (a shell shutting down) stay suspended.
    tips.SetSuspended (true);
    ASSERT_TRUE (loadRow (2));
    EXPECT_TRUE (tips.IsSuspended());
    tips.SetSuspended (false);

    prefs->bShowTooltipsOnMouseDown = onMouseDown;
    prefs->bShowTooltipsWhenAdjustingAControl = whenAdjusting;
    gui->removeFromDesktop();
}

// The file is deleted behind the database's back, so the row is still listed when the load is
// tried. The load must fail without disturbing the current preset or announcing anything.
TEST_F (PresetManagerLoad, ARowWhoseFileHasGoneLoadsNothing)
{
    ASSERT_TRUE (loadRow (0));
    PresetInfo row;
    ASSERT_TRUE (presets->GetPresetAtIndex (3, row));
    ASSERT_TRUE (juce::File (row.location).deleteFile());

    MessageRecorder loaded (*presets);
    EXPECT_FALSE (presets->LoadPresetAtIndex (3));
    pumpMessagesFor (30);
    expectCurrentRow (0);
    EXPECT_FALSE (loaded.messages.contains ("preset_loaded"));
}

TEST_F (PresetManagerLoad, NewPresetLeavesNoCurrentPresetAndTheDefaultSound)
{
    ASSERT_TRUE (loadRow (3));
    // A tempo other than 120, so that the return to 120 below can be seen.
    core->SetStandaloneTempo (90.0);
    ChangeCounter changes (*presets);

    presets->NewPreset();
    pumpMessagesFor (30);

    EXPECT_EQ (presets->GetCurrentPresetIndex(), -1);
    EXPECT_EQ (presets->GetCurrentPreset(), PresetInfo());
    EXPECT_EQ (presets->GetCurrentPresetDisplayName(), juce::String());
    EXPECT_DOUBLE_EQ (core->standaloneTempo.load(), 120.0);
    // Compared with a default-constructed DemoSound, so the test follows the engine's default if
    // that changes.
    EXPECT_FLOAT_EQ (soundCutoff(), DemoSound().cutoff);
    EXPECT_FALSE (gui->GetUndoManager().canUndo());
    EXPECT_GE (changes.count, 1);
    // The host gets 0 when there is no current row, so program 0 does not prove that the first row
    // is loaded.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

TEST_F (PresetManagerLoad, TheHostsProgramListFollowsTheCurrentCategory)
{
    EXPECT_EQ (processor->getNumPrograms(), rowCount);
    EXPECT_EQ (processor->getCurrentProgram(), 0); // no current row
    EXPECT_EQ (processor->getProgramName (4), "Step 4");
    // Rows run from 0 to 4, so index 5 is one past the end and gives an empty name instead of
    // failing.
    EXPECT_EQ (processor->getProgramName (rowCount), juce::String());

    // A category of one row still counts as one program; the saved preset is its row.
    auto only = record ("Only", "Solo");
    ASSERT_TRUE (presets->SavePreset (only, true, true));
    pumpMessagesFor (30);
    ASSERT_EQ (presets->GetCurrentCategoryName (false), "Solo");
    EXPECT_EQ (presets->GetNumPresetsInCategory(), 1);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (presets->GetCurrentPresetIndex(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Only");

    // Back in the five rows the saved preset is not listed: no current row.
    ASSERT_TRUE (presets->SelectCategory (stepCategory));
    EXPECT_EQ (processor->getNumPrograms(), rowCount);
    EXPECT_EQ (presets->GetCurrentPresetIndex(), -1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (2), "Step 2");
}

TEST_F (PresetManagerLoad, AStateSavedWithAPresetLoadedRestoresItsNameAndSoundInANewInstance)
{
    ASSERT_TRUE (loadRow (3));
    const auto loaded = presets->GetCurrentPreset();
    ASSERT_EQ (loaded.name, "Step 3");

    // The host reads the state of the instance with the preset loaded.
    juce::MemoryBlock chunk;
    // The chunk serves twice: it is taken apart here to check its layout, then given unchanged to
    // the second instance.
    processor->getStateInformation (chunk);
    const auto state = readChunk (chunk);
    ASSERT_TRUE (state.isValid());

    const auto current = state.getChildWithName ("curpreset");
    const auto patch = state.getChildWithName ("pt");
    ASSERT_TRUE (current.isValid());
    ASSERT_TRUE (patch.isValid());
    EXPECT_LT (state.indexOf (current), state.indexOf (patch)) << "\"curpreset\" comes just before \"pt\"";
    EXPECT_EQ (current.getProperty ("name").toString(), "Step 3");
    EXPECT_EQ (current.getProperty ("displayName").toString(), "Step 3");
    EXPECT_EQ (current.getProperty ("preset_ID").toString(), loaded.presetID);
    EXPECT_EQ (current.getProperty ("location").toString(), loaded.location);
    EXPECT_EQ (current.getProperty ("file_location").toString(), loaded.location);
    EXPECT_EQ (current.getProperty ("category").toString(), stepCategory);
    EXPECT_EQ (current.getProperty ("collection").toString(), userCollection);
    EXPECT_EQ (patch.getProperty ("presetName").toString(), "Step 3");
    EXPECT_TRUE (patch.getChildWithName ("pd").isValid());

    // A new instance given that state: the same preset, the same sound, nothing unsaved.
    auto second = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_NE (second, nullptr);
    pumpMessagesFor (50);
    auto* secondCore = second->GetCore();
    ASSERT_TRUE (secondCore->HasModule());
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The restored preset may arrive through later messages, so the test waits for its name before
    // comparing the rest.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return secondCore->GetPresetManager()->GetCurrentPreset().name == "Step 3"; }));
    pumpMessagesFor (50);

    // Compares the whole record, not only the name, so a lost id, location or category is noticed.
    EXPECT_EQ (secondCore->GetPresetManager()->GetCurrentPreset(), loaded);
    EXPECT_EQ (secondCore->GetPresetManager()->GetCurrentPresetDisplayName(), "Step 3");
    // The sound blobs must match exactly. The cutoff below is read as well, because two instances
    // that both held the default sound would also match.
    EXPECT_EQ (moduleSound (*second), moduleSound (*processor));
    DemoSound sound;
    ASSERT_TRUE (readSoundBlob (moduleSound (*second), sound));
    EXPECT_FLOAT_EQ (sound.cutoff, cutoffOf (3));
    EXPECT_FALSE (secondCore->GetGuiManager()->IsDirty());

    // The second instance is destroyed first and its remaining messages are pumped while the
    // fixture still exists.
    second.reset();
    pumpMessagesFor (20);
}

//==============================================================================
// Saving.

TEST_F (PresetManagerLoad, SavingOverAFactoryPresetWritesTheUserTwin)
{
    const auto factoryFile = writeFactoryLead();
    ASSERT_TRUE (factoryFile.existsAsFile());

    // The file's bytes are kept so that the comparison after the save shows any change to the
    // factory preset.
    juce::MemoryBlock factoryBytes;
    ASSERT_TRUE (factoryFile.loadFileAsData (factoryBytes));

    setSound (cutoffOf (6));
    auto info = record ("Factory Lead", "Leads");
    // The record points at the factory file when it goes in. SavePreset changes it in place, so
    // afterwards it must name the user file and carry the edited flag.
    info.location = factoryFile.getFullPathName();
    ASSERT_TRUE (presets->SavePreset (info, true, true));

    const auto userTwin = juce::File (database->GetUserPresetFolder())
                              .getChildFile (userCollection).getChildFile ("Leads").getChildFile ("Factory Lead.haldenpreset");
    EXPECT_EQ (info.location, userTwin.getFullPathName());
    EXPECT_TRUE (userTwin.existsAsFile());
    EXPECT_TRUE (info.bIsEditedFactoryPreset);

    juce::MemoryBlock after;
    ASSERT_TRUE (factoryFile.loadFileAsData (after));
    EXPECT_EQ (after, factoryBytes);

    // The twin holds the saved sound.
    setSound (cutoffOf (0));
    ASSERT_TRUE (presets->LoadPresetFile (userTwin.getFullPathName(), false));
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (6));
    EXPECT_TRUE (presets->GetCurrentPreset().bIsEditedFactoryPreset);
}

TEST_F (PresetManagerLoad, SavingAListedFileReplacesTheFileAndItsEntry)
{
    PresetInfo row;
    ASSERT_TRUE (presets->GetPresetAtIndex (2, row));
    const auto id = row.presetID;
    ASSERT_TRUE (id.isNotEmpty());
    // Marked before the save, so the test can tell whether the replaced entry keeps its id and
    // with it the favourite.
    database->SetFavorite (id, true);

    setSound (cutoffOf (9));
    // A copy, because SavePreset may change the record it is given; row keeps the old location and
    // id for comparison.
    auto info = row;
    ASSERT_TRUE (presets->SavePreset (info, true, true));
    pumpMessagesFor (30);
    EXPECT_EQ (info.presetID, id);
    EXPECT_EQ (info.location, row.location);

    // One entry, same id, still a favourite, also after a rescan.
    database->Rescan();
    pumpMessagesFor (50);
    waitForScanner();
    listSteps();
    EXPECT_EQ (presets->GetNumPresetsInCategory(), rowCount);
    PresetInfo found;
    ASSERT_TRUE (database->FindPresetByID (id, found));
    EXPECT_EQ (found.location, row.location);
    EXPECT_TRUE (database->IsFavorite (id));

    setSound (cutoffOf (0));
    // Clears the modified mark left by the sound changes, so that the load below cannot be held up
    // by the save question.
    gui->SetDirty (false, false);
    ASSERT_TRUE (loadRow (2));
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (9));
}

TEST_F (PresetManagerLoad, SavingIntoANewCategoryCreatesItAndFollows)
{
    auto info = record ("Fresh", "Brand New");
    ASSERT_TRUE (presets->SavePreset (info, true, true));
    pumpMessagesFor (30);

    const int collectionIndex = database->FindCollection (userCollection);
    ASSERT_GE (collectionIndex, 0);
    EXPECT_GE (database->FindCategory (collectionIndex, "Brand New", false), 0);
    EXPECT_EQ (presets->GetCurrentPreset().presetID, info.presetID);
    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Brand New");
    ASSERT_GE (presets->GetCurrentPresetIndex(), 0);
    EXPECT_EQ (presets->GetPresetNameAtIndex (presets->GetCurrentPresetIndex()), "Fresh");

    const auto recents = database->GetRecents();
    ASSERT_FALSE (recents.isEmpty());
    // The preset just saved has to be the newest entry, without ever having been loaded.
    EXPECT_EQ (recents.getFirst().presetID, info.presetID);
}

namespace
{
// One attempt to save, with the names to use, an optional obstacle on disk and the expected
// outcome.
struct SaveCase
{
    const char* name;
    juce::String category, presetName;
    bool blockFolder; // a plain file stands where the category's folder would be
    bool saved;
};

void PrintTo (const SaveCase& c, std::ostream* os) { *os << c.name; }

class PresetManagerSave : public PresetManagerLoad,
                          public ::testing::WithParamInterface<SaveCase>
{
};
} // namespace

// Success and failure are checked with the same lines: the message, the dialog and the number of
// files all have to follow the single saved flag.
TEST_P (PresetManagerSave, OnlyAWrittenFileIsAnnouncedAndAFailureIsSaid)
{
    const auto& c = GetParam();
    const auto collectionFolder = juce::File (database->GetUserPresetFolder()).getChildFile (userCollection);

    if (c.blockFolder)
    {
        // A folder cannot be created where a file of the same name exists, so this save fails at
        // the disk and not because of its names.
        ASSERT_TRUE (collectionFolder.getChildFile (c.category).replaceWithText ("not a folder"));
    }

    const auto filesBefore = juce::File (database->GetUserPresetFolder())
                                 .findChildFiles (juce::File::findFiles, true, "*.haldenpreset").size();
    // A copy taken before the attempt, since a failed save must leave the current preset as it
    // was.
    const auto current = presets->GetCurrentPreset();

    MessageRecorder online (*OxInternet::GetInstance());
    halden::test::LogCapture log;
    auto info = record (c.presetName, c.category);
    EXPECT_EQ (presets->SavePreset (info, true, true), c.saved);
    pumpMessagesFor (50);

    EXPECT_EQ (online.messages.contains ("saved_preset"), c.saved);
    EXPECT_EQ (log.contains ("MsgDlg: Unable To Save Preset!"), ! c.saved);
    EXPECT_EQ (presets->GetQuestionBox().IsShowing(), ! c.saved);

    const auto filesAfter = juce::File (database->GetUserPresetFolder())
                                .findChildFiles (juce::File::findFiles, true, "*.haldenpreset").size();
    EXPECT_EQ (filesAfter, filesBefore + (c.saved ? 1 : 0));

    if (! c.saved)
    {
        EXPECT_EQ (presets->GetCurrentPreset(), current);
        // A failed save must not create its category. Both sides are true for a category that was
        // there before and both false for a new one such as "Blocked".
        EXPECT_EQ (database->FindCategory (database->FindCollection (userCollection), c.category, false) >= 0,
                   c.category == stepCategory);
    }
}

// "Step 5" is not among the rows 0 to 4, so saving it adds one file; a listed name would replace
// one and leave the count alone. The refused names are empty, would mean the parent folder, or
// contain a separator that would lead into another folder. "x\\y" is x\y once the escape is read.
INSTANTIATE_TEST_SUITE_P (Saves, PresetManagerSave,
    ::testing::Values (SaveCase { "Written", "Steps", "Step 5", false, true },
                       SaveCase { "FolderCannotBeMade", "Blocked", "Stuck", true, false },
                       SaveCase { "EmptyName", "Steps", "", false, false },
                       SaveCase { "OnlyDots", "Steps", "..", false, false },
                       SaveCase { "Separator", "Steps", "a/b", false, false },
                       SaveCase { "CategoryWithSeparator", "x\\y", "Fine", false, false }),
    ::testing::PrintToStringParamName());

#endif
