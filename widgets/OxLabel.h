#pragma once

#include "widgets/CNumberEditor.h"
#include "widgets/OxComponent.h"
#include "widgets/OxLookAndFeel.h"
#include "widgets/TSUpdaterBase.h"

/** The text control the module creates with host entry 75.

    A JUCE label with the control base, listening to its own text changes,
    with the integer editing of CNumberEditor mixed in. Whatever changes the
    text with notification (the module's entry 76, the user's typing, a number
    change), the text reaches the module as text: it is copied into the module
    control object's text field (cut to its capacity) and announced through
    module control entries 52 and 50. An editable label (or a number label)
    keeps its text in the saved panel state.

    It has no skin: the look and feel draws it, reading its "multiLine" and
    "maxLines" properties and its line spacing.

    Message thread, except SetText, which any thread may call (off the
    message thread the text is queued; the number editor reads it at once).
*/
class OxLabel : public juce::Label,
                public OxComponent,
                public juce::Label::Listener,
                public CNumberEditor,
                public TSLabelTextTarget,
                public OxLookAndFeel::LineSpacedLabel
{
public:
    /** The event code of module control entry 50 for a new text. */
    static constexpr int textChangedEvent = 17;

    /** Message thread. The owner may be null (a bare label). */
    explicit OxLabel (OxCore* owner);
    ~OxLabel() override;

    //==============================================================================
    /** Any thread. Sets the shown text, telling the module unless silent: on
        the message thread at once, otherwise through the update queue (a text
        still pending is replaced). With number editing on, the number editor
        then reads the text at once on the calling thread. */
    void SetText (const juce::String& text, bool silent);

    /** Message thread: an embedded font of that name (ignoring case) or a
        system font; "Trebuchet" means "Trebuchet MS", "Arial Black" is Arial
        in its Black style. */
    void SetFont (const juce::String& name, int size, bool bold, bool italic);

    /** Message thread: the host entries' setters. */
    void SetTextColour (juce::uint32 argb);
    void SetHoverTextColour (juce::uint32 argb) noexcept { hoverTextColour = argb; }
    void SetHoverHighlight (bool on);
    void SetNumberEditing (bool on);
    void SetLabelJustification (int justificationFlags);
    void SetBorder (int size);
    void SetEditable (bool onSingleClick, bool onDoubleClick);
    void SetMultiLine (bool on);
    void SetHorizontalScale (double scale);
    void SetKerning (float kerning);
    void SetLineSpacing (float spacing) noexcept { lineSpacing = spacing; }
    void SetMaxLines (int lines);

    const juce::Font& GetLabelFont() const noexcept { return labelFont; }
    bool IsMultiLine() const noexcept { return multiLine; }
    juce::uint32 GetHoverTextColour() const noexcept { return hoverTextColour; }
    juce::uint32 GetNormalTextColour() const noexcept { return normalTextColour; }
    bool HasHoverHighlight() const noexcept { return hoverHighlight; }
    bool IsHovering() const noexcept { return isHovering; }

    /** Four integers as 32-bit ARGB, each cut to 8 bits. */
    static juce::uint32 PackColour (int red, int green, int blue, int alpha) noexcept;

    //==============================================================================
    // The control base.
    void handleAsyncUpdate() override;
    void DeleteSelf() override;
    bool SavesState() override;
    void RestoreState (const juce::ValueTree& state) override;
    void SaveState (juce::ValueTree& state) override;
    juce::String GetSkinType() override { return {}; }
    bool AcceptsMouse() override;

    // The number editor.
    void ValueChanged (int newValue) override;
    void SetEnabled (bool on) override;

    // The update queue.
    void SetTextFromQueue (const juce::String& text, bool notify) override;

    // The look and feel.
    float GetLineSpacing() const override { return lineSpacing; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    /** Writes text into a module control text field of that capacity: whole
        UTF-8 characters only, always zero-terminated. Answers whether the
        field changed. Any thread. */
    static bool WriteTextField (char* field, size_t capacity, const juce::String& text) noexcept;

protected:
    using juce::Label::editorShown;
    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;

private:
    void applyFont();

    juce::Font labelFont;
    bool multiLine = false;
    juce::String pendingText;
    bool hasPendingText = false;
    float lineSpacing = 0.0f;
    juce::uint32 hoverTextColour = 0xff000000;
    juce::uint32 normalTextColour = 0xff000000;
    bool hoverHighlight = false;
    bool isHovering = false;

    JUCE_DECLARE_NON_COPYABLE (OxLabel)
};
