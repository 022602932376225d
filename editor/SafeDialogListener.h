#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whoever opens an in-editor dialog listens to it through this interface:
    the resize limits and the new content size of a resizable dialog, the
    close button (or Escape), the numbered buttons of a message box
    (3 Yes, 2 No, 1 OK, 0 Cancel) and the dialog's opening. Message thread. */
class SafeDialogListener
{
public:
    virtual ~SafeDialogListener() = default;

    /** Largest content size (width and height) a user may resize the dialog to. */
    virtual juce::Rectangle<int> GetEditorArea() const { return { 0, 0, 32767, 32767 }; }

    /** Smallest content size a user may resize the dialog to. */
    virtual juce::Rectangle<int> GetContentArea() const { return { 0, 0, 32767, 32767 }; }

    virtual bool CanResizeVertically() const { return true; }
    virtual bool CanResizeHorizontally() const { return true; }

    /** A resize drag produced a new content rectangle; the listener applies it. */
    virtual void OnContentResized (juce::Rectangle<int> newContentBounds) { juce::ignoreUnused (newContentBounds); }

    /** The close button or Escape was pressed; false keeps the dialog open. */
    virtual bool OnDialogClosed (const juce::String& dialogId) { juce::ignoreUnused (dialogId); return true; }

    /** A numbered button of a message box was pressed; true lets the box
        close. The user data is what the request stored. */
    virtual bool OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData)
    {
        juce::ignoreUnused (dialogId, button, userData);
        return true;
    }

    /** The dialog has just opened and taken the keyboard focus. */
    virtual void OnDialogOpened() {}
};
