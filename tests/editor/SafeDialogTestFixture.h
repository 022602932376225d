#pragma once

// A real instance whose editor shell (700 x 450) owns the dialogs, with a
// recorder on the shell's dialog manager and, on request, the shell in a
// desktop window of its own with a focused field (for the keyboard focus).

#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/SafeDialog.h"
#include "editor/SafeDialogManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace halden::test
{
/** A listener that records what its dialogs tell it and answers as told. */
class RecordingDialogListener : public SafeDialogListener
{
public:
    struct Result
    {
        juce::String dialogId;
        int button;
        juce::var userData;
    };

    bool OnDialogClosed (const juce::String& dialogId) override
    {
        closed.add (dialogId);
        return allowClose;
    }

    bool OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData) override
    {
        results.push_back ({ dialogId, button, userData });

        if (onResult)
            onResult();

        return acceptResult;
    }

    void OnDialogOpened() override { ++opened; }

    juce::Rectangle<int> GetEditorArea() const override { return largest; }
    juce::Rectangle<int> GetContentArea() const override { return smallest; }
    bool CanResizeVertically() const override { return vertically; }
    bool CanResizeHorizontally() const override { return horizontally; }
    void OnContentResized (juce::Rectangle<int> bounds) override { resizedTo.add (bounds); }

    bool allowClose = true;
    bool acceptResult = true;
    bool vertically = true, horizontally = true;
    juce::Rectangle<int> largest { 0, 0, 32767, 32767 }, smallest { 0, 0, 0, 0 };
    std::function<void()> onResult;

    juce::StringArray closed;
    std::vector<Result> results;
    juce::Array<juce::Rectangle<int>> resizedTo;
    int opened = 0;
};

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        gui = core->GetGuiManager();
        ASSERT_NE (gui, nullptr);
        gui->setSize (700, 450);
        manager = gui->GetDialogManager();
        ASSERT_NE (manager, nullptr);
        manager->addActionListener (&recorder);
    }

    void TearDown() override
    {
        if (manager != nullptr)
            manager->removeActionListener (&recorder);

        if (gui != nullptr)
        {
            gui->removeChildComponent (&field);

            if (gui->isOnDesktop())
                gui->removeFromDesktop();
        }
    }

    /** Puts the shell on the desktop with a focused text field in it. */
    void showWithFocusedField()
    {
        field.setBounds (10, 300, 100, 24);
        gui->addAndMakeVisible (field);
        gui->setVisible (true);
        gui->addToDesktop (0);

        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            field.grabKeyboardFocus();
            return field.hasKeyboardFocus (false);
        }, 3000));
    }

    /** A key as a person types it: to the focused component, then up its parents. */
    bool type (const juce::KeyPress& key)
    {
        auto* peer = gui->getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    /** A left-button press at the first point of the editor, a drag through
        the others and the release at the last, through the shell's window
        (so JUCE picks the component under the pointer, as for a person). */
    void pressThroughWindow (std::initializer_list<juce::Point<int>> path)
    {
        auto* peer = gui->getPeer();
        ASSERT_NE (peer, nullptr);
        ASSERT_GT (path.size(), 0u);

        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        auto now = juce::Time::currentTimeMillis();
        const auto first = path.begin()->toFloat();

        peer->handleMouseEvent (mouse, first, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (mouse, first, left, 0.0f, 0.0f, now += 5);

        for (auto at : path)
            peer->handleMouseEvent (mouse, at.toFloat(), left, 0.0f, 0.0f, now += 20);

        peer->handleMouseEvent (mouse, (path.end() - 1)->toFloat(), {}, 0.0f, 0.0f, now += 20);
        pumpMessagesFor (30);
    }

    /** The action messages counted after the loop has delivered them. */
    int count (const juce::String& message)
    {
        pumpMessagesFor (50);
        int n = 0;

        for (auto& m : recorder.messages)
            n += m == message ? 1 : 0;

        return n;
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    GuiManager* gui = nullptr;
    SafeDialogManager* manager = nullptr;
    ActionRecorder recorder;
    juce::TextEditor field { "field" };
};
} // namespace halden::test
