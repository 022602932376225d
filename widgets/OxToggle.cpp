/*
 * Keeps one on/off value in step between a JUCE button, the module, the host parameter and the
 * undo manager. The state lives twice: JUCE's toggle state drives painting and clicks, while value
 * can be set from other threads. A press runs clicked() inside juce::Button::mouseDown; a plain
 * toggle then sends its value in mouseUp, whereas a radio toggle has sent 1.0 just before the
 * click and the siblings it switches off send 0.0 from their own clicked(). For changes made
 * through SetValueThreadSafe, markGroupPending tells SetValue to set skipNextUndo on those
 * siblings, which their clicked() consumes.
 */
#include "widgets/OxToggle.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxPrefs.h"
#include "widgets/SharedValueSource.h"
#include "widgets/ValueEditListener.h"
#include "widgets/ValueWidget.h"

namespace
{
// mouseDown and clicked each ask this during one press, and the answers belong together: mouseDown
// opens the transaction that receives the step clicked records.
bool recordsUndoSteps()
{
    return OxPrefs::getInstance()->AddUndoForControls;
}
} // namespace

OxToggle::OxToggle (OxCore* o, int radioGroup)
    : OxButton (o),
      onFaceArt (this)
{
    onOverlayArtId.fill (juce::Uuid::null()); // a default Uuid is a random one

    // The array default-constructs its sets, so they get their owner here instead of in the
    // initialiser list as onFaceArt does.
    for (auto& art : onOverlayArt)
        art.SetOwner (this);

    setClickingTogglesState (true);
    // This makes clicked() run within juce::Button::mouseDown, so mouseUp finds the state already
    // flipped and only has to report it.
    setTriggeredOnMouseDown (true);

    // A host saving the panel state on its own thread reads the state there.
    SharedValueSource::Share (getToggleStateValue());

    // IsRadio() tests for a nonzero group, so a negative number passed on to JUCE would turn a
    // plain toggle into a radio toggle.
    if (radioGroup > 0)
        setRadioGroupId (radioGroup, juce::dontSendNotification);
}

//==============================================================================
void OxToggle::SetInitialState (bool on)
{
    const double v = on ? 1.0 : 0.0;
    // Without a notification clicked() does not run, so the default and the value have to be set
    // by hand.
    defaultValue = v;
    hasDefault = true;

    // The value follows, so the host hears the state the toggle shows.
    setToggleState (on, juce::dontSendNotification);
    value = v;
}

void OxToggle::SetOnOverlayArt (const juce::Uuid& id, int state)
{
    if (LoadOverlayPicture (onOverlayArt, onOverlayArtId, id, state))
        overlayVisible = true;
}

void OxToggle::SetOnStateOverlay (const juce::String& name, int state)
{
    const auto id = LookupOverlay (name, false);

    // State 0 is the picture the other on states fall back to in ChooseOverlay, so a null id
    // leaves it in place. For 1 to 3 the null id is passed on. Other numbers do nothing.
    if (state == 0)
    {
        if (! id.isNull())
            SetOnOverlayArt (id, 0);
    }
    else if (state >= 1 && state <= 3)
    {
        SetOnOverlayArt (id, state);
    }
}

void OxToggle::SetOnTextColour (juce::uint32 argb, int state)
{
    if (juce::isPositiveAndBelow (state, 4))
        onTextColours[(size_t) state] = argb;
}

void OxToggle::SetFaceArts (const StateImageSet& offArt, const StateImageSet& onArt)
{
    faceArt = offArt;
    onFaceArt = onArt;
    repaint();
}

void OxToggle::SetSweepMode (bool on)
{
    if (! IsRadio())
        OxButton::SetSweepMode (on);
}

void OxToggle::UpdateHasOverlayArt()
{
    OxButton::UpdateHasOverlayArt();
    // One on picture is enough to raise the flag. ChooseOverlay tests it before looking at the on
    // pictures, so without this a toggle that has only on pictures would never show them.
    hasOverlayArt = hasOverlayArt || std::any_of (onOverlayArt.begin(), onOverlayArt.end(), HoldsPicture);
}

//==============================================================================
int OxToggle::GetStateIndex (bool highlighted, bool down) const
{
    // The order sets the priority: disabled hides a press, and a press hides the hover look.
    if (! isEnabled())
        return StateImageSet::disabledState;

    if (down)
        return StateImageSet::pushedState;

    return highlighted ? StateImageSet::hoverState : StateImageSet::normalState;
}

StateImageSet* OxToggle::ChooseOverlay (int stateIndex)
{
    if (! getToggleState() || ! hasOverlayArt)
        return OxButton::ChooseOverlay (stateIndex);

    const auto index = (size_t) juce::jlimit (0, 3, stateIndex);

    // While on, the search goes from the state's own on picture to on picture 0, then to off
    // picture 0. For state 2 that is onOverlayArt[2], onOverlayArt[0], overlayArt[0], then null;
    // the off pictures for 1 to 3 are not tried.
    if (HoldsPicture (onOverlayArt[index]))
        return &onOverlayArt[index];

    if (index != 0 && HoldsPicture (onOverlayArt[0]))
        return &onOverlayArt[0];

    return HoldsPicture (overlayArt[0]) ? &overlayArt[0] : nullptr;
}

juce::Colour OxToggle::GetTextColour (int stateIndex) const
{
    if (! getToggleState())
        return OxButton::GetTextColour (stateIndex);

    // An alpha of 0 counts as "not set". With the initial colours, state 2 holds 0 and so takes
    // entry 0, opaque black. If entry 0 is transparent too, the off colour for state 0 is used
    // whatever its alpha.
    for (const auto colour : { onTextColours[(size_t) juce::jlimit (0, 3, stateIndex)], onTextColours[0] })
        if (juce::Colour (colour).getAlpha() != 0)
            return juce::Colour (colour);

    return juce::Colour (textColours[0]);
}

void OxToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    PaintLayers (g, getToggleState() ? onFaceArt : faceArt, GetStateIndex (highlighted, down));
}

//==============================================================================
void OxToggle::SaveState (juce::ValueTree& state)
{
    // The name is the property key and JUCE does not accept an empty Identifier, so an unnamed
    // toggle is not saved. The state is read through the shared source because this can run on the
    // host's thread.
    if (GetName().isNotEmpty())
        state.setProperty (juce::Identifier (GetName()), (bool) SharedValueSource::Read (getToggleStateValue()), nullptr);
}

void OxToggle::RestoreState (const juce::ValueTree& state)
{
    if (GetName().isEmpty())
        return;

    const juce::Identifier key (GetName());

    // A missing property would convert to false, so without this check a state that does not
    // mention the toggle would switch it off.
    if (! state.hasProperty (key))
        return;

    const bool on = (bool) state[key];
    const double v = on ? 1.0 : 0.0;

    // A component is changed on the message thread only.
    if (! IsMessageThread())
    {
        SetValueThreadSafe (v, true, true, false, false);
        return;
    }

    // The display is set even when the value already matches, because SetValue without
    // updateDisplay changes value alone. The module and host are told only when value itself
    // changes.
    setToggleState (on, juce::dontSendNotification);

    if (value.load() == v)
        return;

    value = v;
    ValueWidget::SendValueToModule (*this, v, false);

    if (hostAutomation)
        ValueWidget::PushValueToHost (*this);
}

void OxToggle::CollectUsedResources (juce::Array<BrenResource*>& used)
{
    CollectOverlayResources (onOverlayArtId, used);
    OxButton::CollectUsedResources (used);
}

void OxToggle::LoadImages (SkinDescription& skin)
{
    faceArt.LoadFromSkin (skin, "button");
    onFaceArt.LoadFromSkin (skin, "buttonDown");
}

//==============================================================================
void OxToggle::SetValue (double newValue, bool updateDisplay, bool notifyModule, bool)
{
    // 0.5 gives 1.0 and 0.49 gives 0.0; a NaN fails the comparison and gives 0.0.
    const double v = newValue >= 0.5 ? 1.0 : 0.0;
    value = v;

    if (updateDisplay && IsMessageThread())
    {
        if (IsRadio())
        {
            // A radio toggle is switched off only by another of its group.
            if (v == 0.0)
                return;

            // The members this switches off were marked by SetValueThreadSafe.
            const bool mark = markGroupPending.exchange (false);

            // The marks must be in place before the toggle turns on, since that call runs the
            // siblings' clicked() before it returns.
            if (mark)
                markRadioSiblings (true);

            setToggleState (true, juce::sendNotificationSync);

            // A sibling's clicked() can return before it reaches its mark, for instance when it is
            // disabled or undo recording is off, so what is left is cleared here.
            if (mark)
                markRadioSiblings (false);
        }
        else
        {
            // Done silently, so clicked() does not run and a value set from code neither records
            // an undo step nor marks the patch modified.
            setToggleState (v == 1.0, juce::dontSendNotification);
        }
    }

    if (! notifyModule)
        return;

    // A control object that already holds v is not told again, so a value that came from the
    // module does not bounce back. The host push below does not depend on this check.
    if (auto* control = GetModuleControl(); control != nullptr && control->GetValue() != v)
        ValueWidget::SendValueToModule (*this, v, false);

    if (hostAutomation)
        PushValueToParameter (true);
}

void OxToggle::SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool)
{
    // Uses the stored flag because isEnabled() belongs to the message thread. The negated
    // comparison makes a NaN count as "off", which a radio toggle refuses.
    if (! enabledWithParents.load() || (IsRadio() && ! (proportion >= 0.5)))
        return;

    SetValue (proportion, updateDisplay, notifyModule, true);
}

void OxToggle::SetValueThreadSafe (double newValue, bool updateDisplay, bool notifyModule, bool markGroup,
                                   bool notifyListeners)
{
    // Only a change of display that turns a radio toggle on switches the
    // others off; it consumes the mark on the message thread.
    const bool mark = markGroup && updateDisplay && IsRadio() && newValue >= 0.5;

    // Raised before the base call, as the change of display may already happen inside it.
    if (mark)
        markGroupPending = true;

    OxComponent::SetValueThreadSafe (newValue, updateDisplay, notifyModule, markGroup, notifyListeners);

    // Drops a mark that no display change took. Called from another thread, the mark stays up for
    // the later change on the message thread.
    if (mark && IsMessageThread())
        markGroupPending = false;
}

void OxToggle::markRadioSiblings (bool skip)
{
    auto* parent = getParentComponent();

    if (parent == nullptr || ! IsRadio())
        return;

    for (auto* child : parent->getChildren())
    {
        auto* other = dynamic_cast<OxToggle*> (child);

        if (other == nullptr || other == this || other->getRadioGroupId() != getRadioGroupId())
            continue;

        // Only the members that are on get switched off (and consume the
        // mark); a mark left over would swallow a later click's step.
        if (skip)
            other->skipNextUndo = other->getToggleState();
        else
            other->skipNextUndo = false;
    }
}

//==============================================================================
void OxToggle::markPatchModified()
{
    if (auto* editor = GetEditListener())
        editor->MarkPatchModified();
}

void OxToggle::mouseMove (const juce::MouseEvent& e)
{
    ForwardMouseMove (e);
}

void OxToggle::mouseDown (const juce::MouseEvent& e)
{
    // These presses never reach JUCE's button, so pressedByMouse stays false and the release goes
    // to ReleaseForControlMenu instead of sending a value.
    if (! isEnabled() || ! e.mods.isLeftButtonDown() || ValueWidget::PressArmsLearn (*this, e))
    {
        ForwardMouseDown (e);
        return;
    }

    if (auto* editor = GetEditListener())
    {
        // The transaction has to open before juce::Button::mouseDown below, because the steps of
        // this toggle and its siblings are recorded during that call.
        if (recordsUndoSteps())
            editor->BeginEditTransaction ("Push " + GetDisplayName());
        else
            editor->MarkPatchModified();
    }

    if (IsRadio() && ! IsBlocked())
    {
        // Sent ahead of the click, so the module hears this 1.0 before the 0.0 of the sibling that
        // goes off. It is sent even when the toggle was already on.
        value = 1.0;
        ValueWidget::SendValueToModule (*this, 1.0, false);

        if (hostAutomation)
        {
            BeginGesture();
            PushValueToParameter (false);
        }
    }

    // The click happens here: the toggle flips, or a radio toggle turns on
    // and its group switches the others off (clicked runs for each).
    juce::Button::mouseDown (e);
    pressedByMouse = true;
    ForwardMouseDown (e);
}

void OxToggle::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled() && pressedByMouse)
        juce::Button::mouseDrag (e);

    ForwardMouseDrag (e);
}

void OxToggle::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
    {
        pressedByMouse = false;
        return;
    }

    if (pressedByMouse)
    {
        juce::Button::mouseUp (e);
        pressedByMouse = false;

        if (! IsRadio())
        {
            if (! IsBlocked())
            {
                // The press made the change, so this reads the new state; JUCE's mouseUp does not
                // click again.
                const double v = getToggleState() ? 1.0 : 0.0;
                value = v;
                ValueWidget::SendValueToModule (*this, v, false);

                if (hostAutomation)
                {
                    PushValueToParameter (false);
                    EndGesture();
                }
            }
        }
        else
        {
            EndGesture();
        }

        repaint();
    }
    else
    {
        ReleaseForControlMenu (e);
    }

    ForwardMouseUp (e);
}

void OxToggle::clicked()
{
    if (! isEnabled())
        return;

    const bool on = getToggleState();
    const double v = on ? 1.0 : 0.0;
    // reportedOn still holds the state from before the click. Turning on compares true with false
    // and counts as changed; clicking a radio toggle that is on compares true with true and does
    // not.
    const bool changed = on != reportedOn;

    // Switched off by its group: the module hears it whatever the undo
    // setting says.
    if (IsRadio() && v == 0.0)
    {
        value = 0.0;

        if (! IsBlocked())
            ValueWidget::SendValueToModule (*this, 0.0, false);

        if (hostAutomation)
            PushValueToParameter (true);
    }

    if (! recordsUndoSteps())
    {
        markPatchModified();
        return;
    }

    // A click that found the toggle as it was (a radio toggle already on)
    // records nothing.
    if (! undoable || ! changed)
        return;

    // The mark is good for one click only. The step is left out, but the 0.0 above has already
    // gone to the module and host.
    if (skipNextUndo)
    {
        skipNextUndo = false;
        return;
    }

    // The undo manager must not be given a new action while it is undoing or redoing, and those
    // can run clicked() as well. Since the state did change, the old value is the opposite of the
    // new one. The manager owns the action.
    if (auto* undoManager = GetUndoManager(); undoManager != nullptr && ! undoManager->isPerformingUndoRedo())
        undoManager->perform (new OxComponentUndo (owner, this, on ? 0.0 : 1.0, v, true));
}

void OxToggle::buttonStateChanged()
{
    // JUCE reports every change after the click it makes.
    reportedOn = getToggleState();
}

void OxToggle::enablementChanged()
{
    OxButton::enablementChanged();
    updateEnabledWithParents();
}

void OxToggle::parentHierarchyChanged()
{
    OxButton::parentHierarchyChanged();
    updateEnabledWithParents();
}

void OxToggle::updateEnabledWithParents()
{
    // isEnabled() takes the parents into account, and JUCE calls enablementChanged on children
    // when a parent changes. Moving to another parent can change the answer too, hence the two
    // callers.
    enabledWithParents = isEnabled();
}
