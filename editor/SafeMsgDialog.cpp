/*
 * Runs a prompt from request to answer. The Show methods differ only in the button plans, focus
 * choice and optional parts they hand to showRequest, which fills the reused controls, calls
 * Layout, places the buttons and has present open a new frame around the box. Answers come back
 * through buttonClicked, from a click or from keyPressed, or through OnDialogClosed, and both ask
 * the owner listener whether the box may close. The owner can start a new request or delete the
 * box inside those callbacks, so both compare the request counter and a SafePointer before
 * touching any state again.
 */
#include "editor/SafeMsgDialog.h"

#include <algorithm>

namespace
{
constexpr int iconSize = 46;
constexpr int textEditorHeight = 24;
constexpr int minimumWidth = 120;
constexpr int minimumHeight = 80;
constexpr int minimumTextInputWidth = 250;
constexpr int minimumBodyHeight = 40;

// Button numbers.
constexpr int cancelNumber = 0;
constexpr int okNumber = 1;
constexpr int noNumber = 2;
constexpr int yesNumber = 3;
} // namespace

SafeMsgDialog::SafeMsgDialog (OxCore* c, SafeDialogListener* listener, juce::Component* owner)
    : ownerListener (listener), ownerComponent (owner), core (c)
{
    // Three buttons are enough for the largest plan, the save-changes question. They are created
    // once, stay hidden until a request needs them, and are matched to plan entries by index.
    for (int i = 0; i < 3; ++i)
    {
        auto* button = buttons.add (new DialogKeyButton<juce::TextButton>());
        button->setWantsKeyboardFocus (true);
        button->addListener (this);
        addChildComponent (button);
    }

    bodyLabel.setJustificationType (juce::Justification::topLeft);
    bodyLabel.getProperties().set ("multiLine", "on");
    bodyLabel.setBorderSize ({}); // the text fills the measured area
    bodyLabel.setWantsKeyboardFocus (false);
    bodyLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (bodyLabel);

    checkbox.setSize ((int) maxTextWidth, buttonHeight);
    addChildComponent (checkbox);

    iconImage.setWantsKeyboardFocus (false);
    iconImage.setInterceptsMouseClicks (false, false);
    iconImage.setSize (0, 0);
    addAndMakeVisible (iconImage);
}

SafeMsgDialog::~SafeMsgDialog()
{
    // The frame holds a pointer to this box as its listener, so it is destroyed while the box's
    // parts still exist, and no queued focus update may run afterwards.
    cancelPendingUpdate();
    frame.reset();
    textEditor.reset();
}

//==============================================================================
void SafeMsgDialog::ShowMessage (const juce::String& dialogId, int iconKind, const juce::String& title,
                                 const juce::String& body, const juce::String& buttonText, const juce::var& data)
{
    showRequest (dialogId, iconKind, title, body, nullptr, nullptr, { { okNumber, buttonText, "OK", 'O' } },
                 Focus::firstButton, data);
}

void SafeMsgDialog::ShowMessageWithCheckbox (const juce::String& dialogId, int iconKind, const juce::String& title,
                                             const juce::String& body, const juce::String& checkboxText,
                                             const juce::String& buttonText, const juce::var& data)
{
    showRequest (dialogId, iconKind, title, body, &checkboxText, nullptr, { { okNumber, buttonText, "OK", 'O' } },
                 Focus::firstButton, data);
}

void SafeMsgDialog::ShowQuestion (const juce::String& dialogId, int iconKind, const juce::String& title,
                                  const juce::String& body, const juce::String& yesText, const juce::String& noText,
                                  const juce::var& data)
{
    // Focus starts on No, the last button; the checkbox variant below starts on Yes instead.
    showRequest (dialogId, iconKind, title, body, nullptr, nullptr,
                 { { yesNumber, yesText, "Yes", 'Y' }, { noNumber, noText, "No", 'N' } }, Focus::lastButton, data);
}

void SafeMsgDialog::ShowQuestionWithCheckbox (const juce::String& dialogId, int iconKind, const juce::String& title,
                                              const juce::String& body, const juce::String& checkboxText,
                                              const juce::String& yesText, const juce::String& noText,
                                              const juce::var& data)
{
    showRequest (dialogId, iconKind, title, body, &checkboxText, nullptr,
                 { { yesNumber, yesText, "Yes", 'Y' }, { noNumber, noText, "No", 'N' } }, Focus::firstButton, data);
}

void SafeMsgDialog::ShowSaveChanges (const juce::String& dialogId, const juce::String& title, const juce::String& body,
                                     const juce::String& yesText, const juce::String& noText,
                                     const juce::String& cancelText, const juce::var& data)
{
    // The icon is always the question mark, and focus starts on Cancel.
    showRequest (dialogId, 1, title, body, nullptr, nullptr,
                 { { yesNumber, yesText, "Yes", 'Y' },
                   { noNumber, noText, "No", 'N' },
                   { cancelNumber, cancelText, "Cancel", 'C' } },
                 Focus::lastButton, data);
}

void SafeMsgDialog::ShowTextInput (const juce::String& dialogId, const juce::String& title, const juce::String& body,
                                   const juce::String& initialText, const juce::var& data, const juce::String& okText)
{
    // Return is the shortcut of OK, which works because the text editor lets that key through.
    // Cancel has key 0, so no shortcut, and its empty text falls back to "Cancel".
    showRequest (dialogId, 1, title, body, nullptr, &initialText,
                 { { okNumber, okText, "OK", juce::KeyPress::returnKey }, { cancelNumber, {}, "Cancel", 0 } },
                 Focus::textEditor, data);
}

//==============================================================================
void SafeMsgDialog::showRequest (const juce::String& dialogId, int iconKind, const juce::String& title,
                                 const juce::String& body, const juce::String* checkboxText,
                                 const juce::String* initialText, const std::vector<ButtonPlan>& plans, Focus focus,
                                 const juce::var& data)
{
    // Counted up before anything changes, so a callback of the previous request that is still
    // running sees that it was replaced. The cancelled update would have been the focus step for
    // the old text editor.
    ++requests;
    cancelPendingUpdate();

    // A new request starts from an empty box: nothing of the previous one
    // (text editor, checkbox) stays.
    userData = data;
    reset();

    SetIcon (iconKind);
    bodyLabel.setText (body, juce::dontSendNotification);

    // A request shows only the buttons in its plan, so a third one left from a save-changes
    // question must not stay visible.
    for (auto* button : buttons)
        button->setVisible (false);

    if (initialText != nullptr)
    {
        textEditor = std::make_unique<juce::TextEditor> ("Text Input");
        textEditor->setMultiLine (false);
        textEditor->setReadOnly (false);
        textEditor->setCaretVisible (true);
        textEditor->setPopupMenuEnabled (true);
        textEditor->setEscapeAndReturnKeysConsumed (false); // Return presses OK, Escape the close button
        addAndMakeVisible (*textEditor);
        textEditor->setText (*initialText, true);
    }

    // The checkbox is set once the request's text is in place, so nothing
    // after this resets its state.
    if (checkboxText != nullptr)
    {
        checkbox.setButtonText (*checkboxText);
        checkbox.setToggleState (false, juce::dontSendNotification);
        checkbox.setVisible (true);
    }

    // Needs the icon, text, text editor and checkbox visibility already in place, and must come
    // before the buttons, which are positioned from the box width and contentBottom it computes.
    Layout();

    const int count = (int) plans.size();
    int x = getWidth() - margin - buttonWidth;

    // Places buttons from right to left. In a box 300 wide, No goes to x = 300 - 10 - 70 = 220 and
    // Yes to 220 - 80 = 140; a single button is centred at 150 - 35 = 115.
    for (int index = count; --index >= 0;)
    {
        const auto& plan = plans[(size_t) index];
        auto* button = buttons[index];

        button->setButtonText (plan.text.isNotEmpty() ? plan.text : plan.defaultText);
        // The button may still carry the key of an earlier request, such as Y from a question,
        // which would otherwise press OK now.
        button->clearShortcuts();

        if (plan.key != 0)
            button->addShortcut (juce::KeyPress (plan.key));

        // The component ID carries the result number; buttonClicked converts it back to an
        // integer.
        button->setComponentID (juce::String (plan.number));
        button->setVisible (true);

        const int buttonX = count == 1 ? getWidth() / 2 - buttonWidth / 2 : x;
        button->setBounds (buttonX, contentBottom + margin, buttonWidth, buttonHeight);
        x -= margin + buttonWidth;
    }

    switch (focus)
    {
        case Focus::firstButton:  focusComponent = buttons[0]; break;
        case Focus::lastButton:   focusComponent = buttons[count - 1]; break;
        case Focus::textEditor:   focusComponent = textEditor.get(); break;
    }

    present (title, dialogId);

    // Selecting the text waits until the message loop runs again, after the frame has been opened.
    if (textEditor != nullptr)
        triggerAsyncUpdate();
}

void SafeMsgDialog::present (const juce::String& title, const juce::String& dialogId)
{
    juce::Logger::writeToLog ("MsgDlg: " + title + ". Body => " + bodyLabel.getText());

    // Deleting the previous frame closes it (the manager hears of it); the
    // replaced request gets no result and no closing.
    frame.reset();

    frame = std::make_unique<SafeDialog> (core, true, false, false);
    // Set before the frame opens, so its callbacks have a receiver from the start.
    frame->listener = this;
    frame->ShowCentred (ownerComponent, this, title, dialogId);

    // A component can take the keyboard focus only while it is on screen, which depends on its
    // parents too.
    if (focusComponent != nullptr && isShowing())
        focusComponent->grabKeyboardFocus();
}

// Drops what belongs to one request. Afterwards GetInputText returns an empty string and
// IsCheckboxTicked returns false, so the owner has to read both during its result or close
// callback. A focus target that is a button is kept.
void SafeMsgDialog::reset()
{
    if (focusComponent == textEditor.get())
        focusComponent = nullptr;

    textEditor.reset();
    checkbox.setVisible (false);
    contentBottom = 0;
}

//==============================================================================
void SafeMsgDialog::Layout()
{
    // Worked example with an icon, text 224 wide and 15 high: the icon spans x 10 to 56, the body
    // starts at 66 and is max(40, 30 + 15) = 45 high, contentBottom is 10 + 45 + 10 = 65 and the
    // width is 290 + 10 = 300. Without an icon its width is 0 and the body starts at 20.
    const int m = margin;

    juce::AttributedString text;
    text.append (bodyLabel.getText(), juce::Font());
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, maxTextWidth);
    const int textWidth = (int) layout.getWidth();
    const int textHeight = (int) layout.getHeight();

    iconImage.setTopLeftPosition (m, m);
    bodyLabel.setBounds (iconImage.getRight() + m, m, textWidth, juce::jmax (minimumBodyHeight, 3 * m + textHeight));

    contentBottom = bodyLabel.getBottom() + m;
    int width = juce::jmax (minimumWidth, bodyLabel.getRight() + m);

    if (textEditor != nullptr)
    {
        width = juce::jmax (minimumTextInputWidth, width);
        // The editor lines up with the body and ends one margin before the right edge: at width
        // 250 with an icon it is 250 - 20 - 46 - 10 = 174 wide, from 66 to 240.
        textEditor->setBounds (iconImage.getRight() + m, contentBottom,
                               width - 2 * m - iconImage.getWidth() - iconImage.getX(), textEditorHeight);
        contentBottom += textEditor->getHeight();
    }

    // One margin above the button row and one below it: with contentBottom 65 the buttons span 75
    // to 99 and the height is 109.
    int height = contentBottom + buttonHeight + 2 * m;

    if (checkbox.isVisible())
    {
        // The checkbox goes directly under the button row. With contentBottom 65 it starts at 99,
        // ends at 123 and the box becomes 133 high.
        checkbox.setTopLeftPosition (m, contentBottom + m + buttonHeight);
        height = contentBottom + buttonHeight + checkbox.getHeight() + 2 * m;
    }

    setSize (width, juce::jmax (minimumHeight, height));
}

void SafeMsgDialog::SetIcon (int iconKind)
{
    const auto image = MakeIconImage (iconKind);
    iconImage.setImage (image);
    // An invalid image must shrink the component to 0 x 0, because Layout places the body by the
    // icon's right edge.
    iconImage.setSize (image.isValid() ? image.getWidth() : 0, image.isValid() ? image.getHeight() : 0);
}

juce::Image SafeMsgDialog::MakeIconImage (int iconKind)
{
    if (iconKind < 1 || iconKind > 3)
        return {};

    // Starts fully transparent, so the area around each shape lets the box show through. The
    // drawing area runs from 2 to 44 on both axes.
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) iconSize, (float) iconSize).reduced (2.0f);
    const juce::Colour blue (0xff2f6fd0);

    if (iconKind == 1)
    {
        // Question: a blue circle with a question mark.
        g.setColour (blue);
        g.fillEllipse (area);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (30.0f, juce::Font::bold));
        g.drawText ("?", area, juce::Justification::centred, false);
    }
    else if (iconKind == 2)
    {
        // Warning: a yellow triangle with an exclamation mark.
        juce::Path triangle;
        // The apex is at (23, 3) and the base at y = 42. The mark fits inside: its bar spans y 16
        // to 31 and its dot 32 to 38.
        triangle.addTriangle (area.getCentreX(), area.getY() + 1.0f, area.getRight(), area.getBottom() - 2.0f,
                              area.getX(), area.getBottom() - 2.0f);
        g.setColour (juce::Colour (0xfff2c21b));
        g.fillPath (triangle);
        g.setColour (juce::Colour (0xff7a5a00));
        g.strokePath (triangle, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved));

        g.setColour (juce::Colours::black);
        const float cx = area.getCentreX();
        g.fillRoundedRectangle (cx - 2.5f, area.getY() + 14.0f, 5.0f, 15.0f, 2.0f);
        g.fillEllipse (cx - 3.0f, area.getBottom() - 12.0f, 6.0f, 6.0f);
    }
    else
    {
        // Information: a blue page with an "i".
        const auto page = area.reduced (6.0f, 0.0f);
        juce::Path sheet;
        sheet.startNewSubPath (page.getX(), page.getY());
        // Cuts the top right corner off diagonally: the page spans x 8 to 38, so the edge runs
        // from (29, 2) to (38, 11).
        sheet.lineTo (page.getRight() - 9.0f, page.getY());
        sheet.lineTo (page.getRight(), page.getY() + 9.0f);
        sheet.lineTo (page.getRight(), page.getBottom());
        sheet.lineTo (page.getX(), page.getBottom());
        sheet.closeSubPath();
        g.setColour (blue);
        g.fillPath (sheet);

        g.setColour (juce::Colours::white);
        const float cx = page.getCentreX();
        g.fillEllipse (cx - 3.0f, page.getY() + 8.0f, 6.0f, 6.0f);
        g.fillRoundedRectangle (cx - 2.5f, page.getY() + 17.0f, 5.0f, 18.0f, 1.5f);
    }

    return image;
}

//==============================================================================
juce::String SafeMsgDialog::GetInputText() const
{
    return textEditor != nullptr ? textEditor->getText() : juce::String();
}

bool SafeMsgDialog::IsShowing() const
{
    // Having a frame is not enough, since a closed one stays owned until the next request or the
    // box's destruction.
    return frame != nullptr && frame->IsOpen() && getParentComponent() == frame.get();
}

bool SafeMsgDialog::IsCheckboxTicked() const
{
    // The visibility test matters because reset hides the checkbox without clearing its toggle
    // state.
    return checkbox.isVisible() && checkbox.getToggleState();
}

SafeDialog* SafeMsgDialog::GetFrame() const noexcept
{
    return frame.get();
}

//==============================================================================
void SafeMsgDialog::buttonClicked (juce::Button* button)
{
    // Matches by pointer before using the button, so null or a foreign button is ignored.
    const bool ours = std::any_of (buttons.begin(), buttons.end(), [button] (auto* b) { return b == button; });

    if (! ours)
        return;

    // Without an owner listener a press does nothing and the box stays open.
    if (ownerListener == nullptr || ! IsShowing())
        return;

    const int number = button->getComponentID().getIntValue();
    // Id, user data and request number are copied because a new request made inside the callback
    // replaces the frame and userData.
    const auto dialogId = frame->GetDialogId();
    const auto data = userData;
    const int request = requests;
    const SafePointer<SafeMsgDialog> self (this);

    // The text editor and checkbox still hold the user's input here; reset comes only after the
    // owner has answered.
    const bool mayClose = ownerListener->OnDialogResult (dialogId, number, data);

    // The owner may have asked something new meanwhile: that request stays.
    if (self == nullptr || request != requests || ! mayClose)
        return;

    if (frame != nullptr)
        frame->Close();

    reset();
}

bool SafeMsgDialog::OnDialogClosed (const juce::String&)
{
    // With no owner to ask, closing is allowed.
    bool mayClose = true;

    if (ownerListener != nullptr && frame != nullptr)
    {
        const auto dialogId = frame->GetDialogId();
        const int request = requests;
        const SafePointer<SafeMsgDialog> self (this);

        mayClose = ownerListener->OnDialogClosed (dialogId);

        // self is tested first because requests is a member and cannot be read once the box is
        // deleted. Returning false leaves a newly started request untouched by reset.
        if (self == nullptr || request != requests)
            return false;
    }

    // A refused close keeps the typed text and the checkbox as they are.
    if (mayClose)
        reset();

    return mayClose;
}

bool SafeMsgDialog::keyPressed (const juce::KeyPress& key)
{
    // isEnabled also looks at the parents, so a box in a frame that the manager disabled behind
    // another modal one ignores shortcuts.
    if (! isEnabled())
        return false;

    for (auto* button : buttons)
    {
        // Visibility has to be checked: showRequest clears shortcuts only on the buttons it uses,
        // so a hidden third button can still hold C from a save-changes question.
        if (button->isVisible() && IsDialogShortcut (*button, key))
        {
            // Calls the handler directly, so the owner is asked before this returns. The box may
            // be gone by then, and no member is touched afterwards.
            buttonClicked (button);
            return true;
        }
    }

    return false;
}

juce::Component* SafeMsgDialog::getDefaultComponent (juce::Component* parent)
{
    // The chosen component is used only if it is inside this box and able to take the focus;
    // otherwise the standard traversal order decides.
    if (auto* target = focusComponent.getComponent())
        if (isParentOf (target) && target->isShowing() && target->isEnabled() && target->getWantsKeyboardFocus())
            return target;

    return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
}

void SafeMsgDialog::handleAsyncUpdate()
{
    // The prompt may have been answered or closed between the trigger and this call.
    if (textEditor == nullptr || ! IsShowing())
        return;

    textEditor->grabKeyboardFocus();
    textEditor->moveCaretToEnd();
    // With everything selected, the first typed character replaces the initial text.
    textEditor->selectAll();
}
