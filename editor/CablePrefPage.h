#pragma once

#include "editor/OxPreferencePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The "Cables" preference page, offered in products with patch cables: the
    pulse animation and its speed, 3D look and shadows, cable thickness,
    which cables become transparent, whether cables move out of the way and
    the jack platter animations. Each control writes the cable settings
    record of OxPrefs at once; other editors take them up with
    "Prefs_Changed". The editor's cable drawing is asked to redraw only when
    the instance has one. Message thread only.
*/
class CablePrefPage : public juce::Component,
                      public juce::ChangeListener,
                      public PrefPage,
                      public juce::Button::Listener,
                      public juce::Slider::Listener
{
public:
    static constexpr int transparencyRadioGroup = 1;

    explicit CablePrefPage (OxCore& core);
    ~CablePrefPage() override;

    void UpdateFromPrefs() override;
    void OnPanelClosed() override {}

    void paint (juce::Graphics& g) override;
    void resized() override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Stores the pulse speed (limited to 0..1) as "Antensity"; below 0.01
        the pulses are off. */
    static void StoreSignalSpeed (double speed);

    juce::ToggleButton animateToggle, moveAwayToggle, threeDToggle, shadowToggle, allRadio, currentJackRadio,
                       signalToggle, jackAnimationToggle;
    juce::Label thicknessLabel, speedLabel;
    juce::Slider thicknessSlider, speedSlider;
    juce::GroupComponent transparencyGroup;

private:
    void redrawCables();

    OxCore& core;

    JUCE_DECLARE_NON_COPYABLE (CablePrefPage)
};
