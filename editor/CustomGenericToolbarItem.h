#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toolbar item made for item ids from 10000 up; it can host one component
    (a module control placed in the toolbar). Message thread only. */
class CustomGenericToolbarItem : public juce::Component
{
public:
    explicit CustomGenericToolbarItem (int id) : itemId (id) { setComponentID (juce::String (id)); }

    int GetItemId() const noexcept { return itemId; }

    /** Hosts the component: it is made visible and becomes the item's child
        at the item's top-left; the item keeps its position and takes the
        component's width and height. */
    void SetHostedComponent (juce::Component& component)
    {
        hosted = &component;
        component.setTopLeftPosition (0, 0);
        addAndMakeVisible (component);
        setSize (component.getWidth(), component.getHeight());
    }

    /** The hosted component; null when none, or once it has been deleted. */
    juce::Component* GetHostedComponent() const noexcept { return hosted.getComponent(); }

private:
    const int itemId;
    juce::Component::SafePointer<juce::Component> hosted;

    JUCE_DECLARE_NON_COPYABLE (CustomGenericToolbarItem)
};
