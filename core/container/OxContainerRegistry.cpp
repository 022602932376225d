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

// The callback only stores a weak reference, so the result is null when no control was passed to
// it, and turns null later if the control is deleted.
juce::WeakReference<OxComponent> OxContainer::FindControlById (int id)
{
    juce::WeakReference<OxComponent> found;
    WithControlById (id, [&found] (OxComponent& control) { found = &control; });
    return found;
}

// Searches in list order and returns the first match, so of two controls with the same name the
// one listed earlier wins. Without a match the result is null.
juce::WeakReference<OxComponent> OxContainer::FindControlByName (const juce::String& nameToFind)
{
    const auto find = [&nameToFind] (const ControlRegistry::List& list) -> juce::WeakReference<OxComponent>
    {
        for (auto* control : list)
            if (control->GetName() == nameToFind)
                return control;

        return nullptr;
    };

    // The message thread reads the current list directly. Other threads search inside a ReadScope,
    // which lasts until the weak reference has been made.
    if (IsMessageThread())
        return find (registry.Current());

    const ControlRegistry::ReadScope scope (registry);
    return find (scope.Controls());
}

juce::WeakReference<OxComponent> OxContainer::GetControlAt (int index)
{
    const auto at = [index] (const ControlRegistry::List& list) -> juce::WeakReference<OxComponent>
    {
        // With three controls, 0 to 2 give a control, while -1 and 3 give null. The loops that
        // walk the controls by index rely on that null to stop.
        return juce::isPositiveAndBelow (index, list.size()) ? list[(size_t) index] : nullptr;
    };

    if (IsMessageThread())
        return at (registry.Current());

    const ControlRegistry::ReadScope scope (registry);
    return at (scope.Controls());
}

// On other threads the count may be out of date once the scope ends, so an index below it can
// still give null from GetControlAt.
int OxContainer::GetNumControls() const
{
    if (IsMessageThread())
        return (int) registry.Current().size();

    const ControlRegistry::ReadScope scope (registry);
    return (int) scope.Controls().size();
}

void OxContainer::AddControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    {
        // Host calls on other threads find the control once it is listed:
        // what they read of it is set first.
        control->RecordSkinType();

        // The duplicate check and the insertion share one lock, so two calls with the same control
        // cannot both insert it.
        const juce::ScopedLock sl (*this);

        // Leaving here also keeps a listed control from getting its theme skins and mouse listener
        // again.
        if (ControlRegistry::IndexOf (registry.Current(), control) >= 0)
            return;

        registry.Insert (control);
    }

    // Uses the skins ImportThemes has stored by now, so the themes must be imported before the
    // controls are added.
    ApplyThemeSkinsTo (*control);

    // True passes on the mouse events of nested child components as well.
    if (auto* c = control->GetComponent())
        c->addMouseListener (this, true);
}

// Only unlists the control: the object stays alive, and deleting it is left to the caller.
void OxContainer::RemoveControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    if (auto* c = control->GetComponent())
        c->removeMouseListener (this);

    // Returns once no host call on another thread holds the control.
    const juce::ScopedLock sl (*this);
    registry.Remove (control);
}

void OxContainer::DeleteControl (OxComponent* control)
{
    if (control == nullptr)
        return;

    // Out of the registry first: no other thread finds or holds it while it
    // goes. Host automation lets go of it too.
    RemoveControl (control);
    control->DetachFromParameter();
    delete control;
}

// Takes the control out of use now but leaves the delete to a later sweep, so code still running
// inside the control can return before the object goes.
void OxContainer::RetireControl (OxComponent* control)
{
    // The retired check keeps a control from entering retiredControls twice, which would delete it
    // twice.
    if (control == nullptr || control->IsRetired())
        return;

    RemoveControl (control);
    control->DetachFromParameter();
    control->Retire();

    if (auto* c = control->GetComponent())
    {
        c->setVisible (false);

        if (auto* parent = c->getParentComponent())
            parent->removeChildComponent (c);
    }

    retiredControls.push_back (control);
    DeleteRetiredControlsLater();
}

void OxContainer::DeleteRetiredControlsLater()
{
    // Several requests before the sweep runs end in one sweep, which deletes the whole list.
    if (! retiredControls.empty())
        retiredControlSweep.triggerAsyncUpdate();
}

void OxContainer::deleteRetiredControls (bool evenInModalLoop)
{
    // The loop's end asks again (OxCore::ModalLoopScope).
    if (! evenInModalLoop && core.IsInModalLoop())
        return;

    // The member is emptied before any destructor runs, so a control retired meanwhile joins a new
    // list instead of changing the one being walked.
    const auto toDelete = std::exchange (retiredControls, {});

    for (auto* control : toDelete)
        delete control;
}

void OxContainer::DeleteAllControls()
{
    // The retired controls go with the others (the module is going, or the
    // container), at once.
    retiredControlSweep.cancelPendingUpdate();
    deleteRetiredControls (true);

    ControlRegistry::List toDelete;

    {
        const juce::ScopedLock sl (*this);
        toDelete = registry.RemoveAll();
    }

    // These controls are already unlisted, so their destructors run without the lock held.
    for (auto* control : toDelete)
    {
        if (auto* c = control->GetComponent())
            c->removeMouseListener (this);

        control->DetachFromParameter();
        delete control;
    }
}

void OxContainer::WaitForRegistryReaders()
{
    registry.WaitForReaders();
}

void OxContainer::RefreshAllControls()
{
    // Each step looks the control up again instead of holding the list, so the walk follows
    // changes made by the calls inside it.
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

        // Skips controls not marked for module text and those without a counterpart in the module
        // to ask about.
        if (! control->moduleText || control->GetModuleControl() == nullptr)
            continue;

        // The text lives in module memory: copied at once.
        juce::String text;

        core.CallModule ([&text, &control] (OxModule& module)
        {
            if (const auto* controlText = module.GetControlText (control->GetModuleControl()))
                text = Utf8Text::FromModuleText (controlText);
        });

        // Runs after CallModule has returned. When the module gives no text, the control is set to
        // an empty one.
        control->SetModuleTextValue (text);
    }
}

// Takes a juce::Slider::SliderStyle as an int. Controls with another skin type, or whose component
// is no slider, keep their style.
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

    // SetTheme records the name in currentTheme, so a repeated call with the same preference does
    // not switch again. An empty preference changes nothing, as SetTheme returns at once.
    if (core.module != nullptr && prefs->activeTheme != currentTheme)
        SetTheme (prefs->activeTheme);

    RefreshAllControls();
}

void OxContainer::SetMPEMode (bool on)
{
    // Under the module lock: no other call into the module overlaps the two
    // messages (the audio thread's blocks run on).
    core.CallModule ([on] (OxModule& module)
    {
        // The mode goes first, as 1.0 or 0.0, so the module already has it when the change message
        // arrives.
        module.Message (nullptr, messageMpeMode, on ? 1.0 : 0.0, 0, 0, 0, nullptr);
        module.Message (nullptr, messageMpeChanged, 0.0, 0, 0, 0, nullptr);
    });

    RefreshAllControls();
}
