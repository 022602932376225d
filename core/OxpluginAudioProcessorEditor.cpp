#include "core/OxpluginAudioProcessorEditor.h"

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"

OxpluginAudioProcessorEditor::OxpluginAudioProcessorEditor (OxpluginAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    int width = 700, height = 450;

    if (auto* core = processor.GetCore())
    {
        if (auto* gui = core->GetGuiManager())
        {
            shell = gui;
            addAndMakeVisible (gui);
            width = gui->getWidth();
            height = gui->getHeight();
        }
    }

    setSize (width, height);
}

OxpluginAudioProcessorEditor::~OxpluginAudioProcessorEditor()
{
    // The shell belongs to the instance core and outlives this window.
    if (shell != nullptr)
        removeChildComponent (shell.getComponent());
}

void OxpluginAudioProcessorEditor::resized()
{
    if (shell != nullptr)
        shell->setBounds (getLocalBounds());
}

void OxpluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
