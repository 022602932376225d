// The cable colour palette: picks by press position, "Random", one change
// message per press, the swatch controls that open it, and the popup-menu item.
#include "core/module/MenuPresenter.h"
#include "editor/ColorPicker.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace halden::test
{
namespace
{
// These tests press points on the colour palette, alone, as a popup, behind a swatch control and
// inside a real popup menu, and check the chosen colour, the random state and the number of change
// messages. ChangeCounter does the counting; change messages arrive asynchronously, so a test runs
// the message loop before it reads the count. FakeMouse drives ordinary clicks, while pressAt
// builds an event by hand where its time or target component matters. A press that hits no swatch
// still sends a message, so the colour has to be checked along with the count.
struct ChangeCounter : public juce::ChangeListener
{
    // Registers here and unregisters in the destructor, so a counter must be declared after its
    // broadcaster; locals are destroyed in reverse order.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Builds a single left press whose position is relative to c. The caller chooses the time, so two
// deliveries of one press can carry the same time stamp.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<int> at, juce::Time when)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, when,
                             at.toFloat(), when, 1, false);
}

// Compares channel by channel, alpha included, for drawn pixels that need not match exactly. With
// the default of 8, a red of 241 accepts 233 to 249.
bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace

TEST (ColorPickerTest, APressPicksTheSwatchUnderItAndAnythingElseKeepsTheColour)
{
    struct Case
    {
        juce::Point<int> at;
        juce::uint32 expected;
    };

    // Swatches are 17 pixels square with one pixel between them, so columns start at x = 5 + 18 *
    // column and rows at y = 4 + 18 * row. Column 18, row 4 starts at (329, 76) and ends at (345,
    // 92); x = 22 and y = 21 fall in the first gaps.
    const Case cases[] = {
        { ColorPicker::GetSwatchCentre (2, 2), 0xfff79721 },
        { { 5, 4 }, 0xfff79979 },     // first pixel of the first swatch
        { { 21, 20 }, 0xfff79979 },   // its last pixel
        { { 23, 22 }, 0xfff69058 },   // column 1, row 1: one background pixel after the first
        { { 345, 92 }, 0xff613919 },  // last pixel of the last swatch
        { ColorPicker::GetSwatchCentre (17, 4), 0xff090909 },
        { ColorPicker::GetSwatchCentre (8, 0), 0xff6ecff5 },
        { { 22, 10 }, ColorPicker::initialColour },  // between two swatches
        { { 40, 21 }, ColorPicker::initialColour },  // between two rows
        { { 200, 110 }, ColorPicker::initialColour }, // background below the rows
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        // A new picker for each case, so a press that misses is compared with the initial colour
        // and not with an earlier pick.
        ColorPicker picker;
        ChangeCounter changes (picker);
        ASSERT_EQ (picker.getBounds(), juce::Rectangle<int> (0, 0, 351, 125));

        FakeMouse (picker).click (c.at.toFloat());
        // The result is not checked here because the count below fails if the wait ran out.
        pumpMessagesUntil ([&] { return changes.count > 0; }, 1000);

        EXPECT_EQ (picker.GetColour(), c.expected);
        EXPECT_FALSE (picker.IsRandom());
        // Also holds for the three background cases: a miss is reported as one change too.
        EXPECT_EQ (changes.count, 1);
    }
}

TEST (ColorPickerTest, ThePaletteHasNinetyFiveOpaqueSwatchesOnAnAlmostOpaqueBackground)
{
    const auto palette = ColorPicker::GetPaletteImage();
    ASSERT_EQ (palette.getBounds(), juce::Rectangle<int> (0, 0, 351, 125));

    for (int row = 0; row < ColorPicker::numRows; ++row)
        for (int column = 0; column < ColorPicker::numColumns; ++column)
        {
            const auto centre = ColorPicker::GetSwatchCentre (column, row);
            EXPECT_EQ (palette.getPixelAt (centre.x, centre.y).getARGB(), ColorPicker::GetSwatchColour (column, row));
            // A centre lies at x = 13 + 18 * column, so 9 further is the gap pixel after the
            // swatch: 22 for column 0, and 346, just past the last swatch, for column 18.
            EXPECT_EQ (palette.getPixelAt (centre.x + 9, centre.y).getARGB(), ColorPicker::backgroundColour);
        }

    EXPECT_EQ (palette.getPixelAt (0, 0).getARGB(), ColorPicker::backgroundColour);
}

TEST (ColorPickerTest, RandomSetsTheRandomStateAndKeepsTheColour)
{
    ColorPicker picker;
    ChangeCounter changes (picker);
    auto& button = picker.GetRandomButton();
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (5, 101, 77, 19));
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getName(), "Random");

    // A press on the button is left to the button.
    FakeMouse (picker).press ({ 20.0f, 110.0f });
    // Gives a wrongly sent message time to arrive; without running the loop the count would be 0
    // in any case.
    pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 0);

    button.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 1000));
    // The wait above ends at the first message, so this extra time would reveal a second one.
    pumpMessagesFor (50);

    EXPECT_TRUE (picker.IsRandom());
    EXPECT_EQ (picker.GetColour(), ColorPicker::initialColour);
    EXPECT_EQ (changes.count, 1);

    // A later swatch pick leaves the random state.
    FakeMouse (picker).click (ColorPicker::GetSwatchCentre (0, 4).toFloat());
    // The count runs on through the test, so the second change is awaited as more than 1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 1; }, 1000));
    EXPECT_FALSE (picker.IsRandom());
    EXPECT_EQ (picker.GetColour(), 0xff751113u);
}

TEST (ColorPickerTest, OnePressOnAShownPickerIsOnePickAndOneChangeMessage)
{
    juce::Component host;
    host.setSize (600, 400);
    juce::Component anchor;
    anchor.setBounds (30, 40, 20, 20);
    host.addAndMakeVisible (anchor);

    ColorPicker picker;
    ChangeCounter changes (picker);
    // The offset is added to the anchor's position: (30, 40) plus (0, 20) gives the (30, 60)
    // expected below. The picker becomes a child of the anchor's parent.
    ColorPicker::ShowPopup (picker, anchor, { 0, 20 });

    ASSERT_EQ (picker.getParentComponent(), &host);
    EXPECT_EQ (picker.getBounds(), juce::Rectangle<int> (30, 60, 351, 125));
    EXPECT_TRUE (picker.isVisible());
    EXPECT_TRUE (picker.IsShowingAsPopup());

    // The same press arrives as the picker's own and through the desktop.
    const auto press = pressAt (picker, ColorPicker::GetSwatchCentre (2, 2), juce::Time (5000));
    picker.mouseDown (press);
    // The first call has already picked and closed the popup. This one has the same time stamp and
    // must neither pick nor notify again.
    picker.mouseDown (press);
    pumpMessagesFor (100);

    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (picker.GetColour(), 0xfff79721u);
    // A pick takes the popup out of its host without deleting it; the picker belongs to the test.
    EXPECT_EQ (picker.getParentComponent(), nullptr);
    EXPECT_FALSE (picker.IsShowingAsPopup());
}

TEST (ColorPickerTest, APressOutsideAShownPickerClosesItWithoutAPick)
{
    juce::Component host;
    host.setSize (600, 400);
    juce::Component other;
    other.setBounds (500, 300, 50, 50);
    host.addAndMakeVisible (other);

    ColorPicker picker;
    ChangeCounter changes (picker);
    ColorPicker::ShowPopup (picker, host, { 10, 10 });

    // Delivered as a desktop listener hears it: relative to the pressed component.
    picker.mouseDown (pressAt (other, { 5, 5 }, juce::Time (6000)));
    pumpMessagesFor (100);

    // Closing without a pick still sends one message, so a listener cannot take a message as proof
    // of a new colour.
    EXPECT_EQ (changes.count, 1);
    // The pressed point (5, 5) is relative to the other component. Read as the picker's own
    // position it would fall in the first swatch, so the unchanged colour shows that the component
    // is taken into account.
    EXPECT_EQ (picker.GetColour(), ColorPicker::initialColour);
    EXPECT_EQ (picker.getParentComponent(), nullptr);
}

TEST (ColorPickerTest, SwatchControlsOpenTheirPickerBelowThemselvesAndTakeTheChoice)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<ColorSquare>()> make;
        juce::uint32 initial;
    };

    // Factories, because each case needs its own control; the circle is handled through its
    // ColorSquare base.
    const Case cases[] = {
        { "square", [] { return std::make_unique<ColorSquare> (0xff123456, 0xffffffff); }, 0xff123456 },
        { "circle", [] { return std::make_unique<ColorCircle>(); }, 0xffff0000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component host;
        host.setSize (600, 400);
        auto swatch = c.make();
        swatch->setBounds (40, 30, 20, 20);
        host.addAndMakeVisible (*swatch);
        // Listens to the swatch and not to its picker, so the counts below show that a choice is
        // passed on by the control.
        ChangeCounter changes (*swatch);
        EXPECT_EQ (swatch->GetColour(), c.initial);
        EXPECT_FALSE (swatch->IsRandom());

        FakeMouse (*swatch).click ({ 10.0f, 10.0f });
        // The same picker serves all three openings below, so this reference stays in use after
        // the popup closes.
        auto& picker = swatch->GetPicker();
        ASSERT_EQ (picker.getParentComponent(), &host);
        // Directly below the swatch: x stays 40, and y is 30 plus the height of 20.
        EXPECT_EQ (picker.getPosition(), juce::Point<int> (40, 50));
        EXPECT_EQ (picker.GetColour(), c.initial);

        FakeMouse (picker).click (ColorPicker::GetSwatchCentre (9, 1).toFloat());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 0; }, 1000));
        EXPECT_EQ (swatch->GetColour(), 0xff3e8eccu);
        EXPECT_FALSE (swatch->IsRandom());
        EXPECT_EQ (picker.getParentComponent(), nullptr);

        FakeMouse (*swatch).click ({ 10.0f, 10.0f });
        ASSERT_EQ (picker.getParentComponent(), &host);
        picker.GetRandomButton().triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 1; }, 1000));
        EXPECT_TRUE (swatch->IsRandom());
        EXPECT_EQ (picker.getParentComponent(), nullptr);
        // Leaves time for a surplus message before the exact count is checked.
        pumpMessagesFor (50);
        EXPECT_EQ (changes.count, 2);

        // Opening again hands the random state to the picker; a press between
        // swatches keeps it.
        FakeMouse (*swatch).click ({ 10.0f, 10.0f });
        EXPECT_TRUE (picker.IsRandom());
        FakeMouse (picker).click ({ 22.0f, 10.0f });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return changes.count > 2; }, 1000));
        EXPECT_TRUE (swatch->IsRandom());
        // The colour picked before "Random" is still held behind the random state, which is why
        // both are checked after the miss.
        EXPECT_EQ (swatch->GetColour(), 0xff3e8eccu);
    }
}

TEST (ColorPickerTest, SwatchesShowTheColourOrTheRandomState)
{
    ColorSquare square (0xff2b3891, 0xffffffff);
    square.setSize (20, 20);
    // Without an outline the corner pixel shows the fill, so (0, 0) can be compared as well as the
    // middle.
    square.SetOutlineThickness (0);
    auto shot = square.createComponentSnapshot (square.getLocalBounds(), false);
    EXPECT_EQ (shot.getPixelAt (10, 10).getARGB(), 0xff2b3891u);
    EXPECT_EQ (shot.getPixelAt (0, 0).getARGB(), 0xff2b3891u);

    square.SetRandom (true);
    // A snapshot is a still image, so it has to be taken again after each change of state.
    shot = square.createComponentSnapshot (square.getLocalBounds(), false);
    // The random state is drawn as a checkerboard: going from x = 2 to 7 turns white into black,
    // and going from y = 2 to 7 turns it back to white.
    EXPECT_EQ (shot.getPixelAt (2, 2).getARGB(), 0xffffffffu);
    EXPECT_EQ (shot.getPixelAt (7, 2).getARGB(), 0xff000000u);
    EXPECT_EQ (shot.getPixelAt (7, 7).getARGB(), 0xffffffffu);

    // The outline follows the hover state.
    square.SetOutlineThickness (2);
    square.SetRandom (false);
    FakeMouse (square).enter ({ 5.0f, 5.0f });
    EXPECT_TRUE (square.IsHovering());
    shot = square.createComponentSnapshot (square.getLocalBounds(), false);
    // Pixel (0, 10) lies on the 2 pixel outline at the left edge: white while the mouse is over
    // the control, black once it has left.
    EXPECT_EQ (shot.getPixelAt (0, 10).getARGB(), 0xffffffffu);
    FakeMouse (square).exit ({ 50.0f, 5.0f });
    shot = square.createComponentSnapshot (square.getLocalBounds(), false);
    EXPECT_EQ (shot.getPixelAt (0, 10).getARGB(), 0xff000000u);
    EXPECT_EQ (shot.getPixelAt (10, 10).getARGB(), 0xff2b3891u);

    ColorCircle circle;
    circle.setSize (17, 17);
    circle.SetOutlineThickness (0);
    shot = circle.createComponentSnapshot (circle.getLocalBounds(), false);
    EXPECT_EQ (shot.getPixelAt (8, 8).getARGB(), 0xffff0000u);
    EXPECT_EQ (shot.getPixelAt (0, 0).getAlpha(), 0); // outside the circle

    circle.SetRandom (true);
    shot = circle.createComponentSnapshot (circle.getLocalBounds(), false);
    // The random circle has differently coloured areas; one point is sampled in each of three of
    // them, with the tolerance of closeTo.
    EXPECT_TRUE (closeTo (shot.getPixelAt (10, 4), juce::Colour (0xfff15c4a))) << shot.getPixelAt (10, 4).toString();
    EXPECT_TRUE (closeTo (shot.getPixelAt (8, 13), juce::Colour (0xff9e5ba4))) << shot.getPixelAt (8, 13).toString();
    EXPECT_TRUE (closeTo (shot.getPixelAt (3, 10), juce::Colour (0xff64b245))) << shot.getPixelAt (3, 10).toString();
}

namespace
{
// Shows the real menu window and presses its colour item's picker once it is up.
class PressingPresenter : public MenuPresenter
{
public:
    // The base call does not return until the menu has closed, so the press must be queued before
    // it; code after the call would come too late.
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        // The menu window exists once the modal loop runs; press right away, as
        // the menu closes itself when another program takes the focus.
        juce::MessageManager::callAsync ([this] { pressWhenShown(); });
        return MenuPresenter::ShowModal (menu, options);
    }

    // In the picker's own coordinates, and to be set before ShowModal, as the queued press reads
    // it while the menu is up.
    juce::Point<int> pressAtPoint;
    bool pressed = false;

private:
    // Searches depth first, starting with the component itself, because the item sits at some
    // depth inside the menu window. Returns null if this window does not hold it.
    static PopupColorPicker* findItem (juce::Component& c)
    {
        if (auto* item = dynamic_cast<PopupColorPicker*> (&c))
            return item;

        for (auto* child : c.getChildren())
            if (auto* found = findItem (*child))
                return found;

        return nullptr;
    }

    // Looks through all desktop windows for the colour item and presses it once. If the menu is
    // not up yet, it tries again after 5 ms and leaves the message loop free to build the window
    // in between.
    void pressWhenShown()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* item = findItem (*desktop.getComponent (i)))
            {
                auto& picker = item->GetPicker();
                EXPECT_TRUE (picker.isShowing());
                EXPECT_EQ (picker.getHeight(), PopupColorPicker::itemHeight);
                // In a menu the picker is cut to a height of 100. The swatches end at y = 92 and
                // the button starts at 101, so the palette stays usable and "Random" is out of
                // reach.
                EXPECT_FALSE (picker.getLocalBounds().intersects (picker.GetRandomButton().getBounds()));
                FakeMouse (picker).click (pressAtPoint.toFloat());
                pressed = true;
                // Leaves the loop at once, since the click can close the menu and so change the
                // list of desktop windows being walked.
                return;
            }

        juce::Timer::callAfterDelay (5, [this] { pressWhenShown(); });
    }
};
} // namespace

TEST (ColorPickerTest, APopupMenuItemClosesTheMenuAndKeepsThePickForTheCaller)
{
    struct Case
    {
        juce::Point<int> at;
        juce::uint32 expected;
    };

    const Case cases[] = {
        { ColorPicker::GetSwatchCentre (2, 2), 0xfff79721 },
        { ColorPicker::GetSwatchCentre (14, 3), 0xff9f1f5f },
        { { 22, 10 }, ColorPicker::initialColour },
    };

    // A menu stays open only while the process has the keyboard focus; other
    // programs on the same display may take it, so the press comes at once.
    juce::Component window;
    window.setBounds (0, 0, 50, 50);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    // Waits up to two seconds for the focus, but goes on without it; whether the press got through
    // is checked by presenter.pressed.
    pumpMessagesUntil ([&] { return juce::Process::isForegroundProcess() && window.hasKeyboardFocus (true); }, 2000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        PressingPresenter presenter;
        presenter.pressAtPoint = c.at;

        auto owned = std::make_unique<PopupColorPicker>();
        // Takes a counted reference before ownership moves into the menu. The item therefore
        // outlives the menu's use of it, and the colour can be read after the menu has closed.
        juce::ReferenceCountedObjectPtr<PopupColorPicker> item (owned.get());
        int idealWidth = 0, idealHeight = 0;
        item->getIdealSize (idealWidth, idealHeight);
        EXPECT_EQ (idealWidth, 351);
        EXPECT_EQ (idealHeight, 100);

        juce::PopupMenu menu;
        menu.addItem (1, "Disconnect");
        menu.addSectionHeader ("Set Cable Color");
        menu.addCustomItem (7, std::move (owned));

        const auto result = presenter.ShowModal (
            menu, juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 1, 1 }));

        EXPECT_TRUE (presenter.pressed);
        // 7 is the id given to the colour item. The third case returns it as well although its
        // press hits no swatch, so the caller has to read the colour from the item.
        EXPECT_EQ (result, 7);
        EXPECT_EQ (item->GetPicker().GetColour(), c.expected);
        EXPECT_FALSE (item->GetPicker().IsRandom());
    }
}
} // namespace halden::test
