#pragma once

#include "editor/OxPreferencePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The "Interface" preference page: double-click and wheel behaviour of the
    controls, the value bubbles, knob dragging, the window size, MIDI program
    changes, the save prompt, remembered MIDI mappings, MPE mode, OpenGL and
    the theme. Every control writes its setting at once; the knob style and
    the theme reach the editors with "Prefs_Changed". Message thread only.
*/
class InterfacePrefs : public juce::Component,
                       public PrefPage,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::ComboBox::Listener
{
public:
    explicit InterfacePrefs (OxCore& core);
    ~InterfacePrefs() override;

    void UpdateFromPrefs() override;
    void OnPanelClosed() override {}

    void paint (juce::Graphics& g) override;
    void resized() override {}

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    /** "UseOpenGL" as the page last showed it. */
    bool GetOpenGLAtOpen() const noexcept { return openGLAtOpen; }

    juce::TextButton sizeButton;
    juce::Label themeLabel, delayLabel, delayUnit, knobLabel, doubleClickLabel;
    juce::ComboBox themeList, knobStyle;
    juce::Slider delaySlider;
    juce::ToggleButton editRadio, defaultRadio, wheelToggle, mouseTipsToggle, otherTipsToggle,
                       programChangeToggle, savePromptToggle, mappingsToggle, mpeToggle, openGLToggle;

private:
    void resetWindowSize();

    OxCore& core;
    bool openGLAtOpen = false;

    JUCE_DECLARE_NON_COPYABLE (InterfacePrefs)
};
