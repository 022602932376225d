#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;
class ThreadSafeBrenmarkComponentManager;

/** One kind of change to a control, requested off the message thread and
    applied later on it by the ThreadSafeBrenmarkComponentManager.

    An update is storage that lives as long as its control (each control owns
    one update of every kind), so posting never allocates. A post writes the
    update's posted data under the queue's lock; the drain latches that data
    under the same lock and applies the latched copy without it, so a thread
    may post the next change while the previous one is being applied.

    The target is held by a weak reference: a control deleted before the
    drain is never reached.
*/
class TSUpdaterBase
{
public:
    enum Kind
    {
        updateSkin = 1,
        setValue = 2,
        setNormalizedValue = 3,
        setLabelText = 4,
        setDoublePropertyValue = 5,
        repaint = 6,
        enable = 7,
        setVisible = 8,
        setPosition = 9
    };

    /** Message thread (the control's construction). */
    explicit TSUpdaterBase (OxComponent* target);
    virtual ~TSUpdaterBase();

    virtual int GetKind() const = 0;

    /** Message thread: performs the latched change. Every kind answers true. */
    virtual bool Apply() = 0;

    /** The control the update is for, or null once it has been deleted. */
    OxComponent* GetTarget() const;

    /** True while the update waits in the pending list. Read under the queue's lock. */
    bool IsQueued() const noexcept { return queued; }

protected:
    /** Under the queue's lock: copies the posted data into the data Apply uses. */
    virtual void Latch() = 0;

    juce::WeakReference<OxComponent> target;

private:
    friend class ThreadSafeBrenmarkComponentManager;

    ThreadSafeBrenmarkComponentManager* registeredWith = nullptr;
    bool queued = false;

    JUCE_DECLARE_NON_COPYABLE (TSUpdaterBase)
};

//==============================================================================
/** Loads the control's skin from a resource id and rebuilds its images. */
class TSUpdateSkin : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return updateSkin; }
    bool Apply() override;

    juce::Uuid posted;

private:
    void Latch() override { latched = posted; }
    juce::Uuid latched;
};

/** Sets the control's plain value without calling the module. */
class TSSetValue : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setValue; }
    bool Apply() override;

    struct Data { double value = 0.0; bool notifyModule = false; bool updateDisplay = false; bool fromModule = false; };
    Data posted;

private:
    void Latch() override { latched = posted; }
    Data latched;
};

/** Sets the control's normalized value without calling the module. */
class TSSetNormalizedValue : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setNormalizedValue; }
    bool Apply() override;

    struct Data { double proportion = 0.0; bool notifyModule = false; bool updateDisplay = false; bool notifyListeners = false; };
    Data posted;

private:
    void Latch() override { latched = posted; }
    Data latched;
};

/** What a control that shows a text takes from a queued text change. */
class TSLabelTextTarget
{
public:
    virtual ~TSLabelTextTarget() = default;

    /** Message thread. */
    virtual void SetTextFromQueue (const juce::String& text, bool notify) = 0;
};

/** Sets a label's text (the label implements TSLabelTextTarget). */
class TSSetLabelText : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setLabelText; }
    bool Apply() override;

    struct Data { juce::String text; bool notify = false; };
    Data posted;

private:
    void Latch() override { latched = posted; }
    Data latched;
};

/** Sets a named double property of the control (the curve's points). */
class TSSetDoublePropertyValue : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setDoublePropertyValue; }
    bool Apply() override;

    struct Data { double value = 0.0; bool unused = false; bool updateDisplay = false; juce::String name; };
    Data posted;

private:
    void Latch() override { latched = posted; }
    Data latched;
};

/** Repaints an area of a control, or of a plain component that is not a
    control. A newer repaint of a pending one adds its area to it. */
class TSRepainter : public TSUpdaterBase
{
public:
    /** For a control. */
    explicit TSRepainter (OxComponent* control);

    /** For a plain component; the component is held by a weak reference. */
    explicit TSRepainter (juce::Component* plainComponent);

    int GetKind() const override { return repaint; }
    bool Apply() override;

    /** Under the queue's lock (inside a post): the area to repaint, joined
        with the area still pending. */
    void AddArea (juce::Rectangle<int> area);

    /** Under the queue's lock (inside a post): the whole component, measured
        when the repaint is applied (its size may change meanwhile). */
    void AddWholeComponent();

    juce::Component* GetPlainComponent() const { return plain.getComponent(); }

    struct Data { juce::Rectangle<int> area; bool wholeComponent = false; };
    Data posted;

private:
    void Latch() override { latched = posted; }

    juce::Component::SafePointer<juce::Component> plain;
    Data latched;
};

/** Enables or disables the control. */
class TSEnable : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return enable; }
    bool Apply() override;

    bool posted = false;

private:
    void Latch() override { latched = posted; }
    bool latched = false;
};

/** Shows or hides the control. */
class TSSetVisible : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setVisible; }
    bool Apply() override;

    bool posted = false;

private:
    void Latch() override { latched = posted; }
    bool latched = false;
};

/** Moves the control (through its own SetPosition). */
class TSSetPosition : public TSUpdaterBase
{
public:
    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return setPosition; }
    bool Apply() override;

    juce::Point<int> posted;

private:
    void Latch() override { latched = posted; }
    juce::Point<int> latched;
};

//==============================================================================
/** The updates a control owns, one of each kind, made with the control. */
struct TSControlUpdates
{
    explicit TSControlUpdates (OxComponent* control)
        : skin (control), value (control), normalizedValue (control), labelText (control),
          doubleProperty (control), repainter (control), enabler (control), visibility (control),
          position (control)
    {
    }

    TSUpdateSkin skin;
    TSSetValue value;
    TSSetNormalizedValue normalizedValue;
    TSSetLabelText labelText;
    TSSetDoublePropertyValue doubleProperty;
    TSRepainter repainter;
    TSEnable enabler;
    TSSetVisible visibility;
    TSSetPosition position;

    static constexpr int count = 9;

    template <typename Function>
    void forEach (Function&& function)
    {
        function (skin); function (value); function (normalizedValue); function (labelText);
        function (doubleProperty); function (repainter); function (enabler); function (visibility);
        function (position);
    }
};
