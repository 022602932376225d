/*
 * Builds the page's controls at fixed positions, fills them from the shared cable settings and
 * writes user changes straight back into that record. Data runs both ways: UpdateFromPrefs copies
 * record to controls without notifications, while the button and slider callbacks copy the changed
 * control to the record and then ask for a redraw. A single number, Antensity, stands for both the
 * signal switch and its speed, with 0 meaning off. The controls must exist before UpdateFromPrefs
 * runs, so the constructor calls it last.
 */
#include "editor/CablePrefPage.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"

namespace
{

// Shared by both sliders, which therefore have the same ten steps from 0.1 to 1.0. Zero can't be
// chosen here; switching the pulses off is left to the signal toggle.
void setUpSlider (juce::Slider& slider, const juce::String& name, int textBoxWidth, juce::uint32 thumb)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // The text box is read-only, so values come from moving the slider and stay on its steps.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, textBoxWidth, 20);
    slider.setRange (0.1, 1.0, 0.1);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
}
} // namespace

CablePrefPage::CablePrefPage (OxCore& c)
    : core (c)
{
    const auto setUpToggle = [this] (juce::ToggleButton& toggle, const juce::String& name, const juce::String& text,
                                     juce::Rectangle<int> bounds) { AddButton (*this, toggle, name, text, bounds, this); };

    const auto setUpLabel = [this] (juce::Label& label, const juce::String& name, const juce::String& text,
                                    juce::Rectangle<int> bounds)
    {
        // Right-aligned text ends close to its slider: the thickness label covers x 32 to 152 and
        // the slider starts at 160.
        AddLabel (*this, label, name, text, bounds, juce::Justification::centredRight);
    };

    setUpToggle (animateToggle, "Animate Cables", "Animate Cables", { 16, 8, 224, 24 });
    setUpToggle (moveAwayToggle, "Move Cables Away", "Move Cables Away", { 224, 8, 192, 24 });
    setUpToggle (threeDToggle, "3DCables", "3D Cables", { 16, 40, 192, 24 });
    setUpToggle (shadowToggle, "Draw Shadow", "Draw Shadow", { 224, 40, 192, 24 });

    setUpLabel (thicknessLabel, "Cable Thickness Label", "Cable Thickness:", { 32, 72, 120, 24 });
    setUpSlider (thicknessSlider, "Cable Thickness", 30, 0xffd2c817);
    thicknessSlider.setBounds (160, 72, 96, 24);
    addAndMakeVisible (thicknessSlider);
    thicknessSlider.addListener (this);

    transparencyGroup.setName ("Transparent");
    transparencyGroup.setText ("Transparent Cables");
    transparencyGroup.setTextLabelPosition (juce::Justification::centredLeft);
    transparencyGroup.setBounds (16, 104, 368, 64);
    addAndMakeVisible (transparencyGroup);

    setUpToggle (allRadio, "All Cables", "All Cables", { 32, 128, 112, 24 });
    setUpToggle (currentJackRadio, "All But Hover Jack", "All But Current Jack", { 152, 128, 216, 24 });
    // The shared group id makes the two choices exclusive: switching one on switches the other
    // off.
    allRadio.setRadioGroupId (transparencyRadioGroup);
    currentJackRadio.setRadioGroupId (transparencyRadioGroup);

    setUpToggle (signalToggle, "Show Signal Animation", "Show Signal Animation", { 16, 176, 176, 24 });
    setUpLabel (speedLabel, "Speed Label", "Speed:\n", { 200, 176, 55, 24 });
    setUpSlider (speedSlider, "Signal Animation", 40, 0xffb9b012);
    speedSlider.setBounds (264, 176, 120, 24);
    addAndMakeVisible (speedSlider);
    speedSlider.addListener (this);

    setUpToggle (jackAnimationToggle, "Enable Animations", "Enable Animations For Jacks", { 16, 208, 400, 24 });

    // The bounds above are absolute and resized() does nothing, so a different page size would not
    // move the controls.
    setSize (450, 370);
    UpdateFromPrefs();
}

CablePrefPage::~CablePrefPage()
{
    // The controls are members and outlive this body, so the page takes itself off their listener
    // lists while it is still whole.
    for (auto* button : { &animateToggle, &moveAwayToggle, &threeDToggle, &shadowToggle, &allRadio, &currentJackRadio,
                          &signalToggle, &jackAnimationToggle })
        button->removeListener (this);

    thicknessSlider.removeListener (this);
    speedSlider.removeListener (this);
}

void CablePrefPage::UpdateFromPrefs()
{
    const auto& settings = OxPrefs::getInstance()->cableSettings;
    // Without this, loading the controls would call the listeners below and write half-loaded
    // values back to the settings.
    const auto quiet = juce::dontSendNotification;

    speedSlider.setValue (settings.Antensity, quiet);
    threeDToggle.setToggleState (settings.threeDCables, quiet);
    shadowToggle.setToggleState (settings.CableShadows, quiet);
    animateToggle.setToggleState (settings.AnimateCables, quiet);
    moveAwayToggle.setToggleState (settings.CablesMoveAway, quiet);
    jackAnimationToggle.setToggleState (settings.bDoJackPlatterAnimations, quiet);

    // Only the chosen button is switched on; the radio group clears the other one.
    if (settings.TransButCurJack)
        currentJackRadio.setToggleState (true, quiet);
    else
        allRadio.setToggleState (true, quiet);

    thicknessSlider.setValue (settings.CableThickness, quiet);

    // With a stored speed of 0 the slider can only show its minimum, 0.1, so the toggle and the
    // greyed-out speed controls are what tell the user that the pulses are off.
    const bool pulses = settings.Antensity != 0.0;
    signalToggle.setToggleState (pulses, quiet);
    speedSlider.setEnabled (pulses);
    speedLabel.setEnabled (pulses);
}

void CablePrefPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff282828));
}

void CablePrefPage::StoreSignalSpeed (double speed)
{
    auto& settings = OxPrefs::getInstance()->cableSettings;
    // For example, 1.7 is stored as 1.0, 0.3 stays as it is, and 0.005 becomes 0.
    const auto limited = juce::jlimit (0.0, 1.0, speed);

    // A speed too small to see counts as none: the pulses are off.
    settings.Antensity = limited < 0.01 ? 0.0 : limited;
}

//==============================================================================
void CablePrefPage::buttonClicked (juce::Button* button)
{
    auto& settings = OxPrefs::getInstance()->cableSettings;

    if (button == &signalToggle)
    {
        const bool on = signalToggle.getToggleState();
        // The slider keeps its position while disabled, so switching off at 0.6 stores 0 and
        // switching on again stores 0.6. The slider's minimum of 0.1 is above the cut-off in
        // StoreSignalSpeed, so switching on never ends up as off.
        StoreSignalSpeed (on ? speedSlider.getValue() : 0.0);
        speedSlider.setEnabled (on);
        speedLabel.setEnabled (on);
    }
    else if (button == &threeDToggle)
        settings.threeDCables = threeDToggle.getToggleState();
    else if (button == &shadowToggle)
        settings.CableShadows = shadowToggle.getToggleState();
    else if (button == &animateToggle)
        settings.AnimateCables = animateToggle.getToggleState();
    else if (button == &moveAwayToggle)
        settings.CablesMoveAway = moveAwayToggle.getToggleState();
    else if (button == &jackAnimationToggle)
        settings.bDoJackPlatterAnimations = jackAnimationToggle.getToggleState();
    else if (button == &allRadio && allRadio.getToggleState())
        settings.TransButCurJack = false;
    else if (button == &currentJackRadio && currentJackRadio.getToggleState())
        settings.TransButCurJack = true;

    // Comes after the write, so the repaint finds the new value.
    redrawCables();
}

void CablePrefPage::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &speedSlider)
    {
        // Goes through the same function as the toggle, which keeps the rule for "off" in one
        // place.
        StoreSignalSpeed (speedSlider.getValue());
    }
    else if (slider == &thicknessSlider)
    {
        OxPrefs::getInstance()->cableSettings.CableThickness = juce::jlimit (0.1, 1.0, thicknessSlider.getValue());
    }

    redrawCables();
}

void CablePrefPage::redrawCables()
{
    // Cables exist only for modules with jacks in products with the cable
    // feature; without them there is nothing to redraw.
    if (! OxPrefs::getInstance()->features.cables)
        return;

    // The core may have no container; the setting is stored by then and just the redraw is left
    // out.
    if (auto* container = core.GetContainer())
        container->repaint();
}
