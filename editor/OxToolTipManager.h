#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;

/** The value bubbles of the controls of one editor, held by its GuiManager.

    So far it only counts what it is asked to show; the bubbles and their
    inline value editor come with the editor subsystem. Message thread only.
*/
class OxToolTipManager
{
public:
    /** Shows or refreshes the value bubble of the control. */
    void ShowTipFor (OxComponent* control, bool mouseDown, bool doubleClick);

    /** Opens the inline value editor on the control's value bubble. */
    void ShowEditorFor (OxComponent* control);

    int GetTipRequestCount() const noexcept { return tipRequests; }
    int GetEditorRequestCount() const noexcept { return editorRequests; }

private:
    int tipRequests = 0;
    int editorRequests = 0;
};
