// The message, question and text-input box: its buttons, numbers and keys,
// its layout, the text input, the checkbox, and requests that replace each
// other.
#include "SafeDialogTestFixture.h"

#include "editor/SafeMsgDialog.h"
#include "support/LogCapture.h"

#include <functional>

namespace halden::test
{
namespace
{
// The character serves as both key code and text, and no modifier is implied: letter ('Y') is an
// upper-case Y without shift, which is why the cases list shift+Y separately.
juce::KeyPress letter (char c, juce::ModifierKeys mods = {})
{
    return juce::KeyPress ((int) c, mods, (juce::juce_wchar) c);
}

// Presses the button at an index (0 to 2, counted from the left), not by its answer number, and
// returns once the message loop has had time to deliver the click.
void click (SafeMsgDialog& box, int index)
{
    // triggerClick posts a message instead of calling the listener, so a result checked straight
    // after it would not be there yet.
    box.GetButton (index)->triggerClick();
    // The condition is never true, so the loop runs for the full 30 ms; the return value says
    // nothing here and is dropped.
    pumpMessagesUntil ([&] { return false; }, 30);
}

// Counts the buttons in use among the three slots. isVisible reads the button's own flag, so this
// also works while the shell is not on the desktop.
int visibleButtons (const SafeMsgDialog& box)
{
    int n = 0;

    for (int i = 0; i < 3; ++i)
        n += box.GetButton (i)->isVisible() ? 1 : 0;

    return n;
}
} // namespace

using SafeMsgDialogTest = DialogFixture;

// Sends real key presses through the shell's window and checks which answer number reaches the
// owner. The numbers belong to the answers, not to the positions: Yes is 3, No is 2, OK is 1 and
// Cancel is 0.
TEST_F (SafeMsgDialogTest, ShortcutKeysGiveTheButtonNumbersInEitherCase)
{
    // The keys travel through the shell's peer, which exists once the shell is on the desktop;
    // without this call type() returns false for any key.
    showWithFocusedField();
    RecordingDialogListener owner;
    // Declared after the owner, so it is destroyed first and its listener pointer stays valid for
    // its whole life.
    SafeMsgDialog box (core, &owner, gui);

    using Show = std::function<void()>;
    // These capture the one box by reference and run later, inside the loop, so all the cases
    // share the same box and replace or follow each other's requests.
    const Show question = [&] { box.ShowQuestion ("q", 1, "Question", "Go on?"); };
    const Show questionWithCheckbox = [&] { box.ShowQuestionWithCheckbox ("qc", 1, "Question", "Go on?", "Never ask"); };
    const Show saveChanges = [&] { box.ShowSaveChanges ("s", "Save", "Save the changes?"); };
    const Show message = [&] { box.ShowMessage ("m", 3, "Message", "Done."); };
    const Show messageWithCheckbox = [&] { box.ShowMessageWithCheckbox ("mc", 2, "Message", "Done.", "Never show"); };
    const Show textInput = [&] { box.ShowTextInput ("t", "Name", "A name:", "abc"); };

    struct Case
    {
        const char* name;
        Show show;
        juce::KeyPress key;
        int expected; // -1: no button
    };

    // A letter counts when the visible buttons offer it: C answers 0 in the save-changes box, and
    // O does nothing in a question. Shift makes no difference, while ctrl+Y is not a shortcut at
    // all.
    const Case cases[] = {
        { "question Y", question, letter ('Y'), 3 },
        { "question y", question, letter ('y'), 3 },
        { "question shift+Y", question, letter ('Y', juce::ModifierKeys::shiftModifier), 3 },
        { "question N", question, letter ('N'), 2 },
        { "question n", question, letter ('n'), 2 },
        { "question ctrl+Y", question, letter ('y', juce::ModifierKeys::ctrlModifier), -1 },
        { "question O", question, letter ('o'), -1 },
        { "question with checkbox y", questionWithCheckbox, letter ('y'), 3 },
        { "save changes C", saveChanges, letter ('C'), 0 },
        { "save changes c", saveChanges, letter ('c'), 0 },
        { "save changes n", saveChanges, letter ('n'), 2 },
        { "save changes Y", saveChanges, letter ('Y'), 3 },
        { "message O", message, letter ('O'), 1 },
        { "message o", message, letter ('o'), 1 },
        { "message y", message, letter ('y'), -1 },
        { "message with checkbox o", messageWithCheckbox, letter ('o'), 1 },
        { "text input Return", textInput, juce::KeyPress (juce::KeyPress::returnKey), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared per case, so that the size check below counts the answers to this key alone.
        owner.results.clear();
        c.show();
        ASSERT_TRUE (box.IsShowing());
        // The focus moves into the box through the message loop. A key sent earlier would go to
        // the field outside the box; passing true also accepts focus on a child such as a button
        // or the text editor.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return box.hasKeyboardFocus (true); }, 3000));
        // Read before the key is typed, because an accepted answer closes the box and the id is
        // still needed for the comparison afterwards.
        const auto dialogId = box.GetFrame()->GetDialogId();

        const bool used = type (c.key);

        // For an unmatched key the box must stay open with no answer given. Whether some other
        // component consumed the key is not checked, and the next case simply replaces the open
        // request.
        if (c.expected < 0)
        {
            EXPECT_TRUE (owner.results.empty());
            EXPECT_TRUE (box.IsShowing());
            continue;
        }

        EXPECT_TRUE (used);
        // Must stop the test on failure, since the next lines index the first result.
        ASSERT_EQ (owner.results.size(), 1u);
        EXPECT_EQ (owner.results[0].button, c.expected);
        EXPECT_EQ (owner.results[0].dialogId, dialogId);
        EXPECT_FALSE (box.IsShowing());
    }
}

// Checks the layout and the chosen focus target without a desktop window: GetFocusComponent names
// the component meant to get the focus, so nothing has to be focused for real. One box runs
// through all the rows, which also shows that buttons of an earlier request get hidden.
TEST_F (SafeMsgDialogTest, ButtonsStandRightToLeftWithTheirDefaultTextsAndTheNamedFocus)
{
    RecordingDialogListener owner;
    SafeMsgDialog box (core, &owner, gui);

    struct Case
    {
        const char* name;
        std::function<void()> show;
        juce::StringArray texts; // index order: index 0 is the leftmost
        juce::StringArray numbers;
        int focus; // button index, or -1 for the text editor
    };

    // Empty texts fall back to the defaults. The focus differs by kind: a plain question starts on
    // No (index 1), one with a checkbox on Yes (index 0), and save changes on Cancel (index 2).
    const Case cases[] = {
        { "question, empty texts", [&] { box.ShowQuestion ("q", 1, "T", "Body", "", ""); },
          { "Yes", "No" }, { "3", "2" }, 1 },
        { "question, own texts", [&] { box.ShowQuestion ("q", 1, "T", "Body", "Sure", "Nope"); },
          { "Sure", "Nope" }, { "3", "2" }, 1 },
        { "question with checkbox", [&] { box.ShowQuestionWithCheckbox ("q", 1, "T", "Body", "Never"); },
          { "Yes", "No" }, { "3", "2" }, 0 },
        { "save changes", [&] { box.ShowSaveChanges ("s", "T", "Body"); },
          { "Yes", "No", "Cancel" }, { "3", "2", "0" }, 2 },
        { "message", [&] { box.ShowMessage ("m", 2, "T", "Body"); }, { "OK" }, { "1" }, 0 },
        { "message, own text", [&] { box.ShowMessage ("m", 2, "T", "Body", "Fine"); }, { "Fine" }, { "1" }, 0 },
        { "message with checkbox", [&] { box.ShowMessageWithCheckbox ("m", 2, "T", "Body", "Never"); },
          { "OK" }, { "1" }, 0 },
        { "text input", [&] { box.ShowTextInput ("t", "T", "Body", "abc"); }, { "OK", "Cancel" }, { "1", "0" }, -1 },
        { "text input, own text", [&] { box.ShowTextInput ("t", "T", "Body", "abc", {}, "Rename"); },
          { "Rename", "Cancel" }, { "1", "0" }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.show();
        const int n = c.texts.size();
        // Comes before the loop, so that a wrong number of buttons is reported once rather than as
        // a series of misplaced ones.
        ASSERT_EQ (visibleButtons (box), n);

        for (int i = 0; i < n; ++i)
        {
            auto* button = box.GetButton (i);
            EXPECT_EQ (button->getButtonText(), c.texts[i]);
            // The component ID carries the answer number as text, the same number the owner
            // receives as an int.
            EXPECT_EQ (button->getComponentID(), c.numbers[i]);
            EXPECT_TRUE (button->getWantsKeyboardFocus());

            // The highest index sits rightmost; a single button is centred.
            const int expectedX = n == 1 ? box.getWidth() / 2 - 35 : box.getWidth() - 80 - 80 * (n - 1 - i);
            // In a box 400 wide, three buttons start at x 160, 240 and 320: each is 70 wide with a
            // gap of 10, and the last ends 10 before the edge. A single button starts at 200 - 35
            // = 165.
            EXPECT_EQ (button->getBounds(),
                       juce::Rectangle<int> (expectedX, box.GetContentBottom() + 10, 70, 24));
        }

        if (c.focus < 0)
            EXPECT_EQ (box.GetFocusComponent(), box.GetTextEditor());
        else
            EXPECT_EQ (box.GetFocusComponent(), box.GetButton (c.focus));
    }

    // The text input's OK answers to Return, its Cancel to no key; Escape
    // belongs to the frame.
    box.ShowTextInput ("t", "T", "Body", "abc");
    EXPECT_TRUE (box.GetButton (0)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    // C answers Cancel in the save-changes box, but here it has to remain a letter that can be
    // typed into the name.
    EXPECT_FALSE (box.GetButton (1)->isRegisteredForShortcut (juce::KeyPress ('C')));
    // Escape therefore takes the closing path, where the owner gets OnDialogClosed, and not the
    // path of an answer.
    EXPECT_TRUE (box.GetFrame()->GetCloseButton()->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// Follows the sizes from the icon outwards: first a tiny message held up by the minimum size, then
// a request without an icon, then a body long enough to wrap.
TEST_F (SafeMsgDialogTest, ASmallMessageKeepsTheMinimumSizeWithItsButtonCentred)
{
    RecordingDialogListener owner;
    SafeMsgDialog box (core, &owner, gui);

    box.ShowMessage ("small", 1, "Small", "x");
    EXPECT_GE (box.getWidth(), 120);
    EXPECT_GE (box.getHeight(), 80);
    EXPECT_EQ (box.GetIconComponent().getBounds(), juce::Rectangle<int> (10, 10, 46, 46));
    // 10 for the margin, 46 for the icon and another 10 between icon and body give 66.
    EXPECT_EQ (box.GetBodyLabel().getX(), 66);
    EXPECT_EQ (box.GetBodyLabel().getJustificationType(), juce::Justification::topLeft);
    EXPECT_EQ (box.GetBodyLabel().getProperties()["multiLine"].toString(), "on");

    const auto button = box.GetButton (0)->getBounds();
    EXPECT_NEAR (button.getCentreX(), box.getWidth() / 2, 1);
    EXPECT_LE (button.getBottom() + 10, box.getHeight());

    // The frame holds the box under its title bar, centred in the editor.
    auto* frame = box.GetFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_TRUE (frame->IsModal());
    // The frame is two pixels wider than the box it holds.
    EXPECT_EQ (frame->getWidth(), box.getWidth() + 2);
    // The fixture's shell is 700 wide, so its middle is 350. A frame of 202 pixels would start at
    // 350 - 101 = 249.
    EXPECT_EQ (frame->getX(), 350 - frame->getWidth() / 2);

    // No icon: the body moves to the left edge.
    box.ShowMessage ("plain", 7, "Plain", "x");
    // Kind 7 has no image, and the icon component shrinks to zero width instead of leaving a hole
    // beside the body.
    EXPECT_EQ (box.GetIconComponent().getWidth(), 0);
    EXPECT_EQ (box.GetBodyLabel().getX(), 20);

    // A long body wraps at 500 pixels.
    box.ShowMessage ("long", 0, "Long", juce::String::repeatedString ("words and more ", 80));
    // The text is 80 times 15 characters, 1200 in all, far too long for one line of 500 pixels;
    // the height check below proves that it really became several lines.
    EXPECT_LE (box.GetBodyLabel().getWidth(), 500);
    EXPECT_GT (box.GetBodyLabel().getHeight(), 100);
}

// The images come from a static function, so no box is needed. Kinds 1 to 3 exist, and 0 and 4
// test both ends of that range.
TEST_F (SafeMsgDialogTest, TheIconsAreDrawnAt46Pixels)
{
    for (int kind = 1; kind <= 3; ++kind)
    {
        const auto image = SafeMsgDialog::MakeIconImage (kind);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 46, 46));
        // A valid image could still be blank; a pixel on the vertical centre line that is not
        // transparent shows that something was drawn.
        EXPECT_GT (image.getPixelAt (23, 30).getAlpha(), 0);
    }

    EXPECT_FALSE (SafeMsgDialog::MakeIconImage (0).isValid());
    EXPECT_FALSE (SafeMsgDialog::MakeIconImage (4).isValid());
    // The warning is yellow, the others blue.
    EXPECT_GT (SafeMsgDialog::MakeIconImage (2).getPixelAt (23, 40).getRed(), 200);
    EXPECT_GT (SafeMsgDialog::MakeIconImage (1).getPixelAt (8, 23).getBlue(), 150);
}

// Follows one text input from opening to answer, then a second one through a refused and an
// accepted Escape. The window and the outside field are needed for typing and for checking where
// the focus returns.
TEST_F (SafeMsgDialogTest, ATextInputSelectsItsTextAndReturnsWhatWasTyped)
{
    showWithFocusedField();
    RecordingDialogListener owner;
    SafeMsgDialog box (core, &owner, gui);
    juce::String typedAtResult;
    // Reads the text from inside the owner's callback, the moment a real owner would. Once the
    // answer is accepted the box is reset and GetInputText returns an empty string.
    owner.onResult = [&] { typedAtResult = box.GetInputText(); };

    box.ShowTextInput ("rename", "Rename", "New name:", "abc", juce::var ("payload"));
    // This pointer is good for the current request only: the editor is gone after the answer, and
    // the second request below has to fetch its own.
    auto* editor = box.GetTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Text Input");
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_GE (box.getWidth(), 250);

    // The editor sits under the body, from the body's left edge to one
    // margin inside the box; the buttons follow one margin below it.
    const auto& body = box.GetBodyLabel();
    // With the body at x 20 in a box 250 wide, the editor is 250 - 10 - 20 = 220 wide and ends at
    // 240.
    EXPECT_EQ (editor->getBounds(),
               juce::Rectangle<int> (body.getX(), body.getBottom() + 10, box.getWidth() - 10 - body.getX(), 24));
    // The content bottom moves down from the body to the editor, so the buttons keep their usual
    // rule of starting 10 below it.
    EXPECT_EQ (box.GetContentBottom(), editor->getBottom());
    EXPECT_EQ (box.GetButton (0)->getY(), editor->getBottom() + 10);
    // 24 for the button row, plus 10 above and 10 below it.
    EXPECT_EQ (box.getHeight(), editor->getBottom() + 24 + 20);

    // Waits for the selection as well as the focus. If the text were not selected yet, the letters
    // would be added to "abc" instead of replacing it.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        return editor->hasKeyboardFocus (false) && editor->getHighlightedRegion() == juce::Range<int> (0, 3);
    }));

    // The first letter replaces the selected "abc" and the others follow it, so the text goes from
    // "x" to "xy" to "xyz".
    for (char c : juce::String ("xyz"))
        type (letter (c));

    EXPECT_EQ (box.GetInputText(), "xyz");
    EXPECT_TRUE (box.IsShowing());

    type (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (owner.results.size(), 1u);
    EXPECT_EQ (owner.results[0].dialogId, "rename");
    EXPECT_EQ (owner.results[0].button, 1);
    EXPECT_EQ (owner.results[0].userData.toString(), "payload");
    EXPECT_EQ (typedAtResult, "xyz");

    // Answered: the box is reset and the focus is back where it was.
    EXPECT_FALSE (box.IsShowing());
    EXPECT_EQ (box.GetTextEditor(), nullptr);
    EXPECT_EQ (box.GetInputText(), "");
    // The field had the focus before the box opened. It gets it back through the message loop,
    // hence the wait.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }));

    // Escape asks the owner, who may keep the box open.
    owner.allowClose = false;
    box.ShowTextInput ("again", "Rename", "New name:", "def");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return box.GetTextEditor()->hasKeyboardFocus (false); }));
    type (juce::KeyPress (juce::KeyPress::escapeKey));
    // Exactly one entry: the owner was asked once, refused, and the box kept both its request and
    // its text.
    EXPECT_EQ (owner.closed, juce::StringArray ("again"));
    EXPECT_TRUE (box.IsShowing());
    EXPECT_EQ (box.GetInputText(), "def");

    owner.allowClose = true;
    type (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (owner.closed.size(), 2);
    EXPECT_FALSE (box.IsShowing());
    EXPECT_EQ (owner.results.size(), 1u); // a closing is no result
}

// A tick must be readable while the answer is handled and must not leak into another request,
// whether the earlier one was answered or just replaced.
TEST_F (SafeMsgDialogTest, TheCheckboxBelongsToItsRequestOnly)
{
    RecordingDialogListener owner;
    SafeMsgDialog box (core, &owner, gui);
    bool tickedAtResult = false;
    owner.onResult = [&] { tickedAtResult = box.IsCheckboxTicked(); };

    box.ShowQuestionWithCheckbox ("ask", 2, "Ask", "Really?", "Do Not Show This Again");
    const auto& checkbox = box.GetCheckbox();
    ASSERT_TRUE (checkbox.isVisible());
    EXPECT_EQ (checkbox.getButtonText(), "Do Not Show This Again");
    EXPECT_FALSE (checkbox.getToggleState());
    // The checkbox sits directly under the button row. With the content ending at 60, the buttons
    // span 70 to 94, the checkbox 94 to 118, and the box is 128 high.
    EXPECT_EQ (checkbox.getBounds(), juce::Rectangle<int> (10, box.GetContentBottom() + 10 + 24, 500, 24));
    EXPECT_EQ (box.getHeight(), box.GetContentBottom() + 24 + 24 + 20);

    // Sets the state without notifying anyone; the box has to read the tick when it is asked for
    // it.
    box.GetCheckbox().setToggleState (true, juce::dontSendNotification);
    click (box, 0);
    ASSERT_EQ (owner.results.size(), 1u);
    EXPECT_EQ (owner.results[0].button, 3);
    EXPECT_TRUE (tickedAtResult);

    // The next request of the same box has no checkbox.
    box.ShowMessage ("next", 3, "Next", "Plain.");
    EXPECT_FALSE (box.GetCheckbox().isVisible());
    // Without the checkbox row the height may drop to the minimum: content ending at 30 gives 74,
    // so 80 wins, while 60 gives 104.
    EXPECT_EQ (box.getHeight(), juce::jmax (80, box.GetContentBottom() + 24 + 20));
    click (box, 0);
    // The flag was still true from the first answer, so false here shows that the callback ran
    // again and found no tick.
    EXPECT_FALSE (tickedAtResult);

    // A checkbox request that replaces a ticked one starts unticked.
    box.ShowQuestionWithCheckbox ("one", 2, "One", "Really?", "Never");
    box.GetCheckbox().setToggleState (true, juce::dontSendNotification);
    // The ticked request was never answered, so the clearing has to happen when a request is
    // shown, not just when one is answered.
    box.ShowMessageWithCheckbox ("two", 2, "Two", "Really?", "Never again");
    EXPECT_TRUE (box.GetCheckbox().isVisible());
    EXPECT_FALSE (box.GetCheckbox().getToggleState());
    EXPECT_EQ (box.GetCheckbox().getButtonText(), "Never again");

    // A message that replaces a text input has no text editor.
    box.ShowTextInput ("t", "T", "Name:", "abc");
    box.ShowMessage ("m", 1, "M", "No input here.");
    // Here too the text input was replaced unanswered, and showing the message has to remove its
    // editor.
    EXPECT_EQ (box.GetTextEditor(), nullptr);
    EXPECT_EQ (box.GetInputText(), "");
    EXPECT_FALSE (box.GetCheckbox().isVisible());
}

// Replacing is silent towards the owner, who hears of neither an answer nor a closing for the
// first request, while the dialog manager does see the first frame close.
TEST_F (SafeMsgDialogTest, ASecondRequestReplacesTheFirstWithoutAnAnswerToIt)
{
    // Must exist before the first request, since the text is logged as each box is shown.
    LogCapture log;
    RecordingDialogListener owner;
    SafeMsgDialog box (core, &owner, gui);

    box.ShowQuestion ("first", 1, "First", "One?", {}, {}, juce::var (1));
    // Turns null when the frame is deleted; a plain pointer would be left dangling and could not
    // be tested.
    juce::Component::SafePointer<SafeDialog> firstFrame (box.GetFrame());
    box.ShowQuestion ("second", 1, "Second", "Two?", {}, {}, juce::var (2));

    EXPECT_EQ (firstFrame, nullptr); // deleted, which closed it
    EXPECT_EQ (box.GetFrame()->GetDialogId(), "second");
    EXPECT_EQ (manager->GetNumModalDialogs(), 1);
    // Action messages arrive asynchronously and count() pumps the loop before counting. Two
    // openings against one closing leave one dialog on show.
    EXPECT_EQ (count ("Showing_Modal_Dialog"), 2);
    EXPECT_EQ (count ("Closing Modal Dialog"), 1);

    click (box, 0);
    ASSERT_EQ (owner.results.size(), 1u);
    EXPECT_EQ (owner.results[0].dialogId, "second");
    EXPECT_EQ (owner.results[0].button, 3);
    // The payload shows whose request was answered: 1 would mean that data of the replaced
    // question had survived.
    EXPECT_EQ ((int) owner.results[0].userData, 2);
    EXPECT_TRUE (owner.closed.isEmpty());
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);

    EXPECT_TRUE (log.snapshot().contains ("MsgDlg: First. Body => One?"));
    EXPECT_TRUE (log.snapshot().contains ("MsgDlg: Second. Body => Two?"));
}

// The return value of OnDialogResult decides: false keeps the box and its request for another
// answer, true closes it, unless the owner has shown something new in the meantime.
TEST_F (SafeMsgDialogTest, TheOwnerDecidesWhetherTheBoxCloses)
{
    RecordingDialogListener owner;
    owner.acceptResult = false;
    SafeMsgDialog box (core, &owner, gui);

    box.ShowSaveChanges ("load", "Save Changes?", "Save first?", {}, {}, {}, juce::var (7));
    // Index 1 is the No button of the save-changes box, answer number 2.
    click (box, 1);
    ASSERT_EQ (owner.results.size(), 1u);
    EXPECT_EQ (owner.results[0].button, 2);
    EXPECT_TRUE (box.IsShowing()); // kept with its request

    owner.acceptResult = true;
    click (box, 2);
    ASSERT_EQ (owner.results.size(), 2u);
    EXPECT_EQ (owner.results[1].button, 0);
    // The payload is delivered again with the second answer, so the refused one did not use it up.
    EXPECT_EQ ((int) owner.results[1].userData, 7);
    EXPECT_FALSE (box.IsShowing());

    // A new question asked while handling the answer stays open.
    owner.onResult = [&] { box.ShowMessage ("followup", 3, "Saved", "All saved."); };
    box.ShowQuestion ("ask", 1, "Ask", "Save?");
    // The owner shows the follow-up in the same box and then returns true. Closing whatever is
    // showing at that point would take the new message away, so the box has to notice that its
    // request has changed.
    click (box, 0);
    owner.onResult = nullptr;
    ASSERT_TRUE (box.IsShowing());
    EXPECT_EQ (box.GetFrame()->GetDialogId(), "followup");
    EXPECT_EQ (manager->GetNumModalDialogs(), 1);
}

// With a null listener nobody can accept an answer, so a button click leaves the box open and the
// frame's close button is the way out.
TEST_F (SafeMsgDialogTest, WithoutAnOwnerListenerOnlyTheCloseButtonCloses)
{
    SafeMsgDialog box (core, nullptr, gui);
    box.ShowMessage ("lonely", 3, "Alone", "Nobody listens.");

    click (box, 0);
    EXPECT_TRUE (box.IsShowing());

    box.GetFrame()->GetCloseButton()->triggerClick();
    // The close button's click is posted too, so the box goes away only once the loop has run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! box.IsShowing(); }));
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
}

// The box is held by pointer so that it can be deleted while showing, at a point where the manager
// can still be examined.
TEST_F (SafeMsgDialogTest, DeletingAShowingBoxClosesItsFrame)
{
    RecordingDialogListener owner;
    auto box = std::make_unique<SafeMsgDialog> (core, &owner, gui);
    box->ShowTextInput ("t", "T", "Name:", "abc");
    ASSERT_EQ (manager->GetNumModalDialogs(), 1);

    box.reset();
    EXPECT_EQ (manager->GetNumModalDialogs(), 0);
    // With no modal dialog left, the background is also taken out of its parent and no longer
    // covers the editor.
    EXPECT_EQ (manager->GetBackground()->getParentComponent(), nullptr);
    EXPECT_TRUE (owner.results.empty());
    EXPECT_TRUE (owner.closed.isEmpty());
    pumpMessagesFor (30); // no pending focus update runs on the deleted box
}
} // namespace halden::test

namespace halden::test
{
// Uses the box that belongs to the shell instead of one made by the test. The two flags of
// ShowDialog select one of four kinds of request, and the same box serves them all in turn.
TEST_F (SafeMsgDialogTest, TheShellsDialogEntryPicksTheBoxForQuestionAndTickBox)
{
    auto* box = gui->GetMessageBox();
    ASSERT_NE (box, nullptr);

    struct Case
    {
        const char* name;
        bool question;
        bool withTickBox;
        juce::StringArray texts; // index order: index 0 is the leftmost
        juce::StringArray numbers;
    };

    // Each row replaces the request of the row before in the same box.
    const Case cases[] = {
        { "question with tick box", true, true, { "Yes", "No" }, { "3", "2" } },
        { "message", false, false, { "OK" }, { "1" } },
        { "message with tick box", false, true, { "OK" }, { "1" } },
        { "question", true, false, { "Yes", "No" }, { "3", "2" } },
        { "message with tick box again", false, true, { "OK" }, { "1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new capture for each row: all rows log the same text, so a shared one would pass on
        // the line of an earlier row.
        LogCapture log;

        // A tick left on by the request before must not carry over.
        box->GetCheckbox().setToggleState (true, juce::dontSendNotification);
        // The row's name doubles as the dialog id, which is how the check below knows that this
        // request, and not the one before, is showing.
        gui->ShowDialog (c.name, "Title", "Body", 2, c.question, "the payload", c.withTickBox, "Do Not Show This Again");

        ASSERT_TRUE (box->IsShowing());
        EXPECT_EQ (box->GetFrame()->GetDialogId(), c.name);
        EXPECT_EQ (box->GetFrame()->GetTitle(), "Title");
        EXPECT_EQ (box->GetUserData().toString(), "the payload");
        EXPECT_EQ (box->GetIconComponent().getWidth(), 46);
        EXPECT_TRUE (log.snapshot().contains ("MsgDlg: Title. Body => Body"));
        EXPECT_EQ (visibleButtons (*box), c.texts.size());

        for (int i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ (box->GetButton (i)->getButtonText(), c.texts[i]);
            EXPECT_EQ (box->GetButton (i)->getComponentID(), c.numbers[i]);
        }

        EXPECT_EQ (box->GetCheckbox().isVisible(), c.withTickBox);
        // Holds for the rows without a tick box as well: the tick set just above must not be
        // reported when the checkbox is hidden.
        EXPECT_FALSE (box->IsCheckboxTicked());

        if (c.withTickBox)
        {
            EXPECT_FALSE (box->GetCheckbox().getToggleState());
            EXPECT_EQ (box->GetCheckbox().getButtonText(), "Do Not Show This Again");
        }

        EXPECT_EQ (box->GetTextEditor(), nullptr);
    }

    // Five requests were shown without one being answered, and still a single dialog remains.
    EXPECT_EQ (manager->GetNumModalDialogs(), 1);
    box->GetFrame()->GetCloseButton()->triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([box] { return ! box->IsShowing(); }));
}

// Destroys the whole instance in the middle of a request, where the shell, the box, the frame and
// the manager have to go in an order that touches nothing already deleted.
TEST_F (SafeMsgDialogTest, AnInstanceEndsWithTheShellsBoxStillOpen)
{
    auto* box = gui->GetMessageBox();
    ASSERT_NE (box, nullptr);
    box->ShowQuestion ("quit", 1, "Quit", "Leave now?");
    ASSERT_TRUE (box->IsShowing());
    ASSERT_EQ (manager->GetNumModalDialogs(), 1);

    // Has to come first, while the manager still exists. TearDown would normally do this, but it
    // runs after the manager is gone.
    manager->removeActionListener (&recorder);
    // TearDown skips its work on null pointers; left as they were, these two would make it call
    // into deleted objects.
    manager = nullptr;
    gui = nullptr;
    processor.reset(); // the shell deletes its box, its frame and its manager
    // There is nothing left to examine: the test passes by getting here without a crash.
    SUCCEED();
}
} // namespace halden::test
