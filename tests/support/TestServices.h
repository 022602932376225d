#pragma once

#include "core/InstanceServices.h"
#include "core/OpenLink.h"

#include <functional>
#include <memory>
#include <optional>

namespace halden::test
{
/** Answers OK/Cancel questions through answer (OK when it is empty) and
    counts them, keeping the last title and message. */
class TestPrompts : public Prompts
{
public:
    bool AskOkCancel (const juce::String& t, const juce::String& m) override
    {
        ++questions;
        title = t;
        message = m;
        return answer != nullptr ? answer (t, m) : true;
    }

    std::function<bool (const juce::String& title, const juce::String& message)> answer;
    int questions = 0;
    juce::String title, message;
};

/** Records the links it is asked to open and reports them opened; with
    native set it opens them as the product does. */
class TestLinkOpener : public LinkOpener
{
public:
    bool OpenLink (const juce::String& link) override
    {
        if (native)
            return NativeLinkOpener().OpenLink (link);

        opened.add (link);
        return true;
    }

    juce::StringArray opened;
    bool native = false;
};

/** Opens links as the product does (OpenLink's checks and argument vector),
    but hands what would be started to launcher instead of starting it. */
class LauncherLinkOpener : public LinkOpener
{
public:
    explicit LauncherLinkOpener (OpenLink::Launcher l) : launcher (std::move (l)) {}

    bool OpenLink (const juce::String& link) override { return OpenLink::Open (link, launcher); }

    OpenLink::Launcher launcher;
};

/** Services with only the menus given (the rest native). */
inline InstanceServices withMenus (std::shared_ptr<MenuPresenter> menus)
{
    InstanceServices services;
    services.menus = std::move (menus);
    return services;
}

/** An instance's menus for a test that answers them only for a while: shown
    by target while it is set (a presenter the test owns), natively
    otherwise. */
class TestMenus : public MenuPresenter
{
public:
    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override
    {
        return target != nullptr ? target->ShowModal (menu, options) : MenuPresenter::ShowModal (menu, options);
    }

    MenuPresenter* target = nullptr;
};

/** Points an instance's TestMenus at a presenter while it lives. */
class ScopedMenuAnswers
{
public:
    ScopedMenuAnswers (TestMenus& m, MenuPresenter& presenter) : menus (m), previous (m.target) { menus.target = &presenter; }
    ~ScopedMenuAnswers() { menus.target = previous; }

private:
    TestMenus& menus;
    MenuPresenter* previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedMenuAnswers)
};

/** Answers the choosers through the test's functions; without one, a cancel. */
class TestFileChoosers : public FileChoosers
{
public:
    void ChooseFileToOpen (const juce::String& title, const juce::String& pattern, const juce::File& start,
                           std::function<void (const juce::File&)> done) override
    {
        if (openFile != nullptr)
            openFile (title, pattern, start, std::move (done));
        else if (done != nullptr)
            done ({});
    }

    juce::File ChooseFolder (const juce::String&, const juce::File& start) override
    {
        return chooseFolder != nullptr ? chooseFolder (start) : juce::File();
    }

    std::function<void (const juce::String& title, const juce::String& pattern, const juce::File& start,
                        std::function<void (const juce::File&)> done)> openFile;
    std::function<juce::File (const juce::File& start)> chooseFolder;
};

/** A mouse and screen the test sets: the mouse at position, a button held
    as buttonDown says, the main display's user area; each the real one while
    it is not set. */
class TestPointer : public PointerAndScreen
{
public:
    juce::Point<int> GetMousePosition() override
    {
        return position.has_value() ? *position : NativePointerAndScreen().GetMousePosition();
    }

    bool IsMouseButtonDown() override
    {
        return buttonDown.has_value() ? *buttonDown : NativePointerAndScreen().IsMouseButtonDown();
    }

    juce::Rectangle<int> GetMainUserArea() override
    {
        return userArea.has_value() ? *userArea : NativePointerAndScreen().GetMainUserArea();
    }

    std::optional<juce::Point<int>> position;
    std::optional<bool> buttonDown;
    std::optional<juce::Rectangle<int>> userArea;
};
} // namespace halden::test
