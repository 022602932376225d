/*
 * Implements the toolbar's items: buttons, a toggle, the preset field, a slider popup, the colour
 * item and the tempo field. MyBorderToolbarItem works out the content area and paints into it,
 * while the derived items pick a picture from ToolbarArt by their mouse state. User actions leave
 * an item as a change message, which JUCE delivers later and may merge with others, so listeners
 * must read the item's current state. The setters called from outside update and repaint without
 * sending that message. Items that open a popup note at the press whether it is already open,
 * because by the release it may have closed.
 */
#include "editor/ToolbarItems.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "editor/ToolbarArt.h"
#include "presets/PresetManager.h"
#include "widgets/OxLED.h"
#include "widgets/OxSlider.h"

namespace
{
// An item shows in a horizontal toolbar only, at one fixed width.
bool fixedWidth (int width, bool vertical, int& preferred, int& minimum, int& maximum)
{
    if (vertical)
        return false;

    // Equal preferred, minimum and maximum sizes leave the toolbar no room to stretch or squeeze
    // the item.
    preferred = minimum = maximum = width;
    return true;
}
} // namespace

//==============================================================================
MyBorderToolbarItem::MyBorderToolbarItem (int id, const juce::String& name)
    : juce::ToolbarItemComponent (id, name, true)
{
    setName (name);
}

void MyBorderToolbarItem::resized()
{
    const auto style = getStyle();

    // Text-only items get an empty content area, which paintButton takes as the sign to skip the
    // picture. With icons and text the picture takes 55% of the height, rounded down: 27 of 50 px.
    if (style == juce::Toolbar::textOnly)
        contentArea = {};
    else
        contentArea = { border, border, getWidth() - 2 * border,
                        style == juce::Toolbar::iconsWithText ? (int) ((float) getHeight() * 0.55f)
                                                              : getHeight() - 2 * border };

    // This replaces the base class's layout, so the hook that places child components has to be
    // called from here.
    contentAreaChanged (contentArea);
}

void MyBorderToolbarItem::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    if (drawButtonBackground)
        getLookAndFeel().paintToolbarButtonBackground (g, getWidth(), getHeight(), isMouseOver, isMouseDown, *this);

    if (getStyle() != juce::Toolbar::iconsOnly)
    {
        // A text-only item has an empty content area at 0, so the indent is 0 and the label gets
        // the whole item.
        const auto indent = contentArea.getX();
        auto y = indent;
        auto h = getHeight() - indent * 2;

        if (getStyle() == juce::Toolbar::iconsWithText)
        {
            // The label starts below the picture and gives up the picture's height.
            y = contentArea.getBottom() + indent / 2;
            h -= contentArea.getHeight();
        }

        getLookAndFeel().paintToolbarButtonLabel (g, indent, y, getWidth() - indent * 2, h, getButtonText(), *this);
    }

    if (! contentArea.isEmpty())
    {
        // The ToolbarArt functions draw from 0, 0, so the origin moves to the content area; the
        // clip keeps them off the border and the label. Both are undone when the saved state goes
        // out of scope.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (contentArea);
        g.setOrigin (contentArea.getPosition());
        paintButtonArea (g, contentArea.getWidth(), contentArea.getHeight(), isMouseOver, isMouseDown);
    }
}

int MyBorderToolbarItem::GetDrawState (bool isMouseOver, bool isMouseDown) const
{
    // Disabled wins over pressed, and pressed over hover. The numbers are the states ToolbarArt
    // expects.
    if (! isEnabled())
        return 3;

    return isMouseDown ? 2 : (isMouseOver ? 1 : 0);
}

// Coordinates are relative to the item and the far edges are excluded: a 38 px wide item accepts x
// from 0 to 37. Dragging off before letting go therefore cancels the click.
bool MyBorderToolbarItem::IsLeftReleaseInside (const juce::MouseEvent& e) const
{
    // In a release event the modifiers hold the button that was released.
    return e.mods.isLeftButtonDown() && e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();
}

//==============================================================================
CustomToolbarButton::CustomToolbarButton (int id, const juce::String& name)
    : MyBorderToolbarItem (id, name),
      tooltipText (name)
{
}

void CustomToolbarButton::mouseUp (const juce::MouseEvent& e)
{
    // The ignore flag works once: it is cleared below after any release, even one that would not
    // have counted.
    if (! ignoreNextRelease && IsLeftReleaseInside (e))
        sendChangeMessage();

    ignoreNextRelease = false;
    juce::Button::mouseUp (e);
}

bool CustomToolbarButton::getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum)
{
    // The size follows from the item id alone; an id without an icon gets a width of 0.
    return fixedWidth (ToolbarArt::IconWidth (getItemId()), vertical, preferred, minimum, maximum);
}

void CustomToolbarButton::paintButtonArea (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown)
{
    ToolbarArt::DrawIcon (g, getItemId(), GetDrawState (isMouseOver, isMouseDown), highlighted);
}

void CustomToolbarButton::SetHighlighted (bool on)
{
    // exchange stores the new value and returns the old one, so only a real change repaints.
    if (std::exchange (highlighted, on) != on)
        repaint();
}

//==============================================================================
MIDIButton::MIDIButton (int id, const juce::String& name, OxCore* owner)
    : CustomToolbarButton (id, name),
      core (owner)
{
    lamp = std::make_unique<OxLED> (core);
    addAndMakeVisible (*lamp);
    // The off picture comes first, then the lit one, each with its length without the closing
    // zero.
    lamp->SetImageData (ToolbarArt::MidiLampSvg (false), (int) std::strlen (ToolbarArt::MidiLampSvg (false)),
                        ToolbarArt::MidiLampSvg (true), (int) std::strlen (ToolbarArt::MidiLampSvg (true)));
    // The 27 x 7 picture then lies at x 5 to 32 and y 26 to 33, below the word MIDI, whose text
    // area ends at y 23.
    lamp->setTopLeftPosition (5, 26);
    lamp->repaint();
    // Clicks go through the lamp to the button.
    lamp->setInterceptsMouseClicks (false, false);
}

MIDIButton::~MIDIButton()
{
    // The lamp is a member and is destroyed before the base component, so it leaves the child list
    // while it still exists.
    if (lamp != nullptr)
        removeChildComponent (lamp.get());
}

//==============================================================================
CustomToolbarToggle::CustomToolbarToggle (int id, const juce::String& name)
    : MyBorderToolbarItem (id, name),
      tooltipText (name)
{
}

void CustomToolbarToggle::mouseUp (const juce::MouseEvent& e)
{
    // The release only reports the click; toggleState stays as it is until SetToggleState is
    // called.
    if (IsLeftReleaseInside (e))
        sendChangeMessage();

    juce::Button::mouseUp (e);
}

bool CustomToolbarToggle::getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum)
{
    return fixedWidth (38, vertical, preferred, minimum, maximum);
}

void CustomToolbarToggle::paintButtonArea (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown)
{
    ToolbarArt::DrawCableToggle (g, toggleState, GetDrawState (isMouseOver, isMouseDown));
}

void CustomToolbarToggle::SetToggleState (bool on)
{
    toggleState = on;
    repaint();
}

//==============================================================================
ToolbarPresetDisplay::ToolbarPresetDisplay (int id, const juce::String& name, OxCore* owner)
    : MyBorderToolbarItem (id, name),
      core (owner)
{
    // The item listens to itself as a button, so a completed click arrives in buttonClicked.
    addListener (this);
}

ToolbarPresetDisplay::~ToolbarPresetDisplay()
{
    removeListener (this);
}

void ToolbarPresetDisplay::mouseDown (const juce::MouseEvent& e)
{
    auto* presets = core != nullptr ? core->GetPresetManager() : nullptr;
    // This is noted at the press, because the list may have closed by the time the click
    // completes. Without a core or a preset manager the list counts as closed.
    listWasShowing = presets != nullptr && presets->IsBrowserShowing();
    juce::Button::mouseDown (e);
}

void ToolbarPresetDisplay::buttonClicked (juce::Button*)
{
    // A click that began with the list open sends nothing, so it does not ask for the list again.
    if (! listWasShowing)
        sendChangeMessage();

    listWasShowing = false;
}

bool ToolbarPresetDisplay::getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum)
{
    return fixedWidth (ToolbarArt::presetDisplayWidth, vertical, preferred, minimum, maximum);
}

juce::String ToolbarPresetDisplay::GetShownText() const
{
    return text.isNotEmpty() ? text : "<" + TRANS ("Select Preset") + ">";
}

void ToolbarPresetDisplay::paintButtonArea (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown)
{
    // The state is worked out here without GetDrawState, so a disabled field is drawn like an
    // enabled one.
    const int state = isMouseDown ? 2 : (isMouseOver ? 1 : 0);
    ToolbarArt::DrawPresetDisplay (g, modifiedState, state);
    // The pressed field is dark and black text would hardly show on it, so the text colour of list
    // boxes is used.
    g.setColour (state == 2 ? findColour (juce::ListBox::textColourId) : juce::Colour (0xff000000));
    g.drawText (GetShownText(), TextArea(), juce::Justification::centredLeft, true);
}

void ToolbarPresetDisplay::SetText (const juce::String& newText)
{
    if (text != newText)
    {
        text = newText;
        repaint();
    }
}

void ToolbarPresetDisplay::SetModified (bool modified)
{
    if (std::exchange (modifiedState, modified) != modified)
        repaint();
}

//==============================================================================
PopupSlider::PopupSlider (OxCore*, double minimum, double maximum)
{
    // A bare slider: with the instance as its owner a drag would become an
    // undo step of the sound and mark it modified, and MIDI learn and the
    // control menu would take it for a control of the module.
    slider = std::make_unique<OxSlider> (nullptr, false);
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

    // The knob keeps its own 15 x 37 size over the 33 px track (set before
    // its picture, which would otherwise size it from the track's length).
    slider->SetHandleSize (ToolbarArt::transparencyKnobWidth, ToolbarArt::transparencyKnobHeight);
    const auto* track = ToolbarArt::TransparencyTrackSvg();
    const auto* knob = ToolbarArt::TransparencyKnobSvg();
    slider->GetBackArt().SetStateImage (track, std::strlen (track), StateImageSet::normalState);
    slider->GetHandleArt().SetStateImage (knob, std::strlen (knob), StateImageSet::normalState);
    slider->setBounds (0, 0, ToolbarArt::transparencyTrackWidth, ToolbarArt::transparencyTrackHeight);
    addAndMakeVisible (*slider);
    setSize (slider->getWidth(), slider->getHeight());
    // The step is a tenth of the range: 0.1 for a range from 0 to 1.
    slider->setRange (minimum, maximum, (maximum - minimum) / 10.0);
    slider->addListener (this);
}

PopupSlider::~PopupSlider()
{
    slider->removeListener (this);

    // The desktop keeps a plain pointer to its listeners, so a popup destroyed while open must
    // take itself off that list.
    if (listeningToDesktop)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

juce::Slider& PopupSlider::GetSlider() noexcept
{
    return *slider;
}

void PopupSlider::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));
}

void PopupSlider::Show (juce::Component& anchor, juce::Point<int> point)
{
    // The flag pairs each registration with one removal, even if Show is called again while the
    // popup is open.
    if (! listeningToDesktop)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        listeningToDesktop = true;
    }

    // The popup becomes a child of a large ancestor, not of the anchor, because a component clips
    // its children and the popup opens outside the button.
    juce::Component* host = anchor.findParentComponentOfClass<GuiManager>();

    if (host == nullptr)
        host = anchor.getTopLevelComponent();

    // The point is given in the anchor's coordinates and has to be converted into those of the new
    // parent.
    const auto at = host->getLocalPoint (&anchor, point);
    setVisible (true);
    host->addChildComponent (this);
    // The popup comes to the front without taking the keyboard focus.
    toFront (false);
    setBounds (at.x, at.y, getWidth(), getHeight());
}

void PopupSlider::Close()
{
    if (listeningToDesktop)
    {
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        listeningToDesktop = false;
    }

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void PopupSlider::mouseDown (const juce::MouseEvent& e)
{
    // Called for presses anywhere on the desktop while shown.
    if (! listeningToDesktop || getParentComponent() == nullptr)
        return;

    // The event may belong to any component, so the press is compared in screen coordinates. One
    // inside the popup works the slider and leaves it open.
    const auto screen = e.getScreenPosition();

    if (! getScreenBounds().contains (screen))
        Close();
}

void PopupSlider::sliderValueChanged (juce::Slider*)
{
    sendChangeMessage();
}

//==============================================================================
CustomTransparencyButton::CustomTransparencyButton (int id, const juce::String& name, OxCore* owner)
    : CustomToolbarButton (id, name),
      popup (owner, 0.0, 1.0)
{
    // The range is already set, so the stored level snaps to its steps: 0.37 becomes 0.4. No
    // notification is sent, as this is not a change by the user.
    popup.GetSlider().setValue (OxPrefs::getInstance()->cableSettings.TransparencyLevel, juce::dontSendNotification);
    popup.addChangeListener (this);
}

void CustomTransparencyButton::mouseDown (const juce::MouseEvent&)
{
    // The button never shows its pressed drawing: the popup is its feedback.
    popupWasOpen = popup.IsShowing();
}

void CustomTransparencyButton::mouseUp (const juce::MouseEvent&)
{
    // A press on this button while the popup is open also reaches the popup's desktop listener,
    // which closes it. Asking only now would find it closed and open it again, so the value noted
    // at the press decides.
    if (! popupWasOpen)
        popup.Show (*this, { 0, getHeight() });

    popupWasOpen = false;
}

juce::String CustomTransparencyButton::getTooltip()
{
    // The level is shown as a whole percentage: 0.4 reads as 40%.
    return getName() + " (" + juce::String ((int) (popup.GetSlider().getValue() * 100.0)) + "%)";
}

void CustomTransparencyButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The popup's slider message is passed on as the button's own, so listeners need to know only
    // the button. Opening the popup sends nothing.
    sendChangeMessage();
}

//==============================================================================
CustomToolbarColorPicker::CustomToolbarColorPicker (int id, const juce::String& name)
    : MyBorderToolbarItem (id, name)
{
    addAndMakeVisible (swatch);
    swatch.addChangeListener (this);
    // As in the preset field, the item is its own button listener.
    addListener (this);
}

CustomToolbarColorPicker::~CustomToolbarColorPicker()
{
    removeListener (this);
    swatch.removeChangeListener (this);
}

bool CustomToolbarColorPicker::getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum)
{
    return fixedWidth (40, vertical, preferred, minimum, maximum);
}

void CustomToolbarColorPicker::paintButtonArea (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown)
{
    ToolbarArt::DrawColourItemBackground (g, isMouseDown ? 2 : (isMouseOver ? 1 : 0));
}

void CustomToolbarColorPicker::contentAreaChanged (const juce::Rectangle<int>&)
{
    // The swatch is centred in the whole item, not in the content area, and then moved one pixel
    // left. In a 40 px wide item it covers x 11 to 27.
    swatch.setBounds (juce::Rectangle<int> (16, 16).withCentre (getLocalBounds().getCentre()).translated (-1, 0));
}

void CustomToolbarColorPicker::mouseDown (const juce::MouseEvent& e)
{
    // A picker with a parent component is on display. This is read before the click completes, so
    // buttonClicked knows not to open it again.
    if (swatch.GetPicker().getParentComponent() != nullptr)
        popupWasOpen = true;

    juce::Button::mouseDown (e);
}

void CustomToolbarColorPicker::buttonClicked (juce::Button*)
{
    if (! popupWasOpen)
    {
        // The picker is brought up to date with the swatch before it shows, since the swatch may
        // have been set from outside since the last time.
        auto& picker = swatch.GetPicker();
        picker.SetColour (swatch.GetColour());
        picker.SetRandom (swatch.IsRandom());
        ColorPicker::ShowPopup (picker, *this, { 0, getHeight() });
    }

    popupWasOpen = false;
}

void CustomToolbarColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void CustomToolbarColorPicker::SetColour (juce::uint32 argb, bool isRandom)
{
    swatch.SetColour (argb);
    swatch.SetRandom (isRandom);
}

//==============================================================================
ToolbarTempoControl::ToolbarTempoControl (int id, const juce::String& name)
    : MyBorderToolbarItem (id, name)
{
    constexpr int drawingWidth = ToolbarArt::tempoWidth, drawingHeight = ToolbarArt::height;
    // With a 134 px drawing this gives x 71, y 8, width 59 and height 21. The left edge matches
    // the value field that DrawTempo paints from x 71.
    label.setBounds (drawingWidth - drawingWidth / 2 + 4, 8,
                     juce::jmax (0, drawingWidth / 2 - 8), juce::jmax (0, drawingHeight - 16));
    // One click opens the editor, and losing the focus keeps the typed text instead of discarding
    // it.
    label.setEditable (true, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00000000));
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000));
    label.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // The label covers the value field and would keep its mouse events to itself; listening to it
    // lets this item handle drags that start there.
    label.addMouseListener (this, false);
    label.addListener (this);
    addAndMakeVisible (label);
    SetTempo (120.0f);
}

ToolbarTempoControl::~ToolbarTempoControl()
{
    label.removeListener (this);
    label.removeMouseListener (this);
}

bool ToolbarTempoControl::getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum)
{
    // The item is 139 px wide, five more than the drawing.
    return fixedWidth (ToolbarArt::tempoWidth + 5, vertical, preferred, minimum, maximum);
}

void ToolbarTempoControl::paintButtonArea (juce::Graphics& g, int, int, bool isMouseOver, bool isMouseDown)
{
    // The hover flag adds the time when the pointer is over the label, which the button's own
    // mouse state does not follow.
    ToolbarArt::DrawTempo (g, isMouseDown ? 2 : ((isMouseOver || hover) ? 1 : 0));
}

void ToolbarTempoControl::SetTempo (float bpm)
{
    // A tempo outside the limits is ignored and the old one stays; the limits themselves are
    // accepted.
    if (bpm < minimumTempo || bpm > maximumTempo)
        return;

    value = bpm;
    // Setting the text without a notification keeps labelTextChanged from running and reporting
    // the value as typed by the user.
    label.setText (juce::String (value, 2), juce::dontSendNotification);
}

void ToolbarTempoControl::mouseEnter (const juce::MouseEvent& e)
{
    // Events from the label only set the flag and do not go on to the button, whose coordinates
    // and state belong to the item itself.
    if (e.eventComponent == &label)
    {
        hover = true;
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        updateMouseCursor();
        repaint();
        return;
    }

    juce::Button::mouseEnter (e);
}

void ToolbarTempoControl::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == &label)
    {
        hover = false;
        repaint();
        return;
    }

    juce::Button::mouseExit (e);
}

void ToolbarTempoControl::mouseDown (const juce::MouseEvent& e)
{
    // The whole drag is measured from this value, so moving the pointer back to its start restores
    // the tempo and rounding does not add up.
    dragStartValue = value;
    juce::Button::mouseDown (e.getEventRelativeTo (this));
}

void ToolbarTempoControl::mouseDrag (const juce::MouseEvent& e)
{
    // One pixel is one beat per minute and upwards is faster: from 120, a move of 15 px up gives
    // dy = -15 and a tempo of 135.
    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    // Movement in any direction counts, even sideways, and the flag holds until the release. It
    // separates a drag from a click.
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) != 0)
        dragged = true;

    // Limiting first makes the tempo stop at the end of its range; SetTempo alone would ignore a
    // value beyond it.
    const auto next = juce::jlimit (minimumTempo, maximumTempo, dragStartValue - (float) dy);

    // Listeners hear only of real changes, not of sideways moves or of dragging on past a limit.
    if (next != value)
    {
        SetTempo (next);
        sendChangeMessage();
    }

    setMouseCursor (juce::MouseCursor::NoCursor);
    updateMouseCursor();
    juce::Button::mouseDrag (e.getEventRelativeTo (this));
}

void ToolbarTempoControl::mouseUp (const juce::MouseEvent& e)
{
    // A release without movement is a click and opens the editor for typing. After a drag one more
    // message reports the end of it.
    if (! dragged)
        label.showEditor();
    else
        sendChangeMessage();

    dragged = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    updateMouseCursor();
    juce::Button::mouseUp (e.getEventRelativeTo (this));
}

void ToolbarTempoControl::editorShown (juce::Label* l, juce::TextEditor& editor)
{
    editor.setIndents (0, 0);
    editor.setBorder (l->getBorderSize());
    editor.setJustification (l->getJustificationType());
    // The editor starts from the stored value, not from the label's text, which is rounded to two
    // decimals.
    editor.setText (juce::String (value), false);
    editor.selectAll();
}

void ToolbarTempoControl::labelTextChanged (juce::Label*)
{
    // Text that does not start with a number reads as 0 and is then held against the limits like
    // any other value.
    const auto typed = label.getText().getFloatValue();

    if (typed < minimumTempo || typed > maximumTempo)
    {
        // The rejected text is replaced by the tempo still in force, and listeners hear nothing.
        label.setText (juce::String (value, 2), juce::dontSendNotification);
    }
    else
    {
        // SetTempo also rewrites the label, so a typed 98 is shown as 98.00.
        SetTempo (typed);
        sendChangeMessage();
    }

    repaint();
}
