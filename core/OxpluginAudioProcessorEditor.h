#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>

class GuiManager;
class OxContainer;
class OxCore;
class OxpluginAudioProcessor;

/** The plug-in editor window (also the standalone program's content).

    It owns nothing of the user interface: the instance's editor shell (the
    GuiManager) lives as long as the processor, and the editor shows it as its
    single child, scaled to the window. The editor chooses its first size from
    the module's design size, the instance's zoom, the standalone program's
    stored window size and the screen, keeps the shell's aspect ratio, widens
    and narrows with the mapping tab panel, and renders through OpenGL when the
    instance has an OpenGL texture manager. Opening and closing the editor
    neither loads nor unloads the module.

    Message thread only.
*/
class OxpluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::ActionListener
{
public:
    /** The size shown while no module is loaded. */
    static constexpr int noModuleWidth = 700;
    static constexpr int noModuleHeight = 450;

    /** Room a fitted window leaves to the user area's right edge and, for the
        window's title bar, to its bottom edge. */
    static constexpr int screenMarginWidth = 10;
    static constexpr int screenMarginHeight = 30;

    explicit OxpluginAudioProcessorEditor (OxpluginAudioProcessor& processor);

    /** Writes the window settings ("bShowingTab"; in the standalone program
        also "WindowWidth", "WindowHeight" and "bLastStandaloneShowTab"; the
        processor saves them when it ends), detaches the OpenGL context and
        hands the shell back. */
    ~OxpluginAudioProcessorEditor() override;

    /** Scales the shell from its default size to the editor's size. */
    void resized() override;

    /** Paints nothing: the shell covers the editor. */
    void paint (juce::Graphics& g) override;

    /** "TAB_PANEL_SHOWN" and "TAB_PANEL_HIDDEN" (from the shell),
        "Plugin_Initial_Resize" (from the container) and "OPENGL_UNSUPPORTED"
        (from the OpenGL texture manager); other messages are ignored. */
    void actionListenerCallback (const juce::String& message) override;

    /** Minimum size: the container's minimum; maximum size: the container's
        maximum plus the tab panel's width and the toolbar's height. */
    void ApplyResizeLimits();

    /** With a module loaded, fixes the constrainer's aspect ratio to the
        shell's (free when that is not positive). */
    void ApplyAspectRatio();

    /** Whether the OpenGL context is attached to the editor (its native
        context is made once the editor shows on the screen). */
    bool IsOpenGLAttached() const noexcept { return openGLContext.getTargetComponent() == this; }

    /** The editor's OpenGL context, for diagnostics and tests. */
    const juce::OpenGLContext& GetOpenGLContext() const noexcept { return openGLContext; }

    //==============================================================================
    /** The size a window of width x height takes on a screen with that user
        area: unchanged when it fits (width at most the area's width, height
        at most the area's height less 30); otherwise the largest size of the
        given aspect ratio (width / height) inside the area less 10 in width
        and 30 in height. A ratio that is not a positive number is taken from
        the requested size. Pure arithmetic; any thread. */
    static juce::Point<int> FitToScreen (int width, int height, double aspectRatio, juce::Rectangle<int> userArea);

    /** The user area of the main display (empty when there is none), as
        the instance's services report it. */
    juce::Rectangle<int> GetMainUserArea() const;

private:
    OxCore* getCore() const noexcept;
    bool hasModule() const noexcept;
    juce::String describeInstance() const;

    void chooseInitialSize (GuiManager& gui, OxContainer& container);
    void attachOpenGL (OxCore& core);
    void fitToScreen (int& width, int& height, const juce::String& logText) const;
    void resizeForTabPanel (bool shown);
    void resizeToInitialSize();
    void handleOpenGLFailure();

    OxpluginAudioProcessor& pluginProcessor;
    juce::Component::SafePointer<GuiManager> shell;
    juce::Component::SafePointer<OxContainer> container;
    juce::KeyListener* mappingKeys = nullptr;
    juce::OpenGLContext openGLContext;

    JUCE_DECLARE_NON_COPYABLE (OxpluginAudioProcessorEditor)
};
