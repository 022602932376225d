/*
 * Turns mouse presses, auto-repeat ticks and keyboard clicks into the values 1.0 and 0.0 for a
 * module control, and paints the button from a face, an optional overlay and a text. mouseDown
 * opens a press, mouseUp ends it, and clicked sorts out the remaining cases from the shared flags
 * pressedByMouse and mouseHolding. In sweep mode a drag also tells other sweep buttons when it
 * reaches or leaves them. While the edit listener has a modal chooser open, presses, clicks and
 * sweeps send nothing to the module, though the local press state still follows the mouse.
 */
#include "widgets/OxButton.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxUtils.h"
#include "mapping/ControlMappingManager.h"
#include "skin/ResourceManager.h"
#include "widgets/ValueEditListener.h"
#include "widgets/ValueWidget.h"

namespace
{
juce::int64 wallClock()
{
    return juce::Time::currentTimeMillis();
}

// Shared by all buttons, and atomic so that one thread may swap it while another reads it.
std::atomic<OxButton::Clock> pressClock { &wallClock };
} // namespace

OxButton::OxButton (OxCore* o)
    : juce::Button ({}),
      OxComponent (o, this),
      faceArt (this)
{
    valueDrivenTip = true;
    hostAutomation = true;
    overlayArtId.fill (juce::Uuid::null()); // a default Uuid is a random one

    // faceArt gets its owner in the initialiser list; the four overlay sets get theirs here.
    for (auto& art : overlayArt)
        art.SetOwner (this);

    // JUCE now paints from a cached image, so a change of look needs a repaint() to show.
    setBufferedToImage (true);
}

OxButton::~OxButton()
{
    for (auto& art : overlayArt)
        art.Clear();

    faceArt.Clear();
}

void OxButton::SetClock (Clock clock) noexcept
{
    // Null brings back the wall clock, so Now() has a function to call.
    pressClock = clock != nullptr ? clock : &wallClock;
}

juce::int64 OxButton::Now() noexcept
{
    return pressClock.load()();
}

//==============================================================================
juce::Uuid OxButton::LookupOverlay (const juce::String& name, bool imageTableToo) const
{
    auto* container = GetContainer();

    if (container == nullptr)
        return juce::Uuid::null();

    // The overlay table wins; the image table is asked only when the name is not found there and
    // the caller allows it. A null id means not found.
    auto id = container->TranslateThroughLookup (name, "overlay");

    if (id.isNull() && imageTableToo)
        id = container->TranslateThroughLookup (name, "image");

    return id;
}

// Fills or empties one slot, keeping its picture and its id in step. A null id empties the slot,
// while an id without a resource leaves the slot as it was. The answer is true only when a
// resource was found.
bool OxButton::LoadOverlayPicture (std::array<StateImageSet, 4>& art, std::array<juce::Uuid, 4>& ids,
                                   const juce::Uuid& id, int state)
{
    if (! juce::isPositiveAndBelow (state, 4))
        return false;

    const auto index = (size_t) state;

    if (id.isNull())
    {
        ids[index] = juce::Uuid::null();
        art[index].Clear();
        // Other slots may still hold pictures, so the flag is worked out afresh instead of being
        // set to false.
        UpdateHasOverlayArt();
        repaint();
        return false;
    }

    // The slot keeps the reference taken here until it is cleared.
    auto* resource = ResourceManager::GetInstance()->FindResource (id, true);

    if (resource == nullptr)
        return false;

    hasOverlayArt = true;
    ids[index] = id;
    art[index].LoadResource (resource, true, 1.0f, id);
    repaint();
    return true;
}

void OxButton::SetOverlayArt (const juce::Uuid& id, int state)
{
    LoadOverlayPicture (overlayArt, overlayArtId, id, state);
}

void OxButton::SetOverlay (const juce::String& name)
{
    SetStateOverlay (name, 0);
}

// An unknown name acts differently by slot: slot 0 keeps its picture, while slots 1 to 3 are
// emptied, after which ChooseOverlay falls back to slot 0. Other state numbers do nothing.
void OxButton::SetStateOverlay (const juce::String& name, int state)
{
    const auto id = LookupOverlay (name, true);

    if (state == 0)
    {
        if (! id.isNull())
            SetOverlayArt (id, 0);
    }
    else if (state >= 1 && state <= 3)
    {
        SetOverlayArt (id, state);
    }
}

void OxButton::SetAutoRepeat (bool repeat)
{
    repeatDelay = repeat ? repeatInitialDelayMs : 0;
    repeatInterval = repeat ? repeatIntervalMs : 0;
    // With -1 as the minimum delay JUCE keeps the repeat rate steady; a positive one would make
    // repeats speed up during a long hold.
    setRepeatSpeed (repeatDelay, repeatInterval, -1);
}

void OxButton::SetOverlayVisible (bool visible)
{
    if (overlayVisible == visible)
        return;

    overlayVisible = visible;
    repaint();
}

void OxButton::SetOverlayBounds (juce::Rectangle<int> bounds)
{
    // A width of zero means no fixed area: the overlay is then centred at its own size and the
    // text gets the whole button. The earlier rectangle stays stored but is not used.
    hasOverlayBounds = bounds.getWidth() != 0;

    if (hasOverlayBounds)
        overlayBounds = bounds;
}

void OxButton::SetFont (const juce::String& typefaceName, float height, bool bold, bool italic)
{
    if (typefaceName == fontName && height == fontSize && bold == font.isBold() && italic == font.isItalic())
        return;

    fontName = typefaceName;
    fontSize = height;

    // By name: the look and feel maps the module's typefaces.
    font.setTypefaceName (typefaceName);
    font.setHeight (height);
    font.setBold (bold);
    font.setItalic (italic);
    repaint();
}

void OxButton::SetText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void OxButton::SetJustification (juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

void OxButton::SetModuleJustification (int code)
{
    // Starts from the present justification, so whatever the helper leaves untouched is kept.
    auto changed = justification;
    OxUtils::JustificationFromModuleCode (changed, code);
    SetJustification (changed);
}

void OxButton::SetTextColour (juce::uint32 argb)
{
    if (textColours[0] == argb)
        return;

    textColours[0] = argb;
    repaint();
}

void OxButton::SetStateTextColour (juce::uint32 argb, int state)
{
    if (juce::isPositiveAndBelow (state, 4))
        textColours[(size_t) state] = argb;
}

void OxButton::SetSweepMode (bool on)
{
    sweepMode = on;
}

void OxButton::UpdateHasOverlayArt()
{
    hasOverlayArt = std::any_of (overlayArt.begin(), overlayArt.end(), HoldsPicture);
}

void OxButton::SetFaceArt (const StateImageSet& art)
{
    faceArt = art;
    repaint();
}

// The list holds weak references, so buttons deleted since they were swept are left out rather
// than returned as dangling pointers.
std::vector<OxButton*> OxButton::GetSweptButtons() const
{
    std::vector<OxButton*> buttons;

    for (const auto& swept : sweptButtons)
        if (auto* b = dynamic_cast<OxButton*> (swept.get()))
            buttons.push_back (b);

    return buttons;
}

//==============================================================================
void OxButton::DeleteSelf()
{
    // The button is destroyed by the branches below, so nothing may use a member after them, and a
    // button without a container must have been created with new.
    OxComponent::DeleteSelf();

    // Out of the registry (and away from its parameter) before it goes.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

// Works from the stored ids, not the loaded sets. A picture used in several slots is listed once,
// and an id that finds no resource is skipped.
void OxButton::CollectOverlayResources (const std::array<juce::Uuid, 4>& ids, juce::Array<BrenResource*>& used)
{
    auto* resources = ResourceManager::GetInstance();

    for (const auto& id : ids)
        if (! id.isNull())
            if (auto* resource = resources->FindResource (id, false))
                used.addIfNotAlreadyThere (resource);
}

void OxButton::CollectUsedResources (juce::Array<BrenResource*>& used)
{
    CollectOverlayResources (overlayArtId, used);
    OxComponent::CollectUsedResources (used);
}

void OxButton::LoadImages (SkinDescription& skin)
{
    faceArt.LoadFromSkin (skin, "button");
}

//==============================================================================
bool OxButton::IsBlocked() const noexcept
{
    auto* editor = GetEditListener();
    return editor != nullptr && editor->IsModalChooserOpen();
}

// Snaps to on or off at 0.5, so 0.7 becomes 1.0 and 0.49 becomes 0.0. The display and the module
// are each updated only on request.
void OxButton::SetValue (double newValue, bool updateDisplay, bool notifyModule, bool)
{
    const double v = newValue >= 0.5 ? 1.0 : 0.0;
    value = v;

    if (updateDisplay)
    {
        // GetStateIndex goes by this flag, so it is set here although no mouse is involved;
        // setState alone would not show the pushed face.
        pressedByMouse = v == 1.0;
        setState (pressedByMouse ? juce::Button::buttonDown : juce::Button::buttonNormal);
    }

    // Sending only a value that differs from the control's own keeps a value that came from the
    // module from going back to it.
    if (notifyModule)
        if (auto* control = GetModuleControl(); control != nullptr && control->GetValue() != v)
            ValueWidget::SendValueToModule (*this, v, false);
}

//==============================================================================
void OxButton::mouseMove (const juce::MouseEvent& e)
{
    // No cable manager exists while the product's cable feature is off.
    if (isEnabled())
        ForwardMouseMove (e);
}

void OxButton::mouseExit (const juce::MouseEvent& e)
{
    // Not tied to isEnabled, so a button disabled under the pointer still passes the exit on.
    juce::Button::mouseExit (e);
    ForwardMouseExit (e);
}

void OxButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Other mouse buttons do not start a press: they leave value and both press flags alone and
    // are only forwarded.
    if (! e.mods.isLeftButtonDown())
    {
        ForwardMouseDown (e);
        return;
    }

    // Taken before the learn check, so clicked() measures its delay from this press even when the
    // press only arms learning.
    pressTime = Now();

    // A press that arms MIDI learn does not press the button.
    if (ValueWidget::PressArmsLearn (*this, e))
    {
        ForwardMouseDown (e);
        return;
    }

    juce::Button::mouseDown (e);
    pressedByMouse = true;
    // From here until the release, a call to clicked() counts as an auto-repeat tick.
    mouseHolding = true;
    value = 1.0;

    // Read once, so that the gesture, the value and the sweep event of this press are sent or held
    // back together.
    const bool blocked = IsBlocked();

    if (! blocked)
    {
        // The gesture opens before the value is pushed, and mouseUp closes it after pushing again,
        // so the host sees both changes inside one touch.
        if (hostAutomation)
        {
            BeginGesture();
            PushValueToParameter (false);
        }

        ValueWidget::SendValueToModule (*this, 1.0, false);
    }

    if (sweepMode)
    {
        // Each press begins a new sweep with this button already listed, so sweepStep does not
        // announce it as newly reached.
        sweptButtons.clear();
        sweptButtons.emplace_back (this);

        if (! blocked)
            if (auto* control = GetModuleControl())
                control->ControlEvent (sweepPressed, 0.0, 0, 0, 0, nullptr);
    }

    ForwardMouseDown (e);
}

void OxButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || GetContainer() == nullptr)
        return;

    if (pressedByMouse)
        juce::Button::mouseDrag (e);

    // SetValue can set pressedByMouse but not mouseHolding, so only a real mouse press can sweep.
    if (sweepMode && mouseHolding)
        sweepStep (e);

    ForwardMouseDrag (e);
}

// The event goes to the target's control and names the pressed button's control as its source. The
// target repaints even when no event is sent.
void OxButton::sendSweepEvent (OxButton& target, int code, ModuleControl* from)
{
    if (from != nullptr && ! IsBlocked())
        if (auto* control = target.GetModuleControl())
            control->ControlEvent (code, 0.0, 0, 0, 0, from);

    target.repaint();
}

// Compares the dragged rectangle with the sweep buttons in the container and reports changes only.
// sweptButtons remembers which ones are covered, so a button that stays covered hears sweptOnto
// once, and sweptOff once the rectangle shrinks away from it.
void OxButton::sweepStep (const juce::MouseEvent& e)
{
    auto* container = GetContainer();

    // The rectangle between the press and the pointer, at least one pixel
    // each way, in the container's coordinates.
    auto area = juce::Rectangle<int> (e.getMouseDownPosition().roundToInt(), e.position.roundToInt());
    // A straight drag gives a rectangle without area, which would intersect nothing: from (10, 10)
    // to (10, 40) it is 0 by 30 and becomes 1 by 30.
    area.setSize (juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()));
    area = container->getLocalArea (this, area);

    // Collected first: the module may change the panel while it hears the events.
    std::vector<juce::WeakReference<OxComponent>> candidates;

    container->ForEachControl ([&candidates] (OxComponent& control)
    {
        if (auto* b = dynamic_cast<OxButton*> (&control); b != nullptr && b->sweepMode)
            candidates.emplace_back (&control);
    });

    auto* from = GetModuleControl();

    for (auto& candidate : candidates)
    {
        // Null when an event sent earlier in this loop led to the button's deletion; sweep mode is
        // tested again because an event may also have switched it off.
        auto* b = dynamic_cast<OxButton*> (candidate.get());

        if (b == nullptr || ! b->sweepMode)
            continue;

        const auto bounds = b->getBoundsInParent();
        const bool under = ! bounds.isEmpty() && ! area.isEmpty() && bounds.intersects (area);
        const auto listed = std::find_if (sweptButtons.begin(), sweptButtons.end(),
                                          [b] (const juce::WeakReference<OxComponent>& s) { return s.get() == b; });
        const bool inList = listed != sweptButtons.end();

        if (under && ! inList)
        {
            sweptButtons.emplace_back (b);
            sendSweepEvent (*b, sweptOnto, from);
        }
        else if (! under && inList)
        {
            sweptButtons.erase (listed);
            sendSweepEvent (*b, sweptOff, from);
        }
    }
}

void OxButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
    {
        pressedByMouse = false;
        mouseHolding = false;
        return;
    }

    if (pressedByMouse)
    {
        // The click JUCE completes here is the end of this press, not a repeat.
        mouseHolding = false;
        // pressedByMouse is still true during this call, so the clicked() it may trigger sends
        // nothing. The 0.0 goes out below, wherever the pointer is released.
        juce::Button::mouseUp (e);
        pressedByMouse = false;
        value = 0.0;

        if (! IsBlocked())
        {
            if (hostAutomation)
            {
                PushValueToParameter (false);
                EndGesture();
            }

            ValueWidget::SendValueToModule (*this, 0.0, false);

            if (sweepMode)
                if (auto* control = GetModuleControl())
                    control->ControlEvent (sweepReleased, 0.0, 0, 0, 0, nullptr);
        }

        repaint();
    }
    else
    {
        // Reached by releases that did not press the button, such as the right mouse button or a
        // press that armed MIDI learn.
        ReleaseForControlMenu (e);
    }

    mouseHolding = false;
    ForwardMouseUp (e);
}

void OxButton::ReleaseForControlMenu (const juce::MouseEvent& e)
{
    if (! hostAutomation || ! ValueWidget::ReleaseOpensControlMenu (*this, e))
        return;

    ValueWidget::ShowControlMenuAt (*this, e);

    // The pointer may have left while the menu was handled, so the JUCE button state is put back
    // to normal here.
    if (! isMouseOver())
        setState (juce::Button::buttonNormal);

    repaint();
}

void OxButton::mouseDoubleClick (const juce::MouseEvent& e)
{
    ForwardMouseDoubleClick (e);
}

// JUCE calls this for repeat ticks, for the end of a mouse press and for clicks made without the
// mouse; the two flags and the time since the last press tell them apart.
void OxButton::clicked()
{
    if (mouseHolding)
    {
        // An auto-repeat tick while the mouse holds the button: a release
        // and a new press; the press stays open for the release to end.
        if (isEnabled() && ! sweepMode && ! IsBlocked())
        {
            ValueWidget::SendValueToModule (*this, 0.0, false);
            ValueWidget::SendValueToModule (*this, 1.0, false);
        }

        return;
    }

    // A click no mouse press holds (the keyboard, say), long enough after the
    // last press not to be that press's own click: a whole press and release.
    if (isEnabled() && ! sweepMode && ! pressedByMouse && Now() - pressTime >= clickAfterPressMs && ! IsBlocked())
    {
        value = 1.0;
        ValueWidget::SendValueToModule (*this, 1.0, false);
        value = 0.0;
        ValueWidget::SendValueToModule (*this, 0.0, false);
    }

    pressedByMouse = false;
}

//==============================================================================
int OxButton::GetStateIndex (bool highlighted, bool) const
{
    // The order sets the priority: disabled over pushed, pushed over hover. JUCE's down flag is
    // ignored, so the face stays pushed while the pointer is dragged off the button.
    if (! isEnabled())
        return StateImageSet::disabledState;

    if (pressedByMouse)
        return StateImageSet::pushedState;

    return highlighted ? StateImageSet::hoverState : StateImageSet::normalState;
}

StateImageSet* OxButton::ChooseOverlay (int stateIndex)
{
    if (! hasOverlayArt)
        return nullptr;

    // A state without its own picture borrows slot 0: state 2 with an empty slot 2 draws slot 0,
    // and nothing is drawn if that is empty too.
    auto& chosen = stateIndex != 0 && juce::isPositiveAndBelow (stateIndex, 4)
                                 && HoldsPicture (overlayArt[(size_t) stateIndex])
                             ? overlayArt[(size_t) stateIndex]
                             : overlayArt[0];

    return HoldsPicture (chosen) ? &chosen : nullptr;
}

juce::Colour OxButton::GetTextColour (int stateIndex) const
{
    // A fully transparent colour counts as not set: 0x00FF0000 for state 2 gives the colour of
    // state 0. The index is clamped first to stay within the four colours.
    const auto colour = textColours[(size_t) juce::jlimit (0, 3, stateIndex)];
    return juce::Colour (juce::Colour (colour).getAlpha() != 0 ? colour : textColours[0]);
}

void OxButton::DrawOverlay (juce::Graphics& g, StateImageSet& art, int stateIndex)
{
    auto area = hasOverlayBounds ? overlayBounds : juce::Rectangle<int>();

    if (! hasOverlayBounds)
    {
        const auto size = art.GetFullBounds();
        // Centred with integer halves: a 31 by 20 picture on a 100 by 40 button starts at x = 50 -
        // 15 = 35 and y = 20 - 10 = 10.
        area = { getWidth() / 2 - size.getWidth() / 2, getHeight() / 2 - size.getHeight() / 2,
                 size.getWidth(), size.getHeight() };
    }

    // Each overlay set holds its picture as the normal state.
    art.Draw (g, stateIndex, false, 0.0f, area);
}

void OxButton::PaintLearnOverlayIfLearning (juce::Graphics& g)
{
    // A button without an owner has no mapping manager and skips the learn overlay.
    auto* mapping = owner != nullptr ? owner->GetControlMappingManager() : nullptr;

    if (hostAutomation && mapping != nullptr && mapping->learning.load())
        mapping->PaintLearnOverlay (g, this);
}

void OxButton::PaintLayers (juce::Graphics& g, StateImageSet& face, int stateIndex)
{
    face.Draw (g, stateIndex);

    // The text belongs to the overlay layer, so hiding the overlay hides the text as well.
    if (overlayVisible)
    {
        if (auto* art = ChooseOverlay (stateIndex))
            DrawOverlay (g, *art, stateIndex);

        if (text.isNotEmpty())
        {
            g.setFont (font);
            g.setColour (GetTextColour (stateIndex));
            g.drawText (text, hasOverlayBounds ? overlayBounds : getLocalBounds(), justification, false);
        }
    }

    // Painted last, so that the learn mark lies over the face, the overlay and the text.
    PaintLearnOverlayIfLearning (g);
}

void OxButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    PaintLayers (g, faceArt, GetStateIndex (highlighted, down));
}

juce::String OxButton::getTooltip()
{
    // A value text takes the place of the fixed tooltip, which shows only while that text is
    // empty.
    const auto valueText = GetValueText();
    return valueText.isNotEmpty() ? valueText : juce::Button::getTooltip();
}
