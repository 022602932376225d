/*
 * Builds the main window around the plug-in holder and the processor's editor. The holder is made
 * first, because the content asks it for the processor when built and again when destroyed. Size
 * normally travels from editor to content to window, and a resize from the window side comes back
 * through resized(). Moves of the visible window go to OxPrefs.
 */
#include "app/OxStandaloneFilterWindow.h"

#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"

OxStandaloneFilterWindow::OxStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
    setUsingNativeTitleBar (true);

    pluginHolder = std::make_unique<OxStandalonePluginHolder>();

    // The content takes the editor's size and the window follows it.
    setContentOwned (new MainContentComponent (*this), true);
}

OxStandaloneFilterWindow::~OxStandaloneFilterWindow()
{
    // The content's destructor reaches the processor through the holder, so the holder goes last;
    // playing stops before either is touched.
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

void OxStandaloneFilterWindow::closeButtonPressed()
{
    // A missing processor, core or GUI manager skips the question. quit() only asks the message
    // loop to end; the application's shutdown() deletes the window.
    if (auto* processor = pluginHolder->GetProcessor())
        if (auto* core = processor->GetCore())
            if (auto* gui = core->GetGuiManager())
                if (! gui->ConfirmQuitWithDownloads())
                    return;

    juce::JUCEApplicationBase::quit();
}

void OxStandaloneFilterWindow::PlaceAt (int x, int y)
{
    // One value of -1 is enough: (-1, 200) centres, while (-5, 200) is used as a place.
    if (x == -1 || y == -1)
        centreWithSize (getWidth(), getHeight());
    else
        setBounds (x, y, getWidth(), getHeight());
}

void OxStandaloneFilterWindow::moved()
{
    juce::DocumentWindow::moved();

    // PlaceAt runs before the window is shown, so the start-up placement is not stored from here.
    if (! isShowing() || isMinimised())
        return;

    auto* prefs = OxPrefs::getInstance();

    if (prefs->WindowX != getX() || prefs->WindowY != getY())
    {
        prefs->WindowX = getX();
        prefs->WindowY = getY();
        prefs->SaveSoon();
    }
}

//==============================================================================
OxStandaloneFilterWindow::MainContentComponent::MainContentComponent (OxStandaloneFilterWindow& window)
    : owner (window)
{
    if (auto* processor = owner.getPluginHolder()->GetProcessor())
    {
        editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                             : new juce::GenericAudioProcessorEditor (*processor));
    }

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        // The listener hears only later changes, so the editor's present size is applied by hand.
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }
}

OxStandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);

        // The processor keeps its own pointer to the active editor and must drop it before the
        // deletion.
        if (auto* processor = owner.getPluginHolder()->GetProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

void OxStandaloneFilterWindow::MainContentComponent::resized()
{
    if (editor == nullptr)
        return;

    const auto area = getLocalBounds();
    const auto newPos = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

    // A change that began in the editor must not resize it again. Otherwise the area is converted
    // to untransformed size: at scale 2, content of 800 x 600 asks for an editor of 400 x 300.
    if (preventResizingEditor)
        editor->setTopLeftPosition (newPos.roundToInt());
    else
        editor->setBoundsConstrained (editor->getLocalArea (this, area.toFloat()).withPosition (newPos).toNearestInt());
}

void OxStandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    // setSize calls resized() synchronously, so the flag has to be up before it.
    const juce::ScopedValueSetter<bool> scope (preventResizingEditor, true);

    if (editor != nullptr)
    {
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (area.getWidth(), area.getHeight());
    }
}
