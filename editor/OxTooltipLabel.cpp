#include "editor/OxTooltipLabel.h"

#include "editor/OxToolTipManager.h"

std::function<bool()> OxTooltipLabel::isMouseButtonDown = []
{
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
};

OxTooltipLabel::OxTooltipLabel (const juce::String& text)
    : juce::Label ("Edit Value", text)
{
}

void OxTooltipLabel::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // A Return while the mouse holds a button over the editor (a selection
    // being made) places the caret there instead of committing.
    if (isMouseButtonDown())
    {
        const auto position = textEditor.getLocalPoint (nullptr, OxToolTipManager::GetMousePosition());

        if (textEditor.getLocalBounds().contains (position))
        {
            textEditor.setCaretPosition (textEditor.getTextIndexAt (position.x, position.y));
            return;
        }
    }

    juce::Label::textEditorReturnKeyPressed (textEditor);
}
