#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PointerAndScreen;

/** The inline value editor of a value bubble: a label named "Edit Value".
    Return commits the typed text as a label does, except while a mouse
    button is held inside the text editor: then the caret moves to the text
    under the mouse and editing goes on. Message thread only. */
class OxTooltipLabel : public juce::Label
{
public:
    /** pointer: the instance's mouse, which outlives the label. */
    OxTooltipLabel (const juce::String& text, PointerAndScreen& pointer);

    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;

private:
    PointerAndScreen& pointer;

    JUCE_DECLARE_NON_COPYABLE (OxTooltipLabel)
};
