#include "editor/OxToolTipManager.h"

void OxToolTipManager::ShowTipFor (OxComponent* control, bool mouseDown, bool doubleClick)
{
    juce::ignoreUnused (control, mouseDown, doubleClick);
    ++tipRequests;
}

void OxToolTipManager::ShowEditorFor (OxComponent* control)
{
    juce::ignoreUnused (control);
    ++editorRequests;
}
