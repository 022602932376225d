#pragma once

#include "editor/ToolbarItems.h"

/** A toolbar item (ids 10000 to 10500) that hosts one control of the module.
    It paints nothing itself; the hosted control sits centred in it. Message
    thread only. */
class CustomGenericToolbarItem : public MyBorderToolbarItem
{
public:
    explicit CustomGenericToolbarItem (int id) : MyBorderToolbarItem (id, {}) {}

    /** Hosts the component (not owned): made visible, added on top of the
        item's children, and the item takes its size. */
    void SetHostedComponent (juce::Component& component)
    {
        hosted = &component;
        component.setVisible (true);
        addAndMakeVisible (component, -1);
        setSize (component.getWidth(), component.getHeight());
    }

    /** The hosted component; null when none, or once it has been deleted. */
    juce::Component* GetHostedComponent() const noexcept { return hosted.getComponent(); }

    bool getToolbarItemSizes (int, bool vertical, int& preferred, int& minimum, int& maximum) override
    {
        if (vertical)
            return false;

        auto* control = hosted.getComponent();
        preferred = control != nullptr ? control->getWidth() : 250;
        minimum = 5;
        maximum = preferred;
        return true;
    }

    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}

    void contentAreaChanged (const juce::Rectangle<int>& area) override
    {
        if (auto* control = hosted.getComponent())
            control->setCentrePosition (area.getCentre());
    }

private:
    juce::Component::SafePointer<juce::Component> hosted;

    JUCE_DECLARE_NON_COPYABLE (CustomGenericToolbarItem)
};
