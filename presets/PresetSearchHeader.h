#pragma once

#include "presets/SearchEditBox.h"
#include "widgets/OxButton.h"
#include "widgets/OxToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The control block in the top-left corner of the preset browser: the
    collection chooser, the type buttons "All", "FX" and "Insts", the search
    box, the refresh button and the pin.

    It decides nothing itself: every user action becomes an action message
    to its listeners (the browser), which passes it on to the preset manager:
    "search_changed" (every edit of the search text), "search_collection_changed",
    "show_presets_all", "show_presets_fx", "show_presets_insts" and
    "refresh_presets". The pin sends nothing; it keeps its state in the
    setting "bPinPresetDrop". Message thread only.
*/
class PresetSearchHeader : public juce::Component,
                           public juce::ActionBroadcaster,
                           public juce::TextEditor::Listener,
                           public juce::ComboBox::Listener,
                           public juce::Button::Listener
{
public:
    static constexpr int headerWidth = 150;
    static constexpr int headerHeight = 70;

    explicit PresetSearchHeader (OxCore* core = nullptr);
    ~PresetSearchHeader() override;

    /** Refills the collection chooser: "<All Collections>", then the names.
        The chosen collection stays chosen when it is still among them (or a
        name asked for by SelectCollection while hidden is taken);
        otherwise "<All Collections>" is shown and the selected collection
        becomes empty. No notification. */
    void SetCollections (const juce::StringArray& names);

    /** Chooses a collection by name: while the chooser shows, it takes the
        name and tells its listeners later (which sends
        "search_collection_changed"); otherwise the name waits for the next
        refill. Either way it is the selected collection from now on. */
    void SelectCollection (const juce::String& name);

    /** The collection text the browser hands to the preset manager (empty
        for none chosen). */
    juce::String GetSelectedCollection() const { return selectedCollection; }

    /** The search box's full text. */
    juce::String GetSearchText() const { return textSearch.GetText(); }

    /** True while the collection chooser has its menu open. */
    bool IsCollectionMenuOpen() const { return collectionCombo.isPopupActive(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

private:
    juce::String pendingCollection;
    juce::String selectedCollection;
    OxCore* core = nullptr; // the instance's; the two buttons are built without it (no sound edit)

public:
    juce::ComboBox collectionCombo { "Collection Drop" };
    juce::TextButton allButton { "All Button" };
    juce::TextButton fxButton { "FX Button" };
    juce::TextButton instButton { "Inst Button" };
    SearchEditBox textSearch;
    OxButton refreshButton;
    OxToggle pinButton;

private:
    JUCE_DECLARE_NON_COPYABLE (PresetSearchHeader)
};
