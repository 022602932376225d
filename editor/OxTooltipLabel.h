#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The inline value editor of a value bubble: a label named "Edit Value".
    Return commits the typed text as a label does, except while a mouse
    button is held inside the text editor: then the caret moves to the text
    under the mouse and editing goes on. Message thread only. */
class OxTooltipLabel : public juce::Label
{
public:
    explicit OxTooltipLabel (const juce::String& text);

    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;

    /** Whether a mouse button is held; JUCE's modifier state by default,
        replaced by tests. */
    static std::function<bool()> isMouseButtonDown;

private:
    JUCE_DECLARE_NON_COPYABLE (OxTooltipLabel)
};
