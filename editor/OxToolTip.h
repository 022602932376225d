#pragma once

#include "editor/OxTooltipLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class OxComponent;
class OxToolTipManager;
class PointerAndScreen;

/** The value bubble of one control: the control's display name and value
    text next to the control, following the value while it changes. It can
    turn into a one-line value editor ("Edit Value").

    States: inactive (hidden, no timers) -> active (attached to its parent,
    update timer running) -> fading (hidden, finish timer running) ->
    inactive. While editing it is active with the editor label open and no
    timers. It polls its control every 100 ms; a control marked
    valueDrivenTip has its text read only when its normalized value changed.

    Timers: 1 update (100 ms), 2 finish (250 ms, then inactive), 4 expiry
    (250 ms, then it fades). Every reference to the control is weak, so a
    deleted control never leaves a dangling bubble. Message thread only.
*/
class OxToolTip : public juce::BubbleMessageComponent,
                  public juce::MultiTimer,
                  public juce::Label::Listener
{
public:
    static constexpr int updateTimerId = 1;
    static constexpr int updateIntervalMs = 100;
    static constexpr int finishTimerId = 2;
    static constexpr int finishDelayMs = 250;
    static constexpr int expiryTimerId = 4;
    static constexpr int expiryDelayMs = 250;
    static constexpr int fadeOutMs = 250;
    static constexpr int bubbleFadeOutMs = 150;
    static constexpr int maxTextWidth = 512;
    static constexpr float fontHeight = 12.0f;

    static constexpr juce::uint32 editorBackground = 0xff263238;
    static constexpr juce::uint32 editorText = 0xffffffff;

    /** A new bubble is active at once: it is added to parent (when there is
        one) and listens to the control component's own mouse events. It
        reads the mouse through pointer (the instance's), which outlives it. */
    OxToolTip (OxComponent* control, juce::Component* parent, bool fromMouse, int mode, PointerAndScreen& pointer);
    ~OxToolTip() override;

    /** On: attaches the bubble with the given settings and starts polling
        (nothing when already active). Off: detaches it, stops every timer
        and forgets the value (nothing when not active). */
    void SetActive (bool on, bool fromMouse, int mode);

    /** Deactivates first when the control or its component went. */
    bool IsActive();

    /** Rebuilds the text from the control's display name and the value text
        and shows the bubble at the control, fully opaque, without expiry. */
    void UpdateBubble();

    /** Opens the inline value editor over the value line. */
    void ShowEditor();

    /** Fades the bubble out over 250 ms and detaches it 250 ms later. */
    void FadeOut();

    /** The text of a bubble: the value text alone when the display name is
        empty, else the display name, a blank, a line break and the value text. */
    static juce::String BubbleText (const juce::String& displayName, const juce::String& valueText);

    /** The value text of a control: the module's text for the control's
        module control object, else the control's own value text. */
    static juce::String ValueTextOf (OxComponent& control);

    /** Where the editor label goes for a bubble content of w x h and a bubble
        height: over the value line, or the whole content when the control
        has no name. */
    static juce::Rectangle<int> EditorBounds (bool controlHasName, int w, int h, int bubbleHeight) noexcept;

    OxComponent* GetControl() const noexcept;
    juce::Component* GetControlComponent() const noexcept { return controlComponent.getComponent(); }
    const juce::String& GetValueText() const noexcept { return valueText; }
    const juce::String& GetShownText() const noexcept { return shownText; }
    double GetLastValue() const noexcept { return lastValue; }
    bool IsFromMouse() const noexcept { return fromMouse; }
    int GetMode() const noexcept { return mode; }
    bool IsEditing() const noexcept { return editing; }
    OxTooltipLabel* GetEditorLabel() const noexcept { return editorLabel.get(); }
    bool IsTimerRunning (int timerId) const noexcept { return MultiTimer::isTimerRunning (timerId); }
    const juce::TextLayout& GetTextLayout() const noexcept { return textLayout; }

    //==============================================================================
    void timerCallback (int timerId) override;
    using juce::BubbleMessageComponent::timerCallback;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void labelTextChanged (juce::Label* label) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void getContentSize (int& w, int& h) override;
    void paintContent (juce::Graphics& g, int w, int h) override;

private:
    OxToolTipManager* managerOfShell() const;
    void attachToParent();

    juce::WeakReference<OxComponent> control;
    juce::Component::SafePointer<juce::Component> controlComponent;
    juce::Component::SafePointer<juce::Component> parent;
    PointerAndScreen& pointer;
    double lastValue = -1.0;
    juce::String valueText;
    juce::String shownText;
    juce::TextLayout textLayout;
    bool active = false;
    bool fromMouse = false;
    juce::uint8 mode = 0;
    bool editing = false;
    bool hoverPosRecorded = false;
    juce::Point<int> hoverPos;
    std::unique_ptr<OxTooltipLabel> editorLabel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OxToolTip)
    JUCE_DECLARE_NON_COPYABLE (OxToolTip)
};
