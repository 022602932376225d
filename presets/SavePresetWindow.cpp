/*
 * Lets the user name, classify and store the current sound as a preset. ShowDialog fills the
 * fields from the current preset and opens the dialog; Save leads through BuildAndSave, which
 * completes record, to CommitSave, either directly or, when the target file exists, after the
 * answer arrives in OnDialogResult. record therefore has to stay unchanged while that question is
 * open. A row may be waiting in the manager to be loaded after the save, and actionAfterSave may
 * hold a follow-up step; a successful save uses both up, closing or cancelling the dialog drops
 * both, and a failed save keeps them.
 */
#include "presets/SavePresetWindow.h"

#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

namespace
{
const juce::String userPresetsCollection ("User Presets");

bool isPseudoCategory (const juce::String& name)
{
    return name == "<All Presets>" || name == "<Recent>" || name == "<Favorites>";
}

juce::String newRandomId()
{
    return juce::Uuid().toString(); // 32 lower-case hexadecimal digits
}

void setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}

void setUpField (juce::TextEditor& field, const juce::String& name)
{
    field.setName (name);
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    field.setReadOnly (false);
    field.setScrollbarsShown (true);
    field.setCaretVisible (true);
    field.setPopupMenuEnabled (true);
    field.setText ({}, false);
}

// Both boxes accept free text, so a new category or collection can be typed; the rest of the code
// reads getText() and not the selected id.
void setUpCombo (juce::ComboBox& combo, const juce::String& name)
{
    combo.setName (name);
    combo.setEditableText (true);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable ("(no choices)");
}
} // namespace

SavePresetWindow::SavePresetWindow (OxCore* c, PresetManager& m)
    : core (c),
      manager (m)
{
    setName ("SavePresetWindow");
    questionBox = std::make_unique<SafeMsgDialog> (core, this, core != nullptr ? core->GetGuiManager() : nullptr);

    // The black bands lie behind the fields they frame.
    for (auto& band : bands)
    {
        band.setName ("new label");
        band.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
        addAndMakeVisible (band);
    }

    setUpCombo (categoryDrop, "categoryDrop");
    setUpLabel (categoryLabel, "categoryLabel", "Category:");
    setUpLabel (presetNameLabel, "presetName", "Name:");
    setUpField (nameField, "new text editor");
    // Return and Escape go on to the window: Return is the Save button's key.
    nameField.setEscapeAndReturnKeysConsumed (false);
    nameField.setSelectAllWhenFocused (true);

    saveButton.setName ("SaveButton");
    saveButton.setButtonText ("Save");
    saveButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.setName ("Cancel Button");
    cancelButton.setButtonText ("Cancel");
    saveButton.setWantsKeyboardFocus (true);
    cancelButton.setWantsKeyboardFocus (true);

    setUpLabel (keywordLabel, "keywordLabel", "Keywords:");
    setUpField (keywordsField, "keywords");
    setUpLabel (typeLabel, "typeLabel", "Type:");
    effectButton.setName ("Effect");
    instrumentButton.setName ("Instrument");
    effectButton.setRadioGroupId (1);
    instrumentButton.setRadioGroupId (1);
    setUpCombo (collectionDrop, "Collection Drop");
    setUpLabel (collectionLabel, "Collection Label", "Collection:");

    for (auto* child : std::initializer_list<juce::Component*> { &categoryDrop, &categoryLabel, &presetNameLabel, &nameField,
                                                                  &saveButton, &cancelButton, &keywordLabel, &keywordsField,
                                                                  &typeLabel, &effectButton, &instrumentButton,
                                                                  &collectionDrop, &collectionLabel })
        addAndMakeVisible (child);

    collectionLabel.setBounds (48, 8, 88, 24);
    collectionDrop.setBounds (48, 32, 336, 24);
    categoryLabel.setBounds (48, 64, 88, 24);
    categoryDrop.setBounds (48, 88, 336, 24);
    presetNameLabel.setBounds (48, 112, 88, 24);
    nameField.setBounds (48, 136, 336, 24);
    keywordLabel.setBounds (48, 168, 88, 24);
    keywordsField.setBounds (48, 192, 336, 24);
    typeLabel.setBounds (48, 224, 64, 24);
    effectButton.setBounds (96, 223, 88, 24);
    instrumentButton.setBounds (184, 224, 120, 24);
    saveButton.setBounds (208, 264, 86, 24);
    cancelButton.setBounds (304, 264, 80, 24);

    categoryDrop.addListener (this);
    collectionDrop.addListener (this);
    saveButton.addListener (this);
    cancelButton.addListener (this);
    effectButton.addListener (this);
    instrumentButton.addListener (this);

    // Instrument until the user saves something else.
    record.presetType = 2;

    setSize (windowWidth, windowHeight);
}

SavePresetWindow::~SavePresetWindow()
{
    // An AsyncUpdater must have no update queued when it is destroyed.
    cancelPendingUpdate();

    // Closed while the window is still whole, since OnDialogClosed may be called back and uses the
    // manager; the manager has to outlive this window.
    if (dialog != nullptr)
        dialog->Close();

    dialog.reset();
    questionBox.reset();
}

//==============================================================================
void SavePresetWindow::ShowDialog()
{
    if (onShowRequest != nullptr)
        onShowRequest();

    auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;

    juce::String name = manager.GetCurrentPreset().displayName;
    juce::String keywords = manager.GetLastKeywords();

    // Emptied first, so that no collection or category from an earlier showing is left for the
    // code below and FillCategories.
    selectedRecord = {};

    if (const int row = manager.GetCurrentPresetIndex(); row >= 0 && manager.GetPresetAtIndex (row, selectedRecord))
    {
        name = selectedRecord.displayName;
        keywords = selectedRecord.keywords;
        record.presetType = selectedRecord.presetType;
    }

    keywordsField.setText (keywords, false);
    // Type 1 is Effect; any other value shows as Instrument and is saved as 2. Without a row in
    // the list the type stays as it last was, at first 2.
    effectButton.setToggleState (record.presetType == 1, juce::dontSendNotification);
    instrumentButton.setToggleState (record.presetType != 1, juce::dontSendNotification);
    nameField.setText (name, false);

    collectionDrop.clear (juce::dontSendNotification);
    juce::StringArray collections;
    manager.GetCollectionNames (collections);

    for (int i = 0; i < collections.size(); ++i)
        collectionDrop.addItem (collections[i], i + 1);

    const auto collection = selectedRecord.collection.isNotEmpty() ? selectedRecord.collection : userPresetsCollection;
    collectionDrop.setText (collection, juce::dontSendNotification);
    // setText without notification does not reach comboBoxChanged, so the categories are filled by
    // hand.
    FillCategories (collection);

    if (gui == nullptr)
        return;

    if (dialog == nullptr)
    {
        dialog = std::make_unique<SafeDialog> (core, true, false, false);
        dialog->listener = this;
        dialog->fitToOwner = true;
    }

    dialog->Open (gui, this, TRANS ("Save Preset"),
                  { 115, 40, getWidth(), getHeight() + SafeDialog::titleBarHeight }, dialogId);

    // The focus waits for the message loop: a component has to be showing before it can take it.
    triggerAsyncUpdate();
}

void SavePresetWindow::handleAsyncUpdate()
{
    if (! isShowing())
        return;

    // With a category proposed, only the name is left to edit; otherwise the category comes first,
    // with its text editor opened, because Save does nothing while it is empty.
    if (categoryDrop.getText().isNotEmpty())
    {
        nameField.grabKeyboardFocus();
    }
    else
    {
        categoryDrop.grabKeyboardFocus();
        categoryDrop.showEditor();
    }
}

// Tries the selected row's category, then the last one used, then the current preset's. The filter
// comes after the choice: if the row's category is the Recent entry, the proposal ends up empty
// and does not fall through to the next source. The collection's name plays no part in the list.
void SavePresetWindow::FillCategories (const juce::String&)
{
    auto proposed = selectedRecord.category;

    if (proposed.isEmpty())
        proposed = manager.GetLastCategory();

    if (proposed.isEmpty())
        proposed = manager.GetCurrentPreset().category;

    if (isPseudoCategory (proposed))
        proposed.clear();

    categoryDrop.clear (juce::dontSendNotification);
    int id = 1;

    for (const auto& name : manager.GetCategoryNames())
        if (! isPseudoCategory (name))
            categoryDrop.addItem (name, id++);

    categoryDrop.setText (proposed, juce::dontSendNotification);
}

// Hiding leaves the toggle states alone, and BuildAndSave goes on reading the type from them.
void SavePresetWindow::HideTypeControls()
{
    for (auto* comp : std::initializer_list<juce::Component*> { &typeLabel, &effectButton, &instrumentButton })
        comp->setVisible (false);
}

bool SavePresetWindow::IsDialogShowing() const
{
    return dialog != nullptr && dialog->IsOpen() && getParentComponent() == dialog.get();
}

//==============================================================================
juce::String SavePresetWindow::FileNameFor (const juce::String& presetName)
{
    const auto legal = PresetDB::LegalName (presetName);

    // Nothing left that a file could be named by: a random name, never an
    // empty one (nor one made only of dots and spaces), never a hidden one.
    return PresetDB::IsUsableName (legal) ? legal : newRandomId();
}

// Expects a category and a name that are not empty, which buttonClicked checks. Everything is
// written to record before any question is asked, because the dialog's answer comes later and
// carries none of the fields.
void SavePresetWindow::BuildAndSave()
{
    const auto database = PresetDB::GetInstance();

    // A category and a new collection get the one name their folders have
    // (a known collection keeps its own name).
    const auto category = PresetDB::LegalName (categoryDrop.getText());
    const auto name = nameField.getText();
    const auto keywords = keywordsField.getText();
    const auto typedCollection = collectionDrop.getText();
    const auto collection = database != nullptr && database->FindCollection (typedCollection) >= 0
                                ? typedCollection
                                : PresetDB::LegalName (typedCollection);
    const auto fileName = FileNameFor (name);

    record.presetType = effectButton.getToggleState() ? 1 : 2;
    record.collection = collection;
    record.category = category;
    record.name = name;
    record.displayName = name;
    record.keywords = keywords;
    record.presetID = newRandomId();
    record.location = manager.GetPresetPath (collection, category, fileName, true);
    record.bIsEditedFactoryPreset = false;
    record.bIsDeletedFactoryPreset = false;

    const auto current = manager.GetCurrentPreset();

    // Saving over the preset now loaded.
    if (database != nullptr && current.location.isNotEmpty() && current.name == record.name
        && current.category == record.category && current.collection == record.collection)
    {
        // A factory file is not the target: the save goes to its counterpart in the user folder. A
        // user file with no factory original keeps its present path, even if its file name differs
        // from the one derived from the name. In other cases the path from GetPresetPath stands.
        if (database->IsFactoryPresetFile (current.location))
            record.location = database->MapToUserFolder (current.location);
        else if (! database->HasFactoryOriginal (record.location) && database->IsInUserFolder (current.location))
            record.location = current.location;
    }

    const juce::File target (record.location);

    if (record.location.isNotEmpty() && juce::File::isAbsolutePath (record.location) && target.existsAsFile())
    {
        // Overwriting keeps the listed preset's id, so that it can still be found by that id after
        // the save.
        if (const int row = manager.FindIndexByLocation (record.location); row >= 0)
        {
            PresetInfo existing;

            if (manager.GetPresetAtIndex (row, existing))
                record.presetID = existing.presetID;
        }

        questionBox->ShowSaveChanges (overwriteDialogId, "Overwrite existing preset?",
                                      "Would you like to overwrite this preset?");
        return;
    }

    if (database != nullptr && record.location.isNotEmpty() && juce::File::isAbsolutePath (record.location))
    {
        // No file exists at the target, but a factory preset may be its counterpart. The new file
        // then takes over the id of the row listed for that location, and no question is asked,
        // since no existing file is replaced.
        const auto twin = database->MapToFactory (record.location);

        if (twin.isNotEmpty() && juce::File (twin).existsAsFile())
        {
            if (const int row = manager.FindIndexByLocation (record.location); row >= 0)
            {
                PresetInfo existing;

                if (manager.GetPresetAtIndex (row, existing))
                    record.presetID = existing.presetID;
            }
        }
    }

    CommitSave (record);
}

bool SavePresetWindow::CommitSave (PresetInfo info)
{
    const int pending = manager.GetPendingIndex();
    auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;

    // The saved preset may join the current category and move the rows:
    // the preset waiting to be loaded is found again by its id afterwards.
    PresetInfo waiting;

    if (pending >= 0)
        manager.GetPresetAtIndex (pending, waiting);

    if (! manager.SavePreset (info, true, pending < 0))
    {
        // The manager has told the user; the window stays open for another
        // try, and a row waiting to be loaded still waits for it.
        return false;
    }

    record = info;

    if (gui != nullptr)
        gui->SetDirty (false, false); // refreshes the toolbar when the flag changes

    manager.SetPendingIndex (-1);

    if (pending < 0)
    {
        manager.SetCurrentPreset (info);
        manager.sendChangeMessage();
    }
    else
    {
        // For example, row 5 waits and the saved preset lands at row 3: the waiting one is now row
        // 6 and is found there by its id. Without an id, or if it is not found, the old number 5
        // is used.
        const int row = waiting.presetID.isNotEmpty() ? manager.FindIndexByPresetID (waiting.presetID) : -1;
        manager.LoadPresetAtIndex (row >= 0 ? row : pending);
    }

    // Taken before the dialog closes: closing without a save drops it.
    const auto action = std::exchange (actionAfterSave, nullptr);
    closeDialog();

    // Runs last, with the dialog closed and the member already empty, so it can start another save
    // with a new follow-up step.
    if (action != nullptr)
        action();

    return true;
}

void SavePresetWindow::closeDialog()
{
    if (dialog != nullptr)
        dialog->Close();
}

//==============================================================================
bool SavePresetWindow::OnDialogResult (const juce::String& id, int button, const juce::var&)
{
    // Button 3 of the overwrite question alone commits. After any other answer the save window
    // stays open with its fields, the waiting row and the follow-up step, ready for another try.
    if (id == overwriteDialogId && button == 3)
        CommitSave (record);

    return true;
}

bool SavePresetWindow::OnDialogClosed (const juce::String& id)
{
    if (id == dialogId)
    {
        // Closed without saving: no preset waits to be loaded any more,
        // and nothing waits for the save.
        manager.SetPendingIndex (-1);
        actionAfterSave = nullptr;
        return true;
    }

    // Any other dialog closed without an answer counts as button 0, which saves nothing.
    return OnDialogResult (id, 0, {});
}

void SavePresetWindow::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == &collectionDrop)
        FillCategories (collectionDrop.getText());
}

void SavePresetWindow::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        // With either field empty the click is ignored and the window stays open.
        if (categoryDrop.getText().isNotEmpty() && nameField.getText().isNotEmpty())
            BuildAndSave();
    }
    else if (button == &cancelButton)
    {
        manager.SetPendingIndex (-1);
        actionAfterSave = nullptr;
        closeDialog();
    }
}

bool SavePresetWindow::keyPressed (const juce::KeyPress& key)
{
    if (saveButton.isEnabled() && IsDialogShortcut (saveButton, key))
    {
        // Takes the same route as a click, with the same check for empty fields; the key counts as
        // handled even if that check stops the save.
        buttonClicked (&saveButton);
        return true;
    }

    return false;
}

void SavePresetWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

void SavePresetWindow::resized()
{
    const int w = getWidth();
    // The first three bands repeat the y of the keywords, name and category fields from the
    // constructor (192, 136, 88), and the last lies behind the collection field; a field moved
    // there needs its band moved here.
    bands[0].setBounds (0, 192, w, 24);
    bands[1].setBounds (0, 136, w, 24);
    bands[2].setBounds (0, 88, w, 24);
    bands[3].setBounds (0, 33, w, 24);
}
