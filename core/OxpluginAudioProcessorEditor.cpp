#include "core/OxpluginAudioProcessorEditor.h"

#include "core/ActionMessages.h"
#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "mapping/ControlMappingManager.h"
#include "skin/BrenmarkGLManager.h"

#include <cmath>

namespace
{
const juce::String editorPrefix ("OxpluginAudioProcessorEditor::OxpluginAudioProcessorEditor() ");
const juce::String destructorPrefix ("OxpluginAudioProcessorEditor::~OxpluginAudioProcessorEditor() ");
const juce::String callbackPrefix ("OxpluginAudioProcessorEditor::actionListenerCallback ");

// The zoom comes from the host's state chunk or the settings file: anything
// but a positive number counts as no zoom, and a zoomed side stays within
// what a window can be.
constexpr double largestZoomedSide = 32768.0;

double usableZoom (double zoom)
{
    return std::isfinite (zoom) && zoom > 0.0 ? zoom : 1.0;
}

int zoomedSide (int side, double zoom)
{
    return (int) juce::jlimit (0.0, largestZoomedSide, (double) side * zoom);
}

juce::String sizeText (int width, int height)
{
    return juce::String (width) + " x " + juce::String (height);
}
} // namespace

//==============================================================================
OxpluginAudioProcessorEditor::OxpluginAudioProcessorEditor (OxpluginAudioProcessor& p)
    : AudioProcessorEditor (p), pluginProcessor (p)
{
    juce::Logger::writeToLog (editorPrefix + "ENTER instance (" + describeInstance() + ")");

    // The process's tooltip window comes with the first editor.
    OxCore::EnsureTooltipWindow();

    setResizable (true, true);

    auto* core = getCore();
    auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;
    auto* panel = gui != nullptr ? gui->GetContainer() : nullptr;

    if (gui != nullptr)
    {
        shell = gui;
        container = panel;
        gui->AttachToEditor (this);

        if (auto* mappings = core->GetControlMappingManager())
        {
            mappingKeys = mappings->GetKeyListener();
            addKeyListener (mappingKeys);
        }
    }

    if (panel != nullptr && core->HasModule())
        chooseInitialSize (*gui, *panel);
    else
        setSize (noModuleWidth, noModuleHeight);

    if (core != nullptr)
        attachOpenGL (*core);

    if (hasModule())
        ApplyAspectRatio();

    juce::Logger::writeToLog (editorPrefix + "EXIT instance (" + describeInstance() + ")");
}

OxpluginAudioProcessorEditor::~OxpluginAudioProcessorEditor()
{
    juce::Logger::writeToLog (destructorPrefix + "ENTER instance (" + describeInstance() + ")");

    if (mappingKeys != nullptr)
        removeKeyListener (mappingKeys);

    auto* gui = shell.getComponent();

    if (gui != nullptr && hasModule())
    {
        auto* prefs = OxPrefs::getInstance();
        prefs->bShowingTab = gui->HasTabWindow();

        if (IsStandaloneProgram())
        {
            prefs->WindowWidth = getWidth();
            prefs->WindowHeight = getHeight();
            prefs->bLastStandaloneShowTab = gui->HasTabWindow();
        }
    }

    // Stops the render thread (does nothing when the context is not attached).
    openGLContext.detach();

    if (auto* core = getCore())
        if (auto* manager = core->GetGLManager())
            manager->removeActionListener (this);

    // The shell belongs to the instance core and outlives this window.
    if (gui != nullptr)
        gui->DetachFromEditor (this);

    juce::Logger::writeToLog (destructorPrefix + "EXIT instance (" + describeInstance() + ")");
}

//==============================================================================
void OxpluginAudioProcessorEditor::chooseInitialSize (GuiManager& gui, OxContainer& panel)
{
    auto* prefs = OxPrefs::getInstance();
    int width = 0, height = 0;
    double zoom = 1.0;

    if (IsStandaloneProgram())
    {
        // The window as the last session left it, when there was one.
        const bool storedWindow = prefs->WindowWidth != -1;
        const bool tabShown = storedWindow ? prefs->bLastStandaloneShowTab : prefs->bShowingTab.load();
        gui.ShowTabWindow (tabShown, prefs->lastTabShowing, false);

        if (storedWindow)
        {
            width = prefs->WindowWidth;
            height = prefs->WindowHeight;
        }
        else
        {
            // Measured after the panel came or went, so the window holds it.
            width = gui.GetDefaultWidth();
            height = gui.GetDesignHeight();
        }
    }
    else
    {
        // Read before the tab panel changes: laying the shell out again
        // records its current zoom.
        zoom = usableZoom (gui.zoom.load());
        gui.ShowTabWindow (gui.showingTab.load(), gui.currentTab.load(), false);
        width = gui.GetDefaultWidth();
        height = gui.GetDesignHeight();
    }

    const auto minimum = panel.GetMinimumSize();
    width = juce::jmax (width, minimum.x);
    height = juce::jmax (height, minimum.y);

    if (zoom != 1.0)
    {
        height = zoomedSide (height, zoom);
        width = zoomedSide (width, zoom);
        juce::Logger::writeToLog (editorPrefix + "lastZoom = " + juce::String (zoom) + " adjusting width and height to ("
                                  + juce::String (width) + "," + juce::String (height) + ")");
    }

    fitToScreen (width, height, editorPrefix + "Initial show and fx window was bigger than screen -> resizing to ");

    setSize (width, height);
    ApplyResizeLimits();
    gui.rememberZoom = true;
}

void OxpluginAudioProcessorEditor::attachOpenGL (OxCore& core)
{
    auto* manager = core.GetGLManager();
    auto* prefs = OxPrefs::getInstance();

    if (manager == nullptr || ! prefs->GetUseOpenGL (false))
        return;

    openGLContext.setRenderer (manager);
    openGLContext.attachTo (*this);

    if (prefs->bDoOpenGLCheck)
    {
        // The manager logs "Testing Open GL" and runs the check in its first
        // frame; a failure comes back as "OPENGL_UNSUPPORTED".
        manager->addActionListener (this);
        manager->TestOpenGL();
    }
}

void OxpluginAudioProcessorEditor::fitToScreen (int& width, int& height, const juce::String& logText) const
{
    auto* gui = shell.getComponent();
    const auto userArea = GetMainUserArea();

    if (gui == nullptr || userArea.isEmpty())
        return;

    const auto fitted = FitToScreen (width, height, gui->GetAspectRatio(), userArea);

    if (fitted == juce::Point<int> (width, height))
        return;

    width = fitted.x;
    height = fitted.y;
    juce::Logger::writeToLog (logText + sizeText (width, height));
}

juce::Point<int> OxpluginAudioProcessorEditor::FitToScreen (int width, int height, double aspectRatio,
                                                            juce::Rectangle<int> userArea)
{
    const int screenWidth = userArea.getWidth();
    const int screenHeight = userArea.getHeight();

    // The window's title bar needs room below the height.
    if (width <= screenWidth && height <= screenHeight - screenMarginHeight)
        return { width, height };

    const int fitHeight = juce::jmax (0, screenHeight - screenMarginHeight);
    const int fitWidth = juce::jmax (0, screenWidth - screenMarginWidth);

    if (! (std::isfinite (aspectRatio) && aspectRatio > 0.0))
    {
        if (width <= 0 || height <= 0)
            return { juce::jmin (width, fitWidth), juce::jmin (height, fitHeight) };

        aspectRatio = (double) width / (double) height;
    }

    // The height the full usable width gives; when that is too high, the
    // usable height decides. (Compared before the conversion to int, which
    // then only ever sees a value no greater than the usable height.)
    const double heightAtFitWidth = std::floor ((double) fitWidth / aspectRatio);

    if ((double) fitHeight < heightAtFitWidth)
        return { (int) (aspectRatio * fitHeight), fitHeight };

    return { fitWidth, (int) heightAtFitWidth };
}

juce::Rectangle<int> OxpluginAudioProcessorEditor::GetMainUserArea() const
{
    if (auto* core = getCore())
        return core->GetServices().pointer->GetMainUserArea();

    return NativePointerAndScreen().GetMainUserArea();
}

//==============================================================================
void OxpluginAudioProcessorEditor::ApplyResizeLimits()
{
    auto* gui = shell.getComponent();

    if (gui == nullptr || gui->GetContainer() == nullptr)
        return;

    const auto smallest = gui->GetContentArea();
    const auto largest = gui->GetEditorArea();
    setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
}

void OxpluginAudioProcessorEditor::ApplyAspectRatio()
{
    auto* gui = shell.getComponent();
    auto* limits = getConstrainer();

    if (gui == nullptr || limits == nullptr || ! hasModule())
        return;

    const double ratio = gui->GetAspectRatio();
    limits->setFixedAspectRatio (ratio > 0.0 ? ratio : 0.0);
}

//==============================================================================
void OxpluginAudioProcessorEditor::resized()
{
    auto* gui = shell.getComponent();

    if (gui == nullptr)
        return;

    const int defaultWidth = gui->GetDefaultWidth();
    const int defaultHeight = gui->GetDesignHeight();

    if (hasModule() && defaultWidth > 0 && defaultHeight > 0 && getWidth() > 0 && getHeight() > 0)
    {
        // The shell keeps its default size and is scaled to fill the editor,
        // so its zoom is read back from this transform alone.
        gui->setTransform ({});
        gui->setBounds (0, 0, defaultWidth, defaultHeight);
        gui->setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) defaultWidth,
                                                         (float) getHeight() / (float) defaultHeight));
    }
    else
    {
        gui->setTransform ({});
        gui->setBounds (getLocalBounds());
    }
}

void OxpluginAudioProcessorEditor::paint (juce::Graphics&)
{
}

//==============================================================================
void OxpluginAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    juce::Logger::writeToLog (callbackPrefix + "message=" + message);

    if (message == ActionMessages::TabPanelShown || message == ActionMessages::TabPanelHidden)
        resizeForTabPanel (message == ActionMessages::TabPanelShown);
    else if (message == ActionMessages::PluginInitialResize)
        resizeToInitialSize();
    else if (message == BrenmarkGLManager::unsupportedMessage)
        handleOpenGLFailure();
}

void OxpluginAudioProcessorEditor::resizeForTabPanel (bool shown)
{
    auto* gui = shell.getComponent();

    if (gui == nullptr || gui->getWidth() <= 0 || gui->getHeight() <= 0)
        return;

    // The shell still has the size it had before the panel came or went.
    // Rounded, not truncated: a product that comes out a hair below a whole
    // number would otherwise cost the window a pixel each time.
    const float horizScale = (float) getWidth() / (float) gui->getWidth();
    const float vertScale = (float) getHeight() / (float) gui->getHeight();
    const int shellWidth = gui->getWidth() + (shown ? GuiManager::tabPanelWidth : -GuiManager::tabPanelWidth);
    const int newWidth = juce::roundToInt ((float) shellWidth * horizScale);
    const int newHeight = juce::roundToInt ((float) gui->getHeight() * vertScale);

    juce::Logger::writeToLog (callbackPrefix + "horizScale:" + juce::String (horizScale) + " vertScale: " + juce::String (vertScale)
                              + " to new size of (" + juce::String (newWidth) + "," + juce::String (newHeight) + ")");

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (0.0);

    setSize (newWidth, newHeight);

    if (hasModule())
        ApplyAspectRatio();
}

void OxpluginAudioProcessorEditor::resizeToInitialSize()
{
    auto* gui = shell.getComponent();

    if (gui == nullptr)
        return;

    ApplyResizeLimits();

    int width = gui->GetDefaultWidth();
    int height = gui->GetDesignHeight();
    fitToScreen (width, height, callbackPrefix + "message == PLUGIN_INITIAL_RESIZE Initial show and fx window was bigger than screen -> resizing to ");

    setSize (width, height);
    ApplyAspectRatio();
}

void OxpluginAudioProcessorEditor::handleOpenGLFailure()
{
    juce::Logger::writeToLog ("Testing Open GL: FAILED!");

    // The render thread stops before the manager it calls goes (detaching
    // does nothing when the context is not attached).
    openGLContext.detach();
    openGLContext.setRenderer (nullptr);

    if (auto* core = getCore())
        core->DeleteGLManager();

    // Software rendering from now on, and at the next start (the processor
    // saves the settings when it ends).
    OxPrefs::getInstance()->UseOpenGL = false;
}

//==============================================================================
OxCore* OxpluginAudioProcessorEditor::getCore() const noexcept
{
    return pluginProcessor.GetCore();
}

bool OxpluginAudioProcessorEditor::hasModule() const noexcept
{
    auto* core = getCore();
    return core != nullptr && core->HasModule();
}

juce::String OxpluginAudioProcessorEditor::describeInstance() const
{
    auto* core = getCore();
    return core != nullptr ? core->GetInstanceDescription() : juce::String();
}
