#pragma once

#include "core/PresetInfo.h"
#include "editor/SafeDialog.h"
#include "editor/SafeDialogListener.h"

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OxCore;
class PresetManager;
class SafeMsgDialog;

/** A combo box that never changes its item from the keyboard: arrow keys
    pass on, typing goes to its text editor. */
class ComboBox_IgnoreKeys : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;
    bool keyPressed (const juce::KeyPress&) override { return false; }
};

/** The content of the "Save Preset" dialog: collection, category, name,
    keywords and type of the preset to save. It builds the record from the
    fields, works out the file and the id the preset keeps, asks before a
    file is overwritten and saves through the preset manager. One window per
    preset manager, shown again and again in an in-editor dialog frame.
    Message thread only. */
class SavePresetWindow : public juce::Component,
                         private juce::AsyncUpdater,
                         public SafeDialogListener,
                         public juce::ComboBox::Listener,
                         public juce::Button::Listener
{
public:
    SavePresetWindow (OxCore* core, PresetManager& manager);
    ~SavePresetWindow() override;

    static constexpr int windowWidth = 425;
    static constexpr int windowHeight = 310;

    /** Fills the fields from the current (or the browser's selected) preset
        and opens the dialog over the editor. */
    void ShowDialog();

    /** Builds the record from the fields, then saves it or asks whether an
        existing file may be overwritten. */
    void BuildAndSave();

    /** Saves the record through the preset manager. On success the editor's
        patch is no longer modified, the record becomes the current preset
        (or the row waiting to be loaded is loaded) and the dialog closes;
        a failed save has been reported by the manager and leaves the dialog
        open. Returns whether the preset was written. */
    bool CommitSave (PresetInfo info);

    /** Something to carry out once the window has saved (a new patch, or
        loading a dropped file, that waited for the save); dropped when the
        window closes without saving. */
    void SetActionAfterSave (std::function<void()> action) { actionAfterSave = std::move (action); }

    /** Offers the manager's category names (without the pseudo-categories)
        and proposes the category of the selected or last preset. */
    void FillCategories (const juce::String& collection);

    /** Hides the "Type:" label with its "Effect" and "Instrument" toggles. */
    void HideTypeControls();

    /** Called (when set) each time ShowDialog is asked for, before it shows. */
    std::function<void()> onShowRequest;

    /** Whether the dialog frame is open with this window inside. */
    bool IsDialogShowing() const;
    SafeDialog* GetDialog() const noexcept { return dialog.get(); }
    SafeMsgDialog& GetQuestionBox() noexcept { return *questionBox; }

    /** The record last built by BuildAndSave. */
    const PresetInfo& GetRecord() const noexcept { return record; }

    // SafeDialogListener
    bool OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData) override;
    bool OnDialogClosed (const juce::String& dialogId) override;

    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The file name a preset name gets: the name with the characters file
        names cannot hold removed, or 32 hexadecimal digits of a new random
        id when nothing usable is left. */
    static juce::String FileNameFor (const juce::String& presetName);

    static constexpr const char* dialogId = "SavePreset";
    static constexpr const char* overwriteDialogId = "saveOverExisting";

private:
    void handleAsyncUpdate() override;
    void closeDialog();

    OxCore* core = nullptr;
    PresetManager& manager;
    std::unique_ptr<SafeDialog> dialog;
    std::unique_ptr<SafeMsgDialog> questionBox;
    PresetInfo record;
    PresetInfo selectedRecord;
    std::function<void()> actionAfterSave;

    juce::Label bands[4];
    juce::ComboBox categoryDrop;
    juce::Label categoryLabel, presetNameLabel;
    juce::TextEditor nameField;
    DialogKeyButton<juce::TextButton> saveButton { "Save" };
    DialogKeyButton<juce::TextButton> cancelButton { "Cancel" };
    juce::Label keywordLabel;
    juce::TextEditor keywordsField;
    juce::Label typeLabel;
    juce::ToggleButton effectButton { "Effect" }, instrumentButton { "Instrument" };
    ComboBox_IgnoreKeys collectionDrop;
    juce::Label collectionLabel;

    JUCE_DECLARE_NON_COPYABLE (SavePresetWindow)
};
