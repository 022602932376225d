#pragma once

#include "app/OxStandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program's main window: the operating system's title bar
    with minimise and close buttons, the processor's editor as its content,
    and no options button. Creating it creates the plug-in holder (processor,
    module and audio devices); deleting it deletes them. Message thread only.
*/
class OxStandaloneFilterWindow : public juce::DocumentWindow
{
public:
    OxStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour);
    ~OxStandaloneFilterWindow() override;

    /** Quits only when the editor shell agrees to quit while downloads run. */
    void closeButtonPressed() override;

    virtual OxStandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    /** Where the window goes at start-up: centred on the screen at its current
        size when x or y is -1, otherwise at (x, y) as it is, even when no
        screen shows that place. */
    void PlaceAt (int x, int y);

    /** The window's place goes to the settings soon after it moves
        ("WindowX", "WindowY"), so a crash does not lose it. */
    void moved() override;

    /** The window's content: only the processor's editor (or JUCE's generic
        editor when it has none), always at the editor's size. */
    class MainContentComponent : public juce::Component,
                                 private juce::ComponentListener
    {
    public:
        explicit MainContentComponent (OxStandaloneFilterWindow& window);
        ~MainContentComponent() override;

        void resized() override;

        juce::AudioProcessorEditor* GetEditor() const noexcept { return editor.get(); }

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        OxStandaloneFilterWindow& owner;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool preventResizingEditor = false;

        JUCE_DECLARE_NON_COPYABLE (MainContentComponent)
    };

private:
    std::unique_ptr<OxStandalonePluginHolder> pluginHolder;

    JUCE_DECLARE_NON_COPYABLE (OxStandaloneFilterWindow)
};
