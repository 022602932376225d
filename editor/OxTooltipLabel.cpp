#include "editor/OxTooltipLabel.h"

#include "core/InstanceServices.h"

OxTooltipLabel::OxTooltipLabel (const juce::String& text, PointerAndScreen& mouse)
    : juce::Label ("Edit Value", text),
      pointer (mouse)
{
}

void OxTooltipLabel::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // A Return while the mouse holds a button over the editor (a selection
    // being made) places the caret there instead of committing.
    if (pointer.IsMouseButtonDown())
    {
        const auto position = textEditor.getLocalPoint (nullptr, pointer.GetMousePosition());

        if (textEditor.getLocalBounds().contains (position))
        {
            textEditor.setCaretPosition (textEditor.getTextIndexAt (position.x, position.y));
            return;
        }
    }

    juce::Label::textEditorReturnKeyPressed (textEditor);
}
