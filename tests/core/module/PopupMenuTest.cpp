// The module's popup menu (host entry 229): the text codes, the built JUCE
// menu, the returned index, placement, and the thread check.

#include "core/container/OxContainer.h"
#include "core/module/MenuPresenter.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
//==============================================================================
/** Answers an instance's menus without a person: records the menu and its
    target area and returns the id its answer function picks. */
class FakePresenter : public MenuPresenter
{
public:
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        ++shown;
        lastMenu = menu;
        lastTarget = options.getTargetScreenArea();
        return answer (menu);
    }

    std::function<int (const juce::PopupMenu&)> answer = [] (const juce::PopupMenu&) { return 0; };
    int shown = 0;
    juce::PopupMenu lastMenu;
    juce::Rectangle<int> lastTarget { -1, -1, -1, -1 };
};

// The menu's structure as text: "text#id", then "*" when ticked and "-" when
// disabled; "|" a separator; "Name{...}" a submenu (with the same marks).
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String part;

        if (item.isSeparator)
            part = "|";
        else if (item.subMenu != nullptr)
            part = item.text + (item.isTicked ? "*" : "") + (item.isEnabled ? "" : "-")
                   + "{" + describe (*item.subMenu) + "}";
        else
            part = item.text + "#" + juce::String (item.itemID) + (item.isTicked ? "*" : "")
                   + (item.isEnabled ? "" : "-");

        parts.add (part);
    }

    return parts.joinIntoString (", ");
}

// The id of the first item with that text, searching submenus too; 0 if none.
int idOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu == nullptr)
            return it.getItem().itemID;

    return 0;
}

// Calls entry 229 with the texts (a null entry in the list stays null).
int showMenu (OxHost& host, const std::vector<const char*>& texts, int tickedIndex = -1, int controlId = 0)
{
    return host.ShowPopupMenu (texts.data(), (int) texts.size(), tickedIndex, controlId);
}

class PopupMenuTest : public ::testing::Test
{
protected:
    TempHome home;
    std::shared_ptr<FakePresenter> menus = std::make_shared<FakePresenter>();
    FakePresenter& presenter = *menus;
    std::unique_ptr<OxpluginAudioProcessor> processor = makeProcessor (withMenus (menus));
    OxHost host { processor->GetCore() };
};
} // namespace

//==============================================================================
TEST_F (PopupMenuTest, TextCodesBuildTheMenu)
{
    struct Case
    {
        std::vector<const char*> texts;
        int tickedIndex;
        const char* expected;
    };

    const Case cases[] = {
        { { "{{Osc}}Saw", "{{Osc}}Square{ticked}", "{sep}", "Reset{disabled}" }, -1,
          "Osc*{Saw#1, Square#2*}, |, Reset#4-" },
        { { "{skip}", "Next" }, -1, "Next#2" },
        { { "a", "b" }, 1, "a#1, b#2*" },
        { { "a", "b" }, 5, "a#1, b#2" },
        { { "a", "{sep}", "b" }, 1, "a#1, |, b#3" },
        { { "a", "{sep}{ticked}" }, -1, "a#1, |" },
        // Nested paths, and submenus reused by later texts; a tick marks the whole path.
        { { "{{A}}{{B}}x", "{{A}}y", "{{C}}w", "{{A}}{{B}}z{ticked}" }, -1,
          "A*{B*{x#1, z#4*}, y#2}, C{w#3}" },
        { { "{{A}}x", "{{A}}y" }, 0, "A*{x#1*, y#2}" },
        // A separator after a path goes inside that submenu; a bare one into the root.
        { { "{{A}}one", "{{A}}{sep}", "{{A}}two", "{sep}", "root" }, -1,
          "A{one#1, |, two#3}, |, root#5" },
        { { "{{A}}x", "{{A}}{sep}", "{{A}}y" }, 1, "A{x#1, |, y#3}" },
        // Codes anywhere in the text, every occurrence, matched case-sensitively.
        { { "Lo{ticked}ud{disabled}{ticked}", "{TICKED}x", "pre{{A}}post" }, -1,
          "Loud#1*-, {TICKED}x#2, A{post#3}" },
        // A path needs a "}}" after its "{{".
        { { "{{A x", "b}}{{B}}c" }, -1, "{{A x#1, B{c#2}" },
        { { "a", nullptr, "c" }, -1, "a#1, c#3" },
    };

    for (const auto& c : cases)
    {
        const auto first = juce::String (c.texts.front() != nullptr ? c.texts.front() : "(null)");
        EXPECT_EQ (showMenu (host, c.texts, c.tickedIndex), -1) << first;
        EXPECT_EQ (describe (presenter.lastMenu), juce::String (c.expected)) << first;
    }

    EXPECT_EQ (presenter.shown, (int) std::size (cases));
}

TEST_F (PopupMenuTest, TheChosenItemGivesTheIndexOfItsText)
{
    const std::vector<const char*> texts { "{{Osc}}Saw", "{{Osc}}Square{ticked}", "{sep}", "Reset{disabled}" };

    struct Case
    {
        const char* chosen;
        int expected;
    };

    for (const auto& c : { Case { "Saw", 0 }, Case { "Square", 1 }, Case { "Reset", 3 } })
    {
        presenter.answer = [&] (const juce::PopupMenu& menu) { return idOf (menu, c.chosen); };
        EXPECT_EQ (showMenu (host, texts), c.expected) << c.chosen;
    }

    // "{skip}" uses up its index: the text after it answers 1, not 0.
    presenter.answer = [] (const juce::PopupMenu& menu) { return idOf (menu, "Next"); };
    EXPECT_EQ (showMenu (host, { "{skip}", "Next" }), 1);
}

TEST_F (PopupMenuTest, DismissingOrAnUnknownIdAnswersMinusOne)
{
    for (int answer : { 0, 5, -3 })
    {
        presenter.answer = [answer] (const juce::PopupMenu&) { return answer; };
        EXPECT_EQ (showMenu (host, { "a", "b", "c", "d" }), -1) << answer;
    }

    presenter.answer = [] (const juce::PopupMenu&) { return 1; };
    EXPECT_EQ (host.ShowPopupMenu (nullptr, 3, -1, 0), -1) << "no texts: nothing to choose";
    EXPECT_TRUE (describe (presenter.lastMenu).isEmpty());
}

TEST_F (PopupMenuTest, OffTheMessageThreadNothingIsShown)
{
    presenter.answer = [] (const juce::PopupMenu&) { return 1; };
    int result = 0;

    std::thread caller ([&] { result = showMenu (host, { "a", "b" }); });
    caller.join();

    EXPECT_EQ (result, -1);
    EXPECT_EQ (presenter.shown, 0);
}

TEST_F (PopupMenuTest, WithoutAControlTheMenuOpensAtTheMouse)
{
    for (int controlId : { 0, 12345 })
    {
        showMenu (host, { "a" }, -1, controlId);
        EXPECT_EQ (presenter.lastTarget, juce::Rectangle<int>().withPosition (juce::Desktop::getMousePosition()))
            << controlId;
    }
}

//==============================================================================
// Placement on a real instance: the centre of the control on screen, through
// the container's zoom.
TEST (PopupMenuPlacement, TheMenuOpensAtTheCentreOfTheControl)
{
    TempHome home;
    const auto presenter = std::make_shared<FakePresenter>();
    auto processor = makeProcessor (withMenus (presenter));
    auto* core = processor->GetCore();
    auto* container = core->GetContainer();
    auto* gui = core->GetGuiManager();
    ASSERT_NE (container, nullptr);

    auto* control = new TestControl (core);
    control->SetId (7);
    container->AddControl (control);
    container->addAndMakeVisible (control);
    control->setBounds (100, 50, 40, 20);

    OxHost host (core);

    for (float scale : { 1.0f, 2.0f })
    {
        container->setTransform (juce::AffineTransform::scale (scale));

        showMenu (host, { "a" }, -1, 7);

        const auto centreInContainer = container->getPosition() + juce::Point<int> (100 + 20, 50 + 10);
        const auto expected = gui->getScreenPosition() + centreInContainer * scale;
        EXPECT_EQ (presenter->lastTarget, juce::Rectangle<int>().withPosition (expected)) << scale;
    }

    container->setTransform ({});
}

//==============================================================================
// JUCE's own menu window, shown in its modal loop and driven by keys.
TEST (PopupMenuWindow, TheDefaultPresenterShowsAMenuAndWaitsForIt)
{
    TempHome home;
    OxHost host (nullptr);

    // The editor window the module's menu opens over. JUCE closes a menu at
    // once while none of the program's windows has the focus.
    juce::Component editorWindow;
    editorWindow.setBounds (0, 0, 300, 200);
    editorWindow.setWantsKeyboardFocus (true);
    editorWindow.addToDesktop (0);
    editorWindow.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        editorWindow.grabKeyboardFocus();
        return editorWindow.hasKeyboardFocus (false) && juce::Process::isForegroundProcess();
    }, 3000));

    const int componentsBefore = juce::Desktop::getInstance().getNumComponents();

    struct Case
    {
        std::vector<juce::KeyPress> keys;
        int expected;
    };

    const Case cases[] = {
        { {}, -1 },  // dismissed
        { { juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::downKey),
            juce::KeyPress (juce::KeyPress::returnKey) }, 2 },
    };

    for (const auto& c : cases)
    {
        auto windowShown = std::make_shared<bool> (false);
        const auto keys = c.keys;

        // Looks every 50 ms (for up to 5 s) until the menu's window is there,
        // then presses the keys or dismisses it.
        auto act = std::make_shared<std::function<void (int)>>();
        *act = [windowShown, keys, componentsBefore, weakAct = std::weak_ptr<std::function<void (int)>> (act)] (int triesLeft)
        {
            auto& desktop = juce::Desktop::getInstance();
            *windowShown = desktop.getNumComponents() > componentsBefore;

            if (! *windowShown && triesLeft > 0)
            {
                if (auto again = weakAct.lock())
                    juce::Timer::callAfterDelay (50, [again, triesLeft] { (*again) (triesLeft - 1); });

                return;
            }

            if (keys.empty() || ! *windowShown)
            {
                juce::PopupMenu::dismissAllActiveMenus();
                return;
            }

            auto* window = desktop.getComponent (desktop.getNumComponents() - 1);

            for (const auto& key : keys)
                window->keyPressed (key);
        };

        juce::Timer::callAfterDelay (50, [act] { (*act) (100); });

        EXPECT_EQ (showMenu (host, { "{skip}", "First", "Second" }), c.expected);
        EXPECT_TRUE (*windowShown);
        pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == componentsBefore; }, 2000);
    }
}
