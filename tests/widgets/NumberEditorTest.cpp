// The number editor of labels: the number text rules, typed input and its
// 12-character editor, drags (in 64-bit arithmetic over the default range),
// the wheel and its preference, and the range and step entries (85 to 88).
// What the module receives is always text, once per change.

#include "LabelTesting.h"

#include "support/TestHelpers.h"

#include <limits>
#include <thread>

using namespace halden::test;

namespace
{
// Drives number-editing labels from their entry points and checks the number held, the text shown
// and the texts the module received. Two tests call the static functions of CNumberEditor
// directly; the fixture tests go through the host by labelId, through the label's text editor, or
// through the mouse helpers defined here. Some tables build a new label for a row and delete it at
// the end, while others run on one label, where a row can start from the value the row before it
// left. The module's text list accumulates, so it has to be empty before an action whose messages
// are counted.
class NumberEditorTest : public LabelFixture
{
protected:
    /** Presses at (50, y0), drags to y1 (Ctrl held for a fine drag) and releases. */
    void drag (OxLabel& label, float y0, float y1, bool fine = false)
    {
        // A smaller y is further up, and up raises the number while the range runs low to high:
        // 300 to 200 is a distance of +100.
        FakeMouse mouse (label);
        auto mods = FakeMouse::leftButton;

        // withFlags returns a new value and leaves mods unchanged, so the result must be assigned.
        // The modifiers are passed at the press alone.
        if (fine)
            mods = mods.withFlags (juce::ModifierKeys::ctrlModifier);

        mouse.press ({ 50.0f, y0 }, mods);
        mouse.dragTo ({ 50.0f, y1 });
        mouse.release ({ 50.0f, y1 });
    }

    void wheel (OxLabel& label, float deltaY, bool reversed = false)
    {
        // Value-initialised, so deltaX and the remaining flags are zero or false and just the two
        // fields set below differ.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 1.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &label, &label, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                  juce::Time::getCurrentTime(), 0, false);
        // Calls the handler directly, so no native wheel event or running message loop is needed.
        label.mouseWheelMove (e, details);
    }
};
} // namespace

//==============================================================================
TEST (NumberText, ValidTextsAreDigitsWithAtMostALeadingMinus)
{
    // The check is about form alone, not range or length. A lone "-" passes without having a
    // digit, so code that converts an accepted text must cope with that; the label reads it as 0.
    struct Case { const char* text; bool valid; };

    const Case cases[] = {
        { "0", true }, { "42", true }, { "-7", true }, { "-", true }, { "007", true }, { "-007", true },
        { "", false }, { "5-", false }, { "--5", false }, { "-5-", false }, { "+5", false }, { " 5", false },
        { "5 ", false }, { "1.5", false }, { "1e3", false }, { "x", false }, { "12a", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CNumberEditor::IsNumberText (c.text), c.valid) << '"' << c.text << '"';
}

// The expected result is distance * (hi - lo) / range, truncated toward zero, then cut to a
// multiple of step while the distance is shorter than range. With 199 over 0..100, range 200 and
// step 7: 19900 / 200 = 99, then 98. With 200 the full range is reached and 100 stays, although 7
// does not divide it.
TEST (NumberDrag, DeltasAreTruncatedInSixtyFourBitsAndRoundedToTheStepBelowTheFullRange)
{
    // The distance and the delta are 64-bit because the delta is not clamped here: 5000 pixels
    // give 25 times the span, 49999999950. Even the span from the lowest to the highest int,
    // 4294967295, does not fit an int.
    struct Case { juce::int64 distance; int lo, hi, range, step; juce::int64 delta; };

    const Case cases[] = {
        // The default range: distance x span overflows 32 bits.
        { 200, CNumberEditor::defaultMinValue, CNumberEditor::defaultMaxValue, 200, 1, 1999999998 },
        { 100, CNumberEditor::defaultMinValue, CNumberEditor::defaultMaxValue, 200, 1, 999999999 },
        { -100, CNumberEditor::defaultMinValue, CNumberEditor::defaultMaxValue, 200, 1, -999999999 },
        { 100, CNumberEditor::defaultMinValue, CNumberEditor::defaultMaxValue, 1000, 1, 199999999 },
        { 5000, CNumberEditor::defaultMinValue, CNumberEditor::defaultMaxValue, 200, 1, 49999999950 },
        { 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1, 1, 4294967295 },
        // Truncation toward zero.
        { 3, 0, 100, 200, 1, 1 },
        { -3, 0, 100, 200, 1, -1 },
        // Steps: rounded toward zero below the full range, not at or above it.
        { 13, 0, 100, 200, 10, 0 },
        { 30, 0, 100, 200, 10, 10 },
        { -30, 0, 100, 200, 10, -10 },
        { -400, 0, 100, 200, 10, -200 },
        { 200, 0, 100, 200, 7, 100 },
        { 199, 0, 100, 200, 7, 98 },
        { 1000, 0, 100, 1000, 7, 100 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CNumberEditor::DragDelta (c.distance, c.lo, c.hi, c.range, c.step), c.delta)
            << c.distance << " over " << c.lo << ".." << c.hi << " / " << c.range << " step " << c.step;
}

TEST_F (NumberEditorTest, TypedAndModuleTextsFollowTheNumberTextRules)
{
    // Each row starts from a label holding 5, so a value of 5 with "5" shown means the text was
    // refused. The long row of nines is well-formed number text but too large for the range, so it
    // is refused too.
    struct Case { int min, max; const char* text; int value; const char* shown; const char* sent; };

    const Case cases[] = {
        { -10, 10, "-", 0, "-", "-" },                  // a lone minus is 0, the text stays
        { 0, 100, "007", 7, "007", "007" },             // leading zeros stay
        { 0, 100, "100", 100, "100", "100" },
        { -10, 10, "-10", -10, "-10", "-10" },
        { 0, 100, "500", 5, "5", "5" },                 // out of range: back to the previous value
        { 0, 100, "-5", 5, "5", "5" },
        { 0, 100, "", 5, "5", "5" },                    // not a number
        { 0, 100, "5-", 5, "5", "5" },
        { 0, 100, "--5", 5, "5", "5" },
        { 0, 100, "abc", 5, "5", "5" },
        { 0, 100, "99999999999999999999999", 5, "5", "5" },
        { 100, 0, "30", 30, "30", "30" },               // reversed ends: lo..hi still
    };

    for (const auto& c : cases)
    {
        auto* label = makeNumberLabel (c.min, c.max, 1, "5");
        ASSERT_NE (label, nullptr);
        // Confirms the starting value; without it, a refused text could not be told from a label
        // that never held 5.
        ASSERT_EQ (label->GetNumber(), 5);

        host->SetLabelText (labelId, c.text);
        EXPECT_EQ (label->GetNumber(), c.value) << c.text;
        EXPECT_EQ (label->getText(), c.shown) << c.text;

        // The module hears text only, and the final text last.
        const auto texts = module.Texts();
        ASSERT_FALSE (texts.isEmpty()) << c.text;
        // Just the last text is compared, because a refused text may be followed by a correction
        // and the final one is what the module is left with.
        EXPECT_EQ (texts[texts.size() - 1], c.sent) << c.text;
        EXPECT_TRUE (module.EntriesPaired());
        // Frees labelId for the label of the next row, which also starts again from 5.
        host->DeleteControl (labelId);
    }
}

TEST_F (NumberEditorTest, ATypedTextReachesTheModuleOnceAndAnInvalidOneNever)
{
    auto* label = makeNumberLabel (0, 100, 1, "50");
    ASSERT_NE (label, nullptr);
    host->SetLabelEditable (labelId, true, false);

    // The rows share one label, so their order matters: "007" leaves the value 7, and the three
    // refused texts after it fall back to that 7, shown as "7" and no longer as "007".
    struct Case { const char* typed; int value; const char* shown; };

    const Case cases[] = { { "42", 42, "42" }, { "007", 7, "007" }, { "12x", 7, "7" }, { "900", 7, "7" }, { "", 7, "7" } };

    for (const auto& c : cases)
    {
        module.ClearTexts();
        label->showEditor();
        ASSERT_NE (label->getCurrentTextEditor(), nullptr);
        // setText bypasses the editor's input filter, which is how "12x" can get in at all; this
        // exercises the check made when the edit is committed.
        label->getCurrentTextEditor()->setText (c.typed);
        // False keeps the editor's contents, so closing it commits the text to the label.
        label->hideEditor (false);

        EXPECT_EQ (label->GetNumber(), c.value) << c.typed;
        EXPECT_EQ (label->getText(), c.shown) << c.typed;

        // The previous text was the shown one: an invalid text puts it back and
        // the module hears that text once; a valid one it hears once.
        const auto texts = module.Texts();
        // No message is allowed as well as one: typing "900" while "7" is already shown changes
        // nothing.
        EXPECT_LE (texts.size(), 1) << c.typed;
        EXPECT_FALSE (texts.contains (c.typed) && juce::String (c.typed) != c.shown) << "an invalid text never reaches the module";

        if (! texts.isEmpty())
        {
            EXPECT_EQ (texts[0], c.shown);
        }
    }
}

TEST_F (NumberEditorTest, TheEditorTakesTwelveCharactersOfTheAllowedOnes)
{
    // The filter looks at characters, not their position, so "-12-34" stays whole when a minus is
    // allowed. A minus is allowed if either end is below zero, as 0..-5 shows, and it counts
    // toward the twelve: "-12345678901" is a minus and eleven digits.
    struct Case { int min, max; const char* typed; const char* kept; };

    const Case cases[] = {
        { 0, 100, "1234567890123456", "123456789012" },
        { 0, 100, "-12-34", "1234" },
        { -5, 100, "-12-34", "-12-34" },
        { 0, -5, "-1", "-1" },
        { -999999999, 999999999, "-12345678901234", "-12345678901" },
        { 0, 100, "1a2.3 4", "1234" },
    };

    for (const auto& c : cases)
    {
        auto* label = makeNumberLabel (c.min, c.max, 1, "");
        ASSERT_NE (label, nullptr);
        host->SetLabelEditable (labelId, false, true);

        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Emptied first so that the inserted text has the full twelve characters available.
        editor->setText ({});
        // insertTextAtCaret passes through the input filter as typing does, unlike setText.
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.kept) << c.typed;
        // True discards the contents, so the text is not committed and this test sees the filter
        // alone.
        label->hideEditor (true);
        host->DeleteControl (labelId);
    }

    // A label that is not a number editor takes any text.
    auto* plain = makeLabel ("");
    host->SetLabelEditable (labelId, true, false);
    plain->showEditor();
    // Longer than twelve characters and full of letters, so either limit would show if it applied
    // to a plain label.
    plain->getCurrentTextEditor()->insertTextAtCaret ("any text at all, 1-2-3");
    EXPECT_EQ (plain->getCurrentTextEditor()->getText(), "any text at all, 1-2-3");
    plain->hideEditor (true);
}

TEST_F (NumberEditorTest, DraggingOverTheDefaultRangeUsesTheWholeRange)
{
    auto* label = makeLabel ("x");
    ASSERT_NE (label, nullptr);
    host->SetLabelNumberEditing (labelId, true);
    ASSERT_EQ (label->getText(), "-1") << "an invalid text becomes the value's text";
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "-1" })) << "and the module is told";

    // Starting from -1, 100 pixels up add 999999999 and give 999999998. The fine drag adds
    // 199999999, as if the drag range were 1000 pixels instead of 200.
    struct Case { float from, to; bool fine; int value; };

    const Case cases[] = {
        { 300.0f, 200.0f, false, 999999998 },      // up half the drag range: half the range
        { 300.0f, 50.0f, false, 999999999 },       // past the end: clamped
        { 300.0f, 400.0f, false, -999999999 },     // down half: -1 - 999999999, clamped to the lower end
        { 300.0f, 200.0f, true, 199999998 },       // fine: a fifth as much
    };

    for (const auto& c : cases)
    {
        // Puts the start back to -1 for each row; the texts are cleared afterwards so that this
        // reset is not counted as part of the drag.
        host->SetLabelText (labelId, "-1");
        module.ClearTexts();
        drag (*label, c.from, c.to, c.fine);
        EXPECT_EQ (label->GetNumber(), c.value) << c.from << " -> " << c.to;
        EXPECT_EQ (label->getText(), juce::String (c.value));
        EXPECT_EQ (module.Texts(), juce::StringArray ({ juce::String (c.value) })) << "once, as text";
        EXPECT_TRUE (module.EntriesPaired());
    }
}

TEST_F (NumberEditorTest, DragsRoundToTheStepAndRespectTheEnds)
{
    // The delta is rounded, not the resulting value: 101 pixels from the end of a 199-pixel drag
    // would still start at 0 and add 98. With reversed ends the sign flips, so 20 pixels up change
    // 50 by -10 to 40.
    struct Case { int min, max, step; float from, to; int start, value; };

    const Case cases[] = {
        { 0, 100, 10, 300.0f, 287.0f, 50, 50 },    // 13 px: 6, rounded to 0
        { 0, 100, 10, 300.0f, 270.0f, 50, 60 },    // 30 px: 15 -> 10
        { 0, 100, 10, 300.0f, 330.0f, 50, 40 },    // down 30 px: -15 -> -10
        { 0, 100, 7, 300.0f, 100.0f, 0, 100 },     // the whole range: not rounded
        { 0, 100, 7, 300.0f, 101.0f, 0, 98 },      // one pixel less: rounded
        { 100, 0, 1, 300.0f, 280.0f, 50, 40 },     // reversed ends: up lowers
        { 5, 5, 1, 300.0f, 100.0f, 5, 5 },         // no extent: nothing
    };

    for (const auto& c : cases)
    {
        auto* label = makeNumberLabel (c.min, c.max, c.step, juce::String (c.start).toRawUTF8());
        ASSERT_NE (label, nullptr);
        ASSERT_EQ (label->GetNumber(), c.start);

        drag (*label, c.from, c.to);
        EXPECT_EQ (label->GetNumber(), c.value) << c.min << ".." << c.max << " step " << c.step << " to " << c.to;
        // Nothing is cleared in this loop, so the count relies on makeNumberLabel leaving the text
        // list empty. A drag that ends on its starting value sends nothing.
        EXPECT_EQ (module.Texts().size(), c.value == c.start ? 0 : 1);
        host->DeleteControl (labelId);
    }

    // A disabled label does not drag.
    auto* label = makeNumberLabel (0, 100, 1, "50");
    label->setEnabled (false);
    drag (*label, 300.0f, 200.0f);
    EXPECT_EQ (label->GetNumber(), 50);
}

TEST_F (NumberEditorTest, TheWheelStepsOnlyWithThePreferenceAndTheWheelEntry)
{
    auto* label = makeNumberLabel (0, 100, 5, "50");
    ASSERT_NE (label, nullptr);

    // The two conditions are tried one at a time, each with the other met, so neither alone is
    // enough to move the number.
    prefs->bMouseWheelingOverControlsAdjustsValue = true;
    wheel (*label, 0.5f);
    EXPECT_EQ (label->GetNumber(), 50) << "entry 88 not yet on";

    host->SetLabelNumberWheel (labelId, true);
    prefs->bMouseWheelingOverControlsAdjustsValue = false;
    wheel (*label, 0.5f);
    EXPECT_EQ (label->GetNumber(), 50) << "the preference is off";

    prefs->bMouseWheelingOverControlsAdjustsValue = true;

    // The value carries over from row to row, starting at 50: 55, 50, 45, 40, 45, 50. Each event
    // moves it by one step of 5, not by an amount scaled from deltaY.
    struct Case { float deltaY; bool reversed; int value; };

    const Case cases[] = {
        { 0.5f, false, 55 }, { -0.5f, false, 50 }, { 0.5f, true, 45 }, { -0.5f, true, 40 },
        { 0.0f, false, 45 }, { 0.0f, true, 50 },   // a horizontal wheel goes up
    };

    for (const auto& c : cases)
    {
        module.ClearTexts();
        wheel (*label, c.deltaY, c.reversed);
        EXPECT_EQ (label->GetNumber(), c.value) << c.deltaY << (c.reversed ? " reversed" : "");
        EXPECT_EQ (module.Texts(), juce::StringArray ({ juce::String (c.value) }));
    }

    // At the end: clamped, nothing sent.
    host->SetLabelText (labelId, "100");
    // Drops any text caused by setting 100, so the empty list below speaks for the wheel alone.
    module.ClearTexts();
    wheel (*label, 0.5f);
    EXPECT_EQ (label->GetNumber(), 100);
    EXPECT_TRUE (module.Texts().isEmpty());

    // Ends that are equal: the wheel clamps to that number.
    host->SetLabelNumberRange (labelId, 7, 7);
    EXPECT_EQ (label->GetNumber(), 7) << "entry 86 clamps";
    wheel (*label, -0.5f);
    EXPECT_EQ (label->GetNumber(), 7);
}

TEST_F (NumberEditorTest, RangeAndStepEntriesClampAndIgnoreStepsBelowOne)
{
    auto* label = makeNumberLabel (0, 100, 1, "50");
    ASSERT_NE (label, nullptr);

    host->SetLabelNumberRange (labelId, 0, 10);
    EXPECT_EQ (label->GetNumber(), 10);
    EXPECT_EQ (label->getText(), "10");
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "10" }));

    // The ends are kept in the order given, but clamping sorts them first. Clamping 10 against 20
    // as a lower limit would have moved it to 20.
    host->SetLabelNumberRange (labelId, 20, 5);
    EXPECT_EQ (label->GetMinValue(), 20) << "stored as given";
    EXPECT_EQ (label->GetMaxValue(), 5);
    EXPECT_EQ (label->GetNumber(), 10) << "10 < 20: clamped to 5..20";

    // Neither 0 nor -3 is stored, so the step remains at least 1.
    for (const int step : { 0, -3 })
    {
        host->SetLabelNumberStep (labelId, step);
        EXPECT_EQ (label->GetStep(), 1);
    }

    host->SetLabelNumberStep (labelId, 4);
    EXPECT_EQ (label->GetStep(), 4);

    // Turning number editing off: texts are texts again.
    host->SetLabelNumberEditing (labelId, false);
    // With number editing off the text is no longer parsed, so the number keeps its last value of
    // 10 while the label shows something else.
    host->SetLabelText (labelId, "free text");
    EXPECT_EQ (label->getText(), "free text");
    EXPECT_EQ (label->GetNumber(), 10);
    EXPECT_FALSE (label->SavesState());
}

TEST_F (NumberEditorTest, ATextFromAnotherThreadSetsTheNumberAtOnceAndTheDisplayOnTheTick)
{
    auto* label = makeNumberLabel (0, 100, 1, "50");
    ASSERT_NE (label, nullptr);

    // Joining at once means the worker has finished before the checks, so they see a settled state
    // without racing it.
    std::thread ([this] { host->SetLabelText (labelId, "64"); }).join();
    EXPECT_EQ (label->GetNumber(), 64) << "the number editor reads the text at once";
    EXPECT_EQ (label->getText(), "50");
    EXPECT_TRUE (module.Texts().isEmpty());

    // Runs the update queue's tick by hand on the test's thread; until then neither the display
    // nor the module has the new text.
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (label->getText(), "64");
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "64" }));

    // Out of range from another thread: the value's text goes out instead, once.
    module.ClearTexts();
    std::thread ([this] { host->SetLabelText (labelId, "250"); }).join();
    // 250 is outside 0..100, so the number stays 64 even before the tick.
    EXPECT_EQ (label->GetNumber(), 64);
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (label->getText(), "64");
    EXPECT_TRUE (module.Texts().isEmpty()) << "the field already holds 64";
}
