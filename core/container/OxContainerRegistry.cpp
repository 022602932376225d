// OxContainer: the registry of the module's controls, kept in id order.

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"

#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"

namespace
{
constexpr int messageMpeMode = 44;
constexpr int messageMpeChanged = 46;
} // namespace

int OxContainer::firstIndexAfter (int id) const noexcept
{
    // The first position after every control whose id is not above the id.
    int lo = 0, hi = controls.size();

    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;

        if (controls.getUnchecked (mid)->GetId() <= id)
            lo = mid + 1;
        else
            hi = mid;
    }

    return lo;
}

int OxContainer::indexOfControl (const OxComponent* control) const noexcept
{
    // Controls with equal ids sit together; the one asked for is among them.
    for (int i = firstIndexAfter (control->GetId()); --i >= 0;)
    {
        auto* candidate = controls.getUnchecked (i);

        if (candidate == control)
            return i;

        if (candidate->GetId() != control->GetId())
            break;
    }

    return -1;
}

juce::WeakReference<OxComponent> OxContainer::FindControlById (int id)
{
    // A lookup keeps later controls' ids above every id a module has used.
    OxComponent::ReserveId (id);

    const juce::ScopedLock sl (*this);
    const int after = firstIndexAfter (id);

    if (after > 0 && controls.getUnchecked (after - 1)->GetId() == id)
    {
        // The first control with that id.
        int index = after - 1;

        while (index > 0 && controls.getUnchecked (index - 1)->GetId() == id)
            --index;

        return controls.getUnchecked (index);
    }

    return nullptr;
}

juce::WeakReference<OxComponent> OxContainer::FindControlByName (const juce::String& nameToFind)
{
    const juce::ScopedLock sl (*this);

    for (auto* control : controls)
        if (control->GetName() == nameToFind)
            return control;

    return nullptr;
}

juce::WeakReference<OxComponent> OxContainer::GetControlAt (int index)
{
    const juce::ScopedLock sl (*this);
    return controls[index];
}

int OxContainer::GetNumControls() const
{
    const juce::ScopedLock sl (*this);
    return controls.size();
}

void OxContainer::AddControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    {
        const juce::ScopedLock sl (*this);

        if (indexOfControl (control) >= 0)
            return;

        controls.insert (firstIndexAfter (control->GetId()), control);
    }

    ApplyThemeSkinsTo (*control);

    if (auto* c = control->GetComponent())
        c->addMouseListener (this, true);
}

void OxContainer::RemoveControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    if (auto* c = control->GetComponent())
        c->removeMouseListener (this);

    const juce::ScopedLock sl (*this);
    const int index = indexOfControl (control);

    if (index >= 0)
        controls.remove (index);
}

void OxContainer::DeleteControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    // Out of the registry first: no other thread finds it while it goes.
    // Host automation lets go of it too.
    RemoveControl (control);
    control->DetachFromParameter();
    delete control;
}

void OxContainer::DeleteAllControls()
{
    juce::Array<OxComponent*> toDelete;

    {
        const juce::ScopedLock sl (*this);
        toDelete.swapWith (controls);
    }

    for (auto* control : toDelete)
    {
        if (auto* c = control->GetComponent())
            c->removeMouseListener (this);

        control->DetachFromParameter();
        delete control;
    }
}

void OxContainer::RefreshAllControls()
{
    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        if (control->GetComponent() != nullptr)
            control->Repaint ({}, false);
    }

    repaint();
}

void OxContainer::RefreshControlTexts()
{
    if (core.module == nullptr)
        return;

    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        if (! control->moduleText || control->GetModuleControl() == nullptr)
            continue;

        // The text lives in module memory: copied at once.
        const auto* text = core.module->GetControlText (control->GetModuleControl());
        control->SetModuleTextValue (Utf8Text::FromModuleText (text));
    }
}

void OxContainer::SetKnobStyle (int sliderStyle)
{
    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        if (control->GetSkinType() == "knob")
            if (auto* slider = dynamic_cast<juce::Slider*> (control->GetComponent()))
                slider->setSliderStyle ((juce::Slider::SliderStyle) sliderStyle);
    }
}

void OxContainer::ApplyKnobStyle()
{
    auto* prefs = OxPrefs::getInstance();

    SetKnobStyle ((int) OxPrefs::KnobStyleToSliderStyle (prefs->KnobStyle));

    if (core.module != nullptr && prefs->activeTheme != currentTheme)
        SetTheme (prefs->activeTheme);

    RefreshAllControls();
}

void OxContainer::SetMPEMode (bool on)
{
    // The module hears nothing while the audio thread is inside its process call.
    if (auto* module = core.module)
    {
        const auto send = [module, on]
        {
            module->Message (nullptr, messageMpeMode, on ? 1.0 : 0.0, 0, 0, 0, nullptr);
            module->Message (nullptr, messageMpeChanged, 0.0, 0, 0, 0, nullptr);
        };

        if (auto* processor = core.GetProcessor())
        {
            const juce::ScopedLock sl (*processor);
            send();
        }
        else
        {
            send();
        }
    }

    RefreshAllControls();
}
