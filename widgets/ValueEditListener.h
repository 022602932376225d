#pragma once

#include <juce_core/juce_core.h>

class OxComponent;

/** Where the widgets report what the user does to a control's value: to the
    editor, which keeps the undo history, the patch's modified flag, the value
    bubbles and the preset-folder chooser. The editor shell (GuiManager)
    implements it; a control reaches its instance's through
    OxComponent::GetEditListener, so the widgets need none of the editor's
    headers. Message thread, unless a function says otherwise.
*/
class ValueEditListener
{
public:
    //==============================================================================
    // Undo and the modified flag.

    /** An edit that is to become one undo step begins: a new undo transaction
        under that name, also kept as the pending transaction's name. */
    virtual void BeginEditTransaction (const juce::String& name) = 0;

    /** The step of a finished edit, already applied (its first perform does
        nothing): the control going from oldValue to newValue. */
    virtual void RecordEditStep (OxComponent& control, double oldValue, double newValue) = 0;

    /** The patch changed without an undo step: it is modified and no longer
        just loaded. */
    virtual void MarkPatchModified() = 0;

    /** Whether an undo or redo is running (what it changes records no step). */
    virtual bool IsPerformingUndoRedo() const = 0;

    //==============================================================================
    // Value bubbles.

    /** A control's value changed: its bubble, under the tooltip preferences.
        mode 1: the bubble stays until the mouse moves; 0: it expires once the
        value settles. */
    virtual void ShowTooltipForControl (OxComponent* control, bool fromMouse, int mode) = 0;

    /** The control's bubble shown or refreshed whatever the preferences say
        (the caller has asked them). */
    virtual void ShowControlTip (OxComponent* control, bool fromMouse, int mode) = 0;

    /** Opens the inline value editor on the control's bubble. */
    virtual void EditControlValue (OxComponent* control) = 0;

    //==============================================================================
    /** Whether the preset-folder chooser is open: value changes then do not
        reach the module. Any thread. */
    virtual bool IsModalChooserOpen() const = 0;

protected:
    ~ValueEditListener() = default;
};
