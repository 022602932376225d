// A module that deletes a control (host entry 31) from inside that control's
// own callback, as a panel that rebuilds itself when a switch changes does:
// the control leaves the registry at once, nothing reaches the module's
// object through it any more, and it is deleted once its callback has
// returned, not while a popup menu the module opened from that callback is
// still up.
//
// One case per kind of widget whose callback goes on after calling the
// module, driven by real mouse events (and, for the keyboard, by notes the
// module queues). Run under the address sanitizer, a control deleted too
// early is a use after free.

#include "core/container/OxContainer.h"
#include "core/module/MenuPresenter.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "keyboard/OxKeyboard.h"
#include "skin/SkinDescription.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/SkinFixtures.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxLabel.h"
#include "widgets/OxSwitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace halden::test;

namespace
{
/** The module's object for one control: it asks the host to delete its
    control when told of the value or text the test names, and counts every
    call that still reaches it after that (the module would have freed it).
    A label's object serves every kind: the others never call entry 52. */
class SelfDeletingControl : public ModuleLabelControl
{
public:
    SelfDeletingControl (OxHost& h, std::function<bool (double)> deletesOnValue, bool deletesOnText)
        : host (h), deletesOn (std::move (deletesOnValue)), deletesOnTextChange (deletesOnText)
    {
        std::strcpy (fields.name, "doomed");
        std::strcpy (fields.displayName, "Doomed");
    }

    void SetValue (double value, bool, bool, bool) override
    {
        called();

        if (deletesOn != nullptr && deletesOn (value))
            deleteControl();
    }

    void LabelTextChanged (const char*) override
    {
        called();

        if (deletesOnTextChange)
            deleteControl();
    }

    const char* GetValueText (void*, double) override { called(); return nullptr; }
    double GetValue() override { called(); return -1.0; }
    void MouseMove (int, int, int) override { called(); }
    void MouseExit (int) override { called(); }
    void MouseDown (int, int, int) override { called(); }
    void MouseUp (int, int, int) override { called(); }
    void PopupDown (int, int, int) override { called(); }
    void PopupUp (int, int, int) override { called(); }
    void MouseDoubleClick (int, int, int) override { called(); }
    void ControlEvent (int, double, int, int, int, void*) override { called(); }

    /** Host entry 31 on its own control, then whatever the test adds. */
    void deleteControl()
    {
        if (deleted)
            return;

        deleted = true;
        host.DeleteControl (id);

        // The callback that called the module is still on the stack.
        survivedTheCall = component != nullptr;

        if (afterDeleting != nullptr)
            afterDeleting();
    }

    void called()
    {
        if (deleted)
            ++callsAfterDeletion;
    }

    OxHost& host;
    std::function<bool (double)> deletesOn;
    bool deletesOnTextChange = false;
    std::function<void()> afterDeleting;
    juce::Component::SafePointer<juce::Component> component;
    int id = -1;
    bool deleted = false;
    bool survivedTheCall = false;
    int callsAfterDeletion = 0;
};

/** Deletes the keyboard whose note it is told of first. */
class KeyboardModule : public NeutralModule
{
public:
    void* Message (ModuleControl* control, int code, double, int, int, int, void*) override
    {
        if (code < 39 || code > 42 || control == nullptr)
            return nullptr;

        auto* doomed = static_cast<SelfDeletingControl*> (control);
        doomed->called();
        doomed->deleteControl();
        return nullptr;
    }
};

/** Answers a menu after running the message loop for a while, as the user
    takes their time; checks on the doomed control meanwhile. */
class WaitingPresenter : public MenuPresenter
{
public:
    explicit WaitingPresenter (TestMenus& menus) : answering (menus, *this) {}

    int ShowModal (const juce::PopupMenu&, const juce::PopupMenu::Options&) override
    {
        ++shown;
        pumpMessagesFor (200);

        if (whileShown != nullptr)
            whileShown();

        return 0;
    }

    std::function<void()> whileShown;
    int shown = 0;

private:
    ScopedMenuAnswers answering;
};

class ControlDeletedInItsCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (withMenus (menus));
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        core->module = &module;

        container->setBounds (0, 0, 400, 300);
        container->setVisible (true);
        container->addToDesktop (0);
    }

    void TearDown() override
    {
        container->removeFromDesktop();
        core->module = nullptr;
    }

    // A switch skin of three positions, one picture each (imported as the
    // module's resources).
    void giveThreePositions (OxSwitch& target)
    {
        juce::ValueTree resources ("resources");
        juce::ValueTree skin ("skin");
        skin.setProperty ("ID", juce::Uuid().toString(), nullptr);
        skin.setProperty ("Name", "three positions", nullptr);
        juce::ValueTree sections ("Sections");

        for (int i = 0; i < 3; ++i)
        {
            juce::Image picture (juce::Image::ARGB, 20, 20, true);
            picture.clear (picture.getBounds(), juce::Colour (0xff000000 | (juce::uint32) (0x40 * (i + 1))));
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (picture, png);

            const juce::Uuid pictureId;
            resources.appendChild (resource (pictureId, 1, png.getMemoryBlock()), nullptr);
            sections.appendChild (imageSection ("state" + juce::String (i), pictureId), nullptr);
        }

        container->ImportResources (resources);
        skin.appendChild (sections, nullptr);
        SkinDescription description;
        ASSERT_TRUE (description.LoadTree (skin));
        target.LoadImages (description);
        ASSERT_EQ (host->GetSwitchPositionCount (target.GetId()), 3);
    }

    TempHome home;
    std::shared_ptr<TestMenus> menus = std::make_shared<TestMenus>();
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    KeyboardModule module;
};

/** One kind of widget: how it is made around the doomed control object, which
    value or text change deletes it, and the mouse events that lead there. */
struct Kind
{
    const char* name;
    std::function<bool (double)> deletesOnValue;
    bool deletesOnText;
    std::function<int (OxHost&, ModuleControl&)> make;
    std::function<void (OxComponent&)> drive;
};

const juce::Point<float> centre (20.0f, 20.0f);

std::vector<Kind> kinds()
{
    const auto any = [] (double) { return true; };

    return {
        { "knob dragged", any, false,
          [] (OxHost& h, ModuleControl& c) { return h.CreateKnob (&c, 0.0, 1.0, 0.0); },
          [] (OxComponent& control)
          {
              FakeMouse mouse (*control.GetComponent());
              mouse.press (centre);
              mouse.dragTo (centre.translated (0.0f, -25.0f));
              mouse.dragTo (centre.translated (0.0f, -35.0f));
              mouse.release (centre.translated (0.0f, -35.0f));
          } },
        { "slider pressed and dragged", any, false,
          [] (OxHost& h, ModuleControl& c) { return h.CreateSlider (&c, false, 0.0, 1.0, 0.0, 0); },
          [] (OxComponent& control)
          {
              FakeMouse mouse (*control.GetComponent());
              mouse.press ({ 30.0f, 20.0f });
              mouse.dragTo ({ 60.0f, 20.0f });
              mouse.release ({ 60.0f, 20.0f });
          } },
        { "switch clicked", any, false,
          [] (OxHost& h, ModuleControl& c) { return h.CreateSwitch (&c, 0); },
          [] (OxComponent& control)
          {
              FakeMouse mouse (*control.GetComponent());
              mouse.click (centre);
          } },
        { "button pressed", [] (double value) { return value == 1.0; }, false,
          [] (OxHost& h, ModuleControl& c) { return h.CreateButton (&c); },
          [] (OxComponent& control)
          {
              FakeMouse mouse (*control.GetComponent());
              mouse.press (centre);
              mouse.release (centre);
          } },
        { "button released", [] (double value) { return value == 0.0; }, false,
          [] (OxHost& h, ModuleControl& c) { return h.CreateButton (&c); },
          [] (OxComponent& control)
          {
              FakeMouse mouse (*control.GetComponent());
              mouse.press (centre);
              mouse.release (centre);
          } },
        { "label text typed", nullptr, true,
          [] (OxHost& h, ModuleControl& c)
          {
              // Every object in this table is a label object.
              const int id = h.CreateLabel (static_cast<ModuleLabelControl*> (&c), "old");
              h.SetLabelEditable (id, true, false);
              return id;
          },
          [] (OxComponent& control)
          {
              auto* label = dynamic_cast<OxLabel*> (&control);
              ASSERT_NE (label, nullptr);
              FakeMouse mouse (*label);
              mouse.click (centre);
              auto* editor = label->getCurrentTextEditor();
              ASSERT_NE (editor, nullptr);
              editor->setText ("typed");
              label->hideEditor (false);
          } },
    };
}
} // namespace

TEST_F (ControlDeletedInItsCallbackTest, EachWidgetOutlivesTheCallbackInWhichTheModuleDeletedIt)
{
    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        SelfDeletingControl doomed (*host, kind.deletesOnValue, kind.deletesOnText);
        doomed.id = kind.make (*host, doomed);
        auto* control = container->FindControlById (doomed.id).get();
        ASSERT_NE (control, nullptr);
        control->GetComponent()->setBounds (0, 0, 100, 40);
        host->SetControlMouseForwarding (doomed.id, true);

        if (auto* asSwitch = dynamic_cast<OxSwitch*> (control))
            giveThreePositions (*asSwitch);

        juce::Component::SafePointer<juce::Component> watch (control->GetComponent());
        doomed.component = watch;
        const int controlsBefore = container->GetNumControls();

        kind.drive (*control);

        ASSERT_TRUE (doomed.deleted) << "the module was not told of the change";
        EXPECT_TRUE (doomed.survivedTheCall) << "deleted while the module was still answering it";
        EXPECT_EQ (container->FindControlById (doomed.id).get(), nullptr) << "still registered";
        EXPECT_EQ (container->GetNumControls(), controlsBefore - 1);
        ASSERT_NE (watch.getComponent(), nullptr) << "deleted inside its own callback";
        EXPECT_FALSE (watch->isVisible());
        EXPECT_EQ (watch->getParentComponent(), nullptr) << "it leaves the panel at once";

        EXPECT_TRUE (pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; })) << "never deleted";
        EXPECT_EQ (container->GetNumRetiredControls(), 0);
        EXPECT_EQ (doomed.callsAfterDeletion, 0) << "the module's object was called after it deleted the control";
    }
}

TEST_F (ControlDeletedInItsCallbackTest, AKeyboardDeletedByTheModuleWhileItDrainsAppliesAndSendsNothingMore)
{
    SelfDeletingControl doomed (*host, nullptr, false);
    doomed.id = host->CreateKeyboard (&doomed, 0);
    auto* keyboard = dynamic_cast<OxKeyboard*> (container->FindControlById (doomed.id).get());
    ASSERT_NE (keyboard, nullptr);
    keyboard->setBounds (0, 0, 300, 80);
    juce::Component::SafePointer<juce::Component> watch (keyboard);
    doomed.component = watch;

    // The first note's message deletes the keyboard; the others are never applied.
    host->KeyboardNoteOn (doomed.id, 1, 60, 1.0f);
    host->KeyboardNoteOn (doomed.id, 1, 62, 1.0f);
    host->KeyboardNoteOff (doomed.id, 1, 60, 0.0f);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return doomed.deleted; }));
    EXPECT_TRUE (doomed.survivedTheCall) << "deleted while the module was still answering its message";
    EXPECT_EQ (container->FindControlById (doomed.id).get(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; })) << "never deleted";
    EXPECT_EQ (doomed.callsAfterDeletion, 0) << "a message reached the module after it deleted the keyboard";
}

TEST_F (ControlDeletedInItsCallbackTest, AControlDeletedBeforeTheModuleOpensAMenuGoesOnlyOnceTheMenuHasClosed)
{
    WaitingPresenter presenter (*menus);
    SelfDeletingControl doomed (*host, [] (double) { return true; }, false);
    doomed.id = host->CreateKnob (&doomed, 0.0, 1.0, 0.0);
    auto* knob = container->FindControlById (doomed.id).get();
    ASSERT_NE (knob, nullptr);
    knob->GetComponent()->setBounds (0, 0, 100, 40);
    juce::Component::SafePointer<juce::Component> watch (knob->GetComponent());
    doomed.component = watch;

    // The panel rebuilds itself and asks a question by a menu, from inside the drag.
    bool aliveWhileTheMenuWasUp = false;
    presenter.whileShown = [&] { aliveWhileTheMenuWasUp = watch.getComponent() != nullptr; };
    doomed.afterDeleting = [this]
    {
        const char* const texts[] = { "Rebuild", "Keep" };
        host->ShowPopupMenu (texts, 2, -1, 0);
    };

    FakeMouse mouse (*knob->GetComponent());
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -25.0f));
    ASSERT_EQ (presenter.shown, 1);
    EXPECT_TRUE (aliveWhileTheMenuWasUp) << "deleted while the menu opened from its callback was up";
    ASSERT_NE (watch.getComponent(), nullptr);
    mouse.release (centre.translated (0.0f, -25.0f));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return watch.getComponent() == nullptr; }));
    EXPECT_EQ (doomed.callsAfterDeletion, 0);
}
