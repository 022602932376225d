#pragma once

// A fixture for the drawn controls (shapes, scrollbar, canvas): a real
// processor whose controls are made through its host object, an update queue
// drained by hand, a window of its own to show controls in, and pixel
// reading from painted snapshots.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace halden::test
{
class PaintedControlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        gui->GetUpdateQueue().stopTimer(); // drained by hand
    }

    void TearDown() override
    {
        // The panel owns its controls: they go back before the window goes.
        while (container != nullptr && window.getNumChildComponents() > 0)
        {
            auto* child = window.getChildComponent (0);

            if (dynamic_cast<OxComponent*> (child) != nullptr)
                container->addChildComponent (child);
            else
                window.removeChildComponent (child);
        }

        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    /** Moves a control into a window of its own, shown on the desktop (the
        editor shell animates while no panel is loaded, repainting all of it,
        so repaints in this window are the test's own). The control keeps its
        place in the panel's registry and goes back to the panel at the end. */
    void showInWindow (juce::Component& control)
    {
        window.setBounds (0, 0, 500, 500);
        window.addAndMakeVisible (control);

        if (! window.isOnDesktop())
        {
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
        }
    }

    /** Applies what other threads queued for the controls. */
    void drainUpdates() { gui->GetUpdateQueue().timerCallback(); }

    template <typename Widget>
    Widget* find (int id) { return dynamic_cast<Widget*> (container->FindControlById (id).get()); }

    /** The component as it paints itself alone, on a transparent ground. */
    static juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    /** A pixel as unpremultiplied ARGB. */
    static juce::uint32 pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getARGB();
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    juce::Component window;
};
} // namespace halden::test
