/*
 * Shows text in a JUCE label for a module and carries changes back to it. Text arrives through
 * SetText, the user's typing or the number editor; when the label notifies, labelTextChanged
 * copies it into the module control's text field and tells the module, unless the field already
 * holds it. RestoreState and SetText calls from other threads leave their text for the message
 * thread to apply. The mouse handlers serve number editing, hover colours and text editing, and
 * AcceptsMouse answers from those same features.
 */
#include "widgets/OxLabel.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxPrefs.h"
#include "skin/ResourceManager.h"
#include "widgets/SharedValueSource.h"

#include <cstring>

namespace
{
const juce::Identifier multiLineProperty ("multiLine");
const juce::Identifier maxLinesProperty ("maxLines");
} // namespace

OxLabel::OxLabel (OxCore* o)
    : juce::Label ({}, {}),
      OxComponent (o, this),
      CNumberEditor (this)
{
    setMinimumHorizontalScale (0.0f);
    applyFont();
    addListener (this);

    // A host saving the panel state on its own thread reads the text there.
    SharedValueSource::Share (getTextValue());
    UpdateMouseInterception();
}

OxLabel::~OxLabel()
{
    // The listener base is destroyed before juce::Label, so the label's listener list must let go
    // of it first.
    removeListener (this);
}

juce::uint32 OxLabel::PackColour (int red, int green, int blue, int alpha) noexcept
{
    // Masking wraps instead of clamping: 256 becomes 0 and -1 becomes 255. The casts come before
    // the shifts because an alpha of 255 moved up 24 bits does not fit a signed int. Red 255,
    // green 128, blue 0, alpha 255 give 0xffff8000.
    return ((juce::uint32) (alpha & 0xff) << 24) | ((juce::uint32) (red & 0xff) << 16)
         | ((juce::uint32) (green & 0xff) << 8) | (juce::uint32) (blue & 0xff);
}

//==============================================================================
void OxLabel::SetText (const juce::String& text, bool silent)
{
    // A synchronous notification runs labelTextChanged before setText returns, so the module hears
    // of the change inside this call. JUCE sends none when the text is already the one shown.
    if (IsMessageThread())
        setText (text, silent ? juce::dontSendNotification : juce::sendNotificationSync);
    else
        PostLabelText (text, ! silent);

    // Reads the argument, not getText(), because a queued text is not in the label yet.
    if (IsNumberEditing())
        SetFromText (text);
}

void OxLabel::SetTextFromQueue (const juce::String& text, bool notify)
{
    setText (text, notify ? juce::sendNotificationSync : juce::dontSendNotification);
}

void OxLabel::SetFont (const juce::String& name, int size, bool bold, bool italic)
{
    const auto* resources = ResourceManager::GetInstanceWithoutCreating();
    const auto embedded = resources != nullptr ? resources->FindTypefaceIgnoringCase (name) : nullptr;

    if (embedded != nullptr)
    {
        // A new Font starts with normal width and kerning, so on this branch SetHorizontalScale
        // and SetKerning have to come after SetFont. The system branch edits labelFont in place
        // and keeps both.
        labelFont = juce::Font (embedded).withHeight ((float) size);

        if (bold)
            labelFont.setStyleFlags (labelFont.getStyleFlags() | juce::Font::bold);

        if (italic)
            labelFont.setStyleFlags (labelFont.getStyleFlags() | juce::Font::italic);
    }
    else
    {
        labelFont.setTypefaceName (name.equalsIgnoreCase ("Trebuchet") ? juce::String ("Trebuchet MS") : name);
        labelFont.setHeight ((float) size);
        labelFont.setBold (bold);
        labelFont.setItalic (italic);
    }

    if (name.equalsIgnoreCase ("Arial Black"))
    {
        labelFont.setTypefaceName ("Arial");
        labelFont.setTypefaceStyle ("Black");
    }
    else
    {
        // Clears a "Black" left by an earlier call. JUCE keeps bold and italic in the style name
        // too, so they are set again.
        labelFont.setTypefaceStyle ({});
        labelFont.setBold (bold);
        labelFont.setItalic (italic);
    }

    applyFont();
}

void OxLabel::applyFont()
{
    setFont (labelFont);
}

void OxLabel::SetTextColour (juce::uint32 argb)
{
    normalTextColour = argb;
    setColour (juce::Label::textColourId, juce::Colour (argb));
}

void OxLabel::SetHoverHighlight (bool on)
{
    hoverHighlight = on;
    UpdateMouseInterception();
}

void OxLabel::SetNumberEditing (bool on)
{
    SetEnabled (on);

    if (on)
        SetFromText (getText());
}

void OxLabel::SetLabelJustification (int justificationFlags)
{
    // Label repaints only when the justification differs.
    setJustificationType (juce::Justification (justificationFlags));
}

void OxLabel::SetBorder (int size)
{
    // Label repaints only when the border differs.
    setBorderSize (juce::BorderSize<int> (size));
}

void OxLabel::SetEditable (bool onSingleClick, bool onDoubleClick)
{
    // The false makes losing the focus commit the typed text instead of discarding it.
    setEditable (onSingleClick, onDoubleClick, false);
    UpdateMouseInterception();
}

void OxLabel::SetMultiLine (bool on)
{
    // The member sets up the editor in editorShown and the property steers painting, so both must
    // change together.
    multiLine = on;
    getProperties().set (multiLineProperty, on ? "on" : "");
}

void OxLabel::SetHorizontalScale (double scale)
{
    const auto factor = (float) scale;
    // Zero, negative and NaN scales fail the comparison and give the normal width of 1.
    labelFont.setHorizontalScale (factor > 0.0f ? factor : 1.0f);
    applyFont();
    repaint();
}

void OxLabel::SetKerning (float kerning)
{
    labelFont.setExtraKerningFactor (kerning);
    applyFont();
    repaint();
}

void OxLabel::SetMaxLines (int lines)
{
    getProperties().set (maxLinesProperty, lines);
    repaint();
}

//==============================================================================
void OxLabel::handleAsyncUpdate()
{
    if (hasPendingText)
    {
        // Cleared first, so a restore requested while SetText runs stays pending. The text is set
        // silently, yet the number editor still reads it.
        hasPendingText = false;
        SetText (pendingText, true);
    }

    OxComponent::handleAsyncUpdate();
}

void OxLabel::DeleteSelf()
{
    // Runs while the label is still whole. Nothing may follow the branch below, since delete this
    // ends the object.
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

bool OxLabel::SavesState()
{
    return isEditableOnSingleClick() || isEditableOnDoubleClick() || IsNumberEditing();
}

void OxLabel::RestoreState (const juce::ValueTree& state)
{
    // A state that does not name the label leaves its text as it is.
    if (! SavesState() || GetName().isEmpty() || ! state.hasProperty (juce::Identifier (GetName())))
        return;

    pendingText = state[juce::Identifier (GetName())].toString();
    hasPendingText = true;
    triggerAsyncUpdate();
}

void OxLabel::SaveState (juce::ValueTree& state)
{
    // The name is the property key, so two labels of one name in the same tree share an entry and
    // the last one saved wins.
    if (SavesState() && GetName().isNotEmpty())
        state.setProperty (juce::Identifier (GetName()), SharedValueSource::Read (getTextValue()).toString(), nullptr);
}

bool OxLabel::AcceptsMouse()
{
    // A feature added here needs a setter that calls UpdateMouseInterception, as SetEditable,
    // SetHoverHighlight and SetEnabled do.
    return OxComponent::AcceptsMouse() || isEditableOnSingleClick() || isEditableOnDoubleClick()
        || IsNumberEditing() || hoverHighlight;
}

//==============================================================================
void OxLabel::ValueChanged (int newValue)
{
    if (IsNumberEditing())
        SetText (juce::String (newValue), false);
}

void OxLabel::SetEnabled (bool on)
{
    CNumberEditor::SetEnabled (on);
    UpdateMouseInterception();
}

//==============================================================================
void OxLabel::mouseMove (const juce::MouseEvent& e)
{
    if (IsNumberEditing() && isEnabled())
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // The flag limits the colour change to the first move after entering; later moves skip it.
    if (hoverHighlight && ! isHovering)
    {
        isHovering = true;
        setColour (juce::Label::textColourId, juce::Colour (hoverTextColour));
        repaint();
    }

    ForwardMouseMove (e);
}

void OxLabel::mouseExit (const juce::MouseEvent& e)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverHighlight && isHovering)
    {
        isHovering = false;
        setColour (juce::Label::textColourId, juce::Colour (normalTextColour));
        repaint();
    }

    ForwardMouseExit (e);
}

void OxLabel::mouseDown (const juce::MouseEvent& e)
{
    MouseDown (e);
    ForwardMouseDown (e);
}

void OxLabel::mouseDrag (const juce::MouseEvent& e)
{
    MouseDrag (e);
    ForwardMouseDrag (e);
}

void OxLabel::mouseUp (const juce::MouseEvent& e)
{
    MouseUp();

    // JUCE's rule: edit on a single click released inside, not dragged, not the popup button.
    juce::Label::mouseUp (e);
    ForwardMouseUp (e);
}

void OxLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Label::mouseDoubleClick (e);
    ForwardMouseDoubleClick (e);
}

void OxLabel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Not passed on to the parent either way.
    if (OxPrefs::getInstance()->bMouseWheelingOverControlsAdjustsValue)
        MouseWheel (wheel);
}

//==============================================================================
juce::TextEditor* OxLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();

    if (IsNumberEditing())
        textEditor->setInputRestrictions (maxEditorCharacters, AllowedCharacters (GetMinValue(), GetMaxValue()));

    return textEditor;
}

void OxLabel::editorShown (juce::Label*, juce::TextEditor& textEditor)
{
    if (multiLine)
    {
        textEditor.setMultiLine (true, true);
        textEditor.setReturnKeyStartsNewLine (true);
    }
    else
    {
        textEditor.setMultiLine (false);
    }

    if (textEditor.getJustificationType().getFlags() != getJustificationType().getFlags())
        textEditor.setJustification (getJustificationType());

    // The editor already holds the text, and setFont alone would affect only text typed later.
    textEditor.applyFontToAllText (getFont());
}

void OxLabel::textWasEdited()
{
    // JUCE calls this before it tells the listeners, so the number editor has the typed text when
    // labelTextChanged runs.
    if (IsNumberEditing())
        SetFromText (getText());
}

void OxLabel::labelTextChanged (juce::Label*)
{
    auto* control = GetModuleControl();

    if (control == nullptr)
        return;

    auto& fields = GetModuleControlFields (*control);

    // An unchanged field ends the call, so a text that differs only past the field's capacity is
    // not announced.
    if (! WriteTextField (fields.text, sizeof (fields.text), getText()))
        return;

    // Only the label entry binds a label to a module control object, and it
    // takes only a label's object.
    static_cast<ModuleLabelControl*> (control)->LabelTextChanged (fields.text);

    // The module may have deleted the label (and its object) meanwhile.
    if (GetModuleControl() != control)
        return;

    control->ControlEvent (textChangedEvent, 0.0, 0, 0, 0, fields.text);
}

bool OxLabel::WriteTextField (char* field, size_t capacity, const juce::String& text) noexcept
{
    if (field == nullptr || capacity == 0)
        return false;

    const auto* utf8 = text.toRawUTF8();
    auto length = std::strlen (utf8);

    // Cut before a continuation byte would be split from its lead byte.
    if (length > capacity - 1)
    {
        // One byte stays free for the terminator. With capacity 4, "abé" has 4 bytes: the length
        // drops to 3, byte 3 is the second half of é, so it drops to 2 and "ab" is stored.
        length = capacity - 1;

        while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0) == 0x80)
            --length;
    }

    // The terminator test matters: a field with "abc" matches "ab" over 2 bytes but still counts
    // as changed.
    if (std::strncmp (field, utf8, length) == 0 && field[length] == 0)
        return false;

    std::memcpy (field, utf8, length);
    field[length] = 0;
    return true;
}
