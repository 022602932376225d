// The value widgets (knob, slider, switch) report what the user does through
// the edit listener set on them, with no editor shell behind them: a drag as
// one undo transaction and step or as the patch's modified flag, the knob's
// double-click reset with its bubble, and its value editor.

#include "core/OxPrefs.h"
#include "support/WidgetTesting.h"
#include "widgets/OxKnob.h"
#include "widgets/OxSlider.h"
#include "widgets/OxSwitch.h"
#include "widgets/ValueEditListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace halden::test;

namespace
{
// Runs value widgets without a processor instance and compares the text of what they report with
// the expected sequence. A table of factories supplies the widgets, and the fixture attaches a
// recording listener that turns each call into one string, so order and arguments are checked
// together. Faked mouse gestures drive the widgets, while the shared preferences choose which
// reports a gesture produces. Each test therefore sets its preferences and clears the log before
// the gesture, and the fixture puts the preferences back afterwards.
const juce::Point<float> centre (50.0f, 50.0f);

/** Writes down every report as a line of text. */
class RecordingEditListener : public ValueEditListener
{
public:
    void BeginEditTransaction (const juce::String& name) override { calls.add ("begin " + name); }

    void RecordEditStep (OxComponent& control, double oldValue, double newValue) override
    {
        // The drag test builds its expected text with the same juce::String (double) conversion,
        // so both sides format a value alike.
        calls.add ("step " + juce::String (oldValue) + " -> " + juce::String (newValue));
        steppedControl = &control;
    }

    void MarkPatchModified() override { calls.add ("modified"); }
    bool IsPerformingUndoRedo() const override { return false; }

    void ShowTooltipForControl (OxComponent*, bool fromMouse, int mode) override
    {
        // The cast makes the flag print as 0 or 1: fromMouse false with mode 1 ends in "0 1".
        calls.add ("bubble " + juce::String ((int) fromMouse) + " " + juce::String (mode));
    }

    void ShowControlTip (OxComponent*, bool fromMouse, int mode) override
    {
        calls.add ("tip " + juce::String ((int) fromMouse) + " " + juce::String (mode));
    }

    void EditControlValue (OxComponent*) override { calls.add ("edit"); }
    bool IsModalChooserOpen() const override { return false; }

    /** The reports in order, " | " between them. */
    juce::String Log() const { return calls.joinIntoString (" | "); }

    juce::StringArray calls;
    // Not owned, and used only to compare identity. It outlives the widget of a drag round, so it
    // is cleared before the next one.
    OxComponent* steppedControl = nullptr;
};

/** A bare widget (no instance) of each kind, 100 x 100, named "Level". */
struct WidgetKind
{
    const char* name;
    // Builds a new widget on each call, so no value or listener carries over between rounds.
    std::function<std::unique_ptr<OxValueSlider>()> make;
};

// The double-click test takes entry 0 and casts it to OxKnob, so the knob must stay first.
const WidgetKind widgetKinds[] = {
    { "knob", [] { return std::make_unique<OxKnob> (nullptr); } },
    { "slider", [] { return std::make_unique<OxSlider> (nullptr, true); } },
    { "switch", [] { return std::make_unique<OxSwitch> (nullptr); } },
};

// Saves and restores the preferences around each test, because they belong to a singleton that
// outlives the fixture.
class ValueEditListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs = OxPrefs::getInstance();
        // Filled by position, so this order must match the fields of Saved.
        saved = { prefs->KnobStyle, prefs->AddUndoForControls, prefs->DoubleClickToEdit,
                  prefs->bShowTooltipsWhenAdjustingAControl };
        // Pinned so that the stored knob style cannot influence the gestures.
        prefs->KnobStyle = 0;
    }

    void TearDown() override
    {
        prefs->KnobStyle = saved.knobStyle;
        prefs->AddUndoForControls = saved.undo;
        prefs->DoubleClickToEdit = saved.doubleClickToEdit;
        prefs->bShowTooltipsWhenAdjustingAControl = saved.tooltips;
    }

    std::unique_ptr<OxValueSlider> make (const WidgetKind& kind)
    {
        auto widget = kind.make();
        // With this size, centre (50, 50) is the middle of the widget.
        widget->setBounds (0, 0, 100, 100);
        // The name ends up in the transaction title, which the tests expect as "Set Level".
        widget->SetDisplayName ("Level");
        widget->SetEditListener (&listener);
        return widget;
    }

    OxPrefs* prefs = nullptr;
    RecordingEditListener listener;

    struct Saved
    {
        int knobStyle;
        bool undo, doubleClickToEdit, tooltips;
    } saved {};
};
} // namespace

TEST_F (ValueEditListenerTest, ADragIsOneUndoStepOrMarksThePatchModified)
{
    for (const auto& kind : widgetKinds)
    {
        for (const bool undo : { true, false })
        {
            SCOPED_TRACE (juce::String (kind.name) + (undo ? ", undo steps" : ", no undo steps"));
            prefs->AddUndoForControls = undo;
            listener.calls.clear();
            listener.steppedControl = nullptr;

            auto widget = make (kind);
            const auto start = widget->getValue();

            FakeMouse mouse (*widget);
            mouse.press (centre);
            mouse.dragTo (centre.translated (0.0f, -10.0f));
            // A second move in the same gesture: the log must still hold a single step from start
            // to end, or a single "modified", not one per move.
            mouse.dragTo (centre.translated (0.0f, -20.0f));
            mouse.release (centre.translated (0.0f, -20.0f));

            const auto end = widget->getValue();
            ASSERT_NE (end, start) << "the drag moved the widget";

            if (undo)
            {
                EXPECT_EQ (listener.Log(), "begin Set Level | step " + juce::String (start) + " -> " + juce::String (end));
                EXPECT_EQ (listener.steppedControl, widget.get());
            }
            else
            {
                EXPECT_EQ (listener.Log(), "modified");
            }

            // Taken back: a bare widget has nowhere to report to.
            widget->SetEditListener (nullptr);
            EXPECT_EQ (widget->GetEditListener(), nullptr);
        }
    }
}

TEST_F (ValueEditListenerTest, TheKnobsDoubleClickResetsWithItsBubbleOrOpensTheValueEditor)
{
    prefs->AddUndoForControls = true;
    prefs->bShowTooltipsWhenAdjustingAControl = true;

    auto knob = make (widgetKinds[0]);
    auto& asKnob = static_cast<OxKnob&> (*knob);
    // The third argument, 0.25, is the value the double-click is expected to restore.
    ASSERT_TRUE (asKnob.SetRange (0.0, 1.0, 0.25, false, 0));
    // Starts away from 0.25 so that a reset is visible, and without notifying the slider's
    // listeners.
    knob->setValue (0.75, juce::dontSendNotification);

    FakeMouse mouse (*knob);

    prefs->DoubleClickToEdit = false;
    listener.calls.clear();
    mouse.doubleClick (centre);

    // Each of the two clicks before it begins a drag that changes nothing.
    EXPECT_EQ (knob->getValue(), 0.25);
    // Only the end is compared, since the preceding clicks log entries of their own. The tip comes
    // before the transaction, and the step runs from 0.75 to 0.25.
    EXPECT_TRUE (listener.Log().endsWith ("tip 0 1 | begin Set Level | step 0.75 -> 0.25")) << listener.Log();

    prefs->DoubleClickToEdit = true;
    // The reset above left the knob at 0.25; back at 0.75, an unwanted second reset would show.
    knob->setValue (0.75, juce::dontSendNotification);
    listener.calls.clear();
    mouse.doubleClick (centre);

    EXPECT_EQ (knob->getValue(), 0.75) << "the editor, not a reset";
    // The listener only logs the edit request, so the value stays put and no step follows.
    EXPECT_TRUE (listener.Log().endsWith ("begin Set Level | edit")) << listener.Log();
}
