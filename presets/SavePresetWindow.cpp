#include "presets/SavePresetWindow.h"

SavePresetWindow::SavePresetWindow (PresetManager& m)
    : manager (m)
{
    setName ("SavePresetWindow");
    typeLabel.setName ("typeLabel");
    typeLabel.setText ("Type:", juce::dontSendNotification);
    effectButton.setName ("Effect");
    instrumentButton.setName ("Instrument");

    for (auto* comp : std::initializer_list<juce::Component*> { &typeLabel, &effectButton, &instrumentButton })
        addAndMakeVisible (comp);

    setSize (400, 300);
}

void SavePresetWindow::HideTypeControls()
{
    for (auto* comp : std::initializer_list<juce::Component*> { &typeLabel, &effectButton, &instrumentButton })
        comp->setVisible (false);
}
