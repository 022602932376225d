// Value bubbles of an editor running the demo engine: the tooltip
// preferences in front of them, their text, their life after the value
// settles, the hover rule, and the inline value editor with what a typed
// value does to the engine, the undo history and the modified flag.
//
// The message loop is pumped; the mouse position the bubbles read is the
// test's own.
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/ModifiedTooltipWindow.h"
#include "editor/OxToolTip.h"
#include "editor/OxToolTipManager.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/TestServices.h"
#include "widgets/OxComponent.h"

#include <gtest/gtest.h>

#include <functional>

using namespace halden::test;

namespace
{
/** A mouse event that happened on the component (as a listener receives it). */
juce::MouseEvent eventOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, {}, now, 1, false);
}

class ValueTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installModuleFile (home, demoModuleFile());
        InstanceServices services;
        services.pointer = pointer;
        processor = makeProcessor (services);
        ASSERT_NE (processor, nullptr);
        ASSERT_TRUE (core()->HasModule()) << "the demo engine did not load";

        prefs = OxPrefs::getInstance();
        saved = *prefs;

        // On screen, as an open editor shows it.
        gui()->setBounds (0, 0, 900, 600);
        gui()->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui()->setVisible (true);
    }

    void TearDown() override
    {
        prefs->bShowTooltipsOnMouseDown = saved.bShowTooltipsOnMouseDown;
        prefs->bShowTooltipsWhenAdjustingAControl = saved.bShowTooltipsWhenAdjustingAControl;
        prefs->AddUndoForControls = saved.AddUndoForControls;
        prefs->tooltipDelayMils = saved.tooltipDelayMils;

        if (gui()->isOnDesktop())
            gui()->removeFromDesktop();

        processor.reset();
        resetProcessSingletons();
    }

    struct SavedPrefs
    {
        SavedPrefs() = default;
        SavedPrefs (const OxPrefs& p)
            : bShowTooltipsOnMouseDown (p.bShowTooltipsOnMouseDown),
              bShowTooltipsWhenAdjustingAControl (p.bShowTooltipsWhenAdjustingAControl),
              AddUndoForControls (p.AddUndoForControls),
              tooltipDelayMils (p.tooltipDelayMils)
        {
        }

        bool bShowTooltipsOnMouseDown = true, bShowTooltipsWhenAdjustingAControl = false, AddUndoForControls = true;
        int tooltipDelayMils = 700;
    };

    OxCore* core() const { return processor->GetCore(); }
    GuiManager* gui() const { return core()->GetGuiManager(); }
    OxToolTipManager& tips() const { return gui()->GetTooltipManager(); }

    OxComponent* control (const char* name) const
    {
        auto* c = core()->GetContainer()->FindControlByName (name).get();
        EXPECT_NE (c, nullptr) << name;
        return c;
    }

    /** The bubble of a control, active and showing its text. */
    OxToolTip* shownTip (OxComponent* c) const
    {
        auto* tip = tips().FindTipFor (c);
        return tip != nullptr && tip->IsActive() && tip->GetShownText().isNotEmpty() && tip->isVisible()
                   && tip->getParentComponent() == gui()
                   ? tip
                   : nullptr;
    }

    bool waitForShownTip (OxComponent* c, int timeoutMs = 2000) const
    {
        return pumpMessagesUntil ([&] { return shownTip (c) != nullptr; }, timeoutMs);
    }

    /** The engine's sound as its state says. */
    DemoSound engineSound() const
    {
        DemoSound sound;
        EXPECT_TRUE (readSoundBlob (moduleSound (*processor), sound));
        return sound;
    }

    /** Opens the inline editor on the control, types the text and presses
        the key; the message loop runs until the editor has closed. */
    void typeIntoBubble (OxComponent* c, const juce::String& text, const juce::KeyPress& key)
    {
        gui()->EditControlValue (c);
        auto* tip = tips().FindTipFor (c);
        ASSERT_NE (tip, nullptr);
        auto* label = tip->GetEditorLabel();
        ASSERT_NE (label, nullptr);
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "the editor is not open";

        // What the editor's Return and Escape keys call, at once (a window
        // of another test taking the focus meanwhile would commit the text).
        editor->setText (text, true);

        if (key == juce::KeyPress (juce::KeyPress::escapeKey))
            label->hideEditor (true); // what Escape does: the typed text is dropped
        else
            label->textEditorReturnKeyPressed (*editor);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tip->IsEditing(); }));
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxPrefs* prefs = nullptr;
    SavedPrefs saved;
    // The mouse the bubbles read: where the test puts it, no button held.
    std::shared_ptr<TestPointer> pointer = [] {
        auto p = std::make_shared<TestPointer>();
        p->position = juce::Point<int> (400, 300);
        p->buttonDown = false;
        return p;
    }();
    juce::Point<int>& mouse = *pointer->position;
};

//==============================================================================
TEST_F (ValueTipTest, ThePreferencesDecideWhichReportsAndHoversShowABubble)
{
    struct Row
    {
        bool onMouseDown, whenAdjusting;
        bool mouseReportShows, otherReportShows, hoverArmed;
    };

    const Row rows[] = {
        { true, false, true, false, true },
        { false, true, false, true, true },
        { true, true, true, true, true },
        { false, false, false, false, false },
    };

    auto* cutoff = control ("cutoff");
    ASSERT_NE (cutoff, nullptr);
    ModifiedTooltipWindow window;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("on mouse down ") + (row.onMouseDown ? "on" : "off") + ", when adjusting "
                      + (row.whenAdjusting ? "on" : "off"));
        prefs->bShowTooltipsOnMouseDown = row.onMouseDown;
        prefs->bShowTooltipsWhenAdjustingAControl = row.whenAdjusting;

        tips().Clear();
        gui()->ShowTooltipForControl (cutoff, true, 0);
        EXPECT_EQ (waitForShownTip (cutoff, row.mouseReportShows ? 2000 : 300), row.mouseReportShows);

        tips().Clear();
        gui()->ShowTooltipForControl (cutoff, false, 0);
        EXPECT_EQ (waitForShownTip (cutoff, row.otherReportShows ? 2000 : 300), row.otherReportShows);

        // A hover over the knob arms the hover timer and shows no ordinary tooltip.
        tips().Clear();
        tips().RequestHoverTip (nullptr);
        EXPECT_EQ (window.getTipFor (*cutoff->GetComponent()), juce::String());
        EXPECT_EQ (tips().GetHoverControl() == cutoff, row.hoverArmed);
        tips().RequestHoverTip (nullptr);
    }

    // The control container itself never asks for a bubble.
    tips().RequestHoverTip (nullptr);
    window.getTipFor (*core()->GetContainer());
    EXPECT_EQ (tips().GetHoverControl(), nullptr);

    // Other components keep their ordinary tooltips.
    juce::TextButton plain ("plain");
    plain.setTooltip ("An ordinary tooltip");
    gui()->addAndMakeVisible (plain);
    EXPECT_EQ (window.getTipFor (plain), juce::TooltipWindow().getTipFor (plain));
    EXPECT_EQ (tips().GetHoverControl(), nullptr);
    EXPECT_EQ (window.getName(), "tooltip");
}

TEST_F (ValueTipTest, TheBubbleShowsNameAndValueInTwoLinesOrTheValueAloneInOne)
{
    EXPECT_EQ (OxToolTip::BubbleText ("Cutoff", "4.0 kHz"), "Cutoff \n4.0 kHz");
    EXPECT_EQ (OxToolTip::BubbleText ("", "4.0 kHz"), "4.0 kHz");

    struct Row
    {
        const char* control;
        juce::String displayName;
        int lines;
    };

    const Row rows[] = { { "cutoff", "Cutoff", 2 }, { "resonance", "", 1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        auto* c = control (row.control);
        ASSERT_NE (c, nullptr);
        c->SetDisplayName (row.displayName);

        gui()->ShowTooltipForControl (c, true, 0);
        ASSERT_TRUE (waitForShownTip (c));
        auto* tip = shownTip (c);

        // The value text is the engine's own text for the control.
        const auto value = OxToolTip::ValueTextOf (*c);
        EXPECT_TRUE (value.isNotEmpty());
        EXPECT_EQ (tip->GetShownText(), OxToolTip::BubbleText (row.displayName, value));
        EXPECT_EQ (tip->GetTextLayout().getNumLines(), row.lines);

        // Beside the control, inside the editor.
        const auto controlArea = gui()->getLocalArea (c->GetComponent(), c->GetComponent()->getLocalBounds());
        EXPECT_FALSE (tip->getBounds().isEmpty());
        EXPECT_FALSE (tip->getBounds().contains (controlArea.getCentre()));
    }

    // The text follows the value.
    auto* cutoff = control ("cutoff");
    auto* tip = shownTip (cutoff);
    ASSERT_NE (tip, nullptr);
    const auto before = tip->GetShownText();
    cutoff->SetValue (200.0, true, true, false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return tip->GetShownText() != before; }));
    EXPECT_TRUE (tip->GetShownText().endsWith ("200 Hz")) << tip->GetShownText();
}

TEST_F (ValueTipTest, AMouseBubbleStaysWhileTheButtonIsDownAndFadesOnceTheValueSettles)
{
    auto* cutoff = control ("cutoff");
    ASSERT_NE (cutoff, nullptr);

    gui()->ShowTooltipForControl (cutoff, true, 0);
    ASSERT_TRUE (waitForShownTip (cutoff));
    auto* tip = tips().FindTipFor (cutoff);

    // While the mouse is down the bubble does not expire.
    pumpMessagesFor (800);
    EXPECT_NE (shownTip (cutoff), nullptr);

    // Released: about 250 ms after the value settles it fades, and is
    // detached 250 ms later.
    const auto released = juce::Time::getMillisecondCounter();
    tip->mouseUp (eventOn (*cutoff->GetComponent()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tip->isVisible(); }));
    const auto fadedAfter = juce::Time::getMillisecondCounter() - released;
    EXPECT_TRUE (tip->IsActive()) << "still fading";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tip->IsActive(); }));
    EXPECT_EQ (tip->getParentComponent(), nullptr);
    EXPECT_GE (fadedAfter, 200u);

    // The inactive bubble is reused for the control's next report.
    gui()->ShowTooltipForControl (cutoff, true, 0);
    EXPECT_EQ (tips().FindTipFor (cutoff), tip);
    EXPECT_EQ (tips().GetNumTips(), 1);
    EXPECT_TRUE (waitForShownTip (cutoff));

    // Leaving the control fades it at once.
    // Leaving the bubble itself does not count.
    tip->mouseExit (eventOn (*tip));
    EXPECT_TRUE (tip->isVisible());
    tip->mouseExit (eventOn (*cutoff->GetComponent()));
    EXPECT_FALSE (tip->isVisible());
    EXPECT_TRUE (tip->IsTimerRunning (OxToolTip::finishTimerId));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! tip->IsActive(); }));
}

TEST_F (ValueTipTest, AHoverBubbleNeedsTheMouseToRestWithinTwoPixels)
{
    prefs->bShowTooltipsOnMouseDown = true;
    gui()->SetTooltipDelay (100);
    EXPECT_EQ (prefs->tooltipDelayMils, 100);
    EXPECT_EQ (tips().GetHoverDelay(), 100);

    struct Row
    {
        juce::Point<int> moveDuringDelay;
        bool shows;
        juce::Point<int> moveAfterShown;
        bool stays;
    };

    const Row rows[] = {
        { { 0, 0 }, true, { 1, 1 }, true },   // 1.41 px
        { { 1, 1 }, true, { 0, 2 }, false },  // 2 px
        { { 2, 0 }, false, {}, false },
        { { 1, 2 }, false, {}, false },       // 2.24 px
    };

    auto* attack = control ("attack");
    ASSERT_NE (attack, nullptr);
    const juce::Point<int> start { 420, 140 };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("moved by ") + row.moveDuringDelay.toString());
        tips().Clear();
        mouse = start;
        tips().RequestHoverTip (attack);
        mouse = start + row.moveDuringDelay;

        // Within 2 pixels the tooltip window's next ask (it asks on every
        // tick) leaves the waiting request as it is.
        if (row.shows)
            tips().RequestHoverTip (attack);

        EXPECT_EQ (waitForShownTip (attack, row.shows ? 2000 : 400), row.shows);

        if (! row.shows)
            continue;

        auto* tip = shownTip (attack);
        ASSERT_NE (tip, nullptr);
        EXPECT_EQ (tip->GetMode(), 1);
        EXPECT_FALSE (tip->IsFromMouse());

        // A mode-1 bubble never expires by itself.
        pumpMessagesFor (700);
        ASSERT_NE (shownTip (attack), nullptr);

        mouse += row.moveAfterShown;
        pumpMessagesFor (300);
        EXPECT_EQ (tip->isVisible(), row.stays);
    }
}

TEST_F (ValueTipTest, ATypedValueWithACommaReachesTheEngineAsOneUndoStepOrMarksThePatchModified)
{
    struct Row
    {
        bool undoSteps;
        juce::String typed;
        float resonance;
        juce::String sentText;
    };

    const Row rows[] = {
        { true, "0,5", 0.5f, "0.5" },
        { false, "0.35", 0.35f, "0.35" },
    };

    auto* resonance = control ("resonance");
    ASSERT_NE (resonance, nullptr);
    ASSERT_EQ (resonance->GetDisplayName(), "Resonance");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        prefs->AddUndoForControls = row.undoSteps;
        auto& undo = gui()->GetUndoManager();
        undo.clearUndoHistory();
        gui()->SetDirty (false, false);
        pumpMessagesFor (50);
        const auto before = engineSound().resonance;
        const auto valueBefore = resonance->GetValue();

        LogCapture log;
        typeIntoBubble (resonance, row.typed, juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_FLOAT_EQ (engineSound().resonance, row.resonance);
        EXPECT_NEAR (resonance->GetValue(), row.resonance, 1.0e-6) << "the knob follows";
        EXPECT_TRUE (log.contains ("Demo engine: typed \"" + row.sentText + "\" into Resonance"));

        // The result stays in view until the mouse moves.
        auto* tip = tips().FindTipFor (resonance);
        EXPECT_TRUE (waitForShownTip (resonance));
        EXPECT_EQ (tip->GetMode(), 1);
        EXPECT_FALSE (tips().IsEditorOpen());

        if (row.undoSteps)
        {
            EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Edit Resonance" }));
            EXPECT_TRUE (pumpMessagesUntil ([&] { return gui()->IsDirty(); })) << "the undo step marks the patch";

            ASSERT_TRUE (undo.undo());
            EXPECT_FLOAT_EQ (engineSound().resonance, before);
            EXPECT_NEAR (resonance->GetValue(), valueBefore, 1.0e-6);
        }
        else
        {
            EXPECT_FALSE (undo.canUndo());
            EXPECT_TRUE (gui()->IsDirty());
        }
    }
}

TEST_F (ValueTipTest, EscapeLeavesTheValueAndHidesTheBubble)
{
    auto* drive = control ("drive");
    ASSERT_NE (drive, nullptr);
    const auto before = engineSound().drive;
    gui()->GetUndoManager().clearUndoHistory();

    typeIntoBubble (drive, "0,9", juce::KeyPress (juce::KeyPress::escapeKey));

    auto* tip = tips().FindTipFor (drive);
    EXPECT_FALSE (tip->IsActive());
    EXPECT_FALSE (tip->isVisible() && tip->getParentComponent() != nullptr);
    EXPECT_FLOAT_EQ (engineSound().drive, before);
    EXPECT_FALSE (gui()->GetUndoManager().canUndo());
    EXPECT_FALSE (tips().IsEditorOpen());
}

TEST_F (ValueTipTest, NoBubbleShowsWhileAValueIsBeingTyped)
{
    prefs->bShowTooltipsOnMouseDown = true;
    prefs->bShowTooltipsWhenAdjustingAControl = true;
    auto* cutoff = control ("cutoff");
    auto* decay = control ("decay");
    ASSERT_NE (cutoff, nullptr);
    ASSERT_NE (decay, nullptr);

    gui()->EditControlValue (cutoff);
    auto* editing = tips().FindTipFor (cutoff);
    ASSERT_NE (editing, nullptr);
    ASSERT_TRUE (editing->IsEditing());
    ASSERT_TRUE (tips().IsEditorOpen());
    EXPECT_EQ (editing->GetEditorLabel()->getName(), "Edit Value");
    EXPECT_EQ (editing->GetEditorLabel()->getText(), OxToolTip::ValueTextOf (*cutoff));

    // Light text on a dark field.
    auto* field = editing->GetEditorLabel()->getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff263238));
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    const auto shot = field->createComponentSnapshot (field->getLocalBounds());
    EXPECT_EQ (shot.getPixelAt (2, shot.getHeight() / 2), juce::Colour (0xff263238));

    // Other controls change meanwhile (the mouse, automation, a hover): no
    // bubble is made for them. (Checked without running the message loop: a
    // window of another test taking the focus would close the editor.)
    gui()->ShowTooltipForControl (decay, true, 0);
    gui()->ShowTooltipForControl (decay, false, 0);
    decay->SetValue (1.0, true, true, false);
    tips().ShowTipFor (decay, false, 1);
    EXPECT_EQ (tips().FindTipFor (decay), nullptr);

    // The bubble being edited runs no timer: it neither expires nor follows its value.
    EXPECT_TRUE (editing->isVisible());

    for (const int timer : { OxToolTip::updateTimerId, OxToolTip::finishTimerId, OxToolTip::expiryTimerId })
        EXPECT_FALSE (editing->IsTimerRunning (timer)) << timer;

    // Once the editor closes, reports show bubbles again.
    editing->GetEditorLabel()->hideEditor (true);
    EXPECT_FALSE (tips().IsEditorOpen());
    gui()->ShowTooltipForControl (decay, true, 0);
    EXPECT_TRUE (waitForShownTip (decay));
}

TEST_F (ValueTipTest, ShutDownSuspendsAndClearsTheBubbles)
{
    auto* cutoff = control ("cutoff");
    gui()->ShowTooltipForControl (cutoff, true, 0);
    ASSERT_TRUE (waitForShownTip (cutoff));
    juce::Component::SafePointer<juce::Component> tip (tips().FindTipFor (cutoff));

    tips().SetSuspended (true);
    tips().Clear();
    EXPECT_EQ (tip.getComponent(), nullptr);
    EXPECT_EQ (tips().GetNumTips(), 0);

    gui()->ShowTooltipForControl (cutoff, true, 0);
    EXPECT_EQ (tips().GetNumTips(), 0) << "no bubble while suspended";

    tips().SetSuspended (false);
    gui()->ShowTooltipForControl (cutoff, true, 0);
    EXPECT_TRUE (waitForShownTip (cutoff));
}

TEST_F (ValueTipTest, ADeletedControlLeavesNoBubbleBehind)
{
    auto* fineTune = control ("fineTune");
    ASSERT_NE (fineTune, nullptr);
    gui()->ShowTooltipForControl (fineTune, true, 0);
    ASSERT_TRUE (waitForShownTip (fineTune));
    juce::Component::SafePointer<juce::Component> tip (tips().FindTipFor (fineTune));
    ASSERT_EQ (tips().GetNumTips(), 1);

    core()->GetHost()->DeleteControl (fineTune->GetId());
    ASSERT_EQ (core()->GetContainer()->FindControlByName ("fineTune").get(), nullptr);

    // The bubble stops at once and the sweep (every 5 s) deletes it.
    pumpMessagesFor (300);
    ASSERT_NE (tip.getComponent(), nullptr);
    EXPECT_EQ (tip->getParentComponent(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return tip.getComponent() == nullptr; }, 7000));
    EXPECT_EQ (tips().GetNumTips(), 0);
}

TEST (ValueTipEditorPlacement, TheEditorCoversTheValueLineOrTheWholeBubble)
{
    EXPECT_EQ (OxToolTip::EditorBounds (true, 80, 40, 56), juce::Rectangle<int> (20, 28, 74, 19));
    EXPECT_EQ (OxToolTip::EditorBounds (false, 80, 26, 42), juce::Rectangle<int> (20, 16, 74, 24));
    EXPECT_EQ (OxToolTip::EditorBounds (false, 10, 26, 42), juce::Rectangle<int> (20, 16, 20, 24));
}
} // namespace
