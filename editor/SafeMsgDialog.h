#pragma once

#include "editor/SafeDialogListener.h"

class OxCore;
class SafeDialog;

/** The content of every short prompt of the editor: a message, a yes/no
    question, a save-changes question, either with an optional checkbox, and
    a one-line text input. It shows itself in a modal in-editor frame
    centred over its owner component and reports the pressed button's number
    (3 Yes, 2 No, 1 OK, 0 Cancel) to its owner listener with the user data of
    the request. One box serves one request at a time; a new request
    replaces the current one without a result. Message thread only. */
class SafeMsgDialog : public juce::Component,
                      public juce::Button::Listener,
                      public SafeDialogListener,
                      public juce::KeyboardFocusTraverser,
                      private juce::AsyncUpdater
{
public:
    SafeMsgDialog (OxCore* core, SafeDialogListener* ownerListener, juce::Component* ownerComponent);
    ~SafeMsgDialog() override;

    // Icon kinds: 1 question, 2 warning, 3 information; other values show none.
    void ShowMessage (const juce::String& dialogId, int iconKind, const juce::String& title, const juce::String& body,
                      const juce::String& buttonText = {}, const juce::var& userData = {});
    void ShowMessageWithCheckbox (const juce::String& dialogId, int iconKind, const juce::String& title,
                                  const juce::String& body, const juce::String& checkboxText,
                                  const juce::String& buttonText = {}, const juce::var& userData = {});
    void ShowQuestion (const juce::String& dialogId, int iconKind, const juce::String& title, const juce::String& body,
                       const juce::String& yesText = {}, const juce::String& noText = {}, const juce::var& userData = {});
    void ShowQuestionWithCheckbox (const juce::String& dialogId, int iconKind, const juce::String& title,
                                   const juce::String& body, const juce::String& checkboxText,
                                   const juce::String& yesText = {}, const juce::String& noText = {},
                                   const juce::var& userData = {});
    void ShowSaveChanges (const juce::String& dialogId, const juce::String& title, const juce::String& body,
                          const juce::String& yesText = {}, const juce::String& noText = {},
                          const juce::String& cancelText = {}, const juce::var& userData = {});
    void ShowTextInput (const juce::String& dialogId, const juce::String& title, const juce::String& body,
                        const juce::String& initialText, const juce::var& userData = {},
                        const juce::String& okText = {});

    /** The text editor's text; empty when there is none. */
    juce::String GetInputText() const;

    /** The box's frame exists and holds the box. */
    bool IsShowing() const;

    /** Whether the checkbox of the current request is ticked. */
    bool IsCheckboxTicked() const;

    /** The frame showing the box (null before the first request). */
    SafeDialog* GetFrame() const noexcept;

    // SafeDialogListener: the frame's close button.
    bool OnDialogClosed (const juce::String& dialogId) override;

    void buttonClicked (juce::Button* button) override;

private:
    void handleAsyncUpdate() override;

    // (members come with the implementation)

    JUCE_DECLARE_WEAK_REFERENCEABLE (SafeMsgDialog)
    JUCE_DECLARE_NON_COPYABLE (SafeMsgDialog)
};
