#pragma once

// An instance running the demo engine with its editor open, for the tests of
// the settings panel and its pages.
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/OxPreferencePanel.h"
#include "editor/SafeDialog.h"
#include "editor/SafeMsgDialog.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace halden::test
{
/** The value a key has in the settings file on disk ("" when missing). */
inline juce::String storedSetting (const TempHome& home, const juce::String& key)
{
    if (auto xml = juce::parseXML (home.getSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}

class PreferencePanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedFeatures = OxPrefs::getInstance()->features;
    }

    void TearDown() override
    {
        ownPanel.reset();

        if (processor != nullptr)
        {
            juce::AudioProcessorEditor* open = editor;
            closeEditor (*processor, open);
        }

        processor.reset();
        standalone.reset();
        OxPrefs::getInstance()->features = savedFeatures;
        resetProcessSingletons();
    }

    /** Starts the instance (with the demo engine unless told otherwise) and opens its editor. */
    void start (bool withEngine = true)
    {
        if (withEngine)
            installModuleFile (home, demoModuleFile());

        InstanceServices services;
        services.files = files;
        processor = makeProcessor (services, standalone != nullptr ? juce::AudioProcessor::wrapperType_Standalone
                                                                   : juce::AudioProcessor::wrapperType_VST3);
        ASSERT_NE (processor, nullptr);

        if (withEngine)
        {
            ASSERT_TRUE (core()->HasModule()) << "the demo engine did not load";
        }

        editor = processor->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
    }

    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    OxPreferencePanel* panel() const { return ownPanel != nullptr ? ownPanel.get() : gui()->GetPreferencePanel(); }

    /** A panel of this instance built now, after the test changed the
        product features (the shell's own was built at its start). */
    OxPreferencePanel& rebuildPanel()
    {
        ownPanel.reset();
        ownPanel = std::make_unique<OxPreferencePanel> (*core());
        return *ownPanel;
    }
    OxPrefs* prefs() const { return OxPrefs::getInstance(); }

    /** Opens the panel as the toolbar's settings item does. */
    OxPreferencePanel& showPanel()
    {
        if (ownPanel != nullptr)
            ownPanel->Show();
        else
            gui()->ShowPreferences();

        return *panel();
    }

    /** Presses the dialog's close button. */
    void closePanel()
    {
        auto* dialog = panel()->GetDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->buttonClicked (dialog->GetCloseButton());
    }

    template <typename Page>
    Page* currentPage() const
    {
        return dynamic_cast<Page*> (panel()->GetCurrentPageComponent());
    }

    /** The page buttons' names, in order. */
    juce::StringArray pageButtons() const
    {
        juce::StringArray names;

        for (auto* child : panel()->getChildren())
            if (dynamic_cast<juce::DrawableButton*> (child) != nullptr)
                names.add (child->getName());

        return names;
    }

    /** The dialog id and title of the shell's message box while it shows, else empty. */
    juce::String shownBox() const
    {
        auto* box = gui()->GetMessageBox();

        if (box == nullptr || ! box->IsShowing())
            return {};

        return box->GetFrame()->GetDialogId() + ": " + box->GetFrame()->GetTitle();
    }

    juce::String shownBoxBody() const
    {
        auto* box = gui()->GetMessageBox();
        return box != nullptr && box->IsShowing() ? box->GetBodyLabel().getText() : juce::String();
    }

    /** Closes the shell's message box when it shows. */
    void dismissBox()
    {
        auto* box = gui()->GetMessageBox();

        if (box != nullptr && box->IsShowing())
            box->GetFrame()->Close();
    }

    TempHome home;
    std::unique_ptr<ScopedStandaloneProgram> standalone;
    std::shared_ptr<TestFileChoosers> files = std::make_shared<TestFileChoosers>(); // the folder chooser answers here
    std::unique_ptr<OxpluginAudioProcessor> processor;
    juce::AudioProcessorEditor* editor = nullptr;
    std::unique_ptr<OxPreferencePanel> ownPanel;
    OxPrefs::ProductFeatures savedFeatures;
};
} // namespace halden::test
