/*
 * Keeps a bubble with a control's name and value text up to date by polling the control, and turns
 * it into a one-line editor on request. The constructor and SetActive attach the bubble and start
 * the polling, while FadeOut only hides it and leaves a timer to make it inactive, so a hidden
 * bubble can still be active. ShowEditor replaces the polling with a label. When that label
 * closes, editorHidden runs first, then labelTextChanged if the text changed, which hands it to
 * the control and shows the result in mode 1.
 */
#include "editor/OxToolTip.h"

#include "core/formats/Utf8Text.h"
#include "core/InstanceServices.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/OxToolTipManager.h"
#include "widgets/OxComponent.h"

namespace
{
// The room BubbleMessageComponent keeps around its text.
constexpr float paddingX = 20.0f;
constexpr float paddingY = 14.0f;
} // namespace

OxToolTip::OxToolTip (OxComponent* c, juce::Component* p, bool isFromMouse, int newMode, PointerAndScreen& mouse)
    : juce::BubbleMessageComponent (bubbleFadeOutMs),
      control (c),
      controlComponent (c != nullptr ? c->GetComponent() : nullptr),
      parent (p),
      pointer (mouse),
      fromMouse (isFromMouse),
      mode ((juce::uint8) newMode)
{
    setName ("Value Tip");
    attachToParent();

    if (control != nullptr && controlComponent != nullptr)
        controlComponent->addMouseListener (this, false);

    lastValue = -1.0;
    // BubbleMessageComponent has a timer of its own, so the timer calls in this class name
    // MultiTimer to stay unambiguous.
    MultiTimer::startTimer (updateTimerId, updateIntervalMs);
    active = true;
}

OxToolTip::~OxToolTip()
{
    // A bubble deleted while its editor is open leaves the editor's other
    // controls free to show bubbles again.
    if (editing)
        if (auto* manager = managerOfShell())
            manager->SetEditorOpen (false);

    SetActive (false, fromMouse, mode);

    // Unhooked before the label goes, so that closing it cannot call back into a bubble under
    // destruction.
    if (editorLabel != nullptr)
        editorLabel->removeListener (this);

    editorLabel.reset();
    // From here on the weak references in the manager's list read as null, before the base classes
    // are torn down.
    masterReference.clear();
}

OxComponent* OxToolTip::GetControl() const noexcept
{
    return control.get();
}

// The manager is reached through the control, so the result is null once the control is gone or
// has no shell, and callers must check it.
OxToolTipManager* OxToolTip::managerOfShell() const
{
    if (auto* c = control.get())
        if (auto* shell = c->GetGuiManager())
            return &shell->GetTooltipManager();

    return nullptr;
}

void OxToolTip::attachToParent()
{
    if (parent == nullptr)
        return;

    if (getParentComponent() != parent.getComponent())
        parent->addAndMakeVisible (this);
    else
        setVisible (true);
}

//==============================================================================
void OxToolTip::SetActive (bool on, bool isFromMouse, int newMode)
{
    if (on)
    {
        // New settings are ignored while the bubble is active. To change them, switch it off first
        // and then on again.
        if (active)
            return;

        mode = (juce::uint8) newMode;
        fromMouse = isFromMouse;
        hoverPosRecorded = false;
        attachToParent();

        if (controlComponent != nullptr)
            controlComponent->addMouseListener (this, false);

        lastValue = -1.0;
        MultiTimer::startTimer (updateTimerId, updateIntervalMs);
        active = true;
        return;
    }

    if (! active)
        return;

    if (auto* p = getParentComponent())
        p->removeChildComponent (this);

    MultiTimer::stopTimer (updateTimerId);
    MultiTimer::stopTimer (finishTimerId);
    MultiTimer::stopTimer (expiryTimerId);

    if (controlComponent != nullptr)
        controlComponent->removeMouseListener (this);

    active = false;
    // -1 is meant to match no normalized value, so the first poll after a restart reads the text
    // again.
    lastValue = -1.0;
    valueText.clear();
}

bool OxToolTip::IsActive()
{
    if (control == nullptr || controlComponent == nullptr)
        SetActive (false, fromMouse, mode);

    return active;
}

void OxToolTip::FadeOut()
{
    // The animator fades a picture of the bubble and hides the bubble at once.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), 0.0f, fadeOutMs, true, 1.0, 1.0);

    setVisible (false);
    MultiTimer::startTimer (finishTimerId, finishDelayMs);
}

//==============================================================================
juce::String OxToolTip::BubbleText (const juce::String& displayName, const juce::String& text)
{
    if (displayName.isEmpty())
        return text;

    return displayName + " \n" + text;
}

juce::String OxToolTip::ValueTextOf (OxComponent& c)
{
    if (auto* moduleControl = c.GetModuleControl())
    {
        if (auto* core = c.GetOwner())
        {
            juce::String text;

            // The module's text lives in its memory: copied at once.
            const bool called = core->CallModule ([&text, moduleControl] (OxModule& module)
            {
                if (const auto* moduleText = module.GetControlText (moduleControl))
                    text = Utf8Text::FromModuleText (moduleText);
            });

            // A module that returned null leaves the text empty, and that empty text is still the
            // answer. The control's own text serves only without a module control or an owner, or
            // when CallModule returns false.
            if (called)
                return text;
        }
    }

    return c.GetValueText();
}

// With a name, a content of 100 x 40 in a bubble 60 high gives { 20, 30, 94, 19 }, the lower half.
// Without one, 100 x 26 gives { 20, 16, 94, 24 }, and a content 22 wide is raised from 16 to the
// minimum width of 20.
juce::Rectangle<int> OxToolTip::EditorBounds (bool controlHasName, int w, int h, int bubbleHeight) noexcept
{
    if (! controlHasName)
        return { 20, 16, juce::jmax (w - 6, 20), h - 2 };

    return { 20, bubbleHeight / 2, w - 6, h / 2 - 1 };
}

void OxToolTip::UpdateBubble()
{
    auto* c = control.get();

    if (c == nullptr || controlComponent == nullptr)
        return;

    shownText = BubbleText (c->GetDisplayName(), valueText);

    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    text.append (shownText, juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", fontHeight),
                 juce::Colours::white);

    toFront (false);
    // Must come before showAt, which sizes the bubble through getContentSize, and that reads this
    // layout.
    textLayout.createLayoutWithBalancedLineLengths (text, (float) maxTextWidth);

    // Placed by the bubble's own rule; no expiry, no removal on clicks.
    showAt (controlComponent.getComponent(), text, 0, false, false);
}

void OxToolTip::getContentSize (int& w, int& h)
{
    // Fractions are cut off: a layout 80.6 wide gives 100. paintContent takes the same padding off
    // again, half of it on each side.
    w = (int) (paddingX + textLayout.getWidth());
    h = (int) (paddingY + textLayout.getHeight());
}

void OxToolTip::paintContent (juce::Graphics& g, int w, int h)
{
    textLayout.draw (g, { paddingX / 2.0f, paddingY / 2.0f, (float) w - paddingX, (float) h - paddingY });
}

//==============================================================================
void OxToolTip::timerCallback (int timerId)
{
    auto* c = control.get();

    // A bubble whose control went leaves the screen now; the sweep deletes it.
    if (controlComponent == nullptr || c == nullptr)
    {
        SetActive (false, fromMouse, mode);
        return;
    }

    if (timerId == updateTimerId)
    {
        if (mode != 0)
        {
            const auto mouse = pointer.GetMousePosition();

            // The first poll only records where the mouse rests, and later polls measure from
            // there. The finish timer is checked because a poll every 100 ms would otherwise keep
            // restarting its 250 ms delay, and it would never fire.
            if (! hoverPosRecorded)
            {
                hoverPos = mouse;
                hoverPosRecorded = true;
            }
            else if (! fromMouse && OxToolTipManager::MovedAway (hoverPos, mouse)
                     && ! MultiTimer::isTimerRunning (finishTimerId))
            {
                // On its way out: the text is not refreshed, so the bubble
                // does not come back while it fades.
                FadeOut();
                return;
            }
        }

        bool unchanged = false;

        if (c->valueDrivenTip)
        {
            const double value = c->GetNormalizedValue();

            if (value == lastValue)
            {
                unchanged = true;
            }
            else
            {
                // A value that is still moving cancels a running expiry, so the countdown starts
                // again once it settles.
                if (! fromMouse)
                    MultiTimer::stopTimer (expiryTimerId);

                lastValue = value;
            }
        }

        if (! unchanged)
        {
            const auto text = ValueTextOf (*c);

            if (text != valueText)
            {
                valueText = text;
                UpdateBubble();
                return;
            }
        }

        // Reached when a poll found nothing new to draw. A text drawn at 0 ms and unchanged at the
        // 100 ms poll starts the expiry there, so the bubble hides at about 350 ms and becomes
        // inactive at about 600 ms.
        if (! fromMouse && mode == 0 && ! editing && ! MultiTimer::isTimerRunning (expiryTimerId))
            MultiTimer::startTimer (expiryTimerId, expiryDelayMs);
    }
    else if (timerId == finishTimerId)
    {
        // Timers repeat until stopped. SetActive stops this one along with the others, so it fires
        // once per fade.
        SetActive (false, fromMouse, mode);
    }
    else if (timerId == expiryTimerId)
    {
        MultiTimer::stopTimer (expiryTimerId);
        FadeOut();
    }
}

void OxToolTip::mouseExit (const juce::MouseEvent& e)
{
    // The bubble is a component itself and gets its own mouse events here too, so only those of
    // the control count.
    if (controlComponent == nullptr || e.eventComponent != controlComponent.getComponent()
        || MultiTimer::isTimerRunning (finishTimerId))
        return;

    FadeOut();
}

void OxToolTip::mouseUp (const juce::MouseEvent&)
{
    // The end of a drag lifts the block on expiry, so a mode 0 bubble can now time out.
    fromMouse = false;
}

//==============================================================================
void OxToolTip::ShowEditor()
{
    auto* c = control.get();

    if (c == nullptr || controlComponent == nullptr)
        return;

    // Stops the timers and the mouse listening, so that neither a poll nor a mouse exit disturbs
    // the editor. The active flag is then set by hand, because SetActive would restart the
    // polling, while an inactive bubble would be deleted by the manager's sweep.
    SetActive (false, fromMouse, mode);
    active = true;
    editing = true;

    if (auto* manager = managerOfShell())
        manager->SetEditorOpen (true);

    attachToParent();

    // Read after the deactivation above, which clears both the value and the text.
    lastValue = c->GetNormalizedValue();
    valueText = ValueTextOf (*c);
    UpdateBubble();

    if (editorLabel != nullptr)
        editorLabel->removeListener (this);

    editorLabel = std::make_unique<OxTooltipLabel> (valueText, pointer);
    editorLabel->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (editorBackground));
    editorLabel->setColour (juce::Label::textWhenEditingColourId, juce::Colour (editorText));

    int w = 0, h = 0;
    getContentSize (w, h);
    editorLabel->setBounds (EditorBounds (c->GetName().isNotEmpty(), w, h, getHeight()));

    // The bubble itself lets the mouse through; its editor takes clicks.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (*editorLabel);
    editorLabel->addListener (this);
    // The last argument makes a loss of focus keep the typed text instead of discarding it.
    editorLabel->setEditable (true, false, false);
    editorLabel->showEditor();
}

void OxToolTip::editorHidden (juce::Label*, juce::TextEditor&)
{
    // Called before the label's listeners hear of a change: the label leaves
    // the bubble (it is kept until the next editor or the bubble's end).
    if (editorLabel != nullptr)
        removeChildComponent (editorLabel.get());

    setInterceptsMouseClicks (false, false);
    editing = false;

    // SetActive clears valueText, but labelTextChanged, which runs next, still needs the old text
    // to tell whether the entry differs.
    const auto keptText = valueText;
    SetActive (false, fromMouse, mode);
    valueText = keptText;

    if (auto* manager = managerOfShell())
        manager->SetEditorOpen (false);
}

void OxToolTip::labelTextChanged (juce::Label* label)
{
    if (controlComponent == nullptr || label == nullptr)
        return;

    // A comma counts as the decimal separator.
    const auto text = label->getText().replace (",", ".");
    // "12,5" becomes 12.5. Text that does not start with a number gives 0, so the text itself is
    // passed along as well.
    const double typed = text.getDoubleValue();
    auto* c = control.get();

    if (text != valueText && c != nullptr)
    {
        const double oldValue = c->GetValue();
        c->NotifyModuleProperty (typed, text);
        // Read back from the control, since the value it ends up with need not be the typed one.
        // The undo step stores this result.
        const double newValue = c->GetValue();

        if (auto* shell = c->GetGuiManager())
        {
            if (OxPrefs::getInstance()->AddUndoForControls)
            {
                auto& undoManager = shell->GetUndoManager();
                undoManager.beginNewTransaction ("Edit " + c->GetDisplayName());
                undoManager.perform (new OxComponentUndo (c->GetOwner(), c, oldValue, newValue, true));
            }
            else
            {
                shell->SetDirty (true, false);
            }
        }
    }

    // The result stays in view until the mouse moves. A value report that
    // reactivated the bubble meanwhile gives way to that.
    if (active && mode != 1)
        SetActive (false, fromMouse, mode);

    // Forgets the recorded mouse position, so movement is measured from the next poll on. Does
    // nothing if the bubble is already active in mode 1.
    SetActive (true, fromMouse, 1);
}
