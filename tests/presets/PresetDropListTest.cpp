// The preset browser panel: where it opens and how large, its refit when
// the editor changes size, closing at a left click outside (real mouse
// events through the editor's window) unless pinned after a load, the
// header's choices reaching the preset manager, and a click on a preset
// row loading it. Real preset files, a real database and the demo engine.
#include "PresetManagerLoadFixture.h"

#include "core/module/MenuPresenter.h"
#include "presets/PresetDropList.h"

namespace
{
using namespace halden::test;

// The fixture borrows the panel from the preset manager the base class sets up and does not own
// it. Tests that need real mouse or key events call putOnScreen first, because clickAt and the key
// tests go through the editor's peer, which exists only while the editor is on the desktop. The
// others just resize the editor and call the panel directly.
class DropList : public PresetManagerLoad
{
protected:
    void SetUp() override
    {
        PresetManagerLoad::SetUp();

        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the next line would use a preset manager that may not exist. The list then stays
        // null, which TearDown allows for.
        if (HasFatalFailure())
            return;

        list = &presets->GetDropList();
        // The preferences are one shared instance, so a value left by an earlier test would carry
        // over. DropListPin sets the pin again after this point.
        OxPrefs::getInstance()->bPinPresetDrop = false;
        OxPrefs::getInstance()->bAskToSave = false;
    }

    void TearDown() override
    {
        // The panel closes while the editor and the manager still exist; the base class takes them
        // down last. The null check covers a SetUp that stopped early.
        if (list != nullptr)
            list->Hide (false);

        // Only putOnScreen adds the editor to the desktop, so in the tests without a window there
        // is nothing to remove.
        if (gui != nullptr && gui->isOnDesktop())
            gui->removeFromDesktop();

        PresetManagerLoad::TearDown();
    }

    /** The editor in a window of its own, as a person sees it. */
    void putOnScreen (int width = 1200, int height = 800)
    {
        gui->setBounds (0, 0, width, height);
        gui->setVisible (true);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        pumpMessagesFor (50);
        ASSERT_NE (gui->getPeer(), nullptr);
    }

    /** Gives the editor's window the display's keyboard focus again: the tests
        beside this one open windows on the same display and may take it. JUCE
        moves focus between components only inside a focused window. */
    bool windowHasFocus()
    {
        auto* peer = gui->getPeer();

        if (peer == nullptr)
            return false;

        if (! peer->isFocused())
            peer->grabFocus();

        // The window system grants focus some time after the request, so the messages are pumped
        // until the peer reports it, for at most three seconds. False means the focus did not
        // come.
        return pumpMessagesUntil ([peer] { return peer->isFocused(); }, 3000);
    }

    /** A press and release of a mouse button at a point of the editor,
        through its window (so global mouse listeners hear it too). */
    void clickAt (juce::Point<int> inEditor, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        auto* peer = gui->getPeer();
        ASSERT_NE (peer, nullptr);
        // The editor is itself the desktop component, so its own coordinates are also those of its
        // window and need no conversion.
        const auto at = inEditor.toFloat();
        const auto now = juce::Time::currentTimeMillis();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        // A move without buttons comes first, so that the mouse is already over the target when
        // the button goes down. The press follows 5 ms later, and the release, again an event
        // without buttons, 40 ms after the move.
        peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (mouse, at, button, 0.0f, 0.0f, now + 5);
        peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now + 40);
        pumpMessagesFor (30);
    }

    PresetDropList* list = nullptr;
};

// One editor size and opening point, with the panel size expected there. The full size is 900 x
// 600; the editor leaves room for its width less x less 1, and for its height less y less 20. The
// smaller value counts in each direction.
struct GeometryCase
{
    // The name becomes the end of the test's name through PrintTo, and GoogleTest accepts only
    // letters, digits and underscores there.
    const char* name;
    int editorWidth, editorHeight, x, y;
    int width, height;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the case type. PrintToStringParamName uses its output.
void PrintTo (const GeometryCase& c, std::ostream* os) { *os << c.name; }

class DropListGeometry : public DropList, public ::testing::WithParamInterface<GeometryCase>
{
};

TEST_P (DropListGeometry, OpensBelowThePresetDisplayClippedToTheEditor)
{
    const auto& c = GetParam();
    gui->setSize (c.editorWidth, c.editorHeight);
    // The recorder is attached before the panel opens, so the opening message is among those it
    // hears.
    MessageRecorder messages (*list);

    EXPECT_TRUE (presets->ShowPresetDropList (gui, { c.x, c.y }));
    pumpMessagesFor (20);

    EXPECT_TRUE (list->IsOpen());
    EXPECT_EQ (list->getParentComponent(), gui);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (c.x, c.y, c.width, c.height));
    // The preferred width stays 900 even where the editor leaves less room; "Narrow" shows 499 of
    // it.
    EXPECT_EQ (list->GetPreferredWidth(), 900);
    EXPECT_EQ (messages.messages, juce::StringArray ("preset-drop-showing"));

    // A second show changes nothing.
    presets->ShowPresetDropList (gui, { 0, 0 });
    EXPECT_EQ (list->getPosition(), juce::Point<int> (c.x, c.y));

    // Header left over the category column, preset columns on the right.
    const int left = juce::jmin (c.width, 160);
    // In "Narrow" the panel is 499 x 600: the left part takes min (499, 160) = 160, the category
    // list gets 600 - 70 = 530 of the height, and the preset columns start at 160 with 499 - 160 =
    // 339 of the width.
    EXPECT_EQ (list->GetHeader().getBounds(), juce::Rectangle<int> (0, 0, left, juce::jmin (c.height, 70)));
    EXPECT_EQ (list->GetCategoryList().getBounds(), juce::Rectangle<int> (0, 70, left, c.height - 70));
    EXPECT_EQ (list->GetPresetColumns().getBounds(), juce::Rectangle<int> (left, 0, c.width - left, c.height));

    list->Hide (false);
    pumpMessagesFor (20);
    EXPECT_FALSE (list->IsOpen());
    // The list holds exactly one message for opening and one for closing, so the second show while
    // the panel was open sent nothing.
    EXPECT_EQ (messages.messages, juce::StringArray ({ "preset-drop-showing", "preset-drop-hiding" }));
}

// "Small" is clipped both ways: 700 - 100 - 1 = 599 and 400 - 34 - 20 = 346. "Narrow" loses only
// width and "Short" only height (500 - 34 - 20 = 446), so an error in one direction shows on its
// own.
INSTANTIATE_TEST_SUITE_P (Editors, DropListGeometry,
    ::testing::Values (GeometryCase { "Roomy", 1400, 900, 134, 34, 900, 600 },
                       GeometryCase { "Narrow", 600, 900, 100, 34, 499, 600 },
                       GeometryCase { "Short", 1400, 500, 134, 34, 900, 446 },
                       GeometryCase { "Small", 700, 400, 100, 34, 599, 346 }),
    ::testing::PrintToStringParamName());

TEST_F (DropList, FollowsTheEditorsSizeButNeverGrowsPastItsOwn)
{
    gui->setSize (1400, 900);
    presets->ShowPresetDropList (gui, { 100, 30 });
    ASSERT_EQ (list->getBounds(), juce::Rectangle<int> (100, 30, 900, 600));

    // The refit happens within setSize, as no messages are pumped before the check. The corner
    // stays at (100, 30), and the size becomes 700 - 100 - 1 = 599 by 500 - 30 - 20 = 450.
    gui->setSize (700, 500);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (100, 30, 599, 450));

    // Growing the editor gives room back, 699 by 510, so the panel is fitted from its full size
    // and not from the size it was last cut to.
    gui->setSize (800, 560);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (100, 30, 699, 510));

    // There would be room for 1899 by 1450 now, but the panel stops at its own 900 x 600.
    gui->setSize (2000, 1500);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (100, 30, 900, 600));

    // Once closed, the editor's size is none of its business.
    list->Hide (false);
    gui->setSize (500, 400);
    // A panel still following the editor would have shrunk to 399 by 350 here.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (100, 30, 900, 600));
}

// A click in editor coordinates and whether it should close the panel. The editor is 1200 x 800
// and the panel opens at (100, 30) in its full size, so it reaches to (1000, 630): (1100, 700)
// lies beyond its corner, (300, 10) above it and (110, 40) in its header.
struct ClickCase
{
    const char* name;
    juce::Point<int> at;
    juce::ModifierKeys button;
    bool closes;
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

class DropListClicks : public DropList, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P (DropListClicks, OnlyALeftClickOutsideCloses)
{
    const auto& c = GetParam();
    putOnScreen();
    presets->ShowPresetDropList (gui, { 100, 30 });
    // A search text is set so that closing leaves a second trace: the closed panel has cleared it,
    // the open one still has "Step".
    presets->SetSearchText ("Step");
    // isShowing, unlike IsOpen, also needs the editor's window to be on the desktop, which the
    // clicks below depend on.
    ASSERT_TRUE (list->isShowing());

    clickAt (c.at, c.button);

    EXPECT_EQ (list->IsOpen(), ! c.closes);
    EXPECT_EQ (presets->IsBrowserShowing(), ! c.closes);
    EXPECT_EQ (presets->GetSearchText(), c.closes ? juce::String() : juce::String ("Step"));
}

// The right and middle clicks use the same point as the first left click, so the button alone
// decides between them. The click in the header uses the left button, so there the place alone
// decides.
INSTANTIATE_TEST_SUITE_P (Clicks, DropListClicks,
    ::testing::Values (ClickCase { "LeftOutside", { 1100, 700 }, juce::ModifierKeys::leftButtonModifier, true },
                       ClickCase { "LeftAbove", { 300, 10 }, juce::ModifierKeys::leftButtonModifier, true },
                       ClickCase { "RightOutside", { 1100, 700 }, juce::ModifierKeys::rightButtonModifier, false },
                       ClickCase { "MiddleOutside", { 1100, 700 }, juce::ModifierKeys::middleButtonModifier, false },
                       ClickCase { "LeftInsideTheHeader", { 110, 40 }, juce::ModifierKeys::leftButtonModifier, false }),
    ::testing::PrintToStringParamName());

struct PinCase
{
    const char* name;
    bool pinned;
};

void PrintTo (const PinCase& c, std::ostream* os) { *os << c.name; }

class DropListPin : public DropList, public ::testing::WithParamInterface<PinCase>
{
};

TEST_P (DropListPin, AClickedRowLoadsAndClosesTheBrowserUnlessPinned)
{
    const auto& c = GetParam();
    // This has to come after SetUp, which switches the pin off.
    OxPrefs::getInstance()->bPinPresetDrop = c.pinned;
    putOnScreen();
    presets->ShowPresetDropList (gui, { 100, 30 });
    ASSERT_TRUE (list->isShowing());

    // The person types into the focused search box: only "Step 3" is left.
    auto& search = list->GetHeader().textSearch.GetEditor();
    search.insertTextAtCaret ("Step 3");
    // The manager is polled because typed text need not have reached it when insertTextAtCaret
    // returns. Clicking earlier could hit a row of the unfiltered list.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetSearchText() == "Step 3"; }, 3000));
    ASSERT_EQ (presets->GetNumPresetsInCategory(), 1);
    ASSERT_EQ (presets->GetPresetNameAtIndex (0), "Step 3");

    // A left click on the first row of the first column.
    auto& columns = list->GetPresetColumns();
    ASSERT_GE (columns.GetNumColumns(), 1);
    auto* firstColumn = columns.GetColumn (0);
    // Half a row's height down the column is the middle of row 0. The point is then converted from
    // the column to the editor, whose coordinates clickAt expects.
    const auto rowCentre = gui->getLocalPoint (firstColumn, juce::Point<int> (60, columns.GetRowHeight() / 2));
    clickAt (rowCentre);
    // A load goes on after the click returns, so the record, the sound and the panel are checked
    // only once it has ended.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (30);

    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 3");
    // The cutoff is read as well as the record, so a load that changed only the preset's name
    // would fail here.
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (3));
    EXPECT_EQ (list->IsOpen(), c.pinned);
    // Closing clears the search; a pinned panel stays open and keeps its filter.
    EXPECT_EQ (presets->GetSearchText(), c.pinned ? juce::String ("Step 3") : juce::String());

    if (c.pinned)
    {
        // The filter leaves a single row, so the loaded preset is selected at index 0 and not at
        // its place in the whole category.
        EXPECT_EQ (list->GetSelectedPresetRow(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Pin, DropListPin,
    ::testing::Values (PinCase { "Unpinned", false }, PinCase { "Pinned", true }),
    ::testing::PrintToStringParamName());

// One action on the header and the state it should bring about in the manager. The second function
// is polled, so it must be a plain question without side effects.
struct HeaderCase
{
    const char* name;
    std::function<void (PresetSearchHeader&)> act;
    std::function<bool (PresetManager&)> reached;
};

void PrintTo (const HeaderCase& c, std::ostream* os) { *os << c.name; }

class DropListHeader : public DropList, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P (DropListHeader, TheHeadersChoicesReachTheManager)
{
    const auto& c = GetParam();
    gui->setSize (1400, 900);
    presets->ShowPresetDropList (gui, { 100, 30 });
    pumpMessagesFor (20);

    c.act (list->GetHeader());
    // triggerClick posts the click to the message loop and does not perform it at once, so the
    // result shows only while messages are pumped.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return c.reached (*presets); }, 3000));
}

// The type filter is 0 for all presets, 1 for effects and 2 for instruments. The search case also
// checks the number of rows, so the text has to filter the list and not merely be stored.
INSTANTIATE_TEST_SUITE_P (Header, DropListHeader,
    ::testing::Values (
        HeaderCase { "SearchText", [] (PresetSearchHeader& h) { h.textSearch.GetEditor().setText ("Step 4", true); },
                     [] (PresetManager& m) { return m.GetSearchText() == "Step 4" && m.GetNumPresetsInCategory() == 1; } },
        HeaderCase { "Effects", [] (PresetSearchHeader& h) { h.fxButton.triggerClick(); },
                     [] (PresetManager& m) { return m.GetTypeFilter() == 1; } },
        HeaderCase { "Instruments", [] (PresetSearchHeader& h) { h.instButton.triggerClick(); },
                     [] (PresetManager& m) { return m.GetTypeFilter() == 2; } },
        HeaderCase { "AllAfterEffects", [] (PresetSearchHeader& h) { h.fxButton.triggerClick(); h.allButton.triggerClick(); },
                     [] (PresetManager& m) { return m.GetTypeFilter() == 0; } }),
    ::testing::PrintToStringParamName());

TEST_F (DropList, ACategoryWithoutTheCurrentPresetSelectsNoRow)
{
    ASSERT_TRUE (loadRow (2));
    auto other = record ("Elsewhere", "Other");
    // This gives the manager a second category to switch to. The current preset must still be the
    // one loaded from row 2, as the selection below confirms.
    ASSERT_TRUE (presets->SavePreset (other, true, false));
    listSteps();

    gui->setSize (1400, 900);
    presets->ShowPresetDropList (gui, { 100, 30 });
    EXPECT_EQ (list->GetSelectedPresetRow(), 2);

    auto& categories = list->GetCategoryList();
    const int otherRow = presets->GetCategoryNames().indexOf ("Other");
    // indexOf gives -1 for a missing name, which must not be passed on as a row.
    ASSERT_GE (otherRow, 0);
    // The editor has no window in this test, so there is no peer to send a click through. The
    // list's model is called directly with a left click made by hand.
    list->GetCategoryModel().listBoxItemClicked (otherRow, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        {}, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &categories, &categories,
        juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    pumpMessagesFor (30);

    EXPECT_EQ (presets->GetCurrentCategoryName (false), "Other");
    // -1 stands for no selection. Row 2 kept from the other category would mark a preset that is
    // not the current one, so the panel and its model are both asked.
    EXPECT_EQ (list->GetSelectedPresetRow(), -1);
    EXPECT_EQ (list->GetPresetModel().GetSelectedRow(), -1);

    // Back in the preset's own category its row is selected again.
    const int stepsRow = presets->GetCategoryNames().indexOf (stepCategory);
    list->GetCategoryModel().listBoxItemClicked (stepsRow, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
        {}, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &categories, &categories,
        juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    pumpMessagesFor (30);
    EXPECT_EQ (list->GetSelectedPresetRow(), 2);
}

TEST_F (DropList, RefreshAsksForAScanWithoutWaitingForIt)
{
    gui->setSize (1400, 900);
    presets->ShowPresetDropList (gui, { 100, 30 });

    // Many files to scan, so the scanner is still busy when asked again.
    const auto category = juce::File (database->GetUserPresetFolder()).getChildFile (userCollection).getChildFile ("Bulk");
    ASSERT_TRUE (category.createDirectory());
    PresetInfo any;
    ASSERT_TRUE (presets->GetPresetAtIndex (0, any));

    // Copies of one valid preset under 1500 names give the scanner real files to read.
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE (juce::File (any.location).copyFileTo (category.getChildFile ("Bulk " + juce::String (i) + ".haldenpreset")));

    database->Rescan();
    // The measurement means something only while a scan is running, so the test goes on once the
    // scanner's thread has started.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return database->isThreadRunning(); }, 3000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The message is handed straight to the panel, so the time measured is that of its handler,
    // without any wait in the message queue.
    list->actionListenerCallback ("refresh_presets");
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (took, 100.0) << "the refresh waited for the scanner";
    RecordProperty ("refreshMs", juce::String (took, 2).toStdString());

    // The scan is allowed to finish, so that it does not run on into TearDown.
    waitForScanner();
}
} // namespace

namespace
{
TEST_F (DropList, TheKeyboardReachesThePresetsFromTheSearchBoxAndLoadsOne)
{
    ASSERT_TRUE (loadRow (1));
    putOnScreen();
    presets->ShowPresetDropList (gui, { 100, 30 });
    auto& search = list->GetHeader().textSearch.GetEditor();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return search.hasKeyboardFocus (false); }, 3000)) << "the search box has no focus";

    auto* peer = gui->getPeer();
    const auto type = [&] (const juce::KeyPress& key)
    {
        // JUCE delivers keys to the focused component, so each key waits until the window has the
        // focus. Without it the key would go nowhere and the later checks would fail for an
        // unrelated reason.
        EXPECT_TRUE (windowHasFocus()) << "the window never got the keyboard focus back";
        peer->handleKeyPress (key);
        pumpMessagesFor (30);
    };

    for (auto c : juce::String ("Step"))
        type (juce::KeyPress ((int) c, {}, c));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return presets->GetSearchText() == "Step"; }, 3000));
    // "Step" matches the whole category, so no row drops out and the loaded preset keeps row 1,
    // the point from which the Down key moves.
    ASSERT_EQ (presets->GetNumPresetsInCategory(), rowCount);
    ASSERT_EQ (list->GetSelectedPresetRow(), 1);

    // Tab moves on (past the search's clear button) into the preset columns.
    const auto inColumns = [&]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto& columns = list->GetPresetColumns();
        // The focus may rest on the columns component or on something inside it, and both count as
        // having arrived.
        return focused != nullptr && (focused == &columns || columns.isParentOf (focused));
    };

    // The loop stops as soon as the focus is in the columns, because one more Tab could carry it
    // out again. Three presses are the limit.
    for (int i = 0; i < 3 && ! inColumns(); ++i)
        type (juce::KeyPress (juce::KeyPress::tabKey));

    ASSERT_TRUE (inColumns());

    // Down moves to the next preset and loads it.
    type (juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! presets->IsLoading(); }));
    pumpMessagesFor (30);

    EXPECT_EQ (presets->GetCurrentPreset().name, "Step 2");
    EXPECT_FLOAT_EQ (soundCutoff(), cutoffOf (2));
    // A load from the keyboard closes the unpinned panel just as a click on a row does.
    EXPECT_FALSE (list->IsOpen());
}
} // namespace

