#include "editor/SafeMsgDialog.h"

// Placeholder bodies until the box is implemented on its branch.
SafeMsgDialog::SafeMsgDialog (OxCore*, SafeDialogListener*, juce::Component*) {}
SafeMsgDialog::~SafeMsgDialog() = default;
void SafeMsgDialog::ShowMessage (const juce::String&, int, const juce::String&, const juce::String&, const juce::String&, const juce::var&) {}
void SafeMsgDialog::ShowMessageWithCheckbox (const juce::String&, int, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::var&) {}
void SafeMsgDialog::ShowQuestion (const juce::String&, int, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::var&) {}
void SafeMsgDialog::ShowQuestionWithCheckbox (const juce::String&, int, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::var&) {}
void SafeMsgDialog::ShowSaveChanges (const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::var&) {}
void SafeMsgDialog::ShowTextInput (const juce::String&, const juce::String&, const juce::String&, const juce::String&, const juce::var&, const juce::String&) {}
juce::String SafeMsgDialog::GetInputText() const { return {}; }
bool SafeMsgDialog::IsShowing() const { return false; }
bool SafeMsgDialog::IsCheckboxTicked() const { return false; }
SafeDialog* SafeMsgDialog::GetFrame() const noexcept { return nullptr; }
bool SafeMsgDialog::OnDialogClosed (const juce::String&) { return true; }
void SafeMsgDialog::buttonClicked (juce::Button*) {}
void SafeMsgDialog::handleAsyncUpdate() {}
