/*
 * Builds and lays out the header's controls and turns their callbacks into text messages that
 * carry no data, so a receiver reads the search text and collection back through the getters.
 * juce::ActionBroadcaster delivers these messages later, when the sending handler has finished.
 * selectedCollection is what the getter returns; pendingCollection holds a name asked for while
 * the chooser is hidden, until SetCollections uses it up. The constructor's final setSize runs
 * resized(), which replaces the provisional widths and reads the pin's stored setting.
 */
#include "presets/PresetSearchHeader.h"

#include "core/OxPrefs.h"

namespace
{
const juce::String allCollectionsText ("<All Collections>");

// The refresh button: a circular arrow on grey; framed in yellow under the
// pointer; on yellow while pushed. 20 x 20.
const char refreshNormalSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
<rect x="0" y="0" width="20" height="20" fill="#79797a"/>
<path d="M15 10a5 5 0 1 1-1.46-3.54" fill="none" stroke="#1e1e1e" stroke-width="1.8"/>
<polygon points="15.6,3.4 15.6,8.2 10.8,8.2" fill="#1e1e1e"/>
</svg>)";

const char refreshHoverSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
<rect x="0" y="0" width="20" height="20" fill="#79797a"/>
<rect x="0.75" y="0.75" width="18.5" height="18.5" fill="none" stroke="#ffe600" stroke-width="1.5"/>
<path d="M15 10a5 5 0 1 1-1.46-3.54" fill="none" stroke="#1e1e1e" stroke-width="1.8"/>
<polygon points="15.6,3.4 15.6,8.2 10.8,8.2" fill="#1e1e1e"/>
</svg>)";

const char refreshPushedSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
<rect x="0" y="0" width="20" height="20" fill="#ffe600"/>
<path d="M15 10a5 5 0 1 1-1.46-3.54" fill="none" stroke="#1e1e1e" stroke-width="1.8"/>
<polygon points="15.6,3.4 15.6,8.2 10.8,8.2" fill="#1e1e1e"/>
</svg>)";

// The pin in one colour per state. 20 x 20.
#define HALDEN_PIN_SVG(colour) \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">" \
    "<path d=\"M7 2.5h6v1.6l-1.1 1v4.2l2.6 2.6v1.6h-3.6v4.6l-0.9 1.4-0.9-1.4v-4.6h-3.6v-1.6l2.6-2.6v-4.2l-1.1-1z\" fill=\"" colour "\"/>" \
    "</svg>"

const char pinGreySvg[] = HALDEN_PIN_SVG ("#79797a");
const char pinGreyHoverSvg[] = HALDEN_PIN_SVG ("#a5a5a6");
const char pinPurpleSvg[] = HALDEN_PIN_SVG ("#a188b9");
const char pinPurpleHoverSvg[] = HALDEN_PIN_SVG ("#c3b0d6");

#undef HALDEN_PIN_SVG

StateImageSet makeArt (const char* normal, size_t normalSize, const char* hover, size_t hoverSize,
                       const char* pushed, size_t pushedSize)
{
    StateImageSet set;
    set.LoadSvg (StateImageSet::normalState, normal, normalSize, 1.0f, juce::Uuid::null());
    set.LoadSvg (StateImageSet::hoverState, hover, hoverSize, 1.0f, juce::Uuid::null());
    set.LoadSvg (StateImageSet::pushedState, pushed, pushedSize, 1.0f, juce::Uuid::null());
    return set;
}

// sizeof counts an array's closing zero byte, hence the minus 1. This works only with the arrays
// above: for a pointer, sizeof would give the pointer's own size.
#define HALDEN_ART(a, b, c) makeArt (a, sizeof (a) - 1, b, sizeof (b) - 1, c, sizeof (c) - 1)
} // namespace

PresetSearchHeader::PresetSearchHeader (OxCore* c)
    : core (c),
      // The browser's buttons belong to no module: built without the core,
      // a click on them is no edit of the sound (no undo step, no "modified").
      refreshButton (nullptr),
      pinButton (nullptr, 0)
{
    collectionCombo.setBounds (1, 0, 151, 19);
    collectionCombo.setEditableText (false);
    collectionCombo.setJustificationType (juce::Justification::centredLeft);
    collectionCombo.setText ({}, juce::dontSendNotification);
    collectionCombo.setTextWhenNoChoicesAvailable ("(no choices)");
    collectionCombo.addItem ("<All>", 1);
    collectionCombo.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (collectionCombo);
    collectionCombo.addListener (this);

    const struct { juce::TextButton* button; const char* text; int x; } typeButtons[] = {
        { &allButton, "All", 2 }, { &fxButton, "FX", 55 }, { &instButton, "Insts", 108 }
    };

    for (const auto& t : typeButtons)
    {
        t.button->setButtonText (t.text);
        t.button->setBounds (t.x, 22, 50, 20);
        t.button->setRadioGroupId (1);
        // Within a radio group a click can only switch a button on, and JUCE switches its siblings
        // off. A click on the one already on still reaches buttonClicked, so its message is sent
        // again.
        t.button->setClickingTogglesState (true);
        addAndMakeVisible (t.button);
        t.button->addListener (this);
    }

    allButton.setToggleState (true, juce::dontSendNotification);

    textSearch.setName ("Text Search");
    textSearch.setBounds (0, 43, 151, 20);
    addAndMakeVisible (textSearch);
    textSearch.GetEditor().addListener (this);

    refreshButton.setName ("refresh");
    refreshButton.setTooltip ("Refresh Presets");
    refreshButton.SetFaceArt (HALDEN_ART (refreshNormalSvg, refreshHoverSvg, refreshPushedSvg));
    refreshButton.setBounds (153, 0, 20, 20);
    addAndMakeVisible (refreshButton);
    refreshButton.addListener (this);

    pinButton.setName ("pin");
    pinButton.setTooltip ("Preset Browser Pin");
    // Each set takes its pushed picture from the other set's resting colour: grey turns purple
    // while pressed, purple turns grey.
    pinButton.SetFaceArts (HALDEN_ART (pinGreySvg, pinGreyHoverSvg, pinPurpleSvg),
                           HALDEN_ART (pinPurpleSvg, pinPurpleHoverSvg, pinGreySvg));
    pinButton.setBounds (153, 43, 20, 20);
    addAndMakeVisible (pinButton);
    pinButton.addListener (this);

    setSize (headerWidth, headerHeight);
}

#undef HALDEN_ART

// Mirrors the constructor's registrations while the members are still alive; a new addListener
// there needs its counterpart here.
PresetSearchHeader::~PresetSearchHeader()
{
    pinButton.removeListener (this);
    refreshButton.removeListener (this);
    textSearch.GetEditor().removeListener (this);

    for (auto* b : { &allButton, &fxButton, &instButton })
        b->removeListener (this);

    collectionCombo.removeListener (this);
}

void PresetSearchHeader::SetCollections (const juce::StringArray& names)
{
    // Read before clear(), which also empties the text of a box that is not editable. A pending
    // name goes before the one shown.
    const auto wanted = pendingCollection.isNotEmpty() ? pendingCollection : collectionCombo.getText();

    collectionCombo.clear (juce::dontSendNotification);
    collectionCombo.addItem (TRANS (allCollectionsText), 1);
    collectionCombo.addSeparator();
    selectedCollection.clear();

    int chosen = 1;

    for (int i = 0; i < names.size(); ++i)
    {
        const auto& name = names[i];

        if (name.isEmpty())
            continue;

        // Id 1 is the entry for all collections and 0 means no selection in a ComboBox, so names
        // start at 2. Blank names leave a gap: with Bass, a blank and Lead, the ids are 2 and 4,
        // and a wanted Lead sets chosen to 4.
        collectionCombo.addItem (name, i + 2);

        if (name == wanted)
        {
            chosen = i + 2;
            selectedCollection = name;
        }
    }

    collectionCombo.setSelectedId (chosen, juce::dontSendNotification);
    // Used up even if the name was not found, so a later refill goes by the text then shown.
    pendingCollection.clear();
}

void PresetSearchHeader::SelectCollection (const juce::String& name)
{
    // Taken at once as well, so that lists rebuilt before the chooser's
    // notification arrives already use it.
    selectedCollection = name;

    if (collectionCombo.isShowing())
        collectionCombo.setText (name, juce::sendNotificationAsync);
    else
        pendingCollection = name;
}

void PresetSearchHeader::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

void PresetSearchHeader::resized()
{
    // Every layout pass brings the pin back in line with the stored setting; without notification,
    // so this does not run buttonClicked and save again.
    if (auto* prefs = OxPrefs::getInstance())
        pinButton.setToggleState (prefs->bPinPresetDrop, juce::dontSendNotification);

    const int w = getWidth();
    // At the default width of 150 with buttons 20 wide, the search box gets 150 - 20 - 1 = 129 and
    // the chooser, which starts at x = 1, gets 128. Both end at 129, so both buttons start at 130
    // and end flush with the right edge.
    textSearch.setSize (w - pinButton.getWidth() - 1, textSearch.getHeight());
    collectionCombo.setSize (w - refreshButton.getWidth() - 2, collectionCombo.getHeight());
    refreshButton.setTopLeftPosition (collectionCombo.getRight() + 1, refreshButton.getY());
    pinButton.setTopLeftPosition (textSearch.getRight() + 1, pinButton.getY());
}

void PresetSearchHeader::textEditorTextChanged (juce::TextEditor&)
{
    sendActionMessage ("search_changed");
}

void PresetSearchHeader::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &collectionCombo)
        return;

    sendActionMessage ("search_collection_changed");
    // Set after the send but before delivery, so a listener that asks GetSelectedCollection sees
    // the new choice.
    selectedCollection = collectionCombo.getText();

    // Lets the user go on typing a search after choosing. JUCE expects a component to be showing
    // when it grabs the focus, hence the test.
    if (textSearch.GetEditor().isShowing())
        textSearch.GetEditor().grabKeyboardFocus();
}

void PresetSearchHeader::buttonClicked (juce::Button* button)
{
    // A type button its group switches off tells its listeners too; only
    // the one clicked (on) speaks.
    if (button == &allButton && allButton.getToggleState())
        sendActionMessage ("show_presets_all");
    else if (button == &fxButton && fxButton.getToggleState())
        sendActionMessage ("show_presets_fx");
    else if (button == &instButton && instButton.getToggleState())
        sendActionMessage ("show_presets_insts");
    else if (button == &refreshButton)
        sendActionMessage ("refresh_presets");
    else if (button == &pinButton)
    {
        if (auto* prefs = OxPrefs::getInstance())
        {
            // The setting must change with the button: resized() sets the button from it and would
            // otherwise undo the click.
            prefs->bPinPresetDrop = pinButton.getToggleState();
            prefs->Save();
        }
    }
}
