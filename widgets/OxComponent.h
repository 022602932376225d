#pragma once

#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>

class AutoParameter;
class BrenResource;
class GuiManager;
class ModuleControl;
class OxContainer;
class OxCore;
class OxModule;
class ThreadSafeBrenmarkComponentManager;
class ValueEditListener;
struct MPEAssignment;
struct TSControlUpdates;

/** What every control of the module's panel shares, mixed into a JUCE
    component by each widget class (the widget hands its component to the
    constructor).

    It holds the control id by which the module names the control, its names,
    the module's own object for it (ModuleControl, living in module memory),
    its skin with the theme choices, its host automation parameter and MPE
    assignment, and the weak-reference master through which queued updates and
    automation parameters reach it. The virtual operations below keep their
    order: they are how the container, the host object, the automation
    parameters and the update queue drive any control without knowing its kind.

    Construction, destruction and most operations run on the message thread.
    The thread-safe setters (SetValueThreadSafe, SetNormalizedValueThreadSafe,
    SetDoublePropertyThreadSafe, Repaint, SetPosition, SetEnabled, SetVisible,
    ApplySkinId, SetSkin, SetValueFromModule) may be called from any thread:
    off the message thread they touch no component and post to the owner's
    update queue instead. A value set on the message thread drops the value
    changes still queued for the control, which are older. ApplyMPEValue writes the module control's memory on
    the caller's thread.

    It is the owner control of the image sets its component shows: they reach
    the instance's OpenGL texture manager, the editor's presence and its zoom
    through it.
*/
class OxComponent : public juce::AsyncUpdater,
                    public StateImageSet::OwnerControl
{
public:
    static constexpr int firstControlId = 100;

    /** The id counter never passes this, whatever ids a module asks for. */
    static constexpr int maxControlId = 0x3fffffff;

    /** Message thread. The owner may be null (a bare control) and so may the component. */
    OxComponent (OxCore* owner, juce::Component* component);

    //==============================================================================
    // The operations every control answers, in their fixed order.

    ~OxComponent() override;                                                          // 0
    void handleAsyncUpdate() override {}                                              // 1
    virtual void DeleteSelf();                                                        // 2
    virtual bool SavesState() { return false; }                                       // 3
    virtual void RestoreState (const juce::ValueTree& state) { juce::ignoreUnused (state); } // 4
    virtual void SaveState (juce::ValueTree& state) { juce::ignoreUnused (state); }   // 5
    virtual void CollectUsedResources (juce::Array<BrenResource*>& used);            // 6
    virtual void CollectExtraResources (juce::Array<BrenResource*>& used) { juce::ignoreUnused (used); } // 7
    virtual void LoadImages (SkinDescription& skinToShow) { juce::ignoreUnused (skinToShow); } // 8
    virtual juce::String GetSkinType() { return {}; }                                // 9
    virtual void SetName (juce::String newName);                                      // 10
    virtual void SetDisplayName (juce::String newName);                               // 11
    virtual juce::String GetValueText();                                              // 12
    virtual bool ShowsValueTooltip() { return false; }                                // 13
    virtual void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) // 14
    {
        juce::ignoreUnused (value, updateDisplay, notifyModule, notifyListeners);
    }
    virtual void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners); // 15
    virtual void SetDoubleProperty (double value, const juce::String& propertyName, bool updateDisplay, bool flag) // 16
    {
        juce::ignoreUnused (value, propertyName, updateDisplay, flag);
    }
    virtual double ProportionToValue (double proportion) { return proportion; }      // 17
    virtual double ValueToProportion (double value) { juce::ignoreUnused (value); return 0.0; } // 18
    virtual double GetNormalizedValue() { return 0.0; }                               // 19
    virtual double GetValue() { return 0.0; }                                         // 20
    virtual bool IsValueControl() { return false; }                                   // 21
    virtual bool HasEditableValue() { return false; }                                 // 22
    virtual bool IsRadioButton() { return false; }                                    // 23
    virtual bool ShowsControlMenu() { return true; }                                  // 24
    virtual void NotifyModuleProperty (double value, juce::String text);             // 25
    virtual void SetSize (int width, int height);                                     // 26
    virtual void SetPosition (int x, int y);                                          // 27
    virtual bool IsDiscrete() { return false; }                                       // 28
    virtual int GetNumSteps() { return 0; }                                           // 29
    virtual bool GetMouseFlag() { return mouseForwarding; }                           // 30
    virtual bool AcceptsMouse() { return GetMouseFlag(); }                            // 31
    virtual void Repaint (juce::Rectangle<int> area, bool force);                    // 32
    virtual void SetNormalizedValueThreadSafe (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners); // 33
    virtual void SetValueThreadSafe (double value, bool updateDisplay, bool notifyModule, bool reserved, bool notifyListeners); // 34
    virtual void SetDoublePropertyThreadSafe (double value, const juce::String& propertyName, bool updateDisplay, bool flag); // 35
    virtual juce::Uuid LookupResourceId (const juce::String& skinName);              // 36

    /** Whether a panel-state tree holds this control's saved state; by default
        a property named after the control. Controls that store their state
        under other names answer for themselves. Any thread the state runs on. */
    virtual bool HasSavedState (const juce::ValueTree& state);

    //==============================================================================
    // Control ids: one process-wide counter, from 100.

    int GetId() const noexcept { return controlId; }

    /** Message thread. Gives the control an explicit id and raises the counter past it. */
    void SetId (int id);

    /** Any thread. The counter's value; the counter moves on by one. */
    static int NextId() noexcept;

    /** Any thread. Raises the counter to id + 1 when id is not below it
        (ids from maxControlId up leave it alone). */
    static void ReserveId (int id) noexcept;

    /** Tests only: puts the counter back to a value. */
    static void ResetIdCounterForTesting (int value = firstControlId) noexcept;

    //==============================================================================
    /** Any thread: the display follows the value, the module is not called back. */
    void SetValueFromModule (double value);

    /** Message thread: 0 opaque .. 1 invisible. */
    void SetTransparency (double transparency);

    /** Any thread. */
    void SetEnabled (bool enabled);
    void SetVisible (bool visible);

    /** Any thread: applies the skin registered under this name for the
        control's skin type. Off the message thread it allocates nothing (the
        module's audio thread calls it): the name is looked up in the
        container's table for the skin type recorded when the control was
        registered, and the table's own string is kept as the skin name. */
    void SetSkin (juce::StringRef skinName);

    /** Message thread, before the control is registered: records its skin
        type (GetSkinType) for lookups from other threads. */
    void RecordSkinType();

    /** Any thread: loads the skin with this resource id and rebuilds the
        images; off the message thread the load is queued and the answer is true. */
    bool ApplySkinId (const juce::Uuid& skinId);

    /** Message thread: the control's skin for a theme (or its default skin). */
    void ApplyTheme (const juce::String& themeName);
    void SetThemeSkin (const juce::String& themeName, const juce::String& skinName);
    void ClearThemes();

    /** The skin name recorded for a theme; empty when none. */
    juce::String GetThemeSkin (const juce::String& themeName) const;

    /** Message thread. */
    void SetMouseForwarding (bool on);
    void UpdateMouseInterception();
    void SetForwardMouseDownWhenDisabled (bool on) noexcept { forwardMouseDownWhenDisabled = on; }

    /** Message thread: the control menu of a control, opened at a position
        in screen coordinates. So far the instance's mapping manager only
        records the request: the menu comes with the MIDI-learn subsystem. */
    static void ShowControlMenu (OxComponent* control, juce::Point<int> screenPosition);

    /** Message thread: hand mouse events to the module control. */
    void ForwardMouseMove (const juce::MouseEvent&);
    void ForwardMouseDrag (const juce::MouseEvent&);
    void ForwardMouseExit (const juce::MouseEvent&);
    void ForwardMouseDown (const juce::MouseEvent&);
    void ForwardMouseUp (const juce::MouseEvent&);
    void ForwardMouseDoubleClick (const juce::MouseEvent&);

    /** Message thread: host automation (plug-in builds; nothing in the standalone program). */
    void MakeAutomatable (int automationIndex);
    void BeginGesture();
    void EndGesture();
    /** Message thread: the parameter takes the control's value, and the host
        hears it when it holds another (within a gesture when asked). */
    void PushValueToParameter (bool withGesture);

    /** Any thread: the control's value reaches its parameter and the host at
        the update queue's next tick (nothing else changes). */
    void QueueParameterReport();

    /** Message thread: value changes queued from other threads and not yet
        applied are dropped (a restored state supersedes them). */
    void CancelPendingValueChanges();

    /** Message thread: hands the parameter over (the control forgets it). */
    AutoParameter* ReleaseParameter();

    /** Message thread: replaces the parameter; one the control still holds is deleted. */
    void SetParameter (AutoParameter* parameter);

    /** Message thread, before the control is deleted: its parameter lets go
        of it, once no host change through the parameter is still reaching it. */
    void DetachFromParameter();

    /** Any thread. A parameter the control owned and gave up goes only after
        every host call that may have read it here has finished. */
    AutoParameter* GetParameter() const noexcept { return automationParameter.load(); }
    int GetAutomationIndex() const noexcept { return automationIndex; }

    /** Message thread. Null clears the assignment. */
    void SetMPEAssignment (const MPEAssignment* assignment);
    const MPEAssignment* GetMPEAssignment() const noexcept { return mpeAssignment.get(); }

    /** Any thread: one channel's MPE value into the module control. */
    void ApplyMPEValue (int channel, double value, bool withNote, bool reset);

    /** Message thread. */
    bool IsOnScreen() const;
    void SetStackIndex (int index);
    bool AddChildControl (OxComponent* other);
    bool RemoveChildControl (OxComponent* other);
    double GetScale() const;
    void SetScale (double scale);

    //==============================================================================
    // Accessors.

    OxCore* GetOwner() const noexcept { return owner; }
    juce::Component* GetComponent() const noexcept { return controlComponent; }
    OxModule* GetModule() const noexcept;
    GuiManager* GetGuiManager() const noexcept;

    /** Where the user's edits of this control are reported: the listener set
        with SetEditListener, otherwise the instance's editor shell; null for
        a bare control without one. */
    ValueEditListener* GetEditListener() const noexcept;

    /** A listener to report to instead of the editor shell (null: the editor
        again). It must outlive the control or be taken back first. */
    void SetEditListener (ValueEditListener* listener) noexcept { editListener = listener; }
    juce::UndoManager* GetUndoManager() const noexcept;
    OxContainer* GetContainer() const noexcept;
    ThreadSafeBrenmarkComponentManager* GetUpdateQueue() const noexcept { return updateQueue; }

    ModuleControl* GetModuleControl() const noexcept { return moduleControl; }
    void SetModuleControl (ModuleControl* control) noexcept { moduleControl = control; }

    /** Message thread, by the container only: the module deleted the control,
        which may be inside one of its own callbacks. From now on it reaches
        the module's object no more (that may be gone already); the container
        deletes it once the callback has returned (OxContainer::RetireControl). */
    void Retire() noexcept;

    /** Message thread: whether the module deleted the control (Retire). A
        callback that goes on after calling the module stops doing anything
        that concerns the module once it is set. */
    bool IsRetired() const noexcept { return retired; }

    const juce::String& GetName() const noexcept { return controlName; }
    const juce::String& GetDisplayName() const noexcept { return controlDisplayName; }
    SkinDescription& GetSkin() noexcept { return controlSkin; }
    const juce::String& GetDefaultSkinName() const noexcept { return defaultSkinName; }
    const juce::String& GetCurrentSkinName() const noexcept { return currentSkinName; }

    /** Message thread: the module's text for the control, stored by the container. */
    void SetModuleTextValue (const juce::String& text) { moduleTextValue = text; }
    const juce::String& GetModuleTextValue() const noexcept { return moduleTextValue; }

    /** Any thread, lock-free: whether the calling thread is JUCE's message thread
        or holds the message manager's lock (and so may touch components). */
    static bool IsMessageThread() noexcept;

    /** Marks the calling thread as running an audio block while it lives
        (nests): IsMessageThread answers false there at once, without reading
        JUCE's message-thread id, which another thread may be changing
        meanwhile (the Linux VST3 wrapper adopts a new message thread when a
        host attaches an editor). */
    class ScopedAudioBlock
    {
    public:
        ScopedAudioBlock() noexcept;
        ~ScopedAudioBlock() noexcept;

    private:
        JUCE_DECLARE_NON_COPYABLE (ScopedAudioBlock)
    };

    //==============================================================================
    // What the image sets shown by this control ask of it. Message thread, or
    // the OpenGL render thread while it holds the message manager's lock.

    /** The instance's texture manager; null unless it renders through OpenGL. */
    BrenmarkGLManager* GetGLManager() const override;

    /** Whether the instance's processor has an editor open. */
    bool HasEditor() const override;

    /** The scale of the container's transform times that of the editor shell's. */
    float GetEditorScale() const override;

    //==============================================================================
    // Flags the widgets, the container and the host object read and write.

    bool mouseForwarding = false;
    bool forwardMouseDownWhenDisabled = false;
    bool undoable = true;
    bool hostAutomation = false;
    bool hasDefault = false;
    double defaultValue = 0.0;
    juce::String defaultValueText;
    bool automatable = false;
    bool gestureOpen = false;
    std::atomic<bool> valueFromModule { false }; // set while a value the module sent is applied (message thread)
    bool skipNextUndo = false;
    bool moduleText = false;
    bool valueDrivenTip = false; // the value bubble reads the text only when the normalized value changed

protected:
    /** Any thread: queues a text for a control that shows one (the control
        implements TSLabelTextTarget); a text still pending is replaced. */
    void PostLabelText (const juce::String& text, bool notify);

    OxCore* owner = nullptr;
    juce::Component* controlComponent = nullptr;

private:
    friend class juce::WeakReference<OxComponent>;

    bool mouseForwardingAllowed (bool isMouseDown) const;
    void loadSkinAndImages (const juce::Uuid& skinId);
    static int modifiersOf (const juce::MouseEvent&) noexcept;

    ModuleControl* moduleControl = nullptr;
    ValueEditListener* editListener = nullptr;
    bool retired = false;
    juce::String controlName, controlDisplayName, moduleTextValue;
    int controlId = 0;
    SkinDescription controlSkin;
    std::atomic<AutoParameter*> automationParameter { nullptr }; // read by host calls on any thread
    bool ownsParameter = false;
    int automationIndex = -1;
    std::unique_ptr<MPEAssignment> mpeAssignment;
    std::map<juce::String, juce::String> themeMap;
    juce::String defaultSkinName, currentSkinName;
    juce::String registeredSkinType; // set before the control is registered

    // Guards the skin names against SetSkin on a module thread while a theme switches.
    mutable juce::SpinLock skinNameLock;

    ThreadSafeBrenmarkComponentManager* updateQueue = nullptr;
    std::unique_ptr<TSControlUpdates> updates;

    juce::WeakReference<OxComponent>::Master masterReference;

    static std::atomic<int> idCounter;

    JUCE_DECLARE_NON_COPYABLE (OxComponent)
};

//==============================================================================
/** The undo step of a control value changed with the mouse. It names the
    control, so it keeps working after the panel was rebuilt and does nothing
    once no control has that name. */
class OxComponentUndo : public juce::UndoableAction
{
public:
    OxComponentUndo (OxCore* owner, OxComponent* control, double oldValue, double newValue, bool skipFirstPerform);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 40; }
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

    const juce::String& GetControlName() const noexcept { return controlName; }

private:
    OxComponent* findControl() const;

    OxCore* owner;
    juce::String controlName;
    double oldValue, newValue;
    bool skipFirstPerform;
};

//==============================================================================
/** A plain component filled with one colour (the computer-keyboard panel uses it). */
class ColorComponent : public juce::Component
{
public:
    /** Message thread. Stores the ARGB colour and repaints. */
    void SetColour (juce::uint32 argb);
    juce::uint32 GetColour() const noexcept { return colour; }

    void paint (juce::Graphics&) override;

private:
    juce::uint32 colour = 0;
};
