#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset browser's text search field: a one-line editor with a grey
    "Search..." hint while it is empty and a round clear button while it is
    not. Owners read and set the text through the editor (GetEditor) and
    listen to the editor for edits. Message thread only. */
class SearchEditBox : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener
{
public:
    SearchEditBox();
    ~SearchEditBox() override;

    juce::TextEditor& GetEditor() noexcept { return editor; }
    const juce::TextEditor& GetEditor() const noexcept { return editor; }
    juce::Label& GetHint() noexcept { return hint; }
    juce::ImageButton& GetClearButton() noexcept { return clearButton; }

    juce::String GetText() const { return editor.getText(); }

    /** Sets the text; the hint and the clear button follow at once (also
        without notification, which the editor alone would not tell). With
        notify the editor's listeners hear of it (asynchronously). */
    void SetText (const juce::String& text, bool notify);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the hint while the text is empty, the clear button otherwise. */
    void textEditorTextChanged (juce::TextEditor&) override;
    void UpdateHint();

    /** The clear button empties the text, telling the editor's listeners. */
    void buttonClicked (juce::Button*) override;

private:
    juce::TextEditor editor { "Search Box" };
    juce::Label hint { "Search Label", "Search..." };
    juce::ImageButton clearButton { "Stop Search" };

    JUCE_DECLARE_NON_COPYABLE (SearchEditBox)
};
