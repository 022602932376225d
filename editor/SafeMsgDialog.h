#pragma once

#include "editor/SafeDialog.h"
#include "editor/SafeDialogListener.h"

#include <vector>

class OxCore;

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

    /** The listener that receives results and closings (not owned). */
    void SetOwnerListener (SafeDialogListener* listener) noexcept { ownerListener = listener; }
    SafeDialogListener* GetOwnerListener() const noexcept { return ownerListener; }

    /** Shows the picture of an icon kind, or none (0 x 0). */
    void SetIcon (int iconKind);

    /** The picture of an icon kind (46 x 46): 1 question, 2 warning,
        3 information; an invalid image for any other kind. */
    static juce::Image MakeIconImage (int iconKind);

    /** Places icon, body, text editor and checkbox and sizes the box
        (at least 120 x 80); the box keeps its position. */
    void Layout();

    // The parts, for the owner and for checks.
    juce::TextButton* GetButton (int index) const noexcept { return buttons[index]; }
    juce::TextEditor* GetTextEditor() const noexcept { return textEditor.get(); }
    const juce::ToggleButton& GetCheckbox() const noexcept { return checkbox; }
    juce::ToggleButton& GetCheckbox() noexcept { return checkbox; }
    const juce::Label& GetBodyLabel() const noexcept { return bodyLabel; }
    const juce::ImageComponent& GetIconComponent() const noexcept { return iconImage; }
    const juce::var& GetUserData() const noexcept { return userData; }
    int GetContentBottom() const noexcept { return contentBottom; }
    juce::Component* GetFocusComponent() const noexcept { return focusComponent.getComponent(); }

    static constexpr float maxTextWidth = 500.0f; // body wrap width, also the checkbox's width
    static constexpr int margin = 10;
    static constexpr int buttonWidth = 70;
    static constexpr int buttonHeight = 24;

    // SafeDialogListener: the frame's close button.
    bool OnDialogClosed (const juce::String& dialogId) override;

    void buttonClicked (juce::Button* button) override;

    /** A visible button's shortcut key (letters in either case) presses it. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The component named to take the focus when the box opens. */
    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;

private:
    // One button of a request, in index order (index 0 is the leftmost).
    struct ButtonPlan
    {
        int number;
        juce::String text;
        juce::String defaultText;
        int key; // 0: none
    };

    enum class Focus { firstButton, lastButton, textEditor };

    void showRequest (const juce::String& dialogId, int iconKind, const juce::String& title,
                      const juce::String& body, const juce::String* checkboxText, const juce::String* initialText,
                      const std::vector<ButtonPlan>& plans, Focus focus, const juce::var& data);
    void present (const juce::String& title, const juce::String& dialogId);
    void reset();
    void handleAsyncUpdate() override;

    juce::OwnedArray<DialogKeyButton<juce::TextButton>> buttons;
    std::unique_ptr<juce::TextEditor> textEditor;
    juce::Label bodyLabel;
    int contentBottom = 0;
    juce::ToggleButton checkbox;
    juce::ImageComponent iconImage;
    std::unique_ptr<SafeDialog> frame;
    juce::var userData;
    SafeDialogListener* ownerListener = nullptr;
    juce::Component* ownerComponent = nullptr;
    juce::Component::SafePointer<juce::Component> focusComponent;
    OxCore* core = nullptr;
    int requests = 0; // counts requests, so a callback can tell that a new one replaced its own

    JUCE_DECLARE_WEAK_REFERENCEABLE (SafeMsgDialog)
    JUCE_DECLARE_NON_COPYABLE (SafeMsgDialog)
};
