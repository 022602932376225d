/*
 * Implements the shared behaviour of controls: identity, size and position, values, skins and
 * themes, mouse forwarding, host automation and MPE, followed by an undo action and a plain colour
 * fill. A setter with a path for other threads writes its payload into one of the updaters in
 * updates and posts it to the editor's update queue; on the message thread it acts directly.
 * Direct value changes first cancel queued ones, so an older value cannot land on top of a newer
 * one. Calls into the module go through moduleControl, which is null after Retire and is tested
 * before use. Skin names are guarded by skinNameLock, which is released before a skin is looked up
 * or loaded.
 */
#include "widgets/OxComponent.h"

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxUtils.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEAssignment.h"
#include "skin/ResourceManager.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

// The next id to hand out, shared by all controls; NextId and ReserveId advance it without a lock.
std::atomic<int> OxComponent::idCounter { OxComponent::firstControlId };

namespace
{
// The modifier and button flags the module sees: shift 1, control 2, alt 4,
// left 16, right 32, middle 64 (JUCE's own bit values).
constexpr int moduleModifierMask = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                 | juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier
                                 | juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::middleButtonModifier;

// Channels marked when an assignment changes: 15 of the 16 entries.
constexpr int mpeChannelsMarkedOnAssignment = 15;
} // namespace

// Both pointers may be null. Without an owner or a GuiManager no updaters are made, and the
// methods that post test updateQueue before they use it.
OxComponent::OxComponent (OxCore* o, juce::Component* c)
    : owner (o), controlComponent (c)
{
    controlId = NextId();

    // Made now, so that no other thread ever creates it.
    masterReference.getSharedPointer (this);

    if (controlComponent != nullptr)
    {
        // A click on the control then does not give it the keyboard focus.
        controlComponent->setWantsKeyboardFocus (false);
        // The component ID mirrors controlId as decimal text; SetId keeps the two in step.
        controlComponent->setComponentID (juce::String (controlId));
    }

    if (auto* gui = owner != nullptr ? owner->GetGuiManager() : nullptr)
    {
        updateQueue = &gui->GetUpdateQueue();
        updates = std::make_unique<TSControlUpdates> (this);
        // The updaters are built around this control, so the destructor has to withdraw the same
        // set before they are destroyed.
        updates->forEach ([this] (TSUpdaterBase& update) { updateQueue->Register (update); });
    }
}

// Cuts the ties one by one: parameter, module, registry, update queue, then weak references. A
// parameter still owned here is deleted; one that belongs to a processor is only told to let go of
// this control.
OxComponent::~OxComponent()
{
    // Nothing is called on these any more: the module is not told, and a
    // parameter bound by the processor stays with it, without this control.
    if (ownsParameter)
        delete automationParameter.load();
    else
        DetachFromParameter();

    // Cleared right after the delete, so that nothing later in the teardown can reach a freed
    // parameter.
    automationParameter = nullptr;
    moduleControl = nullptr;
    mpeAssignment.reset();

    // A container is itself an OxComponent. When it is the object being destroyed it must not be
    // asked to remove itself.
    if (auto* container = GetContainer())
        if (static_cast<OxComponent*> (container) != this)
            container->RemoveControl (this);

    cancelPendingUpdate();

    // updates is only set together with updateQueue, so testing the one covers both. The updaters
    // must leave the queue while they still exist.
    if (updates != nullptr)
        updates->forEach ([this] (TSUpdaterBase& update) { updateQueue->Withdraw (update); });

    // From here on, weak references to this control read as null.
    masterReference.clear();
}

//==============================================================================
void OxComponent::Retire() noexcept
{
    // Cuts the control off from the module but leaves it alive: mouse forwarding, value text and
    // MPE calls all test moduleControl and now do nothing.
    retired = true;
    moduleControl = nullptr;
}

// The base part only drops the skin and does not free the object. A subclass calls it first and
// then arranges the deletion, as OxCanvas does.
void OxComponent::DeleteSelf()
{
    controlSkin.Clear();
}

// Adds the resources of the current skin, then those the subclass names, then those of each
// theme's skin, so a theme that is not being shown is counted too.
void OxComponent::CollectUsedResources (juce::Array<BrenResource*>& used)
{
    controlSkin.ApplyResources (used);
    CollectExtraResources (used);

    auto* resources = ResourceManager::GetInstance();

    for (const auto& entry : themeMap)
    {
        const auto id = LookupResourceId (entry.second);

        if (id.isNull() || resources->FindResource (id, false) == nullptr)
            continue;

        // A temporary description, loaded just to list its resources; the skin in use stays as it
        // is.
        SkinDescription themeSkin;

        if (themeSkin.LoadById (id))
            themeSkin.ApplyResources (used);
    }
}

// The name is more than a label: HasSavedState uses it as a property key, and OxComponentUndo
// finds the control by the name it had when the undo step was made.
void OxComponent::SetName (juce::String newName)
{
    controlName = newName;

    if (controlComponent != nullptr)
        controlComponent->setName (newName);
}

// MakeAutomatable copies this name into the parameter it creates, so it has to be set before that
// call to appear there.
void OxComponent::SetDisplayName (juce::String newName)
{
    controlDisplayName = newName;
}

// Gives an empty string when no module object is bound or the module returns no text.
juce::String OxComponent::GetValueText()
{
    if (moduleControl == nullptr)
        return {};

    // The text lives in module memory: copied at once.
    if (const auto* text = moduleControl->GetValueText (nullptr, GetValue()))
        return Utf8Text::FromModuleText (text);

    return {};
}

// Limits the proportion to 0..1 and passes it to SetValue without conversion, so 1.3 arrives as
// 1.0. The last flag is ignored: SetValue is called with notifyListeners false.
void OxComponent::SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool)
{
    SetValue (juce::jlimit (0.0, 1.0, proportion), updateDisplay, notifyModule, false);
}

void OxComponent::NotifyModuleProperty (double value, juce::String text)
{
    if (owner == nullptr || moduleControl == nullptr)
        return;

    // The module gets a pointer into text's own buffer, which is valid only until this method
    // returns.
    owner->CallModule ([this, value, &text] (OxModule& module)
    {
        module.ControlValueText (moduleControl, value, text.toRawUTF8());
    });
}

void OxComponent::SetSize (int width, int height)
{
    if (controlComponent != nullptr)
        controlComponent->setSize (width, height);
}

void OxComponent::SetPosition (int x, int y)
{
    if (IsMessageThread())
    {
        if (controlComponent != nullptr)
            controlComponent->setTopLeftPosition (x, y);

        return;
    }

    // The updater holds a single position, so a second move posted before the first is applied
    // replaces it.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->position, [x, y] (TSSetPosition& u) { u.posted = { x, y }; });
}

// With force set, the request goes through the queue even on the message thread. Without it, a
// message-thread call repaints at once, and only if the component is shown in a window.
void OxComponent::Repaint (juce::Rectangle<int> area, bool force)
{
    if (controlComponent == nullptr)
        return;

    // An area with no width and no height stands for the whole control. One with a single zero
    // side, such as 0 by 5, does not.
    const bool wholeControl = area.getWidth() == 0 && area.getHeight() == 0;

    if (! force && IsMessageThread())
    {
        if (OxUtils::IsShownInWindow (*controlComponent))
        {
            if (wholeControl)
                controlComponent->repaint();
            else
                controlComponent->repaint (area);
        }

        return;
    }

    // Off the message thread the component's size is not read: the whole
    // control is measured when the repaint is applied.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->repainter, [area, wholeControl] (TSRepainter& u)
        {
            if (wholeControl)
                u.AddWholeComponent();
            else
                u.AddArea (area);
        });
}

void OxComponent::SetNormalizedValueThreadSafe (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners)
{
    if (IsMessageThread())
    {
        // Changes queued from other threads are older than this one.
        CancelPendingValueChanges();
        SetNormalizedValue (proportion, updateDisplay, notifyModule, notifyListeners);
        return;
    }

    // The module learns the value at once; the display follows on the message thread.
    if (notifyModule)
        SetNormalizedValue (proportion, false, true, true);

    if (updateQueue != nullptr)
        updateQueue->Post (updates->normalizedValue, [=] (TSSetNormalizedValue& u)
        {
            // The second field is the module flag. It is false because the module, if it was to
            // hear the value, has already been told above; true would tell it twice.
            u.posted = { proportion, false, updateDisplay, notifyListeners };
        });
}

void OxComponent::SetValueThreadSafe (double value, bool updateDisplay, bool notifyModule, bool, bool notifyListeners)
{
    if (IsMessageThread())
    {
        CancelPendingValueChanges();
        SetValue (value, updateDisplay, notifyModule, notifyListeners);
        return;
    }

    // This runs on the calling thread with the display flag off, so a SetValue override must not
    // touch the component when updateDisplay is false.
    if (notifyModule)
        SetValue (value, false, true, notifyListeners);

    // Only the value and the display flag travel with the queued change. The field that marks a
    // value as coming from the module, used by SetValueFromModule, is not filled in.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->value, [=] (TSSetValue& u) { u.posted = { value, false, updateDisplay }; });
}

void OxComponent::SetDoublePropertyThreadSafe (double value, const juce::String& propertyName, bool updateDisplay, bool flag)
{
    if (IsMessageThread())
    {
        SetDoubleProperty (value, propertyName, updateDisplay, flag);
        return;
    }

    if (flag)
        SetDoubleProperty (value, propertyName, false, true);

    // The lambda captures the arguments by reference, so this depends on Post running it before it
    // returns. PostLabelText and ApplySkinId depend on the same.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->doubleProperty, [&] (TSSetDoublePropertyValue& u)
        {
            u.posted.value = value;
            u.posted.unused = false;
            u.posted.updateDisplay = updateDisplay;
            u.posted.name = propertyName;
        });
}

// There is no direct path here: the text goes through the queue on the message thread as well.
void OxComponent::PostLabelText (const juce::String& text, bool notify)
{
    if (updateQueue != nullptr)
        updateQueue->Post (updates->labelText, [&] (TSSetLabelText& u)
        {
            u.posted.text = text;
            u.posted.notify = notify;
        });
}

// Without a container the result is the null id, which SetSkin and CollectUsedResources treat as
// not found.
juce::Uuid OxComponent::LookupResourceId (const juce::String& skinName)
{
    if (auto* container = GetContainer())
        return container->TranslateThroughLookup (skinName, GetSkinType());

    return juce::Uuid::null();
}

bool OxComponent::HasSavedState (const juce::ValueTree& state)
{
    // The empty name is ruled out first because a juce::Identifier must not be made from an empty
    // string.
    return controlName.isNotEmpty() && state.hasProperty (juce::Identifier (controlName));
}

//==============================================================================
void OxComponent::SetId (int id)
{
    controlId = id;

    if (controlComponent != nullptr)
        controlComponent->setComponentID (juce::String (id));

    // Keeps NextId from handing out the same id later. With the counter at 10, SetId (25) moves it
    // to 26, as long as 25 is below maxControlId.
    ReserveId (id);
}

// Returns the counter's old value and leaves it one higher. At maxControlId the counter stays
// where it is instead of overflowing, and the call returns maxControlId.
int OxComponent::NextId() noexcept
{
    auto current = idCounter.load();

    // A failed exchange reloads current, so each retry works from the value another thread has
    // just stored.
    while (! idCounter.compare_exchange_weak (current, current < maxControlId ? current + 1 : current))
    {
    }

    return current;
}

// Only ever raises the counter. An id below it needs no reservation, and one at or above
// maxControlId is ignored so that the counter cannot pass its limit.
void OxComponent::ReserveId (int id) noexcept
{
    if (id >= maxControlId)
        return;

    auto current = idCounter.load();

    // The loop also ends when another thread raises the counter past id in the meantime, because
    // the failed exchange reloads current.
    while (id >= current && ! idCounter.compare_exchange_weak (current, id + 1))
    {
    }
}

void OxComponent::ResetIdCounterForTesting (int value) noexcept
{
    idCounter = value;
}

//==============================================================================
void OxComponent::SetValueFromModule (double value)
{
    // The mark lasts exactly as long as the value is being set (on the
    // message thread, now or when the queued value is applied), so a value
    // that changes nothing never leaves it behind for the user's next change.
    if (IsMessageThread())
    {
        CancelPendingValueChanges();
        valueFromModule = true;
        SetValue (value, true, false, false);
        valueFromModule = false;
        return;
    }

    // The last field carries the mark across the queue. The second is false because the value came
    // from the module, which need not hear it again.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->value, [=] (TSSetValue& u) { u.posted = { value, false, true, true }; });
}

void OxComponent::SetTransparency (double transparency)
{
    // Transparency is the opposite of JUCE's alpha: 0.25 gives an alpha of 0.75, and 1.0 or more
    // makes the control invisible.
    if (controlComponent != nullptr)
        controlComponent->setAlpha ((float) (1.0 - juce::jlimit (0.0, 1.0, transparency)));
}

void OxComponent::SetEnabled (bool enabled)
{
    if (IsMessageThread())
    {
        if (controlComponent != nullptr)
            controlComponent->setEnabled (enabled);

        return;
    }

    // The updater keeps one flag, so of several requests posted before it is applied the last one
    // wins. SetVisible works the same way.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->enabler, [enabled] (TSEnable& u) { u.posted = enabled; });
}

void OxComponent::SetVisible (bool visible)
{
    if (IsMessageThread())
    {
        if (controlComponent != nullptr)
            controlComponent->setVisible (visible);

        return;
    }

    if (updateQueue != nullptr)
        updateQueue->Post (updates->visibility, [visible] (TSSetVisible& u) { u.posted = visible; });
}

// Finds the id for the name, applies it, and records the name only if that was not refused. On the
// message thread LookupResourceId decides the id and the table merely supplies its own copy of the
// name; on other threads the table decides alone.
void OxComponent::SetSkin (juce::StringRef skinName)
{
    {
        // The lock covers just the comparison, since other threads spin while it is held and the
        // lookup and loading below can take long.
        const juce::SpinLock::ScopedLockType sl (skinNameLock);

        if (currentSkinName == skinName)
            return;
    }

    const bool onMessageThread = IsMessageThread();
    // GetSkinType is asked only on the message thread. Other threads use the type that
    // RecordSkinType stored earlier.
    const auto messageThreadSkinType = onMessageThread ? GetSkinType() : juce::String();
    auto* container = GetContainer();
    juce::Uuid id;

    // The table's own string for the name: keeping it as the skin name
    // copies no text (the table holds it, so dropping it later frees none).
    const juce::String* listedName = nullptr;

    if (container != nullptr)
        listedName = container->FindLookupEntry (skinName, onMessageThread ? messageThreadSkinType : registeredSkinType, id);

    // The control's own lookup, which a control may answer in its own way
    // (the container reads names as resource ids).
    if (onMessageThread)
        id = LookupResourceId (juce::String (skinName.text));

    // A name that leads nowhere changes neither recorded name. Off the message thread ApplySkinId
    // only queues the id, so the name is recorded before the skin is actually loaded.
    if (id.isNull() || ! ApplySkinId (id))
        return;

    // Off the message thread only a listed name has an id.
    const juce::String name = listedName != nullptr ? *listedName : juce::String (skinName.text);

    const juce::SpinLock::ScopedLockType sl (skinNameLock);

    // The first skin applied becomes the default that ApplyTheme falls back on for a theme without
    // an entry of its own.
    if (defaultSkinName.isEmpty())
        defaultSkinName = name;

    currentSkinName = name;
}

// Has to run before SetSkin is called from another thread, since that path looks names up under
// the stored type.
void OxComponent::RecordSkinType()
{
    registeredSkinType = GetSkinType();
}

bool OxComponent::ApplySkinId (const juce::Uuid& skinId)
{
    if (! IsMessageThread())
    {
        if (updateQueue != nullptr)
            updateQueue->Post (updates->skin, [&skinId] (TSUpdateSkin& u) { u.posted = skinId; });

        // True here means only that the id was not refused; it has not been checked against the
        // store.
        return true;
    }

    // The skin is already loaded, so its images are not loaded again.
    if (skinId == controlSkin.GetId())
        return true;

    // An id the store does not hold leaves the current skin as it is.
    if (skinId.isNull() || ResourceManager::GetInstance()->FindResource (skinId, false) == nullptr)
        return false;

    if (! controlSkin.LoadById (skinId))
        return false;

    // Must follow LoadById, because the images are taken from the description it has just filled.
    LoadImages (controlSkin);

    if (controlComponent != nullptr)
        controlComponent->repaint();

    return true;
}

void OxComponent::ApplyTheme (const juce::String& themeName)
{
    juce::String chosen;

    {
        const juce::SpinLock::ScopedLockType sl (skinNameLock);
        const auto found = themeMap.find (themeName);
        // The theme's own skin if it has one, otherwise the default. An empty result, or the skin
        // already in use, changes nothing.
        chosen = found != themeMap.end() ? found->second : defaultSkinName;

        if (chosen.isEmpty() || chosen == currentSkinName)
            return;
    }

    // Called after the lock is released: SetSkin takes skinNameLock itself, and a juce::SpinLock
    // is not re-entrant, so calling it inside the block would spin forever.
    SetSkin (chosen);
}

void OxComponent::SetThemeSkin (const juce::String& themeName, const juce::String& skinName)
{
    const juce::SpinLock::ScopedLockType sl (skinNameLock);
    themeMap[themeName] = skinName;
}

// Forgets the names but leaves the loaded skin in place. The next SetSkin is not skipped as a
// repeat, and its name becomes the new default.
void OxComponent::ClearThemes()
{
    const juce::SpinLock::ScopedLockType sl (skinNameLock);
    themeMap.clear();
    defaultSkinName = {};
    currentSkinName = {};
}

// Empty when the theme has no entry; unlike ApplyTheme, this does not fall back on the default
// skin.
juce::String OxComponent::GetThemeSkin (const juce::String& themeName) const
{
    const juce::SpinLock::ScopedLockType sl (skinNameLock);
    const auto found = themeMap.find (themeName);
    return found != themeMap.end() ? found->second : juce::String();
}

//==============================================================================
void OxComponent::SetMouseForwarding (bool on)
{
    mouseForwarding = on;
    UpdateMouseInterception();
}

void OxComponent::UpdateMouseInterception()
{
    if (controlComponent != nullptr)
    {
        const bool accepts = AcceptsMouse();
        // The same answer is used for the component and its children. When it is false, clicks
        // pass through both to whatever lies behind.
        controlComponent->setInterceptsMouseClicks (accepts, accepts);
    }
}

// The gate for all forwarded mouse calls. True guarantees that controlComponent and moduleControl
// are both set, so the callers use them without further tests. The exception for disabled controls
// covers presses only.
bool OxComponent::mouseForwardingAllowed (bool isMouseDown) const
{
    if (! mouseForwarding || controlComponent == nullptr)
        return false;

    // JUCE's enabled state includes every parent's.
    if (! controlComponent->isEnabled() && ! (isMouseDown && forwardMouseDownWhenDisabled))
        return false;

    return moduleControl != nullptr;
}

int OxComponent::modifiersOf (const juce::MouseEvent& e) noexcept
{
    // Shift with the left button, for example, gives 1 + 16 = 17; JUCE's other flags are masked
    // out.
    return e.mods.getRawFlags() & moduleModifierMask;
}

void OxComponent::ShowControlMenu (OxComponent* control, juce::Point<int> screenPosition)
{
    auto* core = control != nullptr ? control->GetOwner() : nullptr;

    if (auto* mapping = core != nullptr ? core->GetControlMappingManager() : nullptr)
        mapping->ShowControlMenu (*control, screenPosition);
}

void OxComponent::ForwardMouseMove (const juce::MouseEvent& e)
{
    if (mouseForwardingAllowed (false))
    {
        // The event may have started in a child component, so its position is converted to the
        // control's own coordinates.
        const auto p = e.getEventRelativeTo (controlComponent).getPosition();
        moduleControl->MouseMove (p.x, p.y, modifiersOf (e));
    }
}

void OxComponent::ForwardMouseDrag (const juce::MouseEvent& e)
{
    // The module sees a drag as a move; the held button shows in the modifier flags, 16 for the
    // left one.
    ForwardMouseMove (e);
}

void OxComponent::ForwardMouseExit (const juce::MouseEvent& e)
{
    if (mouseForwardingAllowed (false))
        moduleControl->MouseExit (modifiersOf (e));
}

void OxComponent::ForwardMouseDown (const juce::MouseEvent& e)
{
    if (! mouseForwardingAllowed (true))
        return;

    const auto p = e.getEventRelativeTo (controlComponent).getPosition();

    // The popup test comes first because on macOS a left click with control held is a popup click,
    // and it must not also count as a left press. A middle click alone sends nothing.
    if (e.mods.isPopupMenu())
        moduleControl->PopupDown (p.x, p.y, modifiersOf (e));
    else if (e.mods.isLeftButtonDown())
        moduleControl->MouseDown (p.x, p.y, modifiersOf (e));
}

void OxComponent::ForwardMouseUp (const juce::MouseEvent& e)
{
    if (! mouseForwardingAllowed (false))
        return;

    const auto p = e.getEventRelativeTo (controlComponent).getPosition();

    // JUCE reports a release with the buttons that were held.
    if (e.mods.isPopupMenu())
        moduleControl->PopupUp (p.x, p.y, modifiersOf (e));
    else if (e.mods.isLeftButtonDown())
        moduleControl->MouseUp (p.x, p.y, modifiersOf (e));
}

void OxComponent::ForwardMouseDoubleClick (const juce::MouseEvent& e)
{
    if (! mouseForwardingAllowed (false) || ! e.mods.isLeftButtonDown())
        return;

    const auto p = e.getEventRelativeTo (controlComponent).getPosition();
    moduleControl->MouseDoubleClick (p.x, p.y, modifiersOf (e));
}

//==============================================================================
void OxComponent::MakeAutomatable (int index)
{
    // Stored before the early return, so a later call can still change the index without creating
    // a second parameter.
    automationIndex = index;

    if (IsStandaloneProgram() || automatable)
        return;

    // The control owns its parameter until a processor publishes it.
    automationParameter = new AutoParameter (controlDisplayName, controlDisplayName, this);
    ownsParameter = true;
    automatable = true;
}

void OxComponent::BeginGesture()
{
    // Loaded once into a local: SetParameter or ReleaseParameter may exchange the pointer, and a
    // second load could give another parameter or null.
    auto* parameter = automationParameter.load();

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    gestureOpen = true;
}

void OxComponent::EndGesture()
{
    auto* parameter = automationParameter.load();

    // Keeps begin and end paired for the host. If no parameter existed when the gesture began,
    // gestureOpen stayed false, and no end is sent even if one has appeared since.
    if (parameter == nullptr || ! gestureOpen)
        return;

    parameter->endChangeGesture();
    gestureOpen = false;
}

void OxComponent::PushValueToParameter (bool withGesture)
{
    auto* parameter = automationParameter.load();

    if (parameter == nullptr)
        return;

    // The host is told when what it holds differs: a value the module stored
    // silently, or one the control rounded to its own steps, reaches it too.
    parameter->StoreValueAndTellHost ((float) GetNormalizedValue(), withGesture);
}

void OxComponent::QueueParameterReport()
{
    // A queued proportion with neither display nor module update leaves the
    // control as it is and only reports its value (TSSetNormalizedValue). A
    // change still waiting is kept: applying it reports as well.
    if (updateQueue != nullptr)
        updateQueue->Post (updates->normalizedValue, [] (TSSetNormalizedValue& u)
        {
            if (! u.IsQueued())
                u.posted = { 0.0, false, false, false };
        });
}

void OxComponent::CancelPendingValueChanges()
{
    if (updateQueue == nullptr || updates == nullptr)
        return;

    // Both kinds are cancelled, because a queued proportion would overwrite a newly set value just
    // as a queued value would.
    updateQueue->Cancel (updates->value);
    updateQueue->Cancel (updates->normalizedValue);
}

void OxComponent::DetachFromParameter()
{
    if (auto* parameter = automationParameter.load())
        parameter->ReleaseControl (this);
}

// The caller takes over the parameter. The pointer is null afterwards, so the destructor neither
// deletes it nor detaches from it, and automatable stays true, so MakeAutomatable creates no
// replacement.
AutoParameter* OxComponent::ReleaseParameter()
{
    ownsParameter = false;
    return automationParameter.exchange (nullptr);
}

void OxComponent::SetParameter (AutoParameter* parameter)
{
    // A parameter handed in belongs to the processor that published it.
    auto* previous = automationParameter.exchange (parameter);
    // Handing in the very parameter the control already owns only passes on the ownership;
    // deleting it then would free the one just stored.
    const bool ownedPrevious = ownsParameter && previous != parameter;
    ownsParameter = false;

    if (! ownedPrevious)
        return;

    // A host call on another thread (entry 19) may still hold the previous
    // one: it goes once every call reading the registry has finished.
    if (auto* container = GetContainer(); container != nullptr && static_cast<OxComponent*> (container) != this)
        container->WaitForRegistryReaders();

    // Safe only in this order: the exchange has already given new readers the new pointer, and the
    // wait has let earlier ones finish.
    delete previous;
}

//==============================================================================
void OxComponent::SetMPEAssignment (const MPEAssignment* assignment)
{
    mpeAssignment.reset();

    if (assignment == nullptr)
    {
        if (moduleControl != nullptr)
            moduleControl->MpeAssigned (false);

        return;
    }

    // The control keeps its own copy, so the caller's object need not outlive this call.
    mpeAssignment = std::make_unique<MPEAssignment> (*assignment);

    if (moduleControl == nullptr)
        return;

    moduleControl->MpeAssigned (true);

    auto& fields = GetModuleControlFields (*moduleControl);

    const auto markChannels = [&fields]
    {
        for (int i = 0; i < mpeChannelsMarkedOnAssignment; ++i)
            fields.mpeMarks[i] = 1;
    };

    fields.mpeRelative = assignment->relativeMode == 1;

    // While MPE is active the channels are marked even if none of the three amounts below has
    // changed.
    if (fields.mpeActive)
        markChannels();

    for (auto [stored, given] : { std::pair<double*, double> { &fields.mpeMinimum, assignment->minimum },
                                  std::pair<double*, double> { &fields.mpeMaximum, assignment->maximum },
                                  std::pair<double*, double> { &fields.mpeAmount, assignment->amount } })
    {
        // An amount that is already stored marks nothing. Each one that differs is written and
        // marks the channels with 1.
        if (*stored != given)
        {
            *stored = given;
            markChannels();
        }
    }
}

// Does nothing without an assignment, a module object and a channel from 0 to 15, the range that
// keeps the array accesses below within 16 entries.
void OxComponent::ApplyMPEValue (int channel, double value, bool withNote, bool reset)
{
    if (mpeAssignment == nullptr || moduleControl == nullptr || ! juce::isPositiveAndBelow (channel, 16))
        return;

    auto& fields = GetModuleControlFields (*moduleControl);

    if (fields.mpeValues == nullptr)
        return;

    if (reset)
    {
        // A reset zeroes the value and leaves the channel's mark as it was.
        fields.mpeValues[channel] = 0.0;
        return;
    }

    // With 0.25 stored, another 0.25 is ignored unless it comes with a note, in which case the
    // channel is marked 2. A changed value without a note is marked 1.
    if (value != fields.mpeValues[channel] || withNote)
    {
        fields.mpeValues[channel] = juce::jlimit (-1.0, 1.0, value);
        fields.mpeMarks[channel] = (uint16_t) (withNote ? 2 : 1);
    }
}

//==============================================================================
bool OxComponent::IsOnScreen() const
{
    if (controlComponent == nullptr || ! controlComponent->isShowing())
        return false;

    auto* top = controlComponent->getTopLevelComponent();
    // isShowing does not tell whether the component lies inside the window, so the areas are
    // compared too. In a window 800 wide, a control starting at x = 800 overlaps by 0 and counts
    // as off screen.
    const auto area = top->getLocalArea (controlComponent, controlComponent->getLocalBounds());
    const auto overlap = area.getIntersection (top->getLocalBounds());
    return overlap.getWidth() > 0 && overlap.getHeight() > 0;
}

void OxComponent::SetStackIndex (int index)
{
    if (controlComponent == nullptr)
        return;

    if (auto* parent = controlComponent->getParentComponent())
    {
        const auto position = controlComponent->getPosition();
        parent->removeChildComponent (controlComponent);
        // Adding the component again is what changes its place in the z-order. addChildComponent
        // does not make it visible, so a hidden control stays hidden; a negative index puts it in
        // front.
        parent->addChildComponent (controlComponent, index);
        controlComponent->setTopLeftPosition (position);
    }
}

bool OxComponent::AddChildControl (OxComponent* other)
{
    if (controlComponent == nullptr || other == nullptr || other->controlComponent == nullptr)
        return false;

    // Ownership does not move, since a JUCE parent does not delete its children, and a hidden
    // child is not shown by this.
    controlComponent->addChildComponent (other->controlComponent);
    return true;
}

bool OxComponent::RemoveChildControl (OxComponent* other)
{
    if (controlComponent == nullptr || other == nullptr || other->controlComponent == nullptr)
        return false;

    controlComponent->removeChildComponent (other->controlComponent);
    return true;
}

double OxComponent::GetScale() const
{
    if (controlComponent == nullptr || ! controlComponent->isTransformed())
        return 1.0;

    const auto t = controlComponent->getTransform();
    // The mean of the horizontal and vertical factors without their signs: 2.0 and 1.0 give 1.5,
    // and a mirrored -1.0 counts as 1.0.
    return (std::abs ((double) t.mat00) + std::abs ((double) t.mat11)) / 2.0;
}

void OxComponent::SetScale (double scale)
{
    // Replaces the whole transform, so an earlier scale or offset is dropped rather than
    // multiplied.
    if (controlComponent != nullptr)
        controlComponent->setTransform (juce::AffineTransform::scale ((float) scale));
}

//==============================================================================
OxModule* OxComponent::GetModule() const noexcept
{
    return owner != nullptr ? owner->module : nullptr;
}

GuiManager* OxComponent::GetGuiManager() const noexcept
{
    return owner != nullptr ? owner->GetGuiManager() : nullptr;
}

ValueEditListener* OxComponent::GetEditListener() const noexcept
{
    // A listener set on the control itself takes precedence over the GuiManager. The result is
    // null when there is neither.
    if (editListener != nullptr)
        return editListener;

    return GetGuiManager();
}

juce::UndoManager* OxComponent::GetUndoManager() const noexcept
{
    auto* gui = GetGuiManager();
    return gui != nullptr ? &gui->GetUndoManager() : nullptr;
}

OxContainer* OxComponent::GetContainer() const noexcept
{
    auto* gui = GetGuiManager();
    return gui != nullptr ? gui->GetContainer() : nullptr;
}

BrenmarkGLManager* OxComponent::GetGLManager() const
{
    return owner != nullptr ? owner->GetGLManager() : nullptr;
}

bool OxComponent::HasEditor() const
{
    auto* processor = owner != nullptr ? owner->GetProcessor() : nullptr;
    return processor != nullptr && processor->getActiveEditor() != nullptr;
}

// Multiplies the container's scale by the shell's: 0.5 inside 2.0 gives 1.0. A missing part counts
// as 1.
float OxComponent::GetEditorScale() const
{
    auto* gui = GetGuiManager();
    auto* container = GetContainer();
    const float containerScale = container != nullptr ? StateImageSet::TransformScale (container->getTransform()) : 1.0f;
    const float shellScale = gui != nullptr ? StateImageSet::TransformScale (gui->getTransform()) : 1.0f;
    return containerScale * shellScale;
}

namespace
{
// Counted per thread rather than kept as a flag, so that ending an inner block does not end the
// outer one.
thread_local int audioBlocksInProgress = 0;
} // namespace

OxComponent::ScopedAudioBlock::ScopedAudioBlock() noexcept { ++audioBlocksInProgress; }
OxComponent::ScopedAudioBlock::~ScopedAudioBlock() noexcept { --audioBlocksInProgress; }

bool OxComponent::IsMessageThread() noexcept
{
    // Comes first so that a thread processing audio takes the queued path even if it is the
    // message thread or holds its lock.
    if (audioBlocksInProgress > 0)
        return false;

    // Asked on the audio thread for every automation change (AutoParameter),
    // so without the mutex JUCE 7's isThisTheMessageThread takes. The id
    // changes only when JUCE adopts another thread as its message thread (the
    // Linux VST3 wrapper does when a host attaches an editor); a thread asking
    // meanwhile gets the answer of just before or just after, as with the mutex.
    //
    // A thread that holds the message manager's lock counts as the message
    // thread for as long as it holds it: the instance's start-up and shut-down
    // run that way on a host's own thread (the Linux VST3 wrapper runs JUCE's
    // message thread elsewhere until an editor is attached), and the module
    // builds its panel from there.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

//==============================================================================
OxComponentUndo::OxComponentUndo (OxCore* o, OxComponent* control, double oldV, double newV, bool skip)
    : owner (o),
      controlName (control != nullptr ? control->GetName() : juce::String()),
      oldValue (oldV),
      newValue (newV),
      skipFirstPerform (skip)
{
}

// Looks the control up by name each time instead of keeping a pointer, which could dangle if the
// control is deleted while the step is in the history.
OxComponent* OxComponentUndo::findControl() const
{
    if (owner == nullptr)
        return nullptr;

    if (auto* container = owner->GetContainer())
        return container->FindControlByName (controlName).get();

    return nullptr;
}

bool OxComponentUndo::perform()
{
    if (skipFirstPerform)
    {
        // The change already happened with the mouse.
        skipFirstPerform = false;
        return true;
    }

    if (auto* control = findControl())
        control->SetValue (newValue, true, true, false);

    // True even if the control is gone: a JUCE UndoManager clears its history when a step reports
    // failure.
    return true;
}

bool OxComponentUndo::undo()
{
    // Both the display and the module get the old value back, as a redo gives them the new one.
    if (auto* control = findControl())
        control->SetValue (oldValue, true, true, false);

    return true;
}

//==============================================================================
void ColorComponent::SetColour (juce::uint32 argb)
{
    colour = argb;
    repaint();
}

void ColorComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    // Fills just the region being repainted. A colour with partial alpha is blended over what is
    // already there.
    g.fillRect (g.getClipBounds());
}
