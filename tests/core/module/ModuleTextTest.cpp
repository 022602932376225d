// Texts a module hands to the framework as zero-terminated char*: each entry
// and control text comes out as well-formed text, whatever bytes the module
// passed, and no byte past the text's end is read.

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/module/MenuPresenter.h"
#include "core/module/OxHost.h"
#include "core/module/OxResources.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/LogCapture.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestServices.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace halden::test;

namespace
{
// Latin-1 "à" then a space: JUCE's fromUTF8 (const char*) counted this as
// shorter than its bytes and wrote past its allocation.
const char* const latin1Text = "caf\xe0 au lait";
const std::string expectedText = "caf\xef\xbf\xbd au lait";

// An overlong zero, which JUCE decodes as the end of the text.
const char* const overlongText = "\xc0\x80" "after";
const std::string expectedOverlong = "\xef\xbf\xbd\xef\xbf\xbd" "after";

std::string bytesOf (const juce::String& s)
{
    return std::string (s.toRawUTF8());
}

bool wellFormed (const juce::String& s)
{
    return Utf8Text::IsValid (s.toRawUTF8(), std::strlen (s.toRawUTF8()));
}

/** Records the instance's menus shown while it lives instead of showing them. */
class RecordingPresenter : public MenuPresenter
{
public:
    explicit RecordingPresenter (TestMenus& menus) : answering (menus, *this) {}

    int ShowModal (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            texts.add (it.getItem().text);

        return 0;
    }

    juce::StringArray texts;

private:
    ScopedMenuAnswers answering;
};

/** A module control whose value text is a module text. */
class TextModuleControl : public RecordingModuleControl
{
public:
    const char* GetValueText (void*, double) override { return text; }
    const char* text = latin1Text;
};

/** A module whose control text is a module text. */
class TextModule final : public NeutralModule
{
public:
    const char* GetControlText (ModuleControl*) override { return overlongText; }
};

class ModuleTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (withMenus (menus));
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        gui = core->GetGuiManager();
        container = core->GetContainer();
        ASSERT_NE (gui, nullptr);
    }

    void TearDown() override
    {
        if (core != nullptr)
            core->module = nullptr;
    }

    TempHome home;
    std::shared_ptr<TestMenus> menus = std::make_shared<TestMenus>();
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    GuiManager* gui = nullptr;
    OxContainer* container = nullptr;
};
} // namespace

TEST_F (ModuleTextTest, StoreKeysFromTheModuleAreWellFormed)
{
    const unsigned char bytes[] = { 1, 2, 3 };

    host->SetVarProperty (latin1Text, "value");
    host->SetBinaryProperty (overlongText, bytes, 3);

    const auto store = container->GetPluginProperties();
    ASSERT_EQ (store.getNumProperties(), 2);

    for (int i = 0; i < store.getNumProperties(); ++i)
        EXPECT_TRUE (wellFormed (store.getPropertyName (i).toString())) << i;

    EXPECT_EQ (bytesOf (store.getPropertyName (0).toString()), expectedText);
    EXPECT_EQ (bytesOf (store.getPropertyName (1).toString()), expectedOverlong);

    // The same bytes find the same keys through every entry.
    EXPECT_TRUE (host->HasProperty (latin1Text));
    EXPECT_EQ (host->GetVarProperty (latin1Text).toString(), "value");
    EXPECT_EQ (host->GetBinaryPropertySize (overlongText), 3);
    unsigned char copy[3] = {};
    EXPECT_TRUE (host->GetBinaryProperty (overlongText, copy));
    EXPECT_EQ (copy[2], 3);
    EXPECT_TRUE (host->RemoveProperty (latin1Text));
    EXPECT_FALSE (host->HasProperty (latin1Text));
}

TEST_F (ModuleTextTest, LogLinesDialogsMenusAndUndoNamesFromTheModuleAreWellFormed)
{
    {
        LogCapture log;
        host->Query (3, 0, 0, 0, 0, 0, 0, latin1Text);
        OxResources resources (host);
        resources.WriteToLog (overlongText);

        // Other threads (the preset scanner) may log meanwhile: the two
        // lines are looked for, in their order.
        int textLine = -1, overlongLine = -1;
        const auto lines = log.snapshot();

        for (int i = 0; i < lines.size(); ++i)
        {
            if (bytesOf (lines[i]) == expectedText && textLine < 0)
                textLine = i;
            else if (bytesOf (lines[i]) == expectedOverlong && overlongLine < 0)
                overlongLine = i;
        }

        EXPECT_GE (textLine, 0) << lines.joinIntoString ("\n");
        EXPECT_GT (overlongLine, textLine) << lines.joinIntoString ("\n");
    }

    {
        LogCapture log;
        host->ShowMessage (1, latin1Text, overlongText);
        host->AskQuestion (overlongText, latin1Text, latin1Text);

        const auto title = juce::String (juce::CharPointer_UTF8 (expectedText.c_str()));
        const auto overlong = juce::String (juce::CharPointer_UTF8 (expectedOverlong.c_str()));
        EXPECT_TRUE (log.snapshot().contains ("MsgDlg: " + title + ". Body => " + overlong)) << log.snapshot().joinIntoString ("\n");
        EXPECT_TRUE (log.snapshot().contains ("MsgDlg: " + title + ". Body => " + title)) << log.snapshot().joinIntoString ("\n");
    }

    {
        RecordingPresenter presenter (*menus);
        const char* const items[] = { latin1Text, overlongText, "{{\xf0 sub}}item" };
        host->ShowPopupMenu (items, 3, -1, 0);

        for (const auto& text : presenter.texts)
            EXPECT_TRUE (wellFormed (text)) << text;

        EXPECT_TRUE (presenter.texts.contains (juce::String (juce::CharPointer_UTF8 (expectedText.c_str()))));
        EXPECT_TRUE (presenter.texts.contains (juce::String (juce::CharPointer_UTF8 (expectedOverlong.c_str()))));
    }

    EXPECT_TRUE (host->PushValueUndo (overlongText, latin1Text, 0.0, 1.0));
    EXPECT_EQ (bytesOf (gui->undoTransactionName), expectedText);

    // Names looked up in tables find nothing, safely.
    host->ApplyLookupString (latin1Text);
}

TEST_F (ModuleTextTest, ControlTextsFromTheModuleAreWellFormed)
{
    TextModuleControl moduleControl;
    auto* control = new TestControl (core);
    control->SetModuleControl (&moduleControl);
    control->moduleText = true;
    container->AddControl (control);

    EXPECT_EQ (bytesOf (control->GetValueText()), expectedText);

    TextModule module;
    core->module = &module;
    container->RefreshControlTexts();
    EXPECT_EQ (bytesOf (control->GetModuleTextValue()), expectedOverlong);

    host->SetControlSkin (control->GetId(), latin1Text);
    core->module = nullptr;
}
