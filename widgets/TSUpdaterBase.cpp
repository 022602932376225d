#include "widgets/TSUpdaterBase.h"

#include "core/OxUtils.h"
#include "widgets/OxComponent.h"
#include "widgets/ValueWidget.h"

TSUpdaterBase::TSUpdaterBase (OxComponent* control)
    : target (control)
{
}

TSUpdaterBase::~TSUpdaterBase() = default;

OxComponent* TSUpdaterBase::GetTarget() const
{
    return target.get();
}

//==============================================================================
bool TSUpdateSkin::Apply()
{
    // The message-thread form of the request: the same store check and the
    // same reload, so an id the store does not hold keeps the current skin.
    if (auto* control = GetTarget(); control != nullptr && control->GetComponent() != nullptr)
        control->ApplySkinId (latched);

    return true;
}

bool TSSetValue::Apply()
{
    if (auto* control = GetTarget())
    {
        // A value the module set is marked while it is applied (no value bubble).
        control->valueFromModule = latched.fromModule;
        control->SetValue (latched.value, latched.updateDisplay, latched.notifyModule, false);

        if (auto* stillThere = GetTarget())
        {
            stillThere->valueFromModule = false;
            ValueWidget::PushValueToHost (*stillThere);
        }
    }

    return true;
}

bool TSSetNormalizedValue::Apply()
{
    if (auto* control = GetTarget())
    {
        // Neither display nor module: only the report below (QueueParameterReport).
        if (latched.updateDisplay || latched.notifyModule)
            control->SetNormalizedValue (latched.proportion, latched.updateDisplay, latched.notifyModule, latched.notifyListeners);

        // The control may have taken the value already (the module learns it
        // at once) or rounded it to its steps: the parameter and the host
        // end on what the control shows either way.
        if (auto* stillThere = GetTarget())
            ValueWidget::PushValueToHost (*stillThere);
    }

    return true;
}

bool TSSetLabelText::Apply()
{
    if (auto* label = dynamic_cast<TSLabelTextTarget*> (GetTarget()))
        label->SetTextFromQueue (latched.text, latched.notify);

    return true;
}

bool TSSetDoublePropertyValue::Apply()
{
    if (auto* control = GetTarget())
        control->SetDoubleProperty (latched.value, latched.name, latched.updateDisplay, true);

    return true;
}

//==============================================================================
TSRepainter::TSRepainter (OxComponent* control)
    : TSUpdaterBase (control)
{
}

TSRepainter::TSRepainter (juce::Component* plainComponent)
    : TSUpdaterBase (nullptr), plain (plainComponent)
{
}

void TSRepainter::AddArea (juce::Rectangle<int> area)
{
    if (! IsQueued())
        posted = { area, false };
    else
        posted.area = posted.area.getUnion (area);
}

void TSRepainter::AddWholeComponent()
{
    if (! IsQueued())
        posted = {};

    posted.wholeComponent = true;
}

bool TSRepainter::Apply()
{
    const auto repaint = [this] (juce::Component& component)
    {
        if (latched.wholeComponent)
            component.repaint();
        else
            component.repaint (latched.area);
    };

    if (auto* control = GetTarget())
    {
        if (auto* component = control->GetComponent())
        {
            repaint (*component);
            return true;
        }
    }

    if (auto* component = plain.getComponent(); component != nullptr && OxUtils::IsShownInWindow (*component))
        repaint (*component);

    return true;
}

bool TSEnable::Apply()
{
    if (auto* control = GetTarget())
        control->SetEnabled (latched);

    return true;
}

bool TSSetVisible::Apply()
{
    if (auto* control = GetTarget())
        control->SetVisible (latched);

    return true;
}

bool TSSetPosition::Apply()
{
    if (auto* control = GetTarget())
        control->SetPosition (latched.x, latched.y);

    return true;
}
