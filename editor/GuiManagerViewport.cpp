#include "editor/GuiManagerViewport.h"

#include "core/OxPrefs.h"
#include "widgets/OxKnob.h"
#include "widgets/OxSlider.h"
#include "widgets/OxSwitch.h"

GuiManagerViewport::GuiManagerViewport (OxCore* c)
    : juce::Viewport ("ccview"), core (c)
{
}

void GuiManagerViewport::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (core == nullptr)
        return;

    // The wheel may have been passed up from a part of the control.
    bool overValueControl = false;

    for (auto* c = event.originalComponent; c != nullptr && c != this && ! overValueControl; c = c->getParentComponent())
        overValueControl = dynamic_cast<OxSlider*> (c) != nullptr
                           || dynamic_cast<OxKnob*> (c) != nullptr
                           || dynamic_cast<OxSwitch*> (c) != nullptr;

    // The control turns with the wheel itself; the view stays.
    if (overValueControl && OxPrefs::getInstance()->bMouseWheelingOverControlsAdjustsValue)
        return;

    // Scrolls when it can; otherwise the parent gets the wheel.
    if (! useMouseWheelMoveIfNeeded (event, wheel))
        juce::Component::mouseWheelMove (event, wheel);
}
