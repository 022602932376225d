#pragma once

#include "widgets/OxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A panel control that takes no input of its own and hands the mouse to the
    module as the control base does: moves and drags, exit, press, release
    and double click (each only while the control's mouse forwarding is on,
    the control enabled and a module control object bound). The common base
    of the displays (light, counter, meters, image, canvas) and the shapes.
    Message thread. */
class OxForwardingComponent : public juce::Component,
                              public OxComponent
{
public:
    explicit OxForwardingComponent (OxCore* ownerCore)
        : OxComponent (ownerCore, this)
    {
    }

    void mouseMove (const juce::MouseEvent& e) override        { ForwardMouseMove (e); }
    void mouseDrag (const juce::MouseEvent& e) override        { ForwardMouseDrag (e); }
    void mouseExit (const juce::MouseEvent& e) override        { ForwardMouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override        { ForwardMouseDown (e); }
    void mouseUp (const juce::MouseEvent& e) override          { ForwardMouseUp (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { ForwardMouseDoubleClick (e); }
};
