#pragma once

// What the label and number-editor tests share: a module control object
// that also records the label's text entries (52 and 50), and a fixture with
// a real processor whose labels are made through the host object.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/WidgetTesting.h"
#include "widgets/OxLabel.h"

#include <gtest/gtest.h>

#include <vector>

namespace halden::test
{
/** Records the texts a label sends: entry 52 with the text field, then
    entry 50 with the text event, the field again and zeros. */
class TextModuleControl : public RecordingModuleControl
{
public:
    using RecordingModuleControl::RecordingModuleControl;

    void LabelTextChanged (const char* text) override
    {
        const juce::ScopedLock sl (textLock);
        texts.add (juce::String::fromUTF8 (text));
        textPointers.push_back (text);
        entries.push_back (52);
    }

    void ControlEvent (int code, double value, int a, int b, int c, void* data) override
    {
        const juce::ScopedLock sl (textLock);
        entries.push_back (50);
        eventsWellFormed = eventsWellFormed && code == OxLabel::textChangedEvent && value == 0.0 && a == 0 && b == 0 && c == 0
                        && data == fields.text;
    }

    /** The texts of entry 52, each of which must have been followed by its entry 50. */
    juce::StringArray Texts() const
    {
        const juce::ScopedLock sl (textLock);
        return texts;
    }

    bool EntriesPaired() const
    {
        const juce::ScopedLock sl (textLock);

        if (entries.size() != (size_t) texts.size() * 2)
            return false;

        for (size_t i = 0; i < entries.size(); i += 2)
            if (entries[i] != 52 || entries[i + 1] != 50 || textPointers[i / 2] != fields.text)
                return false;

        return eventsWellFormed;
    }

    void ClearTexts()
    {
        const juce::ScopedLock sl (textLock);
        texts.clear();
        textPointers.clear();
        entries.clear();
    }

private:
    juce::CriticalSection textLock;
    juce::StringArray texts;
    std::vector<const char*> textPointers;
    std::vector<int> entries;
    bool eventsWellFormed = true;
};

class LabelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        prefs = OxPrefs::getInstance();
        gui->GetUpdateQueue().stopTimer(); // drained by hand
        savedWheel = prefs->bMouseWheelingOverControlsAdjustsValue;
    }

    void TearDown() override
    {
        if (gui->isOnDesktop())
            gui->removeFromDesktop();

        prefs->bMouseWheelingOverControlsAdjustsValue = savedWheel;
    }

    /** Shows the editor shell in a window of its own (JUCE's single-click
        editing asks whether the release lies on screen inside the label). */
    void showShell()
    {
        gui->setBounds (0, 0, 800, 600);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui->setVisible (true);
    }

    OxLabel* labelWithId (int id) { return dynamic_cast<OxLabel*> (container->FindControlById (id).get()); }

    /** A label made through entry 75, 100 x 40 at the container's origin. */
    OxLabel* makeLabel (const char* text = "")
    {
        labelId = host->CreateLabel (&module, text);
        auto* label = labelWithId (labelId);

        if (label != nullptr)
            label->setBounds (0, 0, 100, 40);

        return label;
    }

    /** A number label (entry 85) with a range (entry 86) and a step (entry 87). */
    OxLabel* makeNumberLabel (int min, int max, int step, const char* text)
    {
        auto* label = makeLabel (text);

        if (label != nullptr)
        {
            host->SetLabelNumberEditing (labelId, true);
            host->SetLabelNumberRange (labelId, min, max);
            host->SetLabelNumberStep (labelId, step);
            module.ClearTexts();
        }

        return label;
    }

    TempHome home;
    TextModuleControl module { "amount", "Amount" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    OxPrefs* prefs = nullptr;
    bool savedWheel = false;
    int labelId = -1;
};
} // namespace halden::test
