/*
 * Builds the Interface page at fixed positions and ties its inputs to fields of OxPrefs.
 * UpdateFromPrefs copies the stored values into the controls; the constructor ends with it, and
 * OxPreferencePanel::Show repeats it for a page that already exists. In the other direction, the
 * listener callbacks compare the sender's address with the members and write the matching field at
 * once. Some settings go further: the tooltip delay and MPE mode are passed to the GuiManager, and
 * a theme choice notifies the preference listeners. The core may have no GuiManager or container,
 * so both are checked for null before use.
 */
#include "editor/InterfacePrefs.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"

namespace
{
constexpr int informationIcon = 3;
constexpr int warningIcon = 2;
constexpr int doubleClickRadioGroup = 2;

} // namespace

InterfacePrefs::InterfacePrefs (OxCore& c)
    : core (c)
{
    auto* prefs = OxPrefs::getInstance();

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& name, const juce::String& text,
                                    juce::Rectangle<int> bounds, juce::Justification justification)
    {
        AddLabel (*this, label, name, text, bounds, justification);
    };

    // The page registers itself as the listener, so a toggle added here also needs a branch in
    // buttonClicked, or its clicks change nothing.
    const auto setUpToggle = [this] (juce::ToggleButton& toggle, const juce::String& name, const juce::String& text,
                                     juce::Rectangle<int> bounds) { AddButton (*this, toggle, name, text, bounds, this); };

    // Leaves the list empty: the knob styles are fixed and added by hand, while the themes come
    // from the container.
    const auto setUpCombo = [this] (juce::ComboBox& combo, const juce::String& name, juce::Rectangle<int> bounds)
    {
        combo.setName (name);
        combo.setEditableText (false);
        combo.setJustificationType (juce::Justification::centredLeft);
        combo.setTextWhenNoChoicesAvailable ("(no choices)");
        combo.setBounds (bounds);
        addAndMakeVisible (combo);
        combo.addListener (this);
    };

    const auto rightCentred = juce::Justification::centredRight;

    sizeButton.setName ("SetDefaultWindowSize");
    sizeButton.setButtonText ("Reset To Default Window Size");
    sizeButton.setBounds (16, 8, 200, 24);
    addAndMakeVisible (sizeButton);
    sizeButton.addListener (this);

    setUpLabel (themeLabel, "themelabel", "Theme:", { 224, 8, 60, 24 }, rightCentred);
    setUpCombo (themeList, "themeDrop", { 288, 8, 144, 24 });

    setUpLabel (delayLabel, "Tooltip Delay Label", "Tooltip Delay:", { 0, 37, 176, 24 }, rightCentred);
    delaySlider.setName ("Tooltip delay time");
    delaySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    delaySlider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 40, 20);
    // Steps of 10 ms between 10 and 2000. The slider clamps what it is given, so a stored delay of
    // 5 is shown as 10.
    delaySlider.setRange (10.0, 2000.0, 10.0);
    delaySlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xffcdbd23));
    delaySlider.setBounds (184, 38, 144, 24);
    addAndMakeVisible (delaySlider);
    delaySlider.addListener (this);
    setUpLabel (delayUnit, "Mils Text", "milliseconds", { 328, 38, 80, 24 }, juce::Justification::centredLeft);

    setUpLabel (knobLabel, "Knob Movement Label", "Knob Movement:\n\n", { 48, 67, 128, 24 }, rightCentred);
    setUpCombo (knobStyle, "Knob Style", { 184, 67, 144, 24 });
    // Each id is the stored KnobStyle plus one, because JUCE keeps id 0 for "nothing selected":
    // style 2, the rotary drag, has id 3. comboBoxChanged works from the item index instead, so
    // the order of these three lines matters as well.
    knobStyle.addItem ("Vertical Drag", 1);
    knobStyle.addItem ("Horizontal Drag", 2);
    knobStyle.addItem ("Rotary Drag", 3);

    setUpLabel (doubleClickLabel, "doubleClickControlBehavior", "On Control Double-Click:", { 0, 101, 176, 24 }, rightCentred);
    setUpToggle (editRadio, "Edit Value", "Edit Value", { 181, 101, 112, 24 });
    setUpToggle (defaultRadio, "Center Value", "Sets Default Value", { 277, 101, 200, 24 });
    // JUCE applies a radio group among buttons with the same parent, so both radios need the same
    // non-zero id and must sit directly on this page.
    editRadio.setRadioGroupId (doubleClickRadioGroup);
    defaultRadio.setRadioGroupId (doubleClickRadioGroup);

    setUpToggle (wheelToggle, "Mouse Wheeel Moves Control Option", "Mouse Wheel Adjusts Control Value", { 16, 125, 400, 24 });
    setUpToggle (mouseTipsToggle, "Show Tooltips On Mouse Down", "Show Tooltips When Adjusting Controls With Mouse", { 16, 149, 400, 24 });
    setUpToggle (otherTipsToggle, "Show Tooltips on Change", "Show Tooltips When Automating Controls", { 16, 173, 400, 24 });
    setUpToggle (programChangeToggle, "ProgramChangesToPreset", "MIDI Program Changes Should Change Current Preset", { 16, 197, 400, 24 });
    setUpToggle (savePromptToggle, "askToSavePresets", "Ask To Save Modified Presets", { 16, 221, 432, 24 });
    setUpToggle (mappingsToggle, "saveLastMIDIForPlugins", "Remember MIDI Mappings For New Plug-in Instances", { 16, 246, 392, 24 });
    setUpToggle (mpeToggle, "useMPE", "Enable MPE mode", { 16, 271, 368, 24 });
    setUpToggle (openGLToggle, "useOpenGL", "Use OpenGL Hardware Acceleration", { 16, 297, 368, 24 });

    // Visibility follows the product's features and the module's themes.
    if (! prefs->features.mpe)
        mpeToggle.setVisible (false);

    // The OpenGL row normally sits at y 297, under the MPE row at y 271. With MPE hidden it moves
    // up to 271 so that no gap is left.
    if (! prefs->features.openGL)
        openGLToggle.setVisible (false);
    else if (! prefs->features.mpe)
        openGLToggle.setTopLeftPosition (16, 271);

    juce::StringArray themes;

    if (auto* container = core.GetContainer())
        themes = container->GetThemeNames();

    // A single theme offers no choice, so the row is hidden and the list stays empty.
    // UpdateFromPrefs and comboBoxChanged both allow for that.
    const bool showThemes = themes.size() > 1;
    themeLabel.setVisible (showThemes);
    themeList.setVisible (showThemes);

    if (showThemes)
    {
        // Ids start at 1 and count just the names that are added: "A", "", "B" gives A the id 1
        // and B the id 2. An id is therefore not a position in the container's list.
        int id = 1;

        for (const auto& name : themes)
            if (name.isNotEmpty())
                themeList.addItem (name, id++);
    }

    setSize (450, 400);
    // Has to come after the lists are filled, since it selects items by id.
    UpdateFromPrefs();
}

InterfacePrefs::~InterfacePrefs()
{
    // The buttons are of different classes, so the casts give the list one element type. A button
    // that gets this page as its listener in the constructor belongs in this list too.
    for (auto* button : { (juce::Button*) &sizeButton, (juce::Button*) &editRadio, (juce::Button*) &defaultRadio,
                          (juce::Button*) &wheelToggle, (juce::Button*) &mouseTipsToggle, (juce::Button*) &otherTipsToggle,
                          (juce::Button*) &programChangeToggle, (juce::Button*) &savePromptToggle,
                          (juce::Button*) &mappingsToggle, (juce::Button*) &mpeToggle, (juce::Button*) &openGLToggle })
        button->removeListener (this);

    delaySlider.removeListener (this);
    themeList.removeListener (this);
    knobStyle.removeListener (this);
}

void InterfacePrefs::UpdateFromPrefs()
{
    auto* prefs = OxPrefs::getInstance();
    const auto quiet = juce::dontSendNotification;

    // Switching one radio on switches the other off through their group, so one call sets both.
    if (prefs->DoubleClickToEdit)
        editRadio.setToggleState (true, quiet);
    else
        defaultRadio.setToggleState (true, quiet);

    // Set quietly, so sliderValueChanged does not run and a delay outside the slider's range stays
    // stored as it was until the user moves the slider.
    delaySlider.setValue (prefs->tooltipDelayMils, quiet);

    // The list tells the page only when the selection changes.
    const int style = OxPrefs::IsValidKnobStyle (prefs->KnobStyle) ? prefs->KnobStyle : 0;
    // A stored style that is not valid is shown as style 0. When the selection changes,
    // comboBoxChanged runs later from the message loop and writes the shown style back to the
    // preferences.
    knobStyle.setSelectedId (style + 1, juce::sendNotificationAsync);

    wheelToggle.setToggleState (prefs->bMouseWheelingOverControlsAdjustsValue, quiet);
    mouseTipsToggle.setToggleState (prefs->bShowTooltipsOnMouseDown, quiet);
    otherTipsToggle.setToggleState (prefs->bShowTooltipsWhenAdjustingAControl, quiet);
    programChangeToggle.setToggleState (prefs->bProgramChangesChangePresets, quiet);
    savePromptToggle.setToggleState (prefs->bAskToSave, quiet);
    mappingsToggle.setToggleState (prefs->bRememberLastPluginControllerInfo, quiet);

    openGLToggle.setToggleState (prefs->UseOpenGL, quiet);
    // The reference value for the restart message in buttonClicked, taken again on each refresh of
    // the page.
    openGLAtOpen = prefs->UseOpenGL;
    mpeToggle.setToggleState (prefs->bMPEMode, quiet);

    // The container's current theme (its last listing), else the module's
    // default theme, else the first.
    int themeId = 1;

    if (themeList.getNumItems() > 0)
    {
        auto* container = core.GetContainer();
        const auto current = container != nullptr ? container->GetCurrentTheme() : juce::String();
        const auto fallback = container != nullptr ? container->GetDefaultTheme() : juce::String();
        int currentId = 0, defaultId = 0;

        for (int i = 0; i < themeList.getNumItems(); ++i)
        {
            const auto name = themeList.getItemText (i);

            // The current theme is tested first, so a theme that is both current and default sets
            // currentId alone; that is enough, because currentId wins below. A repeated default
            // name keeps its first id.
            if (name == current)
                currentId = themeList.getItemId (i);
            else if (defaultId == 0 && name == fallback)
                defaultId = themeList.getItemId (i);
        }

        // With A, B and C as ids 1 to 3, a current theme that is not listed and B as the default
        // give 2. If neither name is listed, the result is 1.
        themeId = currentId != 0 ? currentId : (defaultId != 0 ? defaultId : 1);
    }

    // With an empty list, id 1 matches no item and the text stays empty, a case comboBoxChanged
    // ignores.
    themeList.setSelectedId (themeId, juce::sendNotificationAsync);
}

void InterfacePrefs::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

//==============================================================================
void InterfacePrefs::buttonClicked (juce::Button* button)
{
    auto* prefs = OxPrefs::getInstance();
    // May be null. The preference is still stored then; the messages and the live MPE switch are
    // left out.
    auto* gui = core.GetGuiManager();

    // Both radios write the same flag, each with its own fixed value instead of its toggle state.
    if (button == &editRadio)
        prefs->DoubleClickToEdit = true;
    else if (button == &defaultRadio)
        prefs->DoubleClickToEdit = false;
    else if (button == &otherTipsToggle)
        prefs->bShowTooltipsWhenAdjustingAControl = otherTipsToggle.getToggleState();
    else if (button == &wheelToggle)
        prefs->bMouseWheelingOverControlsAdjustsValue = wheelToggle.getToggleState();
    else if (button == &programChangeToggle)
        prefs->bProgramChangesChangePresets = programChangeToggle.getToggleState();
    else if (button == &savePromptToggle)
        prefs->bAskToSave = savePromptToggle.getToggleState();
    else if (button == &mouseTipsToggle)
        prefs->bShowTooltipsOnMouseDown = mouseTipsToggle.getToggleState();
    else if (button == &mappingsToggle)
        prefs->bRememberLastPluginControllerInfo = mappingsToggle.getToggleState();
    else if (button == &sizeButton)
        resetWindowSize();
    else if (button == &openGLToggle)
    {
        const bool on = openGLToggle.getToggleState();
        prefs->UseOpenGL = on;

        // The preference is already stored at this point; just the message is skipped. If OpenGL
        // was off when the page was refreshed, ticking the box shows the message and unticking it
        // again does not.
        if (on == openGLAtOpen || gui == nullptr)
            return;

        const auto& product = prefs->productName;
        auto text = "This change will be made when " + product + " is restarted.";

        if (on)
            text << "\n\nWarning: If your computer does not support hardware acceleration, this may actually slow down "
                 << product << " or increase CPU usage.";

        gui->ShowDialog ("restart_brenmark", "Restart of " + product + " Required", text, informationIcon, false, {}, false);
    }
    else if (button == &mpeToggle)
    {
        const bool on = mpeToggle.getToggleState();
        prefs->bMPEMode = on;

        if (gui == nullptr)
            return;

        // Unlike the OpenGL setting, MPE mode is passed on at once. The warning follows only when
        // the mode is switched on and has not been disabled in the preferences.
        gui->SetMPEMode (on);

        if (on && prefs->bDisplayMPEWarning)
            gui->ShowDialog ("mpeWarning", "MPE Controller Required!",
                             "MPE Mode requires an MPE-compatible MIDI controller. Without a proper MPE controller, "
                                 + prefs->productName + " will only play a single voice.",
                             warningIcon, false, {}, true, "Do Not Show This Again");
    }
}

void InterfacePrefs::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &delaySlider)
        return;

    // Stored, and the editor's value bubbles wait that long from the next hover.
    const int delay = (int) delaySlider.getValue();
    OxPrefs::getInstance()->tooltipDelayMils = delay;

    if (auto* gui = core.GetGuiManager())
        gui->SetTooltipDelay (delay);
}

void InterfacePrefs::comboBoxChanged (juce::ComboBox* comboBox)
{
    auto* prefs = OxPrefs::getInstance();

    if (comboBox == &knobStyle)
    {
        // Index -1, nothing selected, is stored as 0; the indices 0, 1 and 2 are stored unchanged.
        // Listeners are not notified here: that happens in OxPreferencePanel::OnDialogClosed.
        const int index = knobStyle.getSelectedItemIndex();
        prefs->KnobStyle = index <= 0 ? 0 : (index == 1 ? 1 : 2);
    }
    else if (comboBox == &themeList)
    {
        // Without a choice of themes there is nothing to store: an empty
        // name would wipe the theme the user chose before.
        if (! themeList.isVisible() || themeList.getText().isEmpty())
            return;

        // The name is stored, not the id, because ids are handed out anew from the container's
        // list whenever a page is built.
        prefs->activeTheme = themeList.getText();
        prefs->NotifyListeners();
    }
}

void InterfacePrefs::resetWindowSize()
{
    auto* gui = core.GetGuiManager();

    if (gui == nullptr)
        return;

    // The target size pairs the default width with the design height. As a plug-in, the editor is
    // resized in place; in the standalone program the window is resized through its content and
    // then centred.
    const int width = gui->GetDefaultWidth();
    const int height = gui->GetDesignHeight();
    auto* editor = gui->findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (! IsStandaloneProgram())
    {
        // Passing the present x and y back keeps the editor's position, so only its size changes.
        if (editor != nullptr)
            editor->setBounds (editor->getX(), editor->getY(), width, height);

        return;
    }

    if (auto* window = gui->findParentComponentOfClass<juce::DocumentWindow>())
    {
        // The window follows its content, the editor.
        if (editor != nullptr)
            editor->setSize (width, height);
        else
            window->setContentComponentSize (width, height);

        // userArea leaves out taskbars and docks. Without a primary display the rectangle is empty
        // and the window stays where it is. Centring follows the resize so that it works with the
        // new size.
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                              ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                              : juce::Rectangle<int>();

        if (! area.isEmpty())
            window->setCentrePosition (area.getCentre());
    }
}
